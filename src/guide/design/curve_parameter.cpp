/*
 * Seeds the projection with the parameter of a search over the curve, since projectPointOnCurve
 * refines `parameter` in place.
 */
#include "guide/design/curve_parameter.h"

#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

bool curveParameterAtPoint(const CParametricGeometry* curve, const Vector& point, double* t) {
  if (!curve || !t) return false;
  double parameter = closestCurveParam(*curve, point, 1.0);
  projectPointOnCurve(*curve, point, parameter);
  *t = parameter;
  return true;
}
