/*
 * Turns given or evenly spaced knots into a checked knot vector and answers lookups on it. The
 * constructors and factories here lay out a candidate sequence; `assign` then merges near-equal
 * knots, checks order and multiplicities and fills `m_distinct`, from which `m_sequence` is
 * rebuilt. Some lookups search the distinct values and others index the full sequence, so the two
 * must agree before a query. A candidate that fails a check leaves the one-point vector, marked
 * unhealthy.
 */
#include "kernel/nurbs/knots/knots.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/log.h"
#include "kernel/nurbs/knots/parameters.h"

namespace {

constexpr double kMergeDistance = knots::kTolerance / 2;

// Takes n as long long so that callers can add the degree before the bound check without
// overflowing int. The cyclic minimum n = p + 1 means two control points.
bool isSoundSize(long long n, int p, bool cyclic) {
  return p >= 1 && p <= knots::kMaxDegree && n <= knots::kMaxLastIndex && n >= p + (cyclic ? 1 : 0);
}

// Derives U[N+2] ... from U[1] ... U[N+1].
void continuePeriodically(std::vector<double>& u, int n, int p) {
  const int count = n - p + 1;
  const int given = static_cast<int>(u.size());
  u.resize(n + p + 2);
  // The closing knot of a polygon is its outermost knot but one, which the text form may omit.
  if (p == 1 && u[count + 1] - u[count] < kMergeDistance) u[count + 1] = u[count] + (u[2] - u[1]);

  const double period = u[count + 1] - u[1];
  // Must ascend, because u[j - count] may itself be derived here: with p = 3 and N = 3, U[8] comes
  // from U[5]. The negated test below also replaces a NaN.
  for (int j = count + 2; j <= n + p; ++j) {
    const double derived = u[j - count] + period;
    // A knot that is right but for rounding stays, so that edits do not move the range's end.
    if (j >= given || !(std::abs(u[j] - derived) <= 1e-13 * (std::abs(derived) + period))) {
      u[j] = derived;
    }
  }
}

}  // namespace

knots::knots(int n, int p, double t0, double t1, EndCondition end, Uniformity uniformity)
    : m_end(end), m_uniformity(uniformity) {
  if (end != ClampedEnd && end != OpenEnd && end != CyclicEnd) {
    logfile::diagnostics() << "end Conditions not implemented\n";
    markUnhealthy();
    return;
  }
  makeUniform(n, p, t0, t1);
}

knots::knots(const Vector& sequence, int n, int p) : m_uniformity(NonUniform) {
  std::vector<double> u(sequence.begin(), sequence.end());
  // A sequence of n + p knots lacks the outermost two, so its end values are doubled. With one
  // knot more, the last is dropped first.
  if (const long long inner = 1LL * n + p;
      inner > 0 && std::ssize(u) >= inner && std::ssize(u) < inner + 2) {
    u.resize(inner);
    u.insert(u.begin(), sequence[0]);
    u.push_back(u.back());
  }
  assign(std::move(u), n, p);
}

knots::knots(std::span<const double> sequence, int p, bool cyclic)
    : m_end(cyclic ? CyclicEnd : ClampedEnd), m_uniformity(NonUniform) {
  assign({sequence.begin(), sequence.end()}, static_cast<int>(sequence.size()) - p - 2, p);
}

knots knots::periodic(std::span<const double> period, int p) {
  const int count = static_cast<int>(period.size()) - 1;
  std::vector<double> u;
  if (isSoundSize(1LL * count + p - 1, p, true)) {
    for (int j = -p; j <= count + p; ++j) {
      // Indices inside the given period keep their exact values; the others are shifted by whole
      // periods. For {0, 1, 3} and p = 2 the knots become -3 -2 0 1 3 4 6.
      const int turns = j >= 0 && j <= count ? 0 : floorDiv(j, count);
      u.push_back(period[j - turns * count] + turns * (period.back() - period.front()));
    }
  }
  return knots(u, p, true);
}

knots knots::clamped(std::span<const double> breaks, int p) {
  std::vector<double> u;
  if (isSoundSize(std::ssize(breaks) + p - 2, p, false)) {
    u.assign(p, breaks.front());
    u.insert(u.end(), breaks.begin(), breaks.end());
    u.insert(u.end(), p, breaks.back());
  }
  return knots(u, p, false);
}

