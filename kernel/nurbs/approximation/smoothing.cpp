/*
 * Smooths curves and takes polylines apart at sharp corners. Splitting collects the corner indices
 * that turn too far and makes an open polyline between each two neighbours, while a polyline
 * without such corners becomes one interpolated cubic. Smoothing a closed curve fits a new one,
 * moves its seam to the old start and only then overwrites the net of the caller's curve.
 */
#include "kernel/nurbs/approximation/smoothing.h"

#include "kernel/base/log.h"
#include "kernel/base/numeric.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/spline/polylines.h"

using iTorv::NurbsSurf;

namespace {

// The seam of a closed polyline comes last, under the index that follows its last corner.
std::vector<int> kinksOf(const NurbsSurf& polyline, double degrees) {
  const int count = polyline.getNumCtrlPtsU();
  std::vector<int> kinks;
  // The ends of an open polyline have one leg only and cannot turn. In a cyclic one each corner
  // has two, and index `count` stands for corner 0.
  for (int i = 1; i <= (polyline.uKnots().isCyclic() ? count : count - 2); ++i) {
    const Vector corner = polyline.getCtrlPt(i);
    const double cosine =
        cosAngle(corner - polyline.getCtrlPt(i - 1), polyline.getCtrlPt(i + 1) - corner);
    if (std::acos(cosine) > degToRad(degrees)) kinks.push_back(i);
  }
  return kinks;
}

std::unique_ptr<NurbsSurf> smootherCurve(const NurbsSurf& curve, double dTol) {
  ApproximationOptions options;
  // This makes it a single least-squares fit, without the pull towards the curve and without the
  // length check.
  options.improve = false;
  options.uniformKnots = true;
  options.fixEnds = !curve.isClosed();
  return lengthCheckedApproximation(&curve, dTol, curve.getDegreeU(), options);
}

}  // namespace

std::unique_ptr<NurbsSurf> interpolateAtGreville(const NurbsSurf& curve, int degree) {
  CDataPointList points;
  for (const double t : curve.getSampleParamsU())
    points.emplace_back(curve.pointAt(t), Vector(t, 0));
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, true,
                        curve.isClosed());
}

OwnedNurbsList splitPolylineAtKinks(const NurbsSurf& polyline, double degrees) {
  OwnedNurbsList pieces;
  if (polyline.getDegreeU() != 1 || polyline.isSurface()) return pieces;
  const int count = polyline.getNumCtrlPtsU();
  std::vector<int> cuts = kinksOf(polyline, degrees);
  if (cuts.empty()) {
    if (auto cubic = interpolateAtGreville(polyline, 3)) pieces.push_back(std::move(cubic));
  } else if (polyline.uKnots().isCyclic()) {
    // The first cut is repeated one turn later, which closes the round. A square cut at 1, 2, 3
    // and 4 also gets 5 and yields four pieces; a single kink yields one open piece that starts
    // and ends there.
    cuts.push_back(cuts.front() + count);
  } else {
    // Six corners with a kink at 3 give the cuts 0, 3 and 5, and both pieces contain corner 3.
    cuts.insert(cuts.begin(), 0);
    cuts.push_back(count - 1);
  }
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    std::vector<Point3d> corners;
    for (int i = cuts[k - 1]; i <= cuts[k]; ++i)
      corners.push_back(polyline.getCtrlPt(i).toVertex());
    pieces.push_back(makeNurbsPolyline(corners, false));
  }
  for (const auto& piece : pieces) piece->setLayer(polyline.layer());
  return pieces;
}

bool smoothPeriodic(NurbsSurf& curve, double dTol) {
  logfile::diagnostics() << "smoothPeriodic Curve using dtol= " << dTol << '\n';
  const std::unique_ptr<NurbsSurf> smooth = smootherCurve(curve, dTol);
  if (!smooth) return false;

  const Vector start = curve.getStartPoint();
  // The search supplies a start value and the projection refines it, so that the seam lands at the
  // foot of the old start point.
  double t = closestCurveParam(*smooth, start, 0.01);
  projectPointOnCurve(*smooth, start, t);
  setCyclicStart(*smooth, t, true);
  // The new shape runs the way the old one was traversed.
  if (curve.isReversedU()) curve.reverseU();
  curve.setNet(smooth->uKnots(), smooth->vKnots(), smooth->ctrlNet());
  // The old constraints belong to control points that have just been replaced.
  curve.resetConstraints();
  return true;
}
