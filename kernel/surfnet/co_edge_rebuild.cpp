/*
 * Detaches a loop from its co-edges and attaches it anew, one side at a time. The net owns the
 * co-edges, while loops hold plain pointers to them, so pruneCoEdges takes a co-edge out of the
 * loops before it is destroyed. recreateCoEdges prunes first, then joins a neighbour's half-used
 * co-edge or makes a new one, and last gives each its trimming curve or its side of the patch.
 */
#include <algorithm>
#include <set>

#include "kernel/base/log.h"
#include "kernel/surfnet/co_edge.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/face_corners.h"
#include "kernel/surfnet/loop_sides.h"
#include "kernel/surfnet/point_list.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {

void CSurfaceNet::pruneCoEdges() {
  // Loops are compared by address only, so a pointer to a loop that no longer exists is never
  // followed. Null is not in the set: a side whose loop was set to null loses its curve here too.
  std::set<const Loop*> present;
  for (const auto& face : m_faces) present.insert(&face->loop);
  for (const auto& coEdge : m_coEdges) {
    if (!present.contains(coEdge->leftLoop)) {
      coEdge->leftLoop = nullptr;
      coEdge->leftCurve = nullptr;
      coEdge->leftHasCurve = false;
    }
    if (!present.contains(coEdge->rightLoop)) {
      coEdge->rightLoop = nullptr;
      coEdge->rightCurve = nullptr;
      coEdge->rightHasCurve = false;
    }
  }
  std::erase_if(m_coEdges, [&](const auto& coEdge) {
    if (coEdge->leftLoop || coEdge->rightLoop) return false;
    for (const auto& face : m_faces) std::erase(face->loop.coEdges, coEdge.get());
    return true;
  });
}

bool CSurfaceNet::recreateCoEdges(Loop& loop) {
  Face* face = loop.face;
  if (!face) return false;
  for (CCoEdge* coEdge : loop.coEdges) {
    if (coEdge->leftLoop == &loop) coEdge->leftLoop = nullptr;
    if (coEdge->rightLoop == &loop) coEdge->rightLoop = nullptr;
  }
  loop.coEdges.clear();
  // Has to follow the detaching above. Co-edges that only this loop used now have no loop and are
  // destroyed; those shared with a neighbour survive with one side free.
  pruneCoEdges();

  const std::vector<Side> sides = sidesOf(loop);
  for (const Side& side : sides) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    const auto shared = std::ranges::find_if(m_coEdges, [&](const auto& coEdge) {
      // Neighbouring loops usually run along a shared stretch in opposite directions, so a co-edge
      // from A to B also fits a side from B to A.
      const bool sameEnds = (coEdge->startPoint == side.start && coEdge->endPoint == side.end) ||
                            (coEdge->startPoint == side.end && coEdge->endPoint == side.start);
      return coEdge->pointList == list && sameEnds && (!coEdge->leftLoop || !coEdge->rightLoop);
    });
    CCoEdge* coEdge = nullptr;
    if (shared != m_coEdges.end()) {
      coEdge = shared->get();
      if (coEdge->leftLoop) {
        coEdge->setRightLoop(&loop);
      } else {
        coEdge->setLeftLoop(&loop);
      }
    } else {
      coEdge = m_coEdges.emplace_back(std::make_unique<CCoEdge>()).get();
      coEdge->pointList = list;
      coEdge->startPoint = side.start;
      coEdge->endPoint = side.end;
      coEdge->startIndex = list->indexOf(side.start.get());
      coEdge->endIndex = list->indexOf(side.end.get());
      coEdge->setLeftLoop(&loop);
    }
    loop.coEdges.push_back(coEdge);
  }

  if (face->state == FaceState::Trimmed && face->trimmedFace) {
    for (CCONS* curve : face->trimmedFace->getBoundaryCurves(true, true)) {
      CCoEdge* best = nullptr;
      double bestDistance = 1e10;
      const Vector s = curve->getStartPoint();
      const Vector e = curve->getEndPoint();
      for (CCoEdge* coEdge : loop.coEdges) {
        const Vector a(Point3d(coEdge->startPoint->position()));
        const Vector b(Point3d(coEdge->endPoint->position()));
        // Sums the squared distance from each end of the curve to the nearer end of the co-edge,
        // so the direction of the curve does not matter. The smallest sum wins.
        const double d = std::min(squaredDistance(a, s), squaredDistance(b, s)) +
                         std::min(squaredDistance(a, e), squaredDistance(b, e));
        if (d < bestDistance) best = coEdge, bestDistance = d;
      }
      if (!best) continue;
      const bool onLeft = best->leftLoop == &loop;
      (onLeft ? best->leftCurve : best->rightCurve) = curve;
      (onLeft ? best->leftHasCurve : best->rightHasCurve) = true;
      (onLeft ? best->leftRange : best->rightRange) = curve->getRange(kDirU);
    }
    return true;
  }

  const iTorv::NurbsSurf* patch = face->surface.get();
  // Only a surface with four sides can be mapped to its four boundary sides. Otherwise the
  // co-edges stay without a position, and the result is still true.
  if (!patch || !patch->isSurface() || sides.size() != 4) return true;
  std::vector<GridPointPtr> corners;
  for (const Side& side : sides) corners.push_back(side.start);
  MK::List<CPointOnSurfaceBoundary> positions;
  if (!assignCornerPositions(corners, *patch, positions)) return true;
  for (int k = 0; k < 4; ++k) {
    BoundaryPosition a = positions[k].position;
    // Side k runs from corner k to the next; the remainder leads side 3 back to corner 0.
    BoundaryPosition b = positions[(k + 1) % 4].position;
    BoundaryPosition side = sideBetweenCorners(a, b);
    // Where a side of the patch shrinks to a point, the corners found may span no side. They are
    // replaced by cornerForDegenerateSide and tried once more.
    if (side == undefinedPosition) {
      side =
          sideBetweenCorners(cornerForDegenerateSide(a, patch), cornerForDegenerateSide(b, patch));
    }
    if (side == undefinedPosition) {
      logfile::diagnostics() << "borderpos undefined, could not recreate CoEdge \n";
      continue;
    }
    CCoEdge* coEdge = loop.coEdges[k];
    const bool onLeft = coEdge->leftLoop == &loop;
    // The range covers the whole side, whichever way the loop runs along it; sampleSeam settles
    // the direction.
    const Interval range = patch->getRange(side == uvSouth || side == uvNorth ? kDirU : kDirV);
    (onLeft ? coEdge->leftPosition : coEdge->rightPosition) = side;
    (onLeft ? coEdge->leftRange : coEdge->rightRange) = range;
  }
  return true;
}

}  // namespace Qsn
