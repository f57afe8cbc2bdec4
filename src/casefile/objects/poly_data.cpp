/*
 * Keeps a mesh together with its identity, times and library reference, and stores it either
 * inside the record or as a reference. Mesh changes pass through replaceMesh, which tells the
 * display, except in assignment, where the display is dropped first. linkToLibrary makes object
 * and library share one mesh; versionToWrite relies on that link to choose the record form. Read
 * undoes Write field by field and links to the library last.
 */
#include "casefile/objects/poly_data.h"

#include <QDateTime>
#include <atomic>

#include "casefile/library/data_library.h"
#include "casefile/library/library_entry.h"
#include "casefile/meshes/mesh_content.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/base/log.h"

ON_OBJECT_IMPLEMENT(oxaPolyData, ON_Geometry, "b646be29-4d68-4928-8e16-958de88ae80c");

namespace {

// The clock, but later on every call: the order of activation is decided by it.
std::int64_t nextTime() {
  static std::atomic<std::int64_t> last = 0;
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (std::int64_t known = last; known < now - 1 && !last.compare_exchange_weak(known, now - 1);) {
  }
  return ++last;
}

}  // namespace

oxaPolyData::oxaPolyData() : m_creationTime(nextTime()), m_activationTime(m_creationTime) {
  setIntAttribute(this, 0, "useScale");
}

oxaPolyData& oxaPolyData::operator=(const oxaPolyData& source) {
  if (this == &source) return *this;
  // The display belongs to the old mesh and goes first, so m_mesh can be set below without a
  // notification.
  m_display.reset();
  m_uuid = ON_CreateUuid();
  m_creationTime = m_activationTime = nextTime();
  m_mesh = source.m_mesh;
  m_libraryReference = source.m_libraryReference;
  // The setter is used because it also updates the attribute that mirrors the reference.
  setTextureReference(source.m_textureReference);
  m_writeVersion = source.m_writeVersion;
  return *this;
}

oxaPolyData::~oxaPolyData() = default;

vtkPolyData* oxaPolyData::getMesh() const { return m_mesh; }

void oxaPolyData::replaceMesh(vtkPolyData* mesh) {
  if (m_mesh == mesh) return;
  m_mesh = mesh;
  if (m_display) m_display->meshChanged();
}

void oxaPolyData::setPolyData(vtkPolyData* mesh, const QString& key) {
  // Replaces the whole reference, so an earlier library uuid does not stay attached to a different
  // mesh.
  if (mesh) m_libraryReference = {.key = key};
  replaceMesh(mesh);
}

// The entry must hold the very same mesh object, not an equal one. It must also be stored as a
// side file or the reference must have a key; otherwise linkToLibrary enters the mesh again.
bool oxaPolyData::isLinkedTo(const oxaDataLib& library) const {
  const oxaDataLibObject* entry = library.findEntry({m_libraryReference.uuid});
  return entry && entry->mesh == m_mesh &&
         (entry->storage == EntryStorage::SideFile || !m_libraryReference.key.isEmpty());
}

void oxaPolyData::linkToLibrary(oxaDataLib& library) {
  // A missing mesh is fetched before the link is tested, since the test compares mesh pointers.
  if (!m_mesh) replaceMesh(library.getPolyData(m_libraryReference));
  if (!m_mesh || isLinkedTo(library)) return;
  m_libraryReference = library.addPolyData(m_mesh, m_libraryReference.key);
  if (m_libraryReference.namesCatalogueBody()) library.setCatalogueStorage(m_libraryReference);
  // The library's mesh for the new reference is taken over, so that both hold the same object.
  replaceMesh(library.getPolyData(m_libraryReference));
}

void oxaPolyData::setTextureReference(const oxaReference& reference) {
  m_textureReference = reference;
  // A nil reference is written as an empty text, not as a uuid of zeros.
  setAttribute(this, reference.uuid.isNil() ? QString() : toQString(reference.uuid),
               "textureRefUUID");
}

void oxaPolyData::setColor(ON_Color color) {
  m_color = color;
  m_colorSet = true;
  if (m_display) m_display->colorChanged();
}

void oxaPolyData::setColor(double red, double green, double blue) {
  setColor(ON_Color::FromFractions(red, green, blue));
}

void oxaPolyData::touch() { m_activationTime = nextTime(); }

bool oxaPolyData::renewIds() {
  m_uuid = ON_CreateUuid();
  return true;
}

bool oxaPolyData::IsValid(ON_TextLog* log) const {
  return m_mesh || ON_Invalid(log, "A mesh object has no mesh.");
}

