#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/base/data_point.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

struct CSparseLinearEquation;

namespace iTorv {

/// The derivatives of the surface point and its parameter derivatives with respect to one
/// unknown, by `FitSlot`.
using FitDerivs = std::array<Vec3d, 6>;
/// S, Su, Sv, Suu, Suv, Svv.
enum FitSlot { kS, kSu, kSv, kSuu, kSuv, kSvv };

/// What the fit sees of the surface at one parameter: the point, its parameter derivatives up to
/// the order asked, and their derivatives with respect to the reduced unknowns that are not zero
/// there.
struct FitSample {
  FitDerivs surface{};
  /// Reduced unknowns, ascending, whose derivatives follow in `derivs`.
  std::vector<int> columns;
  std::vector<FitDerivs> derivs;
};

/// What `ConstrainedFit::fitJacobian` works in: one for each thread that asks at once.
struct FitWorkspace {
  struct Support {
    int i = 0;
    int j = 0;
    double b[3][3]{};  // ∂^(k+l) (N_i N_j) / ∂u^k ∂v^l
  };
  std::vector<Support> support;
  std::array<double, 6> weightDerivs{};  // W and its derivatives, by slot
  FitSample sample;
  /// The unknowns that move the point, with their derivatives.
  std::vector<std::pair<int, FitDerivs>> touched;
  std::vector<int> columnOf;  // position in sample.columns, or -1
};

/// The constrained least-squares fit of one surface's control net (or of a curve's).
///
/// The constraints of the surface are linear equations on the change of the net. Unknowns that a
/// single equation holds are pinned, unknowns that none names are free, and the others move only
/// within the null space Z of their equations, found by a rank-revealing QR. The reduced unknowns
/// are the free ones, in ascending order, followed by one coefficient per column of Z: every
/// change of them keeps every constraint.
///
/// The basis is made once and kept: make a new fit, or call `dropBasis`, after the constraints or
/// the size of the net change. The fit holds its surface by reference and works on its stored
/// shape; one thread at a time, but for `fitJacobian` with a workspace of each thread's own.
class ConstrainedFit {
 public:
  explicit ConstrainedFit(NurbsSurf& surface) : m_surface(surface) {}

  NurbsSurf& surface() const { return m_surface; }

  /// Records the collapsed sides, ties the control points of a collapsed first or last row, and
  /// makes the basis. False when none could be made.
  bool prepareConstrainedFit();
  /// The basis Z, made from the constraints unless it is already there.
  const Matrix& computeConstraintBasis();
  void dropBasis() { m_basis.reset(); }
  bool hasBasis() const { return m_basis.has_value(); }

  /// 4 numU numV.
  int getNumUnknowns() const { return 4 * m_surface.getNumCtrlPtsU() * m_surface.getNumCtrlPtsV(); }
  /// The number of reduced unknowns.
  int getFitColumnCount() const;

  const std::vector<int>& pinnedUnknowns() const { return m_pinned; }
  const std::vector<int>& freeUnknowns() const { return m_free; }
  const std::vector<int>& basisUnknowns() const { return m_basisUnknowns; }
  /// 0 pinned, 1 free, 2 basis, for every unknown.
  const std::vector<int>& unknownClass() const { return m_class; }

  /// The change of every unknown that a reduced vector stands for.
  Vector expandReducedVector(const Vector& reduced) const;
  /// The net becomes `base` (Euclidean x, y, z, w at i + j numU) minus t times the full `step`.
  /// Weights stay at least 1e-4; with the surface's `robustFit`, a coordinate moves by not much
  /// more than `scale` times its `robustScale`.
  void applyFitStep(const std::vector<HomPoint>& base, const Vector& step, double t, double scale);

  /// The surface at (u, v) with its derivatives up to `order` (at most 2) and their derivatives
  /// with respect to the reduced unknowns. Needs the basis.
  const FitSample& fitJacobian(double u, double v, int order) {
    return fitJacobian(u, v, order, m_work);
  }
  /// The same in `work`, which it returns a part of; several threads may ask at once.
  const FitSample& fitJacobian(double u, double v, int order, FitWorkspace& work) const;

  struct LineSearch {
    double f = 0;  ///< Σ weight dist² at the accepted step.
    double p = 0;  ///< The normal term there.
  };
  /// Moves the net to y - t `reducedStep` for the step t that it accepts, and returns t: 0, with
  /// the net as it was, when none improved. Every point's `uv` starts from its `savedUv`, and
  /// ends, with `savedUv`, at the parameters of the best trial. `d2max` (raised to 1e-8) sets the
  /// scale of robust steps; `slope` is the derivative of f + p along the step at t = 0.
  double fitLineSearch(const Vector& reducedStep, double t0, const CDataPointSubset& points,
                       double f0, double& d2max, double slope, LineSearch& result,
                       double normalWeight, double p0);

  /// Σ weight dist², and b² Σ ((N·Su/|Su|)² + (N·Sv/|Sv|)²) over the points with a normal.
  LineSearch objective(const CDataPointSubset& points, double normalWeight) const;

 private:
  void evalForFit(int order, double u, double v, FitWorkspace& work) const;
  void tieCollapsedRows();
  /// Sorts the unknowns into pinned (by an equation of their own), free (in none) and basis
  /// unknowns; returns the equations left for the basis.
  std::vector<const CSparseLinearEquation*> classifyUnknowns(
      const std::vector<CSparseLinearEquation>& equations);
  /// Z, whose columns span the basis unknowns' moves that keep the equations; none when they
  /// cannot be factorised.
  std::optional<Matrix> nullSpaceOf(
      const std::vector<const CSparseLinearEquation*>& remaining) const;
  /// Pins the basis unknowns that no column of Z moves and numbers the rest.
  void keepMovedUnknowns(Matrix& basis);

  NurbsSurf& m_surface;
  std::optional<Matrix> m_basis;
  std::vector<int> m_pinned;
  std::vector<int> m_free;
  std::vector<int> m_basisUnknowns;
  std::vector<int> m_class;
  std::vector<int> m_basisRow;  // row of Z for every unknown, or -1

  FitWorkspace m_work;
};

/// The step length at the minimum of the parabola through f(0) = f0, f'(0) = g and f(t) = ft,
/// when it has one below `upper`; otherwise t / 4.
double quadraticStepEstimate(double f0, double g, double ft, double t, double upper);
/// The same for the cubic through f(0), f'(0) and the trials at steps[n - 2] and steps[n - 1];
/// half the last step where it has no suitable minimum.
double cubicStepEstimate(double f0, double g, const std::vector<double>& values,
                         const std::vector<double>& steps, int n, double upper);

/// Holds control point (i, j) on the line through it along `direction`, unless the constraints
/// fix it already. Indices wrap into the net, so -1 is the last.
void addInLineConstraint(NurbsSurf& surface, int i, int j, const Vector& direction);
/// Holds control point (i, j) where it is.
void addFixedConstraint(NurbsSurf& surface, int i, int j);
/// Holds every control point of the outer ring of a surface, or both ends of a curve, that the
/// constraints do not fix already.
void fixBoundaryCtrlPts(NurbsSurf& surface);
/// Inserts a knot in the middle of each of the (at most `maxInsertions`) spans in u and in v whose
/// points stay farthest beyond `tolerance`, the worst first. The points' `uv` and `dist2` must be
/// current. True when a knot went in; a fit of the surface needs a new basis then.
bool refineKnotsForFit(NurbsSurf& surface, const CDataPointSubset& points, double tolerance,
                       bool refineU, bool refineV, int maxInsertions);

}  // namespace iTorv
