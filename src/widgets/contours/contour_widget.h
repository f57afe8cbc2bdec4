#pragma once

#include <vtkContourWidget.h>

/// The editor of one contour of a designed volume, in one view.
///
/// It places, moves and deletes nodes as VTK's contour widget does, with fewer bindings: the left
/// button selects and drags a node or adds one on the contour, Delete removes the node under the
/// mouse, and the right button does nothing, so that it is left to the view. The mouse over a node
/// of a contour that is not being edited picks it (`PickEvent`). A deletion that
/// leaves fewer than 3 nodes opens the loop before it is reported, so that whoever follows the
/// edit sees the contour as it stays.
class oxaContourWidget : public vtkContourWidget {
 public:
  static oxaContourWidget* New();
  vtkTypeMacro(oxaContourWidget, vtkContourWidget);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /// An oriented-glyph representation with a small sphere as the active cursor, in green.
  void CreateDefaultRepresentation() override;

 protected:
  oxaContourWidget();
  ~oxaContourWidget() override = default;

 private:
  static void deleteNode(vtkAbstractWidget* widget);
  static void move(vtkAbstractWidget* widget);
  static void ignore(vtkAbstractWidget*) {}

  oxaContourWidget(const oxaContourWidget&) = delete;
  void operator=(const oxaContourWidget&) = delete;
};
