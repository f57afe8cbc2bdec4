#pragma once

#include <vtkImageData.h>
#include <vtkSmartPointer.h>
#include <vtkTypeTraits.h>

#include <numbers>

#include "slicing/slice_curve.h"

namespace test {

/// A volume that holds `field(point)` in each voxel.
template <class T = float>
vtkSmartPointer<vtkImageData> volumeOf(const Point3d& origin, const Vec3d& spacing,
                                       const std::array<int, 3>& size, auto field) {
  auto volume = vtkSmartPointer<vtkImageData>::New();
  volume->SetOrigin(origin.data());
  volume->SetSpacing(spacing.data());
  volume->SetDimensions(size.data());
  volume->AllocateScalars(vtkTypeTraits<T>::VTK_TYPE_ID, 1);
  T* voxel = static_cast<T*>(volume->GetScalarPointer());
  for (int k = 0; k < size[2]; ++k) {
    for (int j = 0; j < size[1]; ++j) {
      for (int i = 0; i < size[0]; ++i) {
        *voxel++ = field(origin + Vec3d(i * spacing[0], j * spacing[1], k * spacing[2]));
      }
    }
  }
  return volume;
}

/// An arch about the z axis from -x through -y to +x, run through at an uneven speed.
struct HalfCircle : ISliceCurve {
  explicit HalfCircle(double r, double z = 0) : radius(r), height(z) {}

  Point3d pointAt(double t) const override {
    const double angle = std::numbers::pi * t * (1 + t) / 2;
    return {-radius * std::cos(angle), -radius * std::sin(angle), height};
  }

  double radius;
  double height;
};

}  // namespace test
