#include "mainwindow/bars/toolbar_strip.h"

#include <QBoxLayout>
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
      m_scrollArea(new ToolbarScrollArea) {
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

  connect(m_collapseButton, &QToolButton::clicked, this, &ToolbarStrip::collapseClicked);
  connect(m_restoreButton, &QToolButton::clicked, this, &ToolbarStrip::restoreNeighbourClicked);
  setLook({});
}

void ToolbarStrip::setContent(QWidget* content) {
  m_scrollArea->setWidget(content);
  content->setAutoFillBackground(false);
  emit contentChanged();
}

bool ToolbarStrip::hasContent() const { return m_scrollArea->widget() != nullptr; }

void ToolbarStrip::setLook(const Look& look) {
  m_collapsed = look.collapsed;
  if (m_collapsed) {
    layout()->setContentsMargins({});
    setFixedHeight(kCollapsedHeight);
    setPicture(*m_collapseButton, kExpandPicture, kExpandSize);
  } else {
    const int below = look.touchesNeighbour ? 0 : kLine;
    layout()->setContentsMargins(0, kLine, 0, below);
    setFixedHeight(kLine + kRowHeight + below);
    setPicture(*m_collapseButton, kCollapsePicture, kCollapseSize);
  }
  m_scrollArea->setVisible(!m_collapsed);
  m_restoreButton->setVisible(look.restoresNeighbour);
  setVisible(look.shown && hasContent());
}
