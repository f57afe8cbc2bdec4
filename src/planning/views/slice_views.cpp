/*
 * Builds and runs the slice views of a case and keeps the 3-D view in step with them. The
 * constructor registers callbacks on the view group, refresh queue, display state, session and
 * loader, and later work arrives through those or through direct calls. `setUpViews` puts images,
 * lines, observers and tools into the views, and `removeFromViews` takes them out before a reset
 * or another set-up. Plane changes commonly finish in `planesMoved`, which refreshes the widgets
 * and asks the queue for renders. `m_dragging` holds back the costly 3-D render during a drag
 * unless the options let that view follow.
 */
#include "planning/views/slice_views.h"

#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/projections.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/implant_parts.h"
#include "planning/case/object_kinds.h"
#include "planning/display/display_state.h"
#include "planning/idle_subjects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/image_observer.h"
#include "planning/views/slice_line_drag.h"
#include "planning/views/view_commands.h"
#include "planning/views/view_host.h"
#include "planning/views/volume_casts.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_bounds.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/slice_lines/slice_line.h"
#include "widgets/slice_plane_widget.h"

/// What `setUpViews` hangs into the slice views.
struct SliceViewTools {
  // Members are destroyed in reverse order, so the lines, which are set up with `drag`, go before
  // it.
  explicit SliceViewTools(CTarveluneDoc& doc) : drag(doc) {}

  SliceLineDrag drag;
  std::vector<vtkSmartPointer<oxaWidgetSliceLine>> lines;
  std::vector<std::unique_ptr<oxaImageObserver>> observers;
  std::vector<std::unique_ptr<SliceTool>> tools;
};

namespace {

using O = CaseOptions;

// One row per slice view, so that loops over `kSlices` can reach its switch, stored side and
// render request without a case for each type.
struct SliceTraits {
  ViewType type;
  Option showPlane;
  const char* sideKey;
  Refresh render;
};

constexpr SliceTraits kSlices[] = {
    {ViewType::Axial, &O::m_bShowImplicitPlaneAx, "AxialViewToggleCamera", Refresh::RenderAxial},
    {ViewType::Coronal, &O::m_bShowImplicitPlaneCo, "CoronalViewToggleCamera",
     Refresh::RenderCoronal},
    {ViewType::Sagittal, &O::m_bShowImplicitPlaneSa, "SagittalViewToggleCamera",
     Refresh::RenderSagittal},
};

/// The coronal view's also while it shows the panorama.
Refresh renderOf(const CTarveluneView& view) {
  if (view.isVolumeView()) return Refresh::Render3D;
  const ViewType type = view.isPanorama() ? ViewType::Coronal : view.getViewType();
  // The search result is used directly, so the type must be one of the table's three; the volume
  // view and the panorama are dealt with above for that reason.
  return std::ranges::find(kSlices, type, &SliceTraits::type)->render;
}

vtkImageData* volumeImageOf(const CTarveluneDoc& doc) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  return volume ? volume->getImageData() : nullptr;
}

void removePlaneWidget(CTarveluneView& view) {
  if (oxaImplicitPlaneWidget2* widget = view.getPlaneWidget()) widget->SetEnabled(false, false);
  view.setPlaneWidget(nullptr);
}

}  // namespace

SliceViews::SliceViews(CTarveluneDoc& doc)
    : m_doc(doc),
      m_host(std::make_unique<ViewHost>(doc)),
      m_group(std::make_unique<ViewGroup>(*m_host, doc, doc.prompts())),
      m_windowLevel(std::make_unique<WindowLevel>(doc)),
      m_casts(std::make_unique<VolumeCasts>(doc.ui())) {
  connectViews();
  addSwitchEffects();
  addLoadStages();
  addViewSettings();
  addViewCommands(doc, *this);
}

// Defined here because `SliceViewTools` is complete in this source file, and the owning pointer
// needs that to delete it.
SliceViews::~SliceViews() = default;

CTarveluneView* SliceViews::getViewByType(ViewType type) const {
  return m_group->getViewByType(type);
}

bool SliceViews::hasViews() const { return getVolumeView() && m_group->sliceViews().size() == 3; }

IViewedArch& SliceViews::arch() const { return orIdle(subjects.arch); }

IViewedSelection& SliceViews::selection() const { return orIdle(subjects.selection); }

