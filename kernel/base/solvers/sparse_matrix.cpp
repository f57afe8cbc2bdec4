/*
 * Fills sparse rows, multiplies sparse matrices and their transposes by vectors, and runs
 * conjugate gradients on them. The least-squares solver first packs the matrix into arrays by rows
 * and by columns, since each full step needs one product with A and one with Aᵀ, and both can then
 * be split among threads by lines of output. The solver for square systems packs nothing: it hands
 * a row-by-row product to the general conjugate gradient routine.
 */
#include "kernel/base/solvers/sparse_matrix.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kernel/base/parallel.h"
#include "kernel/base/solvers/linear_cg.h"

namespace {

// Serves both as the size up to which a dense value is dropped and as the stopping threshold of
// the least-squares iteration.
constexpr double kNegligible = 1e-16;
/// A thread takes up to so many lines of a product at a time, and fewer long ones, so that the
/// few long lines of a transpose go to several threads too.
constexpr int kLinesPerBlock = 4096;
// With 5 entries a line, 65536 / 5 = 13107 lines are cut to 4096; with 100000 a line the quotient
// is 0 and is raised to 1.
constexpr std::size_t kEntriesPerBlock = 65536;

/// x's entries times the lines' entries, summed line by line, on several threads.
Vector timesLines(const std::vector<int>& start, const std::vector<int>& index,
                  const std::vector<double>& value, const Vector& x) {
  // `start` holds one element more than there are lines, the last closing the final line, so
  // `pack` must come before any product.
  Vector product(static_cast<int>(start.size()) - 1);
  const int* starts = start.data();
  const int* indices = index.data();
  const double* values = value.data();
  const double* in = x.data();
  double* out = product.data();
  // The inner maximum avoids dividing by zero lines, the outer one a zero divisor below when lines
  // hold less than one entry on average.
  const std::size_t perLine = std::max<std::size_t>(value.size() / std::max(product.size(), 1), 1);
  const int linesPerBlock =
      static_cast<int>(std::clamp<std::size_t>(kEntriesPerBlock / perLine, 1, kLinesPerBlock));
  // Each line is written by one block and summed in stored order, so the result does not depend on
  // the number of threads.
  parallelForBlocks(product.size(), linesPerBlock, [=](int begin, int end) {
    for (int line = begin; line < end; ++line) {
      double sum = 0;
      for (int e = starts[line]; e < starts[line + 1]; ++e) sum += values[e] * in[indices[e]];
      out[line] = sum;
    }
  });
  return product;
}

}  // namespace

// Zeros are stored too: (3, 0) gives two entries.
void SparseRow::assign(const Vector& values) {
  entries.resize(values.size());
  for (int i = 0; i < values.size(); ++i) entries[i] = {i, values[i]};
}

// A column listed twice would be appended twice and so count double in a product.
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

// Scatters each row over the product, so rows sharing a column write to the same element; this
// needs a new vector to start at zero.
Vector sparseTransposeTimes(const SparseMatrix& matrix, const Vector& x) {
  requireLength(x, matrix.rows());
  Vector product(matrix.columns());
  for (int i = 0; i < matrix.rows(); ++i) {
    const double factor = x[i];
    for (const auto& [column, value] : matrix[i].entries) product[column] += value * factor;
  }
  return product;
}

