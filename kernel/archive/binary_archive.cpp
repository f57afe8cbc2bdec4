/*
 * Turns fields and nested chunks into bytes and back, on top of the storage calls of a subclass.
 * Fields go through WriteBytes and ReadBytes, which extend the CRC of the innermost open chunk;
 * headers and stored CRCs go through writeRaw and readRaw, which do not. The stack m_chunks holds
 * the open chunks, and its last entry limits what may be read. Failures travel up as false, while
 * the first reason stays in m_error. A chunk's length is written last, so writing needs a storage
 * that can seek back.
 */
#include "kernel/archive/binary_archive.h"

#include <zlib.h>

#include <bit>
#include <limits>
#include <utility>

#include "kernel/archive/chunk_codes.h"

static_assert(std::endian::native == std::endian::little,
              "fields are stored as they lie in memory");

namespace {

// The value of a short chunk is no length, so there is no body that a CRC could follow.
bool hasCrc(std::uint32_t code) { return (code & chunk::kCrcBit) && !(code & chunk::kShortBit); }

// The count includes a final zero, but is 0 for an empty text.
template <class Char>
bool writeText(ON_BinaryArchive& archive, std::basic_string_view<Char> text) {
  if (text.empty()) return archive.WriteCount(0);
  return archive.WriteCount(text.size() + 1) &&
         archive.WriteBytes(text.data(), text.size() * sizeof(Char)) && archive.WriteFields(Char{});
}

template <class Char>
bool readText(ON_BinaryArchive& archive, std::basic_string<Char>& text) {
  // "abc" is stored as the count 4 and four characters, the last of which is the zero that is
  // dropped here. A count of 0 has no zero to drop.
  std::size_t count = 0;
  if (!archive.ReadCount(count, sizeof(Char))) return false;
  text.resize(count);
  if (!archive.ReadBytes(text.data(), count * sizeof(Char))) return false;
  if (count > 0) text.pop_back();
  return true;
}

}  // namespace

std::uint32_t ON_CRC32(std::uint32_t crc, std::size_t size, const void* bytes) {
  // zlib takes a null pointer as the request for its start value.
  return size == 0 ? crc : crc32_z(crc, static_cast<const Bytef*>(bytes), size);
}

std::string ON_BinaryArchive::TakeError() { return std::exchange(m_error, {}); }

bool ON_BinaryArchive::Fail(std::string_view reason) {
  // The first reason comes from nearest the cause; callers further up that fail in turn do not
  // replace it.
  if (m_error.empty()) m_error = reason;
  return false;
}

bool ON_BinaryArchive::writeRaw(const void* bytes, std::size_t size) {
  const std::size_t written = size == 0 ? 0 : Write(bytes, size);
  m_position += written;
  return written == size || Fail("the data could not be written");
}

bool ON_BinaryArchive::readRaw(void* bytes, std::size_t size) {
  const std::size_t read = size == 0 ? 0 : Read(bytes, size);
  m_position += read;
  return read == size || Fail("the data could not be read");
}

bool ON_BinaryArchive::seek(std::uint64_t position) {
  if (position == m_position) return true;
  m_position = position;
  return SeekFromStart(position) || Fail("the position in the data could not be set");
}

std::uint64_t ON_BinaryArchive::BytesLeft() const {
  const std::uint64_t end = m_chunks.empty() ? Size() : m_chunks.back().end;
  // Once a chunk's CRC is read, the position lies 4 bytes behind the end kept for its body. The
  // comparison keeps the difference from wrapping round to a huge number.
  return end > m_position ? end - m_position : 0;
}

bool ON_BinaryArchive::WriteBytes(const void* bytes, std::size_t size) {
  if (!m_chunks.empty()) m_chunks.back().crc = ON_CRC32(m_chunks.back().crc, size, bytes);
  return writeRaw(bytes, size);
}

bool ON_BinaryArchive::ReadBytes(void* bytes, std::size_t size) {
  // Checked before the storage is touched, so a field cannot take bytes of the enclosing chunk or
  // of the CRC.
  if (size > BytesLeft()) return Fail("a record ends too early");
  if (!readRaw(bytes, size)) return false;
  if (!m_chunks.empty()) m_chunks.back().crc = ON_CRC32(m_chunks.back().crc, size, bytes);
  return true;
}

