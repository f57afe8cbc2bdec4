// The part of the image entries that needs ITK, whose headers are slow to compile.
#include <itkGDCMImageIO.h>
#include <itkImageFileReader.h>
#include <itkJPEGImageIO.h>
#include <itkPNGImageIO.h>

#include <QFile>

#include "casefile/images/image_entry.h"
#include "casefile/library/data_library.h"

namespace {

// Null for a type that ITK does not decode here, such as a PDF; `loadImage` then stops before it
// writes a temporary file.
itk::ImageIOBase::Pointer decoderFor(EntryType type) {
  switch (type) {
    case EntryType::Dicom:
      return itk::GDCMImageIO::New().GetPointer();
    case EntryType::Png:
      return itk::PNGImageIO::New().GetPointer();
    case EntryType::Jpeg:
      return itk::JPEGImageIO::New().GetPointer();
    default:
      return nullptr;
  }
}

// ITK reports a failed read by throwing from Update. The try block around the whole body turns
// that into null, so `loadImage` still gets to remove its temporary file.
ItkPicturePointer decode(const std::string& path, itk::ImageIOBase* decoder) try {
  if (!decoder->CanReadFile(path.c_str())) return nullptr;
  const auto reader = itk::ImageFileReader<ItkPicture>::New();
  reader->SetImageIO(decoder);
  reader->SetFileName(path);
  reader->Update();
  ItkPicturePointer image = reader->GetOutput();
  // Cuts the picture loose from the reader, which goes away when this function returns.
  image->DisconnectPipeline();
  return image;
} catch (const std::exception&) {
  return nullptr;
}

}  // namespace

bool oxa2DImageData::loadImage() {
  const auto decoder = decoderFor(type);
  const QString path = decoder ? writeTempFile() : QString();
  if (path.isEmpty()) return false;
  const ItkPicturePointer image = decode(path.toStdString(), decoder);
  QFile::remove(path);
  if (image) m_image = std::make_shared<ItkPicturePointer>(image);
  return image.IsNotNull();
}

ItkPicturePointer oxa2DImageData::getItkImage() {
  return m_image || loadImage() ? *m_image : nullptr;
}

// The picture is decoded inside the entry that the library holds, so a second call returns the
// same one without decoding again.
ItkPicturePointer oxaDataLib::getItkImage(const oxaReference& reference) const {
  oxa2DImageData* entry = oxa2DImageData::Cast(findEntry(reference));
  return entry ? entry->getItkImage() : nullptr;
}
