/*
 * Translates left-button, middle-button and mouse-move events into static actions that drive a
 * border representation through two states. In Start, a move only hovers: it works out which part
 * of the box is under the pointer, and the press and the drag that follow rely on that answer. A
 * press switches to Selected, after which moves reach the representation as drags until a release
 * goes back to Start. Each action first offers the event to its subclass hook, and a non-zero
 * answer ends the handling there.
 */
#include "widgets/labels/border_widget.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkWidgetCallbackMapper.h>
#include <vtkWidgetEvent.h>

vtkStandardNewMacro(oxaBorderWidget);
vtkStandardNewMacro(oxaBorderRepresentation);

namespace {

const char* onOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

oxaBorderWidget::oxaBorderWidget() {
  CallbackMapper->SetCallbackMethod(vtkCommand::LeftButtonPressEvent, vtkWidgetEvent::Select, this,
                                    SelectAction);
  CallbackMapper->SetCallbackMethod(vtkCommand::LeftButtonReleaseEvent, vtkWidgetEvent::EndSelect,
                                    this, EndSelectAction);
  CallbackMapper->SetCallbackMethod(vtkCommand::MiddleButtonPressEvent, vtkWidgetEvent::Translate,
                                    this, TranslateAction);
  CallbackMapper->SetCallbackMethod(vtkCommand::MiddleButtonReleaseEvent, vtkWidgetEvent::EndSelect,
                                    this, EndSelectAction);
  CallbackMapper->SetCallbackMethod(vtkCommand::MouseMoveEvent, vtkWidgetEvent::Move, this,
                                    MoveAction);
}

void oxaBorderWidget::CreateDefaultRepresentation() {
  if (!WidgetRep) WidgetRep = oxaBorderRepresentation::New();
}

// The cast is unchecked: a representation set from outside must derive from
// vtkBorderRepresentation.
vtkBorderRepresentation* oxaBorderWidget::border() const {
  return static_cast<vtkBorderRepresentation*>(WidgetRep);
}

void oxaBorderWidget::SetCursor(int interactionState) {
  // A box that cannot be resized shows the default cursor off its inside; in the other cases the
  // cursor is left as it is.
  if (!Resizable && interactionState != vtkBorderRepresentation::Inside)
    RequestCursorShape(VTK_CURSOR_DEFAULT);
}

void oxaBorderWidget::SelectRegion(double*) { InvokeEvent(vtkCommand::WidgetActivateEvent); }

void oxaBorderWidget::SelectAction(vtkAbstractWidget* widget) {
  auto& self = *static_cast<oxaBorderWidget*>(widget);
  // The interaction state is the one that the last hovering move computed; the press does not work
  // it out again. A press outside returns before the abort flag is set, so other observers still
  // receive it.
  if (self.SubclassSelectAction() ||
      self.WidgetRep->GetInteractionState() == vtkBorderRepresentation::Outside)
    return;
  self.WidgetState = Selected;
  const int x = self.Interactor->GetEventPosition()[0];
  const int y = self.Interactor->GetEventPosition()[1];
  self.SetCursor(self.WidgetRep->GetInteractionState());

  // The representation takes the start of an interaction in normalized viewport coordinates, the
  // units of the box itself. MoveAction hands over its later positions in pixels, and VTK converts
  // those on its own.
  double position[3] = {static_cast<double>(x), static_cast<double>(y), 0};
  if (vtkRenderer* renderer = self.CurrentRenderer) {
    renderer->DisplayToNormalizedDisplay(position[0], position[1]);
    renderer->NormalizedDisplayToViewport(position[0], position[1]);
    renderer->ViewportToNormalizedViewport(position[0], position[1]);
  }
  self.WidgetRep->StartWidgetInteraction(position);
  if (self.Selectable && self.WidgetRep->GetInteractionState() == vtkBorderRepresentation::Inside) {
    const double* p1 = self.border()->GetPositionCoordinate()->GetValue();
    const double* p2 = self.border()->GetPosition2Coordinate()->GetValue();
    // Position2 is relative to Position and thus holds the box's size. A press at 0.3 on a box
    // that starts at 0.2 and is 0.4 wide gives the fraction 0.25.
    double fraction[2] = {(position[0] - p1[0]) / p2[0], (position[1] - p1[1]) / p2[1]};
    self.SelectRegion(fraction);
  }
  // The flag stops the interactor's event from reaching observers of lower priority, such as the
  // camera's style. The widget's own observers are told by the event fired next.
  self.EventCallbackCommand->SetAbortFlag(1);
  self.InvokeEvent(vtkCommand::LeftButtonPressEvent);
}

void oxaBorderWidget::TranslateAction(vtkAbstractWidget* widget) {
  // The middle button does not move the box.
  static_cast<oxaBorderWidget*>(widget)->SubclassTranslateAction();
}

void oxaBorderWidget::EndSelectAction(vtkAbstractWidget* widget) {
  auto& self = *static_cast<oxaBorderWidget*>(widget);
  // MoveAction recomputes the interaction state only in Start, so it keeps its value during a
  // drag, and a release beyond the box still ends a drag that began on it.
  if (self.SubclassEndSelectAction() ||
      self.WidgetRep->GetInteractionState() == vtkBorderRepresentation::Outside)
    return;
  self.WidgetState = Start;
  self.border()->MovingOff();
  self.EventCallbackCommand->SetAbortFlag(1);
  self.EndInteraction();
  self.InvokeEvent(vtkCommand::EndInteractionEvent);
}

void oxaBorderWidget::MoveAction(vtkAbstractWidget* widget) {
  auto& self = *static_cast<oxaBorderWidget*>(widget);
  if (self.SubclassMoveAction()) return;
  const int x = self.Interactor->GetEventPosition()[0];
  const int y = self.Interactor->GetEventPosition()[1];
  if (self.WidgetState == Start) {
    const int before = self.WidgetRep->GetInteractionState();
    self.WidgetRep->ComputeInteractionState(x, y);
    const int now = self.WidgetRep->GetInteractionState();
    self.SetCursor(now);
    // The representation follows a drag from the inside only while Moving is set, so a selectable
    // box stays where it is.
    self.border()->SetMoving(!self.Selectable && now == vtkBorderRepresentation::Inside);
    // An active border appears and disappears as the pointer enters and leaves, so only a crossing
    // between outside and the box needs a render; going from the inside to an edge does not.
    if (self.border()->GetShowBorder() == vtkBorderRepresentation::BORDER_ACTIVE && before != now &&
        (before == vtkBorderRepresentation::Outside || now == vtkBorderRepresentation::Outside)) {
      self.Render();
    }
    return;
  }
  // A drag on the border of a fixed-size box is left alone, without the abort flag, so that others
  // can use the move.
  if (!self.Resizable && self.WidgetRep->GetInteractionState() != vtkBorderRepresentation::Inside)
    return;
  double position[2] = {static_cast<double>(x), static_cast<double>(y)};
  self.WidgetRep->WidgetInteraction(position);
  self.EventCallbackCommand->SetAbortFlag(1);
  self.InvokeEvent(vtkCommand::MouseMoveEvent);
  self.Render();
}

void oxaBorderWidget::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  os << indent << "Selectable: " << onOff(Selectable) << "\n";
  os << indent << "Resizable: " << onOff(Resizable) << "\n";
}

void oxaBorderRepresentation::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  // VTK declares this getter and GetBorderProperty without const, hence the casts.
  const int show = const_cast<oxaBorderRepresentation*>(this)->GetShowBorder();
  os << indent << "Show Border: "
     << (show == BORDER_OFF  ? "Off"
         : show == BORDER_ON ? "On"
                             : "Active")
     << "\n";
  if (vtkProperty2D* property = const_cast<oxaBorderRepresentation*>(this)->GetBorderProperty()) {
    os << indent << "Border Property:\n";
    property->PrintSelf(os, indent.GetNextIndent());
  } else {
    os << indent << "Border Property: (none)\n";
  }
  os << indent << "Proportional Resize: " << onOff(ProportionalResize) << "\n";
  os << indent << "Minimum Size: " << MinimumSize[0] << " " << MinimumSize[1] << "\n";
  os << indent << "Maximum Size: " << MaximumSize[0] << " " << MaximumSize[1] << "\n";
  os << indent << "Moving: " << onOff(Moving) << "\n";
  os << indent << "Tolerance: " << Tolerance << "\n";
  os << indent << "Selection Point: (" << SelectionPoint[0] << "," << SelectionPoint[1] << "}\n";
}
