#include "kernel/nurbs/construction/clamping.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/refinement.h"

using iTorv::NurbsSurf;

namespace iTorv {

bool clampToRange(NurbsSurf& surface, int dir) {
  const knots& present = surface.knotsOf(dir);
  const int p = present.degree();
  const Interval range = present.range();
  if (!present.isCyclic() && present[1] == range.start &&
      present[present.lastIndex() + p] == range.end) {
    return true;
  }
  std::vector<double> breaks{range.start};
  for (int j = p + 1; j <= present.lastIndex(); ++j) {
    if (std::min(present[j] - range.start, range.end - present[j]) > knots::kTolerance) {
      breaks.push_back(present[j]);
    }
  }
  breaks.push_back(range.end);
  return range.length() > knots::kTolerance &&
         refineToKnots(surface, dir, knots::clamped(breaks, p));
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
  for (int j = 1; j <= n + p; ++j) open.setKnotValue(j, cyclic[j]);
  open.normalize();
  if (!open.healthy()) return nullptr;
  open.setRange(cyclic.range());
  auto result = std::make_unique<NurbsSurf>(surface);
  result->rebuild(dir, std::move(open),
                  [&](int i, int line) { return surface.ctrlPtAlong(dir, i, line); });
  return result;
}

std::unique_ptr<NurbsSurf> makeAcisCompliant(const NurbsSurf* surface) {
  if (!surface) return nullptr;
  auto result = copyAsTraversed(*surface);
  if (clampToRange(*result, kDirU) && clampToRange(*result, kDirV)) return result;
  logfile::diagnostics() << "emergency AcisCompliant Curve is NULL !\n";
  return std::make_unique<NurbsSurf>(*surface);
}
