/*
 * Factorises matrices in three ways behind the common `Factors` interface, and finds eigenpairs of
 * symmetric ones. Householder QR copes with any shape and with dependent columns, elimination
 * serves regular square systems, and Cholesky serves positive definite ones. The factory functions
 * do the factorising once, after which `solve` can be called for many right-hand sides.
 * Elimination and Cholesky report a matrix they cannot handle by returning null, whereas QR
 * records a lower rank.
 */
#include "kernel/base/solvers/factors.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/QR>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"

namespace {

Eigen::MatrixXd toEigen(const Matrix& matrix) {
  Eigen::MatrixXd full(matrix.rows(), matrix.cols());
  // For these types only the entries up to the diagonal are read, and each is mirrored to the
  // other side.
  if (matrix.type() == Matrix::Type::Symmetric || matrix.type() == Matrix::Type::PositiveDefinite) {
    for (int i = 0; i < matrix.rows(); ++i) {
      const auto row = matrix.row(i);
      for (int j = 0; j <= i; ++j) full(i, j) = full(j, i) = row[j];
    }
    return full;
  }
  for (int i = 0; i < matrix.rows(); ++i) {
    for (int j = 0; j < matrix.cols(); ++j) full(i, j) = matrix(i, j);
  }
  return full;
}

Eigen::Map<const Eigen::VectorXd> view(const double* values, int count) { return {values, count}; }

Vector toVector(const Eigen::VectorXd& values) {
  return {values.data(), static_cast<int>(values.size())};
}

class HouseholderFactors : public Factors {
 public:
  HouseholderFactors(const Matrix& matrix, double tolerance)
      : m_rows(matrix.rows()), m_cols(matrix.cols()) {
    const int steps = std::min(m_rows, m_cols);
    if (steps == 0) return;
    m_qr.compute(toEigen(matrix));
    // What rounding leaves of a dependent column grows with the scale of the matrix.
    const double noise =
        std::numeric_limits<double>::epsilon() * std::max(m_rows, m_cols) * m_qr.maxPivot();
    // A 100 x 3 matrix whose largest pivot is 1000 has a noise level of about 2.2e-11, which
    // replaces any smaller tolerance. Column pivoting puts the large diagonal entries first, so
    // counting can stop at the first small one.
    const double smallest = std::max(tolerance, noise);
    while (m_rank < steps && std::abs(m_qr.matrixQR()(m_rank, m_rank)) > smallest) ++m_rank;
  }

  int rank() const override { return m_rank; }

  Vector solve(const Vector& b) const override {
    Vector x(m_cols);
    if (m_rank == 0) return x;
    Eigen::MatrixXd reflected = view(b.data(), m_rows);
    // Applies only the reflections within the rank; the later ones belong to columns treated as
    // dependent.
    reflected.applyOnTheLeft(m_qr.householderQ().setLength(m_rank).transpose());
    const Eigen::VectorXd kept = m_qr.matrixQR()
                                     .topLeftCorner(m_rank, m_rank)
                                     .triangularView<Eigen::Upper>()
                                     .solve(reflected.col(0).head(m_rank));
    // Pivoting reordered the columns, so each result goes back to the unknown it belongs to.
    // Unknowns of columns beyond the rank are not written.
    for (int i = 0; i < m_rank; ++i) x[m_qr.colsPermutation().indices()[i]] = kept[i];
    return x;
  }

  // Returns the last columns of Q, an orthonormal basis of the vectors y with Aᵀy = 0. They have
  // one entry for each row of the matrix: a 3 x 2 matrix of rank 2 gives a single column of length
  // 3. Full row rank gives an empty matrix.
  Matrix nullSpace() const override {
    const int count = m_rows - m_rank;
    if (count == 0) return {};
    Eigen::MatrixXd columns = Eigen::MatrixXd::Identity(m_rows, m_rows).rightCols(count);
    if (m_rank > 0) columns.applyOnTheLeft(m_qr.householderQ().setLength(m_rank));
    Matrix basis(m_rows, count);
    for (int i = 0; i < m_rows; ++i) {
      for (int j = 0; j < count; ++j) basis(i, j) = columns(i, j);
    }
    return basis;
  }

