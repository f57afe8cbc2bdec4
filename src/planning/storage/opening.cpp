// How `CaseStorage` opens a case.

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "casefile/document/document.h"
#include "casefile/document/personal_texts.h"
#include "casefile/texts/archive_text.h"
#include "comm/shell_interface.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "storage/cache_cleanup.h"
#include "storage/case_environment.h"
#include "storage/case_identity.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "storage/case_writing.h"
#include "storage/migration.h"
#include "storage/side_file_cleanup.h"
#include "support/files/files.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/dates.h"
#include "volume/volume_data.h"
#include "volume/volume_record.h"

namespace {

constexpr int kSmallestAutosaveCopy = 11;

/// The CT of a case that an earlier build imported from turned slices stands turned against the
/// patient's coordinates, which the views cannot show.
void warnOfDroppedTurns(const oxaDocument& model, UserPrompts& prompts) {
  for (const oxaVolumeData* volume : getVolumes(model)) {
    const auto degrees = volume->droppedTurnDegrees();
    if (!degrees) continue;
    logfile::diagnostics() << "Volume imported turned by " << *degrees << " degrees\n";
    prompts.show(
        {.text = QCoreApplication::translate(
                     "DicomData",
                     "The CT of this case was imported from slices turned by %1 degrees against "
                     "the patient's axes, by an earlier version that did not correct the turn. "
                     "Everything exported in the CT's coordinates (the volume as DICOM, the CAD "
                     "and STL exports in DICOM coordinates, the template export) is off by that "
                     "turn and must not be used. Import the CT again and check the planning on it.")
                     .arg(*degrees, 0, 'f', 1),
         .title = QCoreApplication::translate("DicomData", "Volume Data"),
         .icon = QMessageBox::Warning});
  }
}

/// The case is opened without its CT, and read-only: `details` says what became of the file.
void tellOfLostCt(const QString& details, UserPrompts& prompts) {
  prompts.show(
      {.text = QCoreApplication::translate(
           "DicomData",
           "The CT of this case cannot be read from its volume file. The case opens without its "
           "CT, and read-only, so that its files stay as they are: nothing is planned, saved, "
           "exported or ordered in it."),
       .title = QCoreApplication::translate("DicomData", "Volume Data"),
       .icon = QMessageBox::Critical,
       .informativeText =
           QCoreApplication::translate(
               "DicomData",
               "Have the volume file restored from a backup or by support and open the case "
               "again, or import the CT again from its DICOM series into a new case.") +
           "\n\n" + details});
}

/// False, with the user told which file could not be read, why and what to do, when the CT could
/// not be read whole.
bool readVolumes(oxaDocument& model, const QString& path, UserPrompts& prompts) {
  QString error;
  // The unpacked volume is kept for the next opening only where the store's cleaning removes it
  // once it is no longer read: elsewhere it would stay beside the case for good.
  const VolumeRecordOptions options{.cacheFolder = isInLocalCaseStore(path)
                                                       ? toPath(QFileInfo(path).absolutePath())
                                                       : std::filesystem::path()};
  if (readVolumeFile(model, path, options, prompts, error)) {
    logfile::diagnostics() << "Successfully read.\n";
    warnOfDroppedTurns(model, prompts);
    return true;
  }
  logfile::diagnostics() << "Errors during reading.\n";
  // What came before the damage is no CT to be shown or planned on.
  for (const oxaVolumeData* volume : getVolumes(model)) model.removeObject(volume);
  tellOfLostCt(error + "\nmd5=" + md5OfFile(path), prompts);
  return false;
}

void readSideFiles(oxaDocument& model, const QString& geometryPath, UserPrompts& prompts) {
  if (QString error; !model.readSideFiles(geometryPath, &error)) {
    prompts.show({.text = QCoreApplication::translate(
                      "read data", "Error: some data elements could not be read."),
                  .informativeText = error,
                  .modal = false});
  }
}

void settleOwner(oxaDocument& model, const AccountSettings& account, UserPrompts& prompts) {
  if (!account.shell || !account.shell->ensureConnected()) return;
  const QString caseId = model.caseAttributeText("caseID");
  if (QString owner;
      account.shell->getCaseOwnerDescription(account.getUserId(), caseId, {}, owner)) {
    updateUserID(model, owner);
  } else if (const bool offline = account.shell->getCaseOwnerDescriptionOf(); offline) {
    updateUserID(model, account.getUserId());
  } else {
    prompts.critical(
        QCoreApplication::translate("OpenCase", "Shell did not return a valid UID for case ID='%1'")
            .arg(caseId),
        QCoreApplication::translate("OpenCase", "Open Case"));
  }
}

void migrateOldCase(oxaDocument& model, bool hasGeometry, UserPrompts& prompts) {
  if (isDemoCase(model) || !needsMigrationToVersions(model)) return;
  logfile::diagnostics() << "\nMigration neccesary lc=" << model.versionCount()
                         << " uid=" << model.getUserId() << '\n';
  const QString title = QCoreApplication::translate("Miscellaneous", "Migration");
  if (!migrateToVersions(model) && hasGeometry) {
    prompts.critical(QCoreApplication::translate("Miscellaneous", " Failed to migrate version"),
                     title);
  }
  if (model.getUserId() == 0) {
    prompts.critical(
        QCoreApplication::translate("Miscellaneous", "user ID after migration not present"), title);
  }
}

}  // namespace

