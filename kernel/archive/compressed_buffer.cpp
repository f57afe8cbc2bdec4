#define ZLIB_CONST
#include <zlib.h>

#include <utility>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"
#include "kernel/archive/packed_buffer.h"

namespace {

enum Method : std::uint8_t { kPlain = 0, kDeflated = 1 };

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
  const StreamGuard guard(&stream, deflateEnd);
  stream.next_in = static_cast<const Bytef*>(bytes);
  stream.avail_in = size;

  std::vector<Bytef> block(kBlockSize);
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = block.data();
    stream.avail_out = kBlockSize;
    status = deflate(&stream, Z_FINISH);
    if (!archive.WriteBytes(block.data(), kBlockSize - stream.avail_out)) return false;
  }
  return status == Z_STREAM_END || archive.Fail("the data could not be compressed");
}

bool readDeflated(ON_BinaryArchive& archive, void* bytes, std::uint32_t size) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return archive.Fail("out of memory");
  const StreamGuard guard(&stream, inflateEnd);
  stream.next_out = static_cast<Bytef*>(bytes);
  stream.avail_out = size;

  std::vector<Bytef> block(std::min<std::uint64_t>(kBlockSize, archive.BytesLeft()));
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0) {
      stream.next_in = block.data();
      stream.avail_in = std::min<std::uint64_t>(block.size(), archive.BytesLeft());
      if (!archive.ReadBytes(block.data(), stream.avail_in)) return false;
    }
    status = inflate(&stream, Z_NO_FLUSH);
  }
  return (status == Z_STREAM_END && stream.avail_out == 0) ||
         archive.Fail("compressed data are damaged");
}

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
  if (stored / kLargestRatio > BytesLeft()) return Fail("a buffer's size exceeds its record");
  size = stored;
  return true;
}

bool ON_BinaryArchive::ReadCompressedBuffer(void* bytes, std::size_t size) {
  if (size == 0) return true;
  std::uint32_t crc = 0;
  Method method = kPlain;
  if (!ReadFields(crc, method)) return false;
  if (method > kDeflated) return Fail("compressed data are damaged");

  const bool read = method == kPlain ? ReadBytes(bytes, size) : ReadChunk(chunk::kAnonymous, [&] {
    return readDeflated(*this, bytes, size);
  });
  return read && (ON_CRC32(0, size, bytes) == crc || Fail("a buffer has a wrong checksum"));
}

bool ON_BinaryArchive::ReadCompressedBuffer(std::string& bytes) {
  std::size_t size = 0;
  if (!ReadCompressedBufferSize(size)) return false;
  bytes.resize(size);
  return ReadCompressedBuffer(bytes.data(), size);
}

bool ON_BinaryArchive::SkipCompressedBuffer() {
  std::size_t size = 0;
  if (!ReadCompressedBufferSize(size)) return false;
  if (size == 0) return true;
  Method method = kPlain;
  if (!IgnoreFields<std::uint32_t>() || !ReadFields(method)) return false;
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

bool ON_PackedBuffer::Unpack(std::span<char> plain) const {
  if (!m_deflated) return m_stored.copy(plain.data(), plain.size()) == m_size && Matches(plain);
  uLongf length = plain.size();
  return uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                    reinterpret_cast<const Bytef*>(m_stored.data()), m_stored.size()) == Z_OK &&
         length == m_size && Matches(plain);
}
