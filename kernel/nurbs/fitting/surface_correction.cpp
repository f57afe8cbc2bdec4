/*
 * Bends a NURBS surface onto points: a radial-basis field interpolates their deviation vectors,
 * and the surface is rebuilt through its own samples moved by that field. `rbf3` thins the points,
 * builds the field and hands it to the refining loop `interpolGrid` or to the single fit
 * `singleStepApprox`; `interpolateShapeSet` builds from one set and tests on its overlap with
 * another. The points carry the shared state: projection refreshes their parameters and distances,
 * `boundary` decides which are dropped, and `uvMode` goes from free to fixed between building the
 * field and fitting.
 */
#include "kernel/nurbs/fitting/surface_correction.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/base/statistics.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/nurbs/construction/grid_interpolation.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/points/deviations.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/refinement.h"

using iTorv::NurbsSurf;

namespace {

// Above this many control points a pass would solve too large a grid.
constexpr int kNetLimit = 15000;
// Each pass may insert knots in both directions and so enlarge the next system; this bounds the
// loop where the tolerance stays out of reach.
constexpr int kMaxPasses = 16;
// The fit points' `boundary` of a sample of the surface itself.
constexpr int kSampleKind = CDataPoint::kNotProjected;

bool cancelled(const CProgress* progress) { return progress && progress->isCancelled(); }

// Only indices are erased; the points stay in the list, where other subsets may still select them.
void keepInterior(CDataPointSubset& points) {
  std::erase_if(points.indices,
                [&](int index) { return (*points.list)[index].boundary != CDataPoint::kInterior; });
}

void setUvMode(CDataPointSubset& points, int mode) {
  for (CDataPoint& point : points.points()) point.uvMode = mode;
}

// Both directions end at degree 3 or more.
void raiseToCubic(NurbsSurf& surface) {
  // The inner loop also ends when `elevateDegree` returns false, so a refused elevation cannot
  // repeat forever.
  for (const int dir : {kDirU, kDirV}) {
    while (surface.knotsOf(dir).degree() < 3 && iTorv::elevateDegree(surface, dir)) {
    }
  }
}

// The sample lies at S(u, v) plus the field there but keeps (u, v) as its parameters, so a surface
// fitted to such samples takes on the moved shape with the parametrisation of the old one.
CDataPoint movedSample(const NurbsSurf& surface, const iPolScatteredDataRBF& field, double u,
                       double v) {
  const Vector at = surface.pointAt(u, v);
  CDataPoint sample(at + field.evaluate(at), Vector(u, v));
  sample.boundary = kSampleKind;
  sample.uvMode = CDataPoint::kUvFree;
  return sample;
}

// The projection must come first, because the statistics see only the points and not the surface.
// It therefore updates the points as well as measuring them.
double largestDeviation(const NurbsSurf& surface, CDataPointSubset& points) {
  projectPoints(surface, points, 1);
  return fitStatistics(points).maximum;
}

// The net drawn towards the points; true when they then lie within `tolerance`.
bool fitNetToPoints(NurbsSurf& surface, CDataPointSubset& points, double tolerance) {
  iTorv::FitSolverOptions options;
  options.maxIterations = 7;
  options.distanceTolerance = tolerance;
  // Quantile 1 is the largest distance, so the solver stops early only once even the worst point
  // is below the tolerance.
  options.quantile = 1;
  iTorv::solveConstrainedNurbsFit(surface, points, options);
  return largestDeviation(surface, points) < tolerance;
}

// The largest |field| at the surface points of an 11 × 11 parameter grid.
double gridMaximum(const NurbsSurf& surface, const iPolScatteredDataRBF& field) {
  const Interval u = surface.getRange(kDirU), v = surface.getRange(kDirV);
  double largest = 0;
  for (int a = 0; a <= 10; ++a) {
    for (int b = 0; b <= 10; ++b) {
      // Written as a blend, the parameter equals the range's start at index 0 and its end at index
      // 10 exactly, so rounding cannot push the border samples off the domain.
      const Vector at = surface.pointAt(a / 10.0 * u.end + (1 - a / 10.0) * u.start,
                                        b / 10.0 * v.end + (1 - b / 10.0) * v.start);
      largest = std::max(largest, field.evaluate(at).norm());
    }
  }
  return largest;
}

void writeReproduction(const NurbsSurf& surface, const iPolScatteredDataRBF& field,
                       CDataPointSubset& points, int kernelType) {
  ValueStatistics repro;
  for (const CDataPoint& point : points.points()) {
    const Vector at = surface.pointAt(point.uv[0], point.uv[1]);
    // The residual is what remains of a point's deviation after the field is applied: about zero
    // where the field interpolates its centre. Points beyond `nMax` were no centres and show how
    // well the field predicts.
    repro.add((at + field.evaluate(at) - point.Point).norm());
  }
  logfile::diagnostics() << "type = " << kernelType << " repro Statistic=" << repro << '\n';
}

void dumpSuccess(const NurbsSurf& surface, const CDataPointSubset& points) {
  std::ofstream out;
  if (logfile::openDebugStream(out, "samplesuccess.mp")) {
    out.precision(16);
    for (const CDataPoint& point : points.points()) writeFitPoint(out, point) << '\n';
  }
  std::ofstream shape;
  if (logfile::openDebugStream(shape, "InterpolateToResult.out")) {
    shape.precision(16);
    surface.writeText(shape);
  }
}

}  // namespace

