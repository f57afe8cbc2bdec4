#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <ostream>
#include <type_traits>

/// Normalising never divides by less than this, so a zero vector stays zero.
inline constexpr double kLengthFloor = 2.2e-16;

template <class T>
concept Arithmetic = std::is_arithmetic_v<T>;

/// A point of N coordinates, zero by default. It is trivially copyable and exactly N values large,
/// so an array of points is an array of coordinates. Points compare lexicographically.
template <class T, int N = 3>
class CVertex {
 public:
  constexpr CVertex() = default;

  template <Arithmetic... Values>
  requires(sizeof...(Values) == N) constexpr CVertex(Values... values)
      : m_coordinates{static_cast<T>(values)...} {}

  /// From the first N values of an array.
  template <Arithmetic U>
  constexpr explicit CVertex(const U* values) {
    for (int i = 0; i < N; ++i) m_coordinates[i] = static_cast<T>(values[i]);
  }

  /// From a point of another precision.
  template <class U>
  requires(!std::same_as<T, U>) constexpr explicit CVertex(const CVertex<U, N>& other)
      : CVertex(other.data()) {}

  constexpr T& operator[](int i) { return m_coordinates[i]; }
  constexpr const T& operator[](int i) const { return m_coordinates[i]; }
  constexpr T x() const { return m_coordinates[0]; }
  constexpr T y() const { return m_coordinates[1]; }
  constexpr T z() const { return std::get<2>(m_coordinates); }
  constexpr T* data() { return m_coordinates.data(); }
  constexpr const T* data() const { return m_coordinates.data(); }

  constexpr CVertex& operator+=(const CVertex& other) {
    for (int i = 0; i < N; ++i) m_coordinates[i] += other[i];
    return *this;
  }
  constexpr CVertex& operator-=(const CVertex& other) {
    for (int i = 0; i < N; ++i) m_coordinates[i] -= other[i];
    return *this;
  }
  constexpr CVertex& operator*=(Arithmetic auto factor) {
    for (T& value : m_coordinates) value *= static_cast<T>(factor);
    return *this;
  }
  constexpr CVertex& operator/=(Arithmetic auto divisor) {
    for (T& value : m_coordinates) value /= static_cast<T>(divisor);
    return *this;
  }

  constexpr T squaredLength() const {
    T sum{};
    for (T value : m_coordinates) sum += value * value;
    return sum;
  }
  auto length() const { return std::sqrt(squaredLength()); }

  /// Scales to unit length and returns the former length.
  T normalize() {
    const T former = length();
    *this /= std::max(former, static_cast<T>(kLengthFloor));
    return former;
  }

  T maxAbsComponent() const {
    T largest{};
    for (T value : m_coordinates) largest = std::max(largest, std::abs(value));
    return largest;
  }

  bool isFinite() const {
    return std::ranges::all_of(m_coordinates, [](T value) { return std::isfinite(value); });
  }

  constexpr auto operator<=>(const CVertex&) const = default;

 private:
  std::array<T, N> m_coordinates{};
};

/// A direction. It converts to and from a point freely; a transformation only rotates it.
template <class T, int N = 3>
class CVector : public CVertex<T, N> {
 public:
  using CVertex<T, N>::CVertex;
  constexpr CVector() = default;
  constexpr CVector(const CVertex<T, N>& position) : CVertex<T, N>(position) {}

  /// The unit vector of this direction; zero stays zero.
  [[nodiscard]] CVector normalized() const {
    CVector unit = *this;
    unit.normalize();
    return unit;
  }
};

using Point3f = CVertex<float, 3>;
using Point3d = CVertex<double, 3>;
using Vec3f = CVector<float, 3>;
using Vec3d = CVector<double, 3>;

template <class T, int N>
constexpr CVertex<T, N> operator+(CVertex<T, N> a, const CVertex<T, N>& b) {
  return a += b;
}
template <class T, int N>
constexpr CVector<T, N> operator+(CVector<T, N> a, const CVector<T, N>& b) {
  return a += b;
}

