#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "kernel/archive/curves.h"

// How the archive's NURBS curves and surfaces evaluate: one polynomial piece at a time, on
// homogeneous points.

inline ON_4dPoint combine(double s, const ON_4dPoint& a, double t, const ON_4dPoint& b) {
  return {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, s * a.w + t * b.w};
}

/// One polynomial piece of degree d: its d + 1 control points and the 2d knots around its span.
struct BsplinePiece {
  std::vector<ON_4dPoint> points;
  const double* knots;

  int degree() const { return static_cast<int>(points.size()) - 1; }

  /// Zero for the piece below degree 0, the derivative of a constant.
  ON_4dPoint deBoor(double t) const {
    if (points.empty()) return {0, 0, 0, 0};
    std::vector<ON_4dPoint> p = points;
    for (int level = 0; level < degree(); ++level) {
      for (int i = 0; i < degree() - level; ++i) {
        const double a = (t - knots[i + level]) / (knots[i + degree()] - knots[i + level]);
        p[i] = combine(1 - a, p[i], a, p[i + 1]);
      }
    }
    return p[0];
  }

  BsplinePiece derivative() const {
    BsplinePiece result{{}, knots + 1};
    for (int i = 0; i < degree(); ++i) {
      const double scale = degree() / (knots[i + degree()] - knots[i]);
      result.points.push_back(combine(-scale, points[i], scale, points[i + 1]));
    }
    return result;
  }

  /// The value and the first two derivatives at t.
  std::array<ON_4dPoint, 3> evaluate(double t) const {
    const BsplinePiece slope = derivative();
    return {deBoor(t), slope.deBoor(t), slope.derivative().deBoor(t)};
  }
};

/// The first of the control points of the piece that holds t, for knots without their first and
/// last as the archive keeps them. At a joint it is the piece that starts there; beyond the ends,
/// the first or the last.
inline int pieceStart(const std::vector<double>& knots, int order, int cvCount, double t) {
  const int degree = order - 1;
  const auto first = knots.begin() + degree - 1;
  const auto last = knots.begin() + cvCount - 1;
  // The knot that ends the span, which is never an empty one.
  const auto end = t < *last ? std::upper_bound(first, last, std::max(t, *first))
                             : std::lower_bound(first, last, *last);
  return static_cast<int>(std::clamp(end, first + 1, last) - knots.begin()) - degree;
}
