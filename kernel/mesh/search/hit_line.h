#pragma once

#include <optional>

#include "kernel/base/box.h"

namespace Mesh {

/// A line with a frame across it, in which it is the point (0, 0).
class CHitLine {
 public:
  /// A line this close to a corner, along both axes, passes through it. That lets a line through a
  /// rounded copy of a boundary vertex still hit.
  static constexpr double kCornerTolerance = 1e-4;

  CHitLine(const Point3f& point, const Vec3f& direction);

  /// False for a zero direction, and if anything is no number.
  bool isValid() const { return m_origin.isFinite() && m_direction.squaredLength() > 0.5; }
  const Vec3d& direction() const { return m_direction; }
  Point3f pointAt(double t) const { return Point3f(m_origin + t * m_direction); }

  /// x and y across the line, z along it.
  Point3d toLocal(const Point3f& point) const {
    const Vec3d offset = Point3d(point) - m_origin;
    return {dot(offset, m_axisU), dot(offset, m_axisW), dot(offset, m_direction)};
  }

  /// The signed distance at which the line meets the triangle, its border included. No line slips
  /// between two triangles that share a side.
  std::optional<double> lineCrossesTriangle(const Point3f& a, const Point3f& b,
                                            const Point3f& c) const;
  /// Nothing if the plane is parallel to the line.
  std::optional<Point3f> intersectPlane(const Point3f& planePoint, const Vec3f& normal) const;

  bool crossesBox(const Box3f& box, double margin) const {
    double entry = std::numeric_limits<double>::lowest();
    double exit = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
      const double low = (box.min[k] - margin - m_origin[k]) * m_inverseDirection[k];
      const double high = (box.max[k] + margin - m_origin[k]) * m_inverseDirection[k];
      entry = std::max(entry, std::min(low, high));
      exit = std::min(exit, std::max(low, high));
    }
    return entry <= exit;
  }

 private:
  Point3d m_origin;
  Vec3d m_direction;
  Vec3d m_axisU;
  Vec3d m_axisW;
  Vec3d m_inverseDirection;
};

}  // namespace Mesh
