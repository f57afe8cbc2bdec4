/*
 * Draws point lists, faces and surfaces through drawables that record their geometry once and
 * replay it until they are marked dirty. A drawable fills its recording in `record` and adds in
 * `drawDirect` what has to follow the current state on every frame. The container owns the
 * drawables, finds them by owner key or name, hands its display mode to the faces and draws
 * everything in three passes. A change to a colour, mode or sample that was recorded shows only
 * after `dirty` is set again.
 */
#include "kernel/surfnet/drawables.h"

#include <algorithm>
#include <set>

#include "kernel/base/colour_scale.h"
#include "kernel/base/marker_shapes.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/facetting/nurbs_drawing.h"
#include "kernel/nurbs/facetting/render.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/offset_grid.h"

namespace {

constexpr Colour kTentativeLine{0.59607843f, 0.98431373f, 0.19607843f};
constexpr Colour kControlNetColour{0.9f, 0.9f, 0, 0.5f};

}  // namespace

int COpenGLEntity::draw(Canvas& canvas) {
  if (dirty) {
    m_recording.clear();
    // The view is taken from the real canvas, not from the recording. A later change of the view
    // does not record anew by itself, so shapes sized by it keep the size they were recorded with.
    record(m_recording, CMarkerDrawingState(canvas));
    dirty = false;
  }
  if (hidden) return 0;
  m_recording.replay(canvas);
  drawDirect(canvas);
  return 0;
}

void COpenGLEntity::record(Canvas& /*canvas*/, const CMarkerDrawingState& /*view*/) {}

void drawColouredSamples(Canvas& canvas, const MK::List<float>& samples,
                         const CColorCoding& coding) {
  // The loop reads six floats at a time, so a list of any other length is not drawn at all rather
  // than read past its end.
  if (samples.empty() || samples.count() % 6 != 0) return;
  const CanvasStateGuard guard(canvas);
  canvas.setDepthTest(false);
  canvas.setLighting(false);
  canvas.setPointSize(3);
  canvas.begin(Canvas::Primitive::Points);
  for (int k = 0; k < samples.count(); k += 6) {
    // Of 12 floats the second point takes its colour from index 8 and its place from 9 to 11; u
    // and v are not needed here.
    canvas.setColour(coding.colourOf(samples[k + 2]));
    canvas.vertex(Point3d(samples[k + 3], samples[k + 4], samples[k + 5]));
  }
  canvas.end();
}

// Point lists

COpenGLPointList::COpenGLPointList(COffset_PointList* list, const COffset_Grid& grid)
    : pointList(list), m_grid(grid) {
  // With the list's address as key the container keeps one drawable for each list and can find it
  // from the list; without a list the drawable's own address stays.
  if (list) owner = reinterpret_cast<std::uintptr_t>(list);
}

// Scales both the spheres and the fineness of the curve: a pick tolerance of 2 gives 1, hence
// spheres of radius 0.75 and a value of 0.02 for the curve. The spheres follow a new tolerance at
// once, the curve when it is next recorded.
double COpenGLPointList::sphereSize() const { return m_grid.pickTolerance / 2; }

void COpenGLPointList::record(Canvas& canvas, const CMarkerDrawingState& /*view*/) {
  if (!pointList) return;
  const CanvasStateGuard guard(canvas);
  canvas.setDepthTest(!disableDepthTest);
  // A list without a curve is interpolated here, which may still give none; then no line is
  // recorded.
  const iTorv::NurbsSurf* curve =
      pointList->curve() ? pointList->curve() : pointList->interpolate();
  canvas.setLighting(false);
  canvas.setLineWidth(2);
  canvas.setColour(pointList->hasTentative() ? kTentativeLine : lineColour);
  if (curve) render(*curve, canvas, sphereSize() / 50, false, false);
  canvas.setColour(pointColour);
}

void COpenGLPointList::drawDirect(Canvas& canvas) {
  if (!pointList) return;
  canvas.setDepthTest(true);
  canvas.setLighting(true);
  canvas.setMaterial(Canvas::Side::Both, {pointColour.red, pointColour.green, pointColour.blue, 1});
  const double radius = 0.75 * sphereSize();
  for (const GridPointPtr& point : pointList->points()) {
    // Looked up on every draw, so a new selection shows without recording anew.
    if (point.get() == m_grid.selectedPoint || point.get() == m_grid.segmentPoint) continue;
    drawSphere(canvas, Point3d(point->position()), radius, 7, 7);
  }
}

// Faces

COpenGLFace::COpenGLFace(CFace* trimmed, const MK::List<float>& sampleList,
                         const CColorCoding* coding)
    : colourCoding(coding), face(trimmed), samples(sampleList) {
  // Holds for a face drawn on its own; `COpenGLContainer::add` sets the pass again from its
  // `onTop`.
  drawPass = kLastPass;
}

