/*
 * Turns a curve into a NURBS curve by two routes. The interpolating route facets the input,
 * interpolates the facet points, measures the gaps between them and adds points where the
 * interpolant strays, until it fits or stops paying off. The approximating route fits samples by
 * least squares and pulls the fit towards the input; it serves callers directly and steps in when
 * interpolation of a curve without kinks misses its bound. Surfaces reduce to the first route: one
 * side is re-interpolated and iso-curves across it are lofted on its knots.
 */
#include "kernel/nurbs/approximation/re_interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/approximation/curve_towards_curve.h"
#include "kernel/nurbs/approximation/smoothing.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/reshape/sub_curve.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kKinkCosine = 0.6427876096865394;  // cos 50°

bool cancelled(const CProgressFeature* progress) { return progress && !progress->stepProgress(); }

// How many turns of more than 50° the polyline of the points makes.
int countKinks(const CDataPointList& points) {
  int kinks = 0;
  for (int i = 1; i + 1 < points.count(); ++i) {
    const Vector before = (points[i].Point - points[i - 1].Point).normalized();
    const Vector after = (points[i + 1].Point - points[i].Point).normalized();
    // Both directions have unit length, so the dot product is the cosine of the turn: a right
    // angle gives 0 and counts, a turn of 30° gives 0.87 and does not.
    if (dot(before, after) < kKinkCosine) ++kinks;
  }
  return kinks;
}

// The two attempts differ in one flag of the interpolation only. The polyline of the points is
// dumped when the first fails, and a null from the second goes to the caller.
std::unique_ptr<NurbsSurf> interpolateAll(CDataPointList& points, int degree, bool closed) {
  auto curve = interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, true, closed);
  if (!curve) {
    logfile::dumpGeometry("result-useBaseCurve-fail.out", polylineCurve(points, false).get());
    curve = interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, false, closed);
  }
  return curve;
}

// `refine` holds indices of facet intervals. A set keeps them unique and ascending, which the
// insertion loop in `reInterpolate` relies on when it shifts them.
struct PassResult {
  ValueStatistics statistics;
  std::set<int> refine;
};

// The distances of the curve from the interpolant at m - 1 samples in each facet interval.
PassResult measure(const CParametricGeometry& curve, const NurbsSurf& fitted,
                   const MK::List<double>& params, int samplesPerInterval, double dTol) {
  PassResult pass;
  double s = fitted.getStartU();
  const int m = samplesPerInterval;
  // The interval ends are interpolated points, so only the inside is sampled: m = 4 gives the
  // parameters at 1/4, 1/2 and 3/4. The foot `s` of one sample starts the projection of the next,
  // which suits samples taken in order along the curve.
  for (int o = 0; o + 1 < params.count(); ++o) {
    for (int j = 1; j < m; ++j) {
      const double t = (1 - double(j) / m) * params[o] + (double(j) / m) * params[o + 1];
      const Vector point = Vector(curve.pointAt(t).toVertex<float>());
      const double w = projectPointOnCurve(fitted, point, s);
      pass.statistics.add(w);
      if (w <= dTol) continue;
      // A miss marks its own interval and the two after it, as far as they exist. With ten
      // parameters a miss in interval 4 marks 4, 5 and 6, and one in interval 8, the last, marks
      // only 8.
      for (int next = o; next <= o + 2 && next + 1 < params.count(); ++next)
        pass.refine.insert(next);
    }
  }
  return pass;
}

}  // namespace

