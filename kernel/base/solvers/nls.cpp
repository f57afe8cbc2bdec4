#include "kernel/base/solvers/nls.h"

namespace {

constexpr double kGradientTolerance = 1e-7;
constexpr double kShortestStep = 1e-12;
constexpr double kLeastRelativeDecrease = 1e-14;

}  // namespace

bool CNLS::solve(int maxIterations) {
  gradientNormSq = -1;
  SparseMatrix jacobian(residualCount(), parameterCount());
  jacobian.progress = progress;
  initMatrix(jacobian);

  // Each inner solve starts from the last direction, and so continues one that was cut short.
  Vector step(parameterCount());
  const int fullBudget = std::clamp(3 * parameterCount(), 2, 250);
  int budget = fullBudget;
  for (int iteration = 0; iteration <= maxIterations && budget >= 2; ++iteration) {
    if (!evaluate(true, x, residuals, jacobian)) return false;
    gradientNormSq = sparseTransposeTimes(jacobian, residuals).squaredNorm();
    if (!std::isfinite(gradientNormSq)) return false;

    int used = 0;
    solveSparseLSCG(jacobian, residuals, step, budget, 0, &used);
    if (isCancelled()) return false;
    budget = descend(step, jacobian) ? fullBudget : used / 5;
    if (gradientNormSq < kGradientTolerance) return true;
  }
  return false;
}

// Halves the step against `step` until the cost does not rise, and takes it if that gains anything.
bool CNLS::descend(const Vector& step, SparseMatrix& jacobian) {
  const double cost = residuals.squaredNorm() / 2;
  double alpha = 2;
  do {
    alpha /= 2;
    if (!evaluate(false, x - alpha * step, residuals, jacobian)) return false;
    trialCost = residuals.squaredNorm() / 2;
  } while (!(trialCost <= cost) && alpha > kShortestStep);

  if (!((cost - trialCost) / (cost + 1) > kLeastRelativeDecrease)) return false;
  takeStep(-alpha, step);
  return true;
}
