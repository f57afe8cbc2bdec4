#include "dialogs/safety_pin_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

using enum oxaGuiCommand;

QString translated(const char* text) { return QCoreApplication::translate("DlgSafetyPin", text); }

}  // namespace

DlgSafetyPin::DlgSafetyPin(ICommandSink& commands, std::function<unsigned()> countReferenceObjects,
                           QWidget* parent)
    : QDialog(parent),
      m_commands(commands),
      m_countReferenceObjects(std::move(countReferenceObjects)) {
  setObjectName("DlgSafetyPin");
  resize(376, 112);
  setWindowTitle(translated("DlgSafetyPin"));
  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);
  auto* row = new QHBoxLayout;
  row->setObjectName("horizontalLayout");
  row->setSpacing(6);
  grid->addLayout(row, 0, 0);
  auto* insert = new QPushButton(translated("Insert\nnew Safety Marker"), this);
  insert->setObjectName("pushButtonInsert");
  auto* activate = new QPushButton(translated("Position\nexisting Safety Marker"), this);
  activate->setObjectName("pushButtonActivate");
  row->addWidget(insert);
  row->addWidget(activate);
  auto* label = new QLabel(
      translated("Please note:\nYou can walk through and position all existing Safety Markers by "
                 "clicking on\nthe number field in the middle tool bar."),
      this);
  label->setObjectName("label");
  grid->addWidget(label, 1, 0);
  setTabOrder(activate, insert);
  connect(activate, &QPushButton::clicked, this, &DlgSafetyPin::clickActivate);
  connect(insert, &QPushButton::clicked, this, &DlgSafetyPin::clickInsert);
}

void DlgSafetyPin::closeEvent(QCloseEvent* event) {
  done(QDialog::Accepted);
  event->accept();
}

void DlgSafetyPin::clickInsert(bool) {
  m_commands.executeCommand(SafetyPinInsert, kCommandOn, {}, NoGuiCommand, true, {});
  done(QDialog::Accepted);
}

void DlgSafetyPin::clickActivate(bool) {
  const oxaGuiCommand command =
      m_countReferenceObjects() != 0 ? RefMarkerActivateNextUnlocked : SafetyPinInsert;
  m_commands.executeCommand(command, kCommandOn, {}, NoGuiCommand, true, {});
  done(QDialog::Accepted);
}
