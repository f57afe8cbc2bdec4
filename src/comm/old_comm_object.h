/*
 * Declares the ICommObject implementation that puts each request into the shell's JSON form and
 * leaves connection, session and transport to the CCommObject it owns. Callers hold it through the
 * interface. Session and remote calls are handed straight on, while case calls compose a message
 * and unpack the reply. Calls that wait for a reply return only once the exchange is over.
 */
#pragma once

#include "comm/shell_interface.h"

// A forward declaration is enough for the unique_ptr member as long as constructor and destructor
// are defined in the source file.
class CCommObject;

namespace zarn {

/// Words the program's requests for the pipe and reads their answers.
class OldCommObject final : public ICommObject {
 public:
  // Explicit, so that a connection is not turned into this object, and thereby given away, by an
  // implicit conversion.
  explicit OldCommObject(std::unique_ptr<CCommObject> connection);
  ~OldCommObject() override;

  bool ensureConnected() override;
  bool isShellConnected() const override;
  // Despite its name it returns a connection state, not a description: true when the shell is
  // offline.
  bool getCaseOwnerDescriptionOf() override;

  bool createCase(const CaseCreation& creation, QString& caseID, QString& filePath) override;
  // Returns false also after a reply that did not report success; the user is prompted only on a
  // timeout.
  bool saveCase(const CaseUpload& upload) override;
  // Acts on the client's current user and case, not on ids given by the caller.
  bool sendCaseCommand(const QString& command, bool wait) override;

  bool getCaseAlias(const QString& userID, const QString& caseID, const QString& caseUserID,
                    QString& alias) override;
  bool getCaseIsInTransfer(const QString& caseID, QString& transfer) override;
  bool getIsOnline(const QString& userID, const QString& caseID, const QString& caseUserID,
                   QString& isOnline) override;
  bool getServiceCenters(const QString& userID, const QString& caseID, const QString& caseUserID,
                         QString& serviceCenters) override;
  bool getCasePermissions(const QString& userID, const QString& caseID, const QString& caseUserID,
                          QString& perms) override;
  bool getCaseOwnerDescription(const QString& userID, const QString& caseID,
                               const QString& caseUserID, QString& owner) override;
  bool getUserName(const QString& userID, QString& name) override;
  // The arguments may be changed even if the result is false.
  bool getCredentials(QString& user, QString& password) override;
  bool getCaseInfo(const QString& userID, const QString& caseID, ShellCaseInfo& info) override;
  // Returns false and leaves the map alone when the answer has no "info" member.
  bool getCaseInfoText(const QString& userID, const QString& caseID,
                       std::map<QString, QString>& info) override;
  bool getListOfOnlineSharePartners(const QString& userID, const QString& caseID,
                                    std::vector<SharePartner>& partners, bool includeAll) override;
  bool getHasNewerSafeForCase(const QString& userID, const QString& caseID, bool& hasNewer,
                              CSaveInfo& save) override;
  // Counterpart of getHasNewerSafeForCase without output arguments, as it does not wait for the
  // reply.
  bool getHasNewerSafeForCaseAsync(const QString& userID, const QString& caseID) override;
  bool getLastError(const QString& userID, QString& errorJson) override;

  bool getCaseSettings(const QString& userID, ShellSettings& settings) override;
  bool setPredefinedImplant(const std::string& company, const std::string& series) override;

  bool applyConnectionSettings(const QString& sessionID, const QString& userID,
                               const QString& partnerID, bool force) override;
  bool isSessionActive() const override;
  void clearSessionID() override;
  QString remoteSessionId() const override;
  QString remotePartnerId() const override;
  void queueRemoteMessage(const std::string& text, bool throttle) override;
  bool startRemoteSession(const QString& userID, const QString& caseID,
                          const QString& partnerID) override;
  bool endSession() override;

  bool sendEmailNotification(const QString& caseInfo, const QString& message,
                             const QStringList& recipients) override;
  bool sendCaseComments(const QString& message) override;
  void writeLogLine(const QString& line) override;

 private:
  // `command` and `answerKey` must match the shell's spelling exactly; they often differ from each
  // other, as "getCaseAlias" and "alias" do.
  bool sendSimpleQuery(const QString& userID, const QString& caseID, const QString& caseUserID,
                       const char* command, const char* answerKey, QString& result);

  // Set once by the constructor and used by every method, so it stays non-null for the object's
  // lifetime.
  std::unique_ptr<CCommObject> m_pipe;
};

}  // namespace zarn
