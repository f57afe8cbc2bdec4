/*
 * Fits a toolbar to its width by hiding the logo and moving widgets between their home layouts and
 * a pop-up strip. Events of the toolbar reach fit() through the event filter, at once or queued;
 * fit() works out the widths with widthMoving() before it moves anything. The movable widgets
 * stand in one list, and the first `m_moved` of them are in the strip, so they leave in list order
 * and return in reverse. That order keeps the recorded layout positions usable. The rest places
 * the strip, opens it and decides whether a request to close it counts.
 */
#include "mainwindow/steps/toolbar_overflow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

// Being fixed, this is also the width that layoutWidth() gives for the arrow, 21, even while the
// arrow is hidden.
constexpr QSize kArrowSize(21, 31);

// The selector names the strip's object name, so the frame's look does not spread to the buttons
// inside it.
constexpr char kStripStyle[] =
    "QFrame#moreTools { border: 1px solid #a0a0a2; background-color: qlineargradient( x1:0 y1:0, "
    "x2:0 y2:1, stop:0 #E8E8E9, stop:0.47 #D5D6D7, stop:1 #D1D3D4); }";

/// The width that a layout gives the widget at the least, as though it were shown.
int layoutWidth(const QWidget& widget) {
  // A layout counts a hidden widget as nothing, so the width is worked out here from the size
  // policy. Ignored is tested first because it contains the shrink flag too.
  const QSizePolicy::Policy policy = widget.sizePolicy().horizontalPolicy();
  int width = 0;
  if (policy != QSizePolicy::Ignored) {
    width = (static_cast<int>(policy) & QSizePolicy::ShrinkFlag)
                ? widget.minimumSizeHint().width()
                : std::max(widget.sizeHint().width(), widget.minimumSizeHint().width());
  }
  // The maximum caps the hint, but an explicit minimum beats both: a hint of 40 with a maximum of
  // 32 gives 32, and with a minimum of 50 it gives 50.
  width = std::min(width, widget.maximumWidth());
  return widget.minimumWidth() > 0 ? widget.minimumWidth() : width;
}

// isHidden() is about the widget itself, so a button still counts while the strip around it is
// closed.
int shownWidth(const QWidget& widget) { return widget.isHidden() ? 0 : layoutWidth(widget); }

}  // namespace

// The toolbar is the parent of this object, the arrow and the strip, and deletes them. The movable
// buttons are kept as plain pointers and must live as long as this object.
ToolbarOverflow::ToolbarOverflow(QWidget& toolbar, QLabel& logo,
                                 std::vector<QAbstractButton*> movable, QHBoxLayout& arrowGroup)
    : QObject(&toolbar),
      m_toolbar(toolbar),
      m_logo(logo),
      m_arrow(new QToolButton(&toolbar)),
      m_strip(new QFrame(&toolbar, Qt::Popup)),
      m_stripRow(new QHBoxLayout(m_strip)),
      m_announcedState(QGuiApplication::applicationState()) {
  for (QAbstractButton* button : movable) {
    // Recorded while all buttons are at home, so each index counts the full layout.
    m_homes.push_back(homeOf(*button));
    button->installEventFilter(this);
    // Before the button's own handlers: what they open comes up with the strip gone.
    connect(button, &QAbstractButton::clicked, m_strip, &QWidget::hide);
  }

  m_arrow->setObjectName("btnMoreTools");
  m_arrow->setIcon(toolbar.style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
  m_arrow->setFixedSize(kArrowSize);
  m_arrow->setCursor(Qt::PointingHandCursor);
  m_arrow->setStyleSheet("background:none; border:none; ");
  // Hidden explicitly before it joins the layout, which would otherwise show it; fit() brings it
  // up when needed.
  m_arrow->hide();
  arrowGroup.addWidget(m_arrow);
  connect(m_arrow, &QToolButton::clicked, this,
          [this] { m_strip->isVisible() ? m_strip->hide() : showStrip(); });

  m_strip->setObjectName("moreTools");
  m_strip->setStyleSheet(kStripStyle);
  // A click on the arrow that closes the strip does not open it again.
  m_strip->setAttribute(Qt::WA_NoMouseReplay);
  m_stripRow->setContentsMargins(4, 2, 4, 2);
  m_stripRow->setSpacing(0);
  m_strip->installEventFilter(this);
  m_arrow->installEventFilter(this);
  m_toolbar.installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { m_announcedState = state; });
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](const QWindow* window) {
    // Losing the focus window arrives here as null and must leave the flag as it was.
    if (window) m_openedWithoutKeyboard = false;
  });
}

