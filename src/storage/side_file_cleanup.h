#pragma once

#include <QDateTime>
#include <QString>

/// A case folder that a save is writing in. Saves share it; a clean-up of side files takes it alone
/// or not at all, so that it never takes the side files of a save that has not yet written the
/// geometry file that names them.
class CaseFolderSave {
 public:
  explicit CaseFolderSave(const QString& geometryPath);
  ~CaseFolderSave();
  CaseFolderSave(const CaseFolderSave&) = delete;
  CaseFolderSave& operator=(const CaseFolderSave&) = delete;

  /// Whether no other save writes in the folder now; from then on, none will until this one ends.
  bool takeAlone();

 private:
  int m_folder = -1;
};

/// What tells whether the geometry file is still the one that was read or written.
struct GeometryStamp {
  qint64 size = -1;
  QDateTime modified;
  bool operator==(const GeometryStamp&) const = default;
};
GeometryStamp stampOf(const QString& geometryPath);

/// Removes the side files "<uuid>-sgeo.oxa" beside the geometry file that its manifest does not
/// name: a save that was stopped after its side files and before its geometry file leaves them, and
/// every open would read them again. `save` is the running save's own hold on the folder, or null
/// for an open. Nothing goes while another save writes in the folder, while an autosave, restore
/// or working copy lies beside (which may name others), while the folder holds another case's
/// files, when the geometry file is no longer the one that `stamp` and `manifest` describe, or
/// without a manifest. Returns how many went.
int removeOrphanedSideFiles(const QString& geometryPath, const QString& manifest,
                            const GeometryStamp& stamp, CaseFolderSave* save = nullptr);
