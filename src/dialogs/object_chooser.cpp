#include "dialogs/object_chooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "casefile/texts/archive_text.h"

DlgSelectObject::DlgSelectObject(QWidget* parent, IObjectChooserHost* host)
    : QDialog(parent), comboBox(new QComboBox(this)), m_host(host) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  comboBox->setMaxVisibleItems(11);
  if (!m_host) return;
  for (const ObjectChoice& choice : m_host->chooseableObjects()) {
    comboBox->addItem(QString("name=%1 #poly=%2").arg(choice.name).arg(choice.polygonCount),
                      toQString(choice.id));
  }
  connect(comboBox, qOverload<int>(&QComboBox::activated), this, &DlgSelectObject::activated);
}

void DlgSelectObject::activated(int index) {
  const ON_UUID id = ON_UuidFromString(comboBox->itemData(index).toString().toStdString());
  const std::vector<ObjectChoice> present = m_host->chooseableObjects();
  const bool stillThere =
      std::any_of(present.begin(), present.end(),
                  [&id](const ObjectChoice& choice) { return choice.id == id; });
  if (stillThere) {
    const bool remove = m_host->lastKeyModifiers().testFlag(Qt::ShiftModifier);
    m_host->executeCommand(remove ? oxaGuiCommand::eDeleteObject : oxaGuiCommand::eActivateObject,
                           -1, id);
  }
  accept();
  deleteLater();
}

bool DlgSelectObject::event(QEvent* event) {
  if (event->type() != QEvent::WindowDeactivate) return QDialog::event(event);
  // Its own list takes the activation while it is open.
  if (!comboBox->view()->isVisible()) {
    reject();
    deleteLater();
  }
  return true;
}

void DlgSelectObject::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  comboBox->adjustSize();
  resize(comboBox->size());
  move(QCursor::pos() - QPoint(10, 5));
  QTimer::singleShot(0, comboBox, &QComboBox::showPopup);
}
