/*
 * Rebuilds the surface patches of a net's faces after edits. updateFaces rolls back tentative
 * changes, picks the loops that are due and hands them one by one to updateLoop, which either has
 * a trimmed patch fitted to the mesh or builds a patch from the loop's sides, fits it as far as
 * the face's state asks and refreshes its seams. A face's `state` is what is wanted, `builtState`
 * what was last reached; a difference between them, a missing patch or a modified boundary point
 * makes the face due. Faces own their patches, drawables only point to them and are found by a
 * name made from the face.
 */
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
#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/reshape/reparametrisation.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/face_corners.h"
#include "kernel/surfnet/face_fitting.h"
#include "kernel/surfnet/loop_sides.h"
#include "kernel/surfnet/polyline_patch.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {
namespace {

// Loops over more distinct lists than this are passed over before updateLoop sees them.
constexpr int kMaxPolylines = 24;
// Loops with more half edges than this do reach updateLoop, which leaves them unbuilt.
constexpr int kMaxHalfEdges = 25;
constexpr int kSeamIterations = 10;
/// The joint refresh moves the nodes where four patches meet, which takes more steps.
constexpr int kJointSeamIterations = 40;

/// The farthest that `moved` lies from `surface` at the same parameters, four samples a control
/// point each way.
double largestMove(const iTorv::NurbsSurf& surface, const iTorv::NurbsSurf& moved) {
  // Both ends are sampled: 4 control points give nu = 16, hence 17 parameters from one end of the
  // range to the other. The range is that of `surface` alone, so `moved` must still be
  // parametrised over it.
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
  // A tolerance of 0.08 tries 0.08, 0.04, 0.02 and 0.01; the next half, 0.005, equals the limit
  // and ends the loop. A tolerance of 0 makes no try. Each try starts from a fresh copy, so a
  // rejected result leaves `surface` as it was.
  for (double bound = tolerance; bound > tolerance / 16; bound /= 2) {
    iTorv::NurbsSurf simplified = surface;
    if (iTorv::simplify(simplified, bound, progress) == 0) return;
    if (largestMove(surface, simplified) <= tolerance) {
      surface = std::move(simplified);
      return;
    }
  }
}

// Counts distinct lists, not half edges: a list that supplies three edges of the loop counts once,
// an edge without a list not at all.
int countPolylines(const Loop& loop) {
  std::set<const COffset_PointList*> lists;
  for (const LoopEdge& edge : loop.halfEdges) {
    if (edge.polyline) lists.insert(edge.polyline);
  }
  return static_cast<int>(lists.size());
}

// A single such co-edge is enough to send updateLoop from the trimmed fit to the side patches.
int countFixedCoEdges(const Loop& loop) {
  return static_cast<int>(std::ranges::count_if(
      loop.coEdges, [](const CCoEdge* coEdge) { return coEdge->hasFixedPointList(); }));
}

// A face in state Trimmed keeps its patch in `trimmedFace` and has no `surface`, hence its
// exception; in another state a face without `surface` is due at each update.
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
  // The caller goes on to fit and trim with its curves, so the construction works on copies.
  OwnedNurbsList copies = copiesOf(pointersTo(curves));
  return coonsPatchFromCurves(pointersTo(copies));
}

/// The trimming curves through the boundary samples of each side, in draft mode.
bool appendSampledEdges(iTorv::NurbsSurf& surface, CDataPointList& samples, CLoop& trimLoop) {
  CDataPointSubset all(samples);
  // The projection comes first because the trimming curves below are drawn through the samples'
  // uv.
  projectPoints(surface, all, 10);
  const int n = samples.count();
  // Samples of one curve must stand together, as a run ends where `group` changes. Each run also
  // takes the first sample of the next, and the last run the very first sample, so that
  // neighbouring curves meet. With groups 0 0 0 1 1 1, the runs are samples 0 to 3 and 3, 4, 5, 0.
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

// The address keeps the name the same for as long as the face lives, so that a later update finds
// and replaces the drawable that an earlier one added.
std::string CSurfaceNet::drawableName(const Face& face) {
  std::ostringstream name;
  name << "Face " << reinterpret_cast<std::intptr_t>(&face);
  return name.str();
}

// Naming a face in `only` takes it whether or not it is due, but neither lifts the limit on
// polylines nor brings back a loop whose fit has failed.
std::vector<Loop*> CSurfaceNet::collectLoopsToUpdate(bool changedOnly, const Face* only) {
  std::vector<Loop*> loops;
  bool counted = false;
  for (const auto& face : m_faces) {
    Loop& loop = face->loop;
    if (countPolylines(loop) > kMaxPolylines) continue;
    if (only && face.get() != only) continue;
    // A mere difference between wanted and built state, such as after a draft, counts only without
    // `changedOnly`.
    if (!only && !needsUpdate(loop) && (changedOnly || face->builtState == face->state)) continue;
    // Set before the test of `fitFailed`, so old error drawables go even if no loop is left to
    // rebuild.
    counted = true;
    if (!loop.fitFailed) loops.push_back(&loop);
  }
  if (counted) {
    drawables.removeByName("d_i errors");
    drawables.removeByName("geometry-errors");
  }
  // Blending faces go last, after the other faces have their new patches; within both groups the
  // net's order is kept.
  std::ranges::stable_partition(
      loops, [](const Loop* loop) { return loop->face->state != FaceState::Blending; });
  return loops;
}

bool CSurfaceNet::deleteFacePatch(Face* face) {
  if (!face || face->state == FaceState::Ribbon) return false;
  // The drawable points into the patch, so it goes before the patch is freed. It goes even where
  // the face turns out to have no patch.
  drawables.removeByName(drawableName(*face));
  if (!face->surface && !face->trimmedFace) return false;
  face->surface.reset();
  face->trimmedFace.reset();
  face->drawData.clear();
  // Only the side of a co-edge that belongs to this loop is cleared; a neighbour's curve on the
  // other side stays. Both sides are tested on their own, since one loop may lie on both.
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
    // The deviations move into the new drawable and leave the face's list empty.
    made->samples = std::exchange(face->drawData, {});
    made->colourCoding = &faceColourCoding;
    drawable = static_cast<COpenGLSasSurf*>(drawables.add(std::move(made), true));
  }
  // With mesh fits off, a drawable keeps its colour, which is white for a new one.
  if (!meshFitsOff) drawable->colour = stateColour(face->builtState);
  return true;
}

