#pragma once

#include <algorithm>
#include <cmath>

/// Marks a stored number as not set.
inline constexpr double ON_UNSET_VALUE = -1.23432101234321e308;

inline bool ON_IsValid(double value) { return std::isfinite(value) && value != ON_UNSET_VALUE; }

struct ON_3dPoint;

/// A direction or displacement: a transformation does not translate it.
struct ON_3dVector {
  double x = 0, y = 0, z = 0;

  constexpr ON_3dVector() = default;
  constexpr ON_3dVector(double x, double y, double z) : x(x), y(y), z(z) {}
  explicit constexpr ON_3dVector(const double* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}
  explicit constexpr ON_3dVector(const ON_3dPoint& point);

  constexpr double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  double Length() const { return std::sqrt(x * x + y * y + z * z); }
  /// Scales to length 1. False, and unchanged, for a vector without a direction.
  bool Unitize();
  /// A unit vector at right angles; the x axis for the z axis, and for the zero vector.
  ON_3dVector Perpendicular() const;

  friend constexpr bool operator==(const ON_3dVector&, const ON_3dVector&) = default;
};

struct ON_3dPoint {
  double x = 0, y = 0, z = 0;

  constexpr ON_3dPoint() = default;
  constexpr ON_3dPoint(double x, double y, double z) : x(x), y(y), z(z) {}
  explicit constexpr ON_3dPoint(const double* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}
  explicit constexpr ON_3dPoint(const ON_3dVector& v) : x(v.x), y(v.y), z(v.z) {}

  constexpr double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  bool IsValid() const { return ON_IsValid(x) && ON_IsValid(y) && ON_IsValid(z); }
  double DistanceTo(const ON_3dPoint& p) const {
    return ON_3dVector(p.x - x, p.y - y, p.z - z).Length();
  }

  friend constexpr bool operator==(const ON_3dPoint&, const ON_3dPoint&) = default;
};

inline constexpr ON_3dPoint ON_UNSET_POINT{ON_UNSET_VALUE, ON_UNSET_VALUE, ON_UNSET_VALUE};

constexpr ON_3dVector::ON_3dVector(const ON_3dPoint& point) : x(point.x), y(point.y), z(point.z) {}

constexpr ON_3dVector operator+(const ON_3dVector& a, const ON_3dVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr ON_3dVector operator-(const ON_3dVector& a, const ON_3dVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr ON_3dVector operator-(const ON_3dVector& v) { return {-v.x, -v.y, -v.z}; }
constexpr ON_3dVector operator*(double s, const ON_3dVector& v) {
  return {s * v.x, s * v.y, s * v.z};
}
constexpr ON_3dVector operator*(const ON_3dVector& v, double s) { return s * v; }
constexpr ON_3dVector operator/(const ON_3dVector& v, double s) {
  return {v.x / s, v.y / s, v.z / s};
}
constexpr ON_3dPoint operator+(const ON_3dPoint& p, const ON_3dVector& v) {
  return {p.x + v.x, p.y + v.y, p.z + v.z};
}
constexpr ON_3dPoint operator-(const ON_3dPoint& p, const ON_3dVector& v) { return p + -v; }
constexpr ON_3dVector operator-(const ON_3dPoint& a, const ON_3dPoint& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr double ON_DotProduct(const ON_3dVector& a, const ON_3dVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr ON_3dVector ON_CrossProduct(const ON_3dVector& a, const ON_3dVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// A range of parameters.
struct ON_Interval {
  double t0 = 0, t1 = 0;

  double Length() const { return t1 - t0; }
  bool IsIncreasing() const { return ON_IsValid(t0) && ON_IsValid(t1) && t0 < t1; }
  /// `t0` for 0, `t1` for 1.
  double ParameterAt(double fraction) const { return (1 - fraction) * t0 + fraction * t1; }
  double NormalizedParameterAt(double t) const { return (t - t0) / Length(); }

  friend bool operator==(const ON_Interval&, const ON_Interval&) = default;
};

/// An axis-aligned box. The default holds nothing and is not valid.
struct ON_BoundingBox {
  ON_3dPoint m_min{1, 0, 0};
  ON_3dPoint m_max{-1, 0, 0};

  bool IsValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
  ON_3dVector Diagonal() const { return m_max - m_min; }
  ON_3dPoint Center() const { return m_min + 0.5 * Diagonal(); }
  /// Bits 0, 1 and 2 of `index` choose the maximum in x, y and z.
  ON_3dPoint Corner(int index) const;

  void Include(const ON_3dPoint& point);
  /// A box that is not valid adds nothing.
  void Union(const ON_BoundingBox& box);

  friend bool operator==(const ON_BoundingBox&, const ON_BoundingBox&) = default;
};

/// A right-handed orthonormal frame, the world's by default.
struct ON_Plane {
  ON_3dPoint origin;
  ON_3dVector xaxis{1, 0, 0}, yaxis{0, 1, 0}, zaxis{0, 0, 1};

  ON_Plane() = default;
  /// A zero `normal` gives the world's axes.
  ON_Plane(const ON_3dPoint& origin, const ON_3dVector& normal);
  /// The x axis follows `x`; the y axis is the part of `y` at right angles to it, or any such
  /// direction if `y` has none. A zero `x` gives the world's axes.
  ON_Plane(const ON_3dPoint& origin, const ON_3dVector& x, const ON_3dVector& y);

  ON_3dPoint PointAt(double s, double t) const { return origin + s * xaxis + t * yaxis; }
  /// Positive on the side that `zaxis` points to.
  double DistanceTo(const ON_3dPoint& point) const { return ON_DotProduct(point - origin, zaxis); }
  ON_3dPoint ClosestPointTo(const ON_3dPoint& point) const {
    return point - DistanceTo(point) * zaxis;
  }

  friend bool operator==(const ON_Plane&, const ON_Plane&) = default;
};
