#include "kernel/base/solvers/sparse_matrix.h"

#include <limits>

#include "kernel/base/solvers/linear_cg.h"

namespace {

constexpr double kNegligible = 1e-16;

}  // namespace

void SparseRow::assign(const Vector& values) {
  entries.resize(values.size());
  for (int i = 0; i < values.size(); ++i) entries[i] = {i, values[i]};
}

void SparseRow::assignFromDense(std::span<const int> columns, const Vector& dense) {
  clear();
  for (int column : columns) {
    // A value that is not a number stays, so that the solvers notice it.
    if (!(std::abs(dense[column]) <= kNegligible)) append(column, dense[column]);
  }
}

Vector SparseMatrix::multiply(const Vector& x) const {
  requireLength(x, m_columns);
  Vector product(rows());
  for (int i = 0; i < rows(); ++i) product[i] = m_rows[i].dot(x);
  return product;
}

Vector sparseTransposeTimes(const SparseMatrix& matrix, const Vector& x) {
  requireLength(x, matrix.rows());
  Vector product(matrix.columns());
  for (int i = 0; i < matrix.rows(); ++i) {
    const double factor = x[i];
    for (const auto& [column, value] : matrix[i].entries) product[column] += value * factor;
  }
  return product;
}

double solveSparseLSCG(const SparseMatrix& matrix, const Vector& b, Vector& x, int maxIterations,
                       double maxNorm, int* iterations) {
  if (iterations) *iterations = 0;
  Vector residual = b - matrix.multiply(x);
  Vector descent = sparseTransposeTimes(matrix, residual);
  double squaredGradient = descent.squaredNorm();
  if (!std::isfinite(squaredGradient)) return std::numeric_limits<double>::infinity();

  matrix.startProgress(maxIterations);
  Vector direction = descent;
  for (int i = 0; i <= maxIterations && matrix.stepProgress(); ++i) {
    const Vector image = matrix.multiply(direction);
    // The exact minimum along the direction, which holds also once rounding has spoilt conjugacy.
    const double step = dot(direction, descent) / image.squaredNorm();
    if (!std::isfinite(step)) break;
    if (std::abs(maxNorm) > 1e-8 && (x + step * direction).norm() > maxNorm) break;
    x.addScaled(step, direction);
    residual.addScaled(-step, image);
    if (iterations) ++*iterations;

    descent = sparseTransposeTimes(matrix, residual);
    const double next = descent.squaredNorm();
    if (next <= kNegligible || residual.squaredNorm() / 2 <= kNegligible) break;
    direction.scale(next / squaredGradient);
    direction.add(descent);
    squaredGradient = next;
  }
  return residual.squaredNorm() / 2;
}

double solveSparseCG(const SparseMatrix& matrix, const Vector& b, Vector& x, int maxIterations,
                     double tolerance) {
  requireLength(b, matrix.rows());
  const auto multiply = [&matrix](const Vector& v) { return matrix.multiply(v); };
  return solveLinearCG(multiply, b, x, maxIterations, tolerance);
}
