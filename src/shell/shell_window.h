#pragma once

#include <QWidget>

class LocalAccount;
class ProgramLauncher;
class QLabel;
class QPushButton;
class QTreeWidget;
class UserPrompts;

/// The list of local cases, from which one is opened or a new one begun.
class ShellWindow : public QWidget {
  Q_OBJECT

 public:
  ShellWindow(const LocalAccount& account, ProgramLauncher& launcher, UserPrompts& prompts);

  void refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QString selectedCaseId() const;
  void openSelectedCase();
  void chooseDicomFolder();
  void chooseOrderFolder();
  void chooseVendorFolder();

  const LocalAccount& m_account;
  ProgramLauncher& m_launcher;
  UserPrompts& m_prompts;
  QLabel* m_heading;
  QTreeWidget* m_cases;
  QPushButton* m_openButton;
  QPushButton* m_partnerButton;
};
