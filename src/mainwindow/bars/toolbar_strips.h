#pragma once

#include <QObject>

class CTarveluneDoc;
class ToolbarStrip;
class ViewGrid;

/// Decides which of the middle and bottom toolbars are shown, and which are collapsed. What is in
/// them is their content's business, which subscribes to the `RefreshQueue` for itself.
class ToolbarStrips : public QObject {
 public:
  /// Puts `middle` into the grid. The other two become children of the grid's parent, which is to
  /// lay them out.
  ToolbarStrips(CTarveluneDoc& doc, ViewGrid& grid);

  /// Between the two rows of views.
  ToolbarStrip& middle() const { return *m_middle; }
  /// Takes its place, below the view, while one is maximised.
  ToolbarStrip& middleMaximized() const { return *m_middleMaximized; }
  ToolbarStrip& middleInUse() const;
  ToolbarStrip& bottom() const { return *m_bottom; }

  /// The middle toolbar goes, and comes back once there is something to show in it.
  void updateGuiForState();
  bool areMiddleToolbarsMinimized() const { return m_middleToolbarsMinimized; }
  void min_max_toolbar_m();
  void min_max_toolbar_u();

 private:
  bool isMiddleToolbarNeeded() const;
  void updateMiddleToolbars();
  void arrange();

  CTarveluneDoc& m_doc;
  ViewGrid& m_grid;
  ToolbarStrip* m_middle;
  ToolbarStrip* m_middleMaximized;
  ToolbarStrip* m_bottom;
  /// It stays when its object or step goes, so that the views do not jump.
  bool m_middleShown = false;
  bool m_middleToolbarsMinimized = false;
  bool m_bottomToolbarMinimized = false;
};
