/*
 * Builds a surface from three or four boundary curves. The curves are ordered into a loop and
 * oriented, a triangle gets a fourth side of zero length, and opposite sides are brought to the
 * same direction and knots. Their control points then become the border of the net, from which
 * blendInterior computes the inside. The order matters, as each step relies on the one before.
 */
#include "kernel/nurbs/construction/coons_patch.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/curve_loops.h"
#include "kernel/nurbs/construction/knot_merge.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/spline/sampling.h"

using iTorv::HomPoint;
using iTorv::NurbsSurf;

namespace {

// Puts the pole at the corner opposite the shortest side, which makes the two opposite sides of
// the loop. If side 0 is shortest, the corner is the end of side 1 and the loop becomes 0, 1,
// pole, 2. The chain must already be oriented. It holds only a plain pointer, so the caller has to
// keep the returned curve while using the chain.
std::unique_ptr<NurbsSurf> insertPole(CurveChain& triangle) {
  int shortest = 0;
  curveLengths(triangle.curves).minWithIndex(&shortest);
  const int before = (shortest + 1) % 3;
  const Vector corner = triangle.curves[before]->getEndPoint();
  auto pole = makeNurbsLine(corner, corner);
  triangle.curves.InsertAfter(pole.get(), before);
  triangle.indices.InsertAfter(-1, before);
  return pole;
}

// The shares of the first and of the last line in each of `count` lines.
std::vector<std::array<double, 2>> blendingShares(int degree, int count) {
  degree = std::clamp(degree, 1, knots::kMaxDegree);
  const knots bezier(degree, degree, 0, 1);
  std::vector<std::array<double, 2>> shares;
  // The divisor 1.0 forces a floating-point quotient: 5 lines lie at 0, 0.25, 0.5, 0.75 and 1. At
  // least two lines are needed.
  for (int i = 0; i < count; ++i)
    shares.push_back(bezier.blendingSums(degree / 2, i / (count - 1.0)));
  return shares;
}

// Positions and weights are blended apart, so that the patch does not depend on the origin.
void blendInterior(NurbsSurf& patch, int degreeU, int degreeV) {
  const auto at = [&](int i, int j) {
    const Point3d point = iTorv::euclidean(patch.ctrlPt(i, j));
    return HomPoint(point.x(), point.y(), point.z(), patch.ctrlPt(i, j)[3]);
  };
  const auto f = blendingShares(degreeU, patch.getNumCtrlPtsU());
  const auto g = blendingShares(degreeV, patch.getNumCtrlPtsV());
  for (int j = 1; j < patch.getLastIndexV(); ++j) {
    const auto betweenRows = [&](int i) { return g[j][0] * at(i, 0) + g[j][1] * at(i, -1); };
    // Blends the two rows, then adds how far each column departs from that blend, so the corners
    // do not count twice. In one coordinate, with all shares 0.5, corners 0, row points 2 and 4
    // and column points 1 and 3, the result is 3 + 0.5 + 1.5 = 5. Only border points are read, so
    // the loop order is free.
    for (int i = 1; i < patch.getLastIndexU(); ++i) {
      const HomPoint point = betweenRows(i) + f[i][0] * (at(0, j) - betweenRows(0)) +
                             f[i][1] * (at(-1, j) - betweenRows(-1));
      // The blend can bring a weight down to zero or below; such weights, and those that differ
      // from 1 only by rounding, become exactly 1.
      const bool usable = point[3] > 1e-3 && std::abs(point[3] - 1) >= 1e-7;
      patch.ctrlPt(i, j) = iTorv::homogeneous(Point3d(point.data()), usable ? point[3] : 1);
    }
  }
}

}  // namespace

std::unique_ptr<NurbsSurf> coonsPatchFromCurves(NurbsSpan curves, int blendDegreeU,
                                                int blendDegreeV, std::array<int, 4>* sideIndices) {
  if (curves.empty()) return nullptr;
  // Half the shortest curve's length is the limit for joining ends.
  CurveChain loop = orderCurveLoop(curves, curveLengths(curves).minWithIndex() / 2);
  if (!loop.complete) {
    logfile::diagnostics() << "orderCurveLoopsfailed\n";
    logfile::dumpCurves("orderfailed.out", curves);
    return nullptr;
  }
  if (loop.curves.count() != 3 && loop.curves.count() != 4) return nullptr;
  orientChain(loop);
  const auto pole = loop.curves.count() == 3 ? insertPole(loop) : nullptr;
  if (sideIndices) std::ranges::copy(loop.indices, sideIndices->begin());

  for (NurbsSurf* side : loop.curves) {
    if (!clampToRange(*side, kDirU)) return nullptr;
  }
  const std::array rows{loop.curves[0], loop.curves[2]};
  const std::array columns{loop.curves[3], loop.curves[1]};
  // Around the loop, sides 2 and 3 run against sides 0 and 1. They are reversed before the merge,
  // because reversing also mirrors the knots.
  rows[1]->reverseDir(kDirU);
  columns[0]->reverseDir(kDirU);
  if (!mergeKnotsU(rows, KnotMerge::kClassic) || !mergeKnotsU(columns, KnotMerge::kClassic)) {
    return nullptr;
  }

  auto patch = std::make_unique<NurbsSurf>(rows[0]->uKnots(), columns[1]->uKnots());
  for (const int k : {0, 1}) {
    for (int i = 0; i < patch->getNumCtrlPtsU(); ++i) patch->ctrlPt(i, -k) = rows[k]->ctrlPt(i);
  }
  // The columns come second, so their end points decide the corners where neighbouring curves do
  // not meet exactly.
  for (const int k : {0, 1}) {
    for (int j = 0; j < patch->getNumCtrlPtsV(); ++j) patch->ctrlPt(-k, j) = columns[k]->ctrlPt(j);
  }
  blendInterior(*patch, blendDegreeU, blendDegreeV);
  if (pole) patch->markSpecialBoundaries();
  return patch;
}
