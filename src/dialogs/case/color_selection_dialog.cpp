/*
 * Wraps an embedded QColorDialog in a dialog with its own OK and Cancel buttons and a red note
 * that can be shown or hidden. The constructor lays out the note and the buttons first and then
 * puts the picker above them. A separate function turns a colour into the text form used for
 * commands.
 */
#include "dialogs/case/color_selection_dialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ColorSelectionDialog::ColorSelectionDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowCloseButtonHint),
      m_picker(new QColorDialog),
      m_messageLabel(new QLabel),
      m_noteLayout(new QHBoxLayout) {
  setObjectName("ColorDialog");
  resize(408, 73);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setWindowTitle(QCoreApplication::translate("ColorSelectionDialog", "Select Color"));

  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);
  auto* column = new QVBoxLayout;
  column->setObjectName("verticalLayout");
  column->setSpacing(6);
  grid->addLayout(column, 0, 0);

  m_noteLayout->setObjectName("horizontalLayout_2");
  m_noteLayout->setSpacing(6);
  const QMargins margins = m_noteLayout->contentsMargins();
  m_noteLayout->setContentsMargins(10, margins.top(), margins.right(), margins.bottom());
  m_messageLabel->setObjectName("messageLabel");
  m_messageLabel->setStyleSheet("QLabel { color: red}");
  m_messageLabel->setText(QCoreApplication::translate(
      "ColorSelectionDialog",
      "Please note that you may change the default color in the application settings of Shell."));
  m_noteLayout->addWidget(m_messageLabel);
  column->addLayout(m_noteLayout);

  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("horizontalLayout");
  buttons->setSpacing(6);
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* ok = new QPushButton(QCoreApplication::translate("ColorDialog", "OK"));
  ok->setObjectName("okPushButton");
  auto* cancel = new QPushButton(QCoreApplication::translate("ColorDialog", "Cancel"));
  cancel->setObjectName("cancelPushButton");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
  setTabOrder(ok, cancel);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);

  // The picker's own buttons would act on the picker alone, and a native colour dialog can't be
  // embedded as a widget.
  m_picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  // Index 0 puts it above the note and buttons. Joining the layout makes it a child of this dialog
  // instead of a window of its own.
  column->insertWidget(0, m_picker);
}

void ColorSelectionDialog::showNote() { m_messageLabel->show(); }

// Deleting the layout removes the note's row with its margins, but not the label, which the dialog
// owns and which is hidden separately. The null check allows repeated calls.
void ColorSelectionDialog::hideNote() {
  if (m_noteLayout) {
    delete m_noteLayout;
    m_noteLayout = nullptr;
  }
  m_messageLabel->hide();
}

// Decimal red, green and blue from 0 to 255; alpha is dropped. Orange (255, 128, 0) gives
// "255;128;0", and an invalid colour "0;0;0".
QString colorCommandText(const QColor& color) {
  return QString("%1;%2;%3").arg(color.red()).arg(color.green()).arg(color.blue());
}
