/*
 * Spans a loop of four curves with a Coons patch and extends it beyond its sides. The loop is
 * ordered on copies, because that may reverse curves; opposite sides are then approximated in
 * pairs, and the patch is built from the results. A loop that fails a check gives null, but
 * `bridgesGap` may have been set by then.
 */
#include "kernel/nurbs/construction/four_curve_patch.h"

#include <mutex>

#include "kernel/base/sorting.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/approximation/segment_approximation.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/construction/curve_loops.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/reshape/extension.h"

using iTorv::NurbsSurf;

std::unique_ptr<NurbsSurf> patchFromFourCurves(ConstNurbsSpan curves, double margin,
                                               const CFlatMesh* mesh, bool* bridgesGap) {
  if (bridgesGap) *bridgesGap = false;
  const OwnedNurbsList copies = copiesOf(curves);
  auto loop = pointersTo(copies);
  if (!orientCurveLoop(loop) || loop.count() != 4) return nullptr;

  std::array<double, 4> lengths{};
  for (int i = 0; i < 4; ++i) lengths[i] = approximateArcLength(*loop[i], 25, false);
  const std::vector<int> ascending = sortIndicesByValue(lengths);
  // In loop order, opposite sides are two places apart. The longest two at 1 and 3 pass; at 0 and
  // 3 they are neighbours across the seam and are refused.
  if (std::abs(ascending[3] - ascending[2]) != 2) return nullptr;
  if (bridgesGap) {
    *bridgesGap = meshPathExceedsCurve(mesh, loop[ascending[0]]) &&
                  meshPathExceedsCurve(mesh, loop[ascending[1]]);
  }

  OwnedNurbsList sides(4);
  for (const int i : {0, 1}) {
    const Interval opposite(lengths[i], lengths[i + 2]);
    // Lengths 7 and 10 are refused, since 7 is below 7.5, while 8 and 10 pass.
    if (opposite.start < 0.75 * opposite.end) return nullptr;
    auto [first, second] = approximatePairBySegments(*loop[i], *loop[i + 2], 5, false);
    if (!first || !second) return nullptr;
    sides[i] = std::move(first);
    sides[i + 2] = std::move(second);
  }
  auto patch = coonsPatchFromCurves(pointersTo(sides));
  if (!patch) return nullptr;
  for (const BoundaryPosition side : {uvSouth, uvNorth, uvEast, uvWest}) {
    extendAtBoundary(*patch, side, 6 * margin);
  }
  return patch;
}

bool meshPathExceedsCurve(const CFlatMesh* mesh, const NurbsSurf* curve) {
  if (!mesh || !curve) return false;
  const std::scoped_lock guard(*mesh);
  const MK::List<int> path = mesh->getShortestPathBetweenPoints(
      curve->getStartPoint().toVertex<float>(), curve->getEndPoint().toVertex<float>());
  // For a curve of 4 control points a path of 13 vertices passes and one of 12 does not.
  return path.count() > 3 * curve->getNumCtrlPtsU();
}
