/*
 * Reads a picture file into memory with the VTK reader that its extension calls for. The
 * comparison is by lower-case endings, so "a.PNG" gives null. The reader must also accept the
 * content, and any failure on the way ends in null.
 */
#include "casefile/images/image_files.h"

#include <vtkBMPReader.h>
#include <vtkImageData.h>
#include <vtkJPEGReader.h>
#include <vtkPNGReader.h>
#include <vtkPointData.h>

#include <QFileInfo>

#include "kernel/base/log.h"

namespace {

template <class Reader>
vtkSmartPointer<vtkImageData> readWith(const char* label, const std::string& path) {
  logfile::diagnostics() << label << path << '\n';
  vtkNew<Reader> reader;
  if (!reader->CanReadFile(path.c_str())) return nullptr;
  reader->SetFileName(path.c_str());
  reader->Update();
  // Update returns nothing, so a failure shows only in the error code or in an output without
  // pixel values.
  if (reader->GetErrorCode() != 0 || !reader->GetOutput()->GetPointData()->GetScalars()) {
    return nullptr;
  }
  auto image = vtkSmartPointer<vtkImageData>::New();
  // Takes over the pixels without the reader's pipeline, so the picture outlives the reader.
  image->ShallowCopy(reader->GetOutput());
  return image;
}

}  // namespace

vtkSmartPointer<vtkImageData> readImageFile(const QString& path) {
  if (!QFileInfo(path).isReadable()) return nullptr;
  const std::string name = path.toStdString();
  logfile::diagnostics() << "reading texture from file=" << name << '\n';
  if (name.ends_with(".bmp")) return readWith<vtkBMPReader>("reading bmp=", name);
  if (name.ends_with(".png")) return readWith<vtkPNGReader>("reading png=", name);
  if (name.ends_with(".jpg") || name.ends_with(".jpeg")) {
    return readWith<vtkJPEGReader>("reading jpg=", name);
  }
  return nullptr;
}
