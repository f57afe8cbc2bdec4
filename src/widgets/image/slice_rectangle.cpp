/*
 * Geometry of a slice's plane, held as a corner and two sides at right angles, whose order fixes
 * the normal. The changing methods return a new rectangle and leave their own alone. Turns and
 * scaling keep the centre and rebuild the corner from it, while stretching works from the corner.
 * Points are placed by their fractions along the sides, on which the hit test and the choice of
 * grip rest.
 */
#include "widgets/image/slice_rectangle.h"

#include "kernel/base/min_area_rectangle.h"
#include "kernel/base/numeric.h"
#include "kernel/base/rotation.h"
#include "slicing/vtk_bounds.h"

namespace {

SliceRectangle around(const Point3d& center, const Vec3d& side1, const Vec3d& side2) {
  return {center - (side1 + side2) / 2, side1, side2};
}

}  // namespace

SliceRectangle SliceRectangle::lowFaceOf(const Box3d& box, int axis) {
  SliceRectangle face{box.min, {}, {}};
  // The sides follow the axis in cyclic order, so that their cross product points up the axis:
  // axis 2 gives x then y, axis 1 gives z then x.
  face.side1[(axis + 1) % 3] = box.extent()[(axis + 1) % 3];
  face.side2[(axis + 2) % 3] = box.extent()[(axis + 2) % 3];
  return face;
}

SliceRectangle SliceRectangle::covering(const Box3d& box, const Point3d& point,
                                        const Vec3d& normal) {
  constexpr double kMargin = 0.5;
  const Vec3d d = orthogonalVector(normal).normalized();
  // The normal must have unit length, or this axis would be scaled by it.
  const Vec3d e = cross(normal, d);
  std::array<CVertex<double, 2>, 8> shadow;
  std::ranges::transform(cornersOf(box), shadow.begin(), [&](const Point3d& corner) {
    return CVertex<double, 2>(dot(corner - point, d), dot(corner - point, e));
  });
  const TurnedRectangle fit = minAreaRectangle(shadow, kMargin).value_or(TurnedRectangle{});

  const RotationMatrix turn(normal, degToRad(fit.degrees));
  const Vec3d axis1 = turn * d;
  const Vec3d axis2 = turn * e;
  // The fitted corners are measured from the point along the turned axes, so the rectangle stays
  // in the point's plane even where it does not contain the point.
  const auto low = fit.corners[0];
  const auto size = fit.corners[2] - low;
  return {point + low.x() * axis1 + low.y() * axis2, size.x() * axis1, size.y() * axis2};
}

std::array<double, 2> SliceRectangle::fractionsOf(const Point3d& point) const {
  // Dividing by the squared length gives a fraction: 1 along a side of 4 is 4 / 16 = 0.25. Both
  // sides need a length.
  return {dot(point - origin, side1) / side1.squaredLength(),
          dot(point - origin, side2) / side2.squaredLength()};
}

bool SliceRectangle::covers(const Point3d& point) const {
  return std::ranges::all_of(fractionsOf(point), [](double f) { return f >= 0 && f <= 1; });
}

std::optional<Point3d> SliceRectangle::intersection(const Point3d& start,
                                                    const Vec3d& direction) const {
  const double approach = dot(direction, normal());
  // Scaled by the length, the test for a parallel line depends on the angle alone; a zero
  // direction fails it too. The line runs both ways and may meet the plane outside the rectangle.
  if (std::abs(approach) <= 1e-12 * direction.length()) return std::nullopt;
  return start + dot(origin - start, normal()) / approach * direction;
}

SliceRectangle::Grip SliceRectangle::gripAt(const Point3d& point, double margin1,
                                            double margin2) const {
  // With a margin of 0.1, 0.05 gives -1, 0.5 gives 0 and 0.95 gives 1. Points beyond an edge count
  // as on it.
  const auto zone = [](double f, double margin) { return f < margin ? -1 : int{f > 1 - margin}; };
  const auto [u, v] = fractionsOf(point);
  return {zone(u, margin1), zone(v, margin2)};
}

SliceRectangle SliceRectangle::facing(const Vec3d& newNormal) const {
  const Vec3d unit = newNormal.normalized();
  // Half a turn has no axis of its own. The sides are squared to the new normal afresh, so that
  // thousands of small turns leave no error behind.
  const bool opposite = dot(normal(), unit) < -1 + 1e-9;
  const Vec3d carried = opposite ? side1 : RotationMatrix(normal(), unit) * side1;
  const Vec3d axis2 = cross(unit, carried).normalized();
  return around(center(), side1.length() * cross(axis2, unit), side2.length() * axis2);
}

SliceRectangle SliceRectangle::turned(const Vec3d& axis, double radians) const {
  // Reached when a drag in spun or tilted ends level with the centre, where the angle divides by
  // zero.
  if (!std::isfinite(radians)) return *this;
  const RotationMatrix turn(axis, radians);
  return around(center(), turn * side1, turn * side2);
}

SliceRectangle SliceRectangle::scaled(double factor) const {
  return around(center(), factor * side1, factor * side2);
}

SliceRectangle SliceRectangle::spun(const Point3d& from, const Point3d& to) const {
  const Vec3d radius = to - center();
  // The part of the drag across the radius, over the radius, is the angle: 1 across at 10 from the
  // centre turns by 0.1.
  return turned(normal(), dot(to - from, cross(normal(), radius)) / radius.squaredLength());
}

SliceRectangle SliceRectangle::tilted(Grip edge, const Point3d& from, const Point3d& to,
                                      const Vec3d& viewNormal) const {
  const Vec3d axis = (edge.along1 != 0 ? side2 : side1).normalized();
  const Vec3d outwards = (edge.along1 * side1 + edge.along2 * side2).normalized();
  const double sweep = dot(to - from, outwards) / std::abs(dot(to - center(), outwards));
  // Dragging the held edge outwards sends it against the view normal, inwards along it. The edge
  // must not be the centre grip, which has no outward direction.
  return turned(axis, -sweep * dot(cross(axis, outwards), viewNormal));
}

SliceRectangle SliceRectangle::stretched(Grip grip, const Vec3d& drag) const {
  if (grip.isCentre()) return moved(drag);
  SliceRectangle result = *this;
  const auto follow = [&](int held, Vec3d& side) {
    const Vec3d step = dot(drag, side) / side.squaredLength() * side;
    // Moving the corner along with the low edge keeps the opposite edge still: on a side of 10, a
    // drag of 2 leaves 8, while at the high edge it gives 12.
    if (held < 0) result.origin += step;
    side += held * step;
  };
  follow(grip.along1, result.side1);
  follow(grip.along2, result.side2);
  return result;
}
