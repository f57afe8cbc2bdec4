#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <concepts>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <vector>

#include "kernel/base/vertex.h"

/// A vector of doubles of any length. Up to four entries live inline, so points, parameters and
/// homogeneous control points cost no allocation. An empty vector often stands for "not set".
///
/// Entry-wise operations have the length of this (the left) vector; entries that the other one
/// lacks count as zero.
class Vector {
 public:
  Vector() = default;
  /// `count` zeros. Mind the brackets: `Vector{3}` is the single entry 3.
  explicit Vector(int count) { resize(count); }
  Vector(double x, double y) : m_size(2), m_inline{x, y} {}
  Vector(double x, double y, double z) : m_size(3), m_inline{x, y, z} {}
  Vector(double x, double y, double z, double w) : m_size(4), m_inline{x, y, z, w} {}
  Vector(std::initializer_list<double> values)
      : Vector(values.begin(), static_cast<int>(values.size())) {}
  template <std::floating_point T>
  Vector(const T* values, int count) {
    assign(values, count);
  }
  explicit Vector(const std::vector<double>& values)
      : Vector(values.data(), static_cast<int>(values.size())) {}
  template <std::floating_point T, int N>
  Vector(const CVertex<T, N>& point) : Vector(point.data(), N) {}
  /// The entries `first` to `last` of `source`, both included.
  Vector(const Vector& source, int first, int last)
      : Vector(source.data() + first, last - first + 1) {}

  Vector(const Vector& other) { *this = other; }
  Vector(Vector&& other) noexcept { *this = std::move(other); }
  Vector& operator=(const Vector& other) {
    if (this == &other) return *this;
    if (m_heap || other.m_heap) {
      assign(other.data(), other.m_size);
    } else {
      m_inline = other.m_inline;
      m_size = other.m_size;
    }
    return *this;
  }
  Vector& operator=(Vector&& other) noexcept {
    if (this == &other) return *this;
    m_inline = other.m_inline;
    m_heap = std::move(other.m_heap);
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.m_size = 0;
    other.m_capacity = kInlineCount;
    return *this;
  }
  ~Vector() = default;

  int size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  double* data() { return m_heap ? m_heap.get() : m_inline.data(); }
  const double* data() const { return m_heap ? m_heap.get() : m_inline.data(); }
  double* begin() { return data(); }
  double* end() { return data() + m_size; }
  const double* begin() const { return data(); }
  const double* end() const { return data() + m_size; }
  double& operator[](int i) {
    assert(i >= 0 && i < m_size);
    return data()[i];
  }
  const double& operator[](int i) const {
    assert(i >= 0 && i < m_size);
    return data()[i];
  }

  /// The first three entries as a point; missing ones are zero.
  template <class T = double>
  CVertex<T, 3> toVertex() const {
    const double* values = data();
    return {m_size > 0 ? values[0] : 0, m_size > 1 ? values[1] : 0, m_size > 2 ? values[2] : 0};
  }

  /// Keeps the leading entries; new ones are zero. A negative count is 0.
  void resize(int count) {
    count = std::max(count, 0);
    if (count > m_capacity) reallocate(count);
    for (int i = m_size; i < count; ++i) data()[i] = 0;
    m_size = count;
  }
  void clear() { m_size = 0; }
  void append(double value) { insertAfter(value, m_size - 1); }
  /// `index` is clamped; -1 inserts in front.
  void insertAfter(double value, int index);

  void addScaled(double factor, const Vector& other) {
    double* target = data();
    const double* source = other.data();
    for (int i = 0, n = std::min(m_size, other.m_size); i < n; ++i) target[i] += factor * source[i];
  }
  void add(const Vector& other) { addScaled(1, other); }
  void subtract(const Vector& other) { addScaled(-1, other); }
  void scale(double factor) {
    for (double& value : *this) value *= factor;
  }
  void fill(double value) { std::fill(begin(), end(), value); }
  /// A divisor below 1e-16 in magnitude counts as 1e-16 with its sign (0 as positive).
  void divideBy(double divisor) {
    if (std::abs(divisor) < 1e-16) divisor = divisor < 0 ? -1e-16 : 1e-16;
    scale(1 / divisor);
  }
  /// Scales to unit length and returns the former length; zero stays zero.
  double normalize();
  /// Makes this orthogonal to `direction`; a zero direction changes nothing.
  void removeComponent(const Vector& direction);

  double squaredNorm() const { return dotArrays(data(), data(), m_size); }
  double norm() const { return std::sqrt(squaredNorm()); }
  /// The unit vector, or all zeros when the length is 1e-9 or less.
  [[nodiscard]] Vector normalized() const;
  bool isFinite() const;

