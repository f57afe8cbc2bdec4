#pragma once

#include "kernel/base/vector.h"

class CParametricGeometry;

/// Writes into `t` the parameter of the curve's point nearest to `point`, searched over the whole
/// curve first and then refined. False, leaving `t`, for a null curve.
bool curveParameterAtPoint(const CParametricGeometry* curve, const Vector& point, double* t);
