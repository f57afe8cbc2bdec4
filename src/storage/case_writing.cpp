/*
 * Saves a case by stamping the model, writing the side files, entering their manifest and writing
 * the geometry file last. The full save and the autosave share writePlanning and differ in the
 * path they give it. Only the full save goes on to remove the autosave and orphaned side files and
 * to copy the result for upload, which needs the new geometry file in place.
 */
#include "storage/case_writing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "casefile/document/document.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/archive_storage.h"
#include "storage/case_paths.h"
#include "storage/side_file_cleanup.h"
#include "support/files/files.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/version.h"
#include "support/texts/dates.h"

namespace {

void stampSave(oxaDocument& model) {
  model.protectPlainTexts();
  model.setCaseAttribute(currentUtcTimeString(), "saveDate");
  model.setCaseAttribute(QString::fromStdString(getVersionString()), "saveVersion");
  model.setCaseAttribute("Win", "savePlatform");
  int owner = -1;
  model.getIntAttribute(owner, "UserID");
  model.prepareVersionsForSave(owner);
}

bool writePlanning(oxaDocument& model, const QString& path, UserPrompts& prompts) {
  removeAbandonedSaves(path);
  stampSave(model);
  // After a failure here the geometry file has not been touched, so it still describes the
  // previous save.
  if (QString reason; !model.writeSideFiles(path, &reason)) {
    prompts.critical(QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                                 "Critical error: Local file write failed."),
                     QCoreApplication::translate("Message", "Case could not be saved"), reason);
    return false;
  }
  // A version's own manifest would hide the case's.
  model.setCaseAttribute({}, "Manifest");
  // Made once the side files are written and before the geometry file, which has to carry it.
  model.setCaseAttribute(model.writeManifest(path), "Manifest", true);
  return model.writeGeometryFile(path, prompts);
}

// The case is safe without it, and the shell reports an upload that it cannot make.
void copyForTransport(const QFileInfo& geometry, const QString& md5) {
  // A digest "9e10" and a file "case.3dm" give "transport/9e10-case.3dm".
  const QDir transport(geometry.path() + "/transport/");
  if (!transport.mkpath(".")) return;
  copyFile(geometry.filePath(), transport.filePath(md5 + '-' + geometry.fileName()));
}

}  // namespace

std::optional<QString> writeCaseFiles(oxaDocument& model, const QString& geometryPath,
                                      UserPrompts& prompts) {
  CaseFolderSave save(geometryPath);
  // Leaving here keeps the autosave copy, which may be all that holds the latest work.
  if (!writePlanning(model, geometryPath, prompts)) return {};
  removeAutosaveFiles(geometryPath);
  // Layer 0 holds the attributes of the whole case, among them the manifest that writePlanning has
  // just set.
  removeOrphanedSideFiles(geometryPath, attributeText(model.getVersionLayer(0), "Manifest"),
                          stampOf(geometryPath), &save);
  const QString md5 = md5OfFile(geometryPath);
  copyForTransport(QFileInfo(geometryPath), md5);
  return md5;
}

bool writeAutosaveCopy(oxaDocument& model, const QString& geometryPath, UserPrompts& prompts) {
  // Names the case's own geometry file, although the planning goes to the autosave path.
  const CaseFolderSave save(geometryPath);
  return writePlanning(model, autosavePathOf(geometryPath), prompts);
}

void removeAbandonedSaves(const QString& caseFile) {
  removeAbandonedTemporaries(toPath(QFileInfo(caseFile).absolutePath()));
}