IViewedVolume& SliceViews::volume() const { return orIdle(subjects.volume); }

BoneDisplay IViewedVolume::boneDisplay() const { return {}; }

void SliceViews::addSliceTool(std::function<std::unique_ptr<SliceTool>(CTarveluneView&)> factory) {
  // Kept for later: `setUpSliceView` runs each factory once per slice view, so one added after a
  // set-up takes effect at the next.
  m_toolFactories.push_back(std::move(factory));
}

void SliceViews::connectViews() {
  ViewGroup* group = m_group.get();
  RefreshQueue& ui = m_doc.ui();
  ui.subscribe(Refresh::OrientationLabels, group, [group] { group->updateSliceViewLabels(false); });
  for (const SliceTraits& slice : kSlices) {
    // The type is copied and the view looked up at each refresh, so a view that is gone by then is
    // passed over.
    ui.subscribe(slice.render, group, [this, type = slice.type] {
      if (CTarveluneView* view = getViewByType(type)) view->renderView(true);
    });
  }
  ui.subscribe(Refresh::Render3D, group, [this] {
    if (CTarveluneView* view = getVolumeView()) m_casts->deliver(*view);
  });
  ui.estimateFullCasts(group, [this]() -> qint64 {
    CTarveluneView* view = getVolumeView();
    return view ? m_casts->fullCastEstimateMs(*view) : 0;
  });

  QObject::connect(group, &ViewGroup::renderRequested,
                   [&ui](CTarveluneView* view) { ui.request(renderOf(*view)); });
  QObject::connect(&ui, &RefreshQueue::settling, group, [group] { group->moveScrolledSlices(); });
  // The slices go by at their own pace; a 3-D view that shows their planes waits as for a drag.
  QObject::connect(group, &ViewGroup::slicesScrolled, [this, &ui] {
    ui.followWheelTurn(volumeViewFollowsSlices() ? Refreshes() : Refreshes(Refresh::Render3D));
  });
  QObject::connect(group, &ViewGroup::sliceNumberSet, [this](ViewType type, int slice) {
    if (IRemoteMirror* partner = m_doc.remoteMirror()) partner->sendRemoteSliceNumber(slice, type);
  });
  QObject::connect(group, &ViewGroup::cameraMoved, [this](CTarveluneView* view, bool dragging) {
    if (IRemoteMirror* partner = m_doc.remoteMirror())
      partner->forwardInteractionToRemote(*view, dragging);
  });
  QObject::connect(group, &ViewGroup::sliceMoved, [this](CTarveluneView* view) {
    // `m_dragging` limits this to moves made during a drag; the bite plane follows the axial
    // slice, not the other two.
    if (m_dragging && view == getAxialView()) arch().alignBitePlaneToSliceCrossing();
    for (CTarveluneView* each : m_group->sliceViews()) each->fitPlaneWidgetToCursor();
    // The slice views that the move changed have asked for their renders themselves.
    requestVolumeViewRender();
  });
  QObject::connect(group, &ViewGroup::axialViewReleased, [this](const Point3d& crossing) {
    moveSlicesThroughPoint(crossing, ViewType::Axial, false);
  });
  QObject::connect(group, &ViewGroup::objectLabelsOutdated,
                   [&ui] { ui.request(Refresh::ObjectLabels); });
  QObject::connect(group, &ViewGroup::panoramaHidesMeshes,
                   [this] { m_doc.display().setShowSTLInPanoramaView(false); });
  QObject::connect(group, &ViewGroup::insertImplantsStepRequested, [this] {
    m_doc.session().model().setCaseAttribute("show", "InsertImplantDialog");
    m_doc.workflow().prepareProcessStep(oxaGuiCommand::ImplantDentalNotation, true);
  });
}

