#pragma once

#include "kernel/base/vertex.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"

/// The voxels beyond a split between the jaws (`doFitMesh::OtherJaw::beyond`), read as one grey
/// value.
struct CutAway {
  const doFitMesh::OtherJaw* where;
  double value = 0;
};

/// A blurred copy of a box of a volume, on coarser voxels, for fits that start far off: blurred,
/// an edge's middle stays where it was, but its grey values reach several millimetres from it.
class SmoothedField {
 public:
  /// Gaussian of standard deviation `sigma` mm, on voxels of about half that or the volume's own,
  /// whichever is coarser; the box is cut to the volume. Empty where the box misses it. With
  /// `cut`, what lies beyond its plane is blurred as its value.
  SmoothedField(const GreyValueField& volume, const Point3d& low, const Point3d& high, double sigma,
                const std::optional<CutAway>& cut = {});

  bool empty() const { return !m_field; }
  const GreyValueField& field() const { return *m_field; }

 private:
  ImagePointer m_image;
  std::optional<GreyValueField> m_field;
};
