/*
 * Draws a text inside a bordered box and keeps the box in step with the text. An observer on the
 * text actor and its text property runs CheckTextBoundary after a change, and RenderOverlay runs
 * it after drawing. That check measures the text in pixels, stores the box's size in normalized
 * viewport units and, for a pinned box, has UpdateWindowLocation place it. BuildRepresentation
 * carries the result the other way, from the box to the actor in pixels. Nothing can be measured
 * until the representation has a renderer.
 */
#include "widgets/labels/text_widget.h"

#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>
#include <vtkPropCollection.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkStdString.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkTextRenderer.h>

#include <cmath>

vtkStandardNewMacro(oxaTextRepresentation);
vtkStandardNewMacro(oxaTextWidget);

namespace {

// Indexed by the location enum of the representation, so both must keep the same order; entry 0
// belongs to AnyLocation, which PrintSelf does not look up.
constexpr const char* kLocationNames[] = {"",
                                          "LowerLeftCorner",
                                          "LowerRightCorner",
                                          "LowerCenter",
                                          "UpperLeftCorner",
                                          "UpperRightCorner",
                                          "UpperCenter"};

}  // namespace

// --- oxaTextRepresentationObserver ---

void oxaTextRepresentationObserver::Execute(vtkObject* caller, unsigned long event, void*) {
  if (!Target || !caller || event != vtkCommand::ModifiedEvent) return;
  if (vtkTextActor::SafeDownCast(caller))
    Target->onTextActorModified();
  else if (vtkTextProperty::SafeDownCast(caller))
    Target->onTextPropertyModified();
}

// --- oxaTextRepresentation ---

oxaTextRepresentation::oxaTextRepresentation() {
  // The observer has to exist before InitializeTextActor, which attaches it to the actor and the
  // text property.
  Observer = oxaTextRepresentationObserver::New();
  Observer->Target = this;
  TextActor = vtkTextActor::New();
  InitializeTextActor();
  SetShowBorder(BORDER_ON);
  BWActorEdges->VisibilityOn();
}

oxaTextRepresentation::~oxaTextRepresentation() {
  // Takes the observer off the actor and gives up the reference to the actor, so it must run while
  // the observer still exists.
  SetTextActor(nullptr);
  // A text property that the actor has since exchanged may still hold the observer and keep it
  // alive; with no target, its calls do nothing.
  Observer->Target = nullptr;
  Observer->Delete();
}

void oxaTextRepresentation::observe(vtkObject* subject) {
  if (subject) subject->AddObserver(vtkCommand::ModifiedEvent, Observer, 0);
}

void oxaTextRepresentation::InitializeTextActor() {
  if (!TextActor) return;
  TextActor->SetTextScaleModeToNone();
  TextActor->SetMinimumSize(8, 8);
  TextActor->SetMaximumLineHeight(1.0);
  // Both corners are in pixels because BuildRepresentation writes pixels into them.
  TextActor->GetPositionCoordinate()->SetCoordinateSystemToDisplay();
  TextActor->GetPosition2Coordinate()->SetCoordinateSystemToDisplay();
  // By default the second coordinate counts from the first. Without the reference it is a corner
  // of its own, which is what BuildRepresentation supplies.
  TextActor->GetPosition2Coordinate()->SetReferenceCoordinate(nullptr);
  TextActor->GetTextProperty()->SetJustificationToCentered();
  TextActor->UseBorderAlignOn();
  TextProperty = TextActor->GetTextProperty();
  // Attached last, so that the settings above do not set off a boundary check for a newly adopted
  // actor.
  observe(TextProperty);
  observe(TextActor);
}

void oxaTextRepresentation::SetTextActor(vtkTextActor* actor) {
  // Setting the same actor again must not go on: the release below could drop its last reference
  // before it is registered anew.
  if (actor == TextActor) return;
  if (TextActor) {
    if (TextActor->GetTextProperty()) TextActor->GetTextProperty()->RemoveObserver(Observer);
    TextActor->RemoveObserver(Observer);
    TextActor->Delete();
  }
  TextActor = actor;
  // This reference is the one that the Delete above gives back when the actor is replaced or the
  // representation goes.
  if (TextActor) TextActor->Register(this);
  InitializeTextActor();
  Modified();
}

