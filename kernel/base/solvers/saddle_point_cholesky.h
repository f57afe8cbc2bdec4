#pragma once

#include <Eigen/Core>

/// The factors of the symmetric system
///
///     [A  P] [x]   [b]
///     [Pᵀ 0] [y] = [0]
///
/// in which `sign` × A is positive definite on the vectors that Pᵀ takes to 0, as the matrix of a
/// conditionally definite radial kernel is with its polynomial terms. Householder reflections turn
/// the constraints aside and a Cholesky factorisation takes the rest: half the work of
/// elimination with pivoting. The large updates run on all cores, a fixed tile each, so that the
/// factors do not depend on the number of cores.
class SaddlePointCholesky {
 public:
  /// Takes A whole and symmetric, and works in it. False when an element is not finite, the
  /// columns of P are not independent or a pivot is not above 0: the system is singular or not of
  /// this kind.
  [[nodiscard]] bool factorize(Eigen::MatrixXd a, const Eigen::MatrixXd& p, double sign);

  /// x followed by y. Needs a successful `factorize`.
  Eigen::VectorXd solve(const Eigen::VectorXd& b) const;

 private:
  int constraints() const { return static_cast<int>(m_reflectors.cols()); }

  double m_sign = 1;
  // What remains of A: below the first `constraints` rows the reflected coupling to the
  // constraints, and in the lower triangle of the rest the Cholesky factor.
  Eigen::MatrixXd m_work;
  Eigen::MatrixXd m_reflectors;   // V, unit lower trapezoidal: Q = I - V T Vᵀ.
  Eigen::MatrixXd m_blockFactor;  // T, upper triangular.
  Eigen::MatrixXd m_triangle;     // R of P = Q R.
};