void SparseLSCGWorkspace::pack(const SparseMatrix& matrix) {
  m_rows = matrix.rows();
  m_columns = matrix.columns();
  m_rowStart.resize(m_rows + 1);
  m_rowStart[0] = 0;
  for (int i = 0; i < m_rows; ++i) {
    m_rowStart[i + 1] = m_rowStart[i] + static_cast<int>(matrix[i].entries.size());
  }
  const int entries = m_rowStart.back();
  m_rowIndex.resize(entries);
  m_rowValue.resize(entries);
  // Blocks of rows are packed on several threads. Each block counts its entries in each column,
  // and its part of a column follows those of the blocks before it, so that every column keeps
  // the order of the rows.
  const int blocks = (m_rows + kLinesPerBlock - 1) / kLinesPerBlock;
  // Clears the counts and places left by an earlier matrix.
  m_blockPlaces.assign(static_cast<std::size_t>(blocks) * m_columns, 0);
  const auto placesOf = [&](int firstRow) {
    return m_blockPlaces.data() + static_cast<std::size_t>(firstRow / kLinesPerBlock) * m_columns;
  };
  // The counters are chosen from `begin`, so a range must stay within one block of rows; no two
  // threads then share a counter.
  parallelForBlocks(m_rows, kLinesPerBlock, [&](int begin, int end) {
    int* counts = placesOf(begin);
    for (int i = begin; i < end; ++i) {
      int at = m_rowStart[i];
      for (const auto& [column, value] : matrix[i].entries) {
        m_rowIndex[at] = column;
        m_rowValue[at] = value;
        ++at;
        ++counts[column];
      }
    }
  });
  m_columnStart.resize(m_columns + 1);
  int place = 0;
  for (int c = 0; c < m_columns; ++c) {
    m_columnStart[c] = place;
    for (int block = 0; block < blocks; ++block) {
      int& count = m_blockPlaces[static_cast<std::size_t>(block) * m_columns + c];
      // Turns a count into the block's first place in the column. If two blocks count 2 and 3 in
      // column 0, they get 0 and 2, and column 1 starts at 5.
      place += std::exchange(count, place);
    }
  }
  m_columnStart[m_columns] = place;
  m_columnIndex.resize(entries);
  m_columnValue.resize(entries);
  // Must cut the rows into the same blocks as the counting pass, as each place belongs to the
  // entries counted there.
  parallelForBlocks(m_rows, kLinesPerBlock, [&](int begin, int end) {
    int* next = placesOf(begin);
    for (int i = begin; i < end; ++i) {
      for (int e = m_rowStart[i]; e < m_rowStart[i + 1]; ++e) {
        const int at = next[m_rowIndex[e]]++;
        m_columnIndex[at] = i;
        m_columnValue[at] = m_rowValue[e];
      }
    }
  });
}

Vector SparseLSCGWorkspace::times(const Vector& x) const {
  requireLength(x, m_columns);
  return timesLines(m_rowStart, m_rowIndex, m_rowValue, x);
}

Vector SparseLSCGWorkspace::transposeTimes(const Vector& x) const {
  requireLength(x, m_rows);
  return timesLines(m_columnStart, m_columnIndex, m_columnValue, x);
}

double solveSparseLSCG(const SparseMatrix& matrix, const Vector& b, Vector& x, int maxIterations,
                       double maxNorm, int* iterations, SparseLSCGWorkspace* workspace) {
  if (iterations) *iterations = 0;
  requireLength(b, matrix.rows());
  SparseLSCGWorkspace own;
  SparseLSCGWorkspace& packed = workspace ? *workspace : own;
  packed.pack(matrix);
  Vector residual = b - packed.times(x);
  Vector descent = packed.transposeTimes(residual);
  double squaredGradient = descent.squaredNorm();
  if (!std::isfinite(squaredGradient)) return std::numeric_limits<double>::infinity();

  matrix.startProgress(maxIterations);
  Vector direction = descent;
  for (int i = 0; i <= maxIterations && matrix.stepProgress(); ++i) {
    const Vector image = packed.times(direction);
    // The exact minimum along the direction, which holds also once rounding has spoilt conjugacy.
    const double step = dot(direction, descent) / image.squaredNorm();
    // A zero gradient, as when `x` is already a minimum, gives 0 / 0 here and ends the loop with
    // `x` unchanged.
    if (!std::isfinite(step)) break;
    if (std::abs(maxNorm) > 1e-8 && (x + step * direction).norm() > maxNorm) break;
    x.addScaled(step, direction);
    // Updating the residual from `image` saves a second product with A in each step.
    residual.addScaled(-step, image);
    if (iterations) ++*iterations;

    descent = packed.transposeTimes(residual);
    const double next = descent.squaredNorm();
    // Past this test `next` is above 0, so the division in the following step is sound.
    if (next <= kNegligible || residual.squaredNorm() / 2 <= kNegligible) break;
    // If the squared gradient falls from 4 to 1, a quarter of the old direction is added to the
    // new descent.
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
