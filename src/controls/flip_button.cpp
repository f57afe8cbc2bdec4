/*
 * Builds a button whose caption and tooltip depend on what it flips, and a small bar that holds
 * it. The window owns the bar and the bar owns the button, so the returned pointer must not
 * outlive the window.
 */
#include "controls/flip_button.h"

#include <QCoreApplication>
#include <QToolBar>

CFlipButton::CFlipButton(bool cranialCaudal, QWidget* parent) : QToolButton(parent) {
  if (cranialCaudal) {
    setText(QCoreApplication::translate("ToolBar", "invert cranial-caudal"));
    setToolTip(QCoreApplication::translate(
        "ToolBar",
        "invert cranial-caudal: Inverts the stacking direction of the images in the z-direction, "
        "as a side effect simultaneously exchanges left and right"));
  } else {
    setText(QCoreApplication::translate("ToolBar", "invert Z-direction"));
    setToolTip(QCoreApplication::translate(
        "ToolBar", "invert Z-direction: Interchanges top and bottom by 180 degree rotation"));
  }
  QFont larger = font();
  larger.setPixelSize(14);
  setFont(larger);
  // Measured once text and font are set: a caption 100 pixels wide gives a minimum of 150.
  setMinimumWidth(fontMetrics().horizontalAdvance(text()) * 3 / 2);
  // The style sheet selects by this name.
  setObjectName("cranialButton");
  setStyleSheet(
      "QToolButton#cranialButton {border: 1px solid black;color: black;background-color: "
      "qlineargradient(x1 : 0, y1 : 0, x2 : 0, y2 : 1, stop : 0 #f6f7fa, stop: 1 #dadbde);}");
}

CFlipButton* createVolumeViewOptionsToolbar(QWidget& window, bool cranialCaudal) {
  auto* bar = new QToolBar("volume view options", &window);
  bar->setObjectName("cranialBar");
  bar->setMovable(false);
  bar->setStyleSheet("QToolBar#cranialBar {background: white;spacing: 3px;}");
  auto* button = new CFlipButton(cranialCaudal);
  bar->addWidget(button);
  // The bar is a plain child of the window, in no layout, so it is sized and placed by hand.
  bar->adjustSize();
  bar->move(20, 120);
  bar->show();
  return button;
}