void knots::makeUniform(int n, int p, double t0, double t1) {
  if (n == 0 && p == 0) return assign({}, 0, 0);
  // For a cyclic vector the caller's n leaves out the p wrapping control points, which the stored
  // last index includes.
  const long long last = isCyclic() ? 1LL * n + p : n;
  if (!isSoundSize(last, p, isCyclic())) return markUnhealthy();

  const int spans = std::max(1, n - p + 1);
  std::vector<double> u(last + p + 2);
  for (int j = 0; j < std::ssize(u); ++j) {
    // Clamping the step repeats the end values: p = 3 and n = 4 on [0, 1] give two spans and 0 0 0
    // 0 0.5 1 1 1 1.
    const int step = m_end == ClampedEnd ? std::clamp(j - p, 0, spans) : j - p;
    u[j] = std::lerp(t0, t1, static_cast<double>(step) / spans);
  }
  assign(std::move(u), static_cast<int>(last), p);
}

void knots::normalize() {
  if (!m_healthy) return;
  // `m_distinct` is the source here, so a change made to `m_sequence` alone would be lost.
  rebuildIndex();
  assign(std::move(m_sequence), m_n, m_p);
}

// Every change ends here: `u` becomes the knot vector in its normal form.
void knots::assign(std::vector<double> u, int n, int p) {
  if (n == 0 && p == 0) {
    *this = knots();
    return;
  }
  if (!isSoundSize(n, p, isCyclic())) return markUnhealthy();
  // A cyclic vector needs just U[0] ... U[N+1], as the rest follows from the period.
  if (std::ssize(u) < (isCyclic() ? n - p + 3 : n + p + 2)) return markUnhealthy();
  if (isCyclic()) continuePeriodically(u, n, p);
  u.resize(n + p + 2);
  // The outermost knots enter no basis function inside the range.
  u.front() = u[1];
  u.back() = u[n + p];

  m_n = n;
  m_p = p;
  m_distinct.clear();
  for (const double value : u) {
    if (!std::isfinite(value)) return markUnhealthy();
    // Each knot is compared with the one before it, and a merged group takes the latest value: 0,
    // 3e-9, 6e-9 become 6e-9 three times. A step down of the merge distance or more fails.
    if (m_distinct.empty() || value - m_distinct.back().value >= kMergeDistance) {
      m_distinct.push_back({value, 1});
    } else if (m_distinct.back().value - value < kMergeDistance) {
      m_distinct.back() = {value, m_distinct.back().multiplicity + 1};
    } else {
      return markUnhealthy();
    }
  }
  rebuildIndex();
  // Sound multiplicities do not ensure a range: 0 0 1 1 2 2 with p = 2 passes them, yet U[2] =
  // U[3] = 1.
  if (!hasSoundMultiplicities() || start() == end()) return markUnhealthy();

  // Degree 1 is left out because equalising the outermost knots already gives both of its ends
  // multiplicity 2, whatever the end condition.
  if (!isCyclic() && p != 1 && m_distinct.front().multiplicity == p + 1 &&
      m_distinct.back().multiplicity == p + 1) {
    m_end = ClampedEnd;
  }
  if (end() != 1.0) m_uniformity = NonUniform;
  m_range = Interval(start(), end());
}

// Makes merged knots exactly equal, which is why `findSpan` and `countSimpleInteriorKnots` can
// compare them without a tolerance.
void knots::rebuildIndex() {
  m_sequence.clear();
  for (const Knot& knot : m_distinct) {
    m_sequence.insert(m_sequence.end(), knot.multiplicity, knot.value);
  }
}

bool knots::hasSoundMultiplicities() const {
  if (m_distinct.size() < 2) return false;
  bool sound = true;
  if (m_distinct.front().multiplicity > m_p + 1) {
    logfile::diagnostics() << "setting isHealthy to false! start p=" << m_p << '\n';
    sound = false;
  }
  if (m_distinct.back().multiplicity > m_p + 1) {
    logfile::diagnostics() << "setting isHealthy to false end! p=" << m_p << " n=" << m_n
                           << " Mult=" << m_distinct.back().multiplicity << '\n';
    sound = false;
  }
  // Needs the size check above, since size - 2 would wrap around for a single knot. Inner knots
  // may occur p times, one less than the ends.
  for (const Knot& knot : std::span(m_distinct).subspan(1, m_distinct.size() - 2)) {
    if (knot.multiplicity <= m_p) continue;
    logfile::diagnostics() << "Multiplicity too high mult=" << knot.multiplicity << " p=" << m_p
                           << " Knot=" << knot.value << '\n';
    sound = false;
  }
  return sound;
}

void knots::markUnhealthy() {
  *this = knots();
  // Has to follow the assignment, which sets the flag to true.
  m_healthy = false;
}

