#include <algorithm>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/reshape/extension.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/point_list.h"
#include "kernel/surfnet/skin/connect_edges.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {
namespace {

/// The healing bends a face's surface only where the surface reaches beyond the trims. A face that
/// is the whole of its surface, or reaches its border, as a four-sided face of the net does, has
/// the surface prolonged on every side first; the old shape keeps its parameters, so the trims
/// stay where they are.
void reachBeyondTrims(CFace& face) {
  iTorv::NurbsSurf* surface = face.getNurbsSurface();
  if (!surface) return;
  face.rebuildBoundaryPolygon();
  Interval u, v, z;
  if (!face.boundaryPolygon().getBoundingIntervals(u, v, z)) return;
  const auto reaches = [](const Interval& trims, const Interval& range) {
    const double margin = 1e-6 * range.length();
    return trims.start <= range.start + margin || trims.end >= range.end - margin;
  };
  if (!reaches(u, surface->getRange(kDirU)) && !reaches(v, surface->getRange(kDirV))) return;
  if (!extendSurfaceAllSides(*surface, {}, {})) return;
  face.invalidateDisplay();
  face.updateBoundingBox();
}

}  // namespace

int CSurfaceNet::collectFaceSurfaces(MK::List<const iTorv::NurbsSurf*>& out) const {
  int count = 0;
  for (const auto& face : m_faces) {
    if (face->state == FaceState::Ribbon || !face->patch()) continue;
    out.Add(face->patch());
    ++count;
  }
  return count;
}

bool CSurfaceNet::hasFixedCurves() const {
  return std::ranges::any_of(lists(), [](const auto& list) { return list->isCurveFixed(); });
}

int CSurfaceNet::makeSkin() {
  ITORV_SKIN::CSkinTopology skin(progress);
  MK::List<CParametricGeometry*> curves;
  for (const auto& face : m_faces) {
    if (!face->trimmedFace) continue;
    reachBeyondTrims(*face->trimmedFace);
    skin.addFace(face->trimmedFace.get());
    for (CCONS* curve : face->trimmedFace->getBoundaryCurves(true, true)) curves.Add(curve);
  }
  ITORV_SKIN::connectEdges(curves, skin, 2.0, progress);
  const bool healed = skin.Heal_V2(0.005, nullptr, 2, true);
  // The healing rebuilt the trimming loops: the co-edges take the new curves.
  for (const auto& face : m_faces) {
    if (face->trimmedFace) recreateCoEdges(face->loop);
  }
  return healed ? 1 : 0;
}

}  // namespace Qsn
