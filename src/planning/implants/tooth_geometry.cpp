/*
 * Turns points and directions near a jaw into tooth numbers and starting directions, without
 * keeping any state. Both curve queries first find the curve's point nearest to the given one
 * through the same helper. Tooth lookup then works with the share of arc length up to that point,
 * while the buccal direction works with the tangent there.
 */
#include "planning/implants/tooth_geometry.h"

#include <array>
#include <cmath>
#include <numbers>

#include "kernel/base/vector.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "kernel/nurbs/projection/projection.h"

namespace tooth_geometry {
namespace {

// The normalised arc length of each tooth from the nearer end of the spline, molars first.
constexpr std::array<std::pair<int, double>, 8> kToothPositions{{
    {8, 0.04},
    {7, 0.12},
    {6, 0.20},
    {5, 0.28},
    {4, 0.33},
    {3, 0.38},
    {2, 0.43},
    {1, 0.48},
}};

Point3d toPoint(const Vector& v) { return {v[0], v[1], v[2]}; }

double middleOf(const CParametricGeometry& curve) {
  const Interval range = curve.getRange(0);
  return 0.5 * (range.start + range.end);
}

// The parameter goes in as the middle of the range and comes out as the foot point, so it has a
// defined value from the start.
double footOn(const CParametricGeometry& curve, const Point3d& point) {
  double t = middleOf(curve);
  projectPointOnCurve(curve, Vector(point[0], point[1], point[2]), t);
  return t;
}

}  // namespace

// Quadrants 1 and 4 count down and 2 and 3 count up, so the numbers run on across the midline: 18
// gives 1, 11 gives 8, 21 gives 9 and 28 gives 16.
int archIndexOf(int quadrant, int tooth) {
  if (quadrant == 1 || quadrant == 4) return 9 - tooth;
  if (quadrant == 2 || quadrant == 3) return tooth + 8;
  return 1;
}

ToothAtPoint toothAtPoint(const CParametricGeometry* curve, bool lowerJaw, const Point3d& point,
                          const Vec3d& direction) {
  ToothAtPoint result;
  if (!curve) return result;
  const CArcLengthParametrisation lengths(*curve, 50);
  const Interval range = curve->getRange(0);
  const Point3d start = toPoint(curve->pointAt(range.start));
  const Point3d end = toPoint(curve->pointAt(range.end));
  const Point3d middle = toPoint(curve->pointAt(middleOf(*curve)));

  // Both ends and the middle span the arch's plane. On a straight curve the cross product all but
  // vanishes and must not be normalised.
  Vec3d normal = cross(start - middle, end - middle);
  normal = normal.length() > 1e-9 ? normal.normalized() : Vec3d();
  Vec3d q = direction;
  // The lower bound avoids a division by zero; a zero direction stays zero and leaves the side at
  // 2.
  q /= std::max(direction.length(), 2.2e-16);
  if (std::abs(dot(normal, q)) > std::cos(85 * std::numbers::pi / 180)) {
    // The normal's sign depends on which way the curve runs, so it is turned upwards before the
    // sides are told apart.
    const Vec3d up = normal[2] < 0 ? -normal : normal;
    result.side = dot(q, up) >= 0 ? 0 : 1;
  }

  const double fraction = lengths.getLengthFraction(footOn(*curve, point));
  // Folds both halves onto one table. A fraction of 0.70 becomes 0.30, nearest to 0.28 and so
  // tooth 5; in an upper jaw whose curve does not start at the patient's left, that is 25.
  const double fromEnd = fraction > 0.5 ? 1 - fraction : fraction;
  int tooth = kToothPositions[0].first;
  double nearest = std::abs(fromEnd - kToothPositions[0].second);
  for (const auto& [number, at] : kToothPositions) {
    if (std::abs(fromEnd - at) < nearest) {
      nearest = std::abs(fromEnd - at);
      tooth = number;
    }
  }
  // The second half is the patient's left: quadrants 2 and 3.
  const bool secondHalf = runsFromPatientsLeft(*curve) ? fraction < 0.5 : fraction > 0.5;
  const int quadrant = lowerJaw ? (secondHalf ? 3 : 4) : (secondHalf ? 2 : 1);
  result.number = 10 * quadrant + tooth;
  return result;
}

Vec3d modelAxis(const Vec3d& extents, double length, double diameter) {
  const double dx = extents[0], dy = extents[1], dz = extents[2];
  if (dz > dx && dz > dy) return {0, 0, 1};
  if (dx < dy) return {0, 1, 0};
  // The longer of the two sizes lies along the axis: compared as numbers, not as texts.
  return length >= diameter ? Vec3d(1, 0, 0) : Vec3d(0, 0, 1);
}

Vec3d insertionDirection(const Vec3d& bitePlaneNormal, bool lowerJaw) {
  Vec3d up = bitePlaneNormal.length() > 0 ? bitePlaneNormal.normalized() : Vec3d(0, 0, 1);
  if (up[2] < 0) up = -up;
  return lowerJaw ? up : -up;
}

std::optional<Vec3d> buccalDirection(const CParametricGeometry& curve, const Point3d& point,
                                     const Vec3d& axis) {
  const double t = footOn(curve, point);
  Vector first;
  Vector onCurve;
  if (!curve.getCurveDerivatives(t, &onCurve, &first, nullptr, nullptr)) return std::nullopt;
  const Vec3d tangent(first[0], first[1], first[2]);
  // Perpendicular to both axis and tangent; it vanishes where the two are parallel, which leaves
  // no direction to return.
  Vec3d across = cross(axis, tangent);
  if (across.length() < 1e-9) return std::nullopt;
  across.normalize();
  const Interval range = curve.getRange(0);
  Point3d inside = toPoint(curve.pointAt(range.start));
  inside += toPoint(curve.pointAt(range.end));
  inside /= 2;
  // The midpoint between the curve's ends lies inside the arch, so a vector pointing towards it is
  // reversed.
  if (dot(across, toPoint(onCurve) - inside) < 0) across = -across;
  return across;
}

}  // namespace tooth_geometry
