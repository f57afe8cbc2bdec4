#pragma once

#include <vtkSmartPointer.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class QString;
class QWidget;
class vtkRenderer;
class vtkTextActor;
class vtkTextProperty;

/// Short texts over the picture of one renderer, each known by a key.
class ViewLabelSet {
 public:
  explicit ViewLabelSet(vtkRenderer& renderer);
  ViewLabelSet(const ViewLabelSet&) = delete;
  ~ViewLabelSet();

  /// At a point of the scene; where labels of nearby points would cover each other, beside it or a
  /// line above it, never over another point. An empty text removes the label.
  void setLabel(const Point3d& position, const std::string& key, const QString& text);
  /// Beside a display position, the mouse's: below the pointer, or above the position where the
  /// window ends there, leaving the position clear; moved as far as it takes to stay inside the
  /// window. Where that would put it under one of `covered`, the boxes of display positions that
  /// something over the picture hides, it goes above the position instead, or sideways past what
  /// hides it, or else beside the position at its height, if that leaves it whole in sight.
  void setLabelAtPixel(int x, int y, const std::string& key, const QString& text,
                       const std::vector<CBox<double, 2>>& covered = {});
  /// Beside a box of display positions, clear of it: on its right, or on its left where the
  /// window leaves no room; its middle at the height `y`, inside the window. Where that would put
  /// it under one of `covered`, on the other side, or above or below what hides it, if that leaves
  /// it whole in sight.
  void setLabelBeside(const CBox<double, 2>& clearOf, int y, const std::string& key,
                      const QString& text, const std::vector<CBox<double, 2>>& covered = {});
  /// False when there was none.
  bool removeLabel(const std::string& key);
  void setFontSize(int size);
  void clear();

 private:
  vtkTextActor* labelShowing(const std::string& key, const QString& text);
  /// Showing `text`, placed by display position rather than at a point; `size` is its size in
  /// pixels.
  vtkTextActor* labelInDisplay(const std::string& key, const QString& text, double size[2]);
  /// Before each render: labels at points are moved apart in the picture.
  void spreadAnchoredLabels();

  vtkSmartPointer<vtkRenderer> m_renderer;
  vtkSmartPointer<vtkTextProperty> m_style;
  std::map<std::string, vtkSmartPointer<vtkTextActor>> m_labels;
  unsigned long m_layoutObserver = 0;
};

/// Takes a font of `getFontFile`, if it is installed.
void useFontResource(vtkTextProperty& style, const char* resourceName);

/// How large a window is against full HD, in device pixels. Without one, the device pixel ratio.
double screenScaleFactor(const QWidget* window);
int labelFontSize(const QWidget* window);
