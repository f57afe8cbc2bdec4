/*
 * Moves the control points of a NURBS surface or curve towards data points while linear
 * constraints hold. The constraint equations are assembled and each unknown is sorted as pinned,
 * free or bound to others; a null space basis for the bound ones is cached in m_basis. A step in
 * the reduced unknowns is expanded through that basis, and fitLineSearch tries several lengths of
 * it, projecting the points anew for each. The basis has to be dropped when constraints change, as
 * it is otherwise reused. Free functions add constraints and insert knots where the distances are
 * still too large.
 */
#include "kernel/nurbs/fitting/constrained_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/fitting/constraint_assembly.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/refinement.h"

namespace iTorv {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// Compares the ends in the order given, so a tie stored the other way round is not found; tieRow
// therefore names the lower index first.
bool hasTie(const NurbsSurf& surface, int i1, int j1, int i2, int j2) {
  return std::ranges::any_of(surface.constraints(), [&](const auto& constraint) {
    if (constraint->kind() != ConstraintKind::IJRelation) return false;
    const auto& tie = static_cast<const CIJRelationConstraint&>(*constraint);
    return !tie.threePoints() && tie.i1 == i1 && tie.j1 == j1 && tie.i2 == i2 && tie.j2 == j2;
  });
}

// Ties the control points of row `edge` together, and those of the row next to it, so that a
// collapsed side stays a pole that only moves as a whole.
void tieRow(NurbsSurf& surface, int edge, int inner) {
  const int numU = surface.getNumCtrlPtsU();
  // With a last index of 2 the row next to one end is also next to the other, so it is left
  // untied.
  const bool tieInner = surface.getLastIndexV() > 2;
  const auto tie = [&](int i1, int j1, int i2, int j2) {
    // Ties never replace each other; a second fit of the same surface adds no more of them.
    if (!hasTie(surface, i1, j1, i2, j2))
      surface.addConstraint(std::make_unique<CIJRelationConstraint>(i1, j1, i2, j2));
  };
  for (int i = 0; i + 1 < numU; ++i) {
    tie(i, edge, i + 1, edge);
    if (tieInner) tie(i, inner, i + 1, inner);
  }
  if (tieInner) tie(0, std::min(edge, inner), 0, std::max(edge, inner));
}

// Splits each point into Euclidean coordinates and weight, (2, 4, 6, 2) into (1, 2, 3, 2), the
// form in which applyFitStep subtracts its changes. Weights must not be 0.
std::vector<HomPoint> euclideanNet(const NurbsSurf& surface) {
  std::vector<HomPoint> net = surface.ctrlNet();
  for (HomPoint& point : net) {
    const double w = point[3];
    point = {point[0] / w, point[1] / w, point[2] / w, w};
  }
  return net;
}

// The distances at the present parameters, without moving them.
void refreshDistances(const NurbsSurf& surface, const CDataPointSubset& points) {
  for (CDataPoint& point : points.points()) {
    const Vector foot = surface.evalPoint(point.uv[0], point.uv.size() > 1 ? point.uv[1] : 0);
    point.dist2 = (foot - point.Point).squaredNorm();
  }
}

}  // namespace

void ConstrainedFit::tieCollapsedRows() {
  // Has to come first, as the two tests below read the boundary marks.
  m_surface.markSpecialBoundaries();
  const int lastV = m_surface.getNumCtrlPtsV() - 1;
  if (m_surface.hasBoundaryPosition(uvSouth)) tieRow(m_surface, 0, 1);
  if (m_surface.hasBoundaryPosition(uvNorth) && lastV >= 0) tieRow(m_surface, lastV, lastV - 1);
}

bool ConstrainedFit::prepareConstrainedFit() {
  const std::size_t constraintCount = m_surface.constraints().size();
  tieCollapsedRows();
  // New ties make a cached basis out of date, and computeConstraintBasis would return it
  // unchanged. Constraints added before this call do not show in the comparison.
  if (m_surface.constraints().size() != constraintCount) dropBasis();
  computeConstraintBasis();
  return m_basis.has_value();
}

