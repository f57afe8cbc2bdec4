/*
 * Switches a left-button tool on and off in one view and routes its events to the handlers of a
 * subclass. start() registers two observers, one on the interactor for the mouse and one on the
 * renderer for the start of a render, and stop() takes both off again. The renderer is set from
 * start() to stop(), so mouseOnSlice() needs an enabled tool.
 */
#include "widgets/view_tool.h"

#include <vtkCallbackCommand.h>
#include <vtkProp.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include "kernel/base/projections.h"
#include "widgets/image/image_viewer.h"
#include "widgets/viewport.h"
#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

ViewTool::ViewTool() {
  EventCallbackCommand->SetCallback(dispatchEvent);
  Priority = 0.5;
  // VTK's activation key, `i` unless changed, would otherwise toggle the tool.
  KeyPressActivationOff();
}

ViewTool::~ViewTool() {
  if (Enabled) stop();
}

void ViewTool::addProp(vtkProp* prop) {
  prop->PickableOff();
  m_props.emplace_back(prop);
}

void ViewTool::SetEnabled(int enabling, bool render) {
  if (enabling && !view()) {
    vtkErrorMacro("The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if (enabling && !Enabled) {
    start();
  } else if (!enabling && Enabled) {
    setHint(0, {});
    stop();
    InvokeEvent(vtkCommand::DisableEvent);
  }
  if (render && view()) view()->requestRender();
}

void ViewTool::start() {
  SetInteractor(view()->getInteractor());
  // Set before observeMouse(), which then has no need to search for a renderer and cannot return
  // false.
  SetCurrentRenderer(view()->getRenderer());
  Enabled = 1;
  observeMouse(*this, *EventCallbackCommand, kLeftButtonEvents);
  // Not through the mouse's command: a render would clear its abort flag.
  m_renderObserver =
      CurrentRenderer->AddObserver(vtkCommand::StartEvent, this, &ViewTool::onRender);
  for (vtkProp* prop : m_props) CurrentRenderer->AddViewProp(prop);
  onEnabled();
  InvokeEvent(vtkCommand::EnableEvent);
}

void ViewTool::stop() {
  Enabled = 0;
  if (Interactor) Interactor->RemoveObserver(EventCallbackCommand);
  CurrentRenderer->RemoveObserver(m_renderObserver);
  for (vtkProp* prop : m_props) CurrentRenderer->RemoveViewProp(prop);
  // Last, since the lines above still take the observer and the props off this renderer.
  SetCurrentRenderer(nullptr);
}

void ViewTool::dispatchEvent(vtkObject*, unsigned long event, void* client, void*) {
  // The base class stores its own `this` as client data; with two base classes, the void pointer
  // has to go back through that type to give the right address.
  auto* tool = static_cast<ViewTool*>(static_cast<vtkInteractorObserver*>(client));
  if (!tool->view() || tool->view()->isVolumeView()) return;
  callLeftButtonHandler(*tool, event, &ViewTool::OnLeftButtonDown, &ViewTool::OnLeftButtonUp,
                        &ViewTool::OnMouseMove);
}

void ViewTool::onRender() {
  if (view()) fitToCamera();
}

void ViewTool::consumeEvent() { EventCallbackCommand->SetAbortFlag(1); }

Point3d ViewTool::projectOntoSlice(const Point3d& point) const {
  const oxaImageViewer* viewer = view()->getImageViewer();
  return projectPointOntoPlane(point, viewer->GetPlaneNormal(), viewer->GetPlaneCenter());
}

Point3d ViewTool::mouseOnSlice() const {
  return projectOntoSlice(displayToWorldAt(*CurrentRenderer, Interactor->GetEventPosition(),
                                           view()->getImageViewer()->GetPlaneCenter()));
}

bool ViewTool::setHint(int kind, const QString& text) {
  return view() && m_hint.show(*view(), kind, text);
}
