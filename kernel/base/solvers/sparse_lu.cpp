#include "kernel/base/solvers/sparse_lu.h"

#include <Eigen/SparseLU>

namespace {

// The shortest solution of a wide system is the x of Ax = b and x + Aᵀy = 0.
// Solving both at once keeps the matrix sparse.
Eigen::SparseMatrix<double> squareSystem(const SparseMatrix& matrix) {
  const int rows = matrix.rows();
  const int columns = matrix.columns();
  const bool wide = columns > rows;
  std::vector<Eigen::Triplet<double>> entries;
  for (int row = 0; row < rows; ++row) {
    for (const auto& [column, value] : matrix[row].entries) {
      if (value == 0) continue;
      entries.emplace_back(row, column, value);
      if (wide) entries.emplace_back(rows + column, columns + row, value);
    }
  }
  for (int column = 0; wide && column < columns; ++column) {
    entries.emplace_back(rows + column, column, 1.0);
  }
  const int size = wide ? rows + columns : rows;
  Eigen::SparseMatrix<double> system(size, size);
  system.setFromTriplets(entries.begin(), entries.end());
  return system;
}

}  // namespace

std::optional<std::vector<Vector>> solveSparseLU(const SparseMatrix& matrix,
                                                 std::span<const Vector> rightSides) {
  if (matrix.rows() == 0 || matrix.rows() > matrix.columns()) return std::nullopt;
  const Eigen::SparseMatrix<double> system = squareSystem(matrix);
  // Eigen does not return from a matrix with hardly any entries, which is singular anyway.
  if (system.nonZeros() < system.rows()) return std::nullopt;
  const Eigen::SparseLU<Eigen::SparseMatrix<double>> factors(system);
  if (factors.info() != Eigen::Success) return std::nullopt;

  std::vector<Vector> solutions;
  Eigen::VectorXd padded = Eigen::VectorXd::Zero(system.rows());
  for (const Vector& b : rightSides) {
    requireLength(b, matrix.rows());
    std::ranges::copy(b, padded.data());
    const Eigen::VectorXd x = factors.solve(padded);
    solutions.emplace_back(x.data(), matrix.columns());
  }
  return solutions;
}