const Matrix& ConstrainedFit::computeConstraintBasis() {
  if (m_basis) return *m_basis;
  ConstraintAssembly assembly(m_surface);
  assembly.assemble();
  const std::vector<const CSparseLinearEquation*> remaining = classifyUnknowns(assembly.rows());
  std::optional<Matrix> basis = nullSpaceOf(remaining);
  // After a failed factorisation an empty basis is cached, so expandReducedVector moves the free
  // unknowns alone.
  if (!basis) return m_basis.emplace(0, 0);
  keepMovedUnknowns(*basis);
  return m_basis.emplace(std::move(*basis));
}

// An unknown in no equation is free. One that stands alone in an equation and occurs in no other
// is pinned, and that equation is dropped. The rest become basis unknowns. With four unknowns and
// the equations {0} and {1, 2}, 0 is pinned, 3 is free, and 1 and 2 get basis rows 0 and 1. The
// pointers returned lead into `equations`, which must outlive them.
std::vector<const CSparseLinearEquation*> ConstrainedFit::classifyUnknowns(
    const std::vector<CSparseLinearEquation>& equations) {
  const int n = getNumUnknowns();
  std::vector<int> occurrences(n, 0);
  for (const CSparseLinearEquation& equation : equations) {
    for (const auto& [k, value] : equation.row.cells()) ++occurrences[k];
  }
  m_pinned.clear();
  m_free.clear();
  m_basisUnknowns.clear();
  std::vector<bool> removed(equations.size(), false);
  for (std::size_t e = 0; e < equations.size(); ++e) {
    const auto& cells = equations[e].row.cells();
    if (cells.size() == 1 && occurrences[cells.begin()->first] == 1) {
      m_pinned.push_back(cells.begin()->first);
      removed[e] = true;
    }
  }
  for (int k = 0; k < n; ++k) {
    if (occurrences[k] == 0) m_free.push_back(k);
  }
  std::vector<const CSparseLinearEquation*> remaining;
  for (std::size_t e = 0; e < equations.size(); ++e) {
    if (!removed[e]) remaining.push_back(&equations[e]);
  }

  m_class.assign(n, 0);
  for (const int k : m_free) m_class[k] = 1;
  for (const int k : m_pinned) m_class[k] = -1;
  for (int k = 0; k < n; ++k) {
    if (m_class[k] == 0) m_basisUnknowns.push_back(k);
  }
  m_basisRow.assign(n, -1);
  for (std::size_t r = 0; r < m_basisUnknowns.size(); ++r) m_basisRow[m_basisUnknowns[r]] = int(r);
  return remaining;
}

// Stores each equation as a column, so that the null space has one row per basis unknown and each
// of its columns is a change that satisfies all the homogeneous equations. Five unknowns under two
// independent equations leave three columns. Dependent equations lower the rank, which is logged
// and not treated as a failure.
std::optional<Matrix> ConstrainedFit::nullSpaceOf(
    const std::vector<const CSparseLinearEquation*>& remaining) const {
  const int rows = static_cast<int>(m_basisUnknowns.size());
  const int columns = static_cast<int>(remaining.size());
  if (rows == 0 || columns == 0) return Matrix(0, 0);
  Matrix transposed(rows, columns);
  for (int c = 0; c < columns; ++c) {
    for (const auto& [k, value] : remaining[c]->row.cells()) {
      if (m_basisRow[k] >= 0) transposed(m_basisRow[k], c) = value;
    }
  }
  if (!transposed.factorize(Matrix::OnSingular::DropColumns, 1e-10)) {
    logfile::diagnostics() << "the constraint equations cannot be factorised\n";
    return std::nullopt;
  }
  const int rank = transposed.rank();
  if (rank < columns) {
    logfile::diagnostics() << "loss of rank " << columns - rank << " columns from " << columns
                           << " columns \n";
  }
  return transposed.nullSpace();
}

