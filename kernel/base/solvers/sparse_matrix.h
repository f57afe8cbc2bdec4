#pragma once

#include <span>
#include <vector>

#include "kernel/base/progress.h"
#include "kernel/base/vector.h"

/// The stored entries of one row, in any order. Entries of one column add up.
struct SparseRow {
  struct Entry {
    int column = 0;
    double value = 0;
  };
  std::vector<Entry> entries;

  /// Keeps the memory, so refilling a Jacobian allocates nothing.
  void clear() { entries.clear(); }
  void append(int column, double value) { entries.push_back({column, value}); }
  /// Becomes `values`, from column 0 on.
  void assign(const Vector& values);
  /// Becomes the listed columns of `dense`, but for values of magnitude 1e-16 or less.
  void assignFromDense(std::span<const int> columns, const Vector& dense);

  double dot(const Vector& x) const {
    double sum = 0;
    for (const Entry& entry : entries) sum += entry.value * x[entry.column];
    return sum;
  }
};

/// A matrix with few entries in each row. Vectors of the wrong length throw `std::logic_error`.
class SparseMatrix : public CProgressFeature {
 public:
  SparseMatrix() = default;
  SparseMatrix(int rows, int columns) : m_columns(columns), m_rows(rows) {}

  int rows() const { return static_cast<int>(m_rows.size()); }
  int columns() const { return m_columns; }
  SparseRow& operator[](int row) { return m_rows[row]; }
  const SparseRow& operator[](int row) const { return m_rows[row]; }

  Vector multiply(const Vector& x) const;

 private:
  int m_columns = 0;
  std::vector<SparseRow> m_rows;
};

/// Aᵀx.
Vector sparseTransposeTimes(const SparseMatrix& matrix, const Vector& x);

/// A matrix's entries in contiguous arrays, by rows and by columns, for the products that
/// conjugate gradients repeat. Each line keeps the order in which the matrix's rows hold its
/// entries, so that every sum is added up as the row-by-row products add it, to the last bit.
/// Kept from one solve to the next, it keeps its memory.
class SparseLSCGWorkspace {
 public:
  void pack(const SparseMatrix& matrix);
  /// A x and Aᵀ x of the packed matrix, on several threads.
  Vector times(const Vector& x) const;
  Vector transposeTimes(const Vector& x) const;

 private:
  int m_rows = 0;
  int m_columns = 0;
  std::vector<int> m_rowStart;
  std::vector<int> m_rowIndex;
  std::vector<double> m_rowValue;
  std::vector<int> m_columnStart;
  std::vector<int> m_columnIndex;
  std::vector<double> m_columnValue;
  /// For each block of rows and each column, where the block's entries of the column go.
  std::vector<int> m_blockPlaces;
};

/// Lowers ½|Ax - b|² from `x` by conjugate gradients and returns it: infinity, with `x` unchanged,
/// when the system is not finite. Stops after `maxIterations` + 1 steps, when the value or the
/// squared gradient falls to 1e-16, before |x| passes a `maxNorm` above 1e-8, or on a cancel.
/// `iterations` receives the number of steps. `workspace`, where given, is left holding A.
double solveSparseLSCG(const SparseMatrix& matrix, const Vector& b, Vector& x, int maxIterations,
                       double maxNorm = 0, int* iterations = nullptr,
                       SparseLSCGWorkspace* workspace = nullptr);

/// Conjugate gradients from `x` for a square system. Only a symmetric positive definite one is sure
/// to converge: check the result, the squared residual of the best iterate, which is left in `x`.
double solveSparseCG(const SparseMatrix& matrix, const Vector& b, Vector& x, int maxIterations,
                     double tolerance);
