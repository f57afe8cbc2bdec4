#pragma once

#include <vtkNew.h>

#include <QColor>

#include "views/render_widget.h"

class vtkActor;
class vtkPolyData;
class vtkRenderer;

/// A small 3-D view of an implant and its abutment. A null mesh hides the part.
class ImplantPreview : public CTLQVTKWidget {
 public:
  explicit ImplantPreview(QWidget* parent);
  ~ImplantPreview() override;

  void setImplant(vtkPolyData* mesh, const QColor& color);
  /// `lift` millimetres above its seat.
  void setAbutment(vtkPolyData* mesh, const QColor& color, double lift);
  /// Draws the parts once the events at hand are done.
  void redraw(bool resetCamera);

 private:
  vtkNew<vtkRenderer> m_renderer;
  vtkNew<vtkActor> m_implant;
  vtkNew<vtkActor> m_abutment;
};