void ConstrainedFit::keepMovedUnknowns(Matrix& basis) {
  const int n = getNumUnknowns();
  const int rows = static_cast<int>(m_basisUnknowns.size());
  // A basis unknown that no column of Z moves is pinned after all. So is every one when the
  // equations leave them no freedom.
  std::vector<int> keptRows;
  for (int r = 0; r < basis.rows(); ++r) {
    const auto row = basis.row(r);
    if (std::ranges::any_of(row, [](double z) { return std::abs(z) > 1e-16; }))
      keptRows.push_back(r);
  }
  if (basis.cols() == 0) keptRows.clear();
  if (static_cast<int>(keptRows.size()) != rows) {
    Matrix kept(static_cast<int>(keptRows.size()), keptRows.empty() ? 0 : basis.cols());
    std::vector<int> keptUnknowns;
    for (std::size_t r = 0; r < keptRows.size(); ++r) {
      const auto source = basis.row(keptRows[r]);
      std::ranges::copy(source, kept.row(int(r)).begin());
      keptUnknowns.push_back(m_basisUnknowns[keptRows[r]]);
    }
    for (const int k : m_basisUnknowns) {
      // The binary search relies on ascending order: the basis unknowns were collected by rising
      // index and the kept rows preserve that.
      if (!std::ranges::binary_search(keptUnknowns, k)) m_pinned.push_back(k);
    }
    m_basisUnknowns = std::move(keptUnknowns);
    basis = std::move(kept);
  }
  std::ranges::sort(m_pinned);
  // The codes change meaning here: 0 is now pinned, 1 free and 2 a basis unknown. Rows are
  // numbered afresh, since dropping one shifts those after it.
  m_class.assign(n, 0);
  m_basisRow.assign(n, -1);
  for (const int k : m_free) m_class[k] = 1;
  for (std::size_t r = 0; r < m_basisUnknowns.size(); ++r) {
    m_class[m_basisUnknowns[r]] = 2;
    m_basisRow[m_basisUnknowns[r]] = int(r);
  }
  m_work.columnOf.clear();
}

// The reduced vector holds the free unknowns first, then one coefficient per basis column; pinned
// unknowns stay 0 and entries missing at its end count as 0. With 3 free, 1 and 2 in the basis and
// the column (1, -1), the input (5, 2) expands to (0, 2, -2, 5).
Vector ConstrainedFit::expandReducedVector(const Vector& reduced) const {
  Vector full(getNumUnknowns());
  const int freeCount = static_cast<int>(m_free.size());
  for (int k = 0; k < freeCount && k < reduced.size(); ++k) full[m_free[k]] = reduced[k];
  if (!m_basis) return full;
  for (int r = 0; r < m_basis->rows(); ++r) {
    const auto row = m_basis->row(r);
    double sum = 0;
    for (int q = 0; q < m_basis->cols() && freeCount + q < reduced.size(); ++q)
      sum += row[q] * reduced[freeCount + q];
    full[m_basisUnknowns[r]] += sum;
  }
  return full;
}

// Sets the net to base - t * step, counted from `base` and not from the present net, so that
// trials do not add up. Unknowns run four to a point, with u fastest: for numU = 5, point 7 is (2,
// 1).
void ConstrainedFit::applyFitStep(const std::vector<HomPoint>& base, const Vector& step, double t,
                                  double scale) {
  const int numU = m_surface.getNumCtrlPtsU();
  const FitOptions& options = m_surface.fitOptions;
  const double limit = scale * options.robustScale;
  for (int m = 0; m < static_cast<int>(base.size()); ++m) {
    HomPoint point = base[m];
    for (int c = 0; c < 4; ++c) {
      const int k = 4 * m + c;
      const double change = k < step.size() ? t * step[k] : 0;
      if (c == 3) {
        // The floor keeps each weight positive, however large the change.
        point[3] = std::max(point[3] - change, 1e-4);
      } else if (options.robustFit && limit > 0) {
        // Damps a coordinate's change so that it stays below the limit: a change of 3 with a limit
        // of 4 becomes 3 / 1.25 = 2.4.
        point[c] -= change / std::sqrt(1 + (change / limit) * (change / limit));
      } else {
        point[c] -= change;
      }
    }
    m_surface.setHomCtrlPt(m % numU, m / numU,
                           homogeneous(Point3d(point[0], point[1], point[2]), point[3]));
  }
}

