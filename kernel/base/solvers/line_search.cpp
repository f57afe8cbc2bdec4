/*
 * Finds a step length along a ray by trying steps and judging each by `SearchLine::ratio`, the
 * share of the promised decrease. The Goldstein search uses values only: it lengthens or shortens
 * the step to get a short and a long trial, bisects between them and then aims at the ratio ½. The
 * Wolfe search also asks for slopes: it lengthens the step until a minimum is enclosed, then
 * narrows that interval with the fits of `lineSearchInterpolate`. Each entry function runs a fresh
 * search object once and gives nothing when too little was gained.
 */
#include "kernel/base/solvers/line_search.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/numeric.h"

namespace {

using Trial = LineSearchValues;

Trial trialAt(const SearchLine& line, double alpha) { return {alpha, line.valueAt(alpha)}; }

// The 1 in the divisor keeps the share defined for a start value of 0. From 99 to 98 the share is
// 1 / 100 = 0.01.
bool decreases(const SearchLine& line, const Trial& trial, double leastShare) {
  return std::isfinite(trial.value) &&
         (line.startValue - trial.value) / (std::abs(line.startValue) + 1) >= leastShare;
}

// Brackets the band between a short and a long step, and then aims at the ratio ½.
class GoldsteinSearch {
 public:
  GoldsteinSearch(const SearchLine& line, const GoldsteinBand& band) : m_line(line), m_band(band) {}

  std::optional<Trial> run(double firstStep) {
    m_short = m_long = trialAt(m_line, std::min(firstStep, m_line.maxStep));
    // On a parabola the ratio falls from 1 towards 0 and below as the step grows, so a ratio above
    // the middle means too short. A value that is not finite has the ratio minus infinity and so
    // counts as too long.
    if (ratio(m_long) >= middle()) {
      expand();
      // No trial may pass `maxStep`, so a line that still falls well there ends with that step and
      // needs no bracket.
      if (m_long.alpha >= m_line.maxStep && ratio(m_long) >= middle()) return usable(m_long);
      if (scaled(m_long) >= kRunaway) return std::nullopt;
      bisect(m_long, m_band.sigma2);
    } else {
      contract();
      if (scaled(m_short) > tiny()) bisect(m_short, m_band.sigma1);
    }
    return usable(interpolate());
  }

 private:
  static constexpr double kRunaway = 1e10;
  static constexpr int kMaxRounds = 20;

  double ratio(const Trial& trial) const { return m_line.ratio(trial); }
  double middle() const { return (m_band.sigma1 + m_band.sigma2) / 2; }
  double tiny() const { return m_band.epsilon * m_band.epsilon; }
  double scaled(const Trial& trial) const { return m_line.squaredLength * trial.alpha; }
  bool inBand(const Trial& trial) const {
    return m_band.sigma1 <= ratio(trial) && ratio(trial) <= m_band.sigma2;
  }
  std::optional<Trial> usable(const Trial& trial) const {
    return decreases(m_line, trial, tiny()) ? std::optional(trial) : std::nullopt;
  }

  // The short end trails one doubling behind the long one: from 1, trials at 2 and 4 leave the
  // bracket 2 to 4.
  void expand() {
    for (int round = 0; round <= kMaxRounds && m_long.alpha < m_line.maxStep; ++round) {
      m_short = m_long;
      m_long = trialAt(m_line, std::min(2 * m_short.alpha, m_line.maxStep));
      if (ratio(m_long) <= m_band.sigma2 || scaled(m_long) >= kRunaway) return;
    }
  }

  void contract() {
    for (int round = 0; round <= kMaxRounds; ++round) {
      m_long = m_short;
      m_short = trialAt(m_line, m_long.alpha / 15);
      if (ratio(m_short) >= m_band.sigma1 || scaled(m_short) <= tiny()) return;
    }
  }

