/*
 * Turns sides and parameter lines of a surface into curves, and fits a side to a given curve.
 * Fixing one parameter collapses the control net to a single row; the functions for sides take
 * that parameter from the start or end of its range. Snapping goes the other way: it finds the
 * side, projects points of it onto the curve, interpolates the feet on the side's own knots and
 * writes the resulting control points back into the net.
 */
#include "kernel/nurbs/construction/iso_curves.h"

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/offset_curves.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/spline/sampling.h"

using iTorv::NurbsSurf;

namespace {

// The parameter that is constant along a side hardly varies over the curve's feet on the surface,
// so the direction of smaller spread is the fixed one; a tie gives u. With deviations of 0.3 in u
// and 0.01 in v, and a mean v of 0.97 on [0, 1], the answer is the side where v ends.
BoundaryPosition sideNearestTo(const NurbsSurf& surface, const NurbsSurf& curve) {
  CDataPointList samples;
  sampleCurvePoints(samples, 200, curve);
  CDataPointSubset feet(samples);
  assignStartParams(surface, feet, 2, 2, false);
  projectPoints(surface, feet, 10);

  std::array<ValueStatistics, 2> spread;
  for (const CDataPoint& foot : samples) {
    for (const int dir : {kDirU, kDirV}) spread[dir].add(foot.uv[dir]);
  }
  const int fixed =
      spread[kDirU].standardDeviation() > spread[kDirV].standardDeviation() ? kDirV : kDirU;
  return sideOf(fixed, spread[fixed].mean() > surface.getRange(fixed).at(0.5));
}

}  // namespace

namespace iTorv {

std::unique_ptr<NurbsSurf> extractIsoCurve(const NurbsSurf& surface, double t,
                                           IsoDirection direction) {
  if (direction != kAlongU && (direction != kAlongV || surface.isCurve())) return nullptr;
  const int fixed = direction == kAlongU ? kDirV : kDirU;
  const knots& across = surface.knotsOf(fixed);
  const int span = across.findSpan(t);
  const knots::BasisValues basis = across.basisFunctions(span, t);

  auto curve = std::make_unique<NurbsSurf>(surface.knotsOf(1 - fixed));
  // Only degree + 1 rows have a basis value at t that can differ from zero: with degree 3 and span
  // 5 these are rows 2 to 5. The sum runs over homogeneous points, which keeps rational surfaces
  // exact.
  for (int i = 0; i < curve->getNumCtrlPtsU(); ++i) {
    HomPoint sum;
    for (int k = 0; k <= across.degree(); ++k) {
      sum += basis[k] * surface.ctrlPtAlong(fixed, span - across.degree() + k, i);
    }
    curve->ctrlPt(i) = sum;
  }
  return curve;
}

std::unique_ptr<CCONS> getBoundaryCurve(const NurbsSurf& surface, BoundaryPosition side) {
  if (!isSide(side)) {
    logfile::diagnostics() << "unknown boundaryposition!\n";
    return nullptr;
  }
  const auto outline = makeDomainOutline(surface);
  // Leg 3 ends at outline point 4, so the outline has to repeat its first corner.
  const int leg = side == uvSouth ? 0 : side == uvEast ? 1 : side == uvNorth ? 2 : 3;
  return std::make_unique<CCONS>(
      makeNurbsLine(outline->getCtrlPt(leg), outline->getCtrlPt(leg + 1)), &surface);
}

std::unique_ptr<NurbsSurf> surfaceAtBoundary(const NurbsSurf& surface, BoundaryPosition side,
                                             double a, double b) {
  if (!isSide(side)) return nullptr;
  const int fixed = fixedDirection(side);
  const double value = surface.getRange(fixed).at(isAtEnd(side) ? 1 : 0);
  return offsetIsoCurve(surface, fixed == kDirU ? kAlongV : kAlongU, value, a, b);
}

}  // namespace iTorv

std::unique_ptr<NurbsSurf> getBoundaryIsoCurve(const NurbsSurf& surface, BoundaryPosition side) {
  if (!isSide(side)) return nullptr;
  if (surface.isCurve() && side == uvSouth) return std::make_unique<NurbsSurf>(surface);
  const int fixed = fixedDirection(side);
  const knots& across = surface.knotsOf(fixed);
  auto curve = extractIsoCurve(surface, across.range().at(isAtEnd(side) ? 1 : 0),
                               fixed == kDirU ? kAlongV : kAlongU);
  if (!curve) return nullptr;

  const int line = isAtEnd(side) ? across.getNumCtrlPts() - 1 : 0;
  // On the side where u ends in a net of five by four points, `line` is 4, and a constraint on (4,
  // 2) becomes one on (2, 0) of the curve. Other kinds of constraint are not carried over.
  for (const auto& constraint : surface.constraints()) {
    const auto* single = dynamic_cast<const CIJSingleConstraint*>(constraint.get());
    if (!single || (fixed == kDirU ? single->i : single->j) != line) continue;
    auto copy = std::make_unique<CIJSingleConstraint>(*single);
    copy->i = fixed == kDirU ? single->j : single->i;
    copy->j = 0;
    curve->addConstraint(std::move(copy));
  }
  return curve;
}

bool snapBoundaryToCurve(NurbsSurf& surface, const NurbsSurf& curve) {
  if (surface.isCurve() || !curve.isComplete()) return false;
  const BoundaryPosition side = sideNearestTo(surface, curve);
  const auto boundary = getBoundaryIsoCurve(surface, side);
  const knots& along = boundary->uKnots();
  const Vector targets = along.isCyclic() ? along.getGrevilleAbscissae() : along.getBasisMaxima();

  CDataPointList points;
  for (int i = 0; i < along.getNumCtrlPts(); ++i) {
    points.emplace_back(boundary->evalPoint(targets[i]));
  }
  CDataPointSubset feet(points);
  assignStartParams(curve, feet, 4, 1, false);
  projectPoints(curve, feet, 10);
  for (int i = 0; i < points.count(); ++i) {
    // The projected parameter is read before the point is replaced. The new point pairs the place
    // on the curve with the side's own parameter, where the interpolation has to reach it; `feet`
    // refers to these same points.
    points[i] = CDataPoint(curve.evalPoint(points[i].uv[0]), Vector(targets[i], 0));
  }
  const auto snapped = interpolatePoints(along, feet);
  if (!snapped) return false;

  const int line = isAtEnd(side) ? -1 : 0;
  for (int i = 0; i < points.count(); ++i) {
    (fixedDirection(side) == kDirU ? surface.ctrlPt(line, i) : surface.ctrlPt(i, line)) =
        snapped->ctrlPt(i);
  }
  return true;
}
