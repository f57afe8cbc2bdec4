#pragma once

#include <utility>
#include <vector>

#include "kernel/base/interval.h"

class CParametricGeometry;

/// The least distance between two curves, sought from the nearest pair of 51 samples on each. `s`
/// and `t` receive its parameters. The largest float for a null curve.
double curveCurveDistance(const CParametricGeometry* a, const CParametricGeometry* b,
                          double* s = nullptr, double* t = nullptr);

/// The stretches, as intervals on `a` and on `b`, over which samples of the curves come closer
/// than `tolerance`. The samples are the longer curve's approximate length / `samples` apart.
std::vector<std::pair<Interval, Interval>> findCloseCurveIntervals(const CParametricGeometry& a,
                                                                   const CParametricGeometry& b,
                                                                   double tolerance, int samples);
