/*
 * Runs conjugate gradients on half the squared residual of Ax = b. `onDirection` computes the
 * residual and its change per unit of step, and `evaluate` combines the two for each trial.
 */
#include "kernel/base/solvers/dense_least_squares.h"

#include "kernel/base/log.h"
#include "kernel/base/solvers/conjugate_gradient.h"

namespace {

// The residual is linear along a line, so its trials need no product with the matrix.
class CSolveLSCG : public CConjugateGradient {
 public:
  CSolveLSCG(const Matrix& matrix, const Vector& b)
      : CConjugateGradient(matrix.cols()), m_matrix(matrix), m_b(b) {}

 private:
  void onDirection(const Vector& x, const Vector& direction) override {
    m_residual = m_matrix * x - m_b;
    m_change = m_matrix * direction;
  }

  // Ignores x and the direction, so its values hold only for the line last passed to
  // `onDirection`.
  double evaluate(bool withGradient, Vector& gradient, const Vector&, double alpha,
                  const Vector&) override {
    const Vector residual = m_residual + alpha * m_change;
    const double value = residual.squaredNorm() / 2;
    if (withGradient) {
      gradient = rowTimesMatrix(residual, m_matrix);
      logfile::diagnostics() << "residual=" << value << '\n';
    }
    return value;
  }

  // Also asked before the first step. When `stepProgress` returns false the run ends, and x keeps
  // the point reached so far.
  bool isDone(const Vector&, double) override { return !m_matrix.stepProgress(); }

  const Matrix& m_matrix;
  const Vector& m_b;
  Vector m_residual;
  Vector m_change;
};

}  // namespace

void solveLScg(const Matrix& matrix, const Vector& b, Vector& x, int maxIterations) {
  requireLength(b, matrix.rows());
  matrix.startProgress(maxIterations);
  CSolveLSCG(matrix, b).minimize(x, maxIterations);
}
