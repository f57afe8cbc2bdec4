/*
 * Gets a free-text reason or comment from the user in a modal box. Both dialogs share one kind of
 * text field and the same OK and Cancel row, but differ on empty input: the status change refuses
 * it, while the version comment lets it through.
 */
#include "dialogs/case/comment_dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "dialogs/ok_cancel_buttons.h"
#include "support/prompts/user_prompts.h"

namespace {

QTextEdit* makeCommentEdit(const char* name) {
  auto* edit = new QTextEdit;
  edit->setObjectName(name);
  edit->setAcceptRichText(false);
  // Tab leaves the field instead of being typed into it, so the buttons can be reached from the
  // keyboard.
  edit->setTabChangesFocus(true);
  return edit;
}

}  // namespace

DlgComment::DlgComment(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint),
      m_prompts(prompts),
      m_comment(makeCommentEdit("textEdit_Comment")) {
  // `accept` reuses this title for its prompt.
  setWindowTitle(QCoreApplication::translate("Message", "Status Change"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QCoreApplication::translate("DlgCommentClass", "Please enter the reason:")));
  layout->addWidget(m_comment);
  layout->addWidget(makeOkCancelButtons(this));
  m_comment->setFocus();
  resize(400, 300);
}

QString DlgComment::getText() const { return m_comment->toPlainText(); }

// Returning without the base call keeps the dialog open. Only a text of length zero is refused; a
// single space passes.
void DlgComment::accept() {
  if (!getText().isEmpty()) return QDialog::accept();
  m_prompts.show({.text = QCoreApplication::translate(
                      "Message", "Please enter the reason for the status change and press OK!"),
                  .title = windowTitle(),
                  .icon = QMessageBox::Critical,
                  .parent = this});
}

QString askVersionComment(const QString& preset, QWidget* parent) {
  QDialog dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog.setWindowTitle(QCoreApplication::translate("Dlg_SaveAsNewVersion", "Save Version"));

  auto* heading = new QLabel(QCoreApplication::translate(
      "Dlg_SaveAsNewVersion", "Save as New Version: Comment to Identify the New Version"));
  heading->setToolTip(QCoreApplication::translate(
      "Dlg_SaveAsNewVersion",
      "Enter your comment here. It will later be displayed in the table to select the version"));
  QTextEdit* comment = makeCommentEdit("commentEdit");
  comment->setPlainText(preset);
  // Puts the cursor behind the preset, so that typing extends it.
  comment->moveCursor(QTextCursor::End);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(heading);
  layout->addWidget(comment);
  layout->addWidget(makeOkCancelButtons(&dialog));
  comment->setFocus();
  dialog.resize(400, 146);
  // An empty comment confirmed with OK also gives an empty string, so `isEmpty` does not tell it
  // from a cancel.
  return dialog.exec() == QDialog::Accepted ? comment->toPlainText() : QString();
}
