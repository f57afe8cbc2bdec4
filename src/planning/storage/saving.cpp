// How `CaseStorage` saves a case.

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "dialogs/case/busy_dialog.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/case_paths.h"
#include "storage/case_writing.h"
#include "storage/new_case.h"
#include "support/files/temporary_files.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

void showNoInternetMessage(UserPrompts& prompts) {
  prompts.show({.text = QCoreApplication::translate("Case Save", "Can't save, no Internet."),
                .icon = QMessageBox::Warning,
                .informativeText = QCoreApplication::translate(
                    "Case Save", "Please check your internet connection and try again.")});
}

QString saveTitle() { return QCoreApplication::translate("Message", "Save denied"); }

void showSaveDenied(UserPrompts& prompts) {
  prompts.infoSlot(
      QCoreApplication::translate("Message", "You have no save permissions for this case"),
      saveTitle(), true);
}

}  // namespace

// Runs one save from checks to upload and clears the modified flag only at the end, so a refusal
// or a failed write leaves the changes marked as unsaved. Without changes it returns true at once,
// even when forced.
bool CaseStorage::saveCase(bool force, bool screenshots, bool uploadToServer) {
  if (!m_doc.session().needsSave()) return true;
  if (m_busy) return false;
  // The rough fit shows the CT as its bone surface and belongs to the step that is open: a save
  // would store that passing surface as the case's look, and close the step under the fit.
  if (m_doc.window().isPointMatching()) {
    m_doc.prompts().infoSlot(
        QCoreApplication::translate("Case Save", "Please finish or cancel rough fit before saving"),
        QCoreApplication::translate("Message", "Save"));
    return false;
  }
  const QScopedValueRollback busy(m_busy, true);
  // Takes no new value here, only remembers the present one: maySaveNow may change the member, and
  // the answer given for this save must not carry over to the next.
  const QScopedValueRollback overwriting(m_overwriteServerVersion);
  const CAutoTimerSuspend noCheckForNewerSave(m_doc.application().checkNewSaveTimer());
  if (!maySaveNow(force)) return false;

  const CAutoSaveSuspend noAutosave(m_autosaveSuspension);
  std::optional<NewCaseForm> created;
  // The upload names the case by its id, so a case without one is created first. If none comes
  // back, the save ends before writeAndUpload.
  if (!hasCaseId()) {
    created = createPlanningCase();
    if (!created) return false;
  }
  // A case created just now goes to the server even when the caller asked for a local save only.
  if (!writeAndUpload(screenshots, uploadToServer || created)) return false;

  m_doc.session().SetModifiedFlag(false);
  // Released by hand before the guard does it: passOnNewCase runs after the save proper, and a
  // save or autosave begun from there would be turned away while the flag is set.
  m_busy = false;
  if (created) passOnNewCase(*created);
  return true;
}

// Answers whether the save may go on and tells the user why not. The connection test comes first
// and holds for forced saves too; force and a missing id skip only the permission test and the
// question about a newer version.
bool CaseStorage::maySaveNow(bool force) {
  if (m_caseOnServer && !isCaseOnline()) {
    showNoInternetMessage(m_doc.prompts());
    return false;
  }
  Workflow& workflow = m_doc.workflow();
  // An open command is closed before anything is written, except StentDesign, which stays open.
  // This happens even if a later test refuses the save.
  if (workflow.getCurrentGuiCommand() != oxaGuiCommand::StentDesign) {
    workflow.closeCurrentGuiCommand(oxaGuiCommand::NoGuiCommand);
  }
  m_doc.ui().request(Refresh::MiddleToolbars);

  if (force || !hasCaseId()) return true;
  if (!canSave()) {
    // The permission message appears only if refuseIfDamaged has not refused already, so the user
    // gets one reason, not two.
    if (!refuseIfDamaged(saveTitle())) showSaveDenied(m_doc.prompts());
    return false;
  }
  const AccountSettings& account = m_doc.account();
  // Stays false for a case that is not on the server, which then passes without a question. With a
  // newer version there, the overwrite flag becomes true before the user is asked; any answer but
  // Save returns false, and the guard in saveCase puts the old value back.
  bool hasNewer = false;
  CSaveInfo newer;
  if (m_caseOnServer) {
    account.shell->getHasNewerSafeForCase(account.getUserId(), m_doc.session().getCaseID(),
                                          hasNewer, newer);
  }
  m_overwriteServerVersion = hasNewer;
  return !hasNewer || askOverwriteNewerSave(newer) == QMessageBox::Save;
}