bool ON_BinaryArchive::IgnoreBytes(std::uint64_t size) {
  char block[4096];
  while (size > 0) {
    // 10000 bytes pass as 4096, 4096 and 1808. They are read and not jumped over, because the CRC
    // needs them.
    const std::size_t part = std::min<std::uint64_t>(size, sizeof block);
    if (!ReadBytes(block, part)) return false;
    size -= part;
  }
  return true;
}

bool ON_BinaryArchive::WriteCount(std::size_t count) {
  if (!std::in_range<std::int32_t>(count)) return Fail("a list is too long to be stored");
  return WriteInt(static_cast<std::int32_t>(count));
}

bool ON_BinaryArchive::ReadCount(std::size_t& count, std::size_t elementSize) {
  std::int32_t stored = 0;
  if (!ReadInt(stored)) return false;
  // Refuses a damaged count before the caller makes room for it: 1000 elements of 8 bytes cannot
  // lie in the 100 bytes that are left. The sign is tested first, as the product is unsigned.
  if (stored < 0 || stored * elementSize > BytesLeft()) return Fail("a count exceeds its record");
  count = stored;
  return true;
}

bool ON_BinaryArchive::get(bool& value) {
  std::uint8_t byte = 0;
  if (!get(byte)) return false;
  // Any byte but 0 is true. Read straight into a bool, a value other than 0 or 1 would be
  // undefined.
  value = byte != 0;
  return true;
}

bool ON_BinaryArchive::put(std::string_view text) { return writeText(*this, text); }
bool ON_BinaryArchive::get(ON_String& text) { return readText(*this, text); }
bool ON_BinaryArchive::put(std::u16string_view text) { return writeText(*this, text); }
bool ON_BinaryArchive::get(ON_wString& text) { return readText(*this, text); }

// The frame is followed by the plane's equation.
bool ON_BinaryArchive::put(const ON_Plane& plane) {
  // The equation is the normal, which is the z axis again, and the distance of the world origin
  // from the plane. Reading drops both, since the frame already determines them.
  return WriteFields(plane.origin, plane.xaxis, plane.yaxis, plane.zaxis, plane.zaxis,
                     plane.DistanceTo({}));
}

bool ON_BinaryArchive::get(ON_Plane& plane) {
  return ReadFields(plane.origin, plane.xaxis, plane.yaxis, plane.zaxis) &&
         IgnoreFields<ON_3dVector, double>();
}

bool ON_BinaryArchive::WriteShortChunk(std::uint32_t code, std::uint32_t value) {
  const std::uint32_t header[] = {code, value};
  return writeRaw(header, sizeof header);
}

// The header goes out with a length of 0, which is overwritten once the body is known. A body of
// 20 bytes with a CRC gets the length 24, written at the 4 bytes before its start. Nested chunks
// collect their bytes in entries of their own, so they do not enter this chunk's CRC.
bool ON_BinaryArchive::WriteChunk(std::uint32_t code, const Body& body) {
  if (!WriteShortChunk(code)) return false;
  const std::uint64_t start = m_position;

  m_chunks.emplace_back();
  const bool written = body();
  const std::uint32_t crc = m_chunks.back().crc;
  m_chunks.pop_back();
  if (!written || (hasCrc(code) && !writeRaw(&crc, sizeof crc))) return false;

  const std::uint64_t end = m_position;
  if (!std::in_range<std::uint32_t>(end)) return Fail("the file would exceed 4 GB");
  const auto length = static_cast<std::uint32_t>(end - start);
  return seek(start - sizeof length) && writeRaw(&length, sizeof length) && seek(end);
}

std::optional<std::uint32_t> ON_BinaryArchive::PeekChunkCode() {
  const std::uint64_t start = m_position;
  std::uint32_t code = 0;
  // Read raw and then stepped back over, so that looking ahead changes neither the CRC nor the
  // position. Too few bytes for a code are no failure, just the end of the list.
  if (BytesLeft() < sizeof code || !readRaw(&code, sizeof code) || !seek(start)) return {};
  return code;
}

