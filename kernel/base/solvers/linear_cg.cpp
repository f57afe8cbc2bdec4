/*
 * Runs conjugate gradients with one product per step, updating the residual by recurrence and
 * copying the iterate to `x` only when its squared residual is a new low.
 */
#include "kernel/base/solvers/linear_cg.h"

double solveLinearCG(const std::function<Vector(const Vector&)>& multiply, const Vector& b,
                     Vector& x, int maxIterations, double tolerance,
                     const CProgressFeature& reporter) {
  requireLength(x, b.size());
  Vector iterate = x;
  Vector residual = b - multiply(x);
  Vector direction = residual;
  double squaredResidual = residual.squaredNorm();
  double best = squaredResidual;
  for (int i = 0; i < std::max(maxIterations, 1) && reporter.stepProgress(); ++i) {
    const Vector image = multiply(direction);
    const double step = squaredResidual / dot(direction, image);
    // An exact start gives 0 / 0 here, and leaves before NaN reaches the iterate.
    if (!std::isfinite(step)) break;
    iterate.addScaled(step, direction);
    residual.addScaled(-step, image);
    const double next = residual.squaredNorm();
    if (next < best) {
      best = next;
      x = iterate;
    }
    if (next <= tolerance) break;
    // Needs the former `squaredResidual`, so that is replaced last.
    direction.scale(next / squaredResidual);
    direction.add(residual);
    squaredResidual = next;
  }
  return best;
}
