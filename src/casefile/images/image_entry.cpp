/*
 * Keeps the raw bytes of an attached file, stores them in a record and hands them to picture
 * readers. Those readers want a file on disk, so the bytes go to a temporary copy, are read from
 * there, and the copy is removed at once. The extension decides the type on loading, and the type
 * decides the extension of the copy.
 */
#include "casefile/images/image_entry.h"

#include <vtkImageData.h>

#include <QFile>

#include "casefile/images/image_files.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/binary_archive.h"
#include "support/files/platform.h"

ON_OBJECT_IMPLEMENT(oxa2DImageData, ON_Geometry, "C815D588-EF27-423C-B9B4-3B7B05FEEA70");

namespace {

// The first row that fits holds, in both directions: a spreadsheet is loaded as an office document.
constexpr std::pair<const char*, EntryType> kExtensions[] = {{".dcm", EntryType::Dicom},
                                                             {".dicm", EntryType::Dicom},
                                                             {".png", EntryType::Png},
                                                             {".jpg", EntryType::Jpeg},
                                                             {".jpeg", EntryType::Jpeg},
                                                             {".pdf", EntryType::Pdf},
                                                             {".doc", EntryType::OfficeDocument},
                                                             {".docx", EntryType::OfficeDocument},
                                                             {".xls", EntryType::OfficeDocument},
                                                             {".xlsx", EntryType::OfficeDocument},
                                                             {".xls", EntryType::Spreadsheet}};

EntryType typeOfFile(const QString& path) {
  for (const auto& [extension, type] : kExtensions) {
    if (path.endsWith(extension, Qt::CaseInsensitive)) return type;
  }
  return EntryType::OtherFile;
}

// The opposite way: a file loaded as "scan.JPEG" gets a copy that ends in ".jpg". The lower-case
// extension matters, since `readImageFile` compares it with case.
const char* extensionOf(EntryType wanted) {
  for (const auto& [extension, type] : kExtensions) {
    if (type == wanted) return extension;
  }
  return ".blob";
}

}  // namespace

bool oxa2DImageData::Write(ON_BinaryArchive& archive) const {
  return archive.WriteFields(kRecordVersion, m_sourcePath, m_parameter) &&
         archive.WriteCompressedBuffer(m_bytes.data(), m_bytes.size()) &&
         archive.WriteFields(type, storage);
}

bool oxa2DImageData::Read(ON_BinaryArchive& archive) {
  m_image.reset();
  // The order is that of `Write`. A record before version 2 ends after the bytes, so type and
  // storage are read only from later ones.
  return readRecordVersion(archive) && archive.ReadFields(m_sourcePath, m_parameter) &&
         archive.ReadCompressedBuffer(m_bytes) &&
         (recordVersion < 2 || archive.ReadFields(type, storage));
}

bool oxa2DImageData::loadFile(const QString& path) {
  m_sourcePath = toWide(path);
  m_bytes.clear();
  m_image.reset();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
  m_bytes.resize(file.size());
  // A short read leaves no bytes, so that a part of a file is not taken for the whole.
  if (file.read(m_bytes.data(), file.size()) != file.size()) {
    m_bytes.clear();
    return false;
  }
  type = typeOfFile(path);
  return true;
}

QString oxa2DImageData::writeTempFile() const {
  if (m_bytes.empty()) return {};
  // The name depends only on id and type, so two copies of one entry share a path: remove one
  // before making the next.
  const QString path = getTempFolder() + '/' + toQString(id) + extensionOf(type);
  QFile file(path);
  const auto size = static_cast<qint64>(m_bytes.size());
  // The flush brings a write error to light before the path is handed out.
  if (file.open(QIODevice::WriteOnly) && file.write(m_bytes.data(), size) == size && file.flush()) {
    return path;
  }
  file.remove();
  return {};
}

vtkSmartPointer<vtkImageData> oxa2DImageData::getImageData() const {
  const QString path = writeTempFile();
  if (path.isEmpty()) return nullptr;
  const vtkSmartPointer<vtkImageData> image = readImageFile(path);
  QFile::remove(path);
  return image;
}