bool knots::isTrimmed() const {
  // An absolute bound: beyond 8, neighbouring doubles lie further apart than this, so there any
  // difference counts as a trim.
  constexpr double kRounding = 1.1e-15;
  return std::abs(m_range.start - start()) > kRounding || std::abs(m_range.end - end()) > kRounding;
}

double knots::knotAt(int j) const {
  if (!isCyclic()) return m_sequence[std::clamp(j, 0, m_n + m_p + 1)];
  // The stored U[0] and U[n+p+1] only repeat their neighbours, so they are derived too. In -2 -2 0
  // 1 3 4 4 with p = 2, U[0] reads as U[2] - 3 = -3.
  if (j >= 1 && j <= m_n + m_p) return m_sequence[j];
  const int turns = floorDiv(j - m_p, getNumCtrlPts());
  return m_sequence[j - turns * getNumCtrlPts()] + turns * (end() - start());
}

int knots::getMultiplicityOf(double x) const {
  if (!isCyclic()) {
    const int i = findKnot(x);
    return i < 0 ? 0 : m_distinct[i].multiplicity;
  }
  x = wrapParam(x);
  const double period = end() - start();
  const auto first = m_sequence.begin() + m_p;
  // Counts U[p] ... U[n], one period without its closing knot. The second test matches across the
  // seam, where x near the end means the knot at the start.
  return static_cast<int>(std::count_if(first, first + getNumCtrlPts(), [&](double knot) {
    const double distance = std::abs(knot - x);
    return distance < kTolerance || period - distance < kTolerance;
  }));
}

int knots::findKnot(double x) const {
  // Finds the first knot above x - kTolerance, so if two lie within reach the lower one is
  // returned.
  const auto knot = std::ranges::upper_bound(m_distinct, x - kTolerance, {}, &Knot::value);
  const bool found = knot != m_distinct.end() && knot->value - x < kTolerance;
  return found ? static_cast<int>(knot - m_distinct.begin()) : -1;
}

int knots::findInterval(double x) const {
  const auto next = std::ranges::upper_bound(m_distinct, x, {}, &Knot::value) - m_distinct.begin();
  // The bounds send x outside the knots to the first or last interval; the one-point vector gives
  // 0.
  return static_cast<int>(std::max<long>(0, std::min(next - 1, std::ssize(m_distinct) - 2)));
}

int knots::nearestKnotIndex(double x) const {
  const auto first = m_sequence.begin() + (isCyclic() ? 1 : m_p);
  const auto nearest = std::ranges::min_element(first, m_sequence.begin() + m_n + 2, {},
                                                [x](double knot) { return std::abs(knot - x); });
  return static_cast<int>(nearest - m_sequence.begin());
}

int knots::countSimpleInteriorKnots() const {
  int count = 0;
  for (int j = m_p + 1; j <= m_n; ++j) {
    if (m_sequence[j - 1] < m_sequence[j] && m_sequence[j] < m_sequence[j + 1]) ++count;
  }
  return count;
}

double knots::wrapParam(double x, bool force) const {
  return isCyclic() || force ? wrapIntoRange(x, start(), end()) : std::clamp(x, start(), end());
}

int knots::findSpan(double& x) const {
  x = wrapParam(x);
  const double* u = m_sequence.data();
  // Searching only U[p+1] ... U[n] keeps the span in p ... n even at x = end(). The loop then
  // steps back over empty spans, whose zero width would be a divisor in the basis functions.
  int span = static_cast<int>(std::upper_bound(u + m_p + 1, u + m_n + 1, x) - u) - 1;
  while (span > m_p && u[span] == u[span + 1]) --span;
  return span;
}

int knots::lastIndexOfKnot(int j) const {
  const int limit = isCyclic() ? j + m_p : m_n + m_p + 1;
  while (j < limit && knotAt(j + 1) - knotAt(j) < kMergeDistance) ++j;
  return j;
}

// U[p] ... U[n+1].
std::vector<double> knots::innerKnots() const {
  return {m_sequence.begin() + m_p, m_sequence.begin() + m_n + 2};
}

Vector knots::getDistinctKnots(bool withClosingKnot) const {
  std::vector<double> values = innerKnots();
  // The closing knot is the start one period later, so keeping both would name one place twice.
  if (isCyclic() && !withClosingKnot) std::erase(values, end());
  return sortedDistinct(std::move(values));
}

Vector knots::getBreakParams() const {
  Vector corners;
  for (const Knot& knot : m_distinct) {
    // A knot of multiplicity m leaves p - m continuous derivatives, so from m = p on the slope may
    // jump.
    if (knot.multiplicity >= m_p) corners.append(knot.value);
  }
  return withinRange(corners, m_range);
}