// The button must lie directly in a horizontal layout below the toolbar. The strip's own row is
// among those searched, so a button already in the strip would get the strip as its home.
ToolbarOverflow::Home ToolbarOverflow::homeOf(QWidget& button) {
  QHBoxLayout* group = nullptr;
  for (QHBoxLayout* each : m_toolbar.findChildren<QHBoxLayout*>()) {
    if (each->indexOf(&button) >= 0) group = each;
  }
  Q_ASSERT(group);
  const int index = group->indexOf(&button);
  return {&button, group, index, group->itemAt(index)->alignment(), {}};
}

void ToolbarOverflow::addMovable(QWidget& bar, std::function<int()> columnLeast) {
  m_homes.push_back(homeOf(bar));
  m_homes.back().columnLeast = std::move(columnLeast);
  bar.installEventFilter(this);
  // Connects only the buttons that the bar has now.
  for (QAbstractButton* button : bar.findChildren<QAbstractButton*>())
    connect(button, &QAbstractButton::clicked, m_strip, &QWidget::hide);
  connect(&bar, &QObject::destroyed, this, &ToolbarOverflow::forget);
  fitLater();
}

// Gone from its layout already, wherever it was.
void ToolbarOverflow::forget(QObject* button) {
  // Only addresses are compared, as the widget part of the object is already destroyed when this
  // signal comes.
  const auto gone = std::find_if(m_homes.begin(), m_homes.end(),
                                 [&](const Home& home) { return home.button == button; });
  if (gone == m_homes.end()) return;
  // Keeps `m_moved` equal to the number in the strip: with 5 moved, losing index 3 leaves 4, while
  // losing index 6 changes nothing. It has to come before the erase, which invalidates the
  // iterator.
  if (gone - m_homes.begin() < static_cast<std::ptrdiff_t>(m_moved)) --m_moved;
  m_homes.erase(gone);
  fitLater();
}

int ToolbarOverflow::widthMoving(std::size_t moved) const {
  // Starts from what the layout needs now and takes off the arrow and the logo only if they are
  // part of it.
  int width = m_toolbar.layout()->minimumSize().width() - shownWidth(*m_arrow);
  if (m_logoShown) width -= layoutWidth(m_logo);
  // What each changes from now, and for a column that another row holds as wide at least, only
  // what it changes of the column's width.
  std::vector<std::pair<const Home*, int>> columns;
  for (std::size_t i = 0; i < m_homes.size(); ++i) {
    const Home& home = m_homes[i];
    const bool outNow = i < m_moved, out = i < moved;
    // A button that would come home adds its width, one that would leave takes it off, and one
    // that stays put changes nothing.
    const int change = out == outNow ? 0 : (outNow ? 1 : -1) * shownWidth(*home.button);
    if (!home.columnLeast) {
      width += change;
      continue;
    }
    // Bars of one row are summed before the column's least is applied. With a row of 300, a least
    // of 250 and bars of 40 and 30 leaving, the column shrinks by 50; taken one by one they would
    // seem to free 70. The first bar's `columnLeast` stands for the whole row.
    const auto same = std::ranges::find(columns, home.group,
                                        [](const auto& column) { return column.first->group; });
    if (same == columns.end()) {
      columns.emplace_back(&home, change);
    } else {
      same->second += change;
    }
  }
  for (const auto& [home, change] : columns) {
    const int least = home->columnLeast();
    const int group = home->group->minimumSize().width();
    width += std::max(least, group + change) - std::max(least, group);
  }
  return width;
}

// Hidden buttons in the strip need no arrow; with `moved` at 0 the answer is false.
bool ToolbarOverflow::anyShownAmong(std::size_t moved) const {
  return std::any_of(m_homes.begin(), m_homes.begin() + static_cast<std::ptrdiff_t>(moved),
                     [](const Home& home) { return !home.button->isHidden(); });
}

int ToolbarOverflow::leastWidth() const {
  const std::size_t all = m_homes.size();
  return widthMoving(all) + (anyShownAmong(all) ? layoutWidth(*m_arrow) : 0);
}

void ToolbarOverflow::fit() {
  // Moving and showing widgets sends events that could lead back here in the middle of a move.
  if (m_fitting) return;
  m_fitting = true;
  const int width = m_toolbar.width();
  // The logo stays only if everything fits at home beside it, so no button moves while it is
  // shown.
  const bool logo = widthMoving(0) + layoutWidth(m_logo) <= width;
  std::size_t moved = 0;
  if (!logo) {
    // The arrow's own width counts once a shown button has moved. If the toolbar is 480 wide and
    // needs 500 without the logo, moving one button of 40 gives 460 + 21 = 481, still too wide;
    // the second gives 441 and ends the loop.
    const auto need = [&](std::size_t count) {
      return widthMoving(count) + (anyShownAmong(count) ? layoutWidth(*m_arrow) : 0);
    };
    while (moved < m_homes.size() && need(moved) > width) ++moved;
  }
  if (logo != m_logoShown) {
    m_logoShown = logo;
    m_logo.setVisible(logo);
  }
  while (m_moved < moved) moveOut(m_homes[m_moved++]);
  while (m_moved > moved) moveHome(m_homes[--m_moved]);
  // A button hidden when it moved may show in the strip since, and the other way round.
  bool shownInStrip = false;
  for (std::size_t i = 0; i < m_moved; ++i) shownInStrip |= !m_homes[i].button->isHidden();
  // Equal values mean that the arrow is in the wrong state: wanted but hidden, or shown without
  // need.
  if (shownInStrip == m_arrow->isHidden()) m_arrow->setVisible(shownInStrip);
  if (!shownInStrip) m_strip->hide();
  m_fitting = false;
}

