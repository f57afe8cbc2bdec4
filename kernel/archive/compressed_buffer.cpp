/*
 * Stores byte buffers in an archive as a size, a checksum, a method byte and then the content,
 * either plain or as one zlib stream inside a chunk. An empty buffer is its size alone. The
 * archive's own methods pack and unpack while they write and read; ON_PackedBuffer keeps the
 * packed bytes in memory and uses the same layout, so either can read what the other wrote. A
 * caller with its own memory asks for the size first and passes it to the read. Checksums cover
 * the plain bytes and are compared after unpacking.
 */
#define ZLIB_CONST
#include <zlib.h>

#include <functional>
#include <span>
#include <utility>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"
#include "kernel/archive/packed_buffer.h"

namespace {

// The values are stored in the archive, one byte each, so their numbers must stay as they are.
enum Method : std::uint8_t { kPlain = 0, kDeflated = 1 };

// Only the writing side looks at this limit: 128 bytes stay plain, 129 are deflated. Readers go by
// the stored method, so another limit would leave existing archives readable.
constexpr std::size_t kLargestPlainSize = 128;
constexpr std::size_t kBlockSize = 64 * 1024;
// No deflate stream expands by more than this.
constexpr std::uint64_t kLargestRatio = 1032;
// CT noise and float coordinates gain little from the slower levels.
constexpr int kLevel = Z_BEST_SPEED;

using StreamGuard = std::unique_ptr<z_stream, int (*)(z_stream*)>;

bool writeDeflated(ON_BinaryArchive& archive, const void* bytes, std::uint32_t size) {
  z_stream stream{};
  if (deflateInit(&stream, kLevel) != Z_OK) return archive.Fail("out of memory");
  // Made only after the initialisation has succeeded, so that each later return, early or not,
  // frees zlib's state.
  const StreamGuard guard(&stream, deflateEnd);
  stream.next_in = static_cast<const Bytef*>(bytes);
  stream.avail_in = size;

  std::vector<Bytef> block(kBlockSize);
  int status = Z_OK;
  // With Z_FINISH, deflate returns Z_OK while the block was too small for the rest, and
  // Z_STREAM_END once it is done. An output of 150 KiB is written as 64, 64 and 22 KiB.
  while (status == Z_OK) {
    stream.next_out = block.data();
    stream.avail_out = kBlockSize;
    status = deflate(&stream, Z_FINISH);
    if (!archive.WriteBytes(block.data(), kBlockSize - stream.avail_out)) return false;
  }
  return status == Z_STREAM_END || archive.Fail("the data could not be compressed");
}

// `room(done)` gives the memory for the bytes from `done` on: at least one byte, and none beyond
// the size that the buffer declares.
bool readDeflated(ON_BinaryArchive& archive, std::uint32_t size,
                  const std::function<std::span<char>(std::size_t done)>& room) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return archive.Fail("out of memory");
  const StreamGuard guard(&stream, inflateEnd);

  std::vector<Bytef> block(std::min<std::uint64_t>(kBlockSize, archive.BytesLeft()));
  std::size_t done = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    // New room is asked for only when the last span is full, and next_out is then set anew,
    // because the memory may have moved as it grew. With `done` at `size` there is no more room to
    // give, yet inflate may still have to read the stream's end.
    if (stream.avail_out == 0 && done < size) {
      const std::span<char> out = room(done);
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
    }
    if (stream.avail_in == 0) {
      stream.next_in = block.data();
      stream.avail_in = std::min<std::uint64_t>(block.size(), archive.BytesLeft());
      if (!archive.ReadBytes(block.data(), stream.avail_in)) return false;
    }
    const uInt before = stream.avail_out;
    // Without input or room to go on, inflate returns Z_BUF_ERROR. That ends the loop for a stream
    // that is cut short or holds more than the declared size.
    status = inflate(&stream, Z_NO_FLUSH);
    done += before - stream.avail_out;
  }
  // A complete stream is not enough: one that yields 900 bytes under a declared size of 1000 has
  // to fail too.
  return (status == Z_STREAM_END && done == size) || archive.Fail("compressed data are damaged");
}

// A buffer's memory grows with its content from this size on, so that a damaged size takes no more
// than the data behind it fill.
constexpr std::size_t kFirstRoom = 16 * kBlockSize;
// What meshes and pictures shrink to at most, mostly.
constexpr std::uint64_t kLikelyRatio = 4;

}  // namespace

bool ON_BinaryArchive::WriteCompressedBuffer(const void* bytes, std::size_t size) {
  if (!std::in_range<std::uint32_t>(size)) return Fail("a buffer exceeds 4 GB");
  if (!WriteFields(static_cast<std::uint32_t>(size))) return false;
  if (size == 0) return true;

  const Method method = size <= kLargestPlainSize ? kPlain : kDeflated;
  if (!WriteFields(ON_CRC32(0, size, bytes), method)) return false;
  if (method == kPlain) return WriteBytes(bytes, size);
  return WriteChunk(chunk::kAnonymous, [&] { return writeDeflated(*this, bytes, size); });
}

bool ON_BinaryArchive::ReadCompressedBufferSize(std::size_t& size) {
  std::uint32_t stored = 0;
  if (!ReadFields(stored)) return false;
  // Rejects a size that the remaining bytes could not yield, before a caller allocates it. With 10
  // bytes left, 11351 / 1032 is 10 and passes, while 11352 gives 11 and fails.
  if (stored / kLargestRatio > BytesLeft()) return Fail("a buffer's size exceeds its record");
  size = stored;
  return true;
}

