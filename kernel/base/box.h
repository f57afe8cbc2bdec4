#pragma once

#include <algorithm>
#include <limits>

#include "kernel/base/vertex.h"

/// An axis-aligned box with its border. It starts empty, with `min` above `max`.
template <class T, int N = 3>
struct CBox {
  CVertex<T, N> min;
  CVertex<T, N> max;

  constexpr CBox() {
    for (int i = 0; i < N; ++i) {
      min[i] = std::numeric_limits<float>::max();
      max[i] = std::numeric_limits<float>::lowest();
    }
  }

  /// The smallest box around two points.
  constexpr CBox(const CVertex<T, N>& a, const CVertex<T, N>& b) : CBox() {
    include(a);
    include(b);
  }

  constexpr bool isEmpty() const {
    for (int i = 0; i < N; ++i) {
      if (min[i] > max[i]) return true;
    }
    return false;
  }

  constexpr void include(const CVertex<T, N>& point) {
    for (int i = 0; i < N; ++i) {
      min[i] = std::min(min[i], point[i]);
      max[i] = std::max(max[i], point[i]);
    }
  }

  constexpr void include(const CBox& other) {
    if (other.isEmpty()) return;
    include(other.min);
    include(other.max);
  }

  /// Moves every face outwards. An empty box stays empty.
  constexpr void widen(T margin) {
    if (isEmpty()) return;
    for (int i = 0; i < N; ++i) {
      min[i] -= margin;
      max[i] += margin;
    }
  }

  constexpr bool contains(const CVertex<T, N>& point) const {
    for (int i = 0; i < N; ++i) {
      if (!(min[i] <= point[i] && point[i] <= max[i])) return false;
    }
    return true;
  }

  /// True also when the boxes only touch.
  constexpr bool intersects(const CBox& other) const {
    for (int i = 0; i < N; ++i) {
      if (std::max(min[i], other.min[i]) > std::min(max[i], other.max[i])) return false;
    }
    return true;
  }

  /// The edge lengths; zero for an empty box.
  constexpr CVector<T, N> extent() const { return isEmpty() ? CVector<T, N>() : max - min; }
  T diagonal() const { return extent().length(); }
  constexpr CVertex<T, N> centre() const { return interpolatePoint(0.5, min, max); }

  constexpr bool operator==(const CBox&) const = default;
};

using Box3f = CBox<float, 3>;
using Box3d = CBox<double, 3>;

/// Squared distance from a point to a box; 0 inside.
template <class T, int N>
constexpr double boxDistanceSquared(const CBox<T, N>& box, const CVertex<T, N>& point) {
  double sum = 0;
  for (int i = 0; i < N; ++i) {
    const double gap = std::max<T>({box.min[i] - point[i], point[i] - box.max[i], 0});
    sum += gap * gap;
  }
  return sum;
}