// f sums the weighted squared distances as stored, so dist2 must be up to date for the present
// net. p sums the squared cosines between each data normal and the unit tangents, which is 0 where
// the surface is perpendicular to the normal.
ConstrainedFit::LineSearch ConstrainedFit::objective(const CDataPointSubset& points,
                                                     double normalWeight) const {
  LineSearch sums;
  const bool surface = m_surface.isSurface();
  for (const CDataPoint& point : points.points()) {
    sums.f += point.weight * point.dist2;
    if (point.Normal.empty()) continue;
    const DerivTable table =
        m_surface.computeDerivatives(1, point.uv[0], point.uv.size() > 1 ? point.uv[1] : 0);
    const double along = dot(point.Normal, Vector(table[1][0]).normalized());
    sums.p += along * along;
    if (surface) {
      const double across = dot(point.Normal, Vector(table[0][1]).normalized());
      sums.p += across * across;
    }
  }
  sums.p *= normalWeight * normalWeight;
  return sums;
}

double ConstrainedFit::fitLineSearch(const Vector& reducedStep, double t0,
                                     const CDataPointSubset& points, double f0, double& d2max,
                                     double slope, LineSearch& result, double normalWeight,
                                     double p0) {
  // A slope that does not fall offers no gain, so net and points stay untouched.
  if (slope > -2.2e-16) {
    result.f = f0;
    result.p = p0;
    return 0;
  }
  constexpr int kTrials = 10;
  m_surface.startProgress(kTrials);
  const Vector step = expandReducedVector(reducedStep);
  const std::vector<HomPoint> base = euclideanNet(m_surface);
  // The caller sees this floor too; it keeps the damping limit in applyFitStep from shrinking to
  // nothing.
  if (std::abs(d2max) < 1e-8) d2max = 1e-8;
  const double scale = std::sqrt(d2max);

  double best = f0;
  double bestStep = 0;
  double upper = std::numeric_limits<double>::max();
  double t = t0;
  double ratio = 0;
  bool done = false;
  std::vector<double> steps;
  std::vector<double> values;
  const bool checkFolds = m_surface.fitOptions.checkAfterFit;
  for (int trial = 0;;) {
    // Leaving here still runs the code after the loop, so a stopped search ends on the best step
    // so far.
    if (!m_surface.stepProgress()) break;
    applyFitStep(base, step, t, scale);
    // Each projection starts from the parameters of the best trial so far, so savedUv must be
    // filled before the call.
    for (CDataPoint& point : points.points()) point.uv = point.savedUv;
    projectPoints(m_surface, points, 10);
    const LineSearch sums = objective(points, normalWeight);
    const bool folded = checkFolds && (m_surface.isSurface() ? isControlNetFolded(m_surface)
                                                             : isControlPolygonFolded(m_surface));
    if (done) {
      trial = kTrials;
    } else if (folded) {
      // A fold is never accepted: the trial is only an upper bound.
      upper = t;
      t *= 0.25;
    } else if (50 * f0 > sums.f || 50 * p0 > sums.p) {
      // The actual change over the one the slope predicts. At the minimum of a parabola it is 0.5:
      // f0 = 10, slope = -4, t = 1 and a sum of 8 give -2 / -4. The loop stops once it lies
      // between 0.3 and 0.7.
      ratio = (sums.f - f0 + sums.p - p0) / (t * slope);
      steps.push_back(t);
      values.push_back(sums.f);
      if (sums.f < best || sums.p < p0) {
        best = sums.f;
        bestStep = t;
        for (CDataPoint& point : points.points()) point.savedUv = point.uv;
      }
      if (steps.size() == 1) {
        t = quadraticStepEstimate(f0, slope, sums.f, t, upper);
      } else {
        // Slots 0 and 1 are the samples the cubic uses. A later trial that beats either replaces
        // the larger; one that beats neither sends t back to the better step and ends the search.
        const int larger = values[1] > values[0] ? 1 : 0;
        const int other = 1 - larger;
        bool estimate = true;
        if (steps.size() > 2) {
          if (sums.f < values[0] || sums.f < values[1]) {
            values[larger] = sums.f;
            steps[larger] = t;
            best = sums.f;
          } else {
            t = steps[other];
            done = true;
            estimate = false;
          }
        }
        if (estimate) {
          t = cubicStepEstimate(f0, slope, values, steps, 2, upper);
          if (std::abs(t - steps[other]) < 1e-6) done = true;
        }
      }
    } else {
      // Both sums have grown to at least fifty times their start, so the trial only bounds the
      // step from above.
      upper = t;
      t *= 0.33;
    }
    ++trial;
    if (!((ratio < 0.3 || ratio > 0.7) && t > 1e-10 && trial < kTrials)) break;
  }

  // The net still holds the last trial, which need not be the best. With bestStep = 0 this puts
  // the starting points back.
  applyFitStep(base, step, bestStep, scale);
  for (CDataPoint& point : points.points()) point.uv = point.savedUv;
  refreshDistances(m_surface, points);
  result = objective(points, normalWeight);
  return bestStep;
}

