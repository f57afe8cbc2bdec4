#pragma once

#include <cstdint>
#include <span>
#include <string>

class ON_BinaryArchive;

/// A compressed buffer as an archive stores it, held apart from the archive so that several can be
/// packed or unpacked at once.
class ON_PackedBuffer {
 public:
  ON_PackedBuffer() = default;
  /// Expects less than 4 GB.
  explicit ON_PackedBuffer(std::span<const char> plain);

  bool Write(ON_BinaryArchive& archive) const;
  bool Read(ON_BinaryArchive& archive);

  /// Whether `plain` has the size and the checksum of the content.
  bool Matches(std::span<const char> plain) const;
  /// False unless the content is sound and exactly fills `plain`.
  bool Unpack(std::span<char> plain) const;

 private:
  std::uint32_t m_size = 0;
  std::uint32_t m_crc = 0;
  bool m_deflated = false;
  std::string m_stored;
};
