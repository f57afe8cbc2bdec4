// The basis functions of a knot vector and the parameters that belong to them.

#include <algorithm>
#include <cmath>

#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/knots/parameters.h"

namespace {

// Turns the k basis functions of degree k - 1 on the span that starts at `u` into the k + 1 of
// degree k. With another x at each degree the result is the blossom.
inline void raiseBasis(const double* u, int k, double x, knots::BasisValues& values) {
  double carried = 0;
  for (int r = 0; r < k; ++r) {
    const double low = u[r + 1 - k];
    const double high = u[r + 1];
    const double upperShare = (x - low) / (high - low) * values[r];
    values[r] = carried + (values[r] - upperShare);
    carried = upperShare;
  }
  values[k] = carried;
}

// As `raiseBasis`, but gives the derivatives of the functions of degree k.
inline void differentiateBasis(const double* u, int k, knots::BasisValues& values) {
  double carried = 0;
  for (int r = 0; r < k; ++r) {
    const double slope = k * values[r] / (u[r + 1] - u[r + 1 - k]);
    values[r] = carried - slope;
    carried = slope;
  }
  values[k] = carried;
}

// The slope at x of the B-spline of degree p on the knots u[0] ... u[p+1], divided by p.
double slopeOfBSpline(const double* u, int p, double x) {
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  knots::BasisValues n{};
  for (int j = 0; j <= p; ++j) n[j] = x >= u[j] && x < u[j + 1] ? 1 : 0;
  for (int k = 1; k < p; ++k) {
    for (int j = 0; j + k <= p; ++j) {
      n[j] = ratio(x - u[j], u[j + k] - u[j]) * n[j] +
             ratio(u[j + k + 1] - x, u[j + k + 1] - u[j + 1]) * n[j + 1];
    }
  }
  return ratio(n[0], u[p] - u[0]) - ratio(n[1], u[p + 1] - u[1]);
}

double meanOfKnots(const knots& k, int i) {
  if (k.degree() == 0) return 0;
  // Summing offsets keeps the mean of equal knots exact, and so inside the range.
  double offsets = 0;
  for (int j = 2; j <= k.degree(); ++j) offsets += k[i + j] - k[i + 1];
  return k[i + 1] + offsets / k.degree();
}

}  // namespace

knots::BasisValues knots::basisFunctions(int span, double x) const {
  x = std::clamp(x, start(), end());
  BasisValues values;
  values[0] = 1;
  for (int k = 1; k <= m_p; ++k) raiseBasis(&m_sequence[span], k, x, values);
  return values;
}

knots::BasisDerivs knots::basisFunctionDerivs(int span, int order, double x) const {
  x = std::clamp(x, start(), end());
  order = std::min(order, kMaxDegree);
  const double* u = &m_sequence[span];
  BasisDerivs rows;
  BasisValues& values = rows[0];
  values[0] = 1;
  // Derivative d is the basis of degree p - d, differentiated up through the last d degrees.
  for (int k = 1; k <= m_p; ++k) {
    const int newest = m_p - k + 1;
    if (newest <= order) std::copy_n(values.begin(), k, rows[newest].begin());
    for (int d = newest; d <= std::min(order, m_p); ++d) differentiateBasis(u, k, rows[d]);
    raiseBasis(u, k, x, values);
  }
  for (int d = m_p + 1; d <= order; ++d) std::fill_n(rows[d].begin(), m_p + 1, 0.0);
  return rows;
}

knots::OneSided knots::oneSidedBasisDerivs(int j, int order) const {
  const auto derivsIn = [&](int span, int knotOffset, BasisValues& out) {
    if (isCyclic()) span = m_p + wrapIndex(span - m_p, getNumCtrlPts());
    if (span < m_p || span > m_n || m_sequence[span] == m_sequence[span + 1]) return;
    const BasisDerivs rows = basisFunctionDerivs(span, order, m_sequence[span + knotOffset]);
    std::copy_n(rows[order].begin(), m_p + 1, out.begin());
  };
  OneSided sides;
  if (order < 0 || order > m_p) return sides;
  derivsIn(j - getMultiplicity(j), 1, sides.left);
  derivsIn(j, 0, sides.right);
  return sides;
}

