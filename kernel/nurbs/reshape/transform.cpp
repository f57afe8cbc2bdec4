/*
 * Both functions move a surface by passing a point map to `mapCtrlPts`, which leaves the weights
 * alone.
 */
#include "kernel/nurbs/reshape/transform.h"

#include "kernel/archive/xform.h"
#include "kernel/base/transformation.h"

bool transformNurbsSurf(CParametricGeometry* geometry, const C3DTransformation& motion) {
  iTorv::NurbsSurf* surface = asNurbsSurf(geometry);
  if (!surface) return false;
  mapCtrlPts(*surface, [&](const Point3d& point) { return motion.transformVertex(point); });
  return true;
}

void iTorv::transform(NurbsSurf& surface, const ON_Xform& matrix) {
  mapCtrlPts(surface, [&](const Point3d& point) {
    // The row's fourth entry meets the point's weight of 1, so it acts as the translation.
    const auto row = [&](int i) { return dot(HomPoint(matrix[i]), homogeneous(point)); };
    return Point3d(row(0), row(1), row(2));
  });
}
