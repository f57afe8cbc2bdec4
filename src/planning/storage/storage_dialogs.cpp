/*
 * Connects the questions of the storage code to real dialogs. The constructor fills each hook with
 * a lambda; those that need the window or the prompts hold the document by reference and fetch
 * them at call time, so the document must outlive them.
 */
#include "planning/storage/storage_dialogs.h"

#include "comm/shell_interface.h"
#include "dialogs/case/comment_dialogs.h"
#include "dialogs/case/create_case_dialog.h"
#include "dialogs/case/new_save_dialog.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"

namespace {

QString askStatusCommentIn(QWidget* window, UserPrompts& prompts) {
  DlgComment dialog(prompts, window);
  if (const auto* button = window ? window->findChild<QWidget*>("btnCaseStatus") : nullptr) {
    // Centres the dialog under the button: with a button 100 wide and a dialog 300 wide, its left
    // edge lies 100 left of the button's.
    const QPoint below = button->mapToGlobal({button->width() / 2, button->height()});
    dialog.move(below - QPoint(dialog.width() / 2, 0));
  }
  return dialog.exec() == QDialog::Accepted ? dialog.getText() : QString();
}

}  // namespace

StorageDialogs::StorageDialogs(CTarveluneDoc& doc) {
  askNewCase = [&doc](NewCaseForm& form) {
    QDlgPlanningSettings_Big dialog(form, doc.prompts(), doc.window().widget());
    if (dialog.exec() != QDialog::Accepted) return false;
    form = dialog.form();
    return true;
  };
  askAboutNewerSave = [](const CSaveInfo& save, bool hasChanges) {
    // Closing a dialog without a choice normally gives QDialog::Rejected, which is 0 and so equals
    // NoButton.
    return QMessageBox::StandardButton(
        CDlgHandleNewSave(save.owner, save.saveDate, hasChanges).exec());
  };
  askVersionComment = [&doc](const QString& preset) {
    return ::askVersionComment(preset, doc.window().widget());
  };
  askStatusComment = [&doc] { return askStatusCommentIn(doc.window().widget(), doc.prompts()); };
}
