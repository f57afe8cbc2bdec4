/*
 * Compares two curves through samples at uniform parameters. `curveCurveDistance` tests all pairs
 * of samples and refines the nearest one, while `findCloseCurveIntervals` walks along `a`, looks
 * up near samples of `b` in a grid and joins consecutive hits into stretches.
 */
#include "kernel/nurbs/projection/curve_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "kernel/base/sparse_point_grid.h"
#include "kernel/nurbs/chains/curve_overlaps.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"

double curveCurveDistance(const CParametricGeometry* a, const CParametricGeometry* b, double* s,
                          double* t) {
  double least = std::numeric_limits<float>::max();
  // `s` and `t` stay untouched in this case.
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
  // Measured anew, because `least` is a squared distance and belongs to the samples, not to the
  // refined pair.
  return distanceBetween(a->pointAt(onA), b->pointAt(onB));
}

namespace {

struct Samples {
  MK::List<double> params;
  std::vector<Point3d> points;
};

Samples samplesEvery(const CParametricGeometry& curve, double step) {
  // Counts intervals, not samples: a length of 7.3 with a step of 1 gives 8. The lower limit gives
  // even a very short curve some samples, the upper one bounds the memory.
  const int count = std::clamp(
      static_cast<int>(std::ceil(approximateArcLength(curve, 50, false) / step)), 2, 100000);
  Samples samples{uniformParams(curve, count), {}};
  samples.points = pointsAtParams(curve, samples.params);
  return samples;
}

}  // namespace

std::vector<std::pair<Interval, Interval>> findCloseCurveIntervals(const CParametricGeometry& a,
                                                                   const CParametricGeometry& b,
                                                                   double tolerance, int samples) {
  std::vector<std::pair<Interval, Interval>> stretches;
  const double longer =
      std::max(approximateArcLength(a, 50, false), approximateArcLength(b, 50, false));
  // Two curves without length would make the step zero, by which the lengths are divided later.
  if (!(longer > 0) || samples < 1) return stretches;
  const double step = longer / samples;
  const Samples onA = samplesEvery(a, step), onB = samplesEvery(b, step);
  CSparsePointGrid nearB(onB.points.front(), tolerance);
  // The id is the sample's index, which leads back to its parameter below.
  for (int j = 0; j < static_cast<int>(onB.points.size()); ++j) nearB.insert(onB.points[j], j);
  std::optional<std::pair<Interval, Interval>> open;
  for (int i = 0; i < onA.params.count(); ++i) {
    // The nearest sample of b, the first of equals along it.
    int nearest = -1;
    double least = 0;
    for (const GridPoint& candidate : nearB.query(onA.points[i], tolerance)) {
      const double squared = squaredDistance(onA.points[i], candidate.position);
      // The tie rule on ids makes the result independent of the order in which the grid returns
      // its candidates.
      if (nearest < 0 || squared < least || (squared == least && candidate.id < nearest)) {
        least = squared;
        nearest = candidate.id;
      }
    }
    if (nearest < 0) {
      // One sample of `a` without a neighbour is enough to end a stretch.
      if (open) stretches.push_back(*open);
      open.reset();
      continue;
    }
    const double t = onB.params[nearest];
    if (!open) open.emplace();
    open->first.include(onA.params[i]);
    // The interval on `b` grows in either direction, so curves that run opposite ways work too. A
    // stretch of a single sample has no length.
    open->second.include(t);
  }
  // A stretch that reaches the end of `a` has no later sample to close it.
  if (open) stretches.push_back(*open);
  return stretches;
}
