#include "controls/toolbar_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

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
}

void ToolbarScrollArea::wheelEvent(QWheelEvent* event) {
  event->accept();
  QScrollBar* bar = horizontalScrollBar();
  bar->setValue(bar->value() + (event->angleDelta().y() > 0 ? 10 : -10));
}