// Takes ownership of the trimmed face and drops the plain surface, so a face holds one or the
// other. Null is allowed: it leaves the face without a patch, but still renews the drawable and
// the co-edges.
bool CSurfaceNet::setTrimmedFace(std::unique_ptr<CFace> trimmed, Loop& loop, bool makeDrawable) {
  Face* face = loop.face;
  if (!face) return false;
  face->surface.reset();
  face->trimmedFace = std::move(trimmed);
  if (makeDrawable) {
    const std::string name = drawableName(*face);
    auto* drawable = dynamic_cast<COpenGLFace*>(drawables.findByName(name));
    if (!drawable) {
      // What bears the name here is no COpenGLFace, for instance the drawable of an earlier plain
      // surface, and would otherwise stay beside the new one.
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

std::unique_ptr<CFace> CSurfaceNet::fitTrimmedFace(Loop& loop, bool complex, double tol, bool draft,
                                                   bool drawErrors) {
  OwnedNurbsList curves;
  for (const Side& side : patchSidesOf(loop)) {
    COffset_PointList* list = getPointList(indexOf(side.list));
    if (!list) continue;
    // The sub-curve follows its list, not the loop: a side from index 7 to index 3 is reversed
    // below, so that the curves run round the loop in one direction.
    auto curve = list->subCurve(list->indexOf(side.start.get()), list->indexOf(side.end.get()));
    if (curve && list->indexOf(side.start.get()) > list->indexOf(side.end.get())) {
      curve->reverseDir(kDirU);
    }
    if (curve) curves.push_back(std::move(curve));
  }
  if (curves.empty()) return nullptr;
  // Only a loop of exactly four curves gives a start surface; for others the fitting begins with
  // null.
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
  // The full fit computes each trimming curve from its boundary curve, at a tenth of the fit's
  // tolerance. A draft makes do with the boundary samples that the fitting returned.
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
  // The trimming curves hold a plain pointer to the surface. It stays valid here, because the move
  // hands over ownership without moving the object.
  auto trimmed = std::make_unique<CFace>(std::move(surface));
  if (!trimmed->setOuterLoop(std::move(trimLoop), 0.05)) {
    logfile::diagnostics() << "trimLoop not io.\n";
    return nullptr;
  }
  trimmed->rebuildBoundaryPolygon();
  // Changes the wanted state too: needsUpdate would otherwise miss a `surface` and find the face
  // due every time.
  loop.face->state = FaceState::Trimmed;
  loop.face->builtState = FaceState::Trimmed;
  return trimmed;
}

// Installs its result in the face itself. `stop` is set only where the sides form no single chain,
// and then ends the whole update; a chain of other than four curves just gives up this loop.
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
  // Works out order and direction from the curves themselves, which is why the sub-curves above
  // are not reversed by their indices.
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
  // In chain order, curves 0 and 2 face each other, as do 1 and 3. The longer of each pair,
  // measured along its control polygon, stands for that direction.
  const double a = std::max(polygonLength(*ordered[0]), polygonLength(*ordered[2]));
  const double b = std::max(polygonLength(*ordered[1]), polygonLength(*ordered[3]));
  const int base = patches.approxSize;
  int nu = a > b ? base : static_cast<int>(std::ceil(base * a / b));
  int nv = a > b ? static_cast<int>(std::ceil(base * b / a)) : base;
  // `face.nu` belongs to the longer direction. With a = 10, b = 30, `face.nu` = 20 and `face.nv` =
  // 5, sides 0 and 2 get 5 control points and sides 1 and 3 get 20.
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
      // Facing sides get the same count and the same knots. The degree falls with the count: 2
      // control points give degree 1, 3 give 2, and 4 or more give 3.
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
    // Half the tolerance is the most that the simplification may add to the deviation of the fit
    // itself, as measured at the samples of largestMove.
    if (surface && patches.simplifyPatches && patches.fitTolerance > 0)
      simplifyWithin(*surface, patches.fitTolerance / 2, progress);
  }
  // Without a surface an empty face is installed, so the drawable still gets a face to point to.
  auto trimmed = surface ? std::make_unique<CFace>(std::move(surface)) : std::make_unique<CFace>();
  trimmed->meshArcTol = patches.fitTolerance / 2;
  setTrimmedFace(std::move(trimmed), loop, true);
  return true;
}

// Null means either that no patch came about or that buildImprint has already put its result into
// the face; updateLoop goes on to the redisplay in both cases unless `stop` is set.
std::unique_ptr<iTorv::NurbsSurf> CSurfaceNet::buildSidePatch(Loop& loop, bool& stop) {
  Face& face = *loop.face;
  if (patches.patchMode == 3 || face.state == FaceState::Imprint) {
    buildImprint(loop, stop);
    return nullptr;
  }
  // True only for loops with a fixed co-edge, as updateLoop sends the others in this mode to
  // fitTrimmedFace.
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
    // Added only together with a curve, so that both lists keep the same index for a side.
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

// False ends the whole update. A loop that cannot be built still returns true, so that the others
// get their turn.
bool CSurfaceNet::updateLoop(Loop& loop, bool draft, CProgress& reporter) {
  Face& face = *loop.face;
  if (logfile::isLogging()) {
    auto log = logfile::diagnostics();
    log << "recompute on loop #curves " << countPolylines(loop);
    for (const LoopEdge& edge : loop.halfEdges) log << " - " << edge.target->serial;
    log << '\n';
  }
  // Every exit before a patch is built leaves this state, which makes the face due again at the
  // next update.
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
      // After a draft the built state differs from the wanted one, so an update without
      // `changedOnly` fits the face again in full.
      face.builtState = draft ? FaceState::Draft : face.state;
    } else {
      // Keeps the loop out of later updates for as long as it is set, so a hopeless fit is not
      // repeated each time.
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
    // The old patch goes only once a new one exists; where buildSidePatch gives none, it stays.
    deleteFacePatch(&face);
    face.surface = std::move(surface);
    face.drawData.clear();
    if (face.builtState != FaceState::Imprint) face.builtState = FaceState::Initial;
    const FaceState state = face.state;
    // One coarse fit serves Draft and Planar faces, and in a draft update all others but Initial.
    // A ComplexApprox face thus ends a draft as Draft and a full update as ComplexApprox, after
    // two fits. An Initial face keeps its unfitted patch.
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
      // The first fit starts coarse and the second refines its result, so the order matters; only
      // the deviations of the second are kept.
      if (!patches.plainCoons) faceFitting->fitPatch(*face.surface, *mesh, true, false, nullptr);
      faceFitting->fitPatch(*face.surface, *mesh, false, false, &face.drawData);
      face.builtState = state;
    }
    // Deleting the old patch cleared this loop's curves from the co-edges, so they are made anew
    // before the seams are refreshed.
    recreateCoEdges(loop);
    if (!meshFitsOff) refreshSeams({&loop}, kSeamIterations);
  }
  redisplayFace(loop);
  reporter.step(1);
  return true;
}

