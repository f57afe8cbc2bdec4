/*
 * Turns the constraints of one surface into sparse linear equations on the change of its control
 * net. `assemble` empties the lists and calls each constraint's `addEquations`, which calls back
 * into the row builders here. Some builders write coefficients straight from control point indices
 * and a direction; those for a side or a knot first evaluate the stored surface or its basis
 * functions, so their rows belong to the shape at the time of the call. The order of calls
 * matters: plane and fixing rows are left out for a point that was fixed earlier, but rows
 * appended before that stay.
 */
#include "kernel/nurbs/fitting/constraint_assembly.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"

namespace iTorv {
namespace {

int wrapIfCyclic(int index, const knots& along, int count) {
  return along.isCyclic() ? wrapIndex(index, count) : index;
}

// The parameters of the side's samples: the Greville abscissae along it, at the side's value.
struct SideSamples {
  bool alongU = true;  // the side runs along u (south, north)
  double across = 0;   // the constant parameter
  Vector params;       // along the side
};

// The direction whose parameter is constant on the side picks both knot vectors: a side with v
// fixed takes `across` from an end of the v knots and its samples from the u knots.
SideSamples samplesOf(const NurbsSurf& surface, BoundaryPosition side) {
  SideSamples samples;
  samples.alongU = fixedDirection(side) == kDirV;
  const knots& fixedKnots = surface.knotsOf(fixedDirection(side));
  samples.across = isAtEnd(side) ? fixedKnots.end() : fixedKnots.start();
  samples.params = surface.knotsOf(samples.alongU ? kDirU : kDirV).getGrevilleAbscissae();
  return samples;
}

Vector unitOrZero(Vector v) {
  const double length = v.norm();
  // The lower bound on the divisor keeps a zero vector zero; dividing it by its own length would
  // give NaN.
  v.divideBy(std::max(length, 2.2e-16));
  return v;
}

}  // namespace

// On a curve this returns before it writes `sv` and `n`, so the caller's values stay in them.
void frameAt(const NurbsSurf& surface, double u, double v, Vector& su, Vector& sv, Vector& n) {
  const DerivTable table = surface.computeDerivatives(1, u, v);
  su = table[1][0];
  if (!surface.isSurface()) return;
  sv = table[0][1];
  n = cross(su, sv).normalized();
}

void unitFrameAt(const NurbsSurf& surface, double u, double v, Vector& su, Vector& sv, Vector& n) {
  frameAt(surface, u, v, su, sv, n);
  su = su.normalized();
  if (!surface.isSurface()) return;
  sv = sv.normalized();
  n = cross(su, sv).normalized();
}

namespace {

// The surface at one sample of a side: its first derivatives, its unit normal, and the basis
// functions of the spans the sample lies in with their first derivatives.
struct SidePoint {
  Vector su, sv, n;
  int spanU = 0;
  int spanV = 0;
  knots::BasisDerivs bu;
  knots::BasisDerivs bv;
};

// Needs a surface, not a curve, because the rows built from the point use `n` and `sv`.
// `addEpsG1Rows` and `addNormalRows` branch off for curves before they come here.
SidePoint sidePointAt(const NurbsSurf& surface, const SideSamples& samples, double g) {
  // Not const: findSpan may move them into the knots' range.
  double u = samples.alongU ? g : samples.across;
  double v = samples.alongU ? samples.across : g;
  SidePoint point;
  frameAt(surface, u, v, point.su, point.sv, point.n);
  point.n = unitOrZero(point.n);
  // Both spans are found before the basis functions are evaluated, so that these see the
  // parameters as `findSpan` left them.
  point.spanU = surface.uKnots().findSpan(u);
  point.spanV = surface.vKnots().findSpan(v);
  point.bu = surface.uKnots().basisFunctionDerivs(point.spanU, 1, u);
  point.bv = surface.vKnots().basisFunctionDerivs(point.spanV, 1, v);
  return point;
}

// n · S_v (with `derivInV`, else n · S_u) at the point, as a row over the polynomial control points
// of its span; the right-hand side is left at zero.
CSparseLinearEquation normalTimesDerivative(const ConstraintAssembly& assembly,
                                            const SidePoint& point, bool derivInV) {
  const NurbsSurf& surface = assembly.surface();
  const int pu = surface.uKnots().degree();
  const int pv = surface.vKnots().degree();
  CSparseLinearEquation equation;
  for (int a = 0; a <= pu; ++a) {
    for (int b = 0; b <= pv; ++b) {
      const double basis =
          derivInV ? point.bu[0][a] * point.bv[1][b] : point.bu[1][a] * point.bv[0][b];
      for (int c = 0; c < 3; ++c) {
        // `bu[0]` holds values and `bu[1]` first derivatives for the functions spanU - pu to
        // spanU. With pu = 3 and spanU = 5 the control points are 2 to 5. In a cyclic direction
        // some of these indices wrap, hence `add`: two functions may fall on the same unknown.
        const int index = assembly.unknownIndex(point.spanU - pu + a, point.spanV - pv + b, c);
        if (index >= 0) equation.row.add(index, point.n[c] * basis);
      }
    }
  }
  return equation;
}

}  // namespace

void ConstraintAssembly::assemble() {
  m_rows.clear();
  m_fixed.RemoveAll();
  const auto& constraints = m_surface.constraints();
  // Only the first region constraint is moved to the front. When there is none, `region` equals
  // `end()` and the loop below visits every constraint.
  const auto region = std::ranges::find_if(
      constraints, [](const auto& c) { return c->kind() == ConstraintKind::IJRegion; });
  // The region goes first, so that the points which it fixes get no further rows from the others.
  if (region != constraints.end()) (*region)->addEquations(*this);
  for (auto it = constraints.begin(); it != constraints.end(); ++it) {
    if (it != region) (*it)->addEquations(*this);
  }
}

// Wrapping comes before the range check, so an index past the end is rejected only in a direction
// that is not cyclic. With numU = 5, coordinate y of point (2, 1) is 4 * (2 + 1 * 5) + 1 = 29, and
// 29 / 4 = 7 gives back the linear index used in `m_fixed`.
int ConstraintAssembly::unknownIndex(int i, int j, int c) const {
  i = wrapIfCyclic(i, m_surface.uKnots(), numU());
  j = wrapIfCyclic(j, m_surface.vKnots(), numV());
  if (i < 0 || i >= numU() || j < 0 || j >= numV() || c < 0 || c > 3) return -1;
  return 4 * (i + j * numU()) + c;
}

bool ConstraintAssembly::isFixed(int i, int j) const {
  const int index = unknownIndex(i, j, 0);
  return index >= 0 && m_fixed.contains(index / 4);
}

void ConstraintAssembly::markCtrlPtFixed(int i, int j) {
  const int index = unknownIndex(i, j, 0);
  if (index >= 0 && !m_fixed.contains(index / 4)) m_fixed.Add(index / 4);
}

void ConstraintAssembly::appendRow(CSparseLinearEquation row) { m_rows.push_back(std::move(row)); }

bool ConstraintAssembly::setCell(CSparseNumericVector<double>& row, int i, int j, int c,
                                 double value) const {
  const int index = unknownIndex(i, j, c);
  if (index < 0) return false;
  row.set(index, value);
  return true;
}

// `n` is used at the length given, so `rhs` scales with it. Components that a shorter `n` lacks
// count as zero.
void ConstraintAssembly::addPlaneRow(int i, int j, const Vector& n, double rhs) {
  if (unknownIndex(i, j, 0) < 0 || isFixed(i, j)) return;
  CSparseLinearEquation equation;
  for (int c = 0; c < 3; ++c) setCell(equation.row, i, j, c, c < n.size() ? n[c] : 0);
  equation.rhs = rhs;
  appendRow(std::move(equation));
}

// The point is marked only after its three rows are in. A corner shared by two fixed sides
// therefore gets its rows from the first side and none from the second.
void ConstraintAssembly::addFixPointRows(int i, int j) {
  if (unknownIndex(i, j, 0) < 0 || isFixed(i, j)) return;
  for (int c = 0; c < 3; ++c) {
    CSparseLinearEquation equation;
    setCell(equation.row, i, j, c, 1.0);
    appendRow(std::move(equation));
  }
  markCtrlPtFixed(i, j);
}

void ConstraintAssembly::addFixRowRows(int j) {
  for (int i = 0; i < numU(); ++i) addFixPointRows(i, j);
}

void ConstraintAssembly::addFixColumnRows(int i) {
  for (int j = 0; j < numV(); ++j) addFixPointRows(i, j);
}

// Two planes through the point, both containing `t`, leave it one degree of freedom. `t` need not
// have unit length, since both normals are normalised here.
void ConstraintAssembly::addLineRows(int i, int j, const Vector& t) {
  const Vector o1 = orthogonalVector(t).normalized();
  const Vector o2 = cross(t, o1).normalized();
  addPlaneRow(i, j, o1);
  addPlaneRow(i, j, o2);
}

void ConstraintAssembly::addSymmetryRows(int i, int j, int iIn, int jIn, const Vector& n) {
  if (unknownIndex(i, j, 0) < 0 || unknownIndex(iIn, jIn, 0) < 0) return;
  const Vec3d normal = n.toVertex();
  for (int k = 0; k < 3; ++k) {
    CSparseLinearEquation equation;
    setCell(equation.row, i, j, k, -1.0);
    for (int c = 0; c < 3; ++c) {
      // Entry (k, c) of I - n nᵀ. For n = (1, 0, 0) the row k = 0 reduces to -Δx = 0, which holds
      // x, and k = 1 gives Δy = Δy of the neighbour.
      const double m = (c == k ? 1.0 : 0.0) - normal[k] * normal[c];
      // The boundary point and its neighbour may be one point of a collapsed side.
      if (unknownIndex(iIn, jIn, c) == unknownIndex(i, j, c)) {
        // `set` would replace the -1 written above when c == k. Adding gives m - 1: for n = (1, 0,
        // 0) that is -1 for x, still held, and 0 for y, left free.
        equation.row.add(unknownIndex(i, j, c), m);
      } else {
        setCell(equation.row, iIn, jIn, c, m);
      }
    }
    appendRow(std::move(equation));
  }
}

void ConstraintAssembly::addTieRows(int i1, int j1, int i2, int j2) {
  if (unknownIndex(i1, j1, 0) < 0 || unknownIndex(i2, j2, 0) < 0) return;
  for (int c = 0; c < 3; ++c) {
    CSparseLinearEquation equation;
    setCell(equation.row, i1, j1, c, 1.0);
    setCell(equation.row, i2, j2, c, -1.0);
    appendRow(std::move(equation));
  }
}

void ConstraintAssembly::addRatioRows(int i1, int j1, int i2, int j2, int i3, int j3, double t) {
  if (unknownIndex(i1, j1, 0) < 0 || unknownIndex(i2, j2, 0) < 0 || unknownIndex(i3, j3, 0) < 0)
    return;
  for (int c = 0; c < 3; ++c) {
    CSparseLinearEquation equation;
    setCell(equation.row, i1, j1, c, 1.0);
    // With t = 0.25 the row reads ΔP1 - 0.75 ΔP2 - 0.25 ΔP3 = 0.
    setCell(equation.row, i2, j2, c, -(1 - t));
    setCell(equation.row, i3, j3, c, -t);
    appendRow(std::move(equation));
  }
}

void ConstraintAssembly::addWeightRow(int i, int j) {
  CSparseLinearEquation equation;
  if (setCell(equation.row, i, j, 3, 1.0)) appendRow(std::move(equation));
}

void ConstraintAssembly::addEpsG1Rows(BoundaryPosition side) {
  if (!m_surface.isSurface()) {
    const bool atEnd = side == uvEast;
    const double t = atEnd ? m_surface.uKnots().end() : m_surface.uKnots().start();
    const Vector tangent = Vector(m_surface.computeDerivatives(1, t, 0)[1][0]).normalized();
    // With the end point held, its neighbour may slide along the tangent without turning it. Any
    // side but `uvEast` counts as the start of the curve.
    addLineRows(atEnd ? numU() - 2 : 1, 0, tangent);
    return;
  }
  if (!isSide(side)) {
    logfile::diagnostics() << "invalid boundary position for fixg1\n";
    return;
  }
  const SideSamples samples = samplesOf(m_surface, side);
  for (const double g : samples.params) {
    const SidePoint point = sidePointAt(m_surface, samples, g);
    const Vector& crossDeriv = samples.alongU ? point.sv : point.su;
    CSparseLinearEquation equation = normalTimesDerivative(*this, point, samples.alongU);
    // The derivative after the change, S' + ΔS', must have no part along the present normal: n ·
    // ΔS' = -n · S'. The right-hand side takes out what the stored shape still has there.
    equation.rhs = -dot(crossDeriv, point.n);
    appendRow(std::move(equation));
  }
}

void ConstraintAssembly::addNormalRows(BoundaryPosition side) {
  if (!m_surface.isSurface()) return;
  if (!isSide(side)) {
    logfile::diagnostics() << "invalid boundary position for fixNormal\n";
    return;
  }
  const SideSamples samples = samplesOf(m_surface, side);
  for (const double g : samples.params) {
    const SidePoint point = sidePointAt(m_surface, samples, g);
    // First the derivative across the side, then the one along it.
    for (const bool derivInV : {samples.alongU, !samples.alongU})
      appendRow(normalTimesDerivative(*this, point, derivInV));
  }
}

void ConstraintAssembly::addNormalDirectionRows(BoundaryPosition side) {
  if (!m_surface.isSurface()) return;
  if (!isSide(side)) {
    logfile::diagnostics() << "invalid boundary position for fixNormal\n";
    return;
  }
  const SideSamples samples = samplesOf(m_surface, side);
  const bool alongU = samples.alongU;
  const int line = isAtEnd(side) ? (alongU ? numV() - 1 : numU() - 1) : 0;
  const int count = alongU ? numU() : numV();
  for (int s = 0; s < samples.params.size(); ++s) {
    // A cyclic side has one sample more than control points: its last repeats the first.
    if (s >= count) break;
    const double g = samples.params[s];
    Vector a, b, n;
    unitFrameAt(m_surface, alongU ? g : samples.across, alongU ? samples.across : g, a, b, n);
    Vector across = alongU ? b : a;
    const Vector& along = alongU ? a : b;
    // Removes the part of the cross direction that lies along the side, so that a slide along the
    // side stays allowed. The projection relies on `along` having unit length, which `unitFrameAt`
    // provides.
    across.addScaled(-dot(across, along), along);
    CSparseLinearEquation equation;
    for (int c = 0; c < 3; ++c) {
      if (alongU) {
        setCell(equation.row, s, line, c, across[c]);
      } else {
        setCell(equation.row, line, s, c, across[c]);
      }
    }
    appendRow(std::move(equation));
  }
}

void ConstraintAssembly::addKnotContinuityRows(int k, int r, bool inU) {
  const knots& along = m_surface.knotsOf(inU ? kDirU : kDirV);
  const int p = along.degree();
  const int last = along.lastIndexOfKnot(k);
  const int m = along.getMultiplicity(last);
  // The lowest derivative that may jump at a knot of multiplicity m. A simple knot of a cubic
  // gives q = 3, a double one q = 2. Outside 1 to p there is nothing to equate.
  const int q = p - m + 1;
  if (q < 1 || q > p) return;
  const knots::OneSided derivs = along.oneSidedBasisDerivs(last, q);
  for (int c = 0; c < 3; ++c) {
    CSparseLinearEquation equation;
    const auto addTerm = [&](int index, double value) {
      if (value == 0) return;
      const int unknown = inU ? unknownIndex(index, r, c) : unknownIndex(r, index, c);
      if (unknown >= 0) equation.row.add(unknown, value);
    };
    for (int t = 0; t <= p; ++t) {
      // The span left of the knot ends at index last - m, the one to its right starts at last. For
      // p = 3, m = 1 and last = 5, the left functions are 1 to 4 and the right ones 2 to 5; the
      // terms of the shared points 2 to 4 must add up in one row.
      addTerm(last - m - p + t, derivs.left[t]);
      addTerm(last - p + t, -derivs.right[t]);
    }
    appendRow(std::move(equation));
  }
}

}  // namespace iTorv
