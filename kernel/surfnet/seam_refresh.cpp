#include <map>
#include <set>

#include "kernel/base/log.h"
#include "kernel/surfnet/co_edge.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/seam_patches.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {
namespace {

/// Half the gap allowed along a seam: the samples meet within it, the points between them within
/// twice.
constexpr double kSeamTolerance = 0.0005;

/// The patches' corners at each node of the seams move to their mean, so that the seams start
/// closed at their ends, where four patches may meet.
void joinCorners(const std::vector<CCoEdge*>& seams) {
  struct Corner {
    iTorv::NurbsSurf* patch;
    int i;
    int j;
  };
  std::map<const Quellorn::CGridPoint*, std::vector<Corner>> byNode;
  const auto addSide = [&](CCoEdge& seam, iTorv::NurbsSurf* patch, BoundaryPosition position,
                           int count) {
    if (!patch || !isSide(position) || count < 2) return;
    std::array<Corner, 2> ends{};
    for (const int end : {0, 1}) {
      if (!getCtrlPtIndex(*patch, position, end * (count - 1), ends[end].i, ends[end].j, 0)) return;
      ends[end].patch = patch;
    }
    const Vector start(Point3d(seam.startPoint->position()));
    const auto distance = [&](const Corner& c) {
      return distanceBetween(patch->getCtrlPt(c.i, c.j), start);
    };
    const bool inOrder = distance(ends[0]) <= distance(ends[1]);
    byNode[seam.startPoint.get()].push_back(ends[inOrder ? 0 : 1]);
    byNode[seam.endPoint.get()].push_back(ends[inOrder ? 1 : 0]);
  };
  for (CCoEdge* seam : seams) {
    addSide(*seam, seam->leftPatch(), seam->leftPosition, seam->leftCtrlPtCount());
    addSide(*seam, seam->rightPatch(), seam->rightPosition, seam->rightCtrlPtCount());
  }
  for (auto& [node, corners] : byNode) {
    Vector mean(0.0, 0.0, 0.0);
    for (const Corner& c : corners) mean = mean + c.patch->getCtrlPt(c.i, c.j);
    mean = mean * (1.0 / double(corners.size()));
    for (const Corner& c : corners) c.patch->setCtrlPt(c.i, c.j, mean);
  }
}

}  // namespace

void CSurfaceNet::refreshSeams(const std::vector<Loop*>& loops, int iterations) {
  std::set<CCoEdge*> chosen;
  for (const Loop* loop : loops) {
    for (CCoEdge* coEdge : loop->coEdges) {
      const bool twoPatches = coEdge->leftPatch() && coEdge->rightPatch() &&
                              isSide(coEdge->leftPosition) && isSide(coEdge->rightPosition);
      if (twoPatches || coEdge->hasFixedPointList()) chosen.insert(coEdge);
    }
  }
  if (chosen.empty()) return;
  CSeamPatches seams;
  // In the order of the net's co-edges, so that the result does not hang on addresses.
  for (const auto& coEdge : m_coEdges) {
    if (chosen.contains(coEdge.get())) seams.seams.push_back(coEdge.get());
  }
  logfile::diagnostics() << "refreshing #seams=" << seams.seams.size() << '\n';
  joinCorners(seams.seams);
  seams.optimize(kSeamTolerance, iterations, false, 0.5, false);
  if (logfile::isLogging()) {
    logfile::diagnostics() << "seams within " << seams.positionStats.maximum << " after "
                           << seams.iteration() << " steps\n";
  }
  for (CCoEdge* coEdge : seams.seams) {
    for (Loop* side : {coEdge->leftLoop, coEdge->rightLoop}) {
      if (!side || !side->face) continue;
      if (COpenGLEntity* drawable = drawables.findByName(drawableName(*side->face))) {
        drawable->dirty = true;
      }
    }
  }
}

}  // namespace Qsn
