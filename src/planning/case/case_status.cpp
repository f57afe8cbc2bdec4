#include "planning/case/case_status.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/tarvelune_doc.h"

namespace {

constexpr struct {
  const char* name;
  const char* key;
  const char* transparentIcon;
  const char* toolbarIcon;
} kStatuses[] = {
    {QT_TRANSLATE_NOOP("Case Status", "Requires attention"), "RequiresAttention",
     ":/images/Button_CaseStatus_red_trans.png", ":/images/Toolbar-oben/Button_CaseStatus_red.png"},
    {QT_TRANSLATE_NOOP("Case Status", "In progress"), "InProgress",
     ":/images/Button_CaseStatus_yellow_trans.png",
     ":/images/Toolbar-oben/Button_CaseStatus_yellow.png"},
    {QT_TRANSLATE_NOOP("Case Status", "Solved"), "Solved",
     ":/images/Button_CaseStatus_green_trans.png",
     ":/images/Toolbar-oben/Button_CaseStatus_green.png"},
};

bool isStatus(int status) { return status >= kRequiresAttention && status <= kSolved; }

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
  if (!session.caseInt("CaseStatus")) {
    storeStatus(session, kInProgress);
    setCaseStatusComment(session,
                         QCoreApplication::translate(
                             "Case Status", "Status was automatically set when creating the case"));
  }
  return session.caseInt("CaseStatus").value_or(kUnknownStatus);
}

bool setCaseStatus(CaseSession& session, int status) {
  if (status == getCaseStatus(session) || !isStatus(status)) return false;
  storeStatus(session, status);
  // TODO(sendCaseComments): tell the shell "caseStatus=<status> comment=<comment>".
  return true;
}

QString getCaseStatusComment(const CaseSession& session) {
  return attributeOr(session, "CaseStatusComment", "No comment");
}

bool setCaseStatusComment(CaseSession& session, const QString& comment) {
  return comment != getCaseStatusComment(session) &&
         session.model().setCaseAttribute(comment, "CaseStatusComment");
}

QString getLastCaseStatusUser(const CaseSession& session) {
  return attributeOr(session, "UserLastCaseStatusChange", "No known user");
}

QString getCaseStatusName(int status) {
  if (!isStatus(status)) return "No status name available";
  return QCoreApplication::translate("Case Status", kStatuses[status].name);
}

int caseStatusFromName(const QString& name) {
  for (int status = kRequiresAttention; isStatus(status); ++status) {
    if (name == getCaseStatusName(status) || name == kStatuses[status].key) return status;
  }
  return kUnknownStatus;
}

QString getCaseStatusIconPath(int status, bool transparent) {
  if (!isStatus(status)) return {};
  return transparent ? kStatuses[status].transparentIcon : kStatuses[status].toolbarIcon;
}

void addCaseStatusCommands(CTarveluneDoc& doc) {
  doc.commands().add({oxaGuiCommand::CaseStatus, [&doc](Command& command) {
                        return setCaseStatus(doc.session(), command.state) ? Ending::Finish
                                                                           : Ending::Stop;
                      }});
  doc.commands().add({oxaGuiCommand::CaseStatusComment, [&doc](Command& command) {
                        return setCaseStatusComment(doc.session(), command.text) ? Ending::Finish
                                                                                 : Ending::Stop;
                      }});
}
