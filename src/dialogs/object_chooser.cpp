/*
 * Fills a combo box with the meshes the host offers and, on a pick, activates or deletes the
 * chosen one by command. Each entry stores its mesh's id as a string, which is looked up in a
 * fresh list before any command goes out.
 */
#include "dialogs/object_chooser.h"

#include <QComboBox>
#include <algorithm>

#include "casefile/texts/archive_text.h"

DlgSelectObject::DlgSelectObject(QWidget* parent, IObjectChooserHost* host)
    : MouseChooser(parent, 11), m_host(host) {
  if (!m_host) return;
  for (const ObjectChoice& choice : m_host->chooseableObjects()) {
    comboBox->addItem(QString("name=%1 #poly=%2").arg(choice.name).arg(choice.polygonCount),
                      toQString(choice.id));
  }
  // Connected only with a host, because activated uses m_host unchecked.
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
  // The chooser closes even when the mesh is gone.
  acceptAndLeave();
}
