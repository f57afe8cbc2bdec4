#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "planning/hooks.h"
#include "planning/storage/storage_dialogs.h"
#include "storage/case_folder_lock.h"
#include "storage/timer_suspension.h"
#include "storage/volume_file.h"

class CaseVersions;
class CTarveluneDoc;
class oxaDocument;
struct CaseEnvironment;
struct CSaveInfo;
struct NewCaseForm;

/// Opens and saves the case. Failures are told to the user here, and a save that fails leaves
/// the case modified and its files as they were.
class CaseStorage {
 public:
  explicit CaseStorage(CTarveluneDoc& doc);
  /// Removes the autosave copy of this run once nothing is left unsaved. Changes that the user
  /// leaves behind stay in it, to be offered at the next opening.
  ~CaseStorage();

  /// `path` is the volume file. False, in silence, if that cannot be opened; false, saying so and
  /// naming the holder, if another program holds its folder (`wasHeldElsewhere`). A case whose
  /// planning cannot be read in full opens read-only.
  bool openCase(const QString& path);
  /// Whether the last opening was refused because another program holds the case's folder.
  bool wasHeldElsewhere() const { return m_heldElsewhere; }
  /// The model and its settings are read, and nothing is shown yet.
  Hooks<> afterRead;

  /// True if the case is saved or needed no saving. The first save asks for the patient's data and
  /// has the shell create the case. `force` skips the tests for permission and for a newer save.
  bool saveCase(bool force = false, bool screenshots = true, bool uploadToServer = true);
  /// Writes the autosave copy if one is due: the option is on, the case may be saved, it has a file
  /// and unsaved changes. False only if writing failed.
  bool autosave();
  /// The local files alone, with no question asked. Gives the digest of the geometry file.
  std::optional<QString> writeCase();
  /// Writes the volume file behind a busy dialog, unless it holds the case's voxels already.
  /// `rewrite` is for changes to a volume's attributes or grey ranges.
  bool saveVolumeAsync(bool rewrite = false);
  /// For what keeps its state outside the model and stores it in the current version.
  Hooks<> beforeWrite;
  /// Puts the settings and that state into the model.
  bool storeState();

  /// Lets the owner of an imported order preset the form of a new case.
  Hooks<NewCaseForm&> beforeCaseDialog;
  Hooks<> afterCaseCreated;
  /// Before the order that the new case's form asked for; that order leaves the version open.
  Hooks<> beforeEarlyOrder;

  /// Asks what to do about someone else's save. True if the user dropped this state for it: the
  /// window is then closed, and the shell will open the case again.
  bool handleNewSaveDetected(const CSaveInfo& save);
  /// Hands the written files to the shell. False also when the case is not online.
  bool saveCaseOnServer(const QString& geometryMd5, bool screenshots);
  bool sendShareOrUploadCommand(bool share);
  /// The plans that go to the server with the case.
  QString m_x1PlanFile;
  QString m_surgicalPlanFile;

  /// Whether the user may store changes; a locked version does not stand in the way.
  bool canSave() const;
  /// Whether part of the planning, or the CT, could not be read when the case was opened. The case
  /// is then read-only: nothing is saved, exported or ordered from it, and its folder stays as it
  /// is.
  bool isDamaged() const { return m_incomplete || m_volumeUnreadable; }
  /// In a damaged case, tells the user why what `title` names is refused and what to do, and
  /// answers true; false for a case read whole.
  bool refuseIfDamaged(const QString& title) const;
  bool hasCaseId() const;
  bool isCaseOnServer() const { return m_caseOnServer; }
  /// Asks the shell.
  bool isCaseOnline() const;
  /// In a remote session, whether the case is the partner's.
  bool isCaseOfOtherUser() const;
  /// Empty while the case has no file.
  QString getGeometryFilePath() const;

  void saveAsNewVersion();
  void showVersionSelectDialog();
  CaseVersions& versions() const { return *m_versions; }

  /// For a `CAutoSaveSuspend`.
  AutosaveSuspension& autosaveSuspension() { return m_autosaveSuspension; }
  StorageDialogs& dialogs() { return m_dialogs; }
  CaseEnvironment environment() const;
  /// The model, with the account's user as the one who works on it.
  oxaDocument& signedModel() const;

 private:
  void addCommands();
  /// Tells of versions that a merge added, once, and offers to choose one.
  void reportMerge();

  void beginCase(const QString& path);
  bool wantsAutosaveCopy();
  /// Returns whether the planning came from the autosave copy.
  bool readFiles(bool tryAutosave);
  bool restoreAutosaveCopy();
  void restoreSavedPlanning();
  void identifyCase();

  bool maySaveNow(bool force);
  QMessageBox::StandardButton askOverwriteNewerSave(const CSaveInfo& save);
  bool writeAndUpload(bool screenshots, bool upload);

  std::optional<NewCaseForm> createPlanningCase();
  void moveIntoCase(const QString& caseId, const QString& folder);
  void passOnNewCase(const NewCaseForm& form);

  CTarveluneDoc& m_doc;
  StorageDialogs m_dialogs;
  AutosaveSuspension m_autosaveSuspension;
  std::unique_ptr<CaseVersions> m_versions;
  /// What the volume file is known to hold.
  VolumeFileState m_volumeFile;
  /// The geometry file whose autosave copy this run wrote or restored.
  QString m_ownAutosaveOf;
  bool m_caseOnServer = false;
  bool m_overwriteServerVersion = false;
  /// Part of the planning could not be read, so writing would lose it.
  bool m_incomplete = false;
  /// The volume file could not be read, so the case is without its CT.
  bool m_volumeUnreadable = false;
  /// Opening and saving run the event loop, which must not start a second save.
  bool m_busy = false;
  /// The folder of the open case, which no other program may open meanwhile.
  CaseFolderLock m_folderLock;
  bool m_heldElsewhere = false;
};
