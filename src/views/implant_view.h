#pragma once

#include <vtkNew.h>

#include <QString>

class QColor;
class vtkActor;
class vtkPolyData;
class vtkRenderWindow;
class vtkRenderer;

/// Takes the picture of one implant, seen obliquely, for a report. It draws in a window of its own
/// that stays off the screen, unless the capture before it broke off.
class CViewImplant {
 public:
  CViewImplant();
  ~CViewImplant();

  /// The implant's mesh in its own coordinates, and the size of the picture in pixels.
  void setImplant(vtkPolyData* mesh, const QColor& color, int width, int height);
  /// A `size` above 0 is that of the longer side of the file's picture. False, with the reason in
  /// `error`, where the picture could not be written.
  bool renderToImage(const QString& path, int size = 0, QString* error = nullptr);

 private:
  vtkNew<vtkRenderWindow> m_window;
  vtkNew<vtkRenderer> m_renderer;
  vtkNew<vtkActor> m_actor;
};
