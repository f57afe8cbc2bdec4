/*
 * Evaluates points and derivatives by summing homogeneous control points over one knot span per
 * direction and dividing by the weight at the end. `evalPoint` and `computeDerivatives` take
 * stored parameters. `evalDerivatives` and `pointAt` first map reversed parameters to stored ones;
 * the former then mends poles and flat corners and finally flips signs. The mending helpers call
 * `computeDerivatives`, not `evalDerivatives`, so they see the plain surface and cannot recurse.
 */
#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/geometry/quadrature.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace iTorv {
namespace {

using HomDerivTable = std::array<std::array<HomPoint, kMaxDerivOrder + 1>, kMaxDerivOrder + 1>;

// Needs a row for each order up to `kMaxDerivOrder`; a missing one would be zero and silently drop
// terms in `divideByWeight`.
constexpr int kBinomial[kMaxDerivOrder + 1][kMaxDerivOrder + 1] = {
    {1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};

inline void addScaled(HomPoint& sum, double factor, const HomPoint& point) {
  sum = {sum[0] + factor * point[0], sum[1] + factor * point[1], sum[2] + factor * point[2],
         sum[3] + factor * point[3]};
}

// The control points of one row, summed with the basis values of the u span that begins at `first`.
inline HomPoint sumOverRow(const NurbsSurf& surface, int first, int row,
                           const knots::BasisValues& basis) {
  const int count = surface.getNumCtrlPtsU();
  // The points of a row are contiguous, so the row is looked up once. In a cyclic direction a span
  // may run past the last point and go on at the first, which the wrapping below handles.
  const HomPoint* points = &surface.ctrlPt(0, row);
  HomPoint sum;
  for (int r = 0; r <= surface.getDegreeU(); ++r) {
    addScaled(sum, basis[r], points[wrapIndex(first + r, count)]);
  }
  return sum;
}

// Looks only at the points that carry this span. The comparison is exact, so even slight
// differences in weight go through the full quotient rule.
bool hasEqualWeights(const NurbsSurf& surface, int firstU, int firstV) {
  const double weight = surface.ctrlPt(firstU, firstV)[3];
  for (int s = 0; s <= surface.getDegreeV(); ++s) {
    for (int r = 0; r <= surface.getDegreeU(); ++r) {
      if (surface.ctrlPt(firstU + r, firstV + s)[3] != weight) return false;
    }
  }
  return true;
}

// Leibniz's rule for A = w S, solved for the derivatives of S. Under a constant weight its further
// terms would only be rounding noise, which would bend a straight line.
DerivTable divideByWeight(const HomDerivTable& hom, int orderU, int orderV, bool constantWeight) {
  DerivTable table;
  for (int k = 0; k <= orderU; ++k) {
    // Only derivatives up to a total order are filled in: for order 2 that includes [1][1] but not
    // [2][1].
    for (int l = 0; l <= std::min(orderV, orderU - k); ++l) {
      Vec3d rest(hom[k][l].data());
      for (int i = 0; i <= k && !constantWeight; ++i) {
        // The pair i = j = 0 is the term being solved for, so it is left out. The others use
        // entries that the ascending loops have already finished. For k = 1, l = 0 with A = 4, w =
        // 2, Au = 6 and wu = 1, S is 2 and Su is (6 - 1 * 2) / 2 = 2.
        for (int j = i == 0 ? 1 : 0; j <= l; ++j) {
          rest -= kBinomial[k][i] * kBinomial[l][j] * hom[i][j][3] * table[k - i][l - j];
        }
      }
      table[k][l] = rest / hom[0][0][3];
    }
  }
  return table;
}

// Beside the pole at v = v0, Su is (v - v0) Suv to first order.
void replaceDerivativeAlongPole(const NurbsSurf& surface, double u, double v, DerivTable& table) {
  for (const BoundaryPosition side : surface.boundaryPositions()) {
    const int dir = fixedDirection(side);
    const knots& across = surface.knotsOf(dir);
    const double t = dir == kDirU ? u : v;
    // Acts only on the pole itself, not near it; a cyclic direction has no end there.
    if (across.isCyclic() || (isAtEnd(side) ? t < across.end() : t > across.start())) continue;
    // The twist needs order 2, which the caller's table may not have.
    const Vec3d twist = surface.computeDerivatives(2, u, v)[1][1];
    (dir == kDirU ? table[0][1] : table[1][0]) = isAtEnd(side) ? -twist : twist;
  }
}

// Where Su and Sv are parallel in a corner, a point just inside has a normal.
void stepOutOfFlatCorner(const NurbsSurf& surface, int order, double u, double v,
                         DerivTable& table) {
  const auto inwards = [](double t, const Interval& range) {
    return t == range.start ? 1e-6 : t == range.end ? -1e-6 : 0;
  };
  const double du = inwards(u, surface.uKnots().range());
  const double dv = inwards(v, surface.vKnots().range());
  // Both steps are nonzero only in a corner; along an edge the table stays as it is.
  if (du == 0 || dv == 0 || !isCollinear(table[1][0], table[0][1])) return;
  // The whole table is taken from the inner point, position included.
  table = surface.computeDerivatives(order, u + du, v + dv);
  if (isCollinear(table[1][0], table[0][1])) logfile::diagnostics() << "u,v still Collinear!\n";
}

}  // namespace

Vector NurbsSurf::evalPoint(double u, double v) const {
  const int spanU = uKnots().findSpan(u);
  const int firstU = spanU - getDegreeU();
  const knots::BasisValues basisU = uKnots().basisFunctions(spanU, u);
  if (getDegreeV() == 0) return euclidean(sumOverRow(*this, firstU, 0, basisU));

  const int spanV = vKnots().findSpan(v);
  const knots::BasisValues basisV = vKnots().basisFunctions(spanV, v);
  HomPoint sum;
  for (int s = 0; s <= getDegreeV(); ++s) {
    // The row index may pass the last one in a cyclic direction; `ctrlPt` wraps it.
    addScaled(sum, basisV[s], sumOverRow(*this, firstU, spanV - getDegreeV() + s, basisU));
  }
  return euclidean(sum);
}

DerivTable NurbsSurf::computeDerivatives(int order, double u, double v) const {
  order = std::clamp(order, 0, kMaxDerivOrder);
  // A curve has no derivatives in v, so only l = 0 is computed.
  const int orderV = getDegreeV() == 0 ? 0 : order;
  const int spanU = uKnots().findSpan(u);
  const int spanV = vKnots().findSpan(v);
  const int firstU = spanU - getDegreeU();
  const int firstV = spanV - getDegreeV();
  const knots::BasisDerivs basisU = uKnots().basisFunctionDerivs(spanU, order, u);
  const knots::BasisDerivs basisV = vKnots().basisFunctionDerivs(spanV, orderV, v);

  HomDerivTable hom;
  for (int s = 0; s <= getDegreeV(); ++s) {
    for (int k = 0; k <= order; ++k) {
      // Each row is summed once per u derivative and then reused for all v derivatives.
      const HomPoint row = sumOverRow(*this, firstU, firstV + s, basisU[k]);
      for (int l = 0; l <= std::min(orderV, order - k); ++l)
        addScaled(hom[k][l], basisV[l][s], row);
    }
  }
  return divideByWeight(hom, order, orderV, hasEqualWeights(*this, firstU, firstV));
}

Vector NurbsSurf::getNormal(double u, double v) const {
  const DerivTable table = computeDerivatives(1, u, v);
  return Vector(cross(table[1][0], table[0][1])).normalized();
}

Vector NurbsSurf::getUnitTangent(double t) const {
  constexpr double kStep = 1e-4;
  const auto direction = [this](double x) {
    return Vector(computeDerivatives(1, x, 0)[1][0]).normalized();
  };
  const knots& k = uKnots();
  const double x = k.wrapParam(t);
  const bool isInner = x > k.start() + knots::kTolerance && x < k.end() - knots::kTolerance;
  // An inner knot as multiple as the degree allows a corner; for degree 1 that is any simple inner
  // knot. Elsewhere one evaluation is enough. Sides along (1, 0) and (0, 1) give about (0.707,
  // 0.707).
  if (!isInner || k.getMultiplicityOf(x) != k.degree()) return direction(x);
  return (direction(x - kStep) + direction(x + kStep)).normalized();
}

double NurbsSurf::spanLength(double a, double b, int nodes) const {
  // Integrates the speed |C'(t)|. Quadrature converges best where that is smooth, so intervals are
  // best kept within one knot span.
  return integrate([this](double t) { return computeDerivatives(1, t, 0)[1][0].length(); }, a, b,
                   nodes);
}

void NurbsSurf::mapReversedParams(double& u, double& v) const {
  if (isReversed(kDirU)) u = mirrorInRange(u, uKnots().range());
  if (isReversed(kDirV)) v = mirrorInRange(v, vKnots().range());
}

DerivTable NurbsSurf::evalDerivatives(int order, double u, double v) const {
  mapReversedParams(u, v);
  DerivTable table = computeDerivatives(order, u, v);
  if (order > 0 && getDegreeV() > 0) {
    // Poles come first, so that a corner on a recorded pole has a usable direction before the test
    // for parallel derivatives.
    replaceDerivativeAlongPole(*this, u, v, table);
    stepOutOfFlatCorner(*this, order, u, v, table);
  }
  for (const int dir : {kDirU, kDirV}) {
    // Comes last, since the helpers above work in stored directions. Reversing u flips Su and Suv
    // but not Suu; with both reversed, Suv is flipped twice and keeps its sign.
    if (isReversed(dir)) negateOddDerivatives(table, dir);
  }
  return table;
}

Vector NurbsSurf::pointAt(double u, double v) const {
  mapReversedParams(u, v);
  return evalPoint(u, v);
}

void NurbsSurf::getPointAndNormal(double u, double v, Vector& point, Vector& normal) const {
  const DerivTable table = evalDerivatives(1, u, v);
  point = table[0][0];
  // Reversing one direction turns this normal over, reversing both leaves it.
  normal = cross(table[1][0], table[0][1]).normalized();
}

}  // namespace iTorv
