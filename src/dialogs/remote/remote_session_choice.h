#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class UserPrompts;
namespace zarn {
class ICommObject;
}

/// What the choice of a session asks of the program.
class IRemoteSessionHost {
 public:
  /// Null without a shell.
  virtual zarn::ICommObject* shell() const = 0;
  virtual UserPrompts& prompts() const = 0;
  virtual QString userId() const = 0;
  /// The open case's id and its owner; empty without a case.
  virtual QString openCaseId() const = 0;
  virtual QString openCaseOwner() const = 0;
  /// Saves the open case, with the check for a newer save; false when it was not saved.
  virtual bool saveOpenCase() = 0;
  /// Opens the user's own copy of the case of that id; false when there is none.
  virtual bool openSessionCase(const QString& caseId) = 0;
  /// The session counts as running: its window, mirroring, no check for newer saves.
  virtual void participate() = 0;

 protected:
  ~IRemoteSessionHost() = default;
};

/// The requests for assistance that the shell has brought and that the user has neither given nor
/// rejected. One window for the whole run: closing it only hides it.
class DlgChooseRemoteSession final : public QDialog {
 public:
  explicit DlgChooseRemoteSession(IRemoteSessionHost& host, QWidget* parent = nullptr);
  ~DlgChooseRemoteSession() override;

  /// Lists a request under the partner's name and the case's alias.
  void fillRemoteSessionList(const QString& caseId, const QString& remoteUserId,
                             const QString& sessionId);
  int requestCount() const;

  void enterSession();
  void rejectSession();
  void itemClicked(QListWidgetItem* item);
  void itemSelChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct RemoteSessionEntry;
  RemoteSessionEntry* entryAt(int row) const;
  /// Starts the channel, tells the partner and the program, and takes the entry out.
  void enter(int row);
  void removeEntry(int row);

  IRemoteSessionHost& m_host;
  QListWidget* m_list;
  QPushButton* m_reject;
  QPushButton* m_enter;
};
