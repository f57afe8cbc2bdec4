/*
 * Moves the entries marked for side files between the library and the folder of the geometry file,
 * one model file for each entry. Reading takes in the files whose ids are not in the library yet;
 * writing skips files that are already there. The manifest describes the files as they are on
 * disk, so it has to be made after they are written. A failure is noted for its file and the loop
 * goes on.
 */
#include <tinyxml2.h>
#include <vtkSTLWriter.h>

#include <QDateTime>
#include <QDir>

#include "casefile/library/data_library.h"
#include "casefile/library/library_entry.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/model.h"
#include "kernel/base/log.h"
#include "support/files/files.h"

namespace {

QString sideFileName(const oxaDataLibObject& entry) {
  return QString("%1-sgeo.oxa").arg(toQString(entry.id));
}

// For "/cases/a/geometry.oxa" this is a file in "/cases/a".
QFileInfo sideFileOf(const oxaDataLibObject& entry, const QString& geometryPath) {
  return {QFileInfo(geometryPath).dir(), sideFileName(entry)};
}

// Returns false in each case, so that a caller can note the failure and set its result in one
// step.
bool noteFailure(QString* error, const QFileInfo& file, const ON_ErrorLog& log) {
  if (error) *error += file.filePath() + ": " + QString::fromStdString(log.text());
  return false;
}

std::shared_ptr<oxaDataLibObject> readSideFile(const QFileInfo& file, ON_TextLog& log) {
  ONX_Model model;
  if (!model.Read(toPath(file.filePath()), &log)) return nullptr;
  // Not `Cast`, which does not know an image for an entry.
  const auto entry =
      model.m_object_table.size() == 1
          ? std::dynamic_pointer_cast<oxaDataLibObject>(model.m_object_table.front().m_object)
          : nullptr;
  if (!entry) {
    log.PrintLine("this is no side file of a case");
    return nullptr;
  }
  const ON_UUID named = ON_UuidFromString(file.fileName().toStdString());
  // The name wins over the id in the record. A name that does not begin with a uuid leaves the
  // entry the id it has.
  if (!named.isNil()) entry->id = named;
  return entry;
}

bool writeSideFile(const oxaDataLibObject& entry, const QFileInfo& file, ON_TextLog& log) {
  ONX_Model model;
  model.AddObject(ON_Borrow(const_cast<oxaDataLibObject&>(entry)));
  return model.Write(toPath(file.filePath()), {}, &log);
}

// Writes a copy for debugging, and only while logging is on. An entry without a mesh, such as a
// picture, is passed over.
void dumpAsStl(vtkPolyData* mesh, const QFileInfo& sideFile) {
  if (!mesh || !logfile::isLogging()) return;
  const std::filesystem::path path = logfile::debugPath(sideFile.fileName().toStdString() + ".stl");
  if (path.empty()) return;
  vtkNew<vtkSTLWriter> writer;
  writer->SetInputData(mesh);
  writer->SetFileTypeToBinary();
  writer->SetFileName(path.c_str());
  writer->Write();
}

}  // namespace

// The pointers are borrowed from `m_entries` and hold only as long as their entries stay there.
std::vector<const oxaDataLibObject*> oxaDataLib::storedEntries() const {
  std::vector<const oxaDataLibObject*> stored;
  for (const auto& entry : m_entries) {
    if (entry->storage == EntryStorage::SideFile) stored.push_back(entry.get());
  }
  return stored;
}

bool oxaDataLib::readSideFiles(const QString& path, QString* error) {
  // To QDir an empty path is the working folder, which may hold another patient's scans.
  if (path.isEmpty()) return true;
  const QFileInfo given(path);
  const QDir folder = given.isDir() ? QDir(path) : given.dir();

  bool allRead = true;
  for (const QFileInfo& file : folder.entryInfoList({"*-sgeo.oxa"}, QDir::Files, QDir::Name)) {
    ON_ErrorLog log;
    const auto entry = readSideFile(file, log);
    if (!entry) {
      allRead = noteFailure(error, file, log);
    } else if (!findEntry({entry->id})) {
      m_entries.push_back(entry);
      dumpAsStl(entry->mesh, file);
    }
  }
  return allRead;
}

bool oxaDataLib::writeSideFiles(const QString& geometryPath, QString* error) const {
  bool allWritten = true;
  for (const oxaDataLibObject* entry : storedEntries()) {
    const QFileInfo file = sideFileOf(*entry, geometryPath);
    // The content is not compared: a file that is there counts as current because a mesh in the
    // library must not change. An entry made in this run has the current record version, so it is
    // written only if its file is missing, empty or unreadable.
    const bool isCurrent = file.isFile() && file.isReadable() && file.size() > 0 &&
                           entry->recordVersion == oxaDataLibObject::kRecordVersion;
    ON_ErrorLog log;
    if (!isCurrent && !writeSideFile(*entry, file, log)) allWritten = noteFailure(error, file, log);
  }
  return allWritten;
}

QStringList oxaDataLib::getSideFileNames() const {
  QStringList names;
  if (isOlderLayoutForced()) return names;
  for (const oxaDataLibObject* entry : storedEntries()) names << sideFileName(*entry);
  return names;
}

QString oxaDataLib::writeManifest(const QString& geometryPath) const {
  tinyxml2::XMLPrinter xml;
  xml.OpenElement("Manifest");
  for (const oxaDataLibObject* entry : storedEntries()) {
    const QFileInfo file = sideFileOf(*entry, geometryPath);
    // A path seen for the first time gets a blank digest, whose empty MD5 forces the calculation
    // below.
    Digest& digest = m_digests[file.absoluteFilePath()];
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
    // Size and time stand in for the content: while both are unchanged, the file is not read
    // again.
    if (digest.md5.isEmpty() || digest.size != file.size() || digest.modified != modified) {
      digest = {file.size(), modified, md5OfFile(file.filePath())};
    }

    // The printer keeps the pointer until the element is closed.
    const std::string name = ON_UuidToString(entry->id);
    xml.OpenElement(name.c_str());
    if (entry->mesh) {
      // The explicit type picks one overload of PushAttribute; a qint64 or vtkIdType can be a
      // different type of the same width, for which the call would be ambiguous.
      xml.PushAttribute("NumPoly", std::int64_t{entry->mesh->GetNumberOfPolys()});
      xml.PushAttribute("NumVertices", std::int64_t{entry->mesh->GetNumberOfPoints()});
    }
    xml.PushAttribute("FileName", qUtf8Printable(file.fileName()));
    xml.PushAttribute("MD5", qUtf8Printable(digest.md5));
    // A file without a digest is listed with size 0 and is tried again by the next call.
    xml.PushAttribute("FileSize", std::int64_t{digest.md5.isEmpty() ? 0 : digest.size});
    xml.CloseElement();
  }
  xml.CloseElement();
  return xml.CStr();
}
