#include "volume/dicom/jpeg_scan.h"

#include <optional>

namespace dicom {
namespace {

/// The bits of entropy-coded data, with the stuffed zero after each 0xFF taken out. It stops in
/// front of the first marker.
class ScanBits {
 public:
  explicit ScanBits(std::string_view data) : m_data(data) { refill(); }

  /// The next 16 bits, with zeros beyond the end of the data.
  std::uint32_t peek() const { return static_cast<std::uint32_t>(m_buffer >> 48); }

  /// False where fewer bits are left.
  bool skip(int bits) {
    if (bits > m_count) return false;
    m_buffer = bits == 64 ? 0 : m_buffer << bits;
    m_count -= bits;
    if (m_count < 32) refill();
    return true;
  }

 private:
  void refill() {
    while (m_count <= 56 && !m_atMarker && m_at < m_data.size()) {
      const auto byte = static_cast<unsigned char>(m_data[m_at]);
      if (byte == 0xff) {
        if (m_at + 1 >= m_data.size()) return;
        const auto next = static_cast<unsigned char>(m_data[m_at + 1]);
        if (next == 0xff) {
          ++m_at;  // a fill byte
          continue;
        }
        if (next != 0x00) {
          m_atMarker = true;
          return;
        }
        ++m_at;
      }
      ++m_at;
      m_buffer |= std::uint64_t{byte} << (56 - m_count);
      m_count += 8;
    }
  }

  std::string_view m_data;
  std::size_t m_at = 0;
  std::uint64_t m_buffer = 0;
  int m_count = 0;
  bool m_atMarker = false;
};

/// The codes of each length as the standard assigns them: consecutive, and doubled from one
/// length to the next.
class HuffmanCodes {
 public:
  explicit HuffmanCodes(const JpegHuffmanTable& table) : m_values(table.values) {
    std::int32_t code = 0;
    std::size_t index = 0;
    // A table with more codes of a length than its bits can tell apart, or that uses the code of
    // all ones, is damaged, as libjpeg has it.
    bool fits = true;
    for (int length = 0; length < 16; ++length) {
      m_first[length] = code;
      m_index[length] = index;
      code += table.counts[length];
      index += table.counts[length];
      fits = fits && code < std::int32_t{2} << length;
      m_last[length] = table.counts[length] > 0 ? code - 1 : -1;
      code <<= 1;
    }
    m_sound = fits && index <= m_values.size();
    // Codes of up to kFastBits bits are looked up by their leading bits.
    for (int length = 0; m_sound && length < kFastBits; ++length) {
      for (std::int32_t code = m_first[length]; code <= m_last[length]; ++code) {
        const int spare = kFastBits - 1 - length;
        const auto entry = static_cast<std::uint16_t>(
            (length + 1) << 8 |
            m_values[m_index[length] + static_cast<std::size_t>(code - m_first[length])]);
        for (int low = 0; low < 1 << spare; ++low) m_fast[(code << spare) | low] = entry;
      }
    }
  }

  /// The value of the next code; nothing for a code that the table lacks, or at the end.
  std::optional<int> decode(ScanBits& bits) const {
    if (!m_sound) return std::nullopt;
    const std::uint32_t ahead = bits.peek();
    if (const std::uint16_t entry = m_fast[ahead >> (16 - kFastBits)]; entry != 0) {
      if (!bits.skip(entry >> 8)) return std::nullopt;
      return entry & 0xff;
    }
    // The code is as long as the first length whose codes reach up to its leading bits.
    for (int length = 0; length < 16; ++length) {
      const auto code = static_cast<std::int32_t>(ahead >> (15 - length));
      if (code > m_last[length]) continue;
      if (code < m_first[length] || !bits.skip(length + 1)) return std::nullopt;
      return m_values[m_index[length] + static_cast<std::size_t>(code - m_first[length])];
    }
    return std::nullopt;
  }

 private:
  static constexpr int kFastBits = 9;

  const std::vector<std::uint8_t>& m_values;
  std::array<std::uint16_t, 1 << kFastBits> m_fast{};
  std::array<std::int32_t, 16> m_first{}, m_last{};
  std::array<std::size_t, 16> m_index{};
  bool m_sound = false;
};

}  // namespace

bool holdsEverySample(std::string_view data, const JpegHuffmanTable& table, std::uint64_t samples) {
  const HuffmanCodes codes(table);
  ScanBits bits(data);
  for (std::uint64_t sample = 0; sample < samples; ++sample) {
    // A difference of 16 bits has no further bits.
    const auto size = codes.decode(bits);
    if (!size || *size > 16 || (*size < 16 && !bits.skip(*size))) return false;
  }
  return true;
}

bool holdsEveryBlock(std::string_view data, const JpegHuffmanTable& first,
                     const JpegHuffmanTable& others, std::uint64_t blocks) {
  const HuffmanCodes firstCodes(first), otherCodes(others);
  ScanBits bits(data);
  constexpr int kCoefficients = 64;
  for (std::uint64_t block = 0; block < blocks; ++block) {
    const auto size = firstCodes.decode(bits);
    if (!size || *size > 15 || !bits.skip(*size)) return false;
    // As libjpeg counts: a run of 16 zeros, or the end of the block.
    for (int k = 1; k < kCoefficients; ++k) {
      const auto code = otherCodes.decode(bits);
      if (!code) return false;
      const int run = *code >> 4, bitCount = *code & 0xf;
      if (bitCount == 0) {
        if (run != 15) break;
        k += 15;
        continue;
      }
      k += run;
      if (!bits.skip(bitCount)) return false;
    }
  }
  return true;
}

}  // namespace dicom
