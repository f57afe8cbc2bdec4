#include "dialogs/coordinate_system_chooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QTimer>

DlgSelectCOOSys::DlgSelectCOOSys(QWidget* parent) : QDialog(parent), comboBox(new QComboBox(this)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  comboBox->setMaxVisibleItems(6);
  comboBox->addItems(
      {"DICOM (GLOBAL)", "Reference", "WAXUP System", "MODEL System", "TEMPLATE System"});
  connect(comboBox, qOverload<int>(&QComboBox::activated), this, &DlgSelectCOOSys::activated);
}

void DlgSelectCOOSys::activated(int) {
  accept();
  deleteLater();
}

bool DlgSelectCOOSys::event(QEvent* event) {
  if (event->type() != QEvent::WindowDeactivate) return QDialog::event(event);
  // Its own list takes the activation while it is open.
  if (!comboBox->view()->isVisible()) {
    reject();
    deleteLater();
  }
  return true;
}

void DlgSelectCOOSys::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  comboBox->adjustSize();
  resize(comboBox->size());
  move(QCursor::pos());
  QTimer::singleShot(0, comboBox, &QComboBox::showPopup);
}
