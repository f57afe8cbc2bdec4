/*
 * Turns the VTK events of one slice view into actions on the case: interactor events for keys,
 * clicks and edge drags, interactor style events for window and level and for camera drags. The
 * constructor registers each handler through observe, and the priority decides its place among the
 * other observers of the event. A press near the right edge sets m_dragAnchorY, mouse moves page
 * the slices while it is set, and the release clears it. Another press that reaches onLeftPress
 * hides the orientation aids until the release or the end of a camera drag.
 */
#include "planning/views/image_observer.h"

#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>

#include <QCoreApplication>
#include <functional>

#include "planning/application_services.h"
#include "planning/display/display_state.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/point_selection.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "support/settings/window_settings.h"
#include "views/overlays/grey_value_tooltip.h"
#include "views/view.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/image/interactor_style_image.h"
#include "widgets/measuring/ruler.h"

namespace {

// VTK calls observers with a higher priority first: 1 comes before 0.1, and -0.1 comes after those
// registered at the default of 0.
constexpr float kBeforeWidgets = 1;
constexpr float kAfterWidgets = 0.1f;
constexpr float kAfterViewer = -0.1f;

constexpr int kInterpolationModes = 3;
constexpr double kOpacityStep = 0.05;

class HandlerCommand : public vtkCommand {
 public:
  static HandlerCommand* New() { return new HandlerCommand; }
  // The flag is written on each run, so a handler that answers false also clears what an earlier
  // event left. Once it is set, VTK calls no further observer for this event.
  void Execute(vtkObject*, unsigned long, void*) override { SetAbortFlag(handler()); }

  std::function<bool()> handler;
};

}  // namespace

// The volume editor's contours are drawn, and taken from a design volume, by `ContourDrawing`,
// which sees these events first.
oxaImageObserver::oxaImageObserver(CTarveluneDoc& doc, CTarveluneView& view)
    : m_doc(doc), m_view(view) {
  attachView(&view);
  oxaImageViewer& viewer = *view.getImageViewer();
  // Without an application context m_hoverObserver stays null, which onMouseMove checks for.
  if (const auto context = doc.application().appContext()) {
    m_hoverObserver = std::make_shared<zarn::ShowGreyValToolTipOnMouseHover>(
        context, *view.getRenderer(), *viewer.GetImagePlaneWidget());
  }
  view.setMouseHoverObserver(m_hoverObserver);

  using O = oxaImageObserver;
  observe(interactor(), vtkCommand::KeyPressEvent, &O::onKeyPress, kAfterWidgets);
  // This runs ahead of onLeftPress; a click taken by a waiting selection neither starts a drag nor
  // hides the aids.
  observe(interactor(), vtkCommand::LeftButtonPressEvent, &O::feedSelection, kBeforeWidgets);
  observe(interactor(), vtkCommand::LeftButtonPressEvent, &O::onLeftPress, kAfterWidgets);
  observe(interactor(), vtkCommand::LeftButtonReleaseEvent, &O::endSliceDrag, kBeforeWidgets);
  observe(interactor(), vtkCommand::MouseMoveEvent, &O::onMouseMove, kBeforeWidgets);

  // While the style drags, the interactor tells no one else of the mouse.
  vtkObject& style = *viewer.GetInteractorStyle();
  observe(style, vtkCommand::StartWindowLevelEvent, &O::startWindowLevel, kAfterViewer);
  observe(style, vtkCommand::WindowLevelEvent, &O::followWindowLevel, kAfterViewer);
  observe(style, vtkCommand::ResetWindowLevelEvent, &O::followWindowLevel, kAfterViewer);
  observe(style, vtkCommand::EndInteractionEvent, &O::afterCameraDrag, kAfterViewer);
}

oxaImageObserver::~oxaImageObserver() {
  // The commands hold a pointer to this object, so they must go before it does. A subject that
  // died first has turned its weak pointer null and is skipped.
  for (const auto& [subject, tag] : m_observations) {
    if (subject) subject->RemoveObserver(tag);
  }
}

void oxaImageObserver::observe(vtkObject& subject, unsigned long event, Handler handler,
                               float priority) {
  const auto command = vtkSmartPointer<HandlerCommand>::New();
  // The handlers use m_view unchecked, so view() is tested first; with the view gone the command
  // answers false and the event passes on.
  command->handler = [this, handler] { return view() && (this->*handler)(); };
  m_observations.push_back({&subject, subject.AddObserver(event, command, priority)});
}

vtkRenderWindowInteractor& oxaImageObserver::interactor() const { return *m_view.getInteractor(); }

bool oxaImageObserver::onKeyPress() {
  // GetKeySym can be null, and a string_view must not be built from a null pointer.
  const std::string_view key = interactor().GetKeySym() ? interactor().GetKeySym() : "";
  if (m_view.isPanorama()) return false;

  if (key == "I") {
    oxaImagePlaneWidget& plane = *m_view.getImageViewer()->GetImagePlaneWidget();
    // Steps through 0, 1 and 2 and back: (2 + 1) % 3 = 0.
    plane.SetResliceInterpolate((plane.GetResliceInterpolate() + 1) % kInterpolationModes);
  } else if (key == "O" || key == "o") {
    const double opacity = m_view.getSliceOpacity() + (key == "O" ? kOpacityStep : -kOpacityStep);
    const double highest = isVMWareRenderer() ? 0.95 : 1;
    // The lower bound keeps the slice from vanishing: "o" at 0.05 would give 0 and stays at 0.05.
    m_view.setSliceOpacity(std::clamp(opacity, kOpacityStep, highest));
  } else {
    return false;
  }
  m_view.group().requestRender(m_view);
  return false;
}

