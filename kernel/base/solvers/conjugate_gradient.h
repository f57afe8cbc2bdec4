#pragma once

#include "kernel/base/vector.h"

/// The base of smooth minimisation problems: non-linear conjugate gradients with restarts and
/// optional bounds. A problem implements `evaluate` and calls `minimize`.
class CConjugateGradient {
 public:
  explicit CConjugateGradient(int unknowns, bool goldstein = true) : useGoldstein(goldstein) {
    setDimension(unknowns);
  }
  virtual ~CConjugateGradient() = default;

  void setDimension(int unknowns);
  int dimension() const { return m_gradient.size(); }

  /// Moves `x` downhill and returns the value there. A limit of 0 means five iterations for each
  /// unknown. While logging is on, every `logEvery`th iteration goes to the debug file cg.log.
  double minimize(Vector& x, int maxIterations, int logEvery = 0);

  /// `evaluate` with the gradient, by differences if `numericGradient` is set.
  double evaluateWithGradient(Vector& gradient, const Vector& x, double alpha,
                              const Vector& direction);

  int iteration() const { return m_iteration; }
  /// At the last step; 0 for an unknown that a bound holds.
  const Vector& gradient() const { return m_gradient; }

  /// Empty, or one bound for each unknown. Trials stay within them, up to rounding, so a periodic
  /// unknown needs infinite bounds to pass its seam.
  Vector lower;
  Vector upper;

  /// The search ends at this value: lower it for a function that can be negative.
  double fMin = 1e-16;
  /// The search ends when a step gains no more than this share of |value| + 1.
  double relDecreaseTol = 1e-16;
  bool numericGradient = false;
  double fdStep = 1e-7;

  bool useGoldstein;  ///< Otherwise the line search is Wolfe's.
  double sigma1 = 0.25;
  double sigma2 = 0.75;
  double epsilon = 1e-8;
  double restartWeightDirection = 3;
  double restartWeightGradient = 1;

 protected:
  /// The value at x + alpha direction, and on request the gradient there.
  virtual double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                          const Vector& direction) = 0;
  /// Precedes the evaluations along a new line.
  virtual void onDirection(const Vector& /*x*/, const Vector& /*direction*/) {}
  /// Asked after every step: true makes the next direction the steepest.
  virtual bool restartWanted(const Vector& /*x*/, const Vector& /*gradient*/) { return false; }
  /// False skips the minimiser's own restart test in this iteration.
  virtual bool allowsBetaRestart(int /*iteration*/) { return true; }
  /// The problem's own stopping test.
  virtual bool isDone(const Vector& /*gradient*/, double /*value*/) { return false; }
  /// x += alpha direction, kept within the bounds.
  virtual void takeStep(Vector& x, double alpha, const Vector& direction);

  /// True while `evaluate` is called for a difference quotient.
  bool probing() const { return m_probing; }

  Vector workVector;  ///< One entry for each unknown, free for the problem.

 private:
  class Descent;

  Vector m_gradient;
  int m_iteration = 0;
  bool m_probing = false;
};
