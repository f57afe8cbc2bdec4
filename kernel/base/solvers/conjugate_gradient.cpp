/*
 * Minimises a function by conjugate gradients, with optional bounds on the unknowns. `minimize`
 * builds a `Descent` for one run; its loop picks a direction, lets a line search find the step,
 * moves x, takes out the unknowns pressed against a bound and decides whether to start afresh from
 * the steepest direction. `Descent` works directly on the problem's `m_gradient`, so the last
 * gradient stays readable after the run. `onDirection` has to precede the evaluations on a new
 * line, because a problem may prepare the line there.
 */
#include "kernel/base/solvers/conjugate_gradient.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "kernel/base/log.h"
#include "kernel/base/solvers/line_search.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kOnBound = 1e-8;
constexpr double kLeastSquaredGradient = 1e-32;

template <class... Values>
std::string formatted(const char* format, Values... values) {
  // Text beyond 255 characters is cut off. The values pass through C varargs, so their types must
  // match the format.
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

double lowerBound(const CConjugateGradient& problem, int i) {
  // An unknown past the end of the vector has no bound, so an empty vector leaves them all free.
  return i < problem.lower.size() ? problem.lower[i] : -kInfinity;
}

double upperBound(const CConjugateGradient& problem, int i) {
  return i < problem.upper.size() ? problem.upper[i] : kInfinity;
}

void clampToBounds(const CConjugateGradient& problem, Vector& x) {
  for (int i = 0; i < x.size(); ++i) {
    x[i] = std::min(std::max(x[i], lowerBound(problem, i)), upperBound(problem, i));
  }
}

}  // namespace

// One run of the minimiser. Every direction d is scaled to g · d = -1, so a step is measured in
// the decrease that it promises.
class CConjugateGradient::Descent {
 public:
  Descent(CConjugateGradient& problem, Vector& x, int maxIterations, int logEvery)
      : m_problem(problem),
        m_x(x),
        m_g(problem.m_gradient),
        m_d(x.size()),
        m_maxIterations(maxIterations),
        m_logEvery(logEvery) {
    if (logEvery <= 0 || logEvery >= maxIterations) return;
    m_log = std::make_unique<std::ofstream>();
    logfile::openDebugStream(*m_log, "cg.log", std::ios::app);
    *m_log << formatted("CG start, maxiter=%d\n", maxIterations);
  }

  double run() {
    m_problem.m_iteration = 0;
    clampToBounds(m_problem, m_x);
    evaluateHere();
    holdAtBounds();
    // The steepest direction has length 1/|g|, so this step moves x by a distance of 1: g = (3, 4)
    // gives |d| = 0.2 and a step of 5.
    m_firstStep = m_g.norm();
    while (goesOn()) {
      ++m_problem.m_iteration;
      // A copy, because the step overwrites `m_g` before `decideRestart` compares the two.
      const Vector formerGradient = m_g;
      m_failed = !chooseDirection() || !stepAlongDirection();
      if (!m_failed) decideRestart(formerGradient);
    }
    if (m_log) logTermination();
    return m_value;
  }

 private:
  bool goesOn() {
    // `m_decrease` starts at infinity so that the first pass is not taken for convergence. A NaN
    // gradient or value makes its comparison false and so ends the run. `isDone` is asked only
    // when the other tests pass.
    return !m_failed && m_g.squaredNorm() > kLeastSquaredGradient &&
           m_problem.m_iteration < m_maxIterations && m_decrease > m_problem.relDecreaseTol &&
           m_value > m_problem.fMin && !m_problem.isDone(m_g, m_value);
  }

  void evaluateHere() {
    // With alpha 0 the direction adds nothing, but a problem that caches its line must still learn
    // the new x.
    m_problem.onDirection(m_x, m_d);
    m_value = m_problem.evaluateWithGradient(m_g, m_x, 0, m_d);
    ++m_evaluations;
  }

  // The bound against which the gradient presses unknown i.
  std::optional<double> holdingBound(int i) const {
    const double lower = lowerBound(m_problem, i);
    const double upper = upperBound(m_problem, i);
    // At the lower bound a positive gradient means that descent would push further down. The
    // tolerance lets an entry that was set to 0 still count as held.
    if (m_x[i] - lower < kOnBound && m_g[i] > -kOnBound) return lower;
    if (upper - m_x[i] < kOnBound && m_g[i] < kOnBound) return upper;
    return std::nullopt;
  }

