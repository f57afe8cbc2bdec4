/*
 * Holds the entries of a case and finds them by uuid or by key. A mesh that comes in is compared
 * with those already held, so equal content ends up in one entry with one id. A key that is not
 * known yet can have its mesh built on demand, which then passes through the same adding step. The
 * storage mark set on the way decides which entries get a side file.
 */
#include "casefile/library/data_library.h"

#include <vtkImageData.h>

#include <QFileInfo>

#include "casefile/images/image_entry.h"
#include "casefile/meshes/mesh_content.h"
#include "casefile/meshes/resource_models.h"

namespace {

using Entries = std::vector<std::shared_ptr<oxaDataLibObject>>;

// The checksum only picks the candidates: a flipped or trimmed mesh has that of its original.
oxaDataLibObject* findEqual(const Entries& entries, vtkPolyData& mesh, std::uint32_t crc) {
  // Meshes without points all have this checksum, so each gets an entry of its own.
  if (crc == kEmptyMeshCrc) return nullptr;
  for (const auto& entry : entries) {
    if (entry->crc == crc && entry->mesh && haveSameContent(*entry->mesh, mesh)) return entry.get();
  }
  return nullptr;
}

}  // namespace

oxaReference oxaDataLib::addPolyData(vtkPolyData* mesh, const QString& key) {
  oxaReference reference{.key = key};
  if (!mesh) return reference;

  const std::uint32_t crc = polyDataCrc(mesh);
  oxaDataLibObject* entry = findEqual(m_entries, *mesh, crc);
  if (!entry) {
    entry = m_entries.emplace_back(std::make_shared<oxaDataLibObject>()).get();
    entry->type = EntryType::Mesh;
    entry->mesh = mesh;
    entry->crc = crc;
    entry->storage =
        reference.namesCatalogueBody() ? EntryStorage::Catalogue : EntryStorage::Resource;
  }
  // Nothing could rebuild the mesh for a holder without a key, whoever added it first.
  if (key.isEmpty()) {
    // This also changes an entry that was first added with a key. Adding the mesh again under a
    // key does not take the mark back.
    entry->storage = EntryStorage::SideFile;
  } else {
    m_keys.try_emplace(key, entry->id);
  }
  reference.uuid = entry->id;
  return reference;
}

vtkSmartPointer<vtkPolyData> oxaDataLib::buildMesh(const QString& key) const {
  // Empty parts count: "a;;c;d;e" still has five. Any other number of parts makes the whole key
  // the name of a resource.
  const QStringList parts = key.split(';');
  if (parts.size() == 5 && readCatalogueMesh) {
    return readCatalogueMesh({parts[0], parts[1], parts[2], parts[3], parts[4]});
  }
  return readResourceMesh(key);
}

vtkSmartPointer<vtkPolyData> oxaDataLib::getPolyData(const oxaReference& reference) {
  const oxaDataLibObject* entry = findEntry(reference);
  // A uuid that is not found gives null even if there is a key; only a reference without a uuid
  // may build. The new mesh is entered under its key, so the next call finds it.
  if (!entry && reference.uuid.isNil() && !reference.key.isEmpty()) {
    entry = findEntry(addPolyData(buildMesh(reference.key), reference.key));
  }
  return entry ? entry->mesh : nullptr;
}

bool oxaDataLib::setCatalogueStorage(const oxaReference& reference) {
  oxaDataLibObject* entry = findEntry(reference);
  if (entry) entry->storage = EntryStorage::Catalogue;
  return entry != nullptr;
}

oxaReference oxaDataLib::addImageFile(const QString& path) {
  oxaReference reference{.key = QFileInfo(path).fileName()};
  auto entry = std::make_shared<oxa2DImageData>();
  if (entry->loadFile(path)) {
    // The name is not entered in `m_keys`, so only the uuid leads to the file, and two files of
    // the same name stay apart.
    reference.uuid = entry->id;
    m_entries.push_back(std::move(entry));
  }
  return reference;
}

vtkSmartPointer<vtkImageData> oxaDataLib::getImageData(const oxaReference& reference) const {
  const oxa2DImageData* entry = oxa2DImageData::Cast(findEntry(reference));
  return entry ? entry->getImageData() : nullptr;
}

oxaDataLibObject* oxaDataLib::findEntry(const oxaReference& reference) const {
  ON_UUID id = reference.uuid;
  // The key counts only where the uuid is nil.
  if (const auto known = m_keys.find(reference.key); id.isNil() && known != m_keys.end()) {
    id = known->second;
  }
  const auto found = std::ranges::find(m_entries, id, &oxaDataLibObject::id);
  return id.isNil() || found == m_entries.end() ? nullptr : found->get();
}

EntryType oxaDataLib::getEntryType(const oxaReference& reference) const {
  const oxaDataLibObject* entry = findEntry(reference);
  return entry ? entry->type : EntryType::None;
}

void oxaDataLib::adoptEntry(const oxaDataLib& source, const oxaReference& reference) {
  const auto found = std::ranges::find(source.m_entries, reference.uuid, &oxaDataLibObject::id);
  // Both libraries then hold the same object, so a change of its storage shows in both. The key is
  // not carried over.
  if (found != source.m_entries.end() && !findEntry(reference)) m_entries.push_back(*found);
}

int oxaDataLib::removeUnusedEntries(const std::set<ON_UUID>& inUse) {
  // The keys must go too. A key left behind would lead to no entry, and `try_emplace` would not
  // replace it, so `getPolyData` would build that mesh anew on each call.
  std::erase_if(m_keys, [&](const auto& pair) { return !inUse.contains(pair.second); });
  return std::erase_if(m_entries, [&](const auto& entry) { return !inUse.contains(entry->id); });
}

// Any value counts, even an empty one.
bool isOlderLayoutForced() { return qEnvironmentVariableIsSet("TARVELUNE_VERSION24"); }
