/*
 * Reduces VTK's contour widget to a few bindings and adds its own handling of mouse moves and the
 * Delete key. The constructor replaces the base's event table and makes sure that there is a
 * representation to draw the contour. The callbacks are static and get the widget as an argument;
 * they work on WidgetState and on the representation, which holds the nodes, and tell observers of
 * their results by VTK events.
 */
#include "widgets/contours/contour_widget.h"

#include <vtkCallbackCommand.h>
#include <vtkEvent.h>
#include <vtkObjectFactory.h>
#include <vtkOrientedGlyphContourRepresentation.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkSphereSource.h>
#include <vtkWidgetCallbackMapper.h>
#include <vtkWidgetEvent.h>
#include <vtkWidgetEventTranslator.h>

vtkStandardNewMacro(oxaContourWidget);

oxaContourWidget::oxaContourWidget() {
  // The base binds more than these: the middle button, Backspace and Control with the right
  // button would move, empty or scale the contour.
  GetEventTranslator()->ClearEvents();
  vtkWidgetCallbackMapper& mapper = *CallbackMapper;
  mapper.SetCallbackMethod(vtkCommand::LeftButtonPressEvent, vtkWidgetEvent::Select, this,
                           &oxaContourWidget::SelectAction);
  // Bound to ignore in place of the base's action, which would end the contour.
  mapper.SetCallbackMethod(vtkCommand::RightButtonPressEvent, vtkWidgetEvent::AddFinalPoint, this,
                           &oxaContourWidget::ignore);
  mapper.SetCallbackMethod(vtkCommand::MouseMoveEvent, vtkWidgetEvent::Move, this,
                           &oxaContourWidget::move);
  mapper.SetCallbackMethod(vtkCommand::LeftButtonReleaseEvent, vtkWidgetEvent::EndSelect, this,
                           &oxaContourWidget::EndSelectAction);
  // Matches only while no modifier is held.
  mapper.SetCallbackMethod(vtkCommand::KeyPressEvent, vtkEvent::NoModifier, 127, 1, "Delete",
                           vtkWidgetEvent::Delete, this, &oxaContourWidget::deleteNode);
  CreateDefaultRepresentation();
}

void oxaContourWidget::CreateDefaultRepresentation() {
  // A representation that is already set is kept.
  if (WidgetRep) return;
  vtkNew<vtkOrientedGlyphContourRepresentation> representation;
  vtkNew<vtkSphereSource> cursor;
  cursor->SetRadius(0.5);
  // Only the output data is handed over, not a pipeline connection, so the sphere has to be
  // computed here.
  cursor->Update();
  representation->SetActiveCursorShape(cursor->GetOutput());
  representation->GetProperty()->SetColor(0.25, 1.0, 0.25);
  if (vtkProperty* active = representation->GetActiveProperty()) {
    active->SetRepresentationToSurface();
    active->SetAmbient(0.1);
    active->SetDiffuse(0.9);
    active->SetSpecular(0.0);
  }
  SetRepresentation(representation);
}

void oxaContourWidget::move(vtkAbstractWidget* widget) {
  auto& self = *static_cast<oxaContourWidget*>(widget);
  vtkContourRepresentation* representation = self.GetContourRepresentation();
  // Taken before MoveAction, which may change the operation. PickEvent is thus sent only for moves
  // that began with no node being dragged, and then for each one that leaves a node active, not
  // just the first. The position read into node is not used; the call only tells whether there is
  // an active node.
  const bool idle = self.WidgetState != Start && representation &&
                    representation->GetCurrentOperation() == vtkContourRepresentation::Inactive;
  MoveAction(widget);
  double node[3];
  if (idle && representation->GetActiveNodeWorldPosition(node))
    self.InvokeEvent(vtkCommand::PickEvent, nullptr);
}

// While the contour is being defined, Delete takes back the last node; later it removes the node
// under the mouse. Before the first node there is nothing to do.
void oxaContourWidget::deleteNode(vtkAbstractWidget* widget) {
  auto& self = *static_cast<oxaContourWidget*>(widget);
  if (self.WidgetState == Start) return;
  vtkContourRepresentation& representation = *self.GetContourRepresentation();
  bool deleted = false;
  if (self.WidgetState == Define) {
    deleted = representation.DeleteLastNode();
  } else {
    const int* position = self.Interactor->GetEventPosition();
    // Activating first ties the deletion to the present mouse position, not to a node left active
    // earlier.
    representation.ActivateNode(position[0], position[1]);
    deleted = representation.DeleteActiveNode();
    // The deleted node may have uncovered another, so the active node is looked up again.
    representation.ActivateNode(position[0], position[1]);
    const int left = representation.GetNumberOfNodes();
    // Two nodes enclose nothing, so a triangle that loses one becomes an open line. With fewer
    // than two the widget goes back to Define, where clicks add nodes again.
    if (left < 3) representation.ClosedLoopOff();
    if (left < 2) self.WidgetState = Define;
  }
  if (deleted) {
    // Keeps the key press from observers that come after this widget; a press that deleted nothing
    // still reaches them.
    self.EventCallbackCommand->SetAbortFlag(1);
    self.InvokeEvent(vtkCommand::InteractionEvent, nullptr);
  }
  // Also reached when nothing was deleted, since activating a node can change its highlight. The
  // flag is cleared so that the same change is not drawn twice.
  if (representation.GetNeedToRender()) {
    self.Render();
    representation.NeedToRenderOff();
  }
}

void oxaContourWidget::PrintSelf(ostream& os, vtkIndent indent) {
  vtkAbstractWidget::PrintSelf(os, indent);
  os << indent << "WidgetState: " << WidgetState << "\n";
  os << indent << "CurrentHandle: " << CurrentHandle << "\n";
  os << indent << "AllowNodePicking: " << AllowNodePicking << "\n";
  os << indent << "FollowCursor: " << (FollowCursor ? "On" : "Off") << "\n";
  os << indent << "ContinuousDraw: " << (ContinuousDraw ? "On" : "Off") << "\n";
}