 private:
  int m_rows;
  int m_cols;
  int m_rank = 0;
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> m_qr;
};

// LDLᵀ pivots on the diagonal only, so it fails on the zero diagonal of an interpolation system.
// A large system is eliminated with row pivoting by panels of columns: the update of the columns
// right of a panel, which holds nearly all the work, runs on several threads, a fixed tile each, so
// that the factors do not depend on the number of cores.
class EliminationFactors : public Factors {
 public:
  explicit EliminationFactors(const Matrix& matrix) : m_lu(toEigen(matrix)), m_rowOrder(rank()) {
    if (rank() < kParallelSize) {
      // Factorises in the storage of `m_lu` itself, so the factors remain there when this object
      // goes out of scope.
      const Eigen::PartialPivLU<Eigen::Ref<Eigen::MatrixXd>> inPlace(m_lu);
      const auto& moves = inPlace.permutationP().indices();
      // Eigen tells where each row went, while `solve` needs to know where each came from, so the
      // permutation is inverted: moves of 2, 0, 1 become the order 1, 2, 0.
      for (int i = 0; i < rank(); ++i) m_rowOrder[moves[i]] = i;
      return;
    }
    std::iota(m_rowOrder.begin(), m_rowOrder.end(), 0);
    for (int first = 0; first < rank(); first += kPanel) {
      const int width = std::min(kPanel, rank() - first);
      eliminatePanel(first, width);
      updateRightOf(first, width);
    }
  }

  bool isRegular(double tolerance) const {
    // A NaN on the diagonal also fails this comparison.
    return (m_lu.diagonal().array().abs() > tolerance).all();
  }

  int rank() const override { return static_cast<int>(m_lu.rows()); }
  Vector solve(const Vector& b) const override {
    Eigen::VectorXd x(rank());
    // The right-hand side must follow the row swaps before the two triangular solves, lower first
    // and then upper.
    for (int i = 0; i < rank(); ++i) x[i] = b[m_rowOrder[i]];
    m_lu.triangularView<Eigen::UnitLower>().solveInPlace(x);
    m_lu.triangularView<Eigen::Upper>().solveInPlace(x);
    return toVector(x);
  }

 private:
  // Below this size threads cost more than they save, and the panels are slower than one block.
  static constexpr int kParallelSize = 512;
  static constexpr int kPanel = 64;
  static constexpr int kTile = 128;

  // Swaps whole rows, so that the columns right of the panel follow its pivots.
  void eliminatePanel(int first, int width) {
    const int end = first + width;
    for (int j = first; j < end; ++j) {
      const int below = rank() - j - 1;
      Eigen::Index largest = 0;
      // A column without a pivot is skipped to avoid dividing by zero. Its zero stays on the
      // diagonal, where `isRegular` finds it.
      if (m_lu.col(j).tail(below + 1).cwiseAbs().maxCoeff(&largest) == 0) continue;
      if (largest > 0) {
        m_lu.row(j).swap(m_lu.row(j + largest));
        std::swap(m_rowOrder[j], m_rowOrder[j + largest]);
      }
      m_lu.col(j).tail(below) /= m_lu(j, j);
      // Updates only the rest of the panel. The columns further right wait for `updateRightOf`,
      // which needs the finished panel.
      m_lu.block(j + 1, j + 1, below, end - j - 1).noalias() -=
          m_lu.col(j).tail(below) * m_lu.row(j).segment(j + 1, end - j - 1);
    }
  }

  void updateRightOf(int first, int width) {
    const int rest = rank() - first - width;
    const auto diagonal = m_lu.block(first, first, width, width).triangularView<Eigen::UnitLower>();
    const auto left = m_lu.block(first + width, first, rest, width);
    // Each tile writes its own columns and only reads the panel, so the tiles can run in any
    // order. Within a tile the top block must be solved first, because the update below multiplies
    // by it. With 600 rows the first panel leaves 536 columns: four tiles of 128 and one of 24.
    parallelForBlocks(rest, kTile, [&](int begin, int end) {
      auto top = m_lu.block(first, first + width + begin, width, end - begin);
      diagonal.solveInPlace(top);
      m_lu.block(first + width, first + width + begin, rest, end - begin).noalias() -= left * top;
    });
  }

