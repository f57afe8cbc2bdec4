/*
 * Builds a warning whose choice of buttons and wording both depend on whether the user has unsaved
 * changes. The clicked button's own value becomes the dialog's result, so the caller can compare
 * what `exec` returns with standard button constants.
 */
#include "dialogs/case/new_save_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

#include "controls/fonts.h"
#include "support/texts/texts.h"

namespace {

QString messageText(const QString& owner, const QString& saveDate, bool hasChanges) {
  if (!hasChanges) {
    return QCoreApplication::translate("NewSave",
                                       "In the meantime '%1' did some changes of your case and "
                                       "saved the case at '%2'. Click 'Open' to open it.")
        .arg(owner, saveDate);
  }
  return QCoreApplication::translate(
             "NewSave",
             "In the meantime '%1' did some changes of your case and saved the case at '%2'.\n"
             "Click 'Save', if you want to overwrite the changes of '%3'.\n"
             "Or click on 'Discard' or 'Don't save' to throw away your latest changes and open the "
             "most recent save from server.")
      .arg(owner, saveDate, owner);
}

}  // namespace

CDlgHandleNewSave::CDlgHandleNewSave(const QString& owner, const QString& saveDate, bool hasChanges)
    : QDialog(nullptr, Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(kNewSaveDialogTitle);

  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
  auto* message = new QLabel;
  // Shows a name that contains markup literally instead of rendering it.
  message->setTextFormat(Qt::PlainText);
  message->setText(messageText(owner, saveDate, hasChanges));
  message->setWordWrap(true);
  auto* details = new QTextEdit;
  details->setPlainText(owner + ": " + saveDate);
  // Read-only text can still be selected and copied.
  details->setReadOnly(true);
  details->setMaximumHeight(50);

  auto* buttons = new QDialogButtonBox(
      hasChanges ? QDialogButtonBox::Save | QDialogButtonBox::Discard : QDialogButtonBox::Open);
  // `done` closes the dialog with the button's value. `QDialogButtonBox` and `QMessageBox` use
  // equal values for Save, Discard and Open. Escape bypasses this and gives 0.
  connect(buttons, &QDialogButtonBox::clicked, this,
          [this, buttons](QAbstractButton* button) { done(buttons->standardButton(button)); });

  auto* layout = new QGridLayout(this);
  layout->setSpacing(10);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->addWidget(icon, 0, 0);
  layout->addWidget(message, 0, 1);
  layout->addWidget(details, 1, 0, 1, 2);
  layout->addWidget(buttons, 2, 0, 1, 2);
  // The message takes the spare width, and the icon column stays narrow.
  layout->setColumnStretch(1, 1);
  FontController().applyFonts(this);
}
