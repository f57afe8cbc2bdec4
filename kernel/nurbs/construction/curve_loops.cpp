/*
 * Strings loose curves together by their nearest ends and makes them run one way. A chain borrows
 * the curves and notes beside them their list positions and directions; growing it changes only
 * these notes, and a curve is reversed only when the chain is oriented. Aligning directions works
 * without a chain, on the list order as it stands.
 */
#include "kernel/nurbs/construction/curve_loops.h"

#include <numeric>
#include <optional>

#include "kernel/nurbs/spline/sampling.h"

using iTorv::NurbsSurf;

namespace {

struct CurveEnd {
  int index;
  int orientation;
};

Vector entryOf(const NurbsSurf& curve, int orientation) {
  return orientation > 0 ? curve.getStartPoint() : curve.getEndPoint();
}

Vector freeEndOf(const CurveChain& chain) {
  return entryOf(*chain.curves.back(), -chain.orientations.back());
}

// Of equally near ends the earlier curve and the start win.
std::optional<CurveEnd> findNearestCurveEnd(const Vector& point, NurbsSpan curves,
                                            std::span<const int> candidates, double tolerance) {
  std::optional<CurveEnd> nearest;
  for (const int index : candidates) {
    for (const int orientation : {1, -1}) {
      const double distance = distanceBetween(point, entryOf(*curves[index], orientation));
      if (!(distance < tolerance)) continue;
      // The limit shrinks to the best distance so far. From a tolerance of 1, distances 0.4, 0.2
      // and 0.2 select the second end, because the third fails the strict test.
      tolerance = distance;
      nearest = CurveEnd{index, orientation};
    }
  }
  return nearest;
}

// Adds curves that are not in it yet to the end of a chain.
void grow(CurveChain& chain, NurbsSpan curves, double tolerance) {
  MK::List<int> candidates(curves.size());
  std::iota(candidates.begin(), candidates.end(), 0);
  // `orderCurveLoop` grows a chain that already holds curves, and these must not be taken twice.
  for (const int index : chain.indices) candidates.removeValue(index);
  while (const auto next = findNearestCurveEnd(freeEndOf(chain), curves, candidates, tolerance)) {
    candidates.removeValue(next->index);
    chain.curves.Add(curves[next->index]);
    chain.orientations.Add(next->orientation);
    chain.indices.Add(next->index);
  }
  const Vector start = entryOf(*chain.curves.front(), chain.orientations.front());
  chain.complete = candidates.empty() || distanceBetween(start, freeEndOf(chain)) < tolerance;
}

// Describes the same path from its other end, without touching the curves: A +1, B -1 becomes B
// +1, A -1. The free end is then the former start.
void turnRound(CurveChain& chain) {
  std::ranges::reverse(chain.curves);
  std::ranges::reverse(chain.indices);
  std::ranges::reverse(chain.orientations);
  for (int& orientation : chain.orientations) orientation = -orientation;
}

}  // namespace

CurveChain chainCurves(NurbsSpan curves, double tolerance, int firstOrientation) {
  if (curves.empty()) return {};
  CurveChain chain{{curves.front()}, {firstOrientation}, {0}};
  grow(chain, curves, tolerance);
  return chain;
}

CurveChain orderCurveLoop(NurbsSpan curves, double tolerance) {
  CurveChain chain = chainCurves(curves, tolerance, 1);
  if (chain.complete || curves.empty()) return chain;
  // Growth only works at the back, so the chain is turned to extend it before its first curve. The
  // second turn gives that curve its orientation of +1 again.
  turnRound(chain);
  grow(chain, curves, tolerance);
  turnRound(chain);
  return chain;
}

void orientChain(CurveChain& chain) {
  for (int i = 0; i < chain.curves.count(); ++i) {
    // The flag is reset along with the reversal, so orienting the chain again changes nothing.
    if (std::exchange(chain.orientations[i], 1) < 0) chain.curves[i]->reverseDir(kDirU);
  }
}

bool orientCurveLoop(MK::List<NurbsSurf*>& curves, double divisor) {
  if (curves.empty()) return false;
  CurveChain chain = orderCurveLoop(curves, curveLengths(curves).minWithIndex() / divisor);
  if (!chain.complete) return false;
  orientChain(chain);
  curves = std::move(chain.curves);
  return true;
}

void alignCurveDirections(NurbsSpan curves) {
  const auto directionOf = [&](const NurbsSurf& curve) {
    if (curves.front()->uKnots().isCyclic()) return curve.getStartTangent().normalized();
    return (curve.getEndPoint() - curve.getStartPoint()).normalized();
  };
  for (std::size_t i = 1; i < curves.size(); ++i) {
    // The predecessor may just have been reversed itself, so the first curve's direction carries
    // through the list.
    if (dot(directionOf(*curves[i - 1]), directionOf(*curves[i])) < 0) curves[i]->reverseDir(kDirU);
  }
}
