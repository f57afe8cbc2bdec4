#pragma once

#include <span>

struct QuadratureNode {
  double position;  ///< In [-1, 1].
  double weight;
};

/// The Gauss-Legendre rule of `count` nodes, which is kept within 3 ... 10.
std::span<const QuadratureNode> gaussLegendreNodes(int count);

/// The integral of f from a to b; exact for polynomials below the degree 2 `nodes`.
template <class Function>
double integrate(const Function& f, double a, double b, int nodes) {
  double sum = 0;
  for (const QuadratureNode& node : gaussLegendreNodes(nodes)) {
    sum += node.weight * f((a + b) / 2 + (b - a) / 2 * node.position);
  }
  return sum * (b - a) / 2;
}
