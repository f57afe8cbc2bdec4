#pragma once

#include "kernel/base/progress.h"
#include "kernel/base/solvers/sparse_matrix.h"
#include "kernel/base/vector.h"

/// The base of non-linear least-squares problems: `solve` lowers ½|r(x)|² by damped Gauss-Newton
/// steps. A problem implements `evaluate`, sets `x` to its start and reads the result from there.
class CNLS : public CProgressFeature {
 public:
  CNLS(int parameterCount, int residualCount) : x(parameterCount), residuals(residualCount) {}
  virtual ~CNLS() = default;

  /// Both keep the leading entries.
  void setParameterCount(int count) { x.resize(count); }
  void setResidualCount(int count) { residuals.resize(count); }
  int parameterCount() const { return x.size(); }
  int residualCount() const { return residuals.size(); }

  /// Makes up to `maxIterations` + 1 steps. True when `gradientNormSq` fell below 1e-7; false also
  /// when the problem could not be evaluated or was cancelled. `x` keeps the last accepted step.
  bool solve(int maxIterations);

  Vector x;
  Vector residuals;  ///< Of the point that was evaluated last.
  /// |Jᵀr|² before the last step; -1 when the Jacobian could not be evaluated at all.
  double gradientNormSq = -1;
  double trialCost = 0;  ///< ½|r|² at the last trial point.

 protected:
  /// Fills `r` for the unknowns `at`, and on request the rows of the Jacobian, which still hold
  /// what `initMatrix` or the last call put there. False when the point cannot be evaluated.
  virtual bool evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) = 0;
  /// Lays down the Jacobian's columns once a solve, if `evaluate` writes only the values.
  virtual void initMatrix(SparseMatrix& /*jacobian*/) {}
  /// Moves `x`; a problem may clamp or project it.
  virtual void takeStep(double alpha, const Vector& direction) { x.addScaled(alpha, direction); }

 private:
  bool descend(const Vector& step, SparseMatrix& jacobian);
};
