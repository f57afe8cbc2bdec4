/*
 * Creates, enters, locks, deletes and comments the versions of a case, each of which is a layer of
 * the model. Most of this runs as commands whose state carries the version's index, and
 * setVersionLock goes through such a command too instead of changing the layer itself. State kept
 * outside the model has to be stored before the current version changes, because storing writes
 * into the current one. Changes to the set of versions or their locks end in versionsChanged,
 * which refreshes the window and an open version list.
 */
#include "planning/storage/case_versions.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "dialogs/case/version_select_dialog.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/versions.h"
#include "support/prompts/user_prompts.h"

CaseVersions::CaseVersions(CTarveluneDoc& doc) : m_doc(doc) {
  addCommands();
  // The dialog lists versions of the case that is going away. Deleting it empties the QPointer, so
  // the next showVersionSelectDialog builds a new one, and deleting again does no harm.
  doc.session().beforeReset.add([this] { delete m_dialog; });
}

CaseVersions::~CaseVersions() { delete m_dialog; }

void CaseVersions::addCommands() {
  using enum oxaGuiCommand;
  const auto add = [this](oxaGuiCommand id, std::function<bool(int index)> work) {
    m_doc.commands().add({id, [this, work](Command& command) {
                            // The index is tested before the work runs, so the handlers below may
                            // use it on the model directly. A bad index and a refused change both
                            // end in Stop.
                            const bool done = isVersion(m_doc.session().model(), command.state) &&
                                              work(command.state);
                            return done ? Ending::Finish : Ending::Stop;
                          }});
  };
  add(ActivateLayer, [this](int index) {
    m_doc.workflow().closeCurrentGuiCommand(NoGuiCommand);
    return switchToVersion(index);
  });
  for (const bool lock : {true, false}) {
    add(lock ? eLockLayer : eUnlockLayer, [this, lock](int index) {
      applyLock(index, lock);
      return true;
    });
  }
  // It does not finish: a partner who got the lock and then the toggle would unlock again.
  add(eToggleLayerLock, [this](int index) {
    setVersionLock(index, false, !m_doc.session().model().getVersionLayer(index)->m_locked, false);
    return false;
  });
  add(eDeleteLayer, [this](int index) {
    // The active version cannot be deleted, as its objects are the ones in use. For other versions
    // the command toggles, so sending it again takes the deletion back.
    if (index == m_doc.session().getActiveVersionIndex()) return false;
    toggleVersionDeleted(m_doc.session().model(), index);
    versionsChanged();
    return true;
  });
  // Registered without the helper above, because changeComment tests the index itself and tells
  // the user when it is wrong.
  m_doc.commands().add({eChangeLayerComment, [this](Command& command) {
                          changeComment(command.state, command.text);
                          return Ending::Finish;
                        }});
}

void CaseVersions::saveAsNewVersion() {
  if (!mayCreateVersion()) return;
  m_doc.workflow().closeCurrentGuiCommand(oxaGuiCommand::NoGuiCommand);
  if (!settleUnsavedChanges()) return;

  CaseStorage& storage = m_doc.storage();
  const QString comment =
      storage.dialogs().askVersionComment(QCoreApplication::translate("Message", "New Version:"));
  if (comment.isEmpty() || !storage.storeState() ||
      !branchVersion(m_doc.session().model(), comment, storage.getGeometryFilePath(),
                     m_doc.prompts())) {
    return;
  }
  // It stays modified until the shell has it.
  m_doc.session().SetModifiedFlag(true);
  m_doc.workflow().clearUndoStacks();
  // State is stored a second time because it goes into the current version, which the branch has
  // changed. Without a case ID nothing is written here: the first full save has to have the shell
  // create the case.
  if (storage.storeState() && storage.hasCaseId()) storage.writeCase();
  m_doc.session().setActiveMode(kEditingMode, false, true);
  versionsChanged();
}

// The order of the tests picks the message. Another user's case and a damaged one would also fail
// canSave, so they are tested first, or the user would read about missing edit permissions. The
// session test at the end is reached by the case's own user.
bool CaseVersions::mayCreateVersion() {
  const auto refuse = [this](const QString& text, const QString& title) {
    m_doc.prompts().infoSlot(text, title, true);
    return false;
  };
  const QString title = QCoreApplication::translate("Message", "Save As New Version");
  if (m_doc.storage().isCaseOfOtherUser()) {
    return refuse(
        QCoreApplication::translate(
            "Message", "A client in a remote session can not create new versions. Sorry."),
        title);
  }
  if (m_doc.storage().refuseIfDamaged(title)) return false;
  if (!m_doc.storage().canSave()) {
    return refuse(
        QCoreApplication::translate(
            "Message", "Sorry, you don't have 'edit-permissions' to create a new version."),
        title);
  }
  if (m_doc.account().isSessionActive()) {
    return refuse(QCoreApplication::translate("Message",
                                              "You are bound to a remote session. Please close the "
                                              "remote session to create a new version."),
                  QCoreApplication::translate("Message", "Remote control: Save As New Version"));
  }
  return true;
}

