#pragma once

#include "kernel/base/vertex.h"
#include "registration/line_probe.h"

/// A blurred copy of a box of a volume, on coarser voxels, for fits that start far off: blurred,
/// an edge's middle stays where it was, but its grey values reach several millimetres from it.
class SmoothedField {
 public:
  /// Gaussian of standard deviation `sigma` mm, on voxels of about half that or the volume's own,
  /// whichever is coarser; the box is cut to the volume. Empty where the box misses it.
  SmoothedField(const GreyValueField& volume, const Point3d& low, const Point3d& high,
                double sigma);

  bool empty() const { return !m_field; }
  const GreyValueField& field() const { return *m_field; }

 private:
  ImagePointer m_image;
  std::optional<GreyValueField> m_field;
};
