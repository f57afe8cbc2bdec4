#pragma once

#include <vtkNew.h>

#include <array>

#include "widgets/view_type.h"

class oxaImageViewer;
class vtkRenderer;
class vtkTextActor;

/// The names of the two sides of a slice, at the left and the right edge of its view.
class OrientationLabels {
 public:
  explicit OrientationLabels(vtkRenderer& renderer);
  ~OrientationLabels();

  /// For the viewer's present plane and camera. The panorama has none.
  void show(ViewType type, const oxaImageViewer& viewer);
  void hide();

 private:
  vtkRenderer& m_renderer;
  std::array<vtkNew<vtkTextActor>, 2> m_labels;  ///< Left, right.
};
