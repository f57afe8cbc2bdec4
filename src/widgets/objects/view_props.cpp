/*
 * Puts props into renderers, takes them out, and sets up the actors that are drawn on slices.
 */
#include "widgets/objects/view_props.h"

#include <vtkActor.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

void showProp(vtkRenderer& renderer, vtkProp& prop, bool shown) {
  // The prop knows its renderers, which spares a search through all of the renderer's props.
  if (shown == (prop.IsConsumer(&renderer) != 0)) return;
  if (shown) {
    renderer.AddViewProp(&prop);
  } else {
    renderer.RemoveViewProp(&prop);
  }
}

void removeFromRenderers(vtkProp& prop) {
  // Backwards, because each removal also takes the renderer off the prop's list of consumers, and
  // a forward loop would skip entries. Consumers that are not renderers stay.
  for (int i = prop.GetNumberOfConsumers() - 1; i >= 0; --i) {
    if (auto* renderer = vtkRenderer::SafeDownCast(prop.GetConsumer(i))) {
      renderer->RemoveViewProp(&prop);
    }
  }
}

void connectActor(vtkActor& actor, vtkAlgorithmOutput* source) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(source);
  mapper->ScalarVisibilityOff();
  actor.SetMapper(mapper);
}

void makeOverlay(vtkActor& actor) {
  actor.GetProperty()->LightingOff();
  actor.PickableOff();
  actor.UseBoundsOff();
}
