// How `CaseStorage` turns an imported volume into a case of the shell's.

#include <QCoreApplication>
#include <QDir>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/case_identity.h"
#include "storage/case_paths.h"
#include "storage/new_case.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

namespace {

constexpr int kAlongActiveObject = 2;

// The account's settings become the new case's, in place of the defaults.
void adoptAccountSettings(CTarveluneDoc& doc) {
  const CWaitCursor waiting;
  doc.account().loadFromShell();
  doc.display().setShowGrid(false);
  // The session's present settings go into the model first, so that the account's values written
  // below replace them on each layer. Stored afterwards, they would overwrite the account's
  // values. The last call then reads the result back into the session.
  doc.storage().storeState();
  for (ON_Layer& layer : doc.session().model().m_layer_table) {
    for (const auto& [key, value] : doc.account().settings.values) {
      setAttribute(&layer, value, AttributeKey(key));
    }
  }
  doc.session().serializeSettings(false);
}

NewCaseForm presetForm(CTarveluneDoc& doc) {
  const AccountSettings& account = doc.account();
  const oxaDocument& model = doc.session().model();
  // For the process type a volume compare start comes first, whatever the edition; the edition
  // decides only between planning with a brick and planning with a model.
  NewCaseForm form{.edition = account.edition,
                   .phiOptions = account.phiDataControl(),
                   .offersOrder = account.isPurchaseOrderEnabled(),
                   .offersTransfer = doc.storage().isCaseOnline(),
                   .creationTime = QDateTime::currentDateTime(),
                   .processType = doc.application().isVolumeCompareStart() ? kVolumeCompare
                                  : account.edition.isFaltrumEdition()     ? kPlanningWithBrick
                                                                           : kPlanningWithModel};
  presetFromCase(form, model);
  // Uses the shell without testing it, so createPlanningCase must have turned back before this if
  // there is none. Without volumes the name is not asked for and no prefix is set.
  if (QString name; hasVolumes(model) && account.shell->getUserName(account.getUserId(), name)) {
    form.namePrefix = QCoreApplication::translate("Miscellaneous", "From: ") + name;
  }
  return form;
}

void reportFailure(UserPrompts& prompts) {
  prompts.critical(
      QCoreApplication::translate(
          "Message", "Planning case could not be created. Server did not return a valid caseID."),
      QCoreApplication::translate("Message", "Planning case could not be created"));
}

// Without the shell no server was asked: the user learns how to save after all.
void reportNoShell(UserPrompts& prompts) {
  prompts.critical(
      QCoreApplication::translate(
          "Message",
          "Planning case could not be created. The program was started without the shell, "
          "which creates the cases: start it from the shell, tarvelune-shell, to save a case."),
      QCoreApplication::translate("Message", "Planning case could not be created"));
}

}  // namespace

// An empty result means there is no case to go on with: no shell, a cancelled dialog or a failed
// creation. The beforeCaseDialog hook gets the form after its presets and before the dialog, so it
// can change them or have the dialog skipped.
std::optional<NewCaseForm> CaseStorage::createPlanningCase() {
  CaseSession& session = m_doc.session();
  const auto shell = m_doc.account().shell;
  if (!shell) {
    reportNoShell(m_doc.prompts());
    return {};
  }
  adoptAccountSettings(m_doc);
  NewCaseForm form = presetForm(m_doc);
  beforeCaseDialog(form);
  if (!form.skipsDialog && !m_dialogs.askNewCase(form)) return {};
  // Comes after the dialog, so a jaw given by the reader replaces the one chosen there.
  if (const auto jaw = m_doc.application().readerJawType()) form.jaw = *jaw;
  if (form.jaw == kUpperJaw || form.jaw == kLowerJaw) {
    logfile::diagnostics() << "JawType= " << form.jaw << '\n';
  }

  // Kept before the form's jaw takes its place, because the creation request needs the earlier
  // value.
  const int jawBefore = session.currentJaw();
  session.setCurrentJaw(form.jaw);
  m_doc.workflow().setProcessType(form.processType, false);
  applyToCase(form, session.model());

  QString caseId, folder;
  // A success reported with an empty ID or folder counts as a failure, since moveIntoCase needs
  // both.
  if (!shell->createCase(creationRequestOf(form, session.model(), jawBefore), caseId, folder) ||
      caseId.isEmpty() || folder.isEmpty()) {
    reportFailure(m_doc.prompts());
    return {};
  }
  moveIntoCase(caseId, folder);
  return form;
}

void CaseStorage::moveIntoCase(const QString& caseId, const QString& folder) {
  CaseSession& session = m_doc.session();
  updateCaseID(session.model(), caseId);
  const QString name = QFileInfo(session.getFilePath()).fileName();
  // Only the folder changes and the file name is kept: "/in/ct.vol" with the folder "/cases/17"
  // becomes "/cases/17/ct.vol". A session without a file gets kDefaultCaseFileName in that folder.
  session.setFilePath(QDir(folder).filePath(name.isEmpty() ? kDefaultCaseFileName : name));
  // The new folder is no other program's yet.
  m_folderLock.take(folder);
  m_doc.application().reloadCaseRecord();

  const AccountSettings& account = m_doc.account();
  session.options().m_bPerformanceMouseUpdate = account.isSet("PerformanceMouseUpdate");
  session.options().m_bPerformanceMouseUpdatePlanes = account.isSet("PerformanceMouseUpdatePlanes");

  // It is a case from here on, even if writing fails: saving again must be possible.
  session.setMode(kEditingMode, false, false);
  m_doc.help().hideHelpWindow();
  // Listeners run with the ID, path and editing mode in place, but before the loading stages set
  // up the views.
  afterCaseCreated();
  m_doc.loading().setupAfterLoad(kAlongActiveObject);
  m_doc.loading().updateCaseTitle();
}

void CaseStorage::passOnNewCase(const NewCaseForm& form) {
  // If both are asked for, sharing wins: one command is sent, with share true. With autoUpload
  // alone it is sent with share false. The order below does not depend on how that command ends.
  if (form.autoUpload || form.autoShare) sendShareOrUploadCommand(form.autoShare);
  if (form.orderRequested) {
    beforeEarlyOrder();
    m_doc.executeCommand(oxaGuiCommand::ExportCreatePO);
  }
}