bool ON_BinaryArchive::readChunkHeader(std::uint32_t expectedCode, std::uint64_t& length) {
  const std::uint64_t limit = m_position + BytesLeft();
  const std::size_t valueSize = m_fileVersion >= 50 ? 8 : 4;
  std::uint32_t code = 0;
  // A 4-byte value fills only the lower half, so the upper half must be zero beforehand.
  length = 0;
  const bool complete = BytesLeft() >= sizeof code + valueSize && readRaw(&code, sizeof code) &&
                        readRaw(&length, valueSize);
  // A short chunk ends with its header, so skipping it must not move on by its value.
  if (code & chunk::kShortBit) length = 0;

  // A length under 4 has no room for the CRC and would put the end of the body before its start.
  if (!complete || length > BytesLeft() || (hasCrc(code) && length < 4)) {
    seek(limit);
    return Fail("the file is cut off or damaged");
  }
  if (code != expectedCode) {
    // Behind the unexpected chunk, the caller can go on with the next one.
    seek(m_position + length);
    return Fail("a record is of an unexpected kind");
  }
  return true;
}

bool ON_BinaryArchive::SkipChunk(std::uint32_t code) {
  std::uint64_t length = 0;
  return readChunkHeader(code, length) && seek(m_position + length);
}

bool ON_BinaryArchive::ReadChunk(std::uint32_t code, const Body& body) {
  std::uint64_t length = 0;
  if (!readChunkHeader(code, length)) return false;
  const std::uint64_t end = m_position + length;

  // With a CRC and a length of 24, the body may read 20 bytes; the last 4 are left to
  // checkChunkEnd.
  m_chunks.push_back({.end = hasCrc(code) ? end - 4 : end, .hasCrc = hasCrc(code)});
  const bool read = body() && checkChunkEnd();
  m_chunks.pop_back();
  // The seek comes first so that it also happens after a failed body.
  return seek(end) && read;
}

// A damaged count or version makes a reader stop early. So unless it has said that it means to, the
// rest is taken as the chunk's own bytes and the CRC is checked all the same.
bool ON_BinaryArchive::checkChunkEnd() {
  const OpenChunk& open = m_chunks.back();
  if (BytesLeft() > 0 && open.mayLeaveEarly) return true;
  if (!open.hasCrc) return BytesLeft() == 0 || Fail("a record is longer than its content");

  std::uint32_t stored = 0;
  // IgnoreBytes still extends open.crc, as the reference is to the entry on the stack. The stored
  // CRC lies behind the body's end, where only readRaw reaches it.
  if (!IgnoreBytes(BytesLeft()) || !readRaw(&stored, sizeof stored)) return false;
  return stored == open.crc || Fail("a record has a wrong checksum");
}

void ON_BinaryArchive::SkipRestOfChunk() {
  if (!m_chunks.empty()) m_chunks.back().mayLeaveEarly = true;
}

bool ON_BinaryArchive::acceptVersion(int major, int minor, int knownMajor, int knownMinor) {
  if (major != knownMajor) return Fail("a record is of an unknown version");
  if (minor > knownMinor) SkipRestOfChunk();
  return true;
}

bool ON_BinaryArchive::WriteVersion(int major, int minor) {
  // Version 1.2 becomes 18, which ReadVersion splits into 18 / 16 = 1 and 18 % 16 = 2. Both parts
  // must lie between 0 and 15.
  return put(static_cast<std::uint8_t>(major * 16 + minor));
}

bool ON_BinaryArchive::ReadVersion(int major, int knownMinor, int& minor) {
  std::uint8_t version = 0;
  if (!get(version)) return false;
  minor = version % 16;
  return acceptVersion(version / 16, minor, major, knownMinor);
}

bool ON_BinaryArchive::WriteVersionedChunk(int major, int minor, const Body& body) {
  return WriteChunk(chunk::kAnonymous, [&] { return WriteFields(major, minor) && body(); });
}

bool ON_BinaryArchive::ReadVersionedChunk(int major, int knownMinor,
                                          const std::function<bool(int)>& body) {
  // The version is read inside the chunk, so acceptVersion marks this chunk, not the enclosing
  // one, as one that may be left early. The body gets the stored minor version to tell which
  // fields are there.
  return ReadChunk(chunk::kAnonymous, [&] {
    std::int32_t storedMajor = 0, minor = 0;
    return ReadFields(storedMajor, minor) && acceptVersion(storedMajor, minor, major, knownMinor) &&
           body(minor);
  });
}