// Expects the size that ReadCompressedBufferSize has just given, with nothing read in between. The
// whole of the caller's memory is handed to inflate as one span.
bool ON_BinaryArchive::ReadCompressedBuffer(void* bytes, std::size_t size) {
  if (size == 0) return true;
  std::uint32_t crc = 0;
  Method method = kPlain;
  if (!ReadFields(crc, method)) return false;
  if (method > kDeflated) return Fail("compressed data are damaged");

  const auto room = [&](std::size_t done) {
    return std::span(static_cast<char*>(bytes) + done, size - done);
  };
  const bool read = method == kPlain ? ReadBytes(bytes, size) : ReadChunk(chunk::kAnonymous, [&] {
    return readDeflated(*this, size, room);
  });
  return read && (ON_CRC32(0, size, bytes) == crc || Fail("a buffer has a wrong checksum"));
}

bool ON_BinaryArchive::ReadCompressedBuffer(std::string& bytes) {
  bytes.clear();
  std::size_t size = 0;
  if (!ReadCompressedBufferSize(size)) return false;
  if (size == 0) return true;
  std::uint32_t crc = 0;
  Method method = kPlain;
  if (!ReadFields(crc, method)) return false;
  if (method > kDeflated) return Fail("compressed data are damaged");

  bool read = false;
  if (method == kPlain) {
    if (size > BytesLeft()) return Fail("a record ends too early");
    bytes.resize(size);
    read = ReadBytes(bytes.data(), size);
  } else {
    const auto room = [&](std::size_t done) {
      // With 1 MiB of packed data and a size of 10 MiB, the string grows to 4, 8 and then 10 MiB.
      // Doubling leaves at least one new byte behind `done`, as readDeflated requires.
      const std::uint64_t guess = done == 0 ? kLikelyRatio * BytesLeft() : 2 * done;
      bytes.resize(std::min<std::uint64_t>(size, std::max<std::uint64_t>(guess, kFirstRoom)));
      return std::span(bytes).subspan(done);
    };
    read = ReadChunk(chunk::kAnonymous, [&] { return readDeflated(*this, size, room); });
  }
  if (!read || ON_CRC32(0, size, bytes.data()) != crc) {
    bytes.clear();
    return read && Fail("a buffer has a wrong checksum");
  }
  return true;
}

bool ON_BinaryArchive::SkipCompressedBuffer() {
  std::size_t size = 0;
  if (!ReadCompressedBufferSize(size)) return false;
  if (size == 0) return true;
  Method method = kPlain;
  if (!IgnoreFields<std::uint32_t>() || !ReadFields(method)) return false;
  // The content is passed over without being inflated or compared with its checksum.
  return method == kPlain ? IgnoreBytes(size) : SkipChunk(chunk::kAnonymous);
}

ON_PackedBuffer::ON_PackedBuffer(std::span<const char> plain)
    : m_size(static_cast<std::uint32_t>(plain.size())),
      m_crc(ON_CRC32(0, plain.size(), plain.data())),
      m_deflated(plain.size() > kLargestPlainSize) {
  if (!m_deflated) {
    m_stored.assign(plain.begin(), plain.end());
    return;
  }
  // compressBound gives the most that compress2 can need; the string is cut to the true length
  // afterwards.
  uLongf length = compressBound(m_size);
  m_stored.resize(length);
  if (compress2(reinterpret_cast<Bytef*>(m_stored.data()), &length,
                reinterpret_cast<const Bytef*>(plain.data()), m_size, kLevel) != Z_OK) {
    throw std::bad_alloc();
  }
  m_stored.resize(length);
}

bool ON_PackedBuffer::Write(ON_BinaryArchive& archive) const {
  if (m_size == 0) return archive.WriteFields(m_size);
  const auto content = [&] { return archive.WriteBytes(m_stored.data(), m_stored.size()); };
  return archive.WriteFields(m_size, m_crc, m_deflated ? kDeflated : kPlain) &&
         (m_deflated ? archive.WriteChunk(chunk::kAnonymous, content) : content());
}

bool ON_PackedBuffer::Read(ON_BinaryArchive& archive) {
  *this = {};
  if (!archive.ReadFields(m_size)) return false;
  if (m_size == 0) return true;
  Method method = kPlain;
  if (!archive.ReadFields(m_crc, method)) return false;
  m_deflated = method == kDeflated;

  const auto content = [&] {
    // The record holds no length for the packed bytes, so they are whatever is left in the chunk.
    // They are kept as they come, and damage shows in Unpack.
    m_stored.resize(m_deflated ? archive.BytesLeft() : m_size);
    return archive.ReadBytes(m_stored.data(), m_stored.size());
  };
  if (m_deflated) return archive.ReadChunk(chunk::kAnonymous, content);
  if (method == kPlain && m_size <= archive.BytesLeft()) return content();
  return archive.Fail("compressed data are damaged");
}

bool ON_PackedBuffer::Matches(std::span<const char> plain) const {
  return plain.size() == m_size && ON_CRC32(0, plain.size(), plain.data()) == m_crc;
}

// The span must be exactly as long as the plain content. A shorter one fails in the copy or in
// uncompress, a longer one in the size comparison of Matches.
bool ON_PackedBuffer::Unpack(std::span<char> plain) const {
  if (!m_deflated) return m_stored.copy(plain.data(), plain.size()) == m_size && Matches(plain);
  uLongf length = plain.size();
  return uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                    reinterpret_cast<const Bytef*>(m_stored.data()), m_stored.size()) == Z_OK &&
         length == m_size && Matches(plain);
}
