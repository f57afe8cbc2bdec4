/*
 * Pulls a curve onto a target curve in rounds: move the control points, measure the distances,
 * halve the knot spans that are too far off. `refineCurveTowards` moves them by interpolating
 * projected points, `tierToCurveApprox` by a robust fit to samples, keeping the best state to fall
 * back on; `approximateCurveByCurve` chooses between them and may compare lengths. The projections
 * carry their parameter from one sample to the next, so samples are visited in order, and both
 * curves should run in the same direction.
 */
#include "kernel/nurbs/approximation/curve_towards_curve.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/refinement.h"

namespace iTorv {
namespace {

// Projects the curve point at t onto the target from s, which follows the foot. Where the two
// tangents there disagree, the projection started on the wrong stretch: it is searched for anew.
double projectOnto(const CParametricGeometry& target, const NurbsSurf& curve, double t, double& s) {
  const Vector point = curve.pointAt(t);
  double distance = projectPointOnCurve(target, point, s);
  // A right angle passes; only opposed tangents trigger the new search. The parameter it returns
  // is a start value, so the projection is repeated from there, and its result is taken without
  // another tangent test.
  if (dot(curve.getTangent(t), target.getTangent(s)) < 0) {
    s = closestCurveParam(target, point, 1.0);
    distance = projectPointOnCurve(target, point, s);
  }
  return distance;
}

// The middles of the given spans, taken from the knots before any of them is inserted, go in.
void halveSpans(NurbsSurf& curve, const std::set<int>& spans, MK::List<double>* inserted) {
  std::vector<double> middles;
  for (const int k : spans) {
    // Inserting in span 2 would make the old span 5 number 6, so indices are no use once the first
    // knot is in.
    middles.push_back(0.5 * (curve.uKnots().knotAt(k) + curve.uKnots().knotAt(k + 1)));
  }
  for (const double x : middles) {
    insertKnotAt(curve, x, 1, kDirU);
    if (inserted) inserted->Add(x);
  }
}

int spanOf(const NurbsSurf& curve, double t) { return curve.uKnots().findSpan(t); }

// The knots with `inner` values evenly between each two neighbours.
Vector samplesBetweenKnots(const NurbsSurf& curve, int inner) {
  return refineVector(curve.uKnots().getDistinctKnots(), inner);
}

// Knots evenly spread over the curve's range, as many as it has.
void makeKnotsUniform(NurbsSurf& curve) {
  const int p = curve.getDegreeU();
  if (curve.getLastIndexU() <= p) return;
  const knots& old = curve.uKnots();
  curve.replaceKnots(
      kDirU, knots(old.lastIndex(), p, curve.getStartU(), curve.getEndU(), old.endCondition()));
  curve.resetConstraints();
}

// The points of the target that the curve is fitted to: the feet of samples between the curve's
// knots, and with `dense` the target sampled along its length and between those samples too.
// `covered` is the part of the target's range that they reach; returns their distances.
ValueStatistics sampleTowards(const NurbsSurf& curve, const CParametricGeometry& target,
                              double tolerance, bool dense, CDataPointList& points,
                              Interval& covered) {
  const int p = curve.getDegreeU();
  ValueStatistics statistics;
  const Vector samples = samplesBetweenKnots(curve, 4 * p);
  double s = target.getStartU();
  points.clear();
  // Starts as a sliver about the beginning of the target's range, which therefore belongs to the
  // result wherever the feet lie. A sliver that never grew is below the limit in
  // `approximateCurveByCurve` and skips the length check.
  covered = Interval(s - 4.4e-16, s + 4.4e-16);
  if (dense) {
    MK::List<double> params;
    arcLengthSampleParams(target, 2 * tolerance, params);
    double u = 0;
    for (const double x : params) {
      // These points come from the target and are given their parameter on the curve, the reverse
      // of the samples below; they catch stretches of the target that no foot reaches. Their
      // distances stay out of the statistics.
      CDataPoint point(target.pointAt(x));
      projectPointOnCurve(curve, point.Point, u);
      point.uv = Vector{u, 0};
      points.append(point);
    }
  }
  for (int i = 0; i < samples.size(); ++i) {
    if (dense && i > 0 && p > 1) {
      const double lo = std::min(samples[i - 1], samples[i]);
      const double hi = std::max(samples[i - 1], samples[i]);
      for (int k = 1; k < p; ++k) {
        const double f = double(k) / (p - 1);
        const double c = (1 - f) * lo + f * hi;
        statistics.add(projectPointOnCurve(target, curve.pointAt(c), s));
        covered.include(s);
        points.append(CDataPoint(target.pointAt(s), Vector{c, 0}));
      }
    }
    statistics.add(projectOnto(target, curve, samples[i], s));
    covered.include(s);
    CDataPoint point(target.pointAt(s), Vector{samples[i], 0});
    if (curve.isSurface()) {
      point.uvMode = CDataPoint::kUvOnLine;
      point.uvLockDir = {0, 1};
    }
    points.append(point);
  }
  return statistics;
}

// A robust fit of the curve to the points, its ends kept where asked; the first round lets no
// parameter follow, and `dense` adds a second-order pass.
void fitToSamples(NurbsSurf& curve, CDataPointList& points, int round, bool fixEnds, bool dense) {
  const bool isSurf = curve.isSurface();
  const CDataPointSubset all(points);
  projectPoints(curve, all, 20);
  ConstrainedFit fit(curve);
  curve.fitOptions.robustFit = true;
  curve.fitOptions.robustScale = 5.0;
  if (!curve.isClosed() && fixEnds) {
    addFixedConstraint(curve, 0, 0);
    addFixedConstraint(curve, -1, 0);
  }
  FitSolverOptions options;
  options.maxIterations = isSurf ? 25 : 5;
  options.correction = round == 0 ? 0 : 1;
  options.normalWeight = 1.0;
  solveConstrainedNurbsFit(fit, all, options);
  if (dense) {
    options.maxIterations = isSurf ? 25 : 35;
    options.correction = 2;
    solveConstrainedNurbsFit(fit, all, options);
  }
}

// The spans where a point stays farther than twice the tolerance, or where none does but some
// stay beyond it, those; `statistics` takes the points' distances.
std::set<int> spansBeyond(const NurbsSurf& curve, const CDataPointList& points, double tolerance,
                          ValueStatistics& statistics) {
  statistics.reset();
  std::set<int> spans;
  for (const CDataPoint& point : points) {
    // Distances are compared squared: at tolerance 0.1 the bound is 0.04, a distance of 0.2. With
    // a worst point at 0.15 this pass marks nothing and the one below marks whatever exceeds 0.1,
    // so knots go first to where the error is largest.
    if (point.dist2 > 4 * tolerance * tolerance) spans.insert(spanOf(curve, point.uv[0]));
    statistics.add(std::sqrt(point.dist2));
  }
  if (statistics.maximum > tolerance && spans.empty() && !points.empty()) {
    for (const CDataPoint& point : points) {
      if (point.dist2 > tolerance * tolerance) spans.insert(spanOf(curve, point.uv[0]));
    }
  }
  return spans;
}

}  // namespace

bool interpolateTowards(NurbsSurf& curve, const CParametricGeometry& target, double s0,
                        bool atBasisMaxima, bool sameParametrisation) {
  const Vector params =
      atBasisMaxima ? curve.uKnots().getBasisMaxima() : curve.uKnots().getGrevilleAbscissae();
  CDataPointList points;
  ValueStatistics statistics;
  double s = s0;
  const int count = std::min(params.size(), curve.getNumCtrlPtsU());
  for (int i = 0; i < count; ++i) {
    // With a shared parametrisation each projection starts at the curve's own parameter; otherwise
    // it starts at the previous foot.
    if (sameParametrisation) s = params[i];
    statistics.add(projectPointOnCurve(target, curve.pointAt(params[i]), s));
    points.append(CDataPoint(target.pointAt(s), Vector{params[i], 0}));
  }
  logfile::diagnostics() << "dStat before ipol=" << statistics.maximum << '\n';
  const auto interpolated = interpolatePoints(curve.uKnots(), CDataPointSubset(points));
  // Tested before a control point changes, so a failure leaves the curve as it was.
  if (!interpolated || !interpolated->healthy() || interpolated->ctrlNet().empty()) {
    logfile::diagnostics() << "Interpolation to a new curve failed.\n";
    return false;
  }
  for (int j = 0; j < curve.getNumCtrlPtsU(); ++j) {
    curve.setHomCtrlPt(j, 0, interpolated->ctrlPt(j));
  }
  return true;
}

bool refineCurveTowards(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                        MK::List<double>* inserted, bool adaptive, bool simplified) {
  const double s0 = closestCurveParam(target, curve.getStartPoint(), 1.0);
  logfile::diagnostics() << "bIsSimplifed=" << (simplified ? 1 : 0) << '\n';
  const NurbsSurf* targetSpline = asNurbsSurf(&target);
  for (int round = 0;; ++round) {
    interpolateTowards(curve, target, s0, false, simplified);
    if (!adaptive) return true;
    ValueStatistics statistics;
    std::set<int> spans;
    const int p = curve.getDegreeU();
    double s = s0;
    for (const double t : samplesBetweenKnots(curve, simplified ? 2 * p : p)) {
      const double d = projectPointOnCurve(target, curve.pointAt(t), s);
      statistics.add(d);
      // Round 0 marks nothing: the curve has just moved for the first time, and round 1 repeats
      // the interpolation from its new position before any knot is spent.
      if (round > 0 && d > 1.2 * tolerance) spans.insert(spanOf(curve, t));
    }
    if (simplified && targetSpline) {
      // The target's own control points must be met too.
      double start = curve.getStartU();
      // The other direction of the test: a curve may lie close to the target everywhere and still
      // skip a stretch that only the target's own points reveal. `start` ends at the foot on the
      // curve, whose span is then marked.
      for (const double g : targetSpline->uKnots().getGrevilleAbscissae()) {
        const double d = projectPointOnCurve(curve, target.pointAt(g), start);
        statistics.add(d);
        if (round > 0 && d > 1.2 * tolerance) spans.insert(spanOf(curve, start));
      }
    }
    logfile::diagnostics() << round << " dStat=" << statistics << '\n';
    // Spans are marked only beyond 1.2 times the tolerance, so from round 1 on a maximum of 0.11
    // at tolerance 0.1 is accepted, while in round 0 it leads to another round.
    if (tolerance > statistics.maximum || (round > 0 && spans.empty())) return true;
    if (round == 10) return false;
    halveSpans(curve, spans, inserted);
    if (!(statistics.maximum > tolerance)) return false;
  }
}

bool tierToCurveApprox(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                       Interval& covered, MK::List<double>* inserted, bool iterate,
                       bool uniformKnots, bool fixEnds, int maxCtrlPts, bool dense) {
  const double tolCheck = 1.2 * tolerance;
  std::optional<NurbsSurf> best;
  ValueStatistics bestStatistics;
  MK::List<double> savedKnots;
  CDataPointList points;
  // The curve and the list of inserted knots are saved together; a restored curve would otherwise
  // come with knots it does not have.
  const auto keepAsBest = [&](const ValueStatistics& statistics) {
    best = curve;
    bestStatistics = statistics;
    if (inserted) savedKnots = *inserted;
  };
  const auto restoreBest = [&] {
    if (best) curve.copyFrom(*best);
    if (inserted) *inserted = savedKnots;
  };

  for (int round = 0;; ++round) {
    if (uniformKnots) makeKnotsUniform(curve);
    ValueStatistics statistics = sampleTowards(curve, target, tolerance, dense, points, covered);
    logfile::diagnostics() << "tierToCurveApprox::dStat =" << statistics << '\n';
    // Judges the fit of the round before; in round 0 it is the given curve, which comes back
    // without a fit if it is close enough already.
    if (isWithinDeviation(target, curve, tolCheck, points)) return true;
    if (curve.getNumCtrlPtsU() > maxCtrlPts) {
      restoreBest();
      return false;
    }
    if (!best) keepAsBest(statistics);

    fitToSamples(curve, points, round, fixEnds, dense);
    std::ofstream generation;
    if (logfile::openDebugStream(generation, "generation-" + std::to_string(round) + ".out")) {
      curve.write(generation);
      generation << '\n';
    }
    const std::set<int> spans = spansBeyond(curve, points, tolerance, statistics);
    // The one fit stays in the curve; it has not been checked, so the answer is false.
    if (!iterate) return false;

    // The better state is saved before its spans are halved, so it matches its statistics. A worse
    // round is tolerated until both figures exceed 1.5 times the best: against a maximum of 0.2
    // and a mean of 0.04, 0.35 with 0.05 goes on, 0.35 with 0.07 stops.
    if (bestStatistics.maximum > statistics.maximum) {
      keepAsBest(statistics);
    } else if (statistics.maximum > 1.5 * bestStatistics.maximum &&
               statistics.mean() > 1.5 * bestStatistics.mean()) {
      logfile::diagnostics() << "emergency break in tear to Curve, error is increasing . max="
                             << bestStatistics.maximum << " mean= " << bestStatistics.mean()
                             << " tol = " << tolerance << '\n';
      restoreBest();
      return false;
    }
    // Rounds 0 to 5 may halve. Where the maximum is within tolerance no knot is added, and the
    // next round's check at the top decides.
    if (round < 6 && statistics.maximum > tolerance) halveSpans(curve, spans, inserted);
    if (round >= 6) {
      // Round 6 holds the seventh and last fit. The best state is put back first, so the verdict
      // is on the curve the caller receives; the points serve only for their parameters.
      restoreBest();
      return isWithinDeviation(target, curve, tolCheck, points);
    }
  }
}

bool approximateCurveByCurve(NurbsSurf& curve, const CParametricGeometry& target, double tolerance,
                             MK::List<double>* inserted, bool tear, bool iterate, bool uniformKnots,
                             bool fixEnds, bool checkLength, int maxCtrlPts, bool dense,
                             bool simplified) {
  // Only the tear route widens this interval; after the other it is still empty and the length
  // check is skipped.
  Interval covered(0, 0);
  const bool result =
      tear ? tierToCurveApprox(curve, target, tolerance, covered, inserted, iterate, uniformKnots,
                               fixEnds, maxCtrlPts, dense)
           : refineCurveTowards(curve, target, tolerance, inserted, iterate, simplified);
  if (!checkLength || covered.end - covered.start < 2.2e-15) return result;
  const double targetLength = arcLengthBetween(target, covered.start, covered.end);
  const double length = curve.approxLength();
  // A target stretch of 10 accepts lengths from 8.5 to 11.5. A mismatch turns success into
  // failure, but a match never does the reverse.
  const Interval band(0.85 * targetLength, 1.15 * targetLength);
  const bool matches = band.end - band.start < 2.2e-15 ? std::abs(length - band.start) <= 1.1e-15
                                                       : length >= band.start && length <= band.end;
  if (!matches) {
    logfile::diagnostics() << "Length of Curves (tier to Curve) do not match." << targetLength
                           << " " << length << '\n';
    return false;
  }
  return result;
}

}  // namespace iTorv

