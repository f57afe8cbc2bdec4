#pragma once

#include <algorithm>
#include <cmath>

#include "kernel/base/vertex.h"

/// (q - p) x (r - p): the normal, twice as long as the triangle is large.
template <class T>
CVector<T, 3> triangleNormal(const CVertex<T, 3>& p, const CVertex<T, 3>& q,
                             const CVertex<T, 3>& r) {
  return cross(q - p, r - p);
}

/// Gives the unit normal, which is zero for a triangle without area, and returns the area.
inline double triangleNormalAndArea(const Point3f& p, const Point3f& q, const Point3f& r,
                                    Vec3f& normal) {
  Vec3d wide = triangleNormal(Point3d(p), Point3d(q), Point3d(r));
  const double area = wide.normalize() / 2;
  normal = Vec3f(wide);
  return area;
}

inline double triangleArea(const Point3f& p, const Point3f& q, const Point3f& r) {
  return triangleNormal(Point3d(p), Point3d(q), Point3d(r)).length() / 2;
}

/// From the side lengths: 1 for an equilateral triangle, towards 0 for a sliver.
inline double triangleQuality(double a, double b, double c) {
  const double longest = std::max({a, b, c});
  if (longest <= 2.3e-16) return 0;
  const double s = (a + b + c) / 2;
  return std::sqrt(12 * std::max(kLengthFloor, (s - a) * (s - b) * (s - c) / s)) / longest;
}

/// The angle in [0, π] by which the way from `a` over `b` to `c` turns; 0 when it runs straight.
inline double turningAngle(const Point3f& a, const Point3f& b, const Point3f& c) {
  const double cosine = dot(Vec3d(b - a).normalized(), Vec3d(c - b).normalized());
  return std::acos(std::clamp(cosine, -1.0, 1.0));
}

/// The point of the triangle abc nearest to p, by the region of the triangle's plane that p's foot
/// falls into.
inline Point3d closestOnTriangle(const Point3d& p, const Point3d& a, const Point3d& b,
                                 const Point3d& c) {
  const Vec3d ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3d bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
  const Vec3d cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return b + w * (c - b);
  }
  const double denominator = 1 / (va + vb + vc);
  const double v = vb * denominator, w = vc * denominator;
  return a + v * ab + w * ac;
}

/// a p + b q + c r.
inline Point3f combinePoints(double a, const Point3f& p, double b, const Point3f& q, double c,
                             const Point3f& r) {
  return Point3f(a * Point3d(p) + b * Point3d(q) + c * Point3d(r));
}
