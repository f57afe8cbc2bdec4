#pragma once

#include <vtk3DWidget.h>

#include "guide/design/design_points.h"
#include "widgets/view_attachment.h"

class StentDisplay;
class oxaStent;

/// Hands the mouse in the 3-D view to the template design while an element kind is worked on: a
/// press picks, or takes hold of the current point; a move drags the held point or marks the
/// point under the mouse; the release writes the element's points and makes a drag one undo step.
/// It has no geometry of its own: what the user sees belongs to the design's display.
class oxaStentWidget final : public vtk3DWidget, public ViewAttachment {
 public:
  static oxaStentWidget* New();
  vtkTypeMacro(oxaStentWidget, vtk3DWidget);

  /// Takes the view's interactor and renderer.
  void attachView(IWidgetView* view);
  /// Kept only while a view is attached. The display draws the design and answers its picks.
  void setStent(oxaStent* stent, StentDisplay* display);
  oxaStent* stent() const { return m_stent; }

  /// Observes the mouse with priority 1, before the view's camera, once it has an interactor and
  /// a renderer; off, it fires the disable event.
  void SetEnabled(int enabling) override;
  /// It has nothing to place.
  void PlaceWidget(double bounds[6]) override { (void)bounds; }
  using vtk3DWidget::PlaceWidget;

  bool isMovingPoint() const { return m_movingPoint != 0; }

 private:
  oxaStentWidget();
  ~oxaStentWidget() override;

  static void dispatchEvent(vtkObject* caller, unsigned long event, void* client, void* data);
  void OnLeftButtonDown();
  void OnLeftButtonUp();
  void OnMouseMove();
  void consume();

  oxaStent* m_stent = nullptr;
  StentDisplay* m_display = nullptr;
  int m_movingPoint = 0;
  DesignPoint m_pressPoint;
  DesignPoint m_lastPoint;
};
