/*
 * Makes, describes and resamples the 16-bit images of the volume code. gridOf moves the offset of
 * an image's first index into the origin, and viewOf builds on that to give any image indices from
 * 0 without moving it.
 */
#include "volume/voxels.h"

#include <vtkImageResample.h>
#include <vtkNew.h>
#include <vtkPointData.h>

#include <new>

#include "kernel/base/large_pages.h"

ImagePointer allocateImage(const VoxelGrid& grid) {
  auto image = ImagePointer::New();
  setGrid(*image, grid);
  image->AllocateScalars(VTK_SHORT, 1);
  if (!image->GetScalarPointer()) throw std::bad_alloc();
  adviseLargePages(voxelsOf(*image).data(), voxelsOf(*image).size_bytes());
  return image;
}

VoxelGrid gridOf(vtkImageData& image) {
  VoxelGrid grid;
  const int* extent = image.GetExtent();
  for (int axis = 0; axis < 3; ++axis) {
    // An empty extent such as 0 to -1 gives size 0, never a negative one.
    grid.size[axis] = std::max(extent[2 * axis + 1] - extent[2 * axis] + 1, 0);
    grid.spacing[axis] = image.GetSpacing()[axis];
    // With origin 10, spacing 0.5 and a first index of 4, the first voxel lies at 12.
    grid.origin[axis] = image.GetOrigin()[axis] + extent[2 * axis] * grid.spacing[axis];
  }
  return grid;
}

void setGrid(vtkImageData& image, const VoxelGrid& grid) {
  image.SetDimensions(grid.size.data());
  image.SetSpacing(grid.spacing.data());
  image.SetOrigin(grid.origin.data());
}

std::span<std::int16_t> voxelsOf(vtkImageData& image) {
  return {static_cast<std::int16_t*>(image.GetScalarPointer()), gridOf(image).voxels()};
}

ImagePointer viewOf(vtkImageData& image) {
  auto view = ImagePointer::New();
  setGrid(*view, gridOf(image));
  // The array is shared and counted by reference: writing through the view changes the image, and
  // the voxels live as long as either.
  view->GetPointData()->SetScalars(image.GetPointData()->GetScalars());
  return view;
}

ImagePointer resampled(vtkImageData& image, double fraction) {
  vtkNew<vtkImageResample> resample;
  resample->SetInputData(viewOf(image));
  resample->SetMagnificationFactors(fraction, fraction, fraction);
  resample->Update();
  // The view keeps the voxels alive after the filter is gone.
  return viewOf(*resample->GetOutput());
}
