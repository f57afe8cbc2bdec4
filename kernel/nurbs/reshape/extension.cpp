#include "kernel/nurbs/reshape/extension.h"

#include <numeric>

#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/reshape/refinement.h"

using iTorv::HomPoint;
using iTorv::NurbsSurf;

namespace {

struct Orientation {
  bool reversed;
  bool swapped;
  double savedEnd;
};

int directionAcross(const NurbsSurf& surface, BoundaryPosition side) {
  return surface.isCurve() ? kDirU : fixedDirection(side);
}

Orientation orientBoundaryToUEnd(NurbsSurf& surface, BoundaryPosition side) {
  const bool swap = directionAcross(surface, side) == kDirV;
  if (swap) surface.swapUV();
  const Orientation orientation{!isAtEnd(side), swap, surface.uKnots().end()};
  if (orientation.reversed) surface.reverseDir(kDirU);
  return orientation;
}

void restoreOrientation(NurbsSurf& surface, const Orientation& orientation) {
  if (orientation.reversed) {
    surface.reverseDir(kDirU);
    const knots& u = surface.uKnots();
    const double excess = u.end() - orientation.savedEnd;
    if (excess > 0) surface.rescale(kDirU, u.start() - excess, orientation.savedEnd);
  }
  if (orientation.swapped) surface.swapUV();
}

// The Bézier points that follow those of `span`. De Casteljau's scheme beyond the end gives the
// ones that carry the derivatives on; the others go straight.
std::vector<HomPoint> continuation(std::vector<HomPoint> span, int order, double fraction) {
  const int p = static_cast<int>(span.size()) - 1;
  const Vec3d step = fraction * (iTorv::euclidean(span[p]) - iTorv::euclidean(span[p - 1]));
  std::vector<HomPoint> points{span[p]};
  for (int k = 1; k <= p; ++k) {
    for (int i = p; i >= k; --i) span[i] += fraction * (span[i] - span[i - 1]);
    points.push_back(k <= order ? span[p]
                                : iTorv::homogeneous(iTorv::euclidean(points.back()) + step));
  }
  return points;
}

void removeCopies(NurbsSurf& surface, double knot, int count) {
  if (count > 0) removeKnotAtIndex(surface, surface.uKnots().findSpan(knot), count, 0.001);
}

bool appendSpan(NurbsSurf& surface, const ExtensionOptions& options) {
  const int p = surface.getDegreeU();
  const int order = std::clamp(options.order, 0, p);
  const double inner = surface.uKnots()[surface.getLastIndexU()];
  const double end = surface.uKnots().end();
  const double gain = std::max(options.fraction * (end - inner), 1e-7);
  const int inserted = insertKnotAt(surface, inner, p, kDirU);
  const int last = surface.getLastIndexU();
  knots longer = surface.uKnots();
  if (!longer.extend(knots::Side::End, end + gain, p)) return false;

  std::vector<std::vector<HomPoint>> added;
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    const HomPoint* span = &surface.ctrlPt(last - p, j);
    added.push_back(continuation({span, span + p + 1}, order, gain / (end - inner)));
    // A rational span that is carried too far passes through infinity.
    if (std::ranges::any_of(added.back(), [](const auto& point) { return !(point[3] > 0); })) {
      return false;
    }
  }
  if (options.extensionOnly) {
    surface.rebuild(kDirU, knots(p, p, 0, 1), [&](int i, int j) { return added[j][i]; });
    return true;
  }
  surface.rebuild(kDirU, std::move(longer), [&](int i, int j) {
    return i < last ? surface.ctrlPt(i, j) : added[j][i - last];
  });
  if (options.removeKnots) {
    removeCopies(surface, inner, inserted);
    removeCopies(surface, end, options.removeAllAtEnd ? order : order - 1);
  }
  return true;
}

}  // namespace

bool extendAtBoundary(NurbsSurf& surface, BoundaryPosition side, double distance,
                      bool commonDirection, bool insertMiddleKnot) {
  if (!surface.isComplete() || !isSide(side) || !(distance > 0) ||
      surface.knotsOf(directionAcross(surface, side)).isCyclic()) {
    return false;
  }
  const Orientation orientation = orientBoundaryToUEnd(surface, side);
  const double end = surface.uKnots().end();
  std::vector<Vec3d> tangents;
  for (const double v : surface.vKnots().getBasisMaxima()) {
    tangents.push_back(surface.computeDerivatives(1, end, v)[1][0].normalized());
  }
  if (commonDirection) {
    std::ranges::fill(tangents, std::reduce(tangents.begin(), tangents.end()).normalized());
  }
  for (int j = 0; j < std::ssize(tangents); ++j) {
    surface.setCtrlPtXyzW(-1, j, surface.getCtrlPt(-1, j) + distance * tangents[j],
                          surface.ctrlPt(-1, j)[3]);
  }
  if (insertMiddleKnot) {
    insertKnotAt(surface, std::midpoint(surface.uKnots()[surface.getLastIndexU()], end), 1, kDirU);
  }
  restoreOrientation(surface, orientation);
  return true;
}

std::unique_ptr<NurbsSurf> extendBoundary(const NurbsSurf& surface, BoundaryPosition side,
                                          const ExtensionOptions& options) {
  if (!surface.isComplete() || !isSide(side) || !(options.fraction > 0)) return nullptr;
  auto extended = std::make_unique<NurbsSurf>(surface);
  Orientation orientation = orientBoundaryToUEnd(*extended, side);
  if (!appendSpan(*extended, options)) return nullptr;
  if (options.extensionOnly) orientation.savedEnd = 1;
  restoreOrientation(*extended, orientation);
  return extended;
}

std::unique_ptr<NurbsSurf> extendSurface(const NurbsSurf& surface, double fraction, bool atEnd) {
  return extendBoundary(surface, atEnd ? uvEast : uvWest, {.order = 1, .fraction = fraction});
}

bool extendSurfaceAllSides(NurbsSurf& surface, ExtensionOptions inU, ExtensionOptions inV) {
  for (ExtensionOptions* options : {&inU, &inV}) options->order = std::min(options->order, 2);
  auto extended = std::make_unique<NurbsSurf>(surface);
  for (const BoundaryPosition side : {uvEast, uvWest, uvSouth, uvNorth}) {
    extended = extendBoundary(*extended, side, fixedDirection(side) == kDirU ? inU : inV);
    if (!extended) return false;
  }
  surface.copyFrom(*extended);
  return true;
}
