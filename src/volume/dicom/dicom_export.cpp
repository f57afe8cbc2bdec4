#include "volume/dicom/dicom_export.h"

#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmImageWriter.h>
#include <gdcmUIDGenerator.h>

#include <limits>
#include <sstream>

#include "support/files/files.h"
#include "volume/dicom/data_set.h"
#include "volume/voxels.h"

namespace {

using namespace dicom;

void describeVoxels(vtkImageData& source, gdcm::Image& image) {
  const VoxelGrid grid = gridOf(source);
  image.SetNumberOfDimensions(3);
  for (unsigned axis = 0; axis < 3; ++axis) {
    image.SetDimension(axis, grid.size[axis]);
    image.SetSpacing(axis, grid.spacing[axis]);
    image.SetOrigin(axis, grid.origin[axis]);
  }
  image.SetPixelFormat(gdcm::PixelFormat::INT16);
  image.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
  image.SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);

  const auto voxels = voxelsOf(source);
  gdcm::DataElement pixelData{gdcm::Tag(kPixelData)};
  pixelData.SetByteValue(reinterpret_cast<const char*>(voxels.data()),
                         static_cast<std::uint32_t>(voxels.size_bytes()));
  image.SetDataElement(pixelData);
}

void describeStudy(const QString& patientName, gdcm::DataSet& data) {
  const auto add = [&](DicomTag tag, gdcm::VR::VRType vr, std::string value) {
    value.append(value.size() % 2, vr == gdcm::VR::UI ? '\0' : ' ');
    gdcm::DataElement element(gdcm::Tag(tag), 0, vr);
    element.SetByteValue(value.data(), static_cast<std::uint32_t>(value.size()));
    data.Replace(element);
  };
  add(kSpecificCharacterSet, gdcm::VR::CS, "ISO_IR 192");
  add(kSopClassUid, gdcm::VR::UI,
      gdcm::MediaStorage::GetMSString(gdcm::MediaStorage::EnhancedCTImageStorage));
  add(kModality, gdcm::VR::CS, "CT");
  // GDCM looks for it in the data set before it writes what the image says.
  add(kPhotometricInterpretation, gdcm::VR::CS, "MONOCHROME2");
  add(kImageType, gdcm::VR::CS, "DERIVED\\SECONDARY");
  add(kPatientName, gdcm::VR::PN, patientName.toStdString());
  add(kConversionType, gdcm::VR::CS, "DV");
  add(kInstitutionName, gdcm::VR::LO, "Tarvelune AG planning tool");
  gdcm::UIDGenerator uids;
  for (const DicomTag tag : {kStudyUid, kSeriesUid, kFrameOfReferenceUid, kSopInstanceUid}) {
    add(tag, gdcm::VR::UI, uids.Generate());
  }
}

std::string encode(vtkImageData& source, const QString& patientName, DicomCompression compression) {
  constexpr std::size_t kLargestFile = std::numeric_limits<int>::max();
  if (voxelsOf(source).size_bytes() > kLargestFile / 10 * 9) {
    throw DicomError(DicomData::tr("The volume is too large for one DICOM file."));
  }
  gdcm::ImageWriter writer;
  describeVoxels(source, writer.GetImage());
  describeStudy(patientName, writer.GetFile().GetDataSet());

  gdcm::ImageChangeTransferSyntax compressor;
  compressor.SetTransferSyntax(compression == DicomCompression::Jpeg
                                   ? gdcm::TransferSyntax::JPEGLosslessProcess14_1
                                   : gdcm::TransferSyntax::RLELossless);
  compressor.SetInput(writer.GetImage());
  std::ostringstream bytes;
  writer.SetStream(bytes);
  if (compressor.Change()) {
    writer.SetImage(compressor.GetOutput());
    if (writer.Write() && bytes.view().size() < kLargestFile) return std::move(bytes).str();
  }
  throw DicomError(DicomData::tr("The volume could not be encoded as DICOM."));
}

}  // namespace

bool writeDicomVolume(vtkImageData& image, const QString& path, const QString& patientName,
                      DicomCompression compression, QString* error) {
  try {
    const std::string bytes = encode(image, patientName, compression);
    return replaceFile(path, QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())),
                       error);
  } catch (const std::exception& failure) {
    if (error) *error = QString::fromUtf8(failure.what());
    return false;
  }
}