bool CaseStorage::writeAndUpload(bool screenshots, bool upload) {
  const std::optional<QString> md5 = writeCase();
  if (!md5) return false;
  const CWaitCursor waiting;
  // The local files are written by now, so a missing connection is no failure. With upload true
  // and the case offline, saveCaseOnServer gives false, the last test gives true, and the save
  // succeeds. The error below is left for an upload that fails while the case is online.
  if (!upload || saveCaseOnServer(*md5, screenshots) || !isCaseOnline()) return true;
  m_doc.prompts().critical(
      QCoreApplication::translate("Message", "Case could not be saved on the server"),
      QCoreApplication::translate("Message", "Case could not be saved"));
  return false;
}

// Shared by writeCase and autosave: brings the model and the session's settings up to date in
// memory before either writes its files. False stops both.
bool CaseStorage::storeState() {
  // Before anything is written: the volume file, which goes first, takes the case's layer too.
  m_doc.session().model().protectPlainTexts();
  signedModel();
  beforeWrite();
  if (m_doc.session().serializeSettings(true)) return true;
  m_doc.prompts().critical(
      QCoreApplication::translate("Miscellaneous", "Some attributes could not be saved"),
      QCoreApplication::translate("Miscellaneous", "Attributes"));
  return false;
}

// Writes the volume file first, then the case files, and gives the MD5 that the upload passes on
// as geometryMd5. Empty means that a step refused or failed.
std::optional<QString> CaseStorage::writeCase() {
  if (refuseIfDamaged(saveTitle())) return {};
  // Needed for callers other than saveCase. Inside saveCase the flag is true already and the guard
  // restores true, so the outer save stays protected.
  const QScopedValueRollback busy(m_busy, true);
  if (!storeState() || !saveVolumeAsync()) return {};
  const CWaitCursor waiting;
  return writeCaseFiles(m_doc.session().model(), getGeometryFilePath(), m_doc.prompts());
}

// Returns true also when there is nothing to do or the moment is wrong; false means that a due
// autosave failed. The modified flag is not cleared here, since the copy does not replace a real
// save.
bool CaseStorage::autosave() {
  const CaseSession& session = m_doc.session();
  const QString geometry = getGeometryFilePath();
  if (m_busy || !session.options().m_bAutoSave || !session.needsSave() || !canSave() ||
      geometry.isEmpty() || m_doc.window().isPointMatching()) {
    return true;
  }
  const QScopedValueRollback busy(m_busy, true);
  const CWaitCursor waiting;
  if (!storeState() || !writeAutosaveCopy(session.model(), geometry, m_doc.prompts())) return false;
  // Remembered only after a successful write, so that askOverwriteNewerSave can remove these files
  // once the user gives up the changes.
  m_ownAutosaveOf = geometry;
  return true;
}

