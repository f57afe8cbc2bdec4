#pragma once

#include <vtkNew.h>

#include <QString>
#include <memory>

class CTLQVTKWidget;
class QColor;
class vtkActor;
class vtkPolyData;
class vtkRenderer;

/// Takes the picture of one implant, seen obliquely, for a report.
class CViewImplant {
 public:
  CViewImplant();
  ~CViewImplant();

  /// The implant's mesh in its own coordinates, and the size of the picture.
  void setImplant(vtkPolyData* mesh, const QColor& color, int width, int height);
  /// A `size` above 0 is that of the longer side of the file's picture.
  bool renderToImage(const QString& path, int size = 0);

 private:
  std::unique_ptr<CTLQVTKWidget> m_widget;
  vtkNew<vtkRenderer> m_renderer;
  vtkNew<vtkActor> m_actor;
};
