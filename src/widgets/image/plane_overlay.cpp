/*
 * Draws the outline, cross-hair, margins and text over an image plane. Each set of lines keeps one
 * actor and one data object for life; placing it swaps the points and cells inside, so the
 * renderer needs no new props. Positions are worked out as fractions of the rectangle's sides, and
 * whatever was placed stays put until the next call, so a moved plane must be placed again.
 */
#include "widgets/image/plane_overlay.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

namespace {

void setLineLook(vtkProperty* property, double red, double green, double blue) {
  property->SetColor(red, green, blue);
  // Unlit, the lines keep their exact colour from every angle.
  property->LightingOff();
}

}  // namespace

PlaneOverlay::Lines::Lines() {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(data);
  actor->SetMapper(mapper);
  // A pick under the mouse must reach the picture, not the lines over it.
  actor->PickableOff();
}

void PlaneOverlay::Lines::set(std::initializer_list<Point3d> ends) {
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  for (const Point3d& end : ends) {
    if (const vtkIdType id = points->InsertNextPoint(end.data()); id % 2 == 1) {
      lines->InsertNextCell({id - 1, id});
    }
  }
  data->SetPoints(points);
  data->SetLines(lines);
}

PlaneOverlay::PlaneOverlay() {
  setLineLook(m_planeProperty, 1, 1, 1);
  setLineLook(m_selectedProperty, 0, 1, 0);
  setLineLook(cursorProperty(), 1, 0, 0);
  setLineLook(marginProperty(), 0, 0, 1);
  setSelected(false);
  showMargins(false);
  m_cursor.actor->VisibilityOff();

  m_text->GetTextProperty()->SetFontFamilyToArial();
  m_text->GetTextProperty()->SetFontSize(18);
  m_text->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  m_text->SetPosition(0.01, 0.01);
  showText({});
}

PlaneOverlay::~PlaneOverlay() = default;

void PlaneOverlay::addTo(vtkRenderer& renderer) {
  for (Lines* lines : {&m_outline, &m_cursor, &m_margins}) renderer.AddViewProp(lines->actor);
  renderer.AddViewProp(m_text);
}

void PlaneOverlay::removeFrom(vtkRenderer& renderer) {
  for (Lines* lines : {&m_outline, &m_cursor, &m_margins}) renderer.RemoveViewProp(lines->actor);
  renderer.RemoveViewProp(m_text);
}

void PlaneOverlay::place(const SliceRectangle& plane, double margin1, double margin2) {
  // Two lines along each side, at a fraction and at its mirror: 0 gives the border itself, 0.1
  // gives lines at 0.1 and 0.9. They run the full length, so the margins cross near the corners
  // and mark those off too.
  const auto setFrame = [&](Lines& lines, double u, double v) {
    lines.set({plane.at(0, v), plane.at(1, v), plane.at(0, 1 - v), plane.at(1, 1 - v),
               plane.at(u, 0), plane.at(u, 1), plane.at(1 - u, 0), plane.at(1 - u, 1)});
  };
  setFrame(m_outline, 0, 0);
  setFrame(m_margins, margin1, margin2);
}

void PlaneOverlay::setSelected(bool selected) {
  m_outline.actor->SetProperty(selected ? m_selectedProperty : m_planeProperty);
}

void PlaneOverlay::showMargins(bool show) { m_margins.actor->SetVisibility(show); }

void PlaneOverlay::showCursor(const SliceRectangle& plane, const std::optional<Point3d>& point) {
  m_cursor.actor->SetVisibility(point.has_value());
  if (!point) return;
  // Fractions ignore the distance from the plane, so a point beside it is marked at its foot on
  // the plane.
  const auto [u, v] = plane.fractionsOf(*point);
  m_cursor.set({plane.at(0, v), plane.at(1, v), plane.at(u, 0), plane.at(u, 1)});
}

void PlaneOverlay::showText(const std::string& text) {
  m_text->SetInput(text.c_str());
  m_text->SetVisibility(!text.empty());
}

vtkProperty* PlaneOverlay::cursorProperty() const { return m_cursor.actor->GetProperty(); }
vtkProperty* PlaneOverlay::marginProperty() const { return m_margins.actor->GetProperty(); }