std::vector<double> knots::basisKnotSensitivities(double x, int& span) const {
  constexpr double kStep = 1e-6;
  constexpr int kOrders = 3;
  const int width = 2 * m_p + 2;
  span = findSpan(x);
  const BasisDerivs before = basisFunctionDerivs(span, kOrders - 1, x);

  std::vector<double> table((m_p + 1) * kOrders * width);
  for (int j = std::max(span - m_p, m_p + 1); j <= std::min(span + m_p + 1, m_n); ++j) {
    knots moved = *this;
    moved.setKnotValue(j, m_sequence[j] + kStep);
    const BasisDerivs after = moved.basisFunctionDerivs(span, kOrders - 1, x);
    for (int r = 0; r <= m_p; ++r) {
      for (int k = 0; k < kOrders; ++k) {
        table[(r * kOrders + k) * width + m_p + j - span] = (after[k][r] - before[k][r]) / kStep;
      }
    }
  }
  return table;
}

std::array<double, 2> knots::blendingSums(int split, double t) const {
  const int span = findSpan(t);
  const BasisValues values = basisFunctions(span, t);
  std::array<double, 2> sums{};
  for (int r = 0; r <= m_p; ++r) sums[span - m_p + r <= split ? 0 : 1] += values[r];
  return sums;
}

knots::Blend knots::blossom(std::span<const double> params) const {
  Blend blend;
  blend.weights[0] = 1;
  if (m_p == 0) return blend;

  // The pieces on the two sides of a knot have different blossoms, so rounding must not decide
  // the side, nor leave a trace of a control point that has no share.
  constexpr double kSnap = kTolerance / 4;
  const double period = end() - start();
  const double shift =
      isCyclic() ? period * std::floor((params[0] + kSnap - start()) / period) : 0.0;
  const double* u = m_sequence.data();
  const double probe = std::max(params[0] - shift + kSnap, start());
  int span = static_cast<int>(std::upper_bound(u + m_p + 1, u + m_n + 1, probe) - u) - 1;
  while (u[span] == u[span + 1]) --span;

  BasisValues x{};
  for (int k = 0; k < m_p; ++k) {
    x[k] = params[k] - shift;
    for (int j = span; j <= span + m_p; ++j) {
      if (std::abs(x[k] - u[j]) < kSnap) x[k] = u[j];
    }
  }
  // Taken from the span outwards, every step is a convex combination.
  std::reverse(x.begin(), std::upper_bound(x.begin(), x.begin() + m_p, u[span]));

  blend.first = span - m_p;
  for (int k = 1; k <= m_p; ++k) raiseBasis(u + span, k, x[k - 1], blend.weights);
  return blend;
}

double knots::grevilleAbscissa(int i) const {
  if (i < 0) return start();
  if (i >= getNumCtrlPts()) return end();
  return isCyclic() ? wrapParam(meanOfKnots(*this, i)) : meanOfKnots(*this, i);
}

Vector knots::getGrevilleAbscissae() const {
  const int count = getNumCtrlPts();
  Vector abscissae(isCyclic() ? count + 1 : count);
  for (int i = 0; i < count; ++i) abscissae[i] = meanOfKnots(*this, i);
  if (isCyclic()) abscissae[count] = wrapParam(abscissae[0]);
  return abscissae;
}

double knots::basisMaximum(int i) const {
  if (m_p == 0) return start();
  std::array<double, kMaxDegree + 2> support{};
  for (int j = 0; j <= m_p + 1; ++j) support[j] = knotAt(i + j);

  // A B-spline rises on its first span, falls on its last and has one maximum between them.
  double low = support[1];
  double high = support[m_p];
  for (int step = 0; step < 52 && low < high; ++step) {
    const double middle = std::lerp(low, high, 0.5);
    (slopeOfBSpline(support.data(), m_p, middle) > 0 ? low : high) = middle;
  }
  return wrapParam(std::lerp(low, high, 0.5));
}

Vector knots::getBasisMaxima() const {
  Vector maxima(getNumCtrlPts());
  for (int i = 0; i < maxima.size(); ++i) maxima[i] = basisMaximum(i);
  return maxima;
}
