/*
 * Reads geometry and volume files into a case model and reports failures as text in `error`. The
 * loaders find the file by its pattern and go through readModel, which opens the archive, gives it
 * its contexts and takes an empty reason as success. A volume file is read straight into the
 * caller's model, while a geometry file is read into a separate document and merged afterwards.
 * loadGeometryFile depends on its order: side files, geometry, catalogue, then migration.
 */
#include "storage/case_reading.h"

#include <vtkImageData.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/images/image_files.h"
#include "casefile/objects/partner_object.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "kernel/archive/archive_storage.h"
#include "storage/case_environment.h"
#include "storage/case_paths.h"
#include "storage/migration.h"
#include "support/files/temporary_files.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_record.h"

namespace {

/// Empty on success.
QString reasonOfFailedRead(oxaDocument& model, ON_BinaryFile& file) try {
  if (!file.IsOpen()) return QString::fromStdString(file.Error());
  ON_ErrorLog log;
  // The added space keeps the reason from being empty when the log holds no text, since an empty
  // reason means success. readModel trims it only after that test. The handler below does the same
  // for an exception without a message.
  if (!model.Read(file, &log)) return QString::fromStdString(log.text() + ' ');
  if (model.m_unknown_object_count == 0) return {};
  return QCoreApplication::translate("OpenCase",
                                     "It holds objects that this program version does not know.");
} catch (const std::exception& exception) {
  return QString("%1 ").arg(exception.what());
}

// The template passes `context` on with its static type, which is VolumeRecordOptions* from one
// caller and oxaDataLib* from the other. `error` is written only on failure, so an earlier text in
// it survives a successful read.
bool readModel(oxaDocument& model, const QString& path, auto* context, UserPrompts& prompts,
               QString& error) {
  ON_BinaryFile file(toPath(path), ON_BinaryFile::Mode::read3dm);
  file.SetContext(context);
  file.SetContext(&prompts);
  const QString reason = reasonOfFailedRead(model, file);
  if (!reason.isEmpty()) error = path + ": " + reason.trimmed();
  return reason.isEmpty();
}

// The picture stays out of the case's files: a case must not be able to collect local pictures.
bool loadTextureFile(oxaDocument& model, oxaPolyData& surface, const QString& path) {
  // Tested first, so that a path which is no readable picture adds nothing to the model.
  if (!readImageFile(path)) return false;
  // The library decodes no bitmaps.
  const QString asPng = path.endsWith(".bmp") ? getTempFileName("png") : QString();
  // False for other formats and also when the conversion fails; in both cases the file at `path`
  // itself is added.
  const bool converted = !asPng.isEmpty() && QImage(path).save(asPng);
  const oxaReference picture = model.addImageFile(converted ? asPng : path);
  if (converted) QFile::remove(asPng);
  // The surface gets its reference last. After a refusal it keeps the one it had, and
  // resolveTextureFiles goes on to its second path.
  if (!model.setCatalogueStorage(picture)) return false;
  surface.setTextureReference(picture);
  return true;
}

QString locateCaseFile(const QString& path, const char* pattern, QString& error) {
  QString ambiguity;
  const QString file = findSingleFile(locateCaseFolder(path, &ambiguity), pattern);
  // A message about an ambiguous folder is more exact than the general one below, so it takes
  // precedence.
  if (!ambiguity.isEmpty()) {
    error = ambiguity;
  } else if (file.isEmpty()) {
    error = QCoreApplication::translate("OpenCase", "No single %1 file was found for '%2'.")
                .arg(pattern, path);
  }
  return file;
}

}  // namespace

// `options` is taken by value: the archive gets the address of this copy, which lives until the
// read is over.
bool readVolumeFile(oxaDocument& model, const QString& path, VolumeRecordOptions options,
                    UserPrompts& prompts, QString& error) {
  return readModel(model, path, &options, prompts, error);
}

bool restoreGeometry(oxaDocument& model, const QString& path, OnDamage onDamage,
                     UserPrompts& prompts, QString& error) {
  oxaDocument stored;
  // The library handed to the reader is that of `model`, into which the side files were read, and
  // not that of `stored`, which ends with this function.
  const bool whole = readModel(stored, path, static_cast<oxaDataLib*>(&model), prompts, error);
  // Up to here the tables of `model` are untouched, so a damaged file can still be turned down.
  // With KeepSoundPart the merge goes on, and the result is still false, with `error` set.
  if (!whole && onDamage == OnDamage::ChangeNothing) return false;

  // isVolumeFileReadable later derives the path of the volume file from this name.
  model.fileName = path;
  for (ONX_Model_Object& record : stored.m_object_table) {
    ON_Object* object = record.m_object.get();
    // Done before the record is moved away. Objects that were active when the file was saved enter
    // the model as inactive.
    if (oxaDocument::isActiveObject(object)) setAttribute(object, "false", "is_active");
    model.m_object_table.push_back(std::move(record));
  }
  // The table only grows, because the copy below needs a target at least as long as its source.
  // With one layer here and three stored it is resized to three; with three here and one stored,
  // only the first is overwritten. Layers keep their positions, so the layer indices of the moved
  // records stay right.
  if (stored.versionCount() > model.versionCount()) {
    model.m_layer_table.resize(stored.versionCount());
  }
  std::ranges::copy(stored.m_layer_table, model.m_layer_table.begin());
  return whole;
}