bool CaseStorage::openCase(const QString& path) {
  m_heldElsewhere = false;
  if (!QFile(path).open(QIODevice::ReadOnly)) {
    logfile::diagnostics() << " Unable to open file:'" << path.toStdString() << "'\n";
    return false;
  }
  // Two programs on one case would each save over the other's saves.
  if (QString holder; !m_folderLock.take(QFileInfo(path).absolutePath(), &holder)) {
    m_doc.prompts().show(
        {.text = QCoreApplication::translate(
                     "Message",
                     "This case is open in another planning program already (%1): what one of "
                     "them saves, the other would save over. Close it there first.")
                     .arg(holder),
         .title = QCoreApplication::translate("Message", "Open case"),
         .icon = QMessageBox::Warning});
    m_heldElsewhere = true;
    return false;
  }
  const QScopedValueRollback busy(m_busy, true);
  CaseSession& session = m_doc.session();
  m_doc.account().loadFromShell();
  beginCase(QFileInfo(path).absoluteFilePath());
  const bool offerAccepted = wantsAutosaveCopy();

  const CWaitCursor waiting;
  const bool fromAutosave = readFiles(offerAccepted);
  identifyCase();
  session.serializeSettings(false);
  resolveTextureFiles(session.model(), QFileInfo(session.getFilePath()).path());
  afterRead();

  m_doc.display().setMoveWaxupAllowed(false);
  m_doc.loading().updateCaseTitle();
  // A session that the shell started for this case waits for it to be on screen.
  if (const auto& shell = m_doc.account().shell; shell && shell->isSessionActive()) {
    shell->queueRemoteMessage("enterSession=" + m_doc.account().getUserId().toStdString() + '\0',
                              false);
  }
  m_doc.sliceViews().setUpViews();
  session.SetModifiedFlag(fromAutosave);
  return true;
}

void CaseStorage::beginCase(const QString& path) {
  CaseSession& session = m_doc.session();
  m_doc.workflow().clearUndoStacks();
  session.resetDocument();
  // The scans of the case before must not be saved into this one's folder.
  session.model().removeUnusedEntries({});
  session.model().fileName.clear();
  useCatalogue(signedModel(), environment());
  session.setFilePath(path);
  session.setMode(m_doc.application().getOpenMode() == 0 ? kReadOnlyMode : kEditingMode, false,
                  false);
}

bool CaseStorage::wantsAutosaveCopy() {
  const QString geometry = getGeometryFilePath();
  const QFileInfo copy(autosavePathOf(geometry));
  if (geometry.isEmpty() || !copy.isReadable() || copy.size() < kSmallestAutosaveCopy ||
      m_doc.application().isDaemon()) {
    return false;
  }
  m_doc.application().finishSplash();
  const auto answer = m_doc.prompts().ask(
      QCoreApplication::translate("Message", "Load Autosave content saved at %1 ?")
          .arg(formatDateTime(copy.lastModified(), false, false)),
      QCoreApplication::translate("Message", "Autosave file detected"),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer == QMessageBox::No) removeAutosaveFiles(geometry);
  return answer == QMessageBox::Yes;
}

