/*
 * Computes each supported Gauss-Legendre rule once, on the first call, and hands out views into
 * that static table, so a returned span stays valid afterwards.
 */
#include "kernel/nurbs/geometry/quadrature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kFewestNodes = 3;
constexpr int kMostNodes = 10;

// Root i of the Legendre polynomial of degree n, by Newton's method.
QuadratureNode legendreRoot(int n, int i) {
  // The cosine is a close first guess for root i; its minus sign makes the positions ascend with
  // i.
  double x = -std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
  double slope = 1;
  for (int step = 0; step < 8; ++step) {
    const double value = std::legendre(n, x);
    slope = n * (x * value - std::legendre(n - 1, x)) / (x * x - 1);
    x -= value / slope;
  }
  return {x, 2 / ((1 - x * x) * slope * slope)};
}

}  // namespace

std::span<const QuadratureNode> gaussLegendreNodes(int count) {
  static const auto rules = [] {
    std::array<std::array<QuadratureNode, kMostNodes>, kMostNodes + 1> table{};
    for (int n = kFewestNodes; n <= kMostNodes; ++n) {
      for (int i = 0; i < n; ++i) table[n][i] = legendreRoot(n, i);
    }
    return table;
  }();
  // Rows below `kFewestNodes` are never filled, so the clamp must precede the lookup.
  count = std::clamp(count, kFewestNodes, kMostNodes);
  return std::span(rules[count]).first(count);
}
