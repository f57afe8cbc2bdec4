#pragma once

#include <vtkNew.h>

class vtkActor2D;
class vtkRenderer;

/// The ruled band along the right edge of a slice view, in which a drag pages through the slices.
class MousePad {
 public:
  /// Nothing shows before the first `build`.
  explicit MousePad(vtkRenderer& renderer);
  ~MousePad();

  /// For the renderer's present size; the width is in device pixels.
  void build(int width, double pixelRatio);
  /// The band stays, as the drag works there all the same.
  void hideTicks();
  bool isBuilt() const;

 private:
  vtkRenderer& m_renderer;
  vtkNew<vtkActor2D> m_band;
  vtkNew<vtkActor2D> m_ticks;
};
