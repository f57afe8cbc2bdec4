/*
 * Searches for the turn about the base z axis that makes the legs shortest in total, first on a
 * ring of start angles and then by refining the best of them in one dimension. Each trial goes
 * through the platform itself and overwrites its leg lengths, so the angle finally chosen is
 * evaluated once more before its sum is reported.
 */
#include "guide/device/optimize_alpha.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <string>

#include "guide/device/stewart_platform.h"
#include "kernel/base/log.h"
#include "kernel/base/solvers/conjugate_gradient.h"

namespace {

/// The leg-length sum of the position turned by the one unknown, alpha.
class COptimizeAlpha : public CConjugateGradient {
 public:
  COptimizeAlpha(CSPlatform& platform, const C3DTransformation& position)
      : CConjugateGradient(1, true), m_platform(platform), m_position(position) {
    // evaluate returns a value only and leaves the gradient unfilled, so the solver has to form it
    // by differences.
    numericGradient = true;
    fdStep = 0.001;
  }

  /// Rz(alpha) after the position.
  C3DTransformation turned(double alpha) const {
    C3DTransformation turn(RotationMatrix(Vector(0, 0, 1), alpha));
    // combineWith changes the object it is called on, so a copy is turned. Every alpha thus counts
    // from the same given position, and trials do not add up.
    return C3DTransformation(m_position).combineWith(turn);
  }

  /// The sum of the legs at `alpha`, and whether they all lie within the window.
  std::pair<double, bool> sumAt(double alpha) {
    m_platform.computeLegLengths(turned(alpha));
    const auto [shortest, longest] = std::ranges::minmax(m_platform.legLengths);
    return {m_platform.legLengthSum, shortest > shortestUsableLeg && longest < longestUsableLeg};
  }

 protected:
  double evaluate(bool /*withGradient*/, Vector& /*gradient*/, const Vector& x, double alpha,
                  const Vector& direction) override {
    return sumAt(x[0] + alpha * direction[0]).first;
  }

 private:
  CSPlatform& m_platform;
  const C3DTransformation m_position;
};

}  // namespace

AlphaOutcome runOptimizeAlpha(CSPlatform& platform, C3DTransformation& position, int runNumber) {
  COptimizeAlpha problem(platform, position);
  AlphaOutcome outcome;
  auto debug = logfile::sstream();
  outcome.startSum = problem.sumAt(0).first;

  constexpr int kStarts = 60;
  double best = std::numeric_limits<double>::infinity();
  // The starts lie 6 degrees apart; i = 15 is 90 degrees. i = 0 is the position as given, so when
  // its own legs fit the window, the best start is no longer than startSum.
  for (int i = 0; i < kStarts; ++i) {
    const double alpha = 2 * std::numbers::pi * i / kStarts;
    const auto [sum, usable] = problem.sumAt(alpha);
    // On equal sums the earlier angle stays.
    if (usable && sum < best) {
      best = sum;
      outcome.alpha = alpha;
      outcome.found = true;
    }
  }
  if (!outcome.found) {
    logfile::diagnostics() << "Optimize alpha, no valid start position found!\n";
    return outcome;
  }

  // The minimiser knows no window: a refinement that leaves it falls back to the best start.
  Vector alpha{outcome.alpha};
  problem.minimize(alpha, 50);
  const auto [refinedSum, usable] = problem.sumAt(alpha[0]);
  if (usable) {
    outcome.alpha = alpha[0];
    outcome.sum = refinedSum;
  } else {
    debug << "OptimizeAlpha::refined angle leaves the leg window, keeping the start angle\n";
    outcome.sum = problem.sumAt(outcome.alpha).first;
  }
  position = problem.turned(outcome.alpha);
  platform.writeDeviceGeometry(position, "configM2_" + std::to_string(runNumber) + ".out");

  const double gain = outcome.sum - outcome.startSum;
  // A position with legs outside the window can have a smaller sum than the usable turns. The turn
  // is then taken all the same and found stays true, although the log reports nothing better.
  if (outcome.startSum > outcome.sum) {
    debug << "optimal alpha=" << outcome.alpha * 180 / std::numbers::pi << " deg. \n"
          << "length gain=" << gain << " l0=" << outcome.startSum << " L=" << outcome.sum << '\n';
    if (std::abs(gain) < 0.001) debug << "uups not getting better at all! \n";
  } else {
    debug << "OptimizeAlpha::no better solution found.\n";
  }
  return outcome;
}
