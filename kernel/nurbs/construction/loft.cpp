/*
 * Builds a surface through a row of section curves, and a ruled band from a single curve. The
 * sections are copied and given common knots in u, so that interpolating their control points row
 * by row interpolates the curves themselves. One point of each section is threaded by a mid-curve,
 * which supplies the parameters and knots across the sections. For a closed surface the seam is
 * finally moved to the first section, and the parameters follow it.
 */
#include "kernel/nurbs/construction/loft.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/collocation.h"
#include "kernel/nurbs/construction/curve_loops.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/knot_merge.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/spline/sampling.h"

using iTorv::NurbsSurf;

namespace {

CDataPointList sectionPoints(ConstNurbsSpan sections, const LoftOptions& options) {
  CDataPointList points;
  for (const NurbsSurf* section : sections) {
    // After the merge the sections share one range, so the fraction means the same parameter on
    // each.
    points.emplace_back(section->evalPoint(section->getRange(kDirU).at(options.sectionFraction)));
  }
  return points;
}

// Its knots and the parameters that it gives the points become those across the sections.
std::unique_ptr<NurbsSurf> midCurve(CDataPointList& points, ConstNurbsSpan sections,
                                    const LoftOptions& options) {
  // This writes the parameters into `points`, from where the caller reads them once the curve is
  // accepted.
  auto curve = interpolPoints(CDataPointSubset(points), kChordLengthParams, options.degree,
                              options.refineOnBaseCurve, options.closed);
  const auto chords = polylineCurve(points, options.closed);
  if (!curve) {
    logfile::diagnostics() << "interpolation to mid-curve failed " << points.count() << " curves\n";
    logfile::dumpGeometry("midIpolFAil.out", chords.get());
    return nullptr;
  }
  const double length = arcLengthBetween(*curve, curve->getStartU(), curve->getEndU());
  const double target = getLengthU(*chords);
  // A curve much longer than the polyline through its points swings between them, and the surface
  // would do the same. With a polyline of length 10, a curve of 20 still passes and one of 21 is
  // refused.
  if (length <= 2 * target) return curve;

  logfile::diagnostics() << "interpolCurves::interpolation is oscillatory. len=" << length
                         << " target=" << target << '\n';
  std::vector<const NurbsSurf*> shown(sections.begin(), sections.end());
  shown.push_back(curve.get());
  logfile::dumpCurves("interpolCurves-osc.out", shown);
  return nullptr;
}

// A section that was given twice has one parameter and one row of control points.
std::unique_ptr<NurbsSurf> throughDistinctCurves(ConstNurbsSpan curves, const Vector& params,
                                                 const knots& across) {
  const auto repeats = [&](int i, int earlier) {
    const auto near = [](const auto& a, const auto& b) { return distanceBetween(a, b) < 1e-6; };
    return params[i] == params[earlier] &&
           std::ranges::equal(curves[i]->ctrlNet(), curves[earlier]->ctrlNet(), near);
  };
  std::vector<const NurbsSurf*> distinct;
  Vector distinctParams;
  for (int i = 0; i < params.size(); ++i) {
    // The comparison with the first section catches one that is repeated to close the row. The
    // mid-curve counts a repeated point once above degree 1, so its knots have room for just one
    // row; with both rows the count check of `interpolateCurvesSparse` would fail. Sections with
    // one parameter but different nets are both kept.
    if (i > 0 && (repeats(i, i - 1) || repeats(i, 0))) continue;
    distinct.push_back(curves[i]);
    distinctParams.append(params[i]);
  }
  return interpolateCurvesSparse(distinct, distinctParams, across);
}

}  // namespace

std::unique_ptr<NurbsSurf> interpolCurves(ConstNurbsSpan sections, const LoftOptions& options,
                                          Vector* params) {
  // Aligning and merging change curves in place, so they work on copies and the caller's sections
  // stay as they are.
  const OwnedNurbsList copies = copiesOf(sections);
  const auto curves = pointersTo(copies);
  if (curves.count() < 2) return nullptr;
  if (!options.closed && options.alignDirections) alignCurveDirections(curves);
  if (!mergeKnotsU(curves, KnotMerge::kClassic)) {
    logfile::diagnostics() << "merge all knots failed.\n";
    return nullptr;
  }

  CDataPointList points = sectionPoints(curves, options);
  const auto middle = midCurve(points, sections, options);
  if (!middle) return nullptr;
  Vector across;
  // One parameter for each section given, repeated ones included.
  for (const CDataPoint& point : points) across.append(point.uv[0]);
  auto surface = throughDistinctCurves(curves, across, middle->uKnots());
  if (!surface) {
    logfile::diagnostics() << "final curve interpolation failed.\n";
    return nullptr;
  }
  if (options.closed) {
    // The sections follow each other in v, but the seam is moved in u, hence the swap before and
    // after.
    surface->swapUV();
    setCyclicStart(*surface, across[0], options.removeSeamKnots);
    surface->swapUV();
    // Moving the seam shifts the range, so the parameters are brought back into it.
    for (double& t : across) t = surface->vKnots().wrapParam(t);
  }
  if (params) *params = std::move(across);
  return surface;
}

std::unique_ptr<NurbsSurf> interpolateCurvesSparse(ConstNurbsSpan curves, const Vector& params,
                                                   const knots& across) {
  const int count = across.getNumCtrlPts();
  if (across.degree() == 0 || std::ssize(curves) != count || params.size() != count) return nullptr;
  const int width = curves.front()->getNumCtrlPtsU();
  const int dimension = std::ranges::any_of(curves, &NurbsSurf::rational) ? 4 : 3;

  // Every coordinate of every column of the net is a system of its own, with the same matrix.
  std::vector<Vector> targets(width * dimension);
  for (const NurbsSurf* curve : curves) {
    if (curve->getNumCtrlPtsU() != width) return nullptr;
    for (int k = 0; k < std::ssize(targets); ++k) {
      // The index k combines control point and coordinate: with four coordinates, k = 9 is
      // coordinate 1 of control point 2. Each target vector gets one value from each curve, in the
      // order of `params`.
      targets[k].append(curve->ctrlPt(k / dimension)[k % dimension]);
    }
  }
  const auto columns = solveCollocation(collocationMatrix(across, params), targets, dimension);
  if (!columns) return nullptr;

  // The u knots of the first curve serve for all. Only the number of control points is checked, so
  // the caller must have merged the knots.
  auto surface = std::make_unique<NurbsSurf>(curves.front()->uKnots(), across);
  for (int k = 0; k < std::ssize(targets); ++k) {
    for (int j = 0; j < count; ++j) {
      surface->ctrlPt(k / dimension, j)[k % dimension] = (*columns)[k][j];
    }
  }
  return surface;
}

std::unique_ptr<NurbsSurf> extrudeCurveBand(const NurbsSurf* curve, const Vector& direction,
                                            double a, double b) {
  if (!curve) return nullptr;
  auto band =
      std::make_unique<NurbsSurf>(curve->uKnots(), knots(1, 1, 0, std::max(1e-6, std::abs(b - a))));
  // Row 0 lies at offset `b` and row 1 at `a`: for a = 0 and b = 5, v runs from 0 at offset 5 to 5
  // at the curve itself. Both rows keep the curve's weights, so a rational curve keeps its shape
  // across the band.
  for (int i = 0; i < curve->getNumCtrlPtsU(); ++i) {
    for (const int j : {0, 1}) {
      band->setCtrlPtXyzW(i, j, curve->getCtrlPt(i) + (j == 0 ? b : a) * direction,
                          curve->ctrlPt(i)[3]);
    }
  }
  return band;
}
