/*
 * Branches, locks, deletes and lists the versions of a case, which are the layers from index 1 on;
 * index 0 is the case's own layer. Branching gets a second document, read from the last saved file
 * or from a temporary archive of the model, moves the current objects to a new layer and refills
 * the old layer from that document. Locks, deletion and export dates are kept in the layers
 * themselves, and the list is worked out from them on each call.
 */
#include "storage/versions.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "casefile/document/document.h"
#include "casefile/objects/case_object.h"
#include "implants/implant.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "support/files/temporary_files.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/dates.h"

namespace {

/// Null unless the file is whole and has the model's current version.
std::unique_ptr<oxaDocument> readWithCurrentVersion(const oxaDocument& model, const QString& path,
                                                    UserPrompts& prompts, QString& error) {
  // A file that does not exist has size 0 too, so a missing working copy ends here, with the error
  // text left as it was.
  if (QFileInfo(path).size() == 0) return nullptr;
  auto stored = std::make_unique<oxaDocument>();
  // The cast selects the base class's assignment, so only that part of the model is carried over;
  // the rest has to come from the files.
  static_cast<oxaDataLib&>(*stored) = model;
  // A side file that fails leaves its objects with their references, as it does on opening.
  stored->readSideFiles(path);
  if (!restoreGeometry(*stored, path, OnDamage::ChangeNothing, prompts, error)) return nullptr;

  // An index alone proves nothing, so the layer ids must agree as well. With the current version
  // at 3, a file that holds layers 0 to 2 was saved before that version existed and is refused.
  const int index = model.currentLayerIndex();
  if (index >= stored->versionCount() ||
      stored->m_layer_table[index].m_layer_id != model.m_layer_table[index].m_layer_id) {
    return nullptr;
  }
  stored->restoreVersionState();
  stored->relinkDataLibrary();
  return stored;
}

// Only the archive copies objects of every class in full.
std::unique_ptr<oxaDocument> copyOf(oxaDocument& model, UserPrompts& prompts) {
  const QString path = getTempFileName("oxa");
  model.purgeDataLibrary();
  if (!model.writeGeometryFile(path, prompts)) return nullptr;
  QString error;
  auto copy = readWithCurrentVersion(model, path, prompts, error);
  QFile::remove(path);
  if (!copy) prompts.warn(error, QCoreApplication::translate("Message", "Save As New Version"));
  return copy;
}

// The working copy is tried first, and the geometry file only if that one is missing, unreadable
// or without the current version. The error texts are dropped because the caller can still copy
// the model.
std::unique_ptr<oxaDocument> lastSaved(const oxaDocument& model, const QString& geometryPath,
                                       UserPrompts& prompts) {
  if (geometryPath.isEmpty()) return nullptr;
  QString ignored;
  auto stored = readWithCurrentVersion(model, workingCopyPathOf(geometryPath), prompts, ignored);
  return stored ? std::move(stored) : readWithCurrentVersion(model, geometryPath, prompts, ignored);
}

// Equal dates do not beat each other, so two versions may both count as the latest. Deleted
// versions are compared like the others.
bool isLatestExport(const oxaDocument& model, int index, const AttributeKey& key) {
  if (index < 0 || index >= model.versionCount()) return false;
  const auto dateOf = [&](int version) {
    return attributeText(model.getVersionLayer(version), key);
  };
  // The dates sort as texts.
  const QString date = dateOf(index == 0 ? model.currentLayerIndex() : index);
  for (int other = 1; other < model.versionCount(); ++other) {
    if (dateOf(other) > date) return false;
  }
  // When nothing was exported, the loop finds no later date either; this test turns that case into
  // false.
  return !date.isEmpty();
}

// Uses lastSaveDate only where saveDate is lacking, and gives an empty text without both. A
// release "9.1" puts ",v: 9.1" behind the time.
QString savedText(const ON_Layer& version) {
  std::string stamp;
  if (!getStringAttribute(&version, stamp, "saveDate") &&
      !getStringAttribute(&version, stamp, "lastSaveDate")) {
    return {};
  }
  const QString time = formatDateTime(parseDateTime(stamp, false), false, false);
  const QString release = attributeText(&version, "saveVersion");
  return release.isEmpty() ? time : time + ",v: " + release;
}

// A version with an export text is closed to everyone. Otherwise the creator's id decides, and the
// name counts only where no id is stored; a version with neither belongs to nobody. Those made by
// "Automagic" are also open to the user whose id the case carries.
bool mayChange(const oxaDocument& model, const ON_Layer& version) {
  if (!attributeText(&version, "export").isEmpty()) return false;
  const QString id = attributeText(&version, "creatorUserID");
  const QString name = attributeText(&version, "creatorUserName");
  if (name == "Automagic" && model.caseAttributeText("UserID") == model.user.id) return true;
  return id.isEmpty() ? !name.isEmpty() && name == model.user.name : id == model.user.id;
}

}  // namespace