void resolveTextureFiles(oxaDocument& model, const QString& folder) {
  for (oxaPolyData* surface : model.getPolyDataList(Scope::AllVersions)) {
    const QString name = attributeText(surface, "texImageFileName");
    // A surface whose reference is already found in the model needs no file, so pictures that were
    // stored with the case are not read again.
    if (name.isEmpty() || model.findEntry(surface->getTextureReference())) continue;
    // The name is tried as it stands, then below `folder`. If both fail, the surface stays as it
    // was and nothing is reported.
    if (!loadTextureFile(model, *surface, name))
      loadTextureFile(model, *surface, folder + '/' + name);
  }
}

void useCatalogue(oxaDocument& model, const CaseEnvironment& environment) {
  if (!environment.catalogue) return;
  // The function keeps its own copy of the `database` pointer and no reference to `environment`,
  // since the model calls it after this method has returned.
  model.readCatalogueMesh = [database =
                                 environment.catalogue->database](const CatalogueMeshKey& key) {
    return readCatalogueMesh(*database, key);
  };
}

bool loadGeometryFile(oxaDocument& model, const QString& path, const CaseEnvironment& environment,
                      QString& error, SharedTeeth sharedTeeth) {
  const QString file = locateCaseFile(path, kGeometryFilePattern, error);
  // The chain stops at the first failure, whose text is then in `error`. ChangeNothing keeps a
  // damaged geometry file from being merged.
  if (file.isEmpty() || !model.readSideFiles(file, &error) ||
      !restoreGeometry(model, file, OnDamage::ChangeNothing, environment.prompts, error)) {
    return false;
  }
  // Set before the migration, which links the objects with their meshes and may need those of the
  // catalogue.
  useCatalogue(model, environment);
  migrateAfterOpen(model, environment, sharedTeeth);
  return true;
}

namespace {

/// A case built around a partner's order has no CT: its creation marked it so ("bPrentix"), and its
/// version holds the order. An order imported later into a case of a CT leaves no mark, and a mark
/// alone names no order: any such case whose planning is bound to the bone had a CT.
bool hadCt(const oxaDocument& model) {
  if (holdsPartnerOrder(model) && !model.caseAttributeText("bPrentix").isEmpty()) return false;
  // One implant or nerve in whatever version is enough, even if the current version has none.
  return !model.objectsOf<oxaImplant>(Scope::AllVersions).empty() ||
         !model.objectsOf<oxaNerve>(Scope::AllVersions).empty();
}

}  // namespace

QString lostVolumeFile(const oxaDocument& model, const QString& volumeFile) {
  if (QFile::exists(volumeFile) || !hadCt(model)) return {};
  return QCoreApplication::translate("DicomData", "%1: the file is missing.")
      .arg(QDir::toNativeSeparators(volumeFile));
}

bool isVolumeFileReadable(const oxaDocument& model, const CaseEnvironment& environment,
                          QString& error) {
  const QString volumeFile = toVolumeFilePath(model.fileName);
  // If the path maps to itself, there is no separate volume file to test.
  if (volumeFile == model.fileName) return true;
  QString why = lostVolumeFile(model, volumeFile);
  if (why.isEmpty()) {
    // The file is missing but not lost, so the case never had a CT.
    if (!QFile::exists(volumeFile)) return true;
    // The volume goes into a document that is dropped at once; only the outcome and the text in
    // `why` count. This reads the whole file, so the call costs as much as loading it.
    if (oxaDocument volume; readVolumeFile(volume, volumeFile, {}, environment.prompts, why))
      return true;
  }
  error = QCoreApplication::translate(
              "OpenCase",
              "The CT of this case cannot be read from its volume file, so the case is read-only: "
              "nothing is written from it. Have the volume file restored from a backup or by "
              "support, or import the CT again from its DICOM series into a new case.") +
          "\n\n" + why;
  return false;
}

bool loadVolumeFile(oxaDocument& model, const QString& path, const VolumeRecordOptions& options,
                    const CaseEnvironment& environment, QString& error) {
  const QString file = locateCaseFile(path, kVolumeFilePattern, error);
  if (file.isEmpty() || !readVolumeFile(model, file, options, environment.prompts, error)) {
    return false;
  }
  // Only the version state is restored; the migrations belong to the geometry file.
  model.restoreVersionState();
  return true;
}
