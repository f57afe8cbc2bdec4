/*
 * Reads the first frame of a file into an image one slice thick, turning failures into null and a
 * reason. The pixels are checked before the image is allocated and filled; its spacing falls back
 * from the frame's own to that at the detector, then to 1 mm.
 */
#include "volume/dicom/single_image.h"

#include <vtkImageData.h>

#include "volume/dicom/pixels.h"

bool isSingleSliceImage(const QString& path) {
  const auto file = readDicomFile(path.toStdString());
  return file && file->frames() == 1 && file->columns() > 1 && file->rows() > 1;
}

ImagePointer readSingleDicomImage(const QString& path, QString* whyNot) {
  const auto file = readDicomFile(path.toStdString());
  if (!file) {
    if (whyNot) *whyNot = path;
    return nullptr;
  }
  try {
    checkDicomPixels(*file);
    std::array spacing{1.0, 1.0};
    if (const auto stated = readPixelSpacing(*file, 0)) {
      spacing = *stated;
    } else if (const auto atDetector = file->header.numbers(dicom::kImagerPixelSpacing);
               atDetector.size() == 2 && std::ranges::min(atDetector) > 0) {
      // DICOM states the distance between rows first, while the image takes x first: 0.2\0.1
      // becomes 0.1 across and 0.2 down.
      spacing = {atDetector[1], atDetector[0]};
    }
    auto image = allocateImage({{file->columns(), file->rows(), 1}, {spacing[0], spacing[1], 1}});
    readDicomFrame(*file, 0, voxelsOf(*image));
    return image;
  } catch (const DicomError& error) {
    if (whyNot) *whyNot = error.reason();
    return nullptr;
  } catch (const std::exception&) {
    if (whyNot) *whyNot = path;
    return nullptr;
  }
}
