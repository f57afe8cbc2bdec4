/*
 * Writes and reads an object as one class chunk that holds the class id, the object's own fields,
 * its user data records and an end mark, in that order. Reading looks the id up among the
 * registered classes, creates the object and lets it read its fields before its user data is
 * attached. Unknown classes are treated in two ways: an unknown user data record is skipped and
 * its owner kept, while an unknown object is counted in `m_unregistered` and comes back as null
 * without failing the read.
 */
#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"

namespace {

std::string nameOf(const ON_Object& object) { return object.ClassId().ClassName(); }

// Header and payload are separate chunks, so a reader that lacks the class can step over the
// payload once it has read the header.
bool writeUserDataItem(ON_BinaryArchive& archive, const ON_UserData& data) {
  const auto header = [&] {
    return archive.WriteFields(data.ClassId().Uuid(), data.m_userdata_uuid,
                               data.m_userdata_copycount, data.m_userdata_xform,
                               data.m_application_uuid, false, chunk::kWrittenVersion,
                               chunk::kWrittenRelease);
  };
  return archive.WriteChunk(chunk::kUserData, [&] {
    return archive.WriteVersion(2, 2) && archive.WriteChunk(chunk::kUserDataHeader, header) &&
           archive.WriteChunk(chunk::kAnonymous, [&] { return data.Write(archive); });
  });
}

struct UserDataHeader {
  ON_UUID classUuid;
  ON_UUID id;
  std::int32_t copyCount = 0;
  ON_Xform xform;
  /// The payload keeps the chunk form of the file that it was first written to.
  std::int32_t fileVersion = 0;
};

bool readUserDataHeader(ON_BinaryArchive& archive, UserDataHeader& header) {
  int minor = 0;
  header.fileVersion = archive.FileVersion();
  return archive.ReadVersion(2, 2, minor) && archive.ReadChunk(chunk::kUserDataHeader, [&] {
    if (!archive.ReadFields(header.classUuid, header.id, header.copyCount, header.xform)) {
      return false;
    }
    // Records below minor version 2 end at the transform and keep the version of the file being
    // read.
    return minor < 2 ||
           (archive.IgnoreFields<ON_UUID, bool>() && archive.ReadInt(header.fileVersion));
  });
}

bool readUserDataItem(ON_BinaryArchive& archive, ON_Object& owner) {
  UserDataHeader header;
  if (!readUserDataHeader(archive, header)) return false;
  const ON_ClassId* id = ON_ClassId::Find(header.classUuid);
  if (!id || !id->IsDerivedFrom(ON_UserData::classId)) return archive.SkipChunk(chunk::kAnonymous);

  std::unique_ptr<ON_UserData> data(ON_UserData::Cast(id->Create().release()));
  if (!data) return archive.SkipChunk(chunk::kAnonymous);
  data->m_userdata_uuid = header.id;
  data->m_userdata_copycount = header.copyCount;
  data->m_userdata_xform = header.xform;

  const bool read = archive.ReadChunk(chunk::kAnonymous, [&] {
    const int fileVersion = archive.FileVersion();
    // The payload is read under its own file version. The outer version is put back even if that
    // read fails, as the chunks that follow belong to the outer file.
    archive.SetFileVersion(header.fileVersion);
    const bool payloadRead = data->Read(archive);
    archive.SetFileVersion(fileVersion);
    return payloadRead;
  });
  // User data holds names and placements: an object without it would look right and be wrong.
  if (!read) return archive.Fail(nameOf(*data) + " could not be read");
  // `AttachUserData` refuses an id that is already attached, so the owner's existing record is
  // removed first and the later one wins.
  owner.DetachUserData(header.id);
  owner.AttachUserData(std::move(data));
  return true;
}

bool readClassUuid(ON_BinaryArchive& archive, ON_UUID& uuid) {
  return archive.ReadChunk(chunk::kClassUuid, [&] { return archive.ReadUuid(uuid); });
}

bool readClassContent(ON_BinaryArchive& archive, ON_Object& object) {
  if (!archive.ReadChunk(chunk::kClassData, [&] { return object.Read(archive); })) {
    return archive.Fail(nameOf(object) + " could not be read");
  }
  return archive.ReadUserData(object);
}

}  // namespace

bool ON_BinaryArchive::WriteUserData(const ON_Object& owner) {
  for (const auto& data : owner.UserData()) {
    if (data->Archive() && !writeUserDataItem(*this, *data)) return false;
  }
  // The end mark is written even without user data, because `ReadUserData` loops until a chunk of
  // another kind and then skips this one.
  return WriteShortChunk(chunk::kClassEnd);
}

bool ON_BinaryArchive::ReadUserData(ON_Object& owner) {
  while (PeekChunkCode() == chunk::kUserData) {
    if (!ReadChunk(chunk::kUserData, [&] { return readUserDataItem(*this, owner); })) return false;
  }
  return SkipChunk(chunk::kClassEnd);
}

bool ON_BinaryArchive::WriteObject(const ON_Object& object) {
  const bool written = WriteChunk(chunk::kClass, [&] {
    return WriteChunk(chunk::kClassUuid, [&] { return WriteUuid(object.ClassId().Uuid()); }) &&
           WriteChunk(chunk::kClassData, [&] { return object.Write(*this); }) &&
           WriteUserData(object);
  });
  return written || Fail(nameOf(object) + " could not be written");
}

bool ON_BinaryArchive::ReadObject(std::unique_ptr<ON_Object>& object) {
  object.reset();
  const bool read = ReadChunk(chunk::kClass, [&] {
    ON_UUID uuid;
    if (!readClassUuid(*this, uuid)) return false;
    if (const ON_ClassId* id = ON_ClassId::Find(uuid)) object = id->Create();
    // Nested `ReadObject` calls raise the same counter. If it goes from 0 to 1 while the content
    // is read, this object is dropped too, yet the read succeeds.
    const std::size_t unregistered = m_unregistered;
    if (!object) {
      ++m_unregistered;
      SkipRestOfChunk();
      return true;
    }
    if (!readClassContent(*this, *object)) return false;
    // An object with parts of unknown classes is as unknown as they are.
    if (m_unregistered != unregistered) object.reset();
    return true;
  });
  if (!read) object.reset();
  return read;
}

bool ON_BinaryArchive::ReadObject(ON_Object& object) {
  return ReadChunk(chunk::kClass, [&] {
    ON_UUID uuid;
    if (!readClassUuid(*this, uuid)) return false;
    // The caller's object fixes the class, so the ids must be equal; a record of a derived class
    // is refused too.
    if (uuid != object.ClassId().Uuid()) return Fail("the record is no " + nameOf(object));
    return readClassContent(*this, object);
  });
}
