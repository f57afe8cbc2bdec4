/*
 * Turns mouse presses into signals, without passing them to `QLabel`.
 */
#include "controls/click_label.h"

#include <QMouseEvent>

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::RightButton) {
    emit rButtonClicked();
  } else {
    emit clicked();
  }
}
