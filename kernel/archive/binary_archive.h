#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "kernel/archive/color.h"
#include "kernel/archive/object.h"

/// zlib's CRC-32 of `size` bytes, continued from `crc`.
std::uint32_t ON_CRC32(std::uint32_t crc, std::size_t size, const void* bytes);

/// A value whose bytes in memory are its stored form: fixed-width numbers, uuids, colours, points,
/// vectors, intervals, boxes, transformations and arrays of them.
template <class T>
concept ON_PlainField =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_array_v<T> &&
    !std::is_convertible_v<T, std::string_view> && !std::is_convertible_v<T, std::u16string_view>;

/// Reads or writes the fields, chunks and objects of a 3dm file, over storage that a subclass
/// provides (see `archive_storage.h`).
///
/// Every operation returns false on failure and leaves the reason in `Error()`. Nothing is read
/// past the end of the open chunk, and no count is believed beyond the bytes that are left in it.
class ON_BinaryArchive {
 public:
  using Body = std::function<bool()>;

  ON_BinaryArchive() = default;
  ON_BinaryArchive(const ON_BinaryArchive&) = delete;
  ON_BinaryArchive& operator=(const ON_BinaryArchive&) = delete;
  virtual ~ON_BinaryArchive() = default;

  /// The first reason given to `Fail` since the last `TakeError`.
  const std::string& Error() const { return m_error; }
  std::string TakeError();
  /// Notes why a record cannot be read or written, and returns false.
  bool Fail(std::string_view reason);

  /// Hands a service to the objects that are read or written, by its type. It is not owned.
  template <class Service>
  void SetContext(Service* service) {
    m_context[typeid(Service*)] = const_cast<std::remove_const_t<Service>*>(service);
  }
  /// Null if none of exactly that type was set.
  template <class Service>
  Service* Context() const {
    const auto found = m_context.find(typeid(Service*));
    return found == m_context.end() ? nullptr : static_cast<Service*>(found->second);
  }

  // Fields.

  /// Several fields in a row: plain fields, `bool`, `ON_String`, `ON_wString`, `ON_Plane`, and
  /// vectors of plain fields (stored with their count).
  bool WriteFields(const auto&... fields) { return (put(fields) && ...); }
  bool ReadFields(auto&... fields) { return (get(fields) && ...); }
  /// Reads fields of these types and drops them.
  template <class... Fields>
  bool IgnoreFields() {
    return ([this](Fields field) { return get(field); }({}) && ...);
  }

  bool WriteBool(bool value) { return put(value); }
  bool ReadBool(bool& value) { return get(value); }
  bool WriteInt(std::int32_t value) { return put(value); }
  bool ReadInt(std::int32_t& value) { return get(value); }
  bool WriteDouble(double value) { return put(value); }
  bool ReadDouble(double& value) { return get(value); }
  bool WriteUuid(const ON_UUID& value) { return put(value); }
  bool ReadUuid(ON_UUID& value) { return get(value); }
  bool WritePoint(const ON_3dPoint& value) { return put(value); }
  bool ReadPoint(ON_3dPoint& value) { return get(value); }
  bool WriteString(std::string_view text) { return put(text); }
  bool ReadString(ON_String& text) { return get(text); }
  bool WriteString(std::u16string_view text) { return put(text); }
  bool ReadString(ON_wString& text) { return get(text); }

  /// A 32-bit count of elements, each of which takes at least `elementSize` bytes of the chunk.
  bool WriteCount(std::size_t count);
  bool ReadCount(std::size_t& count, std::size_t elementSize);

  bool WriteBytes(const void* bytes, std::size_t size);
  bool ReadBytes(void* bytes, std::size_t size);
  /// Passes over bytes that belong to the open chunk itself; they still count for its CRC.
  bool IgnoreBytes(std::uint64_t size);
  /// What is left to read of the open chunk, or of the storage outside any chunk.
  std::uint64_t BytesLeft() const;

  // Compressed buffers: size, CRC and the deflated bytes, streamed to and from the storage.

  bool WriteCompressedBuffer(const void* bytes, std::size_t size);
  /// Reads size and content. A wrong CRC fails the read.
  bool ReadCompressedBuffer(std::string& bytes);
  /// The same in two steps, into memory of the caller: `size` must be the size that was read.
  bool ReadCompressedBufferSize(std::size_t& size);
  bool ReadCompressedBuffer(void* bytes, std::size_t size);
  /// Passes over a whole buffer, its size included, without inflating it.
  bool SkipCompressedBuffer();

