#pragma once

#include <vtkInteractorObserver.h>
#include <vtkSmartPointer.h>

#include <QString>
#include <vector>

#include "widgets/pointer_hint.h"
#include "widgets/view_attachment.h"

class vtkProp;

/// A tool that the left mouse button works in one view. It sees events before the view's camera
/// style, and shows its props while it is enabled.
class ViewTool : public vtkInteractorObserver, public ViewAttachment {
 public:
  vtkAbstractTypeMacro(ViewTool, vtkInteractorObserver);

  void SetEnabled(int enabling) override { SetEnabled(enabling, true); }
  /// Needs a view to be enabled.
  void SetEnabled(int enabling, bool render);

 protected:
  ViewTool();
  ~ViewTool() override;

  void addProp(vtkProp* prop);
  /// The point under the mouse on the view's slice.
  Point3d mouseOnSlice() const;
  Point3d projectOntoSlice(const Point3d& point) const;
  /// Keeps the current event from those that would see it next.
  void consumeEvent();
  /// Shows the hint at the mouse, or with an empty text takes the last one down. True when the
  /// picture has changed.
  bool setHint(int kind, const QString& text);

  virtual void onEnabled() = 0;
  /// Runs before each render, so that no change of the camera can leave the tool behind.
  virtual void fitToCamera() = 0;
  virtual void OnLeftButtonDown() = 0;
  virtual void OnLeftButtonUp() = 0;
  virtual void OnMouseMove() = 0;

 private:
  static void dispatchEvent(vtkObject*, unsigned long event, void* tool, void*);
  void start();
  void stop();
  void onRender();

  std::vector<vtkSmartPointer<vtkProp>> m_props;
  unsigned long m_renderObserver = 0;
  PointerHint m_hint;
};
