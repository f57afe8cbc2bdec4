#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "comm/json_messages.h"

struct LocalCase {
  QString id;
  QString patient;
  /// The file that the program is started with.
  QString caseFile;
  QDateTime lastSave;
};

/// Another user of this computer, with whom every case is shared.
struct LocalPartner {
  QString userId;
  QString name;
};

/// A user of the local shell: a settings file and a folder of cases, both in the data root. The
/// settings file names the user and the partner; the partner is the second user of this computer,
/// whose account reads the same file with the two swapped.
class LocalAccount {
 public:
  enum class Role { User, Partner };

  explicit LocalAccount(Role role = Role::User);

  /// "shell-settings.json", which the user may edit.
  static QString settingsPath();

  /// Reads the settings file, writing it first when there is none. On failure `error` says why and
  /// the settings stay as they were.
  bool load(QString& error);

  /// Decimal and not zero.
  QString userId() const { return answerText(m_settings, "userID"); }
  QString userDescription() const { return answerText(m_settings, "userDescription"); }
  QString language() const { return answerText(m_settings, "language"); }
  /// The login on the local web service: the user's description and a password made anew for
  /// each run of the shell, which is kept in memory alone.
  QString loginName() const { return userDescription(); }
  const QString& password() const { return m_password; }
  bool checkLogin(const QString& user, const QString& password) const;
  LocalPartner partner() const;
  /// What the program gets for "getSettings".
  ShellJson appSettings() const { return m_settings.value("app_settings", ShellJson::object()); }
  bool setPredefinedImplant(const QString& company, const QString& series);

  QString caseFolder(const QString& caseId) const;
  /// Makes the folder of a case and returns its id, which no other process can get too; empty on
  /// failure.
  QString createCase(const QString& patient) const;
  /// Appends a line to the case's "case-comments.txt". False for an id that names no case folder of
  /// the user's, and when the file cannot be written.
  bool recordCaseComment(const QString& caseId, const QString& message) const;
  /// The same in "case-messages.txt", for a message to the partner. False for anyone else.
  bool recordCaseMessage(const QString& caseId, const QString& recipientId,
                         const QString& message) const;
  /// The user who made the case, whose copy of it the partner's is; empty for an id that names no
  /// case folder of the user's.
  QString caseOwner(const QString& caseId) const;
  /// The cases that have been saved, the latest first.
  std::vector<LocalCase> cases() const;
  /// Gives the partner a copy of the user's saved case, with the same case and object ids, unless
  /// the partner has one already. The case file of the partner's copy; empty on failure.
  QString shareWithPartner(const QString& caseId) const;
  /// Gives the partner's copy the files of the case that the user's program has saved since
  /// `since`, as the shared case on a server would hold them. False when one could not be copied,
  /// or for a case that is not the user's or of which the partner has no copy.
  bool passSaveToPartner(const QString& caseId, const QDateTime& since) const;

 private:
  static ShellJson defaultSettings();
  /// The settings as the other user sees them.
  static ShellJson swapped(ShellJson settings);
  bool store(QString* error = nullptr) const;
  bool appendCaseLine(const QString& caseId, const char* fileName, const QString& message) const;

  Role m_role;
  ShellJson m_settings;
  QString m_password;
};