void SliceViews::addSwitchEffects() {
  DisplayState& display = m_doc.display();
  display.onApply(&O::m_bShowGrid, [this](bool on) {
    for (CTarveluneView* view : m_group->sliceViews()) view->setGridEnabled(on);
  });
  display.onApply(&O::m_bShowMousePad, [this](bool on) {
    for (CTarveluneView* view : m_group->sliceViews()) view->setMousePadVisible(on);
  });
  for (const SliceTraits& slice : kSlices) {
    // The flag is ignored because `showSlicePlaneWidgets` reads the three options itself and
    // brings each widget into line.
    display.onApply(slice.showPlane, [this](bool) { showSlicePlaneWidgets(); });
  }
  display.onApply(&O::m_bShowSTLInPanoramaView, [this](bool) { showMeshesInPanorama(); });
  display.onRestoreSliceViewMode.add([this](int mode) { setSliceViewMode(mode); });

  CaseSession& session = m_doc.session();
  session.onResetCameras.add([this] { resetViewCameras(true); });
  // Before the reset, so that the views let go of images and tools while the case still stands.
  session.beforeReset.add([this] { removeFromViews(); });
  session.afterJawChange.add([this] {
    // Read before the detour through `kAlongSpline`, which the second call then leaves for the
    // former mode; a panorama is instead set again and ends the callback.
    const int mode = m_doc.session().options().m_nSliceViewMode;
    if (getPanoramaView()) return setPanoramaMode(true);
    setSliceViewMode(kAlongSpline, true);
    setSliceViewMode(mode);
  });
}

namespace {

/// The surfaces that "ShowSTLInPanoramaView" governs, each with whether its kind is shown.
std::vector<std::pair<oxaPolyData*, bool>> panoramaMeshes(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  const CaseOptions& options = session.options();
  const int jaw = session.currentJaw();
  std::vector<std::pair<oxaPolyData*, bool>> meshes;
  for (oxaPolyData* mesh : session.model().getUserDefinedStlObjects())
    meshes.emplace_back(mesh, true);
  for (const auto& [name, shown] :
       {std::pair(getWaxupObjectName(jaw), options.m_bShowWaxup),
        std::pair(getModelObjectName(jaw), options.m_bShowCommon),
        std::pair(getTemplateObjectName(jaw), options.m_bShowTemplate),
        std::pair(QString("CheckSurface-1"), options.m_bShowCheckSurface),
        std::pair(getStentObjectName(jaw), options.m_bShowStent)}) {
    if (oxaPolyData* mesh = session.findObjectByName(name)) meshes.emplace_back(mesh, shown);
  }
  // The digital wax-up's teeth and the implants' scan bodies and catalogue abutments are surfaces
  // too, and follow the switch as the others.
  const oxaDocument& model = session.model();
  if (const oxaDWaxup* waxup = getWaxupOnLayer(model, model.currentLayerIndex())) {
    for (const auto& [key, tooth] : waxup->teeth()) {
      if (tooth.polyData) meshes.emplace_back(tooth.polyData, options.m_bShowDigitalWaxup);
    }
  }
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    if (oxaPolyData* body = findImplantPart(model, *implant, kScanBodyPart))
      meshes.emplace_back(body, options.m_bShowScanBody);
    // No switch of their own: each is shown where its implant's build left it.
    for (oxaPolyData* part : {findImplantPart(model, *implant, kAbutmentPart),
                              findImplantPart(model, *implant, kAddOnPart)}) {
      if (part) meshes.emplace_back(part, attributeText(part, "is_shown") == "true");
    }
  }
  return meshes;
}

}  // namespace

// Switching on shows there only what is shown anyway; switching off hides every mesh there.
void SliceViews::showMeshesInPanorama() {
  if (!getPanoramaView()) return;
  const bool on = m_doc.session().options().m_bShowSTLInPanoramaView;
  for (const auto& [mesh, shown] : panoramaMeshes(m_doc)) {
    // With the switch on, a surface whose kind is hidden is left alone; with it off, hidden kinds
    // are passed on as well.
    if (shown || !on) selection().enableObjectWidgetsInView(mesh, ViewType::Panorama);
  }
  m_doc.ui().request(Refresh::RenderSlices);
}

// The coronal view's box widgets are those that the panorama switched. What the 3-D view shows is
// shown again.
void SliceViews::showMeshesAfterPanorama() {
  IViewedSelection& selection = this->selection();
  for (const auto& [mesh, kindShown] : panoramaMeshes(m_doc)) {
    const MeshDisplay* display = MeshDisplay::of(mesh);
    // The actor in the 3-D view decides here, not the switch of the mesh's kind: a mesh without a
    // display, or with its actor invisible, is left out.
    if (!display || !display->viewActor()->GetVisibility()) continue;
    selection.setObjectActiveState(mesh, true, false, attributeText(mesh, "is_active") == "true");
  }
  m_doc.ui().request(Refresh::RenderSlices);
}

