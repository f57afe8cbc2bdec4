/*
 * Gives ITK a view of a VTK image without copying: the pixel container points at the VTK scalars
 * and holds a reference to their array, so the view outlives the VTK image object.
 */
#include "volume/itk_view.h"

#include <itkImage.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include "volume/volume_data.h"

namespace {

class BorrowedVoxels : public ItkVolume::PixelContainer {
 public:
  explicit BorrowedVoxels(vtkImageData& image) : m_owner(image.GetPointData()->GetScalars()) {
    const auto voxels = voxelsOf(image);
    // False keeps ITK from freeing memory that belongs to the VTK array.
    SetImportPointer(voxels.data(), voxels.size(), false);
  }

 private:
  vtkSmartPointer<vtkDataArray> m_owner;
};

}  // namespace

itk::SmartPointer<ItkVolume> itkViewOf(vtkImageData& image) {
  const VoxelGrid grid = gridOf(image);
  ItkVolume::SizeType size;
  std::ranges::copy(grid.size, size.begin());

  const ItkVolume::PixelContainerPointer voxels = new BorrowedVoxels(image);
  // Dropping that reference leaves the smart pointer as sole owner.
  voxels->UnRegister();  // An ITK object is born with one reference.

  auto view = ItkVolume::New();
  view->SetRegions(size);
  view->SetSpacing(grid.spacing.data());
  view->SetOrigin(grid.origin.data());
  view->SetPixelContainer(voxels);
  return view;
}

itk::SmartPointer<ItkVolume> oxaVolumeData::getImage() const {
  return m_image ? itkViewOf(*m_image) : nullptr;
}