void oxaTextRepresentation::onTextActorModified() {
  // Exchanging the actor's text property modifies the actor, and this is where the new property
  // gets observed; otherwise later font changes would go unnoticed.
  if (TextActor && TextActor->GetTextProperty() != TextProperty) {
    TextProperty = TextActor->GetTextProperty();
    observe(TextProperty);
  }
  CheckTextBoundary();
}

void oxaTextRepresentation::SetWindowLocation(int location) {
  if (location == WindowLocation) return;
  WindowLocation = location;
  // The box is moved by the last step of the check, so a new location takes effect only when the
  // check gets that far: with a renderer, the right switches and a measurable text.
  CheckTextBoundary();
  Modified();
}

void oxaTextRepresentation::SetPosition(double x, double y) {
  const double* now = PositionCoordinate->GetValue();
  // A pinned box is placed again at each check, so an unchanged position must not count as a
  // modification.
  if (now[0] == x && now[1] == y) return;
  PositionCoordinate->SetValue(x, y, 0);
  Modified();
}

void oxaTextRepresentation::CheckTextBoundary() {
  if (!Renderer) {
    // Reported as VTK reports, never by a box that would wait for the user inside an observer.
    vtkWarningMacro(<< "Error in oxaTextRepresentation::CheckTextBoundary(): the text cannot be "
                       "measured before the label has a renderer.");
    return;
  }
  if (!TextActor) return;
  const bool proportional = TextActor->GetTextScaleMode() == vtkTextActor::TEXT_SCALE_MODE_PROP;
  // Goes on when exactly one of the two holds: the box fits the text, or the text scales with the
  // box. InitializeTextActor turns scaling off, so after it FitBorderToText alone decides.
  if (FitBorderToText == proportional) return;

  int box[4] = {0, 0, 0, 0};
  vtkTextRenderer* texts = vtkTextRenderer::GetInstance();
  const char* input = TextActor->GetInput();
  const int dpi = Renderer->GetRenderWindow() ? Renderer->GetRenderWindow()->GetDPI() : 72;
  if (!texts || !input ||
      !texts->GetBoundingBox(TextActor->GetTextProperty(), vtkStdString(input), box, dpi))
    return;
  // The bounds are inclusive pixel indices, hence the 1: from 0 to 99 is 100 pixels. In a view 500
  // pixels wide that starts at the window's corner, this becomes a width of about 0.2.
  double size[2] = {static_cast<double>(box[1] - box[0] + 1),
                    static_cast<double>(box[3] - box[2] + 1)};
  Renderer->DisplayToNormalizedDisplay(size[0], size[1]);
  Renderer->NormalizedDisplayToViewport(size[0], size[1]);
  Renderer->ViewportToNormalizedViewport(size[0], size[1]);
  const double* now = Position2Coordinate->GetValue();
  // The check runs at each overlay render, so Modified is raised only for a real change of size.
  if (now[0] != size[0] || now[1] != size[1]) {
    Position2Coordinate->SetValue(size[0], size[1], 0);
    Modified();
  }
  if (WindowLocation != AnyLocation) UpdateWindowLocation();
}

void oxaTextRepresentation::UpdateWindowLocation() {
  if (WindowLocation == AnyLocation) return;
  const double* size = Position2Coordinate->GetValue();
  const double w = size[0], h = size[1];
  switch (WindowLocation) {
    case LowerLeftCorner:
      return SetPosition(0.01, 0.01);
    case LowerRightCorner:
      return SetPosition(0.99 - w, 0.01);
    case LowerCenter:
      return SetPosition((1 - w) * 0.5, 0.01);
    case UpperLeftCorner:
      return SetPosition(0.01, 0.99 - h);
    case UpperRightCorner:
      return SetPosition(0.99 - w, 0.99 - h);
    case UpperCenter:
      return SetPosition((1 - w) * 0.5, 0.99 - h);
  }
}