void SliceViews::addLoadStages() {
  CaseLoading& loading = m_doc.loading();
  loading.add(LoadStage::Views, [this] {
    const int wanted = m_doc.loading().wantedSliceViewMode();
    // Slicing along an object needs an implant. If the case has none, a wanted `kAlongObject`
    // becomes `kAlongSpline`; in a volume comparison `kAlongVolumeAxes` wins whatever was wanted.
    const bool lacksObject = wanted == kAlongObject && !selection().hasImplants();
    rebuildSlicePlaneWidgets();
    setSliceViewMode(m_doc.workflow().isProcessType(kVolumeCompare) ? kAlongVolumeAxes
                     : lacksObject                                  ? kAlongSpline
                                                                    : wanted,
                     true);
  });
  loading.add(LoadStage::Details, [this] {
    const int stored = m_doc.session().options().m_nThicknessSliceLines;
    setSliceLineWidth(m_doc.account().edition.isFaltrumEdition() ? 4 : stored);
    m_windowLevel->applyStoredWindowLevel();
  });
  loading.add(LoadStage::VolumeShown, [this] {
    // `caseInt` gives an optional, so a stored 0 counts as a value and keeps the window level; it
    // is reset when the case has none.
    refreshViewImages(!m_doc.session().caseInt("Window"));
    if (vtkImageData* image = volumeImageOf(m_doc)) {
      // The arch comes after the zoom: `centreAxialOnArch` widens the scale it finds and does not
      // narrow it, so in the other order the zoom would undo its fit.
      zoomSliceViewsToBounds(boxFromBounds(image->GetBounds()), 0.3, false);
      centreAxialOnArch();
    }
    planesMoved();
  });
}

void SliceViews::addViewSettings() {
  CaseSession& session = m_doc.session();
  session.beforeSettingsWrite.add([this, &session] {
    // Written even when no view shows the case; the sides below need views that have been set up,
    // which `m_tools` being set tells.
    session.setCaseIntAttribute(static_cast<int>(ViewType::Coronal), "CoronalViewType");
    // Views that show no case have nothing to say about it.
    if (!m_tools || !hasViews()) return;
    for (const SliceTraits& slice : kSlices) {
      // -1 for a flipped view and 1 for one that is not; `applyStoredViewSides` reads the same
      // keys back.
      session.setCaseIntAttribute(m_group->isViewFlipped(slice.type) ? -1 : 1, slice.sideKey);
    }
  });
  session.afterSettingsRead.add([this] { applyStoredViewSides(); });
}

void SliceViews::applyStoredViewSides() {
  for (const SliceTraits& slice : kSlices) {
    CTarveluneView* view = getViewByType(slice.type);
    const auto side = m_doc.session().caseInt(slice.sideKey);
    // A side missing from the case leaves the view as it is, and the panorama is passed over.
    if (view && side && !view->isPanorama()) view->getImageViewer()->setViewSide(*side, true);
  }
}

void SliceViews::setUpViews() {
  if (m_doc.application().skipsVolumeView()) return;
  // Clears an earlier set-up first, so calling this again does not double lines or observers.
  removeFromViews();
  // Must exist before the loop, since `setUpSliceView` adds to its lists and gives its `drag` to
  // the lines.
  m_tools = std::make_unique<SliceViewTools>(m_doc);
  for (CTarveluneView* view : m_group->sliceViews()) setUpSliceView(*view);
  recentreSlicePlanesOnVolume();
  applyStoredViewSides();

  m_doc.loading().setupAfterLoad(kAlongSpline);
  volume().setUpVolumeView();
  m_doc.loading().refreshAfterVolumeLoad();
}

void SliceViews::setUpViewsWithoutVolume() {
  if (volumeImageOf(m_doc) || !hasViews()) return;
  // Each view looks along one axis, sagittal along x, coronal along y, axial along z; there is no
  // image to take the planes from.
  for (const auto& [type, normal] : {std::pair{ViewType::Coronal, Vec3d(0, 1, 0)},
                                     {ViewType::Axial, Vec3d(0, 0, 1)},
                                     {ViewType::Sagittal, Vec3d(1, 0, 0)}}) {
    if (CTarveluneView* view = getViewByType(type)) view->getImageViewer()->setPlaneNormal(normal);
  }
  setUpViews();
  // Comes after `setUpViews`, which asks the loader for `kAlongSpline`; set earlier, this mode
  // could be replaced.
  setSliceViewMode(kAlongVolumeAxes);
}

