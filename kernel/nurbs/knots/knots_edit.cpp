// Changes of a knot vector. `iTorv::NurbsSurf` pairs them with the matching control points.

#include <algorithm>
#include <cmath>

#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/knots/parameters.h"

void knots::setKnot(int i, int multiplicity, double value) {
  if (!m_healthy) return;
  if (i < 0 || i >= std::ssize(m_distinct) || multiplicity < 0 || multiplicity > m_n + m_p + 2) {
    return markUnhealthy();
  }
  m_distinct[i] = {value, multiplicity};
}

// j counts knots with their copies, and all copies of the knot it falls on move together. With
// multiplicities 3, 1, 3, j = 3 passes the first knot and changes the second.
void knots::setKnotValue(int j, double x) {
  if (!m_healthy) return;
  if (j < 0 || j >= std::ssize(m_sequence)) return markUnhealthy();
  int first = 0;
  for (Knot& knot : m_distinct) {
    if (j < first + knot.multiplicity) {
      if (knot.value != x) m_uniformity = NonUniform;
      knot.value = x;
      // Multiplicities written by setKnot can add up to more than m_sequence holds, so the fill
      // stops at its end.
      const int copies = std::min<int>(knot.multiplicity, std::ssize(m_sequence) - first);
      std::fill_n(m_sequence.begin() + first, copies, x);
      return;
    }
    first += knot.multiplicity;
  }
}

// The negated comparison also refuses NaN. Each knot keeps its fraction of the span from start()
// to end(): going from [0, 4] to [0, 1], knot 1 becomes 0.25.
bool knots::rescale(double a, double b) {
  if (m_p == 0 || !(a < b) || !std::isfinite(b - a)) return false;
  const double t0 = start();
  const double length = end() - t0;
  for (Knot& knot : m_distinct) knot.value = std::lerp(a, b, (knot.value - t0) / length);
  rebuildIndex();
  m_range = Interval(a, b);
  if (b != 1.0) m_uniformity = NonUniform;
  return true;
}

void knots::translate(double dx) {
  if (m_p == 0) return;
  for (Knot& knot : m_distinct) knot.value += dx;
  rebuildIndex();
  m_range = Interval(start(), end());
}

// Replaces U[p] ... U[n+1]. The knots outside follow the period, or else stay.
void knots::assignKeepingRange(std::vector<double> inner, int p) {
  const Interval range = m_range;
  if (isCyclic()) {
    *this = periodic(inner, p);
  } else {
    // m_p is still the old degree here, while p may be one higher. Raising 0 0 0 1 1 1 passes in 0
    // 0 1 1; two old knots on either side make eight, and n = 8 - 3 - 2 = 3.
    inner.insert(inner.begin(), m_sequence.begin(), m_sequence.begin() + m_p);
    inner.insert(inner.end(), m_sequence.end() - m_p, m_sequence.end());
    const int n = static_cast<int>(inner.size()) - p - 2;
    m_uniformity = NonUniform;
    assign(std::move(inner), n, p);
  }
  if (m_healthy) m_range = range;
}

// Returns the number of copies really added, as no knot is raised above multiplicity m_p. At
// degree 3, asking for 5 copies of a knot that is present twice adds 1.
int knots::insertKnot(double x, int count) {
  if (m_p == 0 || !std::isfinite(x)) return 0;
  x = wrapParam(x);
  const int present = getMultiplicityOf(x);
  count = std::min(count, m_p - present);
  if (count <= 0) return 0;
  // The stored value makes the new copies exactly equal to the knot; a value off by rounding would
  // open a tiny span beside it.
  if (present > 0) x = m_sequence[nearestKnotIndex(x)];
  // Copies of the seam go to the end of the period, which leaves the first span non-empty.
  if (isCyclic() && x == start()) x = end();

  std::vector<double> inner = innerKnots();
  inner.insert(std::ranges::upper_bound(inner, x), count, x);
  assignKeepingRange(std::move(inner), m_p);
  return count;
}

int knots::removeKnot(int i, int count) {
  if (i < 0 || i >= std::ssize(m_distinct)) return 0;
  const double x = m_distinct[i].value;
  const bool isSeam = isCyclic() && (x == start() || x == end());
  if (!isSeam && !(x > start() && x < end())) return 0;
  count = std::min(count, getMultiplicityOf(x) - (isSeam ? 1 : 0));
  if (isCyclic()) count = std::min(count, getNumCtrlPts() - 2);
  if (count <= 0) return 0;

  std::vector<double> inner = innerKnots();
  for (int removed = 0; removed < count; ++removed) {
    // The seam loses its copies at the start first, down to the one that opens the period, and
    // then those at the end: 0 0 1 2 2 becomes 0 1 2 2, then 0 1 2.
    const double copy = !isSeam ? x : inner[1] == start() ? start() : end();
    inner.erase(std::ranges::find(inner, copy));
  }
  assignKeepingRange(std::move(inner), m_p);
  return count;
}

bool knots::extend(Side side, double x, int count) {
  const bool atStart = side == Side::Start;
  const double gain = atStart ? start() - x : x - end();
  if (m_p == 0 || m_end != ClampedEnd || count < 1 || count > m_p || !(gain >= kTolerance)) {
    return false;
  }
  std::vector<double> u = m_sequence;
  u.erase(atStart ? u.begin() : u.end() - 1);
  u.insert(atStart ? u.begin() : u.end(), count + 1, x);
  m_uniformity = NonUniform;
  assign(std::move(u), m_n + count, m_p);
  return m_healthy;
}

// One more copy of each distinct knot keeps degree minus multiplicity, and so the smoothness
// there, as it was.
void knots::elevateDegree() {
  if (m_p == 0) return;
  std::vector<double> inner = innerKnots();
  for (const double knot : getDistinctKnots()) {
    // The two ends of a period are one knot.
    if (isCyclic() && knot == start()) continue;
    inner.insert(std::ranges::upper_bound(inner, knot), knot);
  }
  assignKeepingRange(std::move(inner), m_p + 1);
}

// New knot j mirrors old knot last + m_p - j, so new control point j is old point last - 1 - j,
// cyclically counted. The result is therefore the old index of the new first point, which is n
// when the vector is not cyclic.
int knots::invert() {
  if (m_p == 0) return 0;
  // The copies of the seam at the end of the period would come out at its start. Starting that
  // many knots earlier gives a symmetric vector, such as a circle's, the very same layout again.
  int last = m_n + 1;
  while (isCyclic() && m_sequence[last - 1] == end()) --last;

  const Interval range = m_range;
  const int count = getNumCtrlPts();
  std::vector<double> u(m_sequence.size());
  for (int j = 0; j < std::ssize(u); ++j) {
    // Where last was lowered, the index falls below zero for the highest j, so the knot is read
    // through knotAt and not from m_sequence.
    u[j] = mirrorInRange(knotAt(last + m_p - j), range);
  }
  if (isCyclic()) {
    const double closing = mirrorInRange(start(), range);
    // Knots reached over the period carry rounding. Those that should close it are made exactly
    // equal, so that they count as copies of one knot.
    for (int j = m_p + count; std::abs(u[j] - closing) < kTolerance / 4; --j) u[j] = closing;
  }
  assign(std::move(u), m_n, m_p);
  m_range = range;
  return last - 1;
}
