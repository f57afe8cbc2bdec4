#pragma once

#include <QString>

class CaseSession;
class CTarveluneDoc;

/// How the people who work on a case say that it stands. The numbers are stored.
enum CaseStatusValue : int {
  kRequiresAttention = 0,
  kInProgress = 1,
  kSolved = 2,
  kUnknownStatus = 3,
};

/// A case without a status is set to "in progress" by this.
int getCaseStatus(CaseSession& session);
/// False for the status that the case has, and for a number that is no status.
bool setCaseStatus(CaseSession& session, int status);
QString getCaseStatusComment(const CaseSession& session);
/// False for the comment that the case has.
bool setCaseStatusComment(CaseSession& session, const QString& comment);
QString getLastCaseStatusUser(const CaseSession& session);

QString getCaseStatusName(int status);
int caseStatusFromName(const QString& name);
/// Empty for a number that is no status.
QString getCaseStatusIconPath(int status, bool transparent);

void addCaseStatusCommands(CTarveluneDoc& doc);
