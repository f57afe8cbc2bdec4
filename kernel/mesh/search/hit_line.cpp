/*
 * Intersects a line with triangles and planes. Triangle corners are turned into a frame across the
 * line, where the crossing becomes a test of the origin against a flat triangle.
 */
#include "kernel/mesh/search/hit_line.h"

namespace Mesh {

CHitLine::CHitLine(const Point3f& point, const Vec3f& direction)
    : m_origin(point),
      m_direction(Vec3d(direction).normalized()),
      m_axisU(orthogonalVector(m_direction).normalized()),
      m_axisW(cross(m_direction, m_axisU)) {
  // Huge but finite: in crossesBox, an origin exactly on a box side multiplies it by 0, which
  // gives 0 where infinity would give NaN.
  for (int k = 0; k < 3; ++k)
    m_inverseDirection[k] = m_direction[k] == 0 ? 1e100 : 1 / m_direction[k];
}

std::optional<double> CHitLine::lineCrossesTriangle(const Point3f& a, const Point3f& b,
                                                    const Point3f& c) const {
  const Point3d local[] = {toLocal(a), toLocal(b), toLocal(c)};
  for (const Point3d& corner : local) {
    if (std::abs(corner.x()) < kCornerTolerance && std::abs(corner.y()) < kCornerTolerance) {
      return corner.z();
    }
  }
  // The neighbour across a side computes exactly the negative of that side's weight.
  const auto weight = [](const Point3d& p, const Point3d& q) {
    return p.x() * q.y() - p.y() * q.x();
  };
  // Each weight belongs to the corner opposite its side. Corners (-1, -1), (2, -1) and (-1, 2)
  // give 3, 3 and 3, so each z counts a third.
  const double u = weight(local[1], local[2]);
  const double v = weight(local[2], local[0]);
  const double w = weight(local[0], local[1]);
  const bool inside = (u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0);
  // Seen edge-on, the weights are rounding noise wherever the line passes.
  const double noise =
      1e-14 * (local[0].squaredLength() + local[1].squaredLength() + local[2].squaredLength());
  if (!inside || std::abs(u + v + w) <= noise) return std::nullopt;
  return (u * local[0].z() + v * local[1].z() + w * local[2].z()) / (u + v + w);
}

std::optional<Point3f> CHitLine::intersectPlane(const Point3f& planePoint,
                                                const Vec3f& normal) const {
  const double slope = dot(m_direction, Vec3d(normal));
  // Negated so that a slope that is no number is refused too.
  if (!(std::abs(slope) > 1e-8)) return std::nullopt;
  return pointAt(dot(Point3d(planePoint) - m_origin, Vec3d(normal)) / slope);
}

}  // namespace Mesh
