/*
 * Maps status numbers to names and icons and back through one table that is indexed by the number
 * itself, behind a range check.
 */
#include "support/texts/status_names.h"

#include <QCoreApplication>

namespace {

// Row n belongs to status n, so the rows must keep the order of `CaseStatusValue`;
// `kUnknownStatus` has no row.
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

}  // namespace

QString getCaseStatusName(int status) {
  if (!isStatus(status)) return "No status name available";
  return QCoreApplication::translate("Case Status", kStatuses[status].name);
}

// Compares each row's name in the current language and its fixed key, so a key is found whatever
// the language.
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
