#pragma once

#include <QDialog>

class QTextEdit;
class UserPrompts;

/// Asks why the case's status changes, and insists on an answer.
class DlgComment final : public QDialog {
 public:
  explicit DlgComment(UserPrompts& prompts, QWidget* parent = nullptr);

  QString getText() const;
  void accept() override;

 private:
  UserPrompts& m_prompts;
  QTextEdit* m_comment;
};

/// What a new version is to be called; empty if the user cancels.
QString askVersionComment(const QString& preset, QWidget* parent);