bool CaseStorage::readFiles(bool tryAutosave) {
  oxaDocument& model = m_doc.session().model();
  removeAbandonedSaves(m_doc.session().getFilePath());
  const QString volumePath = toVolumeFilePath(m_doc.session().getFilePath());
  // Planning without the CT could not be checked against the bone and the nerves, and a save would
  // store it beside the damaged file as if the case were whole.
  if (QFile::exists(volumePath) && !readVolumes(model, volumePath, m_doc.prompts())) {
    m_volumeUnreadable = true;
    m_doc.session().setMode(kReadOnlyMode, false, false);
  }
  m_volumeFile = VolumeFileState::of(model, volumePath);
  // A file that a build of before wrote with the patient in the clear is written again, once, by
  // the next save; one whose volume could not be read is left as it is.
  if (!m_volumeFile.voxelTimes.empty() && holdsPlainPersonalTexts(model)) m_volumeFile = {};

  readSideFiles(model, getGeometryFilePath(), m_doc.prompts());
  const GeometryStamp read = stampOf(getGeometryFilePath());
  const bool fromAutosave = tryAutosave && restoreAutosaveCopy();
  if (!fromAutosave) restoreSavedPlanning();
  // The order is on the version that the case opens on, which the volume file would have chosen.
  if (!QFile::exists(volumePath)) model.restoreVersionState();
  if (const QString lost = lostVolumeFile(model, volumePath); !lost.isEmpty()) {
    tellOfLostCt(lost, m_doc.prompts());
    m_volumeUnreadable = true;
    m_ownAutosaveOf.clear();
    m_doc.session().setMode(kReadOnlyMode, false, false);
  }
  // What a save that was stopped left is read no more; the case stays as it is when it is
  // read-only.
  if (!fromAutosave && !m_incomplete && m_doc.session().getMode() != kReadOnlyMode &&
      removeOrphanedSideFiles(getGeometryFilePath(),
                              attributeText(model.getVersionLayer(0), "Manifest"), read) > 0) {
    model.purgeDataLibrary();
  }
  migrateAfterOpen(model, environment());
  logfile::diagnostics() << (model.IsValid() ? "Model is valid.\n" : "Model is not valid.\n");
  return fromAutosave;
}

bool CaseStorage::restoreAutosaveCopy() {
  const QString geometry = getGeometryFilePath();
  QString error;
  if (!restoreGeometry(m_doc.session().model(), autosavePathOf(geometry), OnDamage::ChangeNothing,
                       m_doc.prompts(), error)) {
    m_doc.prompts().critical(
        QCoreApplication::translate(
            "OpenCase", "The autosave file cannot be read. The case opens as it was last saved."),
        QCoreApplication::translate("OpenCase", "Open Case"), error);
    return false;
  }
  copyFile(autosavePathOf(geometry), restoreCopyPathOf(geometry));
  if (m_doc.session().getMode() != kReadOnlyMode) m_ownAutosaveOf = geometry;
  return true;
}

void CaseStorage::restoreSavedPlanning() {
  const QString geometry = getGeometryFilePath();
  QString error;
  if (!QFile::exists(geometry)) {
    logfile::diagnostics() << " geo file: " << geometry.toStdString() << " failed to open\n";
    return;
  }
  if (restoreGeometry(m_doc.session().model(), geometry, OnDamage::KeepSoundPart, m_doc.prompts(),
                      error)) {
    return;
  }
  m_incomplete = true;
  m_doc.session().setMode(kReadOnlyMode, false, false);
  m_doc.prompts().critical(
      QCoreApplication::translate(
          "OpenCase",
          "The planning of this case cannot be read completely. What is shown may be incomplete "
          "and must not be used for surgery. The case is read-only, so that its files stay as they "
          "are."),
      QCoreApplication::translate("OpenCase", "Open Case"), error);
}

void CaseStorage::identifyCase() {
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  const AccountSettings& account = m_doc.account();

  // Also without a geometry file: a first save that was cut short must not create a second case.
  adoptCaseIdOfFolder(model, session.getFilePath());
  settleOwner(model, account, m_doc.prompts());
  if (!isDamaged()) migrateOldCase(model, !model.fileName.isEmpty(), m_doc.prompts());

  ShellCaseInfo info;
  if (account.shell && account.shell->getCaseInfo(session.getUserID(), session.getCaseID(), info)) {
    adoptShellCaseInfo(model, info, account.edition);
    m_caseOnServer = info.caseOnServer.value_or(false);
  }
}