void oxaTextRepresentation::BuildRepresentation() {
  if (TextActor && Renderer) {
    // The actor gets its corners before the superclass builds the border, so text and border use
    // the same box.
    const int* low = PositionCoordinate->GetComputedDisplayValue(Renderer);
    const int* high = Position2Coordinate->GetComputedDisplayValue(Renderer);
    TextActor->GetPositionCoordinate()->SetValue(low[0], low[1]);
    TextActor->GetPosition2Coordinate()->SetValue(high[0], high[1]);
  }
  Superclass::BuildRepresentation();
}

void oxaTextRepresentation::GetActors2D(vtkPropCollection* actors) {
  if (TextActor) actors->AddItem(TextActor);
  Superclass::GetActors2D(actors);
}

void oxaTextRepresentation::ReleaseGraphicsResources(vtkWindow* window) {
  if (TextActor) TextActor->ReleaseGraphicsResources(window);
  Superclass::ReleaseGraphicsResources(window);
}

int oxaTextRepresentation::RenderOverlay(vtkViewport* viewport) {
  int count = Superclass::RenderOverlay(viewport);
  if (TextActor) count += TextActor->RenderOverlay(viewport);
  // Runs after the drawing, so a size changed here shows from the next render on.
  CheckTextBoundary();
  return count;
}

int oxaTextRepresentation::RenderOpaqueGeometry(vtkViewport* viewport) {
  int count = Superclass::RenderOpaqueGeometry(viewport);
  if (TextActor) count += TextActor->RenderOpaqueGeometry(viewport);
  return count;
}

int oxaTextRepresentation::RenderTranslucentPolygonalGeometry(vtkViewport* viewport) {
  int count = Superclass::RenderTranslucentPolygonalGeometry(viewport);
  if (TextActor) count += TextActor->RenderTranslucentPolygonalGeometry(viewport);
  return count;
}

vtkTypeBool oxaTextRepresentation::HasTranslucentPolygonalGeometry() {
  return Superclass::HasTranslucentPolygonalGeometry() ||
         (TextActor && TextActor->HasTranslucentPolygonalGeometry());
}

void oxaTextRepresentation::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  os << indent << "Text Actor: " << TextActor << "\n";
  os << indent << "Window Location: ";
  if (WindowLocation > AnyLocation && WindowLocation <= UpperCenter)
    os << kLocationNames[WindowLocation] << "\n";
}

// --- oxaTextWidget ---

oxaTextRepresentation* oxaTextWidget::text() const {
  // The cast is unchecked: a representation set from outside must be an oxaTextRepresentation.
  return static_cast<oxaTextRepresentation*>(WidgetRep);
}

void oxaTextWidget::CreateDefaultRepresentation() {
  if (!WidgetRep) WidgetRep = oxaTextRepresentation::New();
}

void oxaTextWidget::SetTextActor(vtkTextActor* actor) {
  CreateDefaultRepresentation();
  if (text()->GetTextActor() == actor) return;
  text()->SetTextActor(actor);
  Modified();
}

vtkTextActor* oxaTextWidget::GetTextActor() const {
  return WidgetRep ? text()->GetTextActor() : nullptr;
}

void oxaTextWidget::setEnabledAndRender(int enabling, bool render) {
  SetEnabled(enabling);
  if (render && Interactor) Interactor->Render();
}

void oxaTextWidget::setBorderColor(double red, double green, double blue) {
  CreateDefaultRepresentation();
  text()->GetBorderProperty()->SetColor(red, green, blue);
}

void oxaTextWidget::setTextColor(double red, double green, double blue) {
  // Does nothing without an actor, whereas setBorderColor creates the representation it needs.
  if (vtkTextActor* actor = GetTextActor()) actor->GetTextProperty()->SetColor(red, green, blue);
}

void oxaTextWidget::SetEnabled(int enabling) {
  // The label is taken out of the renderer while the widget still knows which one it was shown in.
  if (!enabling && Enabled && WidgetRep && CurrentRenderer)
    CurrentRenderer->RemoveViewProp(WidgetRep);
  Superclass::SetEnabled(enabling);
}
