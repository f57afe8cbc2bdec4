/*
 * Knots are exchanged or rescaled here while the control points stay where they are. `stretchUV`
 * measures both directions with `meanLength`, then stretches each range to fit. `setKnotsU` and
 * `setKnotsV` share `setKnots`, which builds uniform knots when none are given, and
 * `chordLengthKnotsU` derives its breaks from the legs of a polyline.
 */
#include "kernel/nurbs/reshape/reparametrisation.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/quadrature.h"
#include "kernel/nurbs/spline/sampling.h"

namespace {

// Of the iso-curves along `dir` through the knots of the other direction.
double meanLength(const iTorv::NurbsSurf& surface, int dir) {
  const Vector along = surface.knotsOf(dir).getDistinctKnots();
  const Vector across = surface.knotsOf(1 - dir).getDistinctKnots();
  double sum = 0;
  for (const double other : across) {
    const auto speed = [&](double t) {
      return dir == kDirU ? surface.computeDerivatives(1, t, other)[1][0].length()
                          : surface.computeDerivatives(1, other, t)[0][1].length();
    };
    // Integrates span by span, as the speed may kink at a knot, where one quadrature across it
    // would lose accuracy.
    for (int i = 1; i < along.size(); ++i) sum += integrate(speed, along[i - 1], along[i], 5);
  }
  return sum / across.size();
}

bool setKnots(iTorv::NurbsSurf& surface, int dir, std::optional<knots> replacement) {
  if (!replacement) {
    const knots& old = surface.knotsOf(dir);
    const int count = old.getNumCtrlPts();
    // With clamped ends, 7 points of degree 3 get the range [0, 4], four spans of length 1. The
    // minimum of 1 keeps the range from being empty.
    replacement.emplace(count - 1, old.degree(), 0, std::max(count - old.degree(), 1),
                        old.endCondition());
  }
  if (!surface.replaceKnots(dir, std::move(*replacement))) return false;
  surface.resetConstraints();
  return true;
}

}  // namespace

bool stretchUV(iTorv::NurbsSurf* surface, double& lengthU, double& lengthV) {
  if (!surface) {
    logfile::diagnostics() << "stretchUV: not a Nurbs!\n";
    return false;
  }
  lengthU = meanLength(*surface, kDirU);
  lengthV = meanLength(*surface, kDirV);
  surface->rescale(kDirU, 0, lengthU);
  surface->rescale(kDirV, 0, lengthV);
  return true;
}

namespace iTorv {

bool setKnotsU(NurbsSurf& surface, std::optional<knots> replacement) {
  return setKnots(surface, kDirU, std::move(replacement));
}

bool setKnotsV(NurbsSurf& surface, std::optional<knots> replacement) {
  return setKnots(surface, kDirV, std::move(replacement));
}

void chordLengthKnotsU(NurbsSurf& curve) {
  // At degree 1 the control points are the corners, so new knots change the speed and not the
  // shape.
  if (curve.getDegreeU() != 1 || curve.uKnots().isCyclic()) return;
  // A repeated corner still needs a knot of its own.
  constexpr double kShortestSpan = 10 * knots::kTolerance;
  // Legs of 3 and 4 give the breaks 0, 3, 7.
  std::vector<double> breaks{0};
  for (const double leg : segmentLengthsU(curve)) {
    breaks.push_back(breaks.back() + std::max(leg, kShortestSpan));
  }
  curve.replaceKnots(kDirU, knots::clamped(breaks, 1));
}

}  // namespace iTorv
