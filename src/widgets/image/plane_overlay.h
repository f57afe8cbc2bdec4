#pragma once

#include <vtkNew.h>

#include <initializer_list>
#include <string>

#include "widgets/image/slice_rectangle.h"

class vtkActor;
class vtkPolyData;
class vtkProperty;
class vtkRenderer;
class vtkTextActor;

/// What an enabled image plane draws over its picture: the outline, a cross-hair, the margins at
/// which it can be held, and a line of text. All but the outline start hidden.
class PlaneOverlay {
 public:
  PlaneOverlay();
  ~PlaneOverlay();

  void addTo(vtkRenderer& renderer);
  void removeFrom(vtkRenderer& renderer);

  void place(const SliceRectangle& plane, double margin1, double margin2);
  void setSelected(bool selected);
  void showMargins(bool show);
  /// Through a point of the plane; hidden without one.
  void showCursor(const SliceRectangle& plane, const std::optional<Point3d>& point);
  /// Hidden when empty.
  void showText(const std::string& text);

  vtkProperty* planeProperty() const { return m_planeProperty; }
  vtkProperty* selectedPlaneProperty() const { return m_selectedProperty; }
  vtkProperty* cursorProperty() const;
  vtkProperty* marginProperty() const;

 private:
  struct Lines {
    Lines();
    /// Two ends for each line.
    void set(std::initializer_list<Point3d> ends);

    vtkNew<vtkPolyData> data;
    vtkNew<vtkActor> actor;
  };

  Lines m_outline;
  Lines m_cursor;
  Lines m_margins;
  vtkNew<vtkProperty> m_planeProperty;
  vtkNew<vtkProperty> m_selectedProperty;
  vtkNew<vtkTextActor> m_text;
};