void COpenGLFace::record(Canvas& canvas, const CMarkerDrawingState& view) {
  if (displayMode == kNothing) return;
  const CanvasStateGuard guard(canvas);
  if (!face && netFace) {
    canvas.setLineWidth(3);
    canvas.setLighting(false);
    canvas.setColour({0.8f, 0, 0.1f});
    for (const GridPointPtr& node : netFace->getNodePoints()) {
      // The corners are kept as serials of the nodes, not as pointers or positions in the loop.
      if (netFace->corners.contains(node->serial)) {
        drawShape(canvas, Point3d(node->position()), 1, false, &view, 1.5);
      }
    }
    return;
  }
  if (!face) return;
  face->invalidateDisplay();
  canvas.setDepthTest(!disableDepthTest);
  switch (displayMode) {
    case kShaded:
      face->meshType = kMeshByCurvature;
      face->render(canvas, false, false);
      break;
    case kTessellation:
      // The mesh type has to be set before the facetting, and the facetting done before the lines
      // are drawn from it.
      face->meshType = kMeshIsoLines;
      face->facet(false);
      canvas.setLighting(false);
      canvas.setColour({1, 0.658f, 0.1411f});
      canvas.setLineWidth(1);
      face->drawIsoLines(canvas);
      break;
    case kBoundary:
      canvas.setLighting(false);
      canvas.setColour({1, 0.5647f, 0});
      canvas.setLineWidth(2);
      for (CCONS* curve : face->getBoundaryCurves(false, false))
        render(*curve, canvas, 0.1, false, true);
      break;
    // Takes kControlNet and any number that is no mode, since the mode is a plain int.
    default:
      canvas.setLighting(false);
      canvas.setLineWidth(1);
      if (const iTorv::NurbsSurf* patch = face->getNurbsSurface()) {
        canvas.setColour({1, 1, 1});
        drawNurbsSurf(*patch, canvas, 1, 1, 1, kDrawControlNet, kControlNetColour);
      }
  }
  // Reached in each mode but kNothing, and only with a trimmed face, as the branch for the corners
  // has returned by then.
  if (colourCoding) drawColouredSamples(canvas, samples, *colourCoding);
}

// Surfaces

COpenGLSasSurf::COpenGLSasSurf(std::string entityName, const iTorv::NurbsSurf* shown,
                               const Colour& curveColour, bool shaded, bool controlNetOnly,
                               bool withDepthTest)
    : surface(shown), shadedMode(shaded), netOnly(controlNetOnly) {
  // The owner stays the drawable's own address, so the container keeps several drawables of one
  // surface apart; they are told apart by name.
  name = std::move(entityName);
  colour = curveColour;
  depthTest = withDepthTest;
}

void COpenGLSasSurf::record(Canvas& canvas, const CMarkerDrawingState& /*view*/) {
  if (!surface) return;
  const CanvasStateGuard guard(canvas);
  if (surface->isSurface()) {
    canvas.setLighting(true);
    canvas.setLineWidth(1);
    canvas.setMaterial(Canvas::Side::Both, {0.9f, 0.9f, 0.2f, 1});
    if (shadedMode) {
      canvas.setDepthTest(depthTest);
      drawShaded(*surface, canvas, 15000);
      // Without the depth test the boundary is drawn again over the shading. Its steps grow with
      // the control points: 4 by 6 of them give 8, 12 and 6.
      if (!depthTest) {
        canvas.setLighting(false);
        canvas.setDepthTest(false);
        const Colour outline{0.498f, 1, 0, 0.5f};
        canvas.setColour(outline);
        const int nU = surface->getNumCtrlPtsU();
        const int nV = surface->getNumCtrlPtsV();
        drawNurbsSurf(*surface, canvas, 2 * nU, 2 * nV, std::max(nU, nV), kDrawBoundaryCurves,
                      outline);
      }
    } else if (!netOnly) {
      canvas.setLighting(false);
      canvas.setColour({1, 1, 0});
      drawNurbsSurf(*surface, canvas, 5, 5, 30, kDrawLinesOfConstantU | kDrawLinesOfConstantV,
                    kControlNetColour);
    }
    // Not an alternative to the shading: with both flags set the net comes on top of the shaded
    // surface, while the lines of constant u and v are left out.
    if (netOnly) {
      canvas.setLighting(false);
      canvas.setDepthTest(depthTest);
      drawNurbsSurf(*surface, canvas, 1, 1, 1, kDrawControlNet, kControlNetColour);
    }
  } else {
    canvas.setColour({colour.red, colour.green, colour.blue});
    canvas.setDepthTest(depthTest);
    canvas.setLighting(false);
    canvas.setLineWidth(2);
    render(*surface, canvas, 0.01, false, false);
    canvas.setLineWidth(1);
  }
  if (showSamples && colourCoding) drawColouredSamples(canvas, samples, *colourCoding);
}

