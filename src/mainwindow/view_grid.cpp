#include "mainwindow/view_grid.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/gui/auto_update_disabler.h"
#include "support/prompts/user_prompts.h"
#include "views/frames/slice_frames.h"
#include "views/frames/view_frame.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "views/view_group.h"
#include "views/view_host.h"

namespace {

constexpr int kGap = 2;
// Sizes above the room that there is count as shares of it.
constexpr int kPerCent = 100;

void divideEvenly(QSplitter& splitter) {
  splitter.setHandleWidth(kGap);
  splitter.setChildrenCollapsible(false);
  splitter.setSizes({50 * kPerCent, 50 * kPerCent});
}

/// The width below which the room for the help takes nothing more of a view: its least width,
/// and for a slice view enough that the band at its right edge, which pages through the slices,
/// takes no more than a third of it. Narrower, what it shows in its middle could not be taken.
int ownWorkableWidth(const QWidget& view) {
  const auto* frame = dynamic_cast<const ViewFrame*>(&view);
  const bool banded = frame && frame->getViewType() != ViewType::Volume;
  return std::max(view.minimumWidth(),
                  banded ? 3 * frame->group().host().viewOptions().edgeMargin : 0);
}

}  // namespace

int ViewGrid::workableWidth(const QWidget& view) const {
  const int own = ownWorkableWidth(view);
  return &view == m_coronal ? std::max(own, m_coronalKept) : own;
}

/// What the shown views of `row` and the handle between them take at the least that the room
/// for the help leaves them.
int ViewGrid::workableWidth(const QSplitter& row) const {
  int width = 0;
  int shown = 0;
  for (int index = 0; index < row.count(); ++index) {
    if (row.widget(index)->isHidden()) continue;
    width += workableWidth(*row.widget(index));
    ++shown;
  }
  return width + std::max(0, shown - 1) * row.handleWidth();
}

ViewGrid::ViewGrid(CTarveluneDoc& doc, ViewGroup& views, QWidget* parent)
    : QSplitter(Qt::Vertical, parent),
      m_doc(doc),
      m_volume(new vtkView_1(views)),
      m_coronal(new vtkView_2(views)),
      m_axial(new vtkView_3(views)),
      m_sagittal(new vtkView_4(views)),
      m_upperRow(addRow(m_volume, m_coronal)),
      m_lowerRow(addRow(m_axial, m_sagittal)) {
  divideEvenly(*this);
  for (ViewFrame* view : frames()) {
    if (view != m_volume) watchMouseOver(*view);
  }
}

QSplitter* ViewGrid::addRow(ViewFrame* left, ViewFrame* right) {
  auto* row = new QSplitter(Qt::Horizontal);
  row->setContentsMargins(kGap, 0, kGap, 0);
  row->addWidget(left);
  row->addWidget(right);
  divideEvenly(*row);
  addWidget(row);
  row->installEventFilter(this);
  const std::size_t index = m_rows.size();
  m_rows.push_back(row);
  // Dragged by the user: the left view's share of the whole row, the room it leaves counted in.
  connect(row, &QSplitter::splitterMoved, this, [this, row, index] {
    const int whole = row->width() - 2 * kGap - row->handleWidth();
    if (whole > 0) m_leftShare[index] = double(row->sizes().value(0)) / whole;
  });
  return row;
}

// The slice lines would catch the clicks that draw a contour.
void ViewGrid::watchMouseOver(ViewFrame& view) {
  const auto setLines = [this, &view](bool on) {
    if (m_doc.stepBar().getActiveCommand() != oxaGuiCommand::VolumeEdit || view.isPanorama())
      return;
    view.setSliceLinesEnabled(on && !view.getMode());
    view.group().requestRender(view);
  };
  connect(view.getRenderWidget(), &CTLQVTKWidget::MouseEnter, this,
          [setLines] { setLines(false); });
  connect(view.getRenderWidget(), &CTLQVTKWidget::MouseLeave, this, [setLines] { setLines(true); });
}

std::array<ViewFrame*, 4> ViewGrid::frames() const {
  return {m_volume, m_coronal, m_axial, m_sagittal};
}

ViewFrame* ViewGrid::getView(int row, int column) const {
  const bool inGrid = (row == 0 || row == 1) && (column == 0 || column == 1);
  return inGrid ? frames()[2 * row + column] : nullptr;
}

ViewFrame* ViewGrid::findViewOfWidget(const QObject* renderWidget) const {
  for (ViewFrame* view : frames()) {
    if (view->getRenderWidget() == renderWidget) return view;
  }
  return nullptr;
}

ViewFrame* ViewGrid::getFocusedView() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus ? findViewOfWidget(focus) : getMaximizedView();
}

ViewFrame* ViewGrid::getMaximizedView() const {
  for (ViewFrame* view : frames()) {
    if (view->getMode()) return view;
  }
  return nullptr;
}

void ViewGrid::setUpperViewSplit(int percent) {
  m_leftShare[0] = (100 - percent) / 100.0;
  layOutRow(0);
}

