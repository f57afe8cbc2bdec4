#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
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
  /// The folder of the user's cases and each case's folder, whose changes refresh the list.
  void watchCaseFolders();

  const LocalAccount& m_account;
  ProgramLauncher& m_launcher;
  UserPrompts& m_prompts;
  QLabel* m_heading;
  QTreeWidget* m_cases;
  QPushButton* m_openButton;
  QPushButton* m_partnerButton;
  QFileSystemWatcher m_folders;
  /// A save changes several files: the list is read once they are written.
  QTimer m_settle;
};