std::unique_ptr<iPolScatteredDataRBF> buildSurfaceRBF(const NurbsSurf& surface,
                                                      CDataPointSubset& points,
                                                      const SurfaceRbfOptions& options) {
  setUvMode(points, CDataPoint::kUvFree);
  // Without this step the parameters already stored in the points are used, so they must belong to
  // this surface.
  if (options.assignParams) {
    if (cancelled(options.progress)) return nullptr;
    iTorv::assignStartParams(surface, points, 2, 2, false);
    projectPoints(surface, points, 20);
  }
  auto field = std::make_unique<iPolScatteredDataRBF>();
  field->setKernelType(options.kernelType);
  if (options.shape > 0) field->setShapeParameter(options.shape);
  if (options.skipFlagged) keepInterior(points);
  // Counted after the flagged points are gone, so they use up none of the budget. With 500 points
  // left, `nMax` 200 takes the first 200, and -1 takes all 500.
  const int n = options.nMax < 1 ? points.count() : std::min(points.count(), options.nMax);
  double largestValue = 0;
  for (int k = 0; k < n; ++k) {
    if (cancelled(options.progress)) return nullptr;
    const CDataPoint& point = points[k];
    const Vector at = surface.pointAt(point.uv[0], point.uv[1]);
    const Vector value = point.Point - at;
    largestValue = std::max(largestValue, value.norm());
    field->addPoint(at, value);
  }
  if (options.verbose && options.nMax > 0) {
    logfile::diagnostics() << "using nMaxA=" << options.nMax
                           << " elems. sub.getCard()=" << points.count() << '\n';
  }
  if (!field->compute()) return nullptr;
  // The cast turns a negative kernel type into a huge value, so this runs for each type outside 0
  // to 2.
  if (static_cast<unsigned>(options.kernelType) > 2) {
    writeReproduction(surface, *field, points, options.kernelType);
  }
  if (options.harmonicThreshold > 0 && options.kernelType != iPolScatteredDataRBF::kLinear) {
    // Compares the largest deviation put in with the largest field value on the grid. With
    // deviations up to 0.1 and a field reaching 2 the ratio is 0.05; a threshold of 10 sets the
    // limit at 0.1, so the field is rebuilt. The tiny floor keeps a field that vanishes on the
    // grid from dividing by zero.
    const double ratio = largestValue / std::max(gridMaximum(surface, *field), 2.2e-16);
    if (ratio < 1 / options.harmonicThreshold) {
      logfile::sstream() << "harmonic recompute val=" << ratio
                         << " th= " << 1 / options.harmonicThreshold << '\n';
      SurfaceRbfOptions again = options;
      again.kernelType = options.kernelType == iPolScatteredDataRBF::kCubic
                             ? iPolScatteredDataRBF::kThinPlate
                             : iPolScatteredDataRBF::kLinear;
      again.shape = -1;
      // Switching the test off in the copy is what limits the recursion to one further build. The
      // other overrides project the points afresh and use all of them as centres.
      again.harmonicThreshold = -1;
      again.assignParams = true;
      again.verbose = false;
      again.nMax = -1;
      return buildSurfaceRBF(surface, points, again);
    }
  }
  if (cancelled(options.progress)) return nullptr;
  return field;
}

