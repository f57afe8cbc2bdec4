#pragma once

#include <cassert>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "kernel/base/progress.h"
#include "kernel/base/vector.h"

class Factors;

/// A dense matrix of doubles, zero when made, with its direct solvers. Misuse, such as sizes that
/// do not fit or solving without factors, throws `std::logic_error`.
class Matrix : public CProgressFeature {
 public:
  /// Chooses the storage and the factorisation. In the two symmetric types (i, j) and (j, i) are
  /// ONE element: add to it once.
  enum class Type {
    Dense,             ///< Householder QR; least squares when there are more rows than columns.
    Symmetric,         ///< Pivoted elimination; may be indefinite or have a zero diagonal.
    PositiveDefinite,  ///< Cholesky.
    Diagonal           ///< Cannot be factorised.
  };

  /// What `factorize` does about columns that depend on others.
  enum class OnSingular {
    Stop,
    DropColumns  ///< `rank` counts the others; `solve` gives the dropped unknowns 0.
  };

  struct Eigenpair {
    double value = 0;
    Vector vector;
  };

  Matrix() = default;
  Matrix(int rows, int cols) { setSize(rows, cols); }
  Matrix(int size, Type type) { setSquareSize(type, size); }
  /// A dense matrix from rows of equal length.
  static Matrix fromRows(const std::vector<Vector>& rows);

  /// Both start over with zeros.
  void setSize(int rows, int cols) { reset(Type::Dense, rows, cols); }
  void setSquareSize(Type type, int size) { reset(type, size, size); }

  int rows() const { return m_rows; }
  int cols() const { return m_cols; }
  Type type() const { return m_type; }

  /// Beside the diagonal of a diagonal matrix, only the `const` form works.
  double& operator()(int row, int col) { return m_elements[offset(row, col)]; }
  double operator()(int row, int col) const {
    return m_type == Type::Diagonal && row != col ? 0 : m_elements[offset(row, col)];
  }
  /// What is stored of a row: all of it if dense, up to the diagonal if symmetric.
  std::span<double> row(int index) {
    return {m_elements.data() + rowStart(index), rowLength(index)};
  }
  std::span<const double> row(int index) const {
    return {m_elements.data() + rowStart(index), rowLength(index)};
  }

  /// For a dense matrix without factors.
  void deleteRow(int index);

  Vector operator*(const Vector& x) const;
  /// Becomes the dense product of this and `right`.
  void multiplyRight(const Matrix& right);
  /// AᵀA, of the type `Symmetric`.
  Matrix normalMatrix() const;

  /// Factorises the elements as they are now, and leaves them unchanged. False when an element is
  /// not finite, on a cancel, and with `Stop` for a pivot below `tolerance`.
  [[nodiscard]] bool factorize(OnSingular mode = OnSingular::Stop, double tolerance = 2.2e-16);
  /// These three need a successful `factorize`.
  Vector solve(const Vector& b) const;
  int rank() const;
  /// Of a dense matrix: orthonormal columns Z with AᵀZ = 0, rows × (rows - rank); 0 × 0 when there
  /// are none.
  Matrix nullSpace() const;

  /// Conjugate gradients from `x` for a positive definite matrix, for about `fraction` × size
  /// steps or until the squared residual falls to `tolerance`. Leaves the best iterate in `x` and
  /// returns its squared residual.
  double solveCG(const Vector& b, Vector& x, double fraction, double tolerance,
                 bool reportRange = true) const;

  /// Of a symmetric matrix, by ascending value. The vectors are orthonormal and of either sign.
  std::vector<Eigenpair> eigenpairs() const;

  void write(std::ostream& stream) const;

 private:
  void reset(Type type, int rows, int cols);
  const Factors& factors() const;

  std::size_t rowStart(std::size_t row) const {
    if (m_type == Type::Dense) return row * m_cols;
    return m_type == Type::Diagonal ? row : row * (row + 1) / 2;
  }
  std::size_t rowLength(int row) const { return rowStart(row + 1) - rowStart(row); }
  std::size_t offset(int row, int col) const {
    assert(row >= 0 && row < m_rows && col >= 0 && col < m_cols);
    if (m_type == Type::Dense) return rowStart(row) + col;
    if (m_type != Type::Diagonal) return rowStart(std::max(row, col)) + std::min(row, col);
    if (row != col) throw std::out_of_range("A diagonal matrix stores only its diagonal.");
    return row;
  }

  Type m_type = Type::Dense;
  int m_rows = 0;
  int m_cols = 0;
  std::vector<double> m_elements;
  std::shared_ptr<const Factors> m_factors;
};

/// xᵀA, which is Aᵀx.
Vector rowTimesMatrix(const Vector& x, const Matrix& matrix);
