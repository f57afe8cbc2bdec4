/*
 * Stands in for the shell behind the communication interface, so that code under test runs without
 * a connection. A test sets the answers in the members beforehand, the queries copy them out
 * through their output parameters, and the commands append their arguments to lists that the test
 * reads afterwards. Requests are recorded before the answer is decided, so refused ones are found
 * there too. The queries ignore the ids they are given. The session flag is the state that calls
 * change as well as read.
 */
#pragma once

#include <QDir>

#include "comm/shell_interface.h"
#include "comm/shell_settings.h"

/// A shell that answers from its members and records what it is told.
struct FakeShell final : zarn::ICommObject {
  /// Where new cases go; while it is empty, none is created.
  QString store;
  QString owner = "1001";
  // Read in two ways: getIsOnline gives it as the text "1" or "0", and getCaseOwnerDescriptionOf
  // returns its opposite.
  bool online = false;
  // With false, saveCase reports failure but the upload still stands in the list.
  bool acceptsUploads = true;
  // A test may set it directly to begin within a session; startRemoteSession, endSession and
  // clearSessionID overwrite it.
  bool inSession = false;
  ShellCaseInfo caseInfo;
  // Empty means that no newer save exists, which is still a successful answer.
  std::optional<CSaveInfo> newerSave;
  std::map<QString, QString> settingValues;
  /// What the shell answers for a case of another user; no answer while empty.
  std::optional<QString> casePermissions;

  std::vector<CaseCreation> creations;
  std::vector<CaseUpload> uploads;
  QStringList commands;
  /// Company and series of each preferred implant line reported.
  std::vector<std::pair<std::string, std::string>> predefinedImplants;

  /// Each text sent with "sendCaseComments", and each line for the log.
  QStringList caseComments;
  bool recordsComments = true;
  QStringList logLines;

  struct Notification {
    QString caseInfo;
    QString message;
    QStringList recipients;
  };
  std::vector<Notification> notifications;
  bool acceptsNotifications = true;
  /// The partners of every case, and the login; without a login the shell gives none.
  std::vector<SharePartner> partners;
  std::optional<std::pair<QString, QString>> credentials;

  bool ensureConnected() override { return true; }
  bool isShellConnected() const override { return true; }
  bool getCaseOwnerDescriptionOf() override { return !online; }

  bool createCase(const CaseCreation& creation, QString& caseID, QString& filePath) override {
    creations.push_back(creation);
    // The size is taken after the push, so the first case is 4711 and the second 4712. Numbers
    // advance on failed creations too, so an id is not given out twice.
    caseID = QString::number(4710 + creations.size());
    filePath = store + '/' + caseID;
    // The id and path are filled in even when this fails. The test for an empty store comes first,
    // since the path would otherwise lie directly below the root and mkpath would try to create it
    // there.
    return !store.isEmpty() && QDir().mkpath(filePath);
  }
  bool saveCase(const CaseUpload& upload) override {
    uploads.push_back(upload);
    return acceptsUploads;
  }
  bool sendCaseComments(const QString& message) override {
    caseComments << message;
    return recordsComments;
  }
  void writeLogLine(const QString& line) override { logLines << line; }
  bool sendEmailNotification(const QString& caseInfo, const QString& message,
                             const QStringList& recipients) override {
    notifications.push_back({caseInfo, message, recipients});
    return acceptsNotifications;
  }
  bool sendCaseCommand(const QString& command, bool) override {
    commands << command;
    return true;
  }

  using Id = const QString&;
  // The answer travels as text in the output; the returned true only says that there was an
  // answer, not that the case is online.
  bool getIsOnline(Id, Id, Id, QString& answer) override {
    return give(online ? "1" : "0", answer);
  }
  bool getCaseOwnerDescription(Id, Id, Id, QString& answer) override { return give(owner, answer); }
  bool getUserName(Id, QString& name) override { return give("Dr. Test", name); }
  bool getCaseInfo(Id, Id, ShellCaseInfo& info) override { return give(caseInfo, info); }
  bool getCaseSettings(Id, ShellSettings& settings) override {
    return give(settingValues, settings.values);
  }
  bool getHasNewerSafeForCase(Id, Id, bool& hasNewer, CSaveInfo& save) override {
    // The flag must be read before the save: without a newer one the output is overwritten with a
    // default CSaveInfo and the call still returns true.
    hasNewer = newerSave.has_value();
    return give(newerSave.value_or(CSaveInfo()), save);
  }
  bool isSessionActive() const override { return inSession; }
  void clearSessionID() override { inSession = false; }
  // Both ids follow the session flag, so they become empty as soon as the session ends or is
  // cleared.
  QString remoteSessionId() const override { return inSession ? "session" : QString(); }
  QString remotePartnerId() const override { return inSession ? "partner" : QString(); }
  /// Each message queued for a partner.
  std::vector<std::string> remoteMessages;
  void queueRemoteMessage(const std::string& text, bool) override {
    remoteMessages.push_back(text);
  }
  /// Whether the shell grants the sessions asked for, and the partner of each request.
  bool grantsSessions = false;
  QStringList sessionRequests;
  int sessionEnds = 0;
  bool startRemoteSession(Id, Id, Id partner) override {
    sessionRequests << partner;
    // A refusal also clears the flag, so asking again while in a session ends that state without
    // counting in sessionEnds.
    inSession = grantsSessions;
    return grantsSessions;
  }
  bool endSession() override {
    inSession = false;
    // Counts every call, even one made while no session is active; clearSessionID does not count.
    ++sessionEnds;
    return true;
  }

  bool getCaseAlias(Id, Id, Id, QString&) override { return false; }
  bool getCaseIsInTransfer(Id, QString&) override { return false; }
  bool getServiceCenters(Id, Id, Id, QString&) override { return false; }
  bool getCasePermissions(Id, Id, Id, QString& permissions) override {
    // Without an answer the caller's string keeps its former content, so only the return value
    // tells the two cases apart.
    if (casePermissions) permissions = *casePermissions;
    return casePermissions.has_value();
  }
  bool getCredentials(QString& user, QString& password) override {
    if (!credentials) return false;
    std::tie(user, password) = *credentials;
    return true;
  }
  bool getCaseInfoText(Id, Id, std::map<QString, QString>&) override { return false; }
  bool getListOfOnlineSharePartners(Id, Id, std::vector<SharePartner>& list, bool) override {
    list = partners;
    return true;
  }
  bool getHasNewerSafeForCaseAsync(Id, Id) override { return false; }
  bool getLastError(Id, QString&) override { return false; }
  bool setPredefinedImplant(const std::string& company, const std::string& series) override {
    predefinedImplants.emplace_back(company, series);
    return true;
  }
  bool applyConnectionSettings(Id, Id, Id, bool) override { return false; }

 private:
  // Returns true so that a query can fill its output and report success in one expression. The
  // types are left open because the value need only be assignable to the output, as a string
  // literal is to a QString.
  static bool give(const auto& value, auto& output) {
    output = value;
    return true;
  }
};