bool rbf3(NurbsSurf& surface, double dTol, CDataPointSubset& points,
          const SurfaceCorrectionOptions& options) {
  if (cancelled(options.progress)) return false;
  if (points.count() < 3) return true;
  if (options.nTarget != points.count()) {
    // A positive `nMax` caps the thinning too: `nTarget` 2000 with `nMax` 500 keeps about 500
    // points, spread over the whole set rather than its first 500.
    const int target = options.nMax > 0 ? std::min(options.nTarget, options.nMax) : options.nTarget;
    sampleEquispaced(points, target, options.sampleDistance);
  }
  SurfaceRbfOptions fieldOptions = options;
  fieldOptions.shape = -1;
  const auto field = buildSurfaceRBF(surface, points, fieldOptions);
  logfile::dumpGeometry("rbf-used.out", &surface);
  if (!field) return false;
  const ValueStatistics deviations = fitStatistics(points);
  // Checked again because building the field drops the flagged points when `skipFlagged` is set.
  if (points.count() < 3) return false;
  if (options.abortOnLargeError && deviations.maximum > 550 * dTol) {
    logfile::diagnostics() << "rbf3::error too large, abort 5.5E2*dTol " << 550 * dTol << " > "
                           << deviations.maximum << '\n';
    return false;
  }
  // Must follow the field's construction, which marks the same points free.
  setUvMode(points, CDataPoint::kUvFixed);
  bool result = false;
  if (options.singleStep) {
    // The samples come from this copy, since the call changes `surface` while it still has to be
    // the unmoved shape that the field belongs to.
    const NurbsSurf start(surface);
    // The pass fits the moved samples, not the points: only the points can tell whether it did.
    result = singleStepApprox(start, *field, surface, options.progress) &&
             largestDeviation(surface, points) < dTol;
  } else {
    result = interpolGrid(surface, field.get(), dTol, points, options.progress);
  }
  // Done after a failure too, because the net may have changed before the attempt gave up.
  surface.markSpecialBoundaries();
  return result;
}

bool interpolGrid(NurbsSurf& surface, const iPolScatteredDataRBF* field, double dTol,
                  CDataPointSubset& points, CProgress* progress) {
  if (!field) return false;
  raiseToCubic(surface);
  // Every pass samples this copy, not the latest result: the field holds the deviations from the
  // starting shape, and applying it to a surface already moved would add them twice. It is taken
  // after the degree is raised, which leaves the shape as it was.
  const NurbsSurf start(surface);
  double reached = std::numeric_limits<double>::max();
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // Also judges what the previous pass left behind after its direct fit or knot refinement, and
    // returns before any rebuilding when the surface is good enough from the start.
    if (dTol > largestDeviation(surface, points)) return true;
    // There is one Greville abscissa per control point, so the grid has as many samples as the net
    // has unknown points. A cubic direction with knots 0, 0, 0, 0, 1, 1, 1, 1 gives 0, 1/3, 2/3
    // and 1.
    const Vector gu = surface.uKnots().getGrevilleAbscissae();
    const Vector gv = surface.vKnots().getGrevilleAbscissae();
    const int nU = gu.size(), nV = gv.size();
    CDataPointGrid grid(nU, nV);
    if (progress) progress->setRange(0, nU * nV);
    for (int j = 0; j < nV; ++j) {
      for (int i = 0; i < nU; ++i) {
        grid(i, j) = movedSample(start, *field, gu[i], gv[j]);
        // The comma expression advances the reporter and then yields false, so only a cancel
        // returns here. What earlier passes did to the surface stays.
        if (progress && (progress->isCancelled() || (progress->step(1), false))) return false;
      }
    }
    std::vector<double> weights;
    // Left empty when the weights do not vary. Otherwise u runs fastest: with `nU` 4, the weight
    // of control point (1, 2) is entry 2 × 4 + 1 = 9.
    if (surface.hasVaryingWeights()) {
      for (int j = 0; j < nV; ++j) {
        for (int i = 0; i < nU; ++i) weights.push_back(surface.ctrlPt(i, j)[3]);
      }
    }
    GridFitOptions gridOptions{.uKnots = &surface.uKnots(),
                               .vKnots = &surface.vKnots(),
                               .weights = weights,
                               .progress = nU * nV > 1000 ? progress : nullptr};
    const auto rebuilt = SolveSparseLScg_MTSAVE(grid, gridOptions);
    if (!rebuilt) {
      std::ofstream out;
      if (logfile::openDebugStream(out, "interpolGrid-Fail.mp")) {
        for (const CDataPoint& sample : grid) writeFitPoint(out, sample) << '\n';
      }
      logfile::sstream() << "interpolGrid failed\n";
      return false;
    }
    surface.copyFrom(*rebuilt);
    reached = largestDeviation(surface, points);
    if (dTol > reached) break;
    // The direct fit aims at half the tolerance to leave a margin. Where it gets there the knots
    // stay; otherwise both directions are refined, which gives the next pass a denser grid of
    // samples.
    if (!fitNetToPoints(surface, points, 0.5 * dTol)) {
      iTorv::refineKnots(surface, kDirU, 1, false);
      iTorv::refineKnots(surface, kDirV, 1, false);
    }
    if (surface.getNumCtrlPtsU() / 2 * surface.getNumCtrlPtsV() >= kNetLimit) break;
  }
  if (reached < dTol) {
    logfile::sstream() << "interpolation success! dMax=" << reached << " for Tol=" << dTol << '\n';
    dumpSuccess(surface, points);
    return true;
  }
  logfile::sstream() << "Interpolation failed dMax=" << reached << " for dTol = " << dTol << '\n';
  return false;
}

