/*
 * Writes a case to 3dm archives and sets up the context for reading one back. For the geometry
 * file, the document's own tables and meshes are made ready first; then a filtered copy of the
 * model is written and committed with this document as the archive's data library. Volumes go
 * through a small model of their own. Failures come back as false, with the reason shown in a
 * prompt or put in the caller's error string.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <thread>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/base/log.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/settings.h"

namespace {

constexpr char kStartComment[] =
    "src/src/oxaON_Tools"
    "Saved OXA Document" __DATE__;

// Changes the model it is given: each call adds a revision and replaces the notes and application
// texts. The default layer and group are added only to empty tables, before Polish runs over the
// result.
void prepareTables(ONX_Model& model) {
  ON_3dmProperties& properties = model.m_properties;
  properties.m_revision_history.NewRevision();
  properties.m_notes = u"This file was made with the OXA Save Method.";
  properties.m_application_name = u"oxa";
  properties.m_application_url = toWide(kWebAddress.value());
  properties.m_application_details = u"implant planning data.";
  if (model.m_layer_table.empty()) model.AddLayer(u"Default");
  if (model.m_group_table.empty()) {
    model.m_group_table.emplace_back().m_group_name = u"Default group";
  }
  model.Polish();
}

bool livesInVolumeFile(const ONX_Model_Object& record) {
  const CaseObject* object = CaseObject::of(record.m_object.get());
  return object && object->livesInVolumeFile();
}

// A network drive may be back after a moment.
std::unique_ptr<ON_BinaryFile> openWithRetry(const QString& path) {
  const auto open = [&] {
    return std::make_unique<ON_BinaryFile>(toPath(path), ON_BinaryFile::Mode::write3dm);
  };
  // The second attempt is returned whether or not it opened, so the caller has to ask IsOpen. The
  // wait blocks the calling thread for two seconds.
  if (auto file = open(); file->IsOpen()) return file;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return open();
}

// A full disk or a lost share opens the file and fails on writing; a folder or file that may not be
// written to fails the opening, and is not to be taken for either.
bool isReadOnlyTarget(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const auto refused = [](const QByteArray& name) {
    // errno means something only after access has failed, hence the order. Other errors, such as
    // ENOENT for a missing folder, do not count as read-only.
    return ::access(name.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
  };
  return refused(folder) || (QFileInfo::exists(path) && refused(file));
}

// The result is false in every case, so a caller can return it directly or put it behind ||.
bool reportFailure(UserPrompts& prompts, const QString& text, const std::string& reason) {
  prompts.show(
      {.text = text,
       .title = QCoreApplication::translate("DO_NOT_TRANSLATE_Message", "Tarvelune warning"),
       .icon = QMessageBox::Critical,
       .informativeText = QString::fromStdString(reason)});
  return false;
}

bool writeAndCommit(ONX_Model& model, ON_BinaryFile& file, const char* writer) try {
  // Commit runs only after a successful Write. An exception from either is logged and handed to
  // the file, from whose Error the callers take their reason.
  return model.Write(file, kStartComment) && file.Commit();
} catch (const std::exception& exception) {
  logfile::diagnostics() << writer << "::caught an exception=" << exception.what() << '\n';
  return file.Fail(exception.what());
}

}  // namespace

bool oxaDocument::Read(ON_BinaryArchive& archive, ON_TextLog* log) {
  oxaDataLib* given = archive.Context<oxaDataLib>();
  // A library that the caller has set is kept; otherwise this document serves for the length of
  // the read. The earlier value goes back afterwards, even if it was null.
  archive.SetContext<oxaDataLib>(given ? given : this);
  // The old index belongs to the layers held before the read. restoreVersionState picks a new one
  // from the layers.
  currentVersion = -1;
  const bool read = ONX_Model::Read(archive, log);
  archive.SetContext(given);
  return read;
}

bool oxaDocument::writeSideFiles(const QString& geometryPath, QString* error) {
  linkMeshes();
  return oxaDataLib::writeSideFiles(geometryPath, error);
}

std::vector<oxaPolyData*> oxaDocument::versionedMeshes() const {
  std::vector<oxaPolyData*> meshes;
  for (const ONX_Model_Object& record : m_object_table) {
    oxaPolyData* body = bodyMeshOf(record.m_object.get());
    // A record that is itself a mesh counts in whatever version it lies; a body belonging to
    // another object counts only if that object is in the current version.
    if (body && (body == record.m_object.get() || isIn(Scope::CurrentVersion, record))) {
      meshes.push_back(body);
    }
  }
  return meshes;
}

int oxaDocument::minimumObjectRecordVersion() const {
  int lowest = INT_MAX;
  for (const oxaPolyData* mesh : versionedMeshes())
    lowest = std::min(lowest, mesh->loadedVersion());
  // Raises anything older to kInlineVersion, so that the equality test in writeGeometryFile
  // catches those too. Without meshes the result is INT_MAX, which leads to the current layout.
  return std::max(lowest, oxaPolyData::kInlineVersion);
}

bool oxaDocument::hasObjectBelowVersion5() const {
  return std::ranges::any_of(versionedMeshes(),
                             [](const oxaPolyData* mesh) { return mesh->writeVersion() < 5; });
}

bool oxaDocument::writeGeometryFile(const QString& path, UserPrompts& prompts,
                                    bool keepCurrentLayout, bool forceOlderLayout) {
  const auto file = openWithRetry(path);
  if (!file->IsOpen()) {
    const QString text =
        isReadOnlyTarget(path)
            ? QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                          "Critical error:File write to '%1' failed. (The folder "
                                          "or the file is read-only.)")
            : QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                          "Critical error:File write to '%1' failed. (Probably "
                                          "disk full or NAS disconnected?).");
    return reportFailure(prompts, text.arg(path), file->Error());
  }

  // Reached only with an open file, so a failed opening adds no revision and calls no beforeWrite
  // hook.
  prepareTables(*this);
  for (CaseObject* object : objectsOf<CaseObject>(Scope::CurrentVersion)) object->beforeWrite();
  // forceOlderLayout wins over keepCurrentLayout. With neither set, a single mesh loaded at
  // kInlineVersion or below puts all versioned meshes into the older layout.
  const bool older = forceOlderLayout || (!keepCurrentLayout && minimumObjectRecordVersion() ==
                                                                    oxaPolyData::kInlineVersion);
  for (oxaPolyData* mesh : versionedMeshes()) {
    mesh->setWriteVersion(older ? oxaPolyData::kInlineVersion : oxaPolyData::kCurrentVersion);
    if (!mesh->getMesh()) mesh->linkToLibrary(*this);
  }

  // Volume objects are dropped from a copy, so the document keeps its records. The copy is a plain
  // ONX_Model without the library part, which is why the context points to this document.
  ONX_Model content = *this;
  std::erase_if(content.m_object_table, livesInVolumeFile);
  file->SetContext<oxaDataLib>(this);
  return writeAndCommit(content, *file, "writeGeometryFile") ||
         reportFailure(prompts,
                       QCoreApplication::translate("DO_NOT_TRANSLATE_Message",
                                                   "Critical error: Local file write failed."),
                       file->Error());
}

bool writeVolumes(std::span<ON_Object* const> volumes, const ON_Layer& layer, const QString& path,
                  QString* error, const std::function<void(ON_BinaryArchive&)>& prepare) {
  ONX_Model model;
  model.m_layer_table.push_back(layer);
  // Each pointer is dereferenced, so none may be null.
  for (ON_Object* volume : volumes) model.AddObject(ON_Borrow(*volume));
  prepareTables(model);

  ON_BinaryFile file(toPath(path), ON_BinaryFile::Mode::write3dm);
  // The hook runs before the file is known to be open, so it is called for a failed opening too.
  if (prepare) prepare(file);
  if (file.IsOpen() && writeAndCommit(model, file, "writeVolumes")) return true;
  if (error) *error = path + ": " + QString::fromStdString(file.Error());
  return false;
}