  // Outside the band both thresholds sort a trial alike. `shortAbove` matters only for the trial
  // that lands inside and ends the loop: after `expand` it becomes the long end, after `contract`
  // the short one.
  void bisect(Trial last, double shortAbove) {
    for (int round = 0; round < kMaxRounds && !inBand(last); ++round) {
      last = trialAt(m_line, (m_short.alpha + m_long.alpha) / 2);
      (ratio(last) > shortAbove ? m_short : m_long) = last;
    }
  }

  // The ratio of a parabola is linear in the step, so this finds its minimum exactly.
  Trial interpolate() const {
    const double drop = ratio(m_short) - ratio(m_long);
    // With ratio 0.8 at step 1 and 0.3 at step 2, the fraction is 0.3 / 0.5 = 0.6 and the step
    // 1.6. Equal or infinite ratios give no usable line, hence the tests on `drop` below.
    const double alpha = std::lerp(m_short.alpha, m_long.alpha, (ratio(m_short) - 0.5) / drop);
    if (std::abs(drop) >= 1e-10 && std::isfinite(drop) && alpha > 0) {
      const Trial aimed = trialAt(m_line, std::min(alpha, m_line.maxStep));
      if (inBand(aimed)) return aimed;
    }
    // Falls back on the end nearer to ½, but takes the long one only if it lies below the start
    // value.
    const bool longIsCloser = std::abs(ratio(m_long) - 0.5) < std::abs(ratio(m_short) - 0.5);
    return longIsCloser && ratio(m_long) > 0 ? m_long : m_short;
  }

  const SearchLine& m_line;
  const GoldsteinBand& m_band;
  Trial m_short;
  Trial m_long;
};

// Bracketing and sectioning. The best trial so far always has its slope.
class WolfeSearch {
 public:
  explicit WolfeSearch(const SearchLine& line)
      : m_line(line), m_best{0, line.startValue, line.startSlope} {}

  Trial run(double firstStep, double lowestValue) {
    // Beyond this step, a trial that passes the `kRho` test would already be below `lowestValue`.
    // With start 10, slope -5 and lowest value 0 it is -10 / -0.5 = 20.
    const double longest =
        std::min(m_line.maxStep, (lowestValue - m_line.startValue) / (kRho * m_line.startSlope));
    double alpha = std::min(firstStep, longest);
    for (int round = 0; round < kMaxBracketings && alpha > m_best.alpha; ++round) {
      Trial trial = trialAt(m_line, alpha);
      // The negated comparison is also true for NaN, so an undefined value gets the much shorter
      // second try too.
      if (!(trial.value <= 1e10 * std::abs(m_line.startValue))) {
        trial = trialAt(m_line, alpha / 1000);
      }
      if (trial.value <= lowestValue) return trial;
      if (!improves(trial)) return section(trial);

      const Trial former = adopt(trial);
      if (isFlat()) break;
      // The line fell at the former best and no longer falls here, so a minimum lies between the
      // two.
      if (*m_best.slope >= 0) return section(former);
      const double advance = m_best.alpha - former.alpha;
      // Extrapolates by one to nine times the last advance: after steps 1 and 3, the next lies
      // between 5 and 21. Once `longest` is reached the step cannot grow, and the loop condition
      // ends the search.
      alpha = lineSearchInterpolate(m_best, former, std::min(longest, m_best.alpha + advance),
                                    std::min(longest, m_best.alpha + kTau1 * advance));
    }
    return m_best;
  }

 private:
  static constexpr double kRho = 0.1;
  static constexpr double kSigma = 0.025;
  static constexpr double kTau1 = 9;
  static constexpr double kTau2 = 0.1;
  static constexpr double kTau3 = 0.5;
  static constexpr int kMaxBracketings = 40;
  static constexpr int kSections = 6;
  static constexpr int kMaxSections = 40;

