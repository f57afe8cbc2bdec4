#pragma once

#include <QObject>
#include <QStringList>
#include <list>
#include <memory>

class LocalAccount;
class RemoteSessionBroker;
class UserPrompts;

/// Starts the planning program, one process with its own pipe for each case, and serves it until it
/// ends. Whatever goes wrong is told to the user.
class ProgramLauncher : public QObject {
  Q_OBJECT

 public:
  ProgramLauncher(QString program, LocalAccount& account, UserPrompts& prompts);
  ~ProgramLauncher() override;

  /// Where the folder also holds a lab's order or a CT vendor's case export, `mode` ("Prentix" or
  /// "wendelholm") has the program read that, and a vendor's for `jaw` (0 upper, 1 lower).
  bool startNewCase(const QString& dicomFolder, const QString& mode = {}, int jaw = 1);
  /// Refuses a case that is open already, here or in another shell: the later save would undo the
  /// earlier.
  bool openCase(const QString& caseId);
  /// Opens the case as the second user of this computer, in a copy of the user's saved case that
  /// is the partner's own from its first opening on.
  bool openCaseAsPartner(const QString& caseId);

  bool isBusy() const { return !m_runs.empty(); }
  /// The programs started from now on take this as their web host.
  void setWebHost(const QString& address) { m_webHost = address; }
  /// The programs started from now on may start remote sessions with each other. What the user's
  /// program saves in a session on the user's case is the partner's copy too once it ends.
  void setRemoteSessions(RemoteSessionBroker& broker);

 signals:
  void programEnded();

 private:
  struct Run;

  bool start(std::unique_ptr<Run> run, const QStringList& arguments);
  bool claimCase(Run& run, const QString& caseId) const;
  bool openCaseOf(LocalAccount& account, const QString& caseId, const QString& caseFile);
  void finish(Run* run);

  QString m_program;
  QString m_webHost;
  LocalAccount& m_account;
  std::unique_ptr<LocalAccount> m_partnerAccount;
  RemoteSessionBroker* m_broker = nullptr;
  UserPrompts& m_prompts;
  std::list<std::unique_ptr<Run>> m_runs;
};