  /// (1 - t) a + t b.
  static Vector interpolate(const Vector& a, const Vector& b, double t);

  /// The largest and smallest entry, the first of equals. They throw on an empty vector.
  double maxWithIndex(int* index = nullptr) const;
  double minWithIndex(int* index = nullptr) const;
  /// Index of the first entry of the largest magnitude; 0 when empty.
  int maxAbsIndex() const;

  /// The indices in the order of the entries, or of their magnitudes unless `useSign`. Equal
  /// entries keep their order.
  [[nodiscard]] std::vector<int> sort(bool ascending = true, bool useSign = true) const;
  /// The entry (its magnitude unless `useSign`) at rank floor(size * fraction); 0 when empty.
  double quantile(double fraction, bool useSign = true, int* position = nullptr) const;

  /// Writes "[1,0,2.5]" with `vectorOutputPrecision` digits, wrapping long lines.
  static std::ostream& writeToStream(std::ostream& stream, const Vector& vector);

  Vector& operator+=(const Vector& other) {
    add(other);
    return *this;
  }
  Vector& operator-=(const Vector& other) {
    subtract(other);
    return *this;
  }
  Vector& operator*=(double factor) {
    scale(factor);
    return *this;
  }

  friend Vector operator+(Vector a, const Vector& b) { return std::move(a += b); }
  friend Vector operator-(Vector a, const Vector& b) { return std::move(a -= b); }
  friend Vector operator-(Vector a) { return std::move(a *= -1); }
  friend Vector operator*(double factor, Vector a) { return std::move(a *= factor); }
  friend Vector operator*(Vector a, double factor) { return std::move(a *= factor); }
  /// Division by exactly 0 leaves the vector as it is.
  friend Vector operator/(Vector a, double divisor) {
    if (divisor == 0) return a;
    for (double& value : a) value /= divisor;
    return a;
  }
  friend bool operator==(const Vector& a, const Vector& b) { return std::ranges::equal(a, b); }

 private:
  static constexpr int kInlineCount = 4;

  template <class T>
  void assign(const T* values, int count) {
    count = std::max(count, 0);
    m_size = 0;
    if (count > m_capacity) reallocate(count);
    double* target = data();
    for (int i = 0; i < count; ++i) target[i] = values[i];
    m_size = count;
  }
  void reallocate(int capacity);

  int m_size = 0;
  int m_capacity = kInlineCount;
  std::array<double, kInlineCount> m_inline{};
  std::unique_ptr<double[]> m_heap;
};

/// Throws `std::invalid_argument` unless `vector` has `length` entries.
void requireLength(const Vector& vector, int length);

/// Over the shorter of the two lengths.
inline double dot(const Vector& a, const Vector& b) {
  return dotArrays(a.data(), b.data(), std::min(a.size(), b.size()));
}

/// Over the shorter of the two lengths.
inline double squaredDistance(const Vector& a, const Vector& b) {
  return squaredDistance(a.data(), b.data(), std::min(a.size(), b.size()));
}

inline double distanceBetween(const Vector& a, const Vector& b) {
  return std::sqrt(squaredDistance(a, b));
}

/// Of the first three entries.
inline Vector cross(const Vector& a, const Vector& b) { return cross(a.toVertex(), b.toVertex()); }

/// Cosine of the angle between two vectors, within [-1, 1]; 0 when either length is 1e-8 or less.
double cosAngle(const Vector& a, const Vector& b);

/// A vector w with v · w = `product`, as for `CVertex`. It is NOT normalised.
Vector orthogonalVector(const Vector& v, double product = 0);

/// `values` with `inserted` evenly spaced values between each pair of neighbours.
Vector refineVector(const Vector& values, int inserted);

/// Significant digits of written vectors. Each thread has its own text settings.
inline thread_local int vectorOutputPrecision = 5;
/// Positive: "[1,2]"; otherwise "1 2 ".
inline thread_local int vectorBracketStyle = 1;

/// Sets `vectorOutputPrecision` for as long as it lives.
class ScopedVectorPrecision {
 public:
  explicit ScopedVectorPrecision(int digits) { vectorOutputPrecision = digits; }
  ~ScopedVectorPrecision() { vectorOutputPrecision = m_former; }
  ScopedVectorPrecision(const ScopedVectorPrecision&) = delete;
  ScopedVectorPrecision& operator=(const ScopedVectorPrecision&) = delete;

 private:
  int m_former = vectorOutputPrecision;
};

std::ostream& operator<<(std::ostream& stream, const Vector& vector);

/// Reads a bracketed vector of any length but 0, or as many bare numbers as `vector` has entries.
/// Malformed text fails the stream.
std::istream& operator>>(std::istream& stream, Vector& vector);
