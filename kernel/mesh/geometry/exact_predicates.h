#pragma once

#include <array>
#include <cmath>

#include "kernel/base/vertex.h"

namespace Mesh {

/// The exact sign of the volume of the tetrahedron: positive when `d` lies below the plane through
/// `a`, `b` and `c`, seen from where they run counter-clockwise; 0 when the four lie in a plane.
/// Exact for any doubles that neither overflow nor underflow: decided in doubles where the error
/// bound allows and else by exact expansion arithmetic.
int orient3d(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d);

/// The side of points against the plane through a triangle's corners, in doubles alone: the sign
/// of `orient3d` of the corners and the point where rounding cannot have changed it, else 0.
///
/// The volume is w · (u × v), with u and v the triangle's sides from its first corner and w the
/// point less that corner, each a rounded difference, and each product and sum rounded. Its error
/// is below (7 + 56 ε) ε ≈ 7.8e-16 times the permanent, the same sum with every product and
/// difference taken by its size, itself worked out in doubles; 1e-14 of it leaves room to spare.
/// Where the permanent is under 1e-250 the products may have lost digits below the smallest normal
/// double, and nothing is decided.
class PlaneFilter {
 public:
  explicit PlaneFilter(const std::array<Point3d, 3>& corners) : m_origin(corners[0]) {
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = corners[1][i] - corners[0][i];
      v[i] = corners[2][i] - corners[0][i];
    }
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      const double plus = u[j] * v[k], minus = u[k] * v[j];
      m_normal[i] = plus - minus;
      m_size[i] = std::abs(plus) + std::abs(minus);
    }
  }

  /// 1 or -1 as `orient3d` of the corners and `d`, or 0 where doubles cannot tell.
  int sideOf(const Point3d& d) const {
    double volume = 0, permanent = 0;
    for (int i = 0; i < 3; ++i) {
      const double w = d[i] - m_origin[i];
      volume += w * m_normal[i];
      permanent += std::abs(w) * m_size[i];
    }
    if (permanent > 1e-250 && std::abs(volume) > 1e-14 * permanent) return volume > 0 ? 1 : -1;
    return 0;
  }

 private:
  Point3d m_origin;
  double m_normal[3];
  double m_size[3];
};

/// The exact sign of the area of the triangle seen along `axis` (its points projected on the
/// other two coordinates, in cyclic order): positive when it runs counter-clockwise.
int orient2d(const Point3d& a, const Point3d& b, const Point3d& c, int axis);

/// Whether the closed segment and the closed triangle have a point in common.
bool segmentMeetsTriangle(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                          const Point3d& c);

/// Whether two closed triangles have a point in common.
bool trianglesMeet(const std::array<Point3d, 3>& first, const std::array<Point3d, 3>& second);

/// Whether two triangles meet elsewhere than in the corners and the side that they share;
/// `sharedIn[k]` tells where corner k of the first is among those of the second, or -1.
bool trianglesMeetBeyond(const std::array<Point3d, 3>& first, const std::array<Point3d, 3>& second,
                         const std::array<int, 3>& sharedIn);

/// Whether the three points lie on one line.
bool areCollinear(const Point3d& a, const Point3d& b, const Point3d& c);

}  // namespace Mesh