bool CaseStorage::saveVolumeAsync(bool rewrite) {
  if (refuseIfDamaged(saveTitle())) return false;
  CaseSession& session = m_doc.session();
  // The volume path is derived from the session's path, so a case that has none yet gets a default
  // name in the temporary folder.
  if (session.getFilePath().isEmpty()) session.setFilePath(getTempPath() + kDefaultCaseFileName);
  const QString path = toVolumeFilePath(session.getFilePath());
  const VolumeFileState state = VolumeFileState::of(session.model(), path);
  // A file whose volume could not be read is not replaced by an empty one.
  const bool forced = rewrite && !state.voxelTimes.empty();
  // The volume is skipped if its state equals the one last written and the file still has content.
  // QFileInfo gives size 0 for a missing file, so a deleted volume file is written again even when
  // the state is unchanged.
  if (!forced && state == m_volumeFile && QFileInfo(path).size() > 0) return true;

  const CAutoSaveSuspend noAutosave(m_autosaveSuspension);
  CWriteDicomData writer(session.model(), path, m_doc.account().getMaxMBOnSave());
  // Where no thread can start, the file is written here, and the window stands still meanwhile.
  if (!runBehindBusyDialog(
          writer,
          QCoreApplication::translate("MessageProgress", "Please wait: saving DICOM data..."),
          m_doc.window().widget()))
    writer.write();
  if (!writer.writeError().isEmpty()) {
    // The next save must try again, also what was forced.
    m_volumeFile = {};
    m_doc.prompts().critical(writer.writeError(),
                             QCoreApplication::translate("Message", "Case could not be saved"));
    return false;
  }
  // Recorded only after a write without error; this is what lets the next save skip an unchanged
  // volume.
  m_volumeFile = state;
  if (session.getMode() == kViewingMode) session.setMode(kEditingMode, false, true);
  m_doc.application().isShellAlive();
  return true;
}

bool CaseStorage::saveCaseOnServer(const QString& geometryMd5, bool screenshots) {
  const CaseSession& session = m_doc.session();
  const AccountSettings& account = m_doc.account();
  // The online test comes first, so an offline case returns false without a call to the shell.
  return isCaseOnline() &&
         account.shell->saveCase({.userID = account.getUserId(),
                                  .caseID = session.getCaseID(),
                                  .volumeFile = toVolumeFilePath(session.getFilePath()),
                                  .geometryFile = getGeometryFilePath(),
                                  .geometryMd5 = geometryMd5,
                                  .sideFiles = session.model().getSideFileNames(),
                                  .x1PlanFile = m_x1PlanFile,
                                  .surgicalPlanFile = m_surgicalPlanFile,
                                  .overwriteServerVersion = m_overwriteServerVersion,
                                  .screenshots = screenshots});
}

bool CaseStorage::sendShareOrUploadCommand(bool share) {
  const auto& shell = m_doc.account().shell;
  return shell && shell->sendCaseCommand(share ? "shareSCC" : "upLoadToServer", false);
}

// Only an express choice drops the user's changes: closing the dialog is none.
QMessageBox::StandardButton CaseStorage::askOverwriteNewerSave(const CSaveInfo& save) {
  const auto choice = m_dialogs.askAboutNewerSave(save, m_doc.session().needsSave());
  if (choice == QMessageBox::Open || choice == QMessageBox::Discard) {
    // Open and Discard both give up the local changes. The flag is cleared and the autosave copy
    // removed before the window is told to close; Save changes nothing here and leaves the writing
    // to the caller.
    m_doc.session().SetModifiedFlag(false);
    removeAutosaveFiles(m_ownAutosaveOf);
    if (const auto& shell = m_doc.account().shell) shell->sendCaseCommand("reOpenCase", false);
    m_doc.window().ForceToClose();
  }
  return choice;
}

bool CaseStorage::handleNewSaveDetected(const CSaveInfo& save) {
  // A save that is under way has asked for itself.
  if (m_busy) return false;
  const CAutoTimerSuspend noSecondNotice(m_doc.application().checkNewSaveTimer());
  const auto choice = askOverwriteNewerSave(save);
  // True only if the user chose something other than Save, which closes the window. Both no choice
  // and a save give false.
  if (choice != QMessageBox::Save) return choice != QMessageBox::NoButton;
  // The user has just agreed to overwrite. The forced save below leaves maySaveNow before it would
  // ask again and reset this flag, so true reaches the upload.
  const QScopedValueRollback overwriting(m_overwriteServerVersion, true);
  saveCase(true);
  return false;
}
