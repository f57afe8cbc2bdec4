/*
 * Stores and restores a mesh entry as a versioned record: a head of plain fields, then for a mesh
 * its scrambled, compressed bytes. Reading follows the order of writing and fills in what older
 * records lack.
 */
#include "casefile/library/library_entry.h"

#include "casefile/meshes/mesh_content.h"
#include "casefile/objects/case_object.h"
#include "casefile/texts/scrambler.h"
#include "kernel/archive/binary_archive.h"

ON_OBJECT_IMPLEMENT(oxaDataLibObject, ON_Geometry, "11C69803-8FDC-4b63-AF69-2FAC7C997A54");

bool oxaDataLibObject::Write(ON_BinaryArchive& archive) const {
  const std::array<std::int32_t, 2> reserved{};
  if (!archive.WriteFields(kRecordVersion, id, type, crc, storage, reserved)) return false;
  if (type != EntryType::Mesh) return true;

  // An entry without a mesh stores an empty buffer, which `Read` accepts as such; a mesh that
  // yields no bytes is an error.
  std::string bytes = mesh ? meshToBytes(*mesh) : std::string();
  if (mesh && bytes.empty()) return archive.Fail("a mesh could not be stored");
  scrambleBuffer(bytes);
  return archive.WriteCompressedBuffer(bytes.data(), bytes.size());
}

bool oxaDataLibObject::readRecordVersion(ON_BinaryArchive& archive) {
  return archive.ReadInt(recordVersion) &&
         (recordVersion <= kRecordVersion || refuseNewerRecord(archive));
}

bool oxaDataLibObject::Read(ON_BinaryArchive& archive) {
  mesh = nullptr;
  if (!readRecordVersion(archive) || !archive.ReadFields(id, type, crc)) return false;
  if (recordVersion >= 2 &&
      !(archive.ReadFields(storage) && archive.IgnoreFields<std::int32_t, std::int32_t>())) {
    return false;
  }
  // Negative numbers become None; unknown higher ones are kept.
  type = std::max(type, EntryType::None);
  storage = std::max(storage, EntryStorage::None);
  if (type != EntryType::Mesh) return true;

  std::string bytes;
  if (!archive.ReadCompressedBuffer(bytes)) return false;
  if (bytes.empty()) return true;
  scrambleBuffer(bytes);
  mesh = meshFromBytes(bytes);
  if (!mesh) return archive.Fail("a mesh is damaged, or was stored under another key");
  // A record without a checksum gets one here, so that `addPolyData` can find the mesh.
  if (crc == 0) crc = polyDataCrc(mesh);
  return true;
}
