/*
 * Stores the elements in one array whose layout depends on the type, and multiplies, factorises
 * and prints them. `factorize` picks a routine by type and mode and keeps its result, which
 * `solve`, `rank` and `nullSpace` then use through `factors`; without one they throw. `reset` and
 * `multiplyRight` drop that result. `solveCG` needs no factors, since it works with products
 * alone.
 */
#include "kernel/base/solvers/matrix.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "kernel/base/solvers/factors.h"
#include "kernel/base/solvers/linear_cg.h"

namespace {

std::unique_ptr<Factors> regularFactors(const Matrix& matrix, double tolerance) {
  if (matrix.type() == Matrix::Type::PositiveDefinite) return choleskyFactors(matrix, tolerance);
  if (matrix.type() == Matrix::Type::Symmetric && matrix.rows() > 0) {
    return eliminationFactors(matrix, tolerance);
  }
  auto factors = householderFactors(matrix, tolerance);
  // Full rank means the smaller dimension: a 5 × 3 matrix needs rank 3, or the caller gets null.
  return factors->rank() == std::min(matrix.rows(), matrix.cols()) ? std::move(factors) : nullptr;
}

Vector storedRow(const Matrix& matrix, int index) {
  const auto row = matrix.row(index);
  return {row.data(), static_cast<int>(row.size())};
}

}  // namespace

// The first row sets the width and the others must match it. No rows give a 0 × 0 matrix.
Matrix Matrix::fromRows(const std::vector<Vector>& rows) {
  Matrix matrix(static_cast<int>(rows.size()), rows.empty() ? 0 : rows.front().size());
  for (int i = 0; i < matrix.rows(); ++i) {
    requireLength(rows[i], matrix.cols());
    std::ranges::copy(rows[i], matrix.row(i).begin());
  }
  return matrix;
}

void Matrix::reset(Type type, int rows, int cols) {
  if (rows < 0 || cols < 0) throw std::invalid_argument("A matrix cannot have a negative size.");
  m_type = type;
  m_rows = rows;
  m_cols = cols;
  // `rowStart` reads the type and the width, so both are set first. The start of the row after the
  // last is the element count: 12 for a dense 3 × 4, 10 for a symmetric matrix of size 4, 4 for a
  // diagonal one.
  m_elements.assign(rowStart(rows), 0.0);
  m_factors.reset();
}

void Matrix::deleteRow(int index) {
  if (m_type != Type::Dense || m_factors || index < 0 || index >= m_rows) {
    throw std::logic_error("tried to delete row " + std::to_string(index) +
                           " impossible on matrix");
  }
  const auto first = m_elements.begin() + static_cast<std::ptrdiff_t>(rowStart(index));
  m_elements.erase(first, first + m_cols);
  --m_rows;
}

Vector Matrix::operator*(const Vector& x) const {
  requireLength(x, m_cols);
  Vector product(m_rows);
  for (int i = 0; i < m_rows; ++i) {
    for (int j = 0; j < m_cols; ++j) product[i] += (*this)(i, j) * x[j];
  }
  return product;
}

Vector rowTimesMatrix(const Vector& x, const Matrix& matrix) {
  requireLength(x, matrix.rows());
  Vector product(matrix.cols());
  for (int i = 0; i < matrix.rows(); ++i) {
    for (int j = 0; j < matrix.cols(); ++j) product[j] += x[i] * matrix(i, j);
  }
  return product;
}

void Matrix::multiplyRight(const Matrix& right) {
  Matrix product(m_rows, right.cols());
  // The assignment at the end replaces the inherited part too, so the progress must travel with
  // the product.
  product.progress = progress;
  Vector left(m_cols);
  for (int i = 0; i < m_rows; ++i) {
    // The `const` form gives 0 beside the diagonal of a diagonal matrix, where the other form
    // throws.
    for (int j = 0; j < m_cols; ++j) left[j] = std::as_const(*this)(i, j);
    std::ranges::copy(rowTimesMatrix(left, right), product.row(i).begin());
  }
  *this = std::move(product);
}

Matrix Matrix::normalMatrix() const {
  Matrix normal(m_cols, Type::Symmetric);
  for (int r = 0; r < m_rows; ++r) {
    for (int i = 0; i < m_cols; ++i) {
      // Stops at the diagonal because (i, j) and (j, i) are one element. For the single row (1, 2)
      // the mixed element is 2; a full loop would add it twice and give 4.
      for (int j = 0; j <= i; ++j) normal(i, j) += (*this)(r, i) * (*this)(r, j);
    }
  }
  return normal;
}

bool Matrix::factorize(OnSingular mode, double tolerance) {
  if (m_type == Type::Diagonal) throw std::logic_error("can't handle matrix ");
  // Comes before the early return, so that a failed call leaves no factors of older elements for
  // `solve` to use.
  m_factors.reset();
  const auto isFinite = [](double element) { return std::isfinite(element); };
  if (isCancelled() || !std::ranges::all_of(m_elements, isFinite)) return false;
  m_factors = mode == OnSingular::Stop ? regularFactors(*this, tolerance)
                                       : householderFactors(*this, tolerance);
  return m_factors != nullptr;
}

const Factors& Matrix::factors() const {
  if (!m_factors) throw std::logic_error("no known Solution method");
  return *m_factors;
}

Vector Matrix::solve(const Vector& b) const {
  requireLength(b, m_rows);
  return factors().solve(b);
}

int Matrix::rank() const { return factors().rank(); }

Matrix Matrix::nullSpace() const { return factors().nullSpace(); }

double Matrix::solveCG(const Vector& b, Vector& x, double fraction, double tolerance,
                       bool reportRange) const {
  requireLength(b, m_rows);
  // Rounds up: 10 unknowns and a fraction of 0.25 give 3, and the solver may make 4 steps.
  const int steps = static_cast<int>(std::ceil(x.size() * fraction));
  if (reportRange) startProgress(steps);
  const auto multiply = [this](const Vector& v) { return *this * v; };
  return solveLinearCG(multiply, b, x, steps + 1, tolerance, *this);
}

std::vector<Matrix::Eigenpair> Matrix::eigenpairs() const {
  if (m_type == Type::Dense) throw std::logic_error("Eigenpairs need a symmetric matrix.");
  return symmetricEigenpairs(*this);
}

void Matrix::write(std::ostream& stream) const {
  stream << "Matrix Output\n";
  if (m_type == Type::Diagonal) {
    stream << "diag(" << Vector(m_elements) << ")\n";
  } else {
    // Rows of a symmetric matrix end at the diagonal, as they are stored.
    for (int i = 0; i < m_rows; ++i) stream << "A[" << i << "][*]=" << storedRow(*this, i) << '\n';
  }
  stream << "end Matrix Output\n";
}
