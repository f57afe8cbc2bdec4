/*
 * Brings knot vectors into forms that other code can take: clamped to the range, stored in the
 * direction of travel, or cyclic ones opened. makeAcisCompliant chains the first two on a copy, so
 * its argument stays as it is.
 */
#include "kernel/nurbs/construction/clamping.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/sub_curve.h"

using iTorv::NurbsSurf;

namespace iTorv {

bool clampToRange(NurbsSurf& surface, int dir) {
  const knots& present = surface.knotsOf(dir);
  if (present.endCondition() == knots::ClampedEnd && !present.isTrimmed()) return true;
  if (dir == kDirV) surface.swapUV();
  const auto piece = openCyclicCurve(surface);
  if (piece) surface.setNet(piece->uKnots(), piece->vKnots(), piece->ctrlNet());
  // Swaps back on failure too, so that a failed cut leaves the surface as it came.
  if (dir == kDirV) surface.swapUV();
  return piece != nullptr;
}

std::unique_ptr<NurbsSurf> copyAsTraversed(const NurbsSurf& surface) {
  auto copy = std::make_unique<NurbsSurf>(surface);
  if (surface.isReversedU()) copy->reverseDir(kDirU);
  if (surface.isReversedV() && surface.isSurface()) copy->reverseDir(kDirV);
  return copy;
}

}  // namespace iTorv

std::unique_ptr<NurbsSurf> unwrapCyclicKnots(const NurbsSurf& surface) {
  const int dir = surface.uKnots().isCyclic() ? kDirU : kDirV;
  const knots& cyclic = surface.knotsOf(dir);
  if (!cyclic.isCyclic()) return nullptr;

  const int n = cyclic.lastIndex();
  const int p = cyclic.degree();
  // The uniform open vector has distinct knots throughout but for the outermost pairs.
  knots open(n, p, 0, 1, knots::OpenEnd, knots::NonUniform);
  // Knots 0 and n + p + 1 are not copied, as they have no influence on the shape within the range.
  for (int j = 1; j <= n + p; ++j) open.setKnotValue(j, cyclic[j]);
  open.normalize();
  if (!open.healthy()) return nullptr;
  open.setRange(cyclic.range());
  auto result = std::make_unique<NurbsSurf>(surface);
  // The control points are read from the original, since result is being rebuilt meanwhile.
  result->rebuild(dir, std::move(open),
                  [&](int i, int line) { return surface.ctrlPtAlong(dir, i, line); });
  return result;
}

std::unique_ptr<NurbsSurf> makeAcisCompliant(const NurbsSurf* surface) {
  if (!surface) return nullptr;
  auto result = copyAsTraversed(*surface);
  if (clampToRange(*result, kDirU) && clampToRange(*result, kDirV)) return result;
  logfile::diagnostics() << "emergency AcisCompliant Curve is NULL !\n";
  // A failure in v may come after u was already cut, so the half-finished result is dropped for a
  // plain copy, reverse flags included.
  return std::make_unique<NurbsSurf>(*surface);
}
