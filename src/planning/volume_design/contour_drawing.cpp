/*
 * Lets the user draw a contour on a slice by moving the mouse with Shift held, and take over a
 * volume's outline as a contour with the right button. Observers on the view's interactor run
 * ahead of its widgets and hand their events to the methods here, whose result says whether the
 * event stops. A press of Shift opens the contour in the volume designer, moves add points and the
 * release finishes it; `m_drawing` ties these steps together and also blocks the right button
 * meanwhile.
 */
#include "planning/volume_design/contour_drawing.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>

#include <functional>
#include <string_view>

#include <QCoreApplication>

#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_design/volume_designer.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"

namespace {

// Before the widgets of the view, which would take a move for their own.
constexpr float kBeforeWidgets = 2;

// Turns a function into a VTK observer. Where the function returns true, the abort flag keeps the
// event from observers of lower priority.
class Handler : public vtkCommand {
 public:
  static Handler* New() { return new Handler; }
  void Execute(vtkObject*, unsigned long, void*) override { SetAbortFlag(handle()); }

  std::function<bool()> handle;
};

}  // namespace

ContourDrawing::ContourDrawing(CTarveluneDoc& doc, CTarveluneView& view)
    : m_doc(doc), m_view(view), m_interactor(view.getInteractor()) {
  const auto observe = [this](unsigned long event, std::function<bool()> handle) {
    const auto command = vtkSmartPointer<Handler>::New();
    // The check comes before each handler, as the handlers use `m_interactor` without testing it.
    command->handle = [this, handle = std::move(handle)] { return m_interactor && handle(); };
    m_observations.push_back(
        {m_interactor, m_interactor->AddObserver(event, command, kBeforeWidgets)});
  };
  observe(vtkCommand::KeyPressEvent, [this] { return onKey(true); });
  observe(vtkCommand::KeyReleaseEvent, [this] { return onKey(false); });
  observe(vtkCommand::MouseMoveEvent, [this] { return onMouseMove(); });
  observe(vtkCommand::RightButtonPressEvent, [this] { return onRightPress(); });
}

// The commands hold `this`, so an interactor that outlives this object must not keep them.
ContourDrawing::~ContourDrawing() {
  for (const auto& [subject, tag] : m_observations) {
    if (subject) subject->RemoveObserver(tag);
  }
}

bool ContourDrawing::isShiftKey() const {
  const char* symbol = static_cast<vtkRenderWindowInteractor*>(m_interactor.Get())->GetKeySym();
  // A `string_view` must not be built from a null pointer, so a missing key symbol is read as
  // empty.
  const std::string_view key = symbol ? symbol : "";
  return key == "Shift_L" || key == "Shift_R";
}

// Returns false on each path, so that other observers still learn of the key.
bool ContourDrawing::onKey(bool pressed) {
  if (!isShiftKey()) return false;
  VolumeDesigner& designer = m_doc.volumeDesigner();
  vtkRenderWindow* window = m_view.getRenderWindow();
  if (!pressed) {
    // A release without a contour open, as after a press in the panorama, ends here. Otherwise the
    // flag is cleared before the designer finishes the contour.
    if (!std::exchange(m_drawing, false)) return false;
    m_view.setSliceLinesEnabled(true);
    window->SetCurrentCursor(VTK_CURSOR_DEFAULT);
    designer.finishContour(m_view.getViewType());
    m_view.requestRender();
    return false;
  }
  // A held key repeats its press.
  if (m_drawing || !designer.isEditing() || m_view.isPanorama() || m_view.isVolumeView())
    return false;
  const oxaImagePlaneWidget& plane = *m_view.getImageViewer()->GetImagePlaneWidget();
  // The plane is taken at the press: the contour begins with the slice's centre and normal as they
  // are now.
  designer.startContour(plane.GetCenter(), plane.GetNormal());
  m_drawing = true;
  window->SetCurrentCursor(VTK_CURSOR_CROSSHAIR);
  m_view.setSliceLinesEnabled(false);
  m_view.requestRender();
  return false;
}

bool ContourDrawing::onMouseMove() {
  auto& interactor = *static_cast<vtkRenderWindowInteractor*>(m_interactor.Get());
  // The event's own Shift state is asked as well: if the key's release never arrived here,
  // `m_drawing` is still set, but moves without Shift add no points.
  if (!m_drawing || !interactor.GetShiftKey()) return false;
  const int* at = interactor.GetEventPosition();
  oxaImagePlaneWidget& plane = *m_view.getImageViewer()->GetImagePlaneWidget();
  if (!plane.pickPositionOnPlane(at[0], at[1], m_view.getRenderer())) return false;
  m_doc.volumeDesigner().addContourPoint(plane.getPickedWorldPosition());
  m_view.requestRender();
  // The points are the contour's: no widget and no slice line takes this move.
  return true;
}

bool ContourDrawing::onRightPress() {
  VolumeDesigner& designer = m_doc.volumeDesigner();
  if (m_drawing || !designer.isEditing() || m_view.isPanorama() || m_view.isVolumeView())
    return false;
  auto& interactor = *static_cast<vtkRenderWindowInteractor*>(m_interactor.Get());
  const int* at = interactor.GetEventPosition();
  oxaImagePlaneWidget& plane = *m_view.getImageViewer()->GetImagePlaneWidget();
  if (!plane.pickPositionOnPlane(at[0], at[1], m_view.getRenderer())) return false;
  // Taken before the menu opens, so that the outline and the contour made from it share one plane.
  const Point3d origin = plane.GetCenter();
  const Vec3d normal = plane.GetNormal();
  const std::unique_ptr<iTorv::NurbsSurf> outline =
      designer.designVolumeOutlineAt(plane.getPickedWorldPosition(), origin, normal);
  // Elsewhere the right button sets window and level.
  if (!outline) return false;
  const QString entry = QCoreApplication::translate("VolumeDesign", "import contour for edits");
  if (m_doc.prompts().chooseFromMenu({.entries = {entry}}) == entry) {
    designer.addContourFromCurve(*outline, origin, normal, m_view.getViewType());
    m_view.requestRender();
  }
  // The press is used up even where the menu was dismissed, since it fell on an outline.
  return true;
}
