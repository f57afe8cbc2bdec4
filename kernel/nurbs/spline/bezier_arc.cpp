/*
 * Places four control points from two ends and their directions, then refines the knots if asked,
 * which leaves the shape as it is.
 */
#include "kernel/nurbs/spline/bezier_arc.h"

#include "kernel/nurbs/reshape/refinement.h"

std::unique_ptr<iTorv::NurbsSurf> cubicBezierCurve(const Vector& start, const Vector& startTangent,
                                                   const Vector& end, const Vector& endTangent,
                                                   int divisions, double startFactor,
                                                   double endFactor, double pull) {
  const double chord = distanceBetween(start, end);
  const Vector second = start + startFactor * chord * startTangent.normalized();
  const Vector third = end - endFactor * chord * endTangent.normalized();
  auto curve = std::make_unique<iTorv::NurbsSurf>(knots(3, 3, 0, 1));
  curve->setCtrlPt(0, 0, start);
  // At `pull` 0 both inner points stay put, at 0.5 they meet halfway, and at 1 they have changed
  // places.
  curve->setCtrlPt(1, 0, Vector::interpolate(second, third, pull));
  curve->setCtrlPt(2, 0, Vector::interpolate(third, second, pull));
  curve->setCtrlPt(3, 0, end);
  // For `divisions` = 5 this asks for 2 new knots, hence 3 spans.
  if (divisions >= 4) refineKnots(*curve, kDirU, divisions - 3, false);
  return curve;
}