bool isWithinDeviation(const CParametricGeometry& target, const CParametricGeometry& curve,
                       double tolerance, const CDataPointList& points) {
  if (points.count() < 2) return true;
  double s = closestCurveParam(target, curve.getStartPoint(), 1.0);
  for (int j = 1; j < points.count(); ++j) {
    for (int k = 1; k <= 5; ++k) {
      // Tests five places strictly between neighbours, from 1/6 to 5/6 of the way, where a fit to
      // the points themselves is free to swing out.
      const double c = (1 - k / 6.0) * points[j - 1].uv[0] + (k / 6.0) * points[j].uv[0];
      const Vector point = curve.pointAt(c);
      double distance = projectPointOnCurve(target, point, s);
      if (dot(curve.getTangent(c), target.getTangent(s)) < 0) {
        // As in `projectOnto`, a foot on an opposed stretch is given up for a fresh search;
        // without it a close curve could fail.
        s = closestCurveParam(target, point, 1.0);
        distance = projectPointOnCurve(target, point, s);
      }
      if (distance > tolerance) return false;
    }
  }
  return true;
}

bool arcLengthSampleParams(const CParametricGeometry& curve, double step,
                           MK::List<double>& params) {
  const CArcLengthParametrisation table(curve, -1);
  // Keeps a zero or negative step from reaching the division.
  const double h = std::max(1e-6, step);
  // Length 1 at step 0.3 gives ceil(3.33) = 4 intervals and 5 parameters, both ends included.
  const int m = std::clamp(static_cast<int>(std::ceil(table.total() / h)), 2, 10000);
  const int before = params.count();
  for (int i = 0; i <= m; ++i) params.Add(table.getParameter(i * (1.0 / m)));
  return params.count() > before;
}
