/*
 * Keeps a case's status, its comment and the user who last changed the status as attributes of the
 * case, with no copy held here. Asking for the status can itself write, because a case without one
 * is given a default first. A change is checked, stored together with the account's user and, on
 * request, reported to the shell. The commands registered at the end go through the same setters.
 */
#include "planning/case/case_status.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/tarvelune_doc.h"

namespace {

bool isStatus(int status) { return status >= kRequiresAttention && status <= kSolved; }

// `text` goes in as the default and comes back as the result.
QString attributeOr(const CaseSession& session, const AttributeKey& key, QString text) {
  session.model().getCaseAttribute(text, key);
  return text;
}

void storeStatus(CaseSession& session, int status) {
  session.setCaseIntAttribute(status, "CaseStatus");
  session.model().setCaseAttribute(session.document().account().userDescription,
                                   "UserLastCaseStatusChange");
}

}  // namespace

int getCaseStatus(CaseSession& session) {
  // caseInt() is also empty for text that is no number, so such a status is replaced by the
  // default too.
  if (!session.caseInt("CaseStatus")) {
    storeStatus(session, kInProgress);
    setCaseStatusComment(session,
                         QCoreApplication::translate(
                             "Case Status", "Status was automatically set when creating the case"));
  }
  // Read back instead of assumed, so a default that could not be stored shows as kUnknownStatus.
  return session.caseInt("CaseStatus").value_or(kUnknownStatus);
}

bool setCaseStatus(CaseSession& session, int status, bool notify) {
  // getCaseStatus() runs first and may store the default. Setting kInProgress on a case without a
  // status therefore returns false, though the case now has it.
  if (status == getCaseStatus(session) || !isStatus(status)) return false;
  storeStatus(session, status);
  const auto& shell = session.document().account().shell;
  if (notify && shell) {
    const int stored = session.caseInt("CaseStatus").value_or(kUnknownStatus);
    shell->sendCaseComments("caseStatus=" + QString::number(stored) +
                            " comment=" + getCaseStatusComment(session) + QChar(0));
  }
  return true;
}

QString getCaseStatusComment(const CaseSession& session) {
  return attributeOr(session, "CaseStatusComment", "No comment");
}

bool setCaseStatusComment(CaseSession& session, const QString& comment) {
  // A case without a comment reads as "No comment", so setting exactly that text stores nothing
  // and returns false.
  return comment != getCaseStatusComment(session) &&
         session.model().setCaseAttribute(comment, "CaseStatusComment");
}

QString getLastCaseStatusUser(const CaseSession& session) {
  return attributeOr(session, "UserLastCaseStatusChange", "No known user");
}

void addCaseStatusCommands(CTarveluneDoc& doc) {
  doc.commands().add({oxaGuiCommand::CaseStatus, [&doc](Command& command) {
                        // Stop makes the router skip mirroring, the hook for modified cases and
                        // the refresh, as nothing has changed.
                        return setCaseStatus(doc.session(), command.state, true) ? Ending::Finish
                                                                                 : Ending::Stop;
                      }});
  doc.commands().add({oxaGuiCommand::CaseStatusComment, [&doc](Command& command) {
                        return setCaseStatusComment(doc.session(), command.text) ? Ending::Finish
                                                                                 : Ending::Stop;
                      }});
}
