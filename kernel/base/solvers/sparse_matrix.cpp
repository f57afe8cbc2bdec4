#include "kernel/base/solvers/sparse_matrix.h"

#include <limits>

#include "kernel/base/parallel.h"
#include "kernel/base/solvers/linear_cg.h"

namespace {

constexpr double kNegligible = 1e-16;
constexpr int kLinesPerBlock = 4096;

/// The entries of a matrix in contiguous arrays, by rows or by columns, for the products that the
/// iterations repeat. Each line keeps the order in which the matrix's rows hold its entries, so
/// that every sum is added up as the row-by-row products add it, to the last bit.
struct PackedLines {
  std::vector<int> start;
  std::vector<int> index;
  std::vector<double> value;

  /// x's entries times the lines' entries, summed line by line, on several threads.
  Vector times(const Vector& x) const {
    Vector product(static_cast<int>(start.size()) - 1);
    parallelForBlocks(product.size(), kLinesPerBlock, [&](int begin, int end) {
      for (int line = begin; line < end; ++line) {
        double sum = 0;
        for (int e = start[line]; e < start[line + 1]; ++e) sum += value[e] * x[index[e]];
        product[line] = sum;
      }
    });
    return product;
  }
};

PackedLines packRows(const SparseMatrix& matrix) {
  PackedLines packed;
  packed.start.reserve(matrix.rows() + 1);
  packed.start.push_back(0);
  for (int i = 0; i < matrix.rows(); ++i) {
    for (const auto& [column, value] : matrix[i].entries) {
      packed.index.push_back(column);
      packed.value.push_back(value);
    }
    packed.start.push_back(static_cast<int>(packed.index.size()));
  }
  return packed;
}

PackedLines packColumns(const SparseMatrix& matrix) {
  PackedLines packed;
  packed.start.assign(matrix.columns() + 1, 0);
  for (int i = 0; i < matrix.rows(); ++i) {
    for (const auto& entry : matrix[i].entries) ++packed.start[entry.column + 1];
  }
  for (int c = 0; c < matrix.columns(); ++c) packed.start[c + 1] += packed.start[c];
  packed.index.resize(packed.start.back());
  packed.value.resize(packed.start.back());
  std::vector<int> next(packed.start.begin(), packed.start.end() - 1);
  for (int i = 0; i < matrix.rows(); ++i) {
    for (const auto& [column, value] : matrix[i].entries) {
      const int e = next[column]++;
      packed.index[e] = i;
      packed.value[e] = value;
    }
  }
  return packed;
}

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

  const PackedLines rows = packRows(matrix);
  const PackedLines columns = packColumns(matrix);
  matrix.startProgress(maxIterations);
  Vector direction = descent;
  for (int i = 0; i <= maxIterations && matrix.stepProgress(); ++i) {
    const Vector image = rows.times(direction);
    // The exact minimum along the direction, which holds also once rounding has spoilt conjugacy.
    const double step = dot(direction, descent) / image.squaredNorm();
    if (!std::isfinite(step)) break;
    if (std::abs(maxNorm) > 1e-8 && (x + step * direction).norm() > maxNorm) break;
    x.addScaled(step, direction);
    residual.addScaled(-step, image);
    if (iterations) ++*iterations;

    descent = columns.times(residual);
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