void ToolbarOverflow::moveOut(const Home& home) {
  QWidget& button = *home.button;
  // Changing the parent hides a widget, so its state is noted first and restored at the end.
  const bool shown = !button.isHidden();
  home.group->removeWidget(&button);
  // The rightmost button leaves first and each later one goes in front of it, so the strip keeps
  // the order from left to right.
  m_stripRow->insertWidget(0, &button);
  button.setVisible(shown);
}

void ToolbarOverflow::moveHome(const Home& home) {
  QWidget& button = *home.button;
  const bool shown = !button.isHidden();
  m_stripRow->removeWidget(&button);
  // Buttons return in reverse, so those left of this one are back already and the recorded index
  // fits.
  home.group->insertWidget(home.index, &button, 0, home.alignment);
  button.setVisible(shown);
}

bool ToolbarOverflow::isInStrip(const QWidget& button) const {
  return std::any_of(m_homes.begin(), m_homes.begin() + static_cast<std::ptrdiff_t>(m_moved),
                     [&](const Home& home) { return home.button == &button; });
}

// Hangs below the arrow, its right edge under the arrow's, on the screen.
void ToolbarOverflow::placeStrip() {
  // The size must be up to date before the position is worked out from it.
  m_strip->adjustSize();
  QRect place(m_arrow->mapToGlobal(QPoint(m_arrow->width(), m_arrow->height())), m_strip->size());
  // The right edge of a QRect is its last pixel: an arrow at 300 with width 21 puts the left at
  // 321, and the strip then ends at 320, the arrow's last pixel.
  place.moveRight(place.left() - 1);
  if (const QScreen* screen = m_arrow->screen()) {
    const QRect area = screen->availableGeometry();
    place.moveRight(std::min(place.right(), area.right()));
    // Applied after the right edge, so a strip wider than the screen shows its left end.
    place.moveLeft(std::max(place.left(), area.left()));
  }
  m_strip->move(place.topLeft());
}

void ToolbarOverflow::showStrip() {
  placeStrip();
  // A window that has the keyboard while hidden has lost it, and the window system has yet to
  // say so.
  const QWindow* keyboard = QGuiApplication::focusWindow();
  // Set before show(), so that a window gaining the keyboard as the strip opens can still clear
  // it.
  m_openedWithoutKeyboard = !keyboard || !keyboard->isVisible();
  m_strip->show();
}

bool ToolbarOverflow::isStaleDeactivation() const {
  // True only between the change of the state and its announcement. A close request at another
  // time, such as by Escape, is therefore obeyed.
  const bool deactivating = QGuiApplication::applicationState() != Qt::ApplicationActive &&
                            m_announcedState == Qt::ApplicationActive;
  return deactivating && m_openedWithoutKeyboard;
}

void ToolbarOverflow::fitLater() {
  // Several requests before the event loop runs again lead to one fit().
  if (std::exchange(m_fitQueued, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared first, so that a request made during fit() is queued and not lost.
        m_fitQueued = false;
        fit();
      },
      Qt::QueuedConnection);
}

bool ToolbarOverflow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == m_arrow) {
    // Open as the toolbar's width changes, the strip follows the arrow...
    if (type == QEvent::Move && m_strip->isVisible()) placeStrip();
    return false;
  }
  if (watched == m_strip) {
    // ... and takes the size of what it holds now.
    if (type == QEvent::LayoutRequest && m_strip->isVisible()) placeStrip();
    if (type != QEvent::Close || !isStaleDeactivation()) return false;
    // Both steps are needed: ignoring the event keeps the strip open, and returning true keeps the
    // strip's own handler from accepting it again.
    event->ignore();
    return true;
  }
  if (watched == &m_toolbar) {
    // Moves made by fit() can post another layout request; the next run finds the same count while
    // the widths are unchanged, and moves nothing.
    if (type == QEvent::Resize || type == QEvent::LayoutRequest) fit();
  } else if (!m_fitting && (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
    // Shown or hidden in the strip, a button changes nothing on the toolbar's layout.
    if (isInStrip(*static_cast<QWidget*>(watched))) fitLater();
  }
  return false;
}
