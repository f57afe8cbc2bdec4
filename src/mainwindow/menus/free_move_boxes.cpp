/*
 * Lets the user drag a mesh in the 3-D view by a box around it. The first toggle for an object
 * makes its box, and later ones only switch that box on and off. While the box is dragged, VTK
 * calls follow, which applies the box's motion to the placement saved in its Drag and writes the
 * result to the object. The end of a drag becomes one undo command.
 */
#include "mainwindow/menus/free_move_boxes.h"

#include <vtkActor.h>
#include <vtkBoxWidget.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkMatrix4x4.h>
#include <vtkProperty.h>
#include <vtkTransform.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/case/case_session.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "views/view.h"
#include "widgets/objects/mesh_display.h"

namespace {

// The box's motion since it was placed.
ON_Xform motionOf(vtkBoxWidget& box) {
  // Both matrix types are indexed by row and then column, so the elements are copied without
  // transposing. A box that was not moved gives the identity.
  const auto transform = vtkSmartPointer<vtkTransform>::New();
  box.GetTransform(transform);
  ON_Xform motion;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) motion.m_xform[r][c] = transform->GetMatrix()->GetElement(r, c);
  return motion;
}

}  // namespace

// Names the object by its id and not by pointer, so that an object deleted while its box is up is
// simply no longer found.
struct FreeMoveBoxes::Drag {
  CTarveluneDoc* doc;
  ON_UUID id;
  /// The placement when the box was placed, which its motion starts from.
  ON_Xform base;
  // The placement at the start of the current drag, to which undo returns. After a first drag by
  // 5, a second one by 3 has base 0, before 5 and ends at 8.
  ON_Xform before;
};

namespace {

using Drag = FreeMoveBoxes::Drag;

// Null when the model has no object of this id, or when it is not a mesh.
oxaPolyData* objectOf(const Drag& drag) {
  return dynamic_cast<oxaPolyData*>(drag.doc->session().model().findObjectByUuid(drag.id));
}

void follow(vtkObject* caller, unsigned long event, void* clientData, void*) {
  auto& drag = *static_cast<Drag*>(clientData);
  auto& box = *static_cast<vtkBoxWidget*>(caller);
  oxaPolyData* object = objectOf(drag);
  if (!object) return;
  // The motion counts from the placing of the box and not from the last event, so it is applied to
  // the base. Applied to the current placement, motions of 2 and then 3 would end at 5 instead of
  // 3.
  const ON_Xform after = motionOf(box) * drag.base;
  switch (event) {
    case vtkCommand::StartInteractionEvent:
      drag.before = getObjectUserDataXform(object);
      return;
    case vtkCommand::InteractionEvent:
      setObjectUserDataXform(object, after);
      drag.doc->ui().request(Refresh::RenderAll);
      return;
    // Only the end of the interaction comes here, as just three events are observed. The object is
    // first put back to where the drag began; the undo command carries both placements.
    default:
      setObjectUserDataXform(object, drag.before);
      drag.doc->workflow().pushUndoCommand(
          std::make_unique<oxaUndoXForm>(*drag.doc, drag.id, drag.before, after));
  }
}

}  // namespace

FreeMoveBoxes::FreeMoveBoxes(CTarveluneDoc& doc) : m_doc(doc) {}

FreeMoveBoxes::~FreeMoveBoxes() {
  for (auto& [id, box] : m_boxes) box->Off();
}

vtkBoxWidget* FreeMoveBoxes::boxOf(const oxaPolyData& object) const {
  const auto found = m_boxes.find(object.ModelObjectId());
  return found == m_boxes.end() ? nullptr : found->second.Get();
}

// Returns whether the box is up afterwards. A box that is switched off stays in the map with its
// motion and its Drag, and is reused the next time.
bool FreeMoveBoxes::toggle(oxaPolyData& object) {
  vtkBoxWidget* box = boxOf(object);
  if (box) {
    box->SetEnabled(!box->GetEnabled());
  } else {
    box = (m_boxes[object.ModelObjectId()] = makeBox(object));
  }
  m_doc.ui().request(Refresh::Render3D);
  return box->GetEnabled() != 0;
}

// The object must have a mesh display, whose actor is refreshed first because the box is fitted
// around it.
vtkSmartPointer<vtkBoxWidget> FreeMoveBoxes::makeBox(oxaPolyData& object) {
  MeshDisplay& display = *MeshDisplay::of(&object);
  display.refresh();
  vtkActor* actor = display.viewActor();
  actor->GetProperty()->SetColor(0.7, 0.7, 0.1);

  const auto box = vtkSmartPointer<vtkBoxWidget>::New();
  box->SetInteractor(m_doc.sliceViews().getVolumeView()->getInteractor());
  // Has to be set before PlaceWidget, which uses it: a mesh 40 wide gets a box 50 wide, so the
  // faces stand clear of the surface.
  box->SetPlaceFactor(1.25);
  box->SetProp3D(actor);
  box->PlaceWidget();

  // The drag lives as long as the box: the callback is the box's own.
  auto drag = std::make_unique<Drag>(
      Drag{&m_doc, object.ModelObjectId(), getObjectUserDataXform(&object), {}});
  const auto callback = vtkSmartPointer<vtkCallbackCommand>::New();
  callback->SetCallback(follow);
  callback->SetClientData(drag.get());
  // VTK is not to delete the Drag, which m_drags owns. Moving the unique_ptr there leaves the Drag
  // at its address, so the callback's pointer stays valid.
  callback->SetClientDataDeleteCallback(nullptr);
  for (const auto event : {vtkCommand::StartInteractionEvent, vtkCommand::InteractionEvent,
                           vtkCommand::EndInteractionEvent}) {
    box->AddObserver(event, callback);
  }
  m_drags.push_back(std::move(drag));
  box->On();
  return box;
}