bool oxaImageObserver::feedSelection() {
  oxaGetObject* selection = m_doc.sliceViews().activePointSelection();
  const int x = interactor().GetEventPosition()[0], y = interactor().GetEventPosition()[1];
  // The right edge stays with paging even while a selection waits.
  if (!selection || m_view.isNearRightEdge(x, y)) return false;
  // The click is the selection's, and no widget's.
  oxaImagePlaneWidget& plane = *m_view.getImageViewer()->GetImagePlaneWidget();
  // A click that misses the plane adds no point but is still kept from the widgets.
  if (plane.pickPositionOnPlane(x, y, m_view.getRenderer())) {
    const Point3d point = plane.getPickedWorldPosition();
    selection->setFeedingPoint(point.x(), point.y(), point.z());
  }
  return true;
}

bool oxaImageObserver::onLeftPress() {
  SliceViews& views = m_doc.sliceViews();
  oxaImageViewer& viewer = *m_view.getImageViewer();
  const int x = interactor().GetEventPosition()[0], y = interactor().GetEventPosition()[1];
  m_view.setGreyValueTooltipEnabled(false);

  if (m_view.isNearRightEdge(x, y)) {
    // Planes are numbered across the scene, which may have grown since.
    viewer.UpdateSliceRange();
    viewer.GetSlice();
    // A set anchor is what marks a running drag for onMouseMove and endSliceDrag.
    m_dragAnchorY = y;
    views.setDragging(true);
    return true;
  }

  const DisplayState& display = m_doc.display();
  // Set before the pick below can return early, so that the aids come back after a click beside
  // the plane as well.
  m_aidsHidden = true;
  if (m_view.getViewType() == ViewType::Axial && display.options().m_bShowOrientationLabels) {
    m_view.setSliceLinesEnabled(false);
  }
  if (oxaWidgetGrid* grid = m_view.getGrid()) grid->SetEnabled(false, false);

  oxaImagePlaneWidget& plane = *viewer.GetImagePlaneWidget();
  if (!plane.pickPositionOnPlane(x, y, m_view.getRenderer())) return false;
  const Point3d point = plane.getPickedWorldPosition();
  views.onSliceClicked(m_view, point);
  // While a nerve is traced, Ctrl places its points.
  if (interactor().GetControlKey() && !display.isNerveShown(0) && !display.isNerveShown(1)) {
    views.alignSliceViewsToBiteSpline(point);
  }
  return false;
}

bool oxaImageObserver::onMouseMove() {
  const int x = interactor().GetEventPosition()[0], y = interactor().GetEventPosition()[1];
  // During a drag the move stops here, so widgets see none of it.
  if (m_dragAnchorY) {
    dragSlice(y);
    return true;
  }
  showEdgeCursor(m_view.isNearRightEdge(x, y));
  if (const oxaGetObject* selection = m_doc.sliceViews().activePointSelection();
      selection && selection->picksPoints() && !m_view.isNearRightEdge(x, y)) {
    m_view.showTooltip(1, true,
                       QCoreApplication::translate("getObjects", "Click to define reference point"),
                       x, y);
    m_view.group().requestRender(m_view);
  }
  // The moves that reach the view during one render are shown together by the next.
  if (m_hoverObserver && m_doc.application().isShowGreyValue()) {
    m_hoverObserver->onMouseHover(x, y);
    m_view.group().requestRender(m_view);
  }
  return false;
}

void oxaImageObserver::showEdgeCursor(bool on) {
  // The cursor is set only when the state changes, not on each move.
  if (std::exchange(m_edgeCursorShown, on) == on) return;
  m_view.getRenderWindow()->SetCurrentCursor(on ? VTK_CURSOR_HAND : VTK_CURSOR_DEFAULT);
}

void oxaImageObserver::dragSlice(int y) {
  // One pixel is three slices, or one in the panorama. With Alt a single pixel gives 3 / 5 = 0 and
  // nothing happens yet; a second one gives 6 / 5 = 1.
  int step = (y - *m_dragAnchorY) * (m_view.isPanorama() ? 1 : 3);
  if (interactor().GetAltKey()) step /= 5;
  // The anchor stays, so that a slow drag adds up.
  if (step == 0) return;
  m_dragAnchorY = y;
  m_doc.sliceViews().showSlice(m_view, m_view.getImageViewer()->getCurrentSlice() + step);
}

bool oxaImageObserver::endSliceDrag() {
  m_view.setGreyValueTooltipEnabled(true);
  restoreAfterClick();
  // Releases without a drag come here too and are passed on; only the end of a drag is kept from
  // the others.
  if (!std::exchange(m_dragAnchorY, std::nullopt)) return false;
  m_doc.sliceViews().setDragging(false);
  return true;
}

void oxaImageObserver::restoreAfterClick() {
  // Both endSliceDrag and afterCameraDrag may call this for one press; the exchange lets only the
  // first of them act.
  if (!std::exchange(m_aidsHidden, false)) return;
  m_view.setSliceLinesEnabled(!m_view.getMode());
  if (oxaWidgetGrid* grid = m_view.getGrid()) grid->SetEnabled(true, false);
}

bool oxaImageObserver::startWindowLevel() {
  m_view.setGreyValueTooltipEnabled(false);
  m_doc.sliceViews().windowLevel().showWindowLevelDialog(&m_view, true);
  return false;
}

bool oxaImageObserver::followWindowLevel() {
  m_doc.sliceViews().windowLevel().takeFrom(m_view);
  return false;
}

// Ends window and level drags too, so the tooltip that startWindowLevel turned off returns here.
bool oxaImageObserver::afterCameraDrag() {
  m_view.setGreyValueTooltipEnabled(true);
  restoreAfterClick();
  m_doc.sliceViews().syncSliceViewZoom(m_view);
  m_doc.sliceViews().cameraMoved(m_view);
  return false;
}