  bool improves(const Trial& trial) const {
    return m_line.ratio(trial) >= kRho && trial.value < m_best.value;
  }
  // The start slope is negative, hence the minus sign: from a slope of -4, anything within ±0.1 is
  // flat.
  bool isFlat() const { return std::abs(*m_best.slope) <= -kSigma * m_line.startSlope; }

  // Makes `trial` the best and returns the former best.
  Trial adopt(Trial trial) {
    trial.slope = m_line.slopeAt(trial.alpha);
    std::swap(trial, m_best);
    return trial;
  }

  // A first step may be many powers of ten too long: only rounds after some decrease are few.
  Trial section(Trial other) {
    for (int round = 0, refined = 0; round < kMaxSections && refined < kSections; ++round) {
      // The trial stays between a tenth and half of the way from the best to `other`: for 0 and
      // 10, between 1 and 5. `other` may lie on either side of the best.
      const double alpha =
          lineSearchInterpolate(m_best, other, std::lerp(m_best.alpha, other.alpha, kTau2),
                                std::lerp(other.alpha, m_best.alpha, kTau3));
      if (const Trial trial = trialAt(m_line, alpha); improves(trial)) {
        const Trial former = adopt(trial);
        if (isFlat()) break;
        // Keeps the line falling from the best towards `other`. If it rises that way, the minimum
        // is on the side of the former best, which becomes the other end.
        if ((other.alpha - alpha) * *m_best.slope >= 0) other = former;
      } else {
        other = trial;
      }
      if (m_best.alpha > 0) ++refined;
    }
    return m_best;
  }

  const SearchLine& m_line;
  Trial m_best;
};

}  // namespace

double SearchLine::ratio(const LineSearchValues& trial) const {
  if (!std::isfinite(trial.value)) return -std::numeric_limits<double>::infinity();
  return (trial.value - startValue) / (trial.alpha * startSlope);
}

std::optional<LineSearchValues> goldsteinLineSearch(const SearchLine& line, double firstStep,
                                                    const GoldsteinBand& band) {
  return GoldsteinSearch(line, band).run(firstStep);
}

std::optional<LineSearchValues> wolfeLineSearch(const SearchLine& line, double firstStep,
                                                double lowestValue) {
  const Trial best = WolfeSearch(line).run(firstStep, lowestValue);
  // A search that found nothing returns its start, step 0 with no decrease, and this test turns
  // that into an empty result.
  return decreases(line, best, 1e-16) ? std::optional(best) : std::nullopt;
}

double lineSearchInterpolate(const LineSearchValues& first, const LineSearchValues& second,
                             double from, double to) {
  // The polynomial k1 z + k2 z² + k3 z³ has `first` at z = 0 and `second` at z = 1.
  const double span = second.alpha - first.alpha;
  const double rise = second.value - first.value;
  const double k1 = span * first.slope.value();
  // Follows from the height `rise` and the slope span · `second.slope` at z = 1. Without that
  // slope the cubic term is 0: for (0, 0) with slope -4 and (2, 0), k1 = -8 and k2 = 8, lowest at
  // z = ½, which is step 1.
  const double k3 = second.slope ? k1 + span * *second.slope - 2 * rise : 0;
  const double k2 = rise - k1 - k3;
  const auto height = [&](double alpha) {
    const double z = (alpha - first.alpha) / span;
    return z * (k1 + z * (k2 + z * k3));
  };

  double best = height(to) < height(from) ? to : from;
  // Scaled to the slope -1 or 1, since values near a minimum are below the root finder's floor.
  const double unit = std::abs(k1);
  double root1 = 0;
  double root2 = 0;
  if (solveQuadratic(3 * k3 / unit, 2 * k2 / unit, k1 / unit, root1, root2) == 0) return best;
  for (double root : {root1, root2}) {
    const double alpha = first.alpha + span * root;
    // The product is negative strictly between the ends, whichever of them is larger.
    if ((alpha - from) * (alpha - to) < 0 && height(alpha) < height(best)) best = alpha;
  }
  return best;
}