// Used after a cancel. Only points and lists on the rebuilt loops lose their marks; the rest of
// the net keeps its own.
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

// True only when the update was cancelled; a refusal, a stop and a completed run all return false.
bool CSurfaceNet::updateFaces(bool draft, bool changedOnly, Face* only) {
  if (patches.surfaceMode == PatchSettings::kNoUpdates || locked || !mesh) return false;
  CSimpleProgress fallback(false);
  CProgress& reporter = progress ? *progress : fallback;
  reporter.setCancelled(false);
  // Rolled back before the loops are collected, so that choice and fit both see the settled
  // points.
  for (const auto& list : lists()) {
    if (list->rollbackTentative()) list->interpolate();
  }
  const std::vector<Loop*> loops = collectLoopsToUpdate(changedOnly, only);
  // A net without a fitting fails only if some loop is due.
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
    // The loop just finished counts as rebuilt, so `t` steps past it. With five loops and a cancel
    // during the third, `t` is 3: the first three lose their marks and the last two become Naked.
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
  // Both tests are needed: a cancel during the last loop also leaves `t` at the end.
  if (t >= loops.size() && !reporter.isCancelled()) {
    for (const GridPointPtr& point : collectPoints(true)) point->modified = false;
    for (const auto& list : lists()) list->setChanged(false);
  } else {
    // A cancel leaves the faces it did not reach, and their marks, to the next update.
    clearMarks(rebuilt, std::vector<Loop*>(loops.begin() + static_cast<long>(t), loops.end()));
  }
  return reporter.isCancelled();
}

}  // namespace Qsn