  // Takes the held unknowns out of gradient and direction. The value stays that of `m_x`.
  void holdAtBounds() {
    bool moved = false;
    for (int i = 0; i < m_x.size(); ++i) {
      if (const auto bound = holdingBound(i)) moved |= std::exchange(m_x[i], *bound) != *bound;
    }
    if (moved) evaluateHere();
    // Tests again, because moving onto a bound brought a new gradient, which may release some
    // unknowns and hold others.
    for (int i = 0; i < m_x.size(); ++i) {
      if (!holdingBound(i)) continue;
      // Cutting a component out of the direction spoils its conjugacy, so the next one must be the
      // steepest.
      if (m_d[i] != 0) m_conjugateSteps = 0;
      m_d[i] = m_g[i] = 0;
    }
  }

  double longestStep() const {
    double longest = kInfinity;
    for (int i = 0; i < m_x.size(); ++i) {
      if (m_d[i] == 0) continue;
      const double room = m_d[i] < 0 ? m_x[i] - lowerBound(m_problem, i)  //
                                     : upperBound(m_problem, i) - m_x[i];
      // With x = 2, a lower bound of 0 and d = -0.5, the room of 2 allows a step of 4. Room below
      // the tolerance counts as none.
      longest = std::min(longest, room < kOnBound ? 0 : room / std::abs(m_d[i]));
    }
    return longest;
  }

  bool chooseDirection() {
    // A conjugate direction may point out of the bounds; the steepest cannot.
    if (m_conjugateSteps > 0) {
      // Restores g · d = -1, since the added multiple of g changes the slope by -(g · d + 1). A
      // slope of 0.2 is changed by -1.2.
      m_d.addScaled(-(dot(m_g, m_d) + 1) / m_g.squaredNorm(), m_g);
      if (longestStep() == 0) m_conjugateSteps = 0;
    }
    if (m_conjugateSteps == 0) m_d = m_g / -m_g.squaredNorm();
    if (dot(m_g, m_d) > 0) repairDirection();
    // Written as a negation so that a NaN slope is refused too.
    if (!(dot(m_g, m_d) <= -1e-10)) return false;
    m_problem.onDirection(m_x, m_d);
    return true;
  }

  // For a slope that was lost to cancellation.
  void repairDirection() {
    logfile::diagnostics() << formatted(" gp ist %10.5g \n", dot(m_g, m_d))
                           << "p ist keine Abstiegsrichtung, versuche -1/g\n";
    for (int i = 0; i < m_d.size(); ++i) {
      // Each entry used adds -1 to the slope: g = (2, -4) gives d = (-0.5, 0.25) and a slope of
      // -2. Tiny entries are left out, because their reciprocals would dominate the direction.
      m_d[i] = std::abs(m_g[i]) > m_problem.epsilon ? -1 / m_g[i] : 0;
    }
  }

  double valueAt(double alpha) {
    ++m_evaluations;
    return m_problem.evaluate(false, m_trialGradient, m_x, alpha, m_d);
  }

  double slopeAt(double alpha) {
    // Writes to `m_trialGradient`, so that `m_g` keeps the gradient at the start of the line.
    m_problem.evaluateWithGradient(m_trialGradient, m_x, alpha, m_d);
    return dot(m_trialGradient, m_d);
  }

  bool stepAlongDirection() {
    const SearchLine line{.valueAt = [this](double alpha) { return valueAt(alpha); },
                          .slopeAt = [this](double alpha) { return slopeAt(alpha); },
                          .startValue = m_value,
                          .startSlope = dot(m_g, m_d),
                          .squaredLength = m_d.squaredNorm(),
                          .maxStep = longestStep()};
    // `chooseDirection` has already fallen back to the steepest direction if the conjugate one was
    // blocked, so the run ends here.
    if (line.maxStep == 0) return false;
    const GoldsteinBand band{m_problem.sigma1, m_problem.sigma2, m_problem.epsilon};
    const auto step = m_problem.useGoldstein
                          ? goldsteinLineSearch(line, m_firstStep, band)
                          : wolfeLineSearch(line, m_firstStep, std::min(m_problem.fMin, 0.0));
    if (!step) return false;

    m_step = step->alpha;
    m_ratio = line.ratio(*step);
    // Must come before `takeStep`, because the step is measured from the old x.
    m_value = m_problem.evaluateWithGradient(m_g, m_x, m_step, m_d);
    // A step that a bound cut short says nothing about convergence.
    if (m_step < line.maxStep) {
      m_decrease = (line.startValue - m_value) / (std::abs(line.startValue) + 1);
    }
    m_problem.takeStep(m_x, m_step, m_d);
    // `takeStep` can be overridden, so the bounds are enforced here as well.
    clampToBounds(m_problem, m_x);
    // Counted before `holdAtBounds`, which may set the count back to 0.
    ++m_conjugateSteps;
    holdAtBounds();
    return true;
  }