ON_BoundingBox oxaPolyData::GetBBox() const {
  // A mesh with points but no polygons gives the default box too.
  if (!m_mesh || m_mesh->GetNumberOfPoints() == 0 || m_mesh->GetNumberOfPolys() == 0) return {};
  const double* bounds = m_mesh->GetBounds();
  // VTK orders bounds as min and max per axis, so the even places form the lower corner and the
  // odd ones the upper.
  return {{bounds[0], bounds[2], bounds[4]}, {bounds[1], bounds[3], bounds[5]}};
}

int oxaPolyData::versionToWrite(const oxaDataLib* library) const {
  if (isOlderLayoutForced()) {
    logfile::diagnostics() << "oxaPolyData::Env-forced rite using Version 24\n";
    return kInlineVersion;
  }
  // A mesh known by a key does not count as having a side file, so it is written into the record.
  // A write version of 4 or less also forces the inline form, even without a mesh.
  const bool hasSideFile = library && m_libraryReference.key.isEmpty() && isLinkedTo(*library);
  // Without a mesh the reference is all that there is to keep.
  const bool refers = m_writeVersion > kInlineVersion && (hasSideFile || !m_mesh);
  return refers ? kCurrentVersion : kInlineVersion;
}

bool oxaPolyData::writeMesh(ON_BinaryArchive& archive) const {
  if (!m_mesh) logfile::diagnostics() << "oops polydata not valid, internal pointer is zero!\n";
  const std::string bytes = m_mesh ? meshToBytes(*m_mesh) : std::string();
  // An empty buffer is read back as "no mesh", so a real mesh that yields no bytes has to fail
  // here instead of vanishing silently.
  if (m_mesh && bytes.empty()) return archive.Fail("a mesh could not be stored");
  return archive.WriteCompressedBuffer(bytes.data(), bytes.size());
}

// The bool stands in the place of the mesh in the referring form, and Read skips it there. With a
// key the uuid is stored as nil, because the key alone makes up the reference when read.
bool oxaPolyData::Write(ON_BinaryArchive& archive) const {
  const std::int32_t version = versionToWrite(archive.Context<oxaDataLib>());
  const bool reserved = false;
  const auto& [uuid, key] = m_libraryReference;
  return archive.WriteInt(version) &&
         (version == kInlineVersion ? writeMesh(archive) : archive.WriteBool(reserved)) &&
         archive.WriteFields(m_uuid, m_creationTime, m_activationTime, m_color) &&
         (version == kInlineVersion ||
          archive.WriteFields(key.isEmpty() ? uuid : ON_nil_uuid, toWide(key)));
}

bool oxaPolyData::readMesh(ON_BinaryArchive& archive) {
  std::string bytes;
  if (!archive.ReadCompressedBuffer(bytes)) return false;
  if (bytes.empty()) {
    logfile::diagnostics() << "uups polydata has size 0 in safe file!\n";
    return true;
  }
  replaceMesh(meshFromBytes(bytes));
  return m_mesh || archive.Fail("error reading polydata!");
}

bool oxaPolyData::Read(ON_BinaryArchive& archive) {
  // Clears what an earlier state left, since fields that an older record lacks are not overwritten
  // below.
  RemoveUserStrings();
  replaceMesh(nullptr);
  m_libraryReference = {};

  std::uint32_t version = 0;
  if (!archive.ReadFields(version)) return false;
  if (version > kCurrentVersion) return refuseNewerRecord(archive);
  m_loadedVersion = version;

  // Reads fields only if the record is new enough to have them. A version 3 record yields the id
  // and both times but leaves colour and reference as they were. The chain below follows the file
  // order and stops at the first failure.
  const auto since = [&](std::uint32_t first, auto&... fields) {
    return version < first || archive.ReadFields(fields...);
  };
  ON_wString key;
  if (!(version <= kInlineVersion ? readMesh(archive) : archive.IgnoreFields<bool>()) ||
      !since(2, m_uuid) || !since(3, m_creationTime, m_activationTime) || !since(4, m_color) ||
      !since(5, m_libraryReference.uuid) || !since(6, key)) {
    return false;
  }
  if (!key.empty()) m_libraryReference = {.key = toQString(key)};

  // A time from a clock that ran ahead would keep the object the latest for good.
  const std::int64_t now = nextTime();
  m_creationTime = std::min(m_creationTime, now);
  m_activationTime = std::min(m_activationTime, now);

  // Comes last because it needs the complete reference: a record of version 5 or 6 carries no mesh
  // and gets it here. Without a library the object is still read, with its reference but no mesh.
  if (auto* library = archive.Context<oxaDataLib>()) linkToLibrary(*library);
  return true;
}
