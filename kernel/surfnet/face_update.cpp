#include <map>
#include <set>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/par_curve.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/on_surface/uv_curve.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/extension.h"
#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/reshape/reparametrisation.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/face_corners.h"
#include "kernel/surfnet/face_fitting.h"
#include "kernel/surfnet/polyline_patch.h"
#include "kernel/surfnet/seam_patches.h"
#include "kernel/surfnet/skin/connect_edges.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {
namespace {

constexpr int kMaxPolylines = 24;
constexpr int kMaxHalfEdges = 25;
/// Half the gap allowed along a seam: the samples meet within it, the points between them within
/// twice.
constexpr double kSeamTolerance = 0.0005;
constexpr int kSeamIterations = 10;
/// The joint refresh moves the nodes where four patches meet, which takes more steps.
constexpr int kJointSeamIterations = 40;

/// The farthest that `moved` lies from `surface` at the same parameters, four samples a control
/// point each way.
double largestMove(const iTorv::NurbsSurf& surface, const iTorv::NurbsSurf& moved) {
  const int nu = 4 * surface.getNumCtrlPtsU(), nv = 4 * surface.getNumCtrlPtsV();
  const Interval u = surface.getRange(kDirU), v = surface.getRange(kDirV);
  double largest = 0;
  for (int i = 0; i <= nu; ++i) {
    for (int j = 0; j <= nv; ++j) {
      const double s = u.at(double(i) / nu), t = v.at(double(j) / nv);
      largest = std::max(largest, distanceBetween(surface.pointAt(s, t), moved.pointAt(s, t)));
    }
  }
  return largest;
}

/// Takes out the knots that the shape does not need while it moves by at most `tolerance`. Knot
/// removal bounds each copy that it takes out, not their sum, so a result that moved farther is
/// tried again with a tighter bound, and dropped after four tries.
void simplifyWithin(iTorv::NurbsSurf& surface, double tolerance, CProgress* progress) {
  for (double bound = tolerance; bound > tolerance / 16; bound /= 2) {
    iTorv::NurbsSurf simplified = surface;
    if (iTorv::simplify(simplified, bound, progress) == 0) return;
    if (largestMove(surface, simplified) <= tolerance) {
      surface = std::move(simplified);
      return;
    }
  }
}

/// A stretch of a loop along one point list: consecutive half edges on it.
struct Side {
  const COffset_PointList* list = nullptr;
  GridPointPtr start;
  GridPointPtr end;
  MK::List<GridPointPtr> points;  ///< From start to end.
};

/// The loop's sides, beginning where the list changes (at the first half edge when it never does).
std::vector<Side> sidesOf(const Loop& loop) {
  const std::vector<LoopEdge>& edges = loop.halfEdges;
  const int n = static_cast<int>(edges.size());
  int first = 0;
  for (int k = 0; k < n; ++k) {
    if (edges[k].polyline != edges[(k + n - 1) % n].polyline) {
      first = k;
      break;
    }
  }
  std::vector<Side> sides;
  for (int step = 0; step < n; ++step) {
    const LoopEdge& edge = edges[(first + step) % n];
    if (!edge.polyline) continue;
    const MK::List<GridPointPtr> points = edge.points();
    if (sides.empty() || sides.back().list != edge.polyline) {
      sides.push_back({edge.polyline, edge.origin, edge.target, points});
      continue;
    }
    Side& side = sides.back();
    side.end = edge.target;
    side.points.insert(side.points.end(), points.begin() + std::min(1, points.count()),
                       points.end());
  }
  return sides;
}

/// The sides that bound a patch of the loop. A loop that runs only along lists with fixed curves is
/// the outline round patches that are there already: it gets none, and says so.
std::vector<Side> patchSidesOf(const Loop& loop) {
  std::vector<Side> sides = sidesOf(loop);
  if (sides.empty() ||
      std::ranges::all_of(sides, [](const Side& side) { return side.list->isCurveFixed(); })) {
    logfile::diagnostics() << "skipping an 'outer' loop\n";
    return {};
  }
  return sides;
}

int countPolylines(const Loop& loop) {
  std::set<const COffset_PointList*> lists;
  for (const LoopEdge& edge : loop.halfEdges) {
    if (edge.polyline) lists.insert(edge.polyline);
  }
  return static_cast<int>(lists.size());
}

int countFixedCoEdges(const Loop& loop) {
  return static_cast<int>(std::ranges::count_if(
      loop.coEdges, [](const CCoEdge* coEdge) { return coEdge->hasFixedPointList(); }));
}

bool needsUpdate(const Loop& loop) {
  const Face* face = loop.face;
  if (!face || (face->state != FaceState::Trimmed && !face->surface)) return true;
  // An update that was cancelled before the face left it to be rebuilt.
  if (face->builtState == FaceState::Naked) return true;
  return std::ranges::any_of(loop.collectBoundaryPoints(),
                             [](const GridPointPtr& point) { return point->modified; });
}

Colour stateColour(FaceState state) {
  switch (state) {
    case FaceState::Initial:
      return {0.125f, 0.698f, 0.666f};
    case FaceState::Draft:
      return {0.4666f, 0.53333f, 0.6f};
    case FaceState::Imprint:
      return {0.8235294f, 0.4117647f, 0.1176471f};
    case FaceState::Planar:
      return {0.596f, 0.984f, 0.596f};
    default:
      return {0.9f, 0.9f, 0.2f};
  }
}

/// The Coons patch of a loop of four curves; none for any other loop.
std::unique_ptr<iTorv::NurbsSurf> initialFaceSurface(const OwnedNurbsList& curves) {
  if (curves.size() != 4) return nullptr;
  OwnedNurbsList copies = copiesOf(pointersTo(curves));
  return coonsPatchFromCurves(pointersTo(copies));
}

/// The trimming curves through the boundary samples of each side, in draft mode.
bool appendSampledEdges(iTorv::NurbsSurf& surface, CDataPointList& samples, CLoop& trimLoop) {
  CDataPointSubset all(samples);
  projectPoints(surface, all, 10);
  const int n = samples.count();
  for (int start = 0; start < n;) {
    int end = start;
    while (end + 1 < n && samples[end + 1].group == samples[start].group) ++end;
    CDataPointList run;
    for (int k = start; k <= std::min(end + 1, n - 1); ++k) {
      run.append(CDataPoint(Vector(samples[k].uv[0], samples[k].uv[1], 0.0)));
    }
    if (end + 1 >= n) run.append(CDataPoint(Vector(samples[0].uv[0], samples[0].uv[1], 0.0)));
    CDataPointSubset points(run);
    std::unique_ptr<iTorv::NurbsSurf> uv =
        interpolPoints(points, kChordLengthParams, 2, false, false);
    if (!uv) return false;
    trimLoop.append(std::make_unique<CParCurve>(std::move(uv), &surface, false));
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string CSurfaceNet::drawableName(const Face& face) {
  std::ostringstream name;
  name << "Face " << reinterpret_cast<std::intptr_t>(&face);
  return name.str();
}

std::vector<Loop*> CSurfaceNet::collectLoopsToUpdate(bool changedOnly, const Face* only) {
  std::vector<Loop*> loops;
  bool counted = false;
  for (const auto& face : m_faces) {
    Loop& loop = face->loop;
    if (countPolylines(loop) > kMaxPolylines) continue;
    if (only && face.get() != only) continue;
    if (!only && !needsUpdate(loop) && (changedOnly || face->builtState == face->state)) continue;
    counted = true;
    if (!loop.fitFailed) loops.push_back(&loop);
  }
  if (counted) {
    drawables.removeByName("d_i errors");
    drawables.removeByName("geometry-errors");
  }
  std::ranges::stable_partition(
      loops, [](const Loop* loop) { return loop->face->state != FaceState::Blending; });
  return loops;
}

bool CSurfaceNet::deleteFacePatch(Face* face) {
  if (!face || face->state == FaceState::Ribbon) return false;
  drawables.removeByName(drawableName(*face));
  if (!face->surface && !face->trimmedFace) return false;
  face->surface.reset();
  face->trimmedFace.reset();
  face->drawData.clear();
  for (CCoEdge* coEdge : face->loop.coEdges) {
    if (coEdge->leftLoop == &face->loop) coEdge->leftCurve = nullptr, coEdge->leftHasCurve = false;
    if (coEdge->rightLoop == &face->loop) {
      coEdge->rightCurve = nullptr;
      coEdge->rightHasCurve = false;
    }
  }
  return true;
}

bool CSurfaceNet::redisplayFace(Loop& loop) {
  Face* face = loop.face;
  if (!face || !face->patch()) return false;
  auto* drawable = dynamic_cast<COpenGLSasSurf*>(drawables.findByName(drawableName(*face)));
  if (drawable) {
    drawable->surface = face->patch();
    drawable->dirty = true;
    logfile::diagnostics() << "redisplay id=" << drawable->name << '\n';
  } else {
    auto made =
        std::make_unique<COpenGLSasSurf>(drawableName(*face), face->patch(), Colour{1, 1, 1, 1},
                                         facesVisible, faceOutline, patches.depthTest);
    made->samples = std::exchange(face->drawData, {});
    made->colourCoding = &faceColourCoding;
    drawable = static_cast<COpenGLSasSurf*>(drawables.add(std::move(made), true));
  }
  if (!meshFitsOff) drawable->colour = stateColour(face->builtState);
  return true;
}

bool CSurfaceNet::setTrimmedFace(std::unique_ptr<CFace> trimmed, Loop& loop, bool makeDrawable) {
  Face* face = loop.face;
  if (!face) return false;
  face->surface.reset();
  face->trimmedFace = std::move(trimmed);
  if (makeDrawable) {
    const std::string name = drawableName(*face);
    auto* drawable = dynamic_cast<COpenGLFace*>(drawables.findByName(name));
    if (!drawable) {
      drawables.removeByName(name);
      auto made =
          std::make_unique<COpenGLFace>(face->trimmedFace.get(), face->drawData, &faceColourCoding);
      made->name = name;
      drawable = static_cast<COpenGLFace*>(drawables.add(std::move(made), true));
      if (face->trimmedFace) {
        face->trimmedFace->meshArcTol = patches.fitTolerance / 2;
        face->trimmedFace->meshType = kMeshByCurvature;
      }
    } else {
      drawable->face = face->trimmedFace.get();
      drawable->samples = face->drawData;
      drawable->colourCoding = &faceColourCoding;
      drawable->dirty = true;
    }
    drawable->netFace = &loop;
    if (patches.depthTest) drawable->disableDepthTest = false;
  }
  recreateCoEdges(loop);
  return true;
}

void CSurfaceNet::pruneCoEdges() {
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
  pruneCoEdges();

  const std::vector<Side> sides = sidesOf(loop);
  for (const Side& side : sides) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    const auto shared = std::ranges::find_if(m_coEdges, [&](const auto& coEdge) {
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
  if (!patch || !patch->isSurface() || sides.size() != 4) return true;
  std::vector<GridPointPtr> corners;
  for (const Side& side : sides) corners.push_back(side.start);
  MK::List<CPointOnSurfaceBoundary> positions;
  if (!assignCornerPositions(corners, *patch, positions)) return true;
  for (int k = 0; k < 4; ++k) {
    BoundaryPosition a = positions[k].position;
    BoundaryPosition b = positions[(k + 1) % 4].position;
    BoundaryPosition side = sideBetweenCorners(a, b);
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
    const Interval range = patch->getRange(side == uvSouth || side == uvNorth ? kDirU : kDirV);
    (onLeft ? coEdge->leftPosition : coEdge->rightPosition) = side;
    (onLeft ? coEdge->leftRange : coEdge->rightRange) = range;
  }
  return true;
}

std::unique_ptr<CFace> CSurfaceNet::fitTrimmedFace(Loop& loop, bool complex, double tol, bool draft,
                                                   bool drawErrors) {
  OwnedNurbsList curves;
  for (const Side& side : patchSidesOf(loop)) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    auto curve = list->subCurve(list->indexOf(side.start.get()), list->indexOf(side.end.get()));
    if (curve && list->indexOf(side.start.get()) > list->indexOf(side.end.get())) {
      curve->reverseDir(kDirU);
    }
    if (curve) curves.push_back(std::move(curve));
  }
  if (curves.empty()) return nullptr;
  std::unique_ptr<iTorv::NurbsSurf> start = initialFaceSurface(curves);
  if (start) {
    logfile::diagnostics() << "s0 is a coons\n";
    orientPatchToLoop(*start, loop);
  }
  CDataPointList boundarySamples;
  MK::List<float>* deviations = drawErrors ? &loop.face->drawData : nullptr;
  std::unique_ptr<iTorv::NurbsSurf> surface = faceFitting->approximateFacePatch(
      pointersTo(curves), mesh, boundarySamples, deviations, std::move(start), &faceColourCoding,
      complex, progress, tol, draft);
  if (!surface) return nullptr;

  auto trimLoop = std::make_unique<CLoop>();
  if (!draft) {
    for (const auto& curve : curves) {
      if (progress && progress->isCancelled()) break;
      std::unique_ptr<iTorv::NurbsSurf> uv = uvCurveOnSurface(*curve, *surface, 2, tol / 10, 0.001);
      if (uv) trimLoop->append(std::make_unique<CParCurve>(std::move(uv), surface.get(), false));
    }
  } else if (!appendSampledEdges(*surface, boundarySamples, *trimLoop) ||
             (progress && progress->isCancelled())) {
    return nullptr;
  }
  auto trimmed = std::make_unique<CFace>(std::move(surface));
  if (!trimmed->setOuterLoop(std::move(trimLoop), 0.05)) {
    logfile::diagnostics() << "trimLoop not io.\n";
    return nullptr;
  }
  trimmed->rebuildBoundaryPolygon();
  loop.face->state = FaceState::Trimmed;
  loop.face->builtState = FaceState::Trimmed;
  return trimmed;
}

bool CSurfaceNet::buildImprint(Loop& loop, bool& stop) {
  Face& face = *loop.face;
  face.builtState = FaceState::Imprint;
  OwnedNurbsList curves;
  for (const Side& side : patchSidesOf(loop)) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    if (auto curve =
            list->subCurve(list->indexOf(side.start.get()), list->indexOf(side.end.get()))) {
      curves.push_back(std::move(curve));
    }
  }
  if (curves.empty()) return false;
  std::vector<const CParametricGeometry*> geometries;
  for (const auto& curve : curves) geometries.push_back(curve.get());
  const std::vector<ChainLink> chain = orderCurves(geometries, 100.0);
  if (chain.size() != curves.size()) {
    logfile::diagnostics() << "order Curve Loops failed\n";
    stop = true;
    return false;
  }
  if (chain.size() != 4) return false;
  OwnedNurbsList ordered;
  for (const ChainLink& link : chain) {
    ordered.push_back(std::move(curves[link.index]));
    if (link.reversed) ordered.back()->reverseDir(kDirU);
  }
  const auto polygonLength = [](const iTorv::NurbsSurf& curve) {
    double length = 0;
    for (int i = 1; i < curve.getNumCtrlPtsU(); ++i) {
      length += distanceBetween(curve.getCtrlPt(i - 1), curve.getCtrlPt(i));
    }
    return length;
  };
  const double a = std::max(polygonLength(*ordered[0]), polygonLength(*ordered[2]));
  const double b = std::max(polygonLength(*ordered[1]), polygonLength(*ordered[3]));
  const int base = patches.approxSize;
  int nu = a > b ? base : static_cast<int>(std::ceil(base * a / b));
  int nv = a > b ? static_cast<int>(std::ceil(base * b / a)) : base;
  if (face.state == FaceState::Imprint) {
    nu = a > b ? face.nu : face.nv;
    nv = a > b ? face.nv : face.nu;
  }
  nu = std::clamp(nu, 1, 500);
  nv = std::clamp(nv, 1, 500);
  logfile::diagnostics() << "nu=" << nu << " nv=" << nv << '\n';

  std::unique_ptr<iTorv::NurbsSurf> surface;
  if (face.state == FaceState::Imprint) {
    for (int side = 0; side < 4; ++side) {
      const int k = std::clamp(side % 2 == 0 ? nu : nv, 2, 200);
      auto resampled = std::make_unique<iTorv::NurbsSurf>(knots(k - 1, std::min(3, k - 1), 0, 1));
      const MK::List<double> params = uniformParams(*ordered[side], k - 1);
      for (int i = 0; i < k; ++i) resampled->setCtrlPt(i, 0, ordered[side]->pointAt(params[i]));
      ordered[side] = std::move(resampled);
    }
    surface = coonsPatchFromCurves(pointersTo(ordered));
    if (surface && !meshFitsOff) faceFitting->fitPatch(*surface, *mesh, true, false, nullptr);
  } else if (!meshFitsOff) {
    surface = faceFitting->patchThroughCurves(*mesh, pointersTo(ordered),
                                              patches.approxFlag ? 0 : patches.approxSize, progress,
                                              patches.fitTolerance);
    if (surface && patches.simplifyPatches && patches.fitTolerance > 0)
      simplifyWithin(*surface, patches.fitTolerance / 2, progress);
  }
  auto trimmed = surface ? std::make_unique<CFace>(std::move(surface)) : std::make_unique<CFace>();
  trimmed->meshArcTol = patches.fitTolerance / 2;
  setTrimmedFace(std::move(trimmed), loop, true);
  return true;
}

std::unique_ptr<iTorv::NurbsSurf> CSurfaceNet::buildSidePatch(Loop& loop, bool& stop) {
  Face& face = *loop.face;
  if (patches.patchMode == 3 || face.state == FaceState::Imprint) {
    buildImprint(loop, stop);
    return nullptr;
  }
  const bool approximate = patches.patchMode == PatchSettings::kFromMesh && !meshFitsOff;
  OwnedNurbsList curves;
  std::vector<MK::List<GridPointPtr>> sidePoints;
  for (const Side& side : patchSidesOf(loop)) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    const int from = list->indexOf(side.start.get());
    const int to = list->indexOf(side.end.get());
    auto curve = list->subCurve(from, to, approximate, 9);
    if (!curve) continue;
    if (from > to) curve->reverseDir(kDirU);
    curves.push_back(std::move(curve));
    sidePoints.push_back(side.points);
  }
  if (curves.empty()) return nullptr;
  std::unique_ptr<iTorv::NurbsSurf> surface;
  if (patches.plainCoons) {
    surface = coonsPatchFromCurves(pointersTo(curves));
  } else if (patches.coonsFromPolylines) {
    surface = coonsPatchFromPolylines(pointersTo(curves), sidePoints,
                                      std::clamp(patches.patchDegree, 1, 4));
    if (surface) {
      iTorv::setKnotsU(*surface);
      iTorv::setKnotsV(*surface);
    }
  } else {
    for (const auto& curve : curves) iTorv::setKnotsU(*curve);
    surface = coonsPatchFromCurves(pointersTo(curves));
    if (!surface) {
      logfile::diagnostics() << "approx Coons failed.\n";
      return nullptr;
    }
    surface->rescale(kDirU, 0, 12);
    surface->rescale(kDirV, 0, 12);
  }
  return surface;
}

bool CSurfaceNet::updateLoop(Loop& loop, bool draft, CProgress& reporter) {
  Face& face = *loop.face;
  if (logfile::isLogging()) {
    auto log = logfile::diagnostics();
    log << "recompute on loop #curves " << countPolylines(loop);
    for (const LoopEdge& edge : loop.halfEdges) log << " - " << edge.target->serial;
    log << '\n';
  }
  face.builtState = FaceState::Naked;
  const int halfEdges = static_cast<int>(loop.halfEdges.size());
  if (halfEdges < 2 || halfEdges > kMaxHalfEdges) return true;
  if (loop.coEdges.empty()) recreateCoEdges(loop);

  if (patches.patchMode == PatchSettings::kFromMesh && !meshFitsOff &&
      countFixedCoEdges(loop) == 0) {
    deleteFacePatch(&face);
    std::unique_ptr<CFace> trimmed = fitTrimmedFace(loop, patches.trimmedFitMode == 1,
                                                    patches.fitTolerance, draft, patches.fitFlagA);
    if (trimmed) {
      trimmed->meshArcTol = patches.fitTolerance / 2;
      setTrimmedFace(std::move(trimmed), loop, true);
      face.builtState = draft ? FaceState::Draft : face.state;
    } else {
      loop.fitFailed = true;
      setTrimmedFace(nullptr, loop, true);
    }
    return true;
  }

  bool stop = false;
  std::unique_ptr<iTorv::NurbsSurf> surface = buildSidePatch(loop, stop);
  if (stop) return false;
  if (surface) {
    if (!meshFitsOff && patches.patchMode != 3) faceFitting->orientToMesh(*surface, *mesh);
    deleteFacePatch(&face);
    face.surface = std::move(surface);
    face.drawData.clear();
    if (face.builtState != FaceState::Imprint) face.builtState = FaceState::Initial;
    const FaceState state = face.state;
    const bool oneFit = state == FaceState::Draft || (draft && state != FaceState::Initial) ||
                        state == FaceState::Planar;
    if (oneFit) {
      if (!patches.plainCoons && patches.patchMode != 3) {
        faceFitting->fitPatch(*face.surface, *mesh, true, state == FaceState::Planar,
                              &face.drawData);
      }
      face.builtState = state == FaceState::Planar ? FaceState::Planar : FaceState::Draft;
    } else if (patches.patchMode != 3 &&
               (state == FaceState::ComplexApprox || state == FaceState::Imprint)) {
      if (!patches.plainCoons) faceFitting->fitPatch(*face.surface, *mesh, true, false, nullptr);
      faceFitting->fitPatch(*face.surface, *mesh, false, false, &face.drawData);
      face.builtState = state;
    }
    recreateCoEdges(loop);
    if (!meshFitsOff) refreshSeams({&loop}, kSeamIterations);
  }
  redisplayFace(loop);
  reporter.step(1);
  return true;
}

namespace {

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

void CSurfaceNet::clearMarks(const std::vector<Loop*>& rebuilt, const std::vector<Loop*>& left) {
  for (const Loop* loop : rebuilt) {
    for (const GridPointPtr& point : loop->collectBoundaryPoints()) point->modified = false;
    for (const LoopEdge& edge : loop->halfEdges) {
      if (COffset_PointList* list = getPointList(indexOf(edge.polyline))) list->setChanged(false);
    }
  }
  // Their marks may have gone with those of their neighbours: they are to be rebuilt all the same.
  for (const Loop* loop : left) loop->face->builtState = FaceState::Naked;
}

bool CSurfaceNet::updateFaces(bool draft, bool changedOnly, Face* only) {
  if (patches.surfaceMode == PatchSettings::kNoUpdates || locked || !mesh) return false;
  CSimpleProgress fallback(false);
  CProgress& reporter = progress ? *progress : fallback;
  reporter.setCancelled(false);
  for (const auto& list : lists()) {
    if (list->rollbackTentative()) list->interpolate();
  }
  const std::vector<Loop*> loops = collectLoopsToUpdate(changedOnly, only);
  if (!loops.empty() && !faceFitting) {
    logfile::diagnostics() << "The faces of the net are not fitted: it was given no fitting.\n";
    return false;
  }
  mesh->buildSpatialHash(350.0, -1.0);
  std::vector<Loop*> rebuilt;
  std::size_t t = 0;
  for (; t < loops.size(); ++t) {
    std::ostringstream text;
    text << "update face";
    if (loops.size() >= 2) text << ' ' << t + 1 << " / " << loops.size();
    reporter.setText(text.str());
    if (reporter.isCancelled()) break;
    if (!updateLoop(*loops[t], draft, reporter)) return false;
    rebuilt.push_back(loops[t]);
    if (reporter.isCancelled()) {
      ++t;
      break;
    }
  }
  // Each loop's refresh may move the seams that an earlier one made: they all meet once more.
  if (rebuilt.size() > 1 && !meshFitsOff && !reporter.isCancelled()) {
    refreshSeams(rebuilt, kJointSeamIterations);
  }
  if (!loops.empty()) reporter.setText("Incremental surface creation finished.");
  if (t >= loops.size() && !reporter.isCancelled()) {
    for (const GridPointPtr& point : collectPoints(true)) point->modified = false;
    for (const auto& list : lists()) list->setChanged(false);
  } else {
    // A cancel leaves the faces it did not reach, and their marks, to the next update.
    clearMarks(rebuilt, std::vector<Loop*>(loops.begin() + static_cast<long>(t), loops.end()));
  }
  return reporter.isCancelled();
}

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