bool isVersion(const oxaDocument& model, int index) {
  return index >= 1 && index < model.versionCount();
}

bool branchVersion(oxaDocument& model, const QString& comment, const QString& geometryPath,
                   UserPrompts& prompts) {
  const int old = model.getCurrentVersionLayer()->m_layer_index;
  // The saved file has priority because it takes the old version back to its last save. The
  // archive copy holds the present state, so after that fallback both versions start out alike.
  auto stored = lastSaved(model, geometryPath, prompts);
  if (!stored) stored = copyOf(model, prompts);
  if (!stored) return false;

  // Positions in the object table, gathered before the new layer exists. Objects of the volume
  // file and those shared by versions stay where they are; an object that is no CaseObject moves
  // with the rest.
  std::vector<int> moving = model.getLayerObjects(old);
  std::erase_if(moving, [&](int position) {
    const CaseObject* object = CaseObject::of(model.m_object_table[position].m_object.get());
    return object && (object->livesInVolumeFile() || object->isSharedByVersions());
  });
  model.setObjectsLayer(moving,
                        model.addVersionLayer(old, comment, model.user.name)->m_layer_index);
  model.restoreVersion(*stored, old);
  return true;
}

void setVersionLocked(oxaDocument& model, int index, bool locked) {
  ON_Layer* version = model.getVersionLayer(index);
  // A repeated call ends here, so the date and user of the first lock are not overwritten.
  if (!version || version->m_locked == locked) return;
  version->m_locked = locked;
  const QString now = currentUtcTimeString();
  setAttribute(version, locked ? now : QString(), "lockDate");
  setAttribute(version, locked ? model.user.id : QString(), "lockUserID");
  if (locked) {
    for (const int position : model.getLayerObjects(version->m_layer_index)) {
      auto* implant = oxaImplant::Cast(model.m_object_table[position].m_object.get());
      if (implant) setIntAttribute(&implant->mesh, 1, "LockPosition");
    }
  } else {
    setAttribute(version, now, "unlockDate");
    setAttribute(version, model.user.id, "unlockUserID");
  }
}

void toggleVersionDeleted(oxaDocument& model, int index) {
  ON_Layer* version = model.getVersionLayer(index);
  if (!version) return;
  version->m_visible = !version->m_visible;
  // The attribute is the opposite of the visible flag, written as text: deleting a visible version
  // clears the flag and stores "true". Both must change together.
  setAttribute(version, version->m_visible ? "false" : "true", "oxaDeletedLayer");
}

// Also true when there is no version at all or when each one is hidden, since only a visible,
// unlocked version makes it false.
bool areAllVersionsLocked(const oxaDocument& model) {
  for (int index = 1; index < model.versionCount(); ++index) {
    const ON_Layer& version = model.m_layer_table[index];
    if (version.m_visible && !version.m_locked) return false;
  }
  return true;
}

bool isLatestX1Export(const oxaDocument& model, int index) {
  return isLatestExport(model, index, "x1exportdate");
}

bool isLatestSurgicalExport(const oxaDocument& model, int index) {
  return isLatestExport(model, index, "surgicalexportdate");
}

// Counting starts at 1 to leave out the case's layer, so the summary of version 3 stands at place
// 2 of the result.
std::vector<VersionSummary> listVersions(oxaDocument& model) {
  std::vector<VersionSummary> versions;
  for (int index = 1; index < model.versionCount(); ++index) {
    const ON_Layer& version = model.m_layer_table[index];
    versions.push_back({.index = index,
                        .objectCount = static_cast<int>(model.getLayerObjects(index).size()),
                        .saved = savedText(version),
                        .comment = attributeText(&version, "comment"),
                        .creator = attributeText(&version, "creatorUserName"),
                        .parent = model.findLayer(version)->m_layer_index,
                        .current = index == model.currentLayerIndex(),
                        .locked = version.m_locked,
                        .deleted = !version.m_visible || model.isDeletedVersion(index),
                        .hasLatestX1Export = isLatestX1Export(model, index),
                        .hasLatestSurgicalExport = isLatestSurgicalExport(model, index),
                        .mayChange = mayChange(model, version)});
  }
  return versions;
}