// Fits f0 + g * x + a2 * x² through ft at t and returns its minimum. For f0 = 10, g = -4, t = 2
// and ft = 10, a2 = 2 and the step is 1. A parabola without a minimum, or with one beyond `upper`,
// gives a quarter of t.
double quadraticStepEstimate(double f0, double g, double ft, double t, double upper) {
  const double a2 = (ft - t * g - f0) / std::max(std::numeric_limits<double>::min(), t * t);
  if (std::abs(a2) > kEpsilon && a2 > 0 && -g / (2 * a2) <= upper) return -g / (2 * a2);
  return 0.25 * t;
}

// Solves for the cubic with value f0 and slope g at 0 that passes through the two samples, then
// takes a root of its derivative. For f0 = 2, g = -3 and the values 4 and 20 at 2 and 3 it is x³ -
// 3x + 2, with roots 1 and -1, and 1 is returned. Equal steps make the system singular and halve
// t2, as does having no root inside the range.
double cubicStepEstimate(double f0, double g, const std::vector<double>& values,
                         const std::vector<double>& steps, int n, double upper) {
  const double t1 = steps[n - 2];
  const double t2 = steps[n - 1];
  Matrix system(4, 4);
  const double rows[4][4] = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {1, t1, t1 * t1, t1 * t1 * t1}, {1, t2, t2 * t2, t2 * t2 * t2}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) system(r, c) = rows[r][c];
  }
  if (!system.factorize(Matrix::OnSingular::Stop, 2.2e-16)) return 0.5 * t2;
  const Vector a = system.solve(Vector{f0, g, values[n - 2], values[n - 1]});
  const auto cubic = [&](double x) { return a[0] + x * (a[1] + x * (a[2] + x * a[3])); };
  const double q = std::sqrt(std::max(0.0, 4 * (a[2] * a[2] - 3 * a[1] * a[3])));
  const double e = std::max(kEpsilon, 6 * a[3]);
  const double r1 = (q - 2 * a[2]) / e;
  const double r2 = (-2 * a[2] - q) / e;
  if (r1 > 0 && r1 < upper && (r2 <= 0 || cubic(r2) > cubic(r1))) return r1;
  if (r2 > 0 && r2 < upper) return r2;
  return 0.5 * t2;
}

namespace {

bool isFixedByConstraints(const NurbsSurf& surface, int i, int j) {
  ConstraintAssembly assembly(surface);
  assembly.assemble();
  return assembly.isFixed(i, j);
}

}  // namespace