template <class T, int N>
constexpr CVector<T, N> operator-(CVertex<T, N> a, const CVertex<T, N>& b) {
  return a -= b;
}
template <class T, int N>
constexpr CVertex<T, N> operator-(CVertex<T, N> a, const CVector<T, N>& b) {
  return a -= b;
}
template <class T, int N>
constexpr CVector<T, N> operator-(CVector<T, N> a, const CVector<T, N>& b) {
  return a -= b;
}
template <class T, int N>
constexpr CVector<T, N> operator-(CVertex<T, N> a) {
  return a *= -1;
}

template <class T, int N>
constexpr CVertex<T, N> operator*(Arithmetic auto factor, CVertex<T, N> a) {
  return a *= factor;
}
template <class T, int N>
constexpr CVector<T, N> operator*(Arithmetic auto factor, CVector<T, N> a) {
  return a *= factor;
}
template <class T, int N>
constexpr CVertex<T, N> operator*(CVertex<T, N> a, Arithmetic auto factor) {
  return a *= factor;
}
template <class T, int N>
constexpr CVector<T, N> operator*(CVector<T, N> a, Arithmetic auto factor) {
  return a *= factor;
}
template <class T, int N>
constexpr CVertex<T, N> operator/(CVertex<T, N> a, Arithmetic auto divisor) {
  return a /= divisor;
}
template <class T, int N>
constexpr CVector<T, N> operator/(CVector<T, N> a, Arithmetic auto divisor) {
  return a /= divisor;
}

template <class T, int N>
constexpr T dot(const CVertex<T, N>& a, const CVertex<T, N>& b) {
  T sum{};
  for (int i = 0; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

template <class T>
constexpr CVector<T, 3> cross(const CVertex<T, 3>& a, const CVertex<T, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

template <class T, int N>
constexpr T squaredDistance(const CVertex<T, N>& a, const CVertex<T, N>& b) {
  return (a - b).squaredLength();
}

template <class T, int N>
T distanceBetween(const CVertex<T, N>& a, const CVertex<T, N>& b) {
  return (a - b).length();
}

/// (1 - t) p + t q.
template <class T, int N>
constexpr CVertex<T, N> interpolatePoint(Arithmetic auto t, const CVertex<T, N>& p,
                                         const CVertex<T, N>& q) {
  return (1 - t) * p + t * q;
}

/// Sum of p[i] q[i] over n values.
template <std::floating_point T>
constexpr double dotArrays(const T* p, const T* q, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(p[i]) * q[i];
  return sum;
}

/// Sum of (p[i] - q[i])² over n values.
template <std::floating_point T>
constexpr double squaredDistance(const T* p, const T* q, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double difference = p[i] - q[i];
    sum += difference * difference;
  }
  return sum;
}

namespace base_detail {

/// `orthogonalVector` on arrays; `w` holds n zeros on entry.
template <class T>
void fillOrthogonal(const T* v, int n, T product, T* w) {
  if (n < 1) return;
  int largest = 0;
  int smallest = 0;
  for (int i = 1; i < n; ++i) {
    if (std::abs(v[i]) > std::abs(v[largest])) largest = i;
    if (std::abs(v[i]) < std::abs(v[smallest])) smallest = i;
  }
  if (n > 1) {
    if (largest == smallest) largest = 1;
    w[smallest] = 1;
    product -= v[smallest];
  }
  if (v[largest] != 0) w[largest] = product / v[largest];
}

}  // namespace base_detail

/// A vector w with v · w = `product`: 1 where v is smallest, solved where v is largest, 0
/// elsewhere. It is NOT normalised.
template <class T, int N>
CVector<T, N> orthogonalVector(const CVertex<T, N>& v, std::type_identity_t<T> product = 0) {
  CVector<T, N> w;
  base_detail::fillOrthogonal(v.data(), N, product, w.data());
  return w;
}

/// The coordinates, separated by single blanks.
template <class T, int N>
std::ostream& operator<<(std::ostream& stream, const CVertex<T, N>& point) {
  for (int i = 0; i < N; ++i) stream << (i > 0 ? " " : "") << point[i];
  return stream;
}