std::unique_ptr<NurbsSurf> reInterpolate(const CParametricGeometry& curve, double dTol, int degree,
                                         bool checkDeviation, const CProgressFeature* progress,
                                         CurveCorrespondence* correspondence) {
  if (curve.isSurface()) {
    return reInterpolateSurface(curve, dTol, degree, checkDeviation, progress, correspondence);
  }
  // Counts the refinements after the first fit, so up to six interpolations are made with the
  // check and exactly one without it.
  const int maxPasses = checkDeviation ? 5 : 0;
  if (cancelled(progress)) return nullptr;
  const auto* spline = asNurbsSurf(&curve);
  FacetOptions facets;
  facets.dTol = 2 * dTol;
  facets.maxStepsPerSpan = 10000;
  facets.rangeOnly = spline && spline->getDegreeU() == 1;
  MK::List<double> params = facetCurve(curve, facets);
  const bool closed = curve.isClosed();
  // The interpolation is told that the curve is closed, so a last point that falls on the first
  // would be a duplicate and is dropped.
  if (closed && params.count() > 1 &&
      distanceBetween(curve.pointAt(params[0]), curve.pointAt(params.back())) < 2 * dTol) {
    params.pop_back();
  }
  CDataPointList points;
  for (const double t : params) points.append(CDataPoint(curve.pointAt(t), Vector{t, 0}));
  const int kinks = points.count() >= 3 ? countKinks(points) : 0;
  if (kinks > 0) {
    // From here on the wider value decides both which intervals are refined and whether the result
    // is accepted; the facets above were still made with the caller's value. The fallback below
    // runs only without kinks, so its own factor 2.5 never multiplies this one.
    dTol *= 2.5;
    if (logfile::isLogging()) {
      logfile::diagnostics() << "reInterpolate::curve has " << kinks
                             << " kinks > 50 deg(non g1 points),increasing dTol  \n";
    }
  }

  double bestMean = std::numeric_limits<double>::max();
  std::unique_ptr<NurbsSurf> kept;
  PassResult pass;
  for (int round = 0;; ++round) {
    if (cancelled(progress)) return nullptr;
    auto fitted = interpolateAll(points, degree, closed);
    if (cancelled(progress)) return nullptr;
    if (!fitted) return nullptr;
    pass = PassResult{};
    if (checkDeviation) {
      // Curves with kinks are sampled more densely: for degree 3, seven samples in each interval
      // instead of three.
      pass = measure(curve, *fitted, params, kinks > 0 ? 2 * degree + 2 : degree + 1, dTol);
    }
    // Without samples the mean is the largest double. The single fit of an unchecked run is still
    // kept, because nothing has been kept before it.
    const double mean =
        pass.statistics.count > 0 ? pass.statistics.mean() : std::numeric_limits<double>::max();
    if (!(kept && bestMean < mean)) kept = std::move(fitted);

    int shift = 0;
    // Each insertion moves the later intervals up by one. For the marks 2 and 5 the first new
    // point goes after index 2, so the old interval 5 is found at index 6.
    for (const int o : pass.refine) {
      const int at = o + shift;
      if (at + 1 >= params.count()) continue;
      const double t = 0.5 * (params[at] + params[at + 1]);
      params.InsertAfter(t, at);
      // `params` already holds the new entry but `points` does not, so `at` and `at + 1` still
      // name the old neighbours here. The uv value is halved separately because it is what the
      // correspondence reports as the parameter on the new curve.
      CDataPoint point(curve.pointAt(t),
                       Vector{0.5 * (points[at].uv[0] + points[at + 1].uv[0]), 0});
      points.InsertAfter(point, at);
      ++shift;
    }
    bestMean = std::min(bestMean, mean);
    // Another round needs a new point, a round left and a mean error below ten times the best so
    // far. With a best mean of 0.01, a round that ends at 0.12 stops the loop, since more points
    // are then making the interpolant worse.
    if (!(shift > 0 && round < maxPasses && mean < 10 * bestMean)) break;
  }

  const bool within = !checkDeviation || pass.statistics.maximum < 1.02 * dTol;
  if (kept && within) {
    if (correspondence && params.count() == points.count()) {
      for (int i = 0; i < params.count(); ++i) {
        correspondence->inputParams.Add(params[i]);
        correspondence->newParams.Add(points[i].uv[0]);
      }
    }
  } else if (kinks == 0 && params.count() < 1000) {
    // The least-squares route replaces the interpolant only if it yields a curve; otherwise the
    // best interpolant is returned although it missed the bound. The correspondence stays unfilled
    // on this branch.
    ApproximationOptions options;
    options.improve = checkDeviation;
    if (auto approximated = lengthCheckedApproximation(&curve, 2.5 * dTol, degree, options)) {
      kept = std::move(approximated);
      logfile::dumpGeometry("reApprox.out", kept.get());
    }
  }
  return kept;
}