// The container

COpenGLEntity* COpenGLContainer::add(std::unique_ptr<COpenGLEntity> entity, bool onTop) {
  if (!entity) return nullptr;
  // The given drawable is destroyed on this return, so a caller must go on with the returned
  // pointer and not with one it kept.
  if (COpenGLEntity* known = find(entity->owner)) return known;
  // A face that comes after `setFaceMode` takes over the mode already chosen, so all faces in the
  // container start out alike.
  if (auto* face = dynamic_cast<COpenGLFace*>(entity.get())) {
    face->dirty = true;
    face->displayMode = faceMode;
    face->shadedFlag = faceShaded;
  }
  entity->drawPass = onTop ? COpenGLEntity::kLastPass : 1;
  // The pointer outlasts any growth of the vector, which moves the owning pointers and not the
  // drawables; it ends with `remove`.
  return m_entities.emplace_back(std::move(entity)).get();
}

COpenGLEntity* COpenGLContainer::find(std::uintptr_t ownerKey) const {
  const auto found = std::ranges::find(m_entities, ownerKey, &COpenGLEntity::owner);
  return found == m_entities.end() ? nullptr : found->get();
}

// Names need not be unique, as `add` compares owners only; `removeByName` therefore takes away one
// owner's drawable, not all of that name.
COpenGLEntity* COpenGLContainer::findByName(std::string_view entityName) const {
  const auto found = std::ranges::find_if(m_entities, [&](const auto& entity) {
    return !entity->name.empty() && entity->name == entityName;
  });
  return found == m_entities.end() ? nullptr : found->get();
}

bool COpenGLContainer::remove(const COpenGLEntity* entity) {
  if (!entity) return false;
  // Copied first, because `entity` may be the very drawable that is destroyed while the list is
  // still being searched. The caller's pointer is dead afterwards in that case.
  const std::uintptr_t key = entity->owner;
  return std::erase_if(m_entities, [&](const auto& own) { return own->owner == key; }) > 0;
}

void COpenGLContainer::setFaceMode(int mode, bool shaded) {
  faceMode = mode;
  faceShaded = shaded;
  for (const auto& entity : m_entities) {
    if (auto* face = dynamic_cast<COpenGLFace*>(entity.get())) {
      face->displayMode = mode;
      face->shadedFlag = shaded;
      face->dirty = true;
    }
  }
}

bool COpenGLContainer::drawAll(Canvas& canvas) {
  const auto drawPass = [&](auto&& inPass) {
    for (const auto& entity : m_entities) {
      if (inPass(entity->drawPass)) entity->draw(canvas);
    }
  };
  drawPass([](int pass) { return pass == COpenGLEntity::kFirstPass; });
  drawPass([](int pass) {
    // Catches the default 0 as well as the 1 given by `add`. Within a pass the order is that of
    // arrival.
    return pass != COpenGLEntity::kFirstPass && pass != COpenGLEntity::kLastPass;
  });
  for (const CanvasRecording* list : externalLists) {
    if (list) list->replay(canvas);
  }
  canvas.setLineWidth(1);
  drawPass([](int pass) { return pass == COpenGLEntity::kLastPass; });
  return true;
}

void loopPointLists(const Qsn::Loop& loop, MK::List<Interval>& intervals,
                    MK::List<const COffset_PointList*>& lists) {
  lists.clear();
  // A vector rather than a map, so the lists come out in the order in which the loop first meets
  // them. The sorted indices give the range: stretches 2 to 5 and 5 to 9 of one list become 2 to
  // 9, and a gap between stretches is covered too.
  std::vector<std::pair<const COffset_PointList*, std::set<int>>> byList;
  for (const Qsn::LoopEdge& edge : loop.halfEdges) {
    if (!edge.polyline) continue;
    auto entry = std::ranges::find(byList, edge.polyline,
                                   &std::pair<const COffset_PointList*, std::set<int>>::first);
    if (entry == byList.end()) entry = byList.insert(byList.end(), {edge.polyline, {}});
    entry->second.insert(edge.polyline->indexOf(edge.origin.get()));
    entry->second.insert(edge.polyline->indexOf(edge.target.get()));
  }
  for (const auto& [list, indices] : byList) {
    intervals.Add(Interval(*indices.begin(), *indices.rbegin()));
    lists.Add(list);
  }
}
