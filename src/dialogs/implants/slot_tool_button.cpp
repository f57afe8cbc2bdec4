/*
 * Draws one tooth of a chart as a button, its number above its picture, with two small option
 * buttons near the bottom edge. showTooth stores whether the tooth has an implant and whether that
 * is locked; updateOptions combines these flags with the mouse's presence, both then and on each
 * enter or leave event.
 */
#include "dialogs/implants/slot_tool_button.h"

#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/implants/implant_selection.h"

SlotToolButton::SlotToolButton(QWidget* parent)
    : QToolButton(parent), m_number(new QLabel), m_picture(new QLabel) {
  setFixedSize(50, 160);
  setCursor(Qt::PointingHandCursor);
  m_deleteButton = makeOption("deleteButton", ":/insertImplantsDlg/trashcan14");
  m_lockButton = makeOption("lockButton", ":/insertImplantsDlg/lock");
  connect(m_deleteButton, &QToolButton::clicked, this,
          &SlotToolButton::deleteImplantActionTriggered);
  connect(m_lockButton, &QToolButton::clicked, this, &SlotToolButton::lockImplantActionTriggered);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_number, 0, Qt::AlignHCenter);
  layout->addWidget(m_picture, 0, Qt::AlignHCenter);
  layout->addStretch();
}

QToolButton* SlotToolButton::makeOption(const char* name, const char* picture) {
  auto* option = new QToolButton(this);
  option->setObjectName(name);
  option->setIcon(QIcon(picture));
  option->setIconSize({19, 19});
  // Both options share this one place outside the layout. That works because updateOptions shows
  // at most one of them: deleting needs an unlocked implant, unlocking a locked one.
  option->setGeometry(12, 133, 26, 25);
  option->hide();
  return option;
}

void SlotToolButton::showTooth(int quadrant, int tooth, bool universalNotation,
                               const PlacedImplant* implant) {
  m_hasImplant = implant;
  m_locked = implant && implant->locked;
  m_number->setText(toothLabel(quadrant, tooth, universalNotation));
  m_picture->setPixmap(QPixmap(":/insertImplantsDlg/tooth" + toothLabel(quadrant, tooth, false) +
                               (implant ? "_fixed" : "_normal")));
  // The mouse may already rest on the button when its tooth changes, and then no enter event
  // follows to bring the options up to date.
  updateOptions(underMouse());
}

void SlotToolButton::updateOptions(bool underMouse) {
  m_deleteButton->setVisible(underMouse && m_hasImplant && !m_locked);
  m_lockButton->setVisible(underMouse && m_locked);
}