bool CaseVersions::settleUnsavedChanges() {
  if (!m_doc.session().needsSave()) return true;
  const auto answer = m_doc.prompts().ask(
      QCoreApplication::translate(
          "Message",
          "Your current version is modified.Save these changes before creating the new version?"),
      QCoreApplication::translate("Message", "Save your changes"),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::No || (answer == QMessageBox::Yes && m_doc.storage().saveCase());
}

bool CaseVersions::switchToVersion(int index) {
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  if (!isVersion(model, index) || model.isDeletedVersion(index)) return false;
  if (index == model.currentLayerIndex()) return true;
  // Must come before setCurrentVersion, or the old version's state would be stored in the new one.
  // If it fails, the switch is given up with the old version still current and on display.
  if (!m_doc.storage().storeState()) return false;

  if (session.needsSave() && session.isEditable()) session.noteChangedVersionLeft();
  m_doc.workflow().clearUndoStacks();
  m_doc.display().switchVersionOff();
  beforeVersionLeft();
  model.setCurrentVersion(index);
  // Reads the settings from the version just entered; setupAfterLoad below is given the slice view
  // mode that comes from them.
  session.serializeSettings(false);
  afterVersionEntered();
  m_doc.loading().setupAfterLoad(session.options().m_nSliceViewMode);
  versionsChanged();
  return true;
}

bool CaseVersions::setVersionLock(int index, bool save, bool lock, bool upload) {
  m_doc.executeCommand(lock ? oxaGuiCommand::eLockLayer : oxaGuiCommand::eUnlockLayer, index);
  // The lock value doubles as saveCase's force: locking saves without the tests for permission and
  // for a newer save, unlocking saves with them. With save false the answer is true, whatever the
  // command did.
  return !save || m_doc.storage().saveCase(lock, true, upload);
}

void CaseVersions::applyLock(int index, bool lock) {
  CaseSession& session = m_doc.session();
  if (lock) m_doc.workflow().closeCurrentGuiCommand(oxaGuiCommand::NoGuiCommand);
  setVersionLocked(m_doc.storage().signedModel(), index, lock);
  if (index == session.getActiveVersionIndex()) {
    // A lock without a save leaves the changes made before it in the case, as a version left
    // does: they are offered for saving on closing.
    if (lock && session.needsSave() && session.isEditable()) session.noteChangedVersionLeft();
    // Comes after the test above, which needs to know whether the version was editable until now.
    // Unlocking returns to the mode of the case, so in a read-only case an unlocked version stays
    // read-only.
    session.setActiveMode(lock ? kReadOnlyMode : session.getMode(), false, true);
  }
  versionsChanged();
}

void CaseVersions::changeComment(int index, const QString& comment) {
  oxaDocument& model = m_doc.session().model();
  if (isVersion(model, index)) {
    setAttribute(model.getVersionLayer(index), comment, "comment");
    m_doc.ui().request(Refresh::Title);
    return;
  }
  m_doc.prompts().critical(
      QCoreApplication::translate("Message",
                                  "Requested version number is not valid. The comment can not be "
                                  "modified. Please call Tarvelune support to check this case."),
      QCoreApplication::translate("Message", "Modify Version Comment"));
}

void CaseVersions::showVersionSelectDialog() {
  if (!m_dialog) m_dialog = new QDlgVersionSelect(m_doc, m_doc.prompts(), m_doc.window().widget());
  // Needs the dialog to exist already, since versionsChanged fills the table only if there is one.
  versionsChanged();
  m_dialog->show();
  m_dialog->activateWindow();
}

void CaseVersions::versionsChanged() {
  m_doc.ui().request(Refresh::Title | Refresh::TopToolbar | Refresh::MiddleToolbars |
                     Refresh::TeethList);
  if (!m_dialog) return;
  m_dialog->fillVersionTable(listVersions(m_doc.storage().signedModel()),
                             m_doc.session().getMode() == kEditingMode);
}
