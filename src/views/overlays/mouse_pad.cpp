/*
 * Lays a translucent band with tick marks along the right edge of a renderer, in its pixels. Both
 * actors start hidden and without a mapper; build makes their geometry from the renderer's current
 * size, so a resize needs another build.
 */
#include "views/overlays/mouse_pad.h"

#include <vtkActor2D.h>
#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkRenderer.h>

namespace {

void showMesh(vtkActor2D& actor, vtkPolyData* mesh) {
  vtkNew<vtkPolyDataMapper2D> mapper;
  mapper->SetInputData(mesh);
  actor.SetMapper(mapper);
  actor.VisibilityOn();
}

}  // namespace

MousePad::MousePad(vtkRenderer& renderer) : m_renderer(renderer) {
  m_band->GetProperty()->SetColor(0, 0, 0);
  m_band->GetProperty()->SetOpacity(0.48);
  m_ticks->GetProperty()->SetColor(130 / 255.0, 130 / 255.0, 130 / 255.0);
  for (vtkActor2D* actor : {m_band.Get(), m_ticks.Get()}) {
    actor->VisibilityOff();
    actor->PickableOff();
    renderer.AddViewProp(actor);
  }
}

MousePad::~MousePad() {
  m_renderer.RemoveViewProp(m_band);
  m_renderer.RemoveViewProp(m_ticks);
}

void MousePad::build(int width, double pixelRatio) {
  const int right = m_renderer.GetSize()[0];
  const int height = m_renderer.GetSize()[1];
  // Both meshes share these points, and their cells refer to them by the ids that `at` returns.
  vtkNew<vtkPoints> points;
  const auto at = [&](int x, int y) { return points->InsertNextPoint(x, y, 0); };

  vtkNew<vtkCellArray> quad;
  quad->InsertNextCell(
      {at(right - width, height), at(right - width, 0), at(right, 0), at(right, height)});

  vtkNew<vtkCellArray> lines;
  if (const int usable = height - 90; usable > 0) {
    // At height 600 and ratio 1, 510 usable pixels give 31 ticks, 16 apart, from y 60 to 540. An
    // even count draws one tick fewer, to stay symmetric about the middle.
    const int count = static_cast<int>(usable / (17 * pixelRatio)) + 1;
    for (int tick = -(count - 1) / 2; tick <= (count - 1) / 2; ++tick) {
      const int y = height / 2 + tick * (usable / count);
      lines->InsertNextCell({at(right - width + 10, y), at(right, y)});
    }
  }

  vtkNew<vtkPolyData> band;
  band->SetPoints(points);
  band->SetPolys(quad);
  showMesh(*m_band, band);
  vtkNew<vtkPolyData> ticks;
  ticks->SetPoints(points);
  ticks->SetLines(lines);
  showMesh(*m_ticks, ticks);
}

// The band stays visible, so isBuilt remains true; the next build shows the ticks again.
void MousePad::hideTicks() { m_ticks->VisibilityOff(); }

bool MousePad::isBuilt() const { return m_band->GetVisibility(); }
