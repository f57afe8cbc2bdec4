#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/vector.h"

/// A B-spline knot vector U[0] ... U[n+p+1] of degree p, with the parameter range [U[p], U[n+1]].
///
/// Control point i belongs to the knots U[i] ... U[i+p+1]. A cyclic vector has N = n - p + 1
/// control points, which it indexes modulo N, and U[j+N] = U[j] + period.
///
/// A vector that cannot carry a spline is unhealthy. It then reads as the one-point vector, so
/// every query stays safe, and edits leave it alone. All queries are safe from several threads.
class knots {
 public:
  enum EndCondition { ClampedEnd, OpenEnd, CyclicEnd };
  enum Uniformity { Uniform, NonUniform };
  enum class Side { Start, End };

  static constexpr int kMaxDegree = 15;
  static constexpr int kMaxLastIndex = 1 << 20;
  /// Parameters closer than this name the same knot.
  static constexpr double kTolerance = 1e-8;

  /// One value for each of the p + 1 basis functions of a span; the entries after them are unset.
  using BasisValues = std::array<double, kMaxDegree + 1>;
  /// Row k holds the k-th derivatives.
  using BasisDerivs = std::array<BasisValues, kMaxDegree + 1>;

  /// The one-point vector that a curve has in v: n = p = 0 and the range [0, 0].
  knots() = default;

  /// Knots (t1 - t0) / (n - p + 1) apart from t0 on, for the control points 0 ... n.
  /// A cyclic vector has p more spans of that length, so its range ends beyond t1; `periodic`
  /// makes one with a given range.
  knots(int n, int p, double t0, double t1, EndCondition end = ClampedEnd,
        Uniformity uniformity = Uniform);

  /// From all n + p + 2 knots, or from the n + p without the outermost two.
  knots(const Vector& sequence, int n, int p);

  /// From all knots, so n = size - p - 2. A cyclic vector takes its period from U[1] ... U[N+1].
  knots(std::span<const double> sequence, int p, bool cyclic);

  /// Reads what `write` writes. Faulty text gives an unhealthy vector and a diagnostic.
  explicit knots(std::istream& in);

  /// The cyclic vector with U[p] ... U[n+1] = `period`: one control point fewer than values.
  static knots periodic(std::span<const double> period, int p);
  /// The clamped vector with U[p] ... U[n+1] = `breaks`.
  static knots clamped(std::span<const double> breaks, int p);

  bool healthy() const { return m_healthy; }
  int degree() const { return m_p; }
  /// n, which for a cyclic vector counts the p wrapping control points too.
  int lastIndex() const { return m_n; }
  int getNumCtrlPts() const { return isCyclic() ? m_n - m_p + 1 : m_n + 1; }
  EndCondition endCondition() const { return m_end; }
  bool isCyclic() const { return m_end == CyclicEnd; }
  Uniformity uniformity() const { return m_uniformity; }

  /// U[p] and U[n+1].
  double start() const { return m_sequence[m_p]; }
  double end() const { return m_p == 0 ? start() : m_sequence[m_n + 1]; }

  /// The part of [start, end] that the geometry uses: all of it unless trimmed.
  const Interval& range() const { return m_range; }
  void setRange(const Interval& range) { m_range = range; }
  bool isTrimmed() const;

  /// U[j] for any j: a cyclic vector continues periodically, another repeats its outermost knots.
  double knotAt(int j) const;
  double operator[](int j) const { return knotAt(j); }
  /// U[1] plus the next `count` - 1 knot intervals, which is U[count].
  double sumOfSpans(int count) const { return knotAt(count < 1 ? 1 : count); }

  /// How often U[j] occurs; for a cyclic vector, how often in one period.
  int getMultiplicity(int j) const { return getMultiplicityOf(knotAt(j)); }
  /// The same for the knot within `kTolerance` of x; 0 when there is none.
  int getMultiplicityOf(double x) const;
  /// The number of the distinct knot within `kTolerance` of x, or -1.
  int findKnot(double x) const;
  /// The number i of the distinct knots with V[i] <= x < V[i+1]; the last interval includes its
  /// end.
  int findInterval(double x) const;
  /// The first index in p ... n + 1 (from 1 when cyclic) whose knot is nearest to x.
  int nearestKnotIndex(double x) const;
  int countSimpleInteriorKnots() const;

  /// Wraps x into [start, end) when cyclic or forced, else clamps it into [start, end].
  double wrapParam(double x, bool force = false) const;
  /// Maps x with `wrapParam` and returns its span k in p ... n, for which U[k] < U[k+1].
  int findSpan(double& x) const;

