/*
 * Measures curves and surfaces through their common interface, by sampling. Lengths are summed
 * over short stretches, each integrated by itself, because one quadrature rule is accurate only
 * within a smooth piece. Closure compares opposite ends at several places, and tolerances in space
 * become parameter steps through the speed of the surface at a point.
 */
#include "kernel/nurbs/geometry/measures.h"

#include "kernel/nurbs/knots/parameters.h"

namespace {

bool endsCoincide(const CParametricGeometry& geometry, int dir, const Vector& across) {
  const Interval range = geometry.getRange(dir);
  return std::ranges::all_of(refineVector(across, 2), [&](double other) {
    const auto at = [&](double t) {
      return dir == kDirU ? geometry.pointAt(t, other) : geometry.pointAt(other, t);
    };
    return distanceBetween(at(range.start), at(range.end)) < kClosedGap;
  });
}

}  // namespace

double lengthOverParams(const CParametricGeometry& curve, const Vector& params) {
  double length = 0;
  // Starting at 1 gives length 0 for fewer than two parameters.
  for (int i = 1; i < params.size(); ++i) length += curve.arcLength(params[i - 1], params[i], 5);
  return length;
}

double arcLengthBetween(const CParametricGeometry& curve, double t0, double t1) {
  Vector samples = refineVector(curve.getSampleParamsU(), 5);
  // A curve that offers just its two ends has 7 samples after the first refinement and 25 after
  // this one.
  if (samples.size() < 10) samples = refineVector(samples, 3);
  return lengthOverParams(curve, withinRange(samples, Interval(t0, t1)));
}

bool isClosedU(const CParametricGeometry& geometry) {
  // A curve has no second parameter, so the one value 0 stands for it.
  return endsCoincide(geometry, kDirU,
                      geometry.isSurface() ? geometry.getSampleParamsV() : Vector{0.0});
}

bool isClosedV(const CParametricGeometry& geometry) {
  return endsCoincide(geometry, kDirV, geometry.getSampleParamsU());
}

double inverseSpeedAlong(const CParametricGeometry& surface, const Vector& uv, Vector direction) {
  direction.normalize();
  const DerivTable table = surface.evalDerivatives(1, uv[0], uv[1]);
  const Vec3d velocity = direction[0] * table[1][0] + direction[1] * table[0][1];
  // The floor keeps the step finite, at most 1e16, where the surface does not move along the
  // direction.
  return 1 / std::max(velocity.length(), 1e-16);
}

double paramTolerance(const CParametricGeometry* surface, const CDataPointSubset& points,
                      double tolerance) {
  if (!surface || points.empty()) return -1;
  const int last = points.count() - 1;
  // This points backwards along the sequence, which does no harm as only the speed is used.
  const Vector direction = last > 0 ? points[last - 1].uv - points[last].uv : Vector(1, 0);
  // Where a unit step in (u, v) moves the point by 5, a tolerance of 0.01 becomes 0.002.
  return tolerance * inverseSpeedAlong(*surface, points[last].uv, direction);
}

std::optional<UVIsoLine> classifyUVIsoLine(const CParametricGeometry& uvCurve,
                                           const CParametricGeometry& surface) {
  constexpr double kTolerance = 1e-8;
  const Interval range = uvCurve.getRange(kDirU);
  Box3d extent;
  // Inner samples are needed because a bowed curve can have ends that agree in one parameter.
  for (int i = 0; i <= 10; ++i) extent.include(uvCurve.pointAt(range.at(i / 10.0)).toVertex());

  // u is tried first, so a curve shrunk to a point counts as one of constant u.
  for (const int dir : {kDirU, kDirV}) {
    if (!(extent.extent()[dir] < kTolerance)) continue;
    const double value = extent.centre()[dir];
    const bool atEnd = std::abs(value - surface.getRange(dir).end) < kTolerance;
    // On a surface over [0, 1] × [0, 1], the line from (1, 0.2) to (1, 0.8) gives `uvEast`, 1, 0.2
    // and 0.8.
    return UVIsoLine{sideOf(dir, atEnd), value, uvCurve.getStartPoint()[1 - dir],
                     uvCurve.getEndPoint()[1 - dir]};
  }
  return std::nullopt;
}
