/*
 * Turns the left button's events in the 3-D view into picks, drags and marker highlights of the
 * template design. A move without a drag lets the display make the point under the mouse current;
 * a press then either starts dragging that point or is passed on as a pick, and the release turns
 * the drag into one undo step. A view must be attached before setStent has any effect, and
 * enabling needs the interactor that the view brings.
 */
#include "widgets/guide/stent_widget.h"

#include <vtkCallbackCommand.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "guide/stent.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/stent_view_host.h"
#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaStentWidget);

oxaStentWidget::oxaStentWidget() {
  // VTK calls a plain function, so the widget passes itself as client data for dispatchEvent to
  // cast back. The priority lies above VTK's default of 0, so the widget sees an event early
  // enough to keep it from others.
  EventCallbackCommand->SetCallback(dispatchEvent);
  EventCallbackCommand->SetClientData(this);
  Priority = 1.0;
  KeyPressActivationOff();
}

// The interactor must not keep an observer whose client data is a destroyed widget.
oxaStentWidget::~oxaStentWidget() {
  if (Enabled) SetEnabled(0);
}

void oxaStentWidget::attachView(IWidgetView* view) {
  ViewAttachment::attachView(view);
  if (!view) return;
  vtkRenderer* renderer = view->getRenderer();
  if (renderer && renderer->GetRenderWindow()) {
    // The interactor comes first: exchanging it makes VTK disable the widget, and SetEnabled(0)
    // clears the current renderer.
    SetInteractor(view->getInteractor());
    SetCurrentRenderer(renderer);
  }
}

void oxaStentWidget::setStent(oxaStent* stent, StentDisplay* display) {
  if (!view()) return;
  m_stent = stent;
  m_display = display;
}

void oxaStentWidget::SetEnabled(int enabling) {
  if (enabling) {
    if (Enabled) return;
    if (!Interactor) {
      vtkErrorMacro(<< "The interactor must be set prior to enabling the widget");
      return;
    }
    if (!observeMouse(*this, *EventCallbackCommand, kLeftButtonEvents)) return;
    Enabled = 1;
    return;
  }
  if (!Enabled) return;
  Enabled = 0;
  m_movingPoint = 0;
  if (!Interactor) return;
  Interactor->RemoveObserver(EventCallbackCommand);
  InvokeEvent(vtkCommand::DisableEvent, nullptr);
  SetCurrentRenderer(nullptr);
}

void oxaStentWidget::dispatchEvent(vtkObject*, unsigned long event, void* client, void*) {
  callLeftButtonHandler(*static_cast<oxaStentWidget*>(client), event,
                        &oxaStentWidget::OnLeftButtonDown, &oxaStentWidget::OnLeftButtonUp,
                        &oxaStentWidget::OnMouseMove);
}

// Keeps the event from observers that come later, such as the style that turns the camera.
void oxaStentWidget::consume() { EventCallbackCommand->SetAbortFlag(1); }

void oxaStentWidget::OnLeftButtonDown() {
  if (!m_stent || !m_display || !Interactor) return;
  const int* position = Interactor->GetEventPosition();
  if (m_stent->hasCurrentPoint()) {
    m_movingPoint = 1;
    consume();
  } else {
    m_movingPoint = 0;
    if (m_display->picked(position[0], position[1])) consume();
  }
  // Asked again, because the pick may have made a point current.
  if (m_stent->hasCurrentPoint()) {
    m_lastPoint = m_pressPoint = m_stent->getCurrentPoints()[m_stent->currentPointPosition()];
  }
}

void oxaStentWidget::OnMouseMove() {
  if (!m_stent || !m_display || !Interactor) return;
  const int* position = Interactor->GetEventPosition();
  if (m_movingPoint) {
    if (m_display->dragTo(position[0], position[1])) {
      if (view()) view()->requestRender();
      if (m_stent->hasCurrentPoint()) {
        m_lastPoint = m_stent->getCurrentPoints()[m_stent->currentPointPosition()];
      }
    }
    // Consumed even when the point could not follow, so that the camera stays still during a drag.
    consume();
    return;
  }
  if (m_display->hover(position[0], position[1]) && view()) view()->requestRender();
}

void oxaStentWidget::OnLeftButtonUp() {
  if (!m_stent || !m_display) return;
  const int kind = m_stent->currentKind;
  // Done on each release, with or without a drag.
  m_stent->writePoints(kind, m_stent->getCurrentElementIndex());
  if (!m_movingPoint) return;
  m_movingPoint = 0;
  if (m_stent->hasCurrentPoint()) {
    // The design goes back to where the press found the point, so that the undo step of the
    // move starts from there.
    m_stent->getCurrentPoints()[m_stent->currentPointPosition()] = m_pressPoint;
    m_stent->writePoints(kind, m_stent->getCurrentElementIndex());
  }
  m_display->moveMeshMarker(m_pressPoint, m_lastPoint, kind);
}
