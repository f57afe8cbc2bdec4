/*
 * Builds a toolbar frame with a column of two buttons beside a sideways scrolling area, and sets
 * its height to suit its look. setLook() stores the look and applies it to height, pictures and
 * visibility; the scroll bar's box, watched by the event filter, has the height worked out again
 * when it appears or goes. The strip does not change its own look on a click: it emits signals,
 * and the receiver answers with setLook().
 */
#include "mainwindow/bars/toolbar_strip.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>
#include <QToolButton>

#include "controls/toolbar_scroll_area.h"

namespace {

constexpr int kRowHeight = 36;
constexpr int kLine = 5;
constexpr int kCollapsedHeight = 9;

constexpr char kCollapsePicture[] = ":/images/Toolbar-mitte/toolbar_min.png";
constexpr char kExpandPicture[] = ":/images/Toolbar-mitte/toolbar_max.png";
constexpr QSize kCollapseSize(22, 15);
constexpr QSize kExpandSize(21, 7);

constexpr char kStyleSheet[] =
    "ToolbarStrip { background-color: white; }"
    "#minMaxButtonsWidget { border: none; border-right: 1px dotted #777; background-color: "
    "#d5d4c2; }"
    "#minMaxButtonsWidget QToolButton { border: none; padding: 0; margin: 0; }";

void setPicture(QToolButton& button, const char* path, QSize size) {
  button.setIcon(QIcon(path));
  button.setIconSize(size);
  button.setFixedSize(size + QSize(1, 1));
}

}  // namespace

ToolbarStrip::ToolbarStrip(const char* name, QWidget* parent)
    : QFrame(parent),
      m_buttonColumn(new QWidget),
      m_collapseButton(new QToolButton),
      m_restoreButton(new QToolButton),
      m_scrollArea(new ToolbarScrollArea),
      m_scrollBar(m_scrollArea->horizontalScrollBar()),
      m_scrollBarBox(m_scrollBar->parentWidget()) {
  setObjectName(name);
  setMinimumWidth(400);
  setStyleSheet(kStyleSheet);
  m_buttonColumn->setObjectName("minMaxButtonsWidget");
  m_collapseButton->setObjectName("min_max_btn");
  m_restoreButton->setObjectName("max_btn");
  setPicture(*m_restoreButton, kExpandPicture, kExpandSize);

  auto* column = new QVBoxLayout(m_buttonColumn);
  column->setContentsMargins(5, 0, 7, 0);
  column->setSpacing(0);
  for (QToolButton* button : {m_restoreButton, m_collapseButton}) {
    button->setCursor(Qt::PointingHandCursor);
    column->addWidget(button);
  }
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  row->addWidget(m_buttonColumn);
  row->addWidget(m_scrollArea, 1);
  row->addStretch();

  // A narrow window shows the scroll bar, which would take its height from the row: the values
  // under the names were cut. The strip grows by the bar's height instead.
  m_scrollBarBox->installEventFilter(this);
  connect(m_collapseButton, &QToolButton::clicked, this, &ToolbarStrip::collapseClicked);
  connect(m_restoreButton, &QToolButton::clicked, this, &ToolbarStrip::restoreNeighbourClicked);
  // Comes last, since it needs the layout and both buttons. The default look leaves the strip
  // hidden.
  setLook({});
}

void ToolbarStrip::setContent(QWidget* content) {
  m_scrollArea->setWidget(content);
  // QScrollArea::setWidget() turns the background filling on, so it is turned off afterwards.
  content->setAutoFillBackground(false);
  // The strip stays as it is until the receiver calls setLook() again, which then finds the
  // content.
  emit contentChanged();
}

bool ToolbarStrip::hasContent() const { return m_scrollArea->widget() != nullptr; }

bool ToolbarStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_scrollBarBox && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    applyHeight();
  return QFrame::eventFilter(watched, event);
}

int ToolbarStrip::scrollBarHeight() const {
  // isHidden() tells whether the box itself was hidden, so the answer also holds while the strip
  // around it is not on screen yet.
  return m_scrollBarBox->isHidden() ? 0 : m_scrollBar->sizeHint().height();
}

void ToolbarStrip::applyHeight() {
  if (m_look.collapsed) {
    layout()->setContentsMargins({});
    setFixedHeight(kCollapsedHeight);
  } else {
    const int below = m_look.touchesNeighbour ? 0 : kLine;
    layout()->setContentsMargins(0, kLine, 0, below);
    // Without a scroll bar this is 5 + 36 + 5 = 46 pixels, or 41 where the neighbour below brings
    // the line.
    setFixedHeight(kLine + kRowHeight + scrollBarHeight() + below);
  }
}

void ToolbarStrip::setLook(const Look& look) {
  // Stored first, because applyHeight() reads the stored look, here and later when the scroll bar
  // comes or goes.
  m_look = look;
  applyHeight();
  if (look.collapsed) {
    setPicture(*m_collapseButton, kExpandPicture, kExpandSize);
  } else {
    setPicture(*m_collapseButton, kCollapsePicture, kCollapseSize);
  }
  m_scrollArea->setVisible(!look.collapsed);
  m_restoreButton->setVisible(look.restoresNeighbour);
  setVisible(look.shown && hasContent());
}