void SliceViews::setUpSliceView(CTarveluneView& view) {
  view.showSlicesOf(volumeImageOf(m_doc));
  const double opacity = isVMWareRenderer() ? 0.9 : 1;
  // A dummy volume gets 0.01 whatever the renderer, so its slices are all but invisible; 0.9 and 1
  // apply to a real one.
  view.setSliceOpacity(hasDummyVolume(m_doc.session().model()) ? 0.01 : opacity);

  m_tools->observers.push_back(std::make_unique<oxaImageObserver>(m_doc, view));
  for (const auto& factory : m_toolFactories) m_tools->tools.push_back(factory(view));
  for (const SliceTraits& other : kSlices) {
    // A view draws the planes of the other two, not its own, so three views hold six lines.
    if (other.type == view.getViewType()) continue;
    const auto line = vtkSmartPointer<oxaWidgetSliceLine>::New();
    line->setSliceView(view, other.type, m_tools->drag);
    line->SetEnabled(true, false);
    m_tools->lines.push_back(line);
  }
  view.setSliceLinesEnabled(!view.getMode());
}

void SliceViews::removeFromViews() {
  if (CTarveluneView* panorama = getPanoramaView()) {
    panorama->setPanoramaMode(false);
    m_doc.window().setUpperViewSplit(50);
  }
  // The lines, observers and tools go while the views still have their images, which are taken
  // away further down.
  m_tools.reset();
  // Set directly: `setDragging(false)` would also run `planesMoved` on views that are being
  // emptied.
  m_dragging = false;
  m_windowLevel->discardPanel();
  for (CTarveluneView* view : m_group->sliceViews()) {
    removePlaneWidget(*view);
    view->setFrozen(false);
    view->getImageViewer()->SetInputData(nullptr);
  }
  m_doc.ui().request(Refresh::RenderAll | Refresh::ViewButtons);
}

void SliceViews::refreshViewImages(bool resetWindowLevel) {
  if (CTarveluneView* view = getVolumeView()) view->resetCamera(false);
  for (CTarveluneView* view : m_group->sliceViews()) view->resetCamera(false);
  if (resetWindowLevel) m_windowLevel->resetToVolume();
  planesMoved();
  m_doc.ui().request(Refresh::Render3D);
}

void SliceViews::centreAxialOnArch() {
  // The incisors stand this far in front of the arch's line, the molars beside its ends.
  constexpr double kToothMargin = 12;
  const auto handles = arch().splineHandles();
  if (!handles || !hasViews()) return;
  CTarveluneView& axial = *getAxialView();
  vtkCamera& camera = *axial.getRenderer()->GetActiveCamera();
  const Vec3d up = Vec3d(camera.GetViewUp()).normalized();
  const Vec3d ahead(camera.GetDirectionOfProjection());
  const Vec3d right = cross(ahead, up).normalized();
  // Halfway between the middle handle and the midpoint of the end ones. Handles at (0,0), (25,40)
  // and (50,0) give (25,0) and then (25,20).
  const Point3d centre =
      interpolatePoint(0.5, (*handles)[1], interpolatePoint(0.5, (*handles)[0], (*handles)[2]));
  double halfHeight = 0, halfWidth = 0;
  for (const Point3d& handle : *handles) {
    // Continuing that example with `up` along y, the half height is 20 + 12 = 32 and the half
    // width 25 + 12 = 37.
    halfHeight = std::max(halfHeight, std::abs(dot(handle - centre, up)) + kToothMargin);
    halfWidth = std::max(halfWidth, std::abs(dot(handle - centre, right)) + kToothMargin);
  }
  double aspect[2] = {1, 1};
  axial.getRenderer()->GetAspect(aspect);
  // The parallel scale is half the height that the view shows, so the width is divided by the
  // aspect: 37 at an aspect of 0.5 needs 74, while at 2 the height's 32 decides. The floor of 1e-3
  // prevents a division by zero.
  const double needed = std::max(halfHeight, halfWidth / std::max(aspect[0], 1e-3));
  // On the slice: clicks are taken at the depth of the camera's focus.
  axial.centerOnPoint(
      projectPointOntoPlane(centre, ahead, axial.getImageViewer()->GetPlaneCenter()));
  // Zooms out only: a closer look that the user or the reset chose stays.
  if (needed > camera.GetParallelScale()) axial.setParallelScale(needed, false);
}