  // Holds both factors, the lower one without its unit diagonal. It must be declared before
  // `m_rowOrder`, which is sized through `rank()`.
  Eigen::MatrixXd m_lu;
  std::vector<int> m_rowOrder;  // The row of the matrix that each row of the factors began as.
};

class CholeskyFactors : public Factors {
 public:
  explicit CholeskyFactors(Matrix lower) : m_lower(std::move(lower)) {}

  int rank() const override { return m_lower.rows(); }

  Vector solve(const Vector& b) const override {
    Vector x = b;
    for (int i = 0; i < rank(); ++i) {
      const auto row = m_lower.row(i);
      // Works in place: the entries before i are already solved when row i needs them.
      x[i] = (x[i] - dotArrays(row.data(), x.data(), i)) / row[i];
    }
    for (int i = rank() - 1; i >= 0; --i) {
      const auto row = m_lower.row(i);
      x[i] /= row[i];
      // Row i of the lower factor is column i of its transpose. Subtracting it as soon as x[i] is
      // known solves the transposed system while still walking along rows.
      for (int j = 0; j < i; ++j) x[j] -= row[j] * x[i];
    }
    return x;
  }

 private:
  Matrix m_lower;
};

}  // namespace

Matrix Factors::nullSpace() const {
  throw std::logic_error("Z-computation only for HouseholderQR, sorry");
}

std::unique_ptr<Factors> householderFactors(const Matrix& matrix, double tolerance) {
  return std::make_unique<HouseholderFactors>(matrix, tolerance);
}

std::unique_ptr<Factors> eliminationFactors(const Matrix& matrix, double tolerance) {
  // The factors are always computed in full; a pivot within the tolerance is noticed only
  // afterwards.
  auto factors = std::make_unique<EliminationFactors>(matrix);
  return factors->isRegular(tolerance) ? std::move(factors) : nullptr;
}

// Row by row, because the normal equations of a large surface fit must report and be cancelled.
std::unique_ptr<Factors> choleskyFactors(const Matrix& matrix, double tolerance) {
  // The copy is overwritten by the factor row by row, and only entries up to the diagonal are
  // used.
  Matrix lower = matrix;
  matrix.startProgress(matrix.rows());
  for (int i = 0; i < lower.rows(); ++i) {
    // Cancelling gives null just as a singular matrix does, so the result alone does not tell them
    // apart.
    if (!matrix.stepProgress()) return nullptr;
    double* row = lower.row(i).data();
    for (int j = 0; j < i; ++j) {
      const double* above = lower.row(j).data();
      // Takes off what the earlier columns account for, so j must run upwards. For the rows (4, 2)
      // and (2, 5) the first pivot gives 2, this entry becomes 2 / 2 = 1, and the next pivot is 5
      // - 1 = 4.
      row[j] = (row[j] - view(row, j).dot(view(above, j))) / above[j];
    }
    const double pivot = row[i] - view(row, i).squaredNorm();
    // The negated test also rejects NaN. The rows (1, 2) and (2, 1) end here with a pivot of 1 - 4
    // = -3.
    if (!(pivot > tolerance)) {
      logfile::diagnostics() << "LLt singular or not pos def. " << pivot << " col=" << i << '\n';
      return nullptr;
    }
    row[i] = std::sqrt(pivot);
  }
  return std::make_unique<CholeskyFactors>(std::move(lower));
}

std::vector<Matrix::Eigenpair> symmetricEigenpairs(const Matrix& matrix) {
  std::vector<Matrix::Eigenpair> pairs;
  if (matrix.rows() == 0) return pairs;
  // Eigen returns the eigenvalues in increasing order with eigenvectors of unit length, and the
  // pairs keep that order.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(toEigen(matrix));
  for (int i = 0; i < matrix.rows(); ++i) {
    pairs.push_back({solver.eigenvalues()[i], toVector(solver.eigenvectors().col(i))});
  }
  return pairs;
}
