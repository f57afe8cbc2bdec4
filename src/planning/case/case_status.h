#pragma once

#include <QString>

#include "support/texts/status_names.h"

class CaseSession;
class CTarveluneDoc;

/// A case without a status is set to "in progress" by this.
int getCaseStatus(CaseSession& session);
/// False for the status that the case has, and for a number that is no status. `notify` tells
/// the shell the new status with the case's comment.
bool setCaseStatus(CaseSession& session, int status, bool notify = false);
QString getCaseStatusComment(const CaseSession& session);
/// False for the comment that the case has.
bool setCaseStatusComment(CaseSession& session, const QString& comment);
QString getLastCaseStatusUser(const CaseSession& session);

void addCaseStatusCommands(CTarveluneDoc& doc);