  /// The last index that has the value of U[j].
  int lastIndexOfKnot(int j) const;

  /// The distinct values of U[p] ... U[n+1]. A cyclic vector can leave out the closing one.
  Vector getDistinctKnots(bool withClosingKnot = true) const;
  /// The ends of `range` and the knots between them at which a spline may have a corner.
  Vector getBreakParams() const;

  /// The mean of U[i+1] ... U[i+p], wrapped when cyclic; `start` or `end` for an i out of bounds.
  double grevilleAbscissa(int i) const;
  /// One for each control point, not wrapped. A cyclic vector appends the first one, wrapped.
  Vector getGrevilleAbscissae() const;
  /// The parameter in [start, end] at which basis function i is largest.
  double basisMaximum(int i) const;
  Vector getBasisMaxima() const;

  /// The basis functions span - p ... span at x, as `findSpan` left it. Allocates nothing.
  BasisValues basisFunctions(int span, double x) const;
  /// Their derivatives 0 ... `order` (at most `kMaxDegree`), zero above p. Allocates nothing.
  BasisDerivs basisFunctionDerivs(int span, int order, double x) const;

  /// The derivatives of one order at U[j], in the spans j - multiplicity (left) and j (right).
  /// Expects the last index j of a knot. A side that lies outside the range is zero.
  struct OneSided {
    BasisValues left{};
    BasisValues right{};
  };
  OneSided oneSidedBasisDerivs(int j, int order) const;

  /// How the basis at x changes with the inner knots, by finite differences. Entry
  /// (r * 3 + k) * (2p + 2) + p + j - span is for function r, derivative k <= 2 and knot j.
  std::vector<double> basisKnotSensitivities(double x, int& span) const;

  /// The basis functions at t, summed over the indices up to `split` and over those after it.
  std::array<double, 2> blendingSums(int split, double t) const;

  /// A weighted sum of the control points first ... first + p.
  struct Blend {
    int first = 0;
    BasisValues weights{};
  };
  /// The spline's blossom at p ascending parameters that are consecutive knots of a finer vector:
  /// the control point that they have there. A cyclic vector takes them from any period.
  Blend blossom(std::span<const double> params) const;

  /// Sets distinct knot i. Call `normalize` before the next query.
  void setKnot(int i, int multiplicity, double value);
  /// Sets U[j] and its copies. Call `normalize` after the last one.
  void setKnotValue(int j, double x);
  /// Merges knots closer than 5e-9, makes the two outermost equal to their neighbours, continues a
  /// cyclic vector from U[1] ... U[N+1], checks the health and resets `range`.
  void normalize();

  /// Maps [start, end] onto [a, b] and resets `range`. False, and no change, unless a < b.
  bool rescale(double a, double b);
  /// Shifts all knots and resets `range`.
  void translate(double dx);

  /// Adds copies of `wrapParam(x)`, up to the multiplicity p, and returns how many. Keeps `range`.
  int insertKnot(double x, int count);
  /// Takes copies of distinct knot i out and returns how many. The ends of the range stay, though
  /// the seam of a cyclic vector can lose all copies but one. Keeps `range`.
  int removeKnot(int i, int count);
  /// Moves one end of a clamped vector out to x, for `count` more control points.
  bool extend(Side side, double x, int count);
  /// Raises the degree and the multiplicity of every knot of the range by one. Keeps `range`.
  void elevateDegree();
  /// Mirrors the knots about the middle of `range`. Returns m such that the new control point i
  /// is the old one m - i, modulo their number.
  int invert();

  /// Writes the text form with the stream's precision and no final line end. An unhealthy vector
  /// writes nothing and returns false.
  bool write(std::ostream& out) const;

 private:
  struct Knot {
    double value;
    int multiplicity;
  };

  void makeUniform(int n, int p, double t0, double t1);
  void assign(std::vector<double> sequence, int n, int p);
  void assignKeepingRange(std::vector<double> inner, int p);
  void rebuildIndex();
  bool hasSoundMultiplicities() const;
  void markUnhealthy();
  std::vector<double> innerKnots() const;
  bool readText(std::istream& in);
  bool isRegeneratedByText() const;
  /// The knots that the text form lists: a cyclic vector's up to U[n+1].
  std::vector<double> listedKnots() const;

  bool m_healthy = true;
  EndCondition m_end = ClampedEnd;
  Uniformity m_uniformity = Uniform;
  int m_n = 0;
  int m_p = 0;
  Interval m_range{0, 0};
  std::vector<Knot> m_distinct{{0, 2}};
  std::vector<double> m_sequence{0, 0};  // `m_distinct` spelled out
};
