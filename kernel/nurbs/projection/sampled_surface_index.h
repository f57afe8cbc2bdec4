#pragma once

#include <optional>

#include "kernel/mesh/search/spatial_hash.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

/// A point of a surface with the parameters at which it lies.
struct CSampledSurfacePoint : Point3f {
  double u = 0;
  double v = 0;
};

/// Samples of a surface in a spatial hash, which give projections onto it a start beside the foot
/// that a local search from the middle of the range would miss. The surface is not kept; the
/// index is read-only once built and may be shared by several threads.
class CSampledSurfaceIndex {
 public:
  /// The points at `refine` more parameters between each two sample parameters of either direction
  /// (`getSampleParamsU`, `getSampleParamsV`), in cells as large as the widest gap between
  /// neighbouring samples.
  explicit CSampledSurfaceIndex(const CParametricGeometry& surface, int refine = 1);

  struct Sample {
    double u;
    double v;
    double distance;  ///< From the point asked about.
  };
  /// The nearest sample, however far away, the first of equals; none for an index without samples.
  std::optional<Sample> findNearestSampleParameters(const Vector& point) const;

  int count() const { return m_hash.count(); }
  double cellSize() const { return m_hash.cellSize(); }

 private:
  Mesh::C3DHash<CSampledSurfacePoint, float> m_hash;
};