// The side at the start of v is re-interpolated and lends its knots to the result. One section
// along v is then taken for each of its Greville points. A correspondence therefore relates
// parameters of that side only.
std::unique_ptr<NurbsSurf> reInterpolateSurface(const CParametricGeometry& surface, double dTol,
                                                int degree, bool checkDeviation,
                                                const CProgressFeature* progress,
                                                CurveCorrespondence* correspondence) {
  const auto* spline = asNurbsSurf(&surface);
  if (!spline) return nullptr;
  const auto side = iTorv::extractIsoCurve(*spline, spline->vKnots().start(), kAlongU);
  if (!side) return nullptr;
  const auto curve = reInterpolate(*side, dTol, degree, checkDeviation, progress, correspondence);
  if (!curve) return nullptr;
  const Vector greville = curve->uKnots().getGrevilleAbscissae();
  OwnedNurbsList sections;
  std::vector<const NurbsSurf*> views;
  const int count = std::min(greville.size(), curve->getNumCtrlPtsU());
  for (int i = 0; i < count; ++i) {
    const Vector q = curve->pointAt(greville[i]);
    // The new side is parametrised differently from the old one, so its Greville value cannot be
    // used on the input surface. The point is projected back onto the old side, and the foot `s`
    // is where the section is cut.
    double s = closestLegParam(*side, q);
    projectPointOnCurve(*side, q, s);
    sections.push_back(iTorv::extractIsoCurve(*spline, s, kAlongV));
    if (!sections.back()) return nullptr;
    views.push_back(sections.back().get());
  }
  // The sections run along v, so the loft direction carries the side's knots; the swap brings them
  // back to u.
  auto result = interpolateCurvesSparse(views, Vector(greville.data(), count), curve->uKnots());
  if (result) result->swapUV();
  return result;
}

std::unique_ptr<NurbsSurf> approximateCurve(const CParametricGeometry* curve, double dTol,
                                            int degree, const ApproximationOptions& options,
                                            bool* succeeded, CurveCorrespondence* correspondence) {
  if (!curve) return nullptr;
  if (correspondence) *correspondence = {};
  CDataPointList points;
  const auto* spline = asNurbsSurf(curve);
  const bool closed = curve->isClosed();
  // A polyline is described completely by its corners, so these are fitted instead of samples
  // along its legs.
  if (spline && spline->getDegreeU() == 1) {
    for (int i = 0; i < spline->getNumCtrlPtsU(); ++i)
      points.append(CDataPoint(spline->getCtrlPt(i), Vector{0, 0}));
  } else {
    MK::List<double> params;
    // A curve of length 100 with `dTol` 0.01 is cut into steps of 0.02, which makes about 5000
    // intervals.
    arcLengthSampleParams(*curve, 2 * dTol, params);
    for (int i = 0; i < params.count(); ++i) {
      const bool last = i + 1 == params.count();
      // On a closed curve the last sample repeats the first.
      if (last && closed) break;
      CDataPoint point(curve->pointAt(params[i]), Vector{params[i], 0});
      const Vector tangent = curve->getTangent(params[i]);
      if (options.withTangents && (last || tangent.norm() > 1e-6)) point.Tangent = tangent;
      points.append(point);
    }
  }

  std::unique_ptr<NurbsSurf> result;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const double tolerance = attempt == 0 ? dTol : dTol / 5;
    // The strict fit aims far below the tolerance, at a fifteenth of it and at most 0.5: for
    // `dTol` 0.15 that is 0.01, and 0.002 on the second attempt. The loose one allows 0.225 and
    // 0.045.
    const double h = options.loose ? 1.5 * tolerance : std::min(0.5, std::max(0.0, tolerance / 15));
    // Each attempt fits its own copy, so nothing the first fit does to the points reaches the
    // second.
    CDataPointList fitPoints = points;
    result = fitCurveWithBoundaryConstraints(fitPoints, closed, h, degree, !options.improve);
    // This return leaves `succeeded` as it is, so a caller that sets `improve` to false must not
    // read an answer from it.
    if (!options.improve || !result) return result;
    // A straight line with two control points has nothing between its ends that could bend. For
    // degree 3 the loop raises it twice, to four control points.
    if (result->getDegreeU() == 1 && result->getNumCtrlPtsU() == 2) {
      for (int k = 1; k < degree; ++k) iTorv::elevateDegree(*result, kDirU);
    }
    if (iTorv::approximateCurveByCurve(*result, *curve, tolerance, nullptr, true, true,
                                       options.uniformKnots, options.fixEnds, false, 2500, false,
                                       false) &&
        (options.loose || !iTorv::isControlNetSpiked(*result))) {
      if (succeeded) *succeeded = true;
      // Free ends may have moved past or short of the input's ends. The feet of those ends give
      // the range to keep, and if they coincide or come in the wrong order the curve stays uncut.
      if (!result->uKnots().isCyclic() && !options.fixEnds) {
        double a = result->getStartU();
        double b = result->getEndU();
        projectPointOnCurve(*result, curve->getStartPoint(), a);
        projectPointOnCurve(*result, curve->getEndPoint(), b);
        if (a < b) {
          if (auto cut = iTorv::subCurve(*result, a, b)) result = std::move(cut);
        }
      }
      return result;
    }
    if (succeeded) *succeeded = false;
  }
  return result;
}

