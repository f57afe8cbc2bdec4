#pragma once

#include <optional>

#include "kernel/base/data_point.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class CFlatMesh;

/// A smooth surface over the two-ring of one mesh vertex: a NURBS patch fitted to those vertices
/// and corrected by the field of their deviations from it, so that it passes through them. Its
/// derivatives are differences of the corrected points. The mesh needs its derived data and must
/// outlive the patch.
class CMeshPatchSurface : public iTorv::NurbsSurf {
 public:
  /// An empty surface where the vertex or one of its neighbours has no ring.
  CMeshPatchSurface(const CFlatMesh& mesh, int vertex);

  std::unique_ptr<CParametricGeometry> clone() const override;
  bool isFitted() const { return m_correction.has_value(); }

  DerivTable evalDerivatives(int order, double u, double v) const override;
  Vector pointAt(double u, double v = 0) const override;

  /// Writes "kappa=" and the Gaussian curvature at the centre vertex to the diagnostics, and while
  /// logging the line along its more curved direction to a debug file. False where the vertex was
  /// not fitted.
  bool printVertexCurvature() const;

 private:
  const CFlatMesh* m_mesh;
  int m_centre;
  MK::List<int> m_fitted;  ///< Ascending; point k of `m_points` belongs to vertex `m_fitted[k]`.
  CDataPointList m_points;
  std::optional<iPolScatteredDataRBF> m_correction;
};