  // Conjugacy is lost when the step missed the line's minimum or the gradients are not orthogonal.
  void decideRestart(const Vector& formerGradient) {
    const double formerSquare = formerGradient.squaredNorm();
    // The line normally began with a slope of -1, so |g · d| is the share of it that the step left
    // over. With the default weights a leftover of 0.5 gives 3 * 0.35 = 1.05, which is above 1 and
    // restarts by itself. The division is sound because `goesOn` demanded a former gradient above
    // its threshold.
    const double loss =
        m_problem.restartWeightDirection * std::abs(0.7 * dot(m_g, m_d)) +
        m_problem.restartWeightGradient * std::abs(dot(m_g, formerGradient)) / formerSquare;
    if (m_log && m_problem.m_iteration % m_logEvery == 0) {
      *m_log << formatted("%3d %3d(%3d) %7g %7g %7g %7g %d d=%5g cg=%5g\n", m_problem.m_iteration,
                          m_evaluations, m_problem.m_iteration + 1, m_value, m_g.squaredNorm(),
                          m_ratio, m_step, m_conjugateSteps, loss,
                          m_g.squaredNorm() / formerSquare);
    }
    const bool lost = m_problem.allowsBetaRestart(m_problem.m_iteration) && loss > 1;
    const bool restart = m_problem.restartWanted(m_x, m_g) || lost;
    m_firstStep = restart ? 1 : m_g.norm();
    if (!restart) return;
    m_conjugateSteps = 0;
    ++m_restarts;
  }

  void logTermination() {
    std::ostream& log = *m_log;
    if (m_g.squaredNorm() <= 0) log << "terminated w<=0\n";
    if (m_failed) log << "terminated info!=0\n";
    if (m_g.squaredNorm() < kLeastSquaredGradient) log << "terminated g*g<1E-32\n";
    if (m_problem.m_iteration >= m_maxIterations) log << "terminated m_iter>=maxiter\n";
    if (m_decrease < 1e-16)
      log << formatted("terminated falt-f/fabs(1+falt)=%20.16f\n", m_decrease);
    if (m_firstStep <= 1e-16) log << "terminated alpha too small";
    log << formatted("restarts = %i\n", m_restarts);
  }

  CConjugateGradient& m_problem;
  Vector& m_x;
  Vector& m_g;
  Vector m_d;
  // Declared after `m_d`, from which it takes its size.
  Vector m_trialGradient = m_d;
  int m_maxIterations;
  int m_logEvery;
  // On the heap, because most runs are short and making a stream is slow.
  std::unique_ptr<std::ofstream> m_log;

  double m_value = 0;
  double m_decrease = kInfinity;
  double m_firstStep = 0;
  double m_step = 0;
  double m_ratio = 0;
  bool m_failed = false;
  int m_conjugateSteps = 0;
  int m_evaluations = 0;
  // Starts at 1 for the first steepest direction. Resets caused by bounds are not counted.
  int m_restarts = 1;
};

void CConjugateGradient::setDimension(int unknowns) {
  m_gradient.resize(unknowns);
  workVector.resize(unknowns);
}

double CConjugateGradient::minimize(Vector& x, int maxIterations, int logEvery) {
  requireLength(x, dimension());
  // Each call starts a new `Descent`, so no direction carries over from an earlier one.
  return Descent(*this, x, maxIterations == 0 ? 5 * dimension() : maxIterations, logEvery).run();
}

double CConjugateGradient::evaluateWithGradient(Vector& gradient, const Vector& x, double alpha,
                                                const Vector& direction) {
  m_probing = false;
  gradient.resize(x.size());
  const double value = evaluate(!numericGradient, gradient, x, alpha, direction);
  if (!numericGradient) return value;

  // The probes shift x itself and come without `onDirection`, so a problem with numeric gradients
  // must compute from the x that it is given.
  m_probing = true;
  Vector probe = x;
  Vector unused(x.size());
  for (int i = 0; i < x.size(); ++i) {
    // Probes backwards where a forward step would cross the upper bound. At alpha 0, with x and
    // the bound both 1, the default probe sits at 1 - 1e-7.
    const bool roomAhead = x[i] + alpha * direction[i] + fdStep <= upperBound(*this, i);
    const double step = roomAhead ? fdStep : -fdStep;
    probe[i] += step;
    gradient[i] = (evaluate(false, unused, probe, alpha, direction) - value) / step;
    probe[i] = x[i];
  }
  m_probing = false;
  return value;
}

void CConjugateGradient::takeStep(Vector& x, double alpha, const Vector& direction) {
  x.addScaled(alpha, direction);
  clampToBounds(*this, x);
}
