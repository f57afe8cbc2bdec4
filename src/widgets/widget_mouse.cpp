/*
 * Registers one callback for a list of events with a widget's interactor; the renderer is settled
 * first, so that a return of false leaves no observer behind.
 */
#include "widgets/widget_mouse.h"

#include <vtkInteractorObserver.h>
#include <vtkRenderWindowInteractor.h>

bool observeMouse(vtkInteractorObserver& widget, vtkCommand& callback,
                  std::span<const unsigned long> events) {
  vtkRenderWindowInteractor* interactor = widget.GetInteractor();
  if (!widget.GetCurrentRenderer()) {
    const int* last = interactor->GetLastEventPosition();
    widget.SetCurrentRenderer(interactor->FindPokedRenderer(last[0], last[1]));
    if (!widget.GetCurrentRenderer()) return false;
  }
  for (const unsigned long event : events) {
    interactor->AddObserver(event, &callback, widget.GetPriority());
  }
  return true;
}
