#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

struct C3DTransformation;
struct ON_Xform;

/// Moves a NURBS rigidly. False, and no change, for null and any other kind of geometry.
bool transformNurbsSurf(CParametricGeometry* geometry, const C3DTransformation& motion);

namespace iTorv {

/// Replaces every control point by `map(Point3d)` and keeps its weight. For an affine map the shape
/// follows exactly.
template <class Map>
void mapCtrlPts(NurbsSurf& surface, const Map& map) {
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
      HomPoint& point = surface.ctrlPt(i, j);
      point = homogeneous(map(euclidean(point)), point[3]);
    }
  }
}

/// Applies the first three rows of the matrix.
void transform(NurbsSurf& surface, const ON_Xform& matrix);

}  // namespace iTorv
