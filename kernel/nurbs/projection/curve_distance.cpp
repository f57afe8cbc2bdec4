#include "kernel/nurbs/projection/curve_distance.h"

#include <limits>

#include "kernel/nurbs/chains/curve_overlaps.h"
#include "kernel/nurbs/facetting/facet_curve.h"

double curveCurveDistance(const CParametricGeometry* a, const CParametricGeometry* b, double* s,
                          double* t) {
  double least = std::numeric_limits<float>::max();
  if (!a || !b) return least;
  const MK::List<double> paramsB = uniformParams(*b, 50);
  const std::vector<Point3d> pointsB = pointsAtParams(*b, paramsB);
  double onA = a->getStartU();
  double onB = b->getStartU();
  for (const double param : uniformParams(*a, 50)) {
    const Point3d point = a->pointAt(param).toVertex();
    for (int j = 0; j < paramsB.count(); ++j) {
      const double squared = squaredDistance(point, pointsB[j]);
      if (!(squared < least)) continue;
      least = squared;
      onA = param;
      onB = paramsB[j];
    }
  }
  closestCurvePoints(*a, *b, onA, onB, 0);
  if (s) *s = onA;
  if (t) *t = onB;
  return distanceBetween(a->pointAt(onA), b->pointAt(onB));
}