void addInLineConstraint(NurbsSurf& surface, int i, int j, const Vector& direction) {
  i = wrapIndex(i, surface.getNumCtrlPtsU());
  j = wrapIndex(j, surface.getNumCtrlPtsV());
  // A point that is already fixed has no freedom left for a line to restrict.
  if (isFixedByConstraints(surface, i, j)) return;
  const Vector present = surface.getCtrlPt(i, j);
  surface.addConstraint(std::make_unique<CIJSingleConstraint>(surface, i, j, present, direction,
                                                              CIJSingleConstraint::inLine));
}

// Pins the point where it is now. It does not look for an earlier constraint, so callers check
// first where a second one matters.
void addFixedConstraint(NurbsSurf& surface, int i, int j) {
  i = wrapIndex(i, surface.getNumCtrlPtsU());
  j = wrapIndex(j, surface.getNumCtrlPtsV());
  const Vector present = surface.getCtrlPt(i, j);
  surface.addConstraint(std::make_unique<CIJSingleConstraint>(surface, i, j, present, present,
                                                              CIJSingleConstraint::fixed));
}

void fixBoundaryCtrlPts(NurbsSurf& surface) {
  // One assembly serves for the whole ring, where a test per point would assemble all constraints
  // each time.
  ConstraintAssembly assembly(surface);
  assembly.assemble();
  const int numU = surface.getNumCtrlPtsU();
  const int numV = surface.getNumCtrlPtsV();
  std::vector<std::pair<int, int>> ring;
  if (surface.isSurface()) {
    for (int i = 0; i < numU; ++i) ring.insert(ring.end(), {{i, 0}, {i, numV - 1}});
    // Starts at 1 and stops before the last row because the corners are already in the ring.
    for (int j = 1; j + 1 < numV; ++j) ring.insert(ring.end(), {{0, j}, {numU - 1, j}});
  } else {
    ring = {{0, 0}, {numU - 1, 0}};
  }
  for (const auto& [i, j] : ring) {
    if (!assembly.isFixed(i, j)) addFixedConstraint(surface, i, j);
  }
}

bool refineKnotsForFit(NurbsSurf& surface, const CDataPointSubset& points, double tolerance,
                       bool refineU, bool refineV, int maxInsertions) {
  // The middles of the worst spans of one direction, the worst first; equal maxima count once.
  const auto worstSpans = [&](int dir) {
    const knots& along = surface.knotsOf(dir);
    const int p = along.degree();
    const int spans = std::max(along.lastIndex() - p + 1, 0);
    // -1 marks a span without data points; it cannot exceed the squared tolerance, so such a span
    // is not split.
    std::vector<double> largest(spans, -1);
    for (const CDataPoint& point : points.points()) {
      double x = dir == kDirU ? point.uv[0] : (point.uv.size() > 1 ? point.uv[1] : 0);
      const int span = along.findSpan(x) - p;
      if (span >= 0 && span < spans) largest[span] = std::max(largest[span], point.dist2);
    }
    // The squared distance is the key, so reading backwards gives the worst first. With a
    // tolerance of 0.1, spans at 0.04, 0.005 and 0.09 yield the middle of the third, then of the
    // first.
    std::map<double, double> middles;
    for (int a = 0; a < spans; ++a) {
      if (largest[a] > tolerance * tolerance && !middles.contains(largest[a]))
        middles[largest[a]] = 0.5 * (along.knotAt(a + p) + along.knotAt(a + p + 1));
    }
    std::vector<double> result;
    for (auto it = middles.rbegin(); it != middles.rend() && int(result.size()) < maxInsertions;
         ++it)
      result.push_back(it->second);
    return result;
  };
  // Both lists are complete before the first insertion, as new knots would renumber the spans.
  // maxInsertions applies to each direction separately.
  const std::vector<double> inU = refineU ? worstSpans(kDirU) : std::vector<double>{};
  const std::vector<double> inV =
      refineV && surface.isSurface() ? worstSpans(kDirV) : std::vector<double>{};
  bool inserted = false;
  for (const double x : inU) inserted |= insertKnotAt(surface, x, 1, kDirU) > 0;
  for (const double x : inV) inserted |= insertKnotAt(surface, x, 1, kDirV) > 0;
  return inserted;
}

}  // namespace iTorv
