/*
 * Ties the storage of a case to its document: it registers commands, clears what it knows of a
 * case when the session resets, and answers whether the case may be saved, exported or ordered.
 * Two flags set while a case is read, m_incomplete and m_volumeUnreadable, make isDamaged true;
 * that turns canSave false and makes refuseIfDamaged speak. Work on versions goes to CaseVersions,
 * which calls back here for permission, state and writing.
 */
#include "planning/storage/case_storage.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "storage/case_environment.h"
#include "storage/case_identity.h"
#include "storage/case_paths.h"
#include "support/prompts/user_prompts.h"

CaseStorage::CaseStorage(CTarveluneDoc& doc)
    : m_doc(doc),
      m_dialogs(doc),
      m_autosaveSuspension([&doc] { return doc.application().stopAutosaveTimer(); },
                           [&doc] { doc.application().startAutosaveTimer(false); }),
      m_versions(std::make_unique<CaseVersions>(doc)) {
  addCommands();
  // An emptied window holds no case; opening one takes its folder again.
  doc.session().onRemoveFromViews.add([this] { m_folderLock.release(); });
  // What is known of one case must not be applied to the next: a stale m_volumeFile would describe
  // voxels of another file, and with a stale m_ownAutosaveOf the destructor could remove another
  // case's copy. The folder lock is left out, because openCase takes it before beginCase resets
  // the document.
  doc.session().beforeReset.add([this] {
    m_volumeFile = {};
    m_ownAutosaveOf.clear();
    m_x1PlanFile.clear();
    m_surgicalPlanFile.clear();
    m_caseOnServer = m_incomplete = m_volumeUnreadable = false;
  });
  doc.loading().add(LoadStage::Shown, [this] { reportMerge(); });
}

CaseStorage::~CaseStorage() {
  if (!m_doc.session().isModified()) removeAutosaveFiles(m_ownAutosaveOf);
}

void CaseStorage::addCommands() {
  m_doc.commands().add({oxaGuiCommand::CreateCase, [this](Command&) {
                          CaseSession& session = m_doc.session();
                          session.options().m_bUseFQUniversalNest =
                              m_doc.account().isSet("UseFQUniversalNest");
                          // The flag goes up before the save, because saveCase also answers true
                          // for a case that needs no saving, and then none would be created.
                          session.SetModifiedFlag(true);
                          saveCase();
                          m_doc.ui().request(Refresh::Title | Refresh::TopToolbar);
                          // TODO(finishReaderStart): end a start in the partner's reader mode.
                          // Finishing would mark the case as modified that has just been saved.
                          return Ending::Stop;
                        }});

  m_doc.commands().guard(oxaGuiCommand::CaseStatus, [this](Command& command) {
    // Both ends of the range ask for a comment, and the test rests on the order of the status
    // values. States outside it pass without a question; an empty comment holds the change back.
    if (command.state < kRequiresAttention || command.state > kSolved) return true;
    const QString reason = m_dialogs.askStatusComment();
    if (reason.isEmpty()) return false;
    // A case without a status gets one now, with a comment that must not replace the user's.
    getCaseStatus(m_doc.session());
    m_doc.executeCommand(oxaGuiCommand::CaseStatusComment, kCommandToggle, {},
                         oxaGuiCommand::NoGuiCommand, true, reason);
    return true;
  });
}

CaseEnvironment CaseStorage::environment() const {
  return {m_doc.prompts(), m_doc.application().catalogue(), m_doc.account().edition};
}

// Signs anew on each call, so a change of the account's user is picked up the next time. It can be
// const although it writes, since the model belongs to the session.
oxaDocument& CaseStorage::signedModel() const {
  oxaDocument& model = m_doc.session().model();
  model.user = {m_doc.account().getUserId(), m_doc.account().userDescription};
  return model;
}

bool CaseStorage::canSave() const {
  return m_doc.session().getMode() == kEditingMode && !isDamaged() && !isCaseOfOtherUser();
}

// With both flags set, the incomplete planning decides the message as well as the advice; the CT
// is then not mentioned.
bool CaseStorage::refuseIfDamaged(const QString& title) const {
  if (!isDamaged()) return false;
  const auto tr = [](const char* text) { return QCoreApplication::translate("OpenCase", text); };
  m_doc.prompts().show(
      {.text = m_incomplete
                   ? tr("The planning of this case could not be read completely when it was "
                        "opened, so the case is read-only: nothing is saved, exported or ordered "
                        "from it, and its files stay as they are. A plan, a template or data made "
                        "from it could lack what could not be read.")
                   : tr("The CT of this case could not be read from its volume file when it was "
                        "opened, so the case is read-only: nothing is saved, exported or ordered "
                        "from it, and its files stay as they are. A plan, a template or data made "
                        "without the CT could not be checked against the bone and the nerves."),
       .title = title,
       .icon = QMessageBox::Warning,
       .informativeText =
           m_incomplete
               ? tr("Close the case, and have its files restored from a backup or by support "
                    "before it is planned or exported.")
               : tr("Close the case, and have its volume file restored from a backup or by "
                    "support, or import the CT again from its DICOM series into a new case.")});
  return true;
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument.
bool CaseStorage::hasCaseId() const { return ::hasCaseId(m_doc.session().model()); }

// Without a shell, after a failed call, or for an answer such as "0" or "TRUE", the case counts as
// offline.
bool CaseStorage::isCaseOnline() const {
  const AccountSettings& account = m_doc.account();
  const CaseSession& session = m_doc.session();
  QString online;
  return account.shell &&
         account.shell->getIsOnline(account.getUserId(), session.getCaseID(), session.getUserID(),
                                    online) &&
         (online == "1" || online == "true");
}

bool CaseStorage::isCaseOfOtherUser() const {
  const AccountSettings& account = m_doc.account();
  // Outside a session the two IDs are not compared, so a case with another user's ID is not
  // reported as someone else's.
  return account.isSessionActive() && m_doc.session().getUserID() != account.getUserId();
}

QString CaseStorage::getGeometryFilePath() const {
  return toGeometryFilePath(m_doc.session().getFilePath());
}

void CaseStorage::reportMerge() {
  CaseSession& session = m_doc.session();
  if (session.model().caseAttributeText("notifyMerge") != "true") return;
  m_doc.prompts().infoSlot(
      QCoreApplication::translate(
          "Merge",
          "A merge operation has been done which added new plannung versions to the case. Please "
          "activate the version you would like to continue with."),
      QCoreApplication::translate("Merge", "Merge notification"), true);
  showVersionSelectDialog();
  // The mark is set as soon as the dialog is shown, whatever the user chooses there. It lives in
  // the model and lasts only if the case is saved, hence the modified flag; otherwise the message
  // returns at the next opening.
  session.model().setCaseAttribute("hasBeenSeen", "notifyMerge", true);
  session.SetModifiedFlag(true);
}

void CaseStorage::saveAsNewVersion() { m_versions->saveAsNewVersion(); }
void CaseStorage::showVersionSelectDialog() { m_versions->showVersionSelectDialog(); }
