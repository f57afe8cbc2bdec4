#pragma once

#include <QString>

/// How the people who work on a case, or on a note of it, say that it stands. The numbers are
/// stored.
enum CaseStatusValue : int {
  kRequiresAttention = 0,
  kInProgress = 1,
  kSolved = 2,
  kUnknownStatus = 3,
};

/// Translated; "No status name available" for a number that is no status.
QString getCaseStatusName(int status);
/// The translated names and the keys "RequiresAttention" and "InProgress"; any other text gives
/// `kUnknownStatus`.
int caseStatusFromName(const QString& name);
/// Empty for a number that is no status.
QString getCaseStatusIconPath(int status, bool transparent);
