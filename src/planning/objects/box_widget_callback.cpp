#include "planning/objects/box_widget_callback.h"

#include <vtkCommand.h>
#include <vtkObjectFactory.h>

#include <memory>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "widgets/mouse_move_observer.h"
#include "widgets/objects/box_widget.h"

namespace {

bool differs(const ON_Xform& first, const ON_Xform& second, double tolerance) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (std::abs(first[row][column] - second[row][column]) > tolerance) return true;
  return false;
}

class oxaBoxWidgetCallback final : public vtkCommand {
 public:
  static oxaBoxWidgetCallback* New() { return new oxaBoxWidgetCallback; }

  void attach(CTarveluneDoc& doc, oxaBoxWidget& widget) {
    m_doc = &doc;
    m_widget = &widget;
    m_rest = std::make_unique<oxaMouseMoveObserver>([this] { applyPendingMove(1e-6); });
    // The window lost the focus, or a dialog took the release: the drag ends there, the 3-D view
    // following, rather than at the next move with the button up.
    m_rest->setOnLost([this] {
      if (m_widget && m_widget->isDragging()) m_widget->endDrag();
    });
    for (const auto event : {LeftButtonPressEvent, MouseMoveEvent, LeftButtonReleaseEvent})
      widget.AddObserver(event, this, 0.0);
  }

  void Execute(vtkObject*, unsigned long event, void*) override {
    if (!m_doc || !m_widget || !m_widget->shownObject()) return;
    // A command run from here may remove the widget, and with it this callback.
    const vtkSmartPointer<oxaBoxWidgetCallback> kept(this);
    m_rest->handleEvent(event);
    oxaPolyData* object = m_widget->shownObject();
    if (event == LeftButtonPressEvent) {
      m_start = getObjectUserDataXform(object);
      return;
    }
    const bool inSlice = m_widget->getViewType() != ViewType::Volume;
    if (event == MouseMoveEvent) {
      if (m_widget->isDragging()) {
        sendRemoteXForm(*m_doc, object->ModelObjectId(), m_widget->GetTransform(),
                        m_widget->getViewType(), 0, true);
        if (inSlice) showWhereItIsHeld(*object);
      }
      if (inSlice && m_doc->session().options().m_bPerformanceMouseUpdate) followInViews();
      return;
    }
    if (event != LeftButtonReleaseEvent || !inSlice) return;
    // As the widget itself asks, for any view: an active user mesh may be dragged in a slice.
    if (!m_doc->selection().canMoveWidgetObject(object, nullptr)) return;
    activateOnRelease(*object);
    if (m_widget && m_widget->shownObject()) {
      sendRemoteXForm(*m_doc, object->ModelObjectId(), m_widget->GetTransform(),
                      m_widget->getViewType(), 0, false);
    }
    if (m_widget && m_widget->shownObject()) applyPendingMove(1e-7);
  }

 private:
  void activateOnRelease(oxaPolyData& object) {
    Selection& selection = m_doc->selection();
    if (selection.getActiveObject() == &object) return;
    const CaseSession& session = m_doc->session();
    if (isImplant(session, &object) || isReferenceObject(session, &object) ||
        isLegoBrick(session, &object) || isNoteMarker(&object)) {
      if (isImplant(session, &object)) selection.endParallelMode();
      selection.activateObject(&object, false, true);
    } else if (isVCSurface(&object) || isVCSurfaceAnalyse(&object)) {
      const Selection::WidgetCallbackScope scope(selection);
      selection.activateObject(&object, false, false);
    }
  }

  // One undo step for what the object moved since the last one.
  void applyPendingMove(double tolerance) {
    if (!m_widget || !m_widget->shownObject()) return;
    oxaPolyData* object = m_widget->shownObject();
    const ON_Xform current = m_widget->GetTransform();
    if (!differs(m_start, current, tolerance)) return;
    const ON_Xform start = std::exchange(m_start, current);
    m_doc->workflow().pushUndoCommand(
        std::make_unique<oxaUndoXForm>(*m_doc, object->ModelObjectId(), start, current));
    followInViews();
  }

  // The other slice views show the object where the mouse holds it, their slices through it, as
  // they do once the mouse rests: a cross-section that kept its old place while the user places it
  // by that view would look right and be wrong. The 3-D view, which casts the volume at every
  // render, follows at the rest or the release as it does for other drags, unless the user wants
  // every view to follow the mouse; the undo step still waits for the rest.
  void showWhereItIsHeld(oxaPolyData& object) {
    const ON_Xform held = m_widget->GetTransform();
    if (!differs(getObjectUserDataXform(&object), held, 1e-9)) return;
    const SliceViews::VolumeViewWaits waits(m_doc->sliceViews());
    m_doc->objects().setObjectTransform(&object, held, ViewType::Unassigned, true,
                                        Refresh::RenderSlices);
  }

  void followInViews() {
    if (!m_widget) return;
    // The slices follow an implant, a pin or a brick: through it, or along it in that mode.
    m_doc->selection().updateViewsForObjectWidget(*m_widget, m_widget->getViewType(), true, false);
    m_doc->ui().request(Refresh::RenderAll | Refresh::OrientationLabels | Refresh::ObjectLabels);
  }

  CTarveluneDoc* m_doc = nullptr;
  vtkWeakPointer<oxaBoxWidget> m_widget;
  std::unique_ptr<oxaMouseMoveObserver> m_rest;
  ON_Xform m_start = ON_Xform::Identity();
};

}  // namespace

void attachBoxWidgetCallback(CTarveluneDoc& doc, oxaBoxWidget& widget) {
  const vtkNew<oxaBoxWidgetCallback> callback;
  callback->attach(doc, widget);
}