bool ViewGrid::toggleViewMaximized(ViewType type, bool maximize) {
  ViewFrame* chosen = nullptr;
  for (ViewFrame* view : frames()) {
    if (view->getViewType() == type) chosen = view;
  }
  if (type == ViewType::Coronal || type == ViewType::Panorama) chosen = m_coronal;
  if (!chosen || chosen->getMode() == maximize) return false;
  // The scan's own view of the matching stands beside the 3-D view, which it needs in full.
  if (type == ViewType::Volume && !maximize && m_doc.window().isPointMatching()) {
    m_doc.prompts().infoSlot(QCoreApplication::translate(
        "NPoints fit", "Please cancel rough fit before minimizing this view"));
    return false;
  }

  const CAutoUpdateDisabler paintOnce(window());
  showOnly(maximize ? chosen : nullptr);
  emit maximizedViewChanged();
  // Each view that the new layout resizes or brings back asks for its render as it does.
  m_doc.ui().request(Refresh::OrientationLabels);
  return true;
}

void ViewGrid::leaveRoomFor(const std::vector<QRect>& areas, int margin) {
  constexpr int kApart = 8;
  for (std::size_t index = 0; index < m_rows.size(); ++index) {
    QSplitter& row = *m_rows[index];
    if (!row.isVisible()) continue;  // asked again when it is shown, as the views move
    const QRect place(row.mapToGlobal(QPoint()), row.size());
    int room = 0;
    int needed = margin + kApart;
    for (const QRect& area : areas) {
      if (area.top() > place.bottom() || area.bottom() < place.top()) continue;
      room = std::max(room, place.right() + 1 - area.left() + kApart);
      needed += area.width() + kApart;
    }
    // One put further left, where it covers a view all the same, takes no more of the row; nor
    // does one that would leave the row's views too narrow to work in, or less than their least
    // widths, where the splitter would lay one over the other.
    room = std::clamp(room, 0, std::min(needed, mostRoom(row)));
    if (room == m_room[index]) continue;
    m_room[index] = room;
    layOutRow(index);
  }
}

int ViewGrid::mostRoom(const QSplitter& row) const {
  const int spare = std::max(0, row.width() - 2 * kGap - workableWidth(row));
  return std::min(row.width() / 2, spare);
}

int ViewGrid::mostRoom() const {
  int most = width();
  for (const QSplitter* row : m_rows) {
    if (row->isVisible()) most = std::min(most, mostRoom(*row));
  }
  return most;
}

void ViewGrid::layOutRow(std::size_t index) {
  QSplitter& row = *m_rows[index];
  row.setContentsMargins(kGap, 0, kGap + m_room[index], 0);
  QWidget& left = *row.widget(0);
  QWidget& right = *row.widget(1);
  if (left.isHidden() || right.isHidden()) {
    row.refresh();  // one view fills it
    return;
  }
  // The left view keeps its share of the whole row, whatever room the right one leaves: in the
  // 3-D view a new size costs a whole cast.
  const int whole = row.width() - 2 * kGap - row.handleWidth();
  // A row that was hidden while a view filled the grid has its width only once the grid has laid
  // it out again, and is laid out then.
  if (whole <= 0) return;
  const int inside = whole - m_room[index];
  const int leftLeast = left.minimumSizeHint().width();
  const int rightLeast =
      std::max(right.minimumSizeHint().width(), &right == m_coronal ? m_coronalKept : 0);
  const int wanted = static_cast<int>(std::lround(m_leftShare[index] * whole));
  const int width = std::clamp(wanted, leftLeast, std::max(leftLeast, whole - rightLeast));
  // The room comes out of the right view while it stays wide enough to work in, or as wide as
  // the user left it; beyond that the left one gives way, down to what it needs itself.
  const int rightKept = std::min(workableWidth(right), whole - width);
  const int given =
      std::max(std::min(width, inside - rightKept), std::min(width, workableWidth(left)));
  const int kept = std::clamp(given, leftLeast, std::max(leftLeast, inside - rightLeast));
  row.setSizes({kept, std::max(0, inside - kept)});
}

// A row takes its new width with the grid's, and once it is shown again: its views' least widths
// alone would share it.
bool ViewGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
      if (m_rows[index] == watched) layOutRow(index);
    }
  }
  return QSplitter::eventFilter(watched, event);
}

void ViewGrid::keepCoronalWidth(int width) {
  if (width == m_coronalKept) return;
  m_coronalKept = width;
  for (std::size_t index = 0; index < m_rows.size(); ++index) layOutRow(index);
}

void ViewGrid::giveWayBelow(bool giveWay) {
  if (m_lowerGivenWay == giveWay) return;
  m_lowerGivenWay = giveWay;
  showOnly(getMaximizedView());
  // The window over the upper row is placed from the views' new places at once.
  refresh();
  m_doc.ui().request(Refresh::OrientationLabels);
}

int ViewGrid::lowerRowLeastHeight() const {
  return m_lowerRow->minimumSizeHint().height() + handleWidth();
}

void ViewGrid::showOnly(const ViewFrame* maximized) {
  for (ViewFrame* view : frames()) {
    const bool chosen = view == maximized;
    if (view->getMode() != chosen) {
      view->setMaximized(chosen);
      if (view != m_volume) view->setSliceLinesEnabled(!chosen);
    }
    view->setVisible(chosen || !maximized);
  }
  for (QSplitter* row : {m_upperRow, m_lowerRow}) {
    const bool givenWay = row == m_lowerRow && m_lowerGivenWay && !maximized;
    row->setVisible((!maximized || row->isAncestorOf(maximized)) && !givenWay);
  }
  for (std::size_t index = 0; index < m_rows.size(); ++index) layOutRow(index);
}
