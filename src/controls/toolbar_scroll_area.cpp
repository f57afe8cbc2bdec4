#include "controls/toolbar_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

ToolbarScrollArea::ToolbarScrollArea(QWidget* parent) : QScrollArea(parent) {
  setObjectName("scrollArea");
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setStyleSheet("#scrollArea{ background-color: #d5d4c2; border: none; }");
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setContentsMargins(0, 0, 0, 0);

  horizontalScrollBar()->setStyleSheet(
      "QScrollBar::horizontal { background-color: white; padding: 0; margin: 0; "
      "border: 0px solid white; height: 5px; }"
      "QScrollBar::handle:horizontal { background-color: grey; height: 2px; margin-top: 1px; }"
      "QScrollBar::handle:horizontal:hover { background-color: lightgrey; height: 2px; }"
      "QScrollBar::add-line:horizontal { background-color: white; }"
      "QScrollBar::sub-line:horizontal { background-color: white; }");
  horizontalScrollBar()->setToolTip(tr("Mouse wheel to scroll"));
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_fitting) showWholeButtonsFrom(value);
  });
}

std::vector<std::pair<int, int>> ToolbarScrollArea::buttonSpans() const {
  std::vector<std::pair<int, int>> spans;
  const QWidget* row = widget();
  if (!row) return spans;
  for (const QWidget* button : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (button->isVisibleTo(row) && !button->isWindow() && button->width() > 0)
      spans.emplace_back(button->x(), button->geometry().right() + 1);
  }
  std::ranges::sort(spans);
  // The row's own start is where it begins to be scrolled.
  if (!spans.empty() && spans.front().first > 0) spans.insert(spans.begin(), {0, 0});
  // Buttons that overlap are cut together.
  std::vector<std::pair<int, int>> merged;
  for (const auto& span : spans) {
    if (!merged.empty() && span.first < merged.back().second)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  }
  return merged;
}

void ToolbarScrollArea::showWholeButtonsFrom(int wanted) {
  if (std::exchange(m_fitting, true)) return;
  const QWidget* row = widget();
  const int room = width() - 2 * frameWidth();
  const std::vector<std::pair<int, int>> spans = buttonSpans();
  int start = 0, sight = room;
  if (row && row->width() > room && !spans.empty()) {
    const int end = row->width();
    // The first button whose left edge is at the place wanted or past it, but none past the first
    // from which every button to the end is in sight.
    int last = end;
    for (const auto& [left, right] : spans) {
      if (end - left <= room) {
        last = left;
        break;
      }
    }
    start = last;
    for (const auto& [left, right] : spans) {
      if (left >= wanted) {
        start = std::min(left, last);
        break;
      }
    }
    // As far as the last button that ends within the room, or the row's end.
    int reach = start;
    for (const auto& [left, right] : spans) {
      if (right - start <= room) reach = std::max(reach, right);
    }
    if (end - start <= room) reach = end;
    sight = std::max(1, reach - start);
  }
  setViewportMargins(0, 0, room - sight, 0);
  horizontalScrollBar()->setValue(start);
  m_fitting = false;
}

void ToolbarScrollArea::refitSoon() {
  if (std::exchange(m_refitDue, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_refitDue = false;
        showWholeButtonsFrom(horizontalScrollBar()->value());
      },
      Qt::QueuedConnection);
}

void ToolbarScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  refitSoon();
}

bool ToolbarScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // The row is laid out anew as its buttons come, go or change their texts.
  if (watched == widget() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
       event->type() == QEvent::ChildAdded))
    refitSoon();
  return QScrollArea::eventFilter(watched, event);
}

void ToolbarScrollArea::wheelEvent(QWheelEvent* event) {
  event->accept();
  // A button a notch of the wheel. A wheel of finer steps, or a touchpad, sends a notch in parts,
  // which add up to it. A turn that is none, as of a wheel tilted sideways, goes back a notch; but
  // a touchpad's gesture opens and closes with an event that turns nothing, and is no turn at all.
  const int turned = event->angleDelta().y();
  const bool opensOrCloses = event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd;
  if (turned == 0 && event->angleDelta().x() == 0 && opensOrCloses) return;
  m_wheelTurned = turned == 0 ? -QWheelEvent::DefaultDeltasPerStep : m_wheelTurned + turned;
  const int notches = m_wheelTurned / QWheelEvent::DefaultDeltasPerStep;
  m_wheelTurned -= notches * QWheelEvent::DefaultDeltasPerStep;
  const std::vector<std::pair<int, int>> spans = buttonSpans();
  int next = horizontalScrollBar()->value();
  for (int step = 0; step < std::abs(notches); ++step) {
    const int at = next;
    if (notches > 0) {
      for (const auto& span : spans) {
        if (span.first > at) {
          next = span.first;
          break;
        }
      }
    } else {
      for (const auto& span : spans) {
        if (span.first < at) next = span.first;
      }
    }
  }
  if (notches != 0) showWholeButtonsFrom(next);
}
