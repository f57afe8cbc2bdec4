/*
 * Shows a combo box at the mouse or a given place, opens its list, and closes when another window
 * becomes active.
 */
#include "dialogs/mouse_chooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QTimer>

MouseChooser::MouseChooser(QWidget* parent, int visibleItems)
    : QDialog(parent), comboBox(new QComboBox(this)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  comboBox->setMaxVisibleItems(visibleItems);
}

void MouseChooser::acceptAndLeave() {
  accept();
  // Deletion waits for the event loop, as code of this object may still be running further up the
  // call.
  deleteLater();
}

bool MouseChooser::event(QEvent* event) {
  if (event->type() != QEvent::WindowDeactivate) return QDialog::event(event);
  // Its own list takes the activation while it is open.
  if (!comboBox->view()->isVisible()) {
    reject();
    deleteLater();
  }
  return true;
}

void MouseChooser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  comboBox->adjustSize();
  resize(comboBox->size());
  move(m_place.value_or(QCursor::pos()) - QPoint(10, 5));
  // Queued so that the list opens after this event is handled, with the window already placed.
  QTimer::singleShot(0, comboBox, &QComboBox::showPopup);
}
