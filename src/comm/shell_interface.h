#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ShellSettings;

struct CaseCreation {
  QString patientName = {};
  QString ownerDescription = {};
  QString alias = {};
  QString comment = {};
  /// A picture of the 3-D view; when empty, one is taken.
  QString screenshotPath = {};
  QString birthDate = {};
  bool saveServer = false;
  bool shareServiceCenter = false;
  /// The order code of an imported partner order.
  QString woxCode = {};
  /// JSON text about the case's origin.
  QString customCode = {};
  QString patientID = {};
  /// "UJ" or "LJ".
  QString jawType = {};
};

struct CaseUpload {
  QString userID = {};
  QString caseID = {};
  /// The full path; the other files lie in the same folder.
  QString volumeFile = {};
  QString geometryFile = {};
  QString geometryMd5 = {};
  QStringList sideFiles = {};
  QString x1PlanFile = {};
  QString surgicalPlanFile = {};
  bool overwriteServerVersion = false;
  bool screenshots = false;
};

struct ShellCaseInfo {
  QString alias;
  QString birthday;
  /// The Travex edition names the patient by `patientName`, all others by `patientID`.
  QString patientName;
  QString patientID;
  QString doctor;
  QString label;
  QString comment;
  std::optional<bool> caseOnServer;
};

struct SharePartner {
  QString uid;
  QString perms;
  QString isOnline;
  QString name;
};

struct CSaveInfo {
  QString owner;
  QString saveDate;
};

namespace zarn {

/// All that the program asks of the shell. An operation is true when the shell answered with
/// success, and writes an output only when the answer holds it, so callers can preset defaults.
/// The event loop runs while it waits. For the GUI thread only.
class ICommObject {
 public:
  virtual ~ICommObject() = default;

  virtual bool ensureConnected() = 0;
  /// The shell answered the greeting.
  virtual bool isShellConnected() const = 0;
  /// Asks the shell anew and returns whether it is *offline*.
  virtual bool getCaseOwnerDescriptionOf() = 0;

  // Cases
  /// Registers a new case. `filePath` is the folder for its files.
  virtual bool createCase(const CaseCreation& creation, QString& caseID, QString& filePath) = 0;
  /// Hands over a case whose files are written.
  virtual bool saveCase(const CaseUpload& upload) = 0;
  /// "upLoadToServer", "shareSCC", "reOpenCase" or "goodbye", for the open case.
  virtual bool sendCaseCommand(const QString& command, bool wait) = 0;

  // Queries
  virtual bool getCaseAlias(const QString& userID, const QString& caseID, const QString& caseUserID,
                            QString& alias) = 0;
  virtual bool getCaseIsInTransfer(const QString& caseID, QString& transfer) = 0;
  virtual bool getIsOnline(const QString& userID, const QString& caseID, const QString& caseUserID,
                           QString& isOnline) = 0;
  virtual bool getServiceCenters(const QString& userID, const QString& caseID,
                                 const QString& caseUserID, QString& serviceCenters) = 0;
  virtual bool getCasePermissions(const QString& userID, const QString& caseID,
                                  const QString& caseUserID, QString& perms) = 0;
  virtual bool getCaseOwnerDescription(const QString& userID, const QString& caseID,
                                       const QString& caseUserID, QString& owner) = 0;
  virtual bool getUserName(const QString& userID, QString& name) = 0;
  virtual bool getCredentials(QString& user, QString& password) = 0;
  virtual bool getCaseInfo(const QString& userID, const QString& caseID, ShellCaseInfo& info) = 0;
  /// Adds the text members of the answer's "info".
  virtual bool getCaseInfoText(const QString& userID, const QString& caseID,
                               std::map<QString, QString>& info) = 0;
  /// Replaces `partners`. Unless `includeAll`, only those who may work on the case.
  virtual bool getListOfOnlineSharePartners(const QString& userID, const QString& caseID,
                                            std::vector<SharePartner>& partners,
                                            bool includeAll) = 0;
  virtual bool getHasNewerSafeForCase(const QString& userID, const QString& caseID, bool& hasNewer,
                                      CSaveInfo& save) = 0;
  /// If there is a newer save, a `NewerSaveOnServer` event follows.
  virtual bool getHasNewerSafeForCaseAsync(const QString& userID, const QString& caseID) = 0;
  /// Read the text with `jsonValueText`.
  virtual bool getLastError(const QString& userID, QString& errorJson) = 0;

  // Settings
  virtual bool getCaseSettings(const QString& userID, ShellSettings& settings) = 0;
  virtual bool setPredefinedImplant(const std::string& company, const std::string& series) = 0;

  // Remote sessions
  /// Refused during another session unless forced.
  virtual bool applyConnectionSettings(const QString& sessionID, const QString& userID,
                                       const QString& partnerID, bool force) = 0;
  virtual bool isSessionActive() const = 0;
  /// The partner has gone: polling and sending stop.
  virtual void clearSessionID() = 0;
  /// The session that runs; empty ids while none does.
  virtual QString remoteSessionId() const = 0;
  virtual QString remotePartnerId() const = 0;
  /// Queues a message for the partner. With `throttle`, dropped within 500 ms of the last one.
  virtual void queueRemoteMessage(const std::string& text, bool throttle) = 0;
  /// True when the shell granted a session with `partnerID` and its messages flow.
  virtual bool startRemoteSession(const QString& userID, const QString& caseID,
                                  const QString& partnerID) = 0;
  /// Tells the partner and the shell that this side leaves. Always true.
  virtual bool endSession() = 0;

  // Free text about the case
  /// Asks the shell to mail `message` with the case's identification `caseInfo` to the partners
  /// whose uids `recipients` holds, in that order.
  virtual bool sendEmailNotification(const QString& caseInfo, const QString& message,
                                     const QStringList& recipients) = 0;
  /// A note, a comment or a status change of the open case. False, sending nothing, before the
  /// shell has answered the greeting.
  virtual bool sendCaseComments(const QString& message) = 0;
  /// A line of the communication log that is no request.
  virtual void writeLogLine(const QString& line) = 0;
};

/// How the domain layer takes leave of the shell.
class IPtToShellInterface {
 public:
  virtual ~IPtToShellInterface() = default;
  virtual void sendGoodbye() = 0;
  /// The shell opens the case again once this program has ended.
  virtual void sendReopenCase() = 0;
};

/// Exists before the connection and outlives it; does nothing without one.
class PtToShellInterface final : public IPtToShellInterface {
 public:
  void setCommObject(std::weak_ptr<ICommObject> shell) { m_shell = std::move(shell); }
  void sendGoodbye() override { send("goodbye"); }
  void sendReopenCase() override { send("reOpenCase"); }

 private:
  void send(const QString& command) {
    if (const auto shell = m_shell.lock()) shell->sendCaseCommand(command, false);
  }

  std::weak_ptr<ICommObject> m_shell;
};

}  // namespace zarn
