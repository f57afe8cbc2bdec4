#pragma once

#include "kernel/base/data_point.h"
#include "kernel/nurbs/projection/distance_problem.h"

// Projection is a LOCAL search: it goes downhill from the parameters that it is given. Good ones
// come from start_params.h.

/// Moves `t` to the foot of `point`, across the seam of a closed curve too. Returns the distance.
double projectPointOnCurve(const CParametricGeometry& curve, const Vector& point, double& t);

/// Moves (u, v) to the foot of `point`, across the seam of a cyclic NURBS too. Returns the
/// distance. With `leastSquares` the result may lie beyond the range, as far as the surface can be
/// evaluated there.
double projectPointOnSurface(const CParametricGeometry& surface, const Vector& point, double& u,
                             double& v, bool leastSquares = false);

/// Moves the `uv` of each point to its foot and sets `dist2`.
///
/// On a NURBS, `uv` is that of the stored shape (`evalPoint`), which fits work on, and lies where
/// `wrapCyclicParams` puts it; `uvMode` is heeded, and `side`, `indexU`, `indexV` and `boundary`
/// are set. On a NURBS polyline the nearest of all legs is taken, whatever `uv` and `uvMode` say.
void projectPoints(const CParametricGeometry& geometry, const CDataPointSubset& points,
                   int maxIterations);

/// The u range, which is periodic if the curve is closed.
SearchAxis searchAxisOfCurve(const CParametricGeometry& curve);
/// The range of a direction, which is periodic if it is a whole cyclic direction of a NURBS.
SearchAxis searchAxisOf(const CParametricGeometry& geometry, int dir);

/// The gap between a point and a curve or surface, which must outlive this.
class PointProjection : public DistanceProblem {
 public:
  PointProjection(const CParametricGeometry& geometry, const Vector& point, const SearchAxis& u,
                  const SearchAxis& v = {})
      : DistanceProblem(u, v), m_geometry(geometry), m_point(point.toVertex()) {}

 protected:
  DerivTable gap(int order, const Params& x) const override;

 private:
  const CParametricGeometry& m_geometry;
  Point3d m_point;
};
