#pragma once

#include <QRect>
#include <QSplitter>
#include <array>
#include <vector>

#include "widgets/view_type.h"

class CTarveluneDoc;
class ViewFrame;
class ViewGroup;
class vtkView_1;
class vtkView_2;
class vtkView_3;
class vtkView_4;

/// The four views in two rows, with the handles between them. Each row is divided by itself, and
/// one view may fill the whole grid.
class ViewGrid : public QSplitter {
  Q_OBJECT

 public:
  ViewGrid(CTarveluneDoc& doc, ViewGroup& views, QWidget* parent);

  vtkView_1& volumeView() const { return *m_volume; }
  vtkView_2& coronalView() const { return *m_coronal; }
  vtkView_3& axialView() const { return *m_axial; }
  vtkView_4& sagittalView() const { return *m_sagittal; }
  /// Row by row.
  std::array<ViewFrame*, 4> frames() const;

  // Each of these gives null if there is no such view.
  ViewFrame* getView(int row, int column) const;
  ViewFrame* findViewOfWidget(const QObject* renderWidget) const;
  ViewFrame* getFocusedView() const;
  ViewFrame* getMaximizedView() const;
  bool isAnyViewMaximized() const { return getMaximizedView() != nullptr; }

  /// Takes a bar of fixed height between the rows.
  void setMiddleBar(QWidget& bar) { insertWidget(1, &bar); }
  /// The coronal view's share of the upper row.
  void setUpperViewSplit(int percent);
  /// False when the view is in that state already.
  bool toggleViewMaximized(ViewType type, bool maximize);
  /// Each row ends, on the right, a gap before the first of `areas` (on the screen) that lies
  /// beside it, so that no view of it stands under them; its left view keeps its width where it
  /// can. The areas stand side by side, `margin` from the right edge: the room is never wider
  /// than they and the margin, nor than the row can spare above its views' least widths. None
  /// gives the rows their whole width back.
  void leaveRoomFor(const std::vector<QRect>& areas, int margin);
  /// The most room that every shown row can leave at its right, in pixels from its right edge.
  int mostRoom() const;
  /// The lower row gives the upper one its height, for a window that stands over the upper row
  /// where the grid is too low for both; false brings it back.
  void giveWayBelow(bool giveWay);
  /// What the lower row takes of the grid's height at the least, with the handle above it.
  int lowerRowLeastHeight() const;
  /// The coronal view keeps at least `width` pixels wherever the room for the help is made, for a
  /// window that stands over it; 0 leaves it its own least width.
  void keepCoronalWidth(int width);

 signals:
  void maximizedViewChanged();

 private:
  QSplitter* addRow(ViewFrame* left, ViewFrame* right);
  void watchMouseOver(ViewFrame& view);
  void showOnly(const ViewFrame* maximized);
  void layOutRow(std::size_t index);
  int mostRoom(const QSplitter& row) const;
  int workableWidth(const QWidget& view) const;
  int workableWidth(const QSplitter& row) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  CTarveluneDoc& m_doc;
  vtkView_1* m_volume;
  vtkView_2* m_coronal;
  vtkView_3* m_axial;
  vtkView_4* m_sagittal;
  /// Filled as the rows are made, before the members below them.
  std::vector<QSplitter*> m_rows;
  /// Of each row: the left view's share of its whole width, and the room that it leaves at the
  /// right.
  std::array<double, 2> m_leftShare{0.5, 0.5};
  std::array<int, 2> m_room{0, 0};
  bool m_lowerGivenWay = false;
  int m_coronalKept = 0;
  QSplitter* m_upperRow;
  QSplitter* m_lowerRow;
};
