/*
 * Circles and arcs are built as rational quadratics: points on the circle alternate with points
 * where the tangents at their neighbours meet. Such a corner weighs the cosine of half the angle
 * its arc spans, which makes the curve exact. `arcFromPoint` works out an end point for
 * `circularArc`, which in turn starts from `makeQuadraticCurve` and replaces the middle point.
 */
#include "kernel/nurbs/shapes/arcs.h"

#include "kernel/base/lines.h"
#include "kernel/base/numeric.h"
#include "kernel/base/rotation.h"

using iTorv::NurbsSurf;

namespace {

Vec3d unit(const Vector& direction) { return Vec3d(direction.toVertex()).normalized(); }

}  // namespace

std::unique_ptr<NurbsSurf> circleCurve(const Vector& centre, const Vector& axis, double radius) {
  // Double inner knots separate the three arcs, which need 7 control points.
  static const knots thirds = knots::clamped(std::array{0.0, 1.0, 1.0, 2.0, 2.0, 3.0}, 2);
  auto circle = std::make_unique<NurbsSurf>(thirds);
  const RotationMatrix turn(axis, degToRad(60));
  Vec3d direction = unit(orthogonalVector(axis));
  for (int i = 0; i < 6; ++i) {
    direction = turn * direction;
    const double weight = i % 2 == 0 ? 1 : 0.5;
    // Odd points are corners of the triangle around the circle. Each arc spans 120°, so their
    // weight is cos 60° = 0.5 and their distance radius / 0.5, twice the radius.
    circle->setCtrlPtXyzW(i, 0, centre + radius / weight * direction, weight);
  }
  // Copied rather than computed, so that rounding leaves no gap.
  circle->ctrlPt(6) = circle->ctrlPt(0);
  return circle;
}

std::unique_ptr<NurbsSurf> circleCurveCyclic(const Vector& centre, const Vector& axis,
                                             const Vector& startDirection, double aspect,
                                             double radius) {
  static const knots quarters =
      knots::periodic(std::array{0.0, 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, 4.0, 4.0}, 2);
  // These walk round a square in steps of 45°. Reading the table 6 places on gives the sines: i =
  // 1 yields (1, 1), a corner, and i = 2 yields (0, 1), on the circle.
  constexpr std::array kCosines{1, 1, 0, -1, -1, -1, 0, 1};
  const Vec3d first = radius * unit(startDirection);
  const Vec3d second = aspect * radius * unit(cross(axis, startDirection));
  auto circle = std::make_unique<NurbsSurf>(quarters);
  for (int i = 0; i < 8; ++i) {
    const Vec3d offset = kCosines[i] * first + kCosines[(i + 6) % 8] * second;
    circle->setCtrlPtXyzW(i, 0, centre + offset, i % 2 == 0 ? 1 : std::sqrt(0.5));
  }
  return circle;
}

std::unique_ptr<NurbsSurf> circularArc(const Vector& start, const Vector& end,
                                       const Vector& centre) {
  const Vector from = unit(start - centre);
  const Vector to = unit(end - centre);
  const Vector normal = cross(from, to).normalized();
  const ClosestPoints tangents =
      closestPointsOfLines({start, cross(normal, from)}, {end, cross(normal, to)});
  // Tangents at opposite ends of a diameter never meet, so a half circle is refused as well.
  if (normal.norm() == 0 || tangents.parallel) return nullptr;
  auto arc = makeQuadraticCurve(start, centre, end);
  // Half the length of the sum of two unit vectors is the cosine of half their angle: about 0.707
  // for a quarter circle.
  arc->setCtrlPtXyzW(1, 0, tangents.point, (from + to).norm() / 2);
  return arc;
}

std::unique_ptr<NurbsSurf> arcFromPoint(const Vector& start, const Vector& tangent,
                                        const Vector& radial, double radius, double degrees) {
  const Vector centre = start + radius * radial;
  // `circularArc` takes the shorter way, so 270 degrees here would give the other 90 instead.
  const RotationMatrix turn(cross(tangent, radial), -degToRad(degrees));
  return circularArc(start, centre + radius * (turn * unit(start - centre)), centre);
}

std::unique_ptr<NurbsSurf> makeQuadraticCurve(const Vector& p0, const Vector& p1,
                                              const Vector& p2) {
  auto curve = std::make_unique<NurbsSurf>(knots(2, 2, 0, 1));
  curve->setCtrlPt(0, 0, p0);
  curve->setCtrlPt(1, 0, p1);
  curve->setCtrlPt(2, 0, p2);
  return curve;
}