  // Objects: class id, the class's own fields, user data.

  bool WriteObject(const ON_Object& object);
  /// Creates the stored class. True with a null `object` if that class is not registered, or if
  /// a part of the object is of such a class.
  bool ReadObject(std::unique_ptr<ON_Object>& object);
  /// How many objects of classes that are not registered were passed over so far. An object whose
  /// `Read` meets one may leave itself incomplete, since it is dropped.
  std::size_t UnregisteredCount() const { return m_unregistered; }
  /// Reads into an existing object, which must be of the stored class. Stored user data replaces
  /// attached user data of the same id.
  bool ReadObject(ON_Object& object);
  /// The user data of `owner` and their end mark, for an owner that is not stored as an object.
  bool WriteUserData(const ON_Object& owner);
  bool ReadUserData(ON_Object& owner);

  // Chunks.

  bool WriteChunk(std::uint32_t code, const Body& body);
  bool WriteShortChunk(std::uint32_t code, std::uint32_t value = 0);
  /// Expects a long chunk of that code, lets `body` read it and checks its CRC. Even after a
  /// failure the archive stands behind the chunk, or at the end of the enclosing one if the length
  /// is bad.
  bool ReadChunk(std::uint32_t code, const Body& body);
  /// Passes over the next chunk, long or short, which must have that code.
  bool SkipChunk(std::uint32_t code);
  /// The code of the next chunk; none at the end of the open one.
  std::optional<std::uint32_t> PeekChunkCode();
  /// Allows the open chunk to be left before its end. What was read of it then goes unchecked,
  /// since nothing marks where nested chunks lie in the rest.
  void SkipRestOfChunk();

  /// A version in one byte. Reading refuses another major version; a minor version above
  /// `knownMinor` only appends fields, which are skipped.
  bool WriteVersion(int major, int minor);
  bool ReadVersion(int major, int knownMinor, int& minor);
  /// An anonymous chunk that starts with a version, under the same rule.
  bool WriteVersionedChunk(int major, int minor, const Body& body);
  bool ReadVersionedChunk(int major, int knownMinor, const std::function<bool(int minor)>& body);

  /// The file version: 4, or 50 to 80, from which on a chunk's value has 8 bytes.
  int FileVersion() const { return m_fileVersion; }
  void SetFileVersion(int version) { m_fileVersion = version; }

  std::uint64_t CurrentPosition() const { return m_position; }
  bool AtEnd() const { return m_position >= Size(); }

 protected:
  /// The storage. `Read` and `Write` return how many bytes they moved.
  virtual std::uint64_t Size() const = 0;
  virtual bool SeekFromStart(std::uint64_t position) = 0;
  virtual std::size_t Read(void* bytes, std::size_t size) = 0;
  virtual std::size_t Write(const void* bytes, std::size_t size) = 0;

 private:
  struct OpenChunk {
    std::uint64_t end = 0;  // of the body without its CRC; known only when reading
    std::uint32_t crc = 0;
    bool hasCrc = false;
    bool mayLeaveEarly = false;
  };

  bool put(const ON_PlainField auto& field) { return WriteBytes(&field, sizeof field); }
  bool get(ON_PlainField auto& field) { return ReadBytes(&field, sizeof field); }
  template <ON_PlainField T>
  bool put(const std::vector<T>& list) {
    return WriteCount(list.size()) && WriteBytes(list.data(), list.size() * sizeof(T));
  }
  template <ON_PlainField T>
  bool get(std::vector<T>& list) {
    std::size_t count = 0;
    if (!ReadCount(count, sizeof(T))) return false;
    list.resize(count);
    return ReadBytes(list.data(), count * sizeof(T));
  }
  bool get(bool& value);
  bool put(std::string_view text);
  bool get(ON_String& text);
  bool put(std::u16string_view text);
  bool get(ON_wString& text);
  bool put(const ON_Plane& plane);
  bool get(ON_Plane& plane);

  // These three bypass the CRC of the open chunk.
  bool writeRaw(const void* bytes, std::size_t size);
  bool readRaw(void* bytes, std::size_t size);
  bool seek(std::uint64_t position);

  bool readChunkHeader(std::uint32_t expectedCode, std::uint64_t& length);
  bool checkChunkEnd();
  bool acceptVersion(int major, int minor, int knownMajor, int knownMinor);

  std::vector<OpenChunk> m_chunks;
  std::uint64_t m_position = 0;
  int m_fileVersion = 4;
  std::size_t m_unregistered = 0;
  std::string m_error;
  std::map<std::type_index, void*> m_context;
};
