#pragma once

#include <vtkCommand.h>

#include <array>
#include <span>

class vtkInteractorObserver;

// How a widget takes the mouse of its view's interactor.

/// A widget worked with the left button alone.
inline constexpr std::array<unsigned long, 3> kLeftButtonEvents{vtkCommand::MouseMoveEvent,
                                                                vtkCommand::LeftButtonPressEvent,
                                                                vtkCommand::LeftButtonReleaseEvent};
/// A widget that keeps every button's press from the view's camera.
inline constexpr std::array<unsigned long, 7> kEveryButtonEvents{
    vtkCommand::MouseMoveEvent,           vtkCommand::LeftButtonPressEvent,
    vtkCommand::LeftButtonReleaseEvent,   vtkCommand::MiddleButtonPressEvent,
    vtkCommand::MiddleButtonReleaseEvent, vtkCommand::RightButtonPressEvent,
    vtkCommand::RightButtonReleaseEvent};

/// Has the widget's callback observe the events of its interactor, at the widget's priority. A
/// widget without a renderer takes the one under the interactor's last event first; where there
/// is none, nothing changes and it returns false. Expects an interactor.
bool observeMouse(vtkInteractorObserver& widget, vtkCommand& callback,
                  std::span<const unsigned long> events);

/// Calls the widget's handler of a left-button press or release or of a move; it has none for
/// other events.
template <class Widget>
void callLeftButtonHandler(Widget& widget, unsigned long event, void (Widget::*press)(),
                           void (Widget::*release)(), void (Widget::*move)()) {
  switch (event) {
    case vtkCommand::LeftButtonPressEvent:
      (widget.*press)();
      break;
    case vtkCommand::LeftButtonReleaseEvent:
      (widget.*release)();
      break;
    case vtkCommand::MouseMoveEvent:
      (widget.*move)();
      break;
    default:
      break;
  }
}