std::unique_ptr<NurbsSurf> lengthCheckedApproximation(const CParametricGeometry* curve, double dTol,
                                                      int degree,
                                                      const ApproximationOptions& options,
                                                      bool* succeeded,
                                                      CurveCorrespondence* correspondence) {
  if (!curve) return nullptr;
  const double length = curve->approxLength();
  auto result = approximateCurve(curve, dTol, degree, options, succeeded, correspondence);
  // Without `improve` the first fit is returned with its length unchecked.
  if (!options.improve || !result) return result;
  // For a curve of length 100 the result must measure 85 to 115, which rules out one that loops or
  // skips a part.
  const auto fits = [&](const NurbsSurf& candidate) {
    const double l = candidate.approxLength();
    return l >= 0.85 * length && l <= 1.15 * length;
  };
  if (fits(*result)) return result;
  logfile::diagnostics() << "Length of Curves do not match. " << length << " "
                         << result->approxLength() << '\n';
  // The retry starts at a fifth of the tolerance, and the second attempt inside `approximateCurve`
  // goes down to a twenty-fifth. The loose setting is dropped, so spikes are refused this time.
  ApproximationOptions tighter = options;
  tighter.loose = false;
  result = approximateCurve(curve, dTol / 5, degree, tighter, succeeded, correspondence);
  if (result && fits(*result)) return result;
  logfile::diagnostics() << " lNew not Reached at second stage, returning NULL lNew="
                         << (result ? result->approxLength() : 0) << "current l=" << length << '\n';
  return nullptr;
}

namespace {

// The Greville abscissae come from the knots of another curve with the same parameter, such as the
// uv curve. Those outside the range are dropped, and the two range ends are added in any case.
std::unique_ptr<NurbsSurf> interpolateAt(const CParametricGeometry& curve, const knots& along,
                                         const Interval& range, int degree) {
  std::vector<double> params{range.start, range.end};
  // A range of no length gets a tiny margin, so that an abscissa differing from it by rounding
  // still counts as inside.
  const double slack = range.end - range.start > 0 ? 0 : 1.1e-15;
  for (const double g : along.getGrevilleAbscissae()) {
    if (g >= range.start - slack && g <= range.end + slack) params.push_back(g);
  }
  std::ranges::sort(params);
  // Clamped knots repeat the range ends, and sorting brings equal values together for removal. A
  // single cubic span over [0, 1] gives 0, 0, 1/3, 2/3, 1, 1 and leaves four parameters.
  params.erase(std::unique(params.begin(), params.end()), params.end());
  CDataPointList points;
  for (const double t : params) points.append(CDataPoint(curve.pointAt(t), Vector{t, 0}));
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, true,
                        curve.isClosed());
}

}  // namespace

// `dTol` and `checkDeviation` matter only for the last case; the two others interpolate once and
// measure nothing.
std::unique_ptr<NurbsSurf> reInterpolateOnGreville(const CParametricGeometry& curve, double dTol,
                                                   int degree, bool checkDeviation) {
  if (const auto* spline = asNurbsSurf(&curve)) return interpolateAtGreville(*spline, degree);
  if (const auto* onSurface = dynamic_cast<const CCONS*>(&curve)) {
    if (const NurbsSurf* uv = asNurbsSurf(onSurface->getUVCurve())) {
      return interpolateAt(curve, uv->uKnots(), uv->getRange(kDirU), degree);
    }
  }
  return reInterpolate(curve, dTol, degree, checkDeviation);
}