void SliceViews::resetViewCameras(bool toVolumeBounds) {
  vtkImageData* image = volumeImageOf(m_doc);
  for (CTarveluneView* view : m_group->sliceViews()) {
    // Three cases: without an image VTK fits whatever the renderer holds; with one and
    // `toVolumeBounds` the views other than the panorama reset themselves; with one and no
    // `toVolumeBounds` the cameras stay.
    if (!image) {
      view->getRenderer()->ResetCamera();
    } else if (toVolumeBounds && !view->isPanorama()) {
      // The view's own reset, so that the volume fills the view as it does after an import.
      view->resetCamera(false);
    }
  }
  // After the resets, since it recentres the camera that they have left and then widens its scale
  // if the arch needs it.
  if (image && toVolumeBounds) centreAxialOnArch();
  if (!image && getVolumeView()) getVolumeView()->getRenderer()->ResetCamera();
  m_doc.ui().request(Refresh::RenderAll);
}

void SliceViews::zoomSliceViewsToBounds(const Box3d& bounds, double growth, bool moveAxialPlane) {
  if (!hasViews() || bounds.isEmpty()) return;
  // Each corner moves towards the opposite one by the share `growth`, so a positive value narrows
  // the field: at 0.3 a side from 0 to 100 becomes 30 to 70.
  const Box3d field(interpolatePoint(growth, bounds.min, bounds.max),
                    interpolatePoint(growth, bounds.max, bounds.min));
  if (moveAxialPlane) {
    oxaImageViewer& axial = *getAxialView()->getImageViewer();
    axial.movePlaneThroughPoint(interpolatePoint(0.05, bounds.min, bounds.max));
    axial.GetSlice();
  }
  for (CTarveluneView* view : m_group->sliceViews()) {
    if (!view->isPanorama()) view->getRenderer()->ResetCamera(boundsFromBox(field).data());
  }
  planesMoved();
}

void SliceViews::syncSliceViewZoom(const CTarveluneView& source) {
  constexpr double kLargestScale = 1300;
  const double scale = source.getRenderer()->GetActiveCamera()->GetParallelScale();
  // Nothing is copied from the 3-D view or from a scale above the limit, so one view zoomed far
  // out does not take the others along.
  if (!m_doc.session().options().m_bSynchronizeZooming || source.isVolumeView() ||
      scale > kLargestScale) {
    return;
  }
  for (CTarveluneView* view : m_group->sliceViews()) view->setParallelScale(scale, false);
  m_doc.ui().request(Refresh::RenderSlices);
}

void SliceViews::rebuildSlicePlaneWidgets() {
  if (!hasViews()) return;
  const Box3d box = m_host->sceneBounds();
  for (CTarveluneView* view : m_group->sliceViews()) {
    removePlaneWidget(*view);
    const auto widget = vtkSmartPointer<oxaImplicitPlaneWidget2>::New();
    // The widget is kept by its slice view but drawn and handled in the 3-D view, which is why it
    // gets that view's interactor and renderer.
    widget->SetInteractor(getVolumeView()->getInteractor());
    widget->SetDefaultRenderer(getVolumeView()->getRenderer());
    oxaImplicitPlaneRepresentation& polygon = *widget->GetPlaneRepresentation();
    const ViewType type = view->getViewType();
    polygon.SetNormalToZAxis(type == ViewType::Axial);
    polygon.SetNormalToXAxis(type == ViewType::Sagittal);
    // Y is the fallback, so exactly one of the three axes is switched on whatever the type.
    polygon.SetNormalToYAxis(type != ViewType::Axial && type != ViewType::Sagittal);
    if (!box.isEmpty()) {
      polygon.SetOrigin(box.centre());
      polygon.PlaceWidget(boundsFromBox(box).data());
    }
    polygon.GetPlaneProperty()->SetColor(getViewColor(view->getViewType())->data());
    view->setPlaneWidget(widget);
  }
  const bool overSurface = m_doc.session().options().m_bVolumeViewIsoSurface;
  // Follows the loop because it reaches the widgets through the views. The missing volume is asked
  // first: 0.8 without one, then 0.5 over an iso surface, else 1.
  setSlicePlaneWidgetsOpacity(!volumeImageOf(m_doc) ? 0.8 : overSurface ? 0.5 : 1);
  showSlicePlaneWidgets();
}

