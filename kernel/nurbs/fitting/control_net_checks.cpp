/*
 * Measures how sharply a control net or polygon bends at its interior points and tests the bends
 * against fixed limits. The two net checks share one scan, which takes the lines along u first,
 * then those along v, and ends at the first line that folds. The check for curves walks the legs
 * itself and works with the turn, which is 180° minus the angle at the point.
 */
#include "kernel/nurbs/fitting/control_net_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/nurbs/points/point_parameters.h"

namespace iTorv {
namespace {

bool isUsable(const NurbsSurf& surface) {
  return surface.isComplete() && !surface.ctrlNet().empty();
}

// Whether one line of angles has one below `single` or two neighbours below `pair` together.
template <class AngleAt>
bool lineFolds(int count, const AngleAt& angleAt, double single, double pair) {
  // Negative means no angle yet, so the first interior point has no pair. With limits 35 and 140,
  // angles 60 and 70 fold as a pair (130), while 60 and 90 (150) do not.
  double previous = -1;
  bool pairFolds = false;
  for (int k = 1; k + 1 < count; ++k) {
    const double angle = angleAt(k);
    if (angle < single) return true;
    if (previous >= 0 && previous + angle < pair) pairFolds = true;
    previous = angle;
  }
  return pairFolds;
}

bool netFolds(const NurbsSurf& surface, double single, double pair) {
  if (!isUsable(surface)) return true;
  const int numU = surface.getNumCtrlPtsU();
  const int numV = surface.getNumCtrlPtsV();
  for (int j = 0; j < numV; ++j) {
    if (lineFolds(
            numU, [&](int i) { return ctrlPtAngle(surface, i, j, false); }, single, pair))
      return true;
  }
  for (int i = 0; i < numU; ++i) {
    if (lineFolds(
            numV, [&](int j) { return ctrlPtAngle(surface, i, j, true); }, single, pair))
      return true;
  }
  return false;
}

}  // namespace

double ctrlPtAngle(const NurbsSurf& surface, int i, int j, bool alongV) {
  const Vector before = alongV ? surface.getCtrlPt(i, j - 1) : surface.getCtrlPt(i - 1, j);
  const Vector after = alongV ? surface.getCtrlPt(i, j + 1) : surface.getCtrlPt(i + 1, j);
  return angleAtPoint(before, after, surface.getCtrlPt(i, j));
}

bool isControlPolygonFolded(const NurbsSurf& curve) {
  if (!isUsable(curve)) return true;
  const int count = curve.getNumCtrlPtsU();
  if (count <= 2) return false;
  constexpr double kSingle = 0.9 * std::numbers::pi;
  constexpr double kPair = 1.2 * std::numbers::pi;
  double previous = -1;
  bool pairFolds = false;
  for (int k = 2; k < count; ++k) {
    const Vector a = curve.getCtrlPt(k - 1) - curve.getCtrlPt(k - 2);
    const Vector b = curve.getCtrlPt(k) - curve.getCtrlPt(k - 1);
    const double lengths = a.norm() * b.norm();
    // Rounding can push the quotient past ±1, where acos gives NaN and the comparisons below would
    // fail. A leg of length zero counts as no turn.
    const double cosine = lengths > 0 ? std::clamp(dot(a, b) / lengths, -1.0, 1.0) : 1.0;
    const double turn = std::acos(cosine);
    if (turn > kSingle) return true;
    if (previous >= 0 && previous + turn > kPair) pairFolds = true;
    previous = turn;
  }
  return pairFolds;
}

bool isControlNetFolded(const NurbsSurf& surface) { return netFolds(surface, 35, 140); }

// Both limits lie below those of the fold check, so a spiked net is folded as well.
bool isControlNetSpiked(const NurbsSurf& surface) { return netFolds(surface, 5, 25); }

}  // namespace iTorv