bool singleStepApprox(const NurbsSurf& sampledSurface, const iPolScatteredDataRBF& field,
                      NurbsSurf& surface, CProgress* progress) {
  raiseToCubic(surface);
  // With about twice as many parameters as control points in each direction there are about four
  // samples per control point, so the fit averages over them instead of interpolating.
  const Vector gu = refineVector(surface.uKnots().getGrevilleAbscissae(), 1);
  const Vector gv = refineVector(surface.vKnots().getGrevilleAbscissae(), 1);
  CDataPointList samples;
  for (const double u : gu) {
    for (const double v : gv) {
      samples.append(movedSample(sampledSurface, field, u, v));
      if (progress && (progress->isCancelled() || (progress->step(1), false))) return false;
    }
  }
  CDataPointSubset all(samples);
  // The solver needs each sample's `uv` and `dist2` on the surface as it now stands, so this
  // cannot be left out or moved behind it.
  projectPoints(surface, all, 20);
  logfile::diagnostics() << "singleStepApprox: before newton on sub.card=" << all.count() << '\n';
  iTorv::FitSolverOptions options;
  options.maxIterations = 3;
  iTorv::solveConstrainedNurbsFit(surface, all, options);
  if (cancelled(progress)) return false;
  const ValueStatistics deviations = fitStatistics(all);
  // Only NaN and infinity count as failure here; how near the samples came is merely logged, and a
  // caller with a tolerance has to measure its own points.
  const bool finite = std::isfinite(deviations.rms()) && std::isfinite(deviations.maximum);
  logfile::sstream() << "Max=" << deviations.maximum << '\n';
  if (finite) logfile::sstream() << "Approximation success!\n";
  return finite;
}

bool interpolateShapeSet(NurbsSurf& surface, double dTol, CDataPointSubset& shapeSet,
                         CDataPointSubset& testSet, const SurfaceCorrectionOptions& options) {
  if (shapeSet.empty()) return true;
  sampleEquispaced(shapeSet, options.nTarget, options.sampleDistance);
  SurfaceRbfOptions fieldOptions = options;
  // A sample distance of 5 gives a shape parameter of 1. A distance of 0 gives 0, which
  // `buildSurfaceRBF` ignores.
  fieldOptions.shape = options.sampleDistance / 5;
  fieldOptions.verbose = false;
  fieldOptions.nMax = -1;
  const auto field = buildSurfaceRBF(surface, shapeSet, fieldOptions);
  // Intersected after the thinning and the build, both of which can shrink `shapeSet`, so the
  // points tested are ones that remain in it.
  CDataPointSubset common = intersectSubsets(testSet, shapeSet);
  if (common.empty()) {
    logfile::diagnostics() << "oops, testSet and shapeSet have nothing common.\n"
                           << "maybe the Surface is too small ? \n";
  }
  keepInterior(common);
  setUvMode(common, CDataPoint::kUvFixed);
  // A null field needs no check of its own, since `interpolGrid` returns false for it. An empty
  // overlap, only logged above, fails on the count.
  const bool result =
      common.count() >= 2 && interpolGrid(surface, field.get(), dTol, common, options.progress);
  surface.markSpecialBoundaries();
  return result;
}