void SliceViews::setSlicePlaneWidgetsOpacity(double opacity) {
  for (CTarveluneView* view : m_group->sliceViews()) {
    if (oxaImplicitPlaneWidget2* widget = view->getPlaneWidget()) {
      widget->GetPlaneRepresentation()->GetPlaneProperty()->SetOpacity(opacity);
    }
  }
}

void SliceViews::showSlicePlaneWidgets() {
  for (const SliceTraits& slice : kSlices) {
    CTarveluneView* view = getViewByType(slice.type);
    if (!view || !view->getPlaneWidget()) continue;
    view->fitPlaneWidgetToCursor();
    view->getPlaneWidget()->SetEnabled(m_doc.session().options().*slice.showPlane, false);
  }
}

void SliceViews::planesMoved() {
  m_group->refreshSliceViewWidgets(false);
  requestRenders();
}

void SliceViews::cameraMoved(CTarveluneView& view) {
  // The other slice views draw this view's field as their lines of its plane.
  view.refitWidgetsToCamera();
  requestVolumeViewRender();
}

void SliceViews::setDragging(bool dragging) {
  // The flag is cleared before `planesMoved`, which would otherwise still hold back the 3-D render
  // that waited through the drag.
  m_dragging = dragging;
  if (!dragging) planesMoved();
}

void SliceViews::requestRenders() {
  m_doc.ui().request(Refresh::RenderSlices);
  requestVolumeViewRender();
}

void SliceViews::requestVolumeViewRender() {
  // Outside a drag or wait the request goes through; during one it does so if the options let the
  // 3-D view follow. A skipped request is not stored: after a drag, `setDragging(false)` makes a
  // new one.
  if (!(m_dragging || m_volumeViewWaits) || volumeViewFollowsSlices()) updatePlanesInVolumeView();
}

bool SliceViews::volumeViewFollowsSlices() const {
  const CaseOptions& options = m_doc.session().options();
  return options.m_bPerformanceMouseUpdatePlanes || options.m_bPerformanceMouseUpdate;
}

// Rendering the volume takes far longer than the slices do, so only when it shows a plane.
void SliceViews::updatePlanesInVolumeView() {
  const CaseOptions& options = m_doc.session().options();
  const auto bitePlane = arch().bitePlane();
  // An enabled bite plane counts as well as the three slice planes; with all four off no 3-D
  // render is asked for.
  if ((bitePlane && bitePlane->enabled) ||
      std::ranges::any_of(kSlices, [&](const auto& slice) { return options.*slice.showPlane; })) {
    m_doc.ui().request(Refresh::Render3D);
  }
}

void SliceViews::setSliceLineWidth(float width) {
  CaseSession& session = m_doc.session();
  // Clamped to 1..20, then cut to a whole number: 0.4 is stored as 1, 2.7 as 2 and 25 as 20.
  const int stored = static_cast<int>(std::clamp(width, 1.f, 20.f));
  // `std::exchange` stores the new value and returns the old, so the case is marked as modified
  // just when the number differs.
  if (std::exchange(session.options().m_nThicknessSliceLines, stored) != stored) {
    session.SetModifiedFlag(true);
  }
  onSliceLineWidth(width);
  m_doc.ui().request(Refresh::RenderSlices);
}

void SliceViews::setMeasureLineEnabled(bool on) {
  // Setting the value that it already has does nothing, so the panorama message is not repeated.
  if (std::exchange(m_doc.session().options().m_bMeasureLineEnabled, on) != on) {
    syncMeasureLineToViews();
  }
}

void SliceViews::syncMeasureLineToViews() {
  const bool on = m_doc.session().options().m_bMeasureLineEnabled;
  for (CTarveluneView* view : m_group->sliceViews()) {
    if (!view->isPanorama() && view->isMeasureLineEnabled() != on) view->setMeasureLineEnabled(on);
  }
  if (on && getPanoramaView()) {
    m_doc.prompts().infoSlot(
        QCoreApplication::translate(
            "Message",
            "The panorama view is a non linear but distorted view. Any linear measurement can not "
            "be done in this view!\n\nThe mearurement tool will be switched off."),
        QCoreApplication::translate("Micellaneous", "Panorama View"), true);
  }
}
