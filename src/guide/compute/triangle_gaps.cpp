/*
 * Measures the distance between two triangles, and tells more cheaply when they are surely farther
 * apart than a given distance. The exact measure takes the least over corners against faces and
 * sides against sides, and only while that stays above zero does it look for a side that pierces
 * the other triangle. The cheap test projects both triangles on the cross products of their sides
 * and needs a single direction that parts them widely enough.
 */
#include "guide/compute/triangle_gaps.h"

#include <cmath>

#include "kernel/mesh/geometry/triangle.h"

namespace {

// The nearest points of the segments pq and ab, as (on pq, on ab).
std::pair<Point3d, Point3d> closestOfSegments(const Point3d& p, const Point3d& q, const Point3d& a,
                                              const Point3d& b) {
  const Vec3d d1 = q - p, d2 = b - a, r = p - a;
  const double e = d1.squaredLength(), f = d2.squaredLength(), g = dot(d2, r);
  double s = 0, t = 0;
  // A segment shorter than 1e-12 counts as a point, which keeps a vanishing e or f out of the
  // divisions below.
  if (e <= 1e-24 && f <= 1e-24) return {p, a};
  if (e <= 1e-24) {
    t = std::clamp(g / f, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (f <= 1e-24) {
      s = std::clamp(-c / e, 0.0, 1.0);
    } else {
      const double h = dot(d1, d2), denominator = e * f - h * h;
      // Parallel segments have no single nearest pair, so s starts at 0 and t follows from it.
      s = denominator > 0 ? std::clamp((h * g - c * f) / denominator, 0.0, 1.0) : 0.0;
      t = (h * s + g) / f;
      // Once t is held at an end of ab, s is taken anew as the foot of that end on pq.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / e, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((h - c) / e, 0.0, 1.0);
      }
    }
  }
  return {p + s * d1, a + t * d2};
}

}  // namespace

std::pair<double, Point3d> trianglesApart(const std::array<Point3d, 3>& a,
                                          const std::array<Point3d, 3>& b) {
  double least = 1e300;
  Point3d where = a[0];
  const auto consider = [&](const Point3d& onA, const Point3d& onB) {
    const double squared = (onA - onB).squaredLength();
    if (squared < least) {
      least = squared;
      where = onA;
    }
  };
  for (int i = 0; i < 3; ++i) {
    consider(a[i], closestOnTriangle(a[i], b[0], b[1], b[2]));
    consider(closestOnTriangle(b[i], a[0], a[1], a[2]), b[i]);
    for (int j = 0; j < 3; ++j) {
      const auto [onA, onB] = closestOfSegments(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]);
      consider(onA, onB);
    }
  }
  // A side through the middle of the other's face leaves all the distances above positive, so
  // crossings are looked for separately.
  for (int i = 0; i < 3 && least > 0; ++i) {
    if (const auto at = segmentCrossing(a[i], a[(i + 1) % 3], b)) return {0.0, *at};
    if (const auto at = segmentCrossing(b[i], b[(i + 1) % 3], a)) return {0.0, *at};
  }
  return {std::sqrt(least), where};
}

bool partedAcrossSides(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b,
                       double apart) {
  constexpr double kMargin = 1e-9;
  const double reach = apart + kMargin;
  // From one corner, so that the bound keeps its digits far from the origin.
  const Point3d& origin = a[0];
  const std::array<Vec3d, 3> ofA{Vec3d(), a[1] - origin, a[2] - origin};
  const std::array<Vec3d, 3> ofB{b[0] - origin, b[1] - origin, b[2] - origin};
  for (int i = 0; i < 3; ++i) {
    const Vec3d sideOfA = ofA[(i + 1) % 3] - ofA[i];
    for (int j = 0; j < 3; ++j) {
      const Vec3d across = cross(sideOfA, ofB[(j + 1) % 3] - ofB[j]);
      double lowA = 1e300, highA = -1e300, lowB = 1e300, highB = -1e300;
      for (int k = 0; k < 3; ++k) {
        const double onA = dot(across, ofA[k]), onB = dot(across, ofB[k]);
        lowA = std::min(lowA, onA);
        highA = std::max(highA, onA);
        lowB = std::min(lowB, onB);
        highB = std::max(highB, onB);
      }
      // Along `across`, whose length is not one: the gap is compared in its own measure.
      const double gap = std::max(lowB - highA, lowA - highB);
      // Parallel sides give a zero `across` and a gap of 0, which parts nothing. With a length of
      // 2 and a gap of 3 the true gap is 1.5, and 9 >= 4 * reach * reach tests that without a
      // root.
      if (gap > 0 && gap * gap >= reach * reach * across.squaredLength()) return true;
    }
  }
  return false;
}
