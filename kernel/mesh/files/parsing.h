#pragma once

// What the readers of the mesh formats share.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/base/vertex.h"

namespace Mesh::parsing {

inline constexpr std::string_view kBadCoordinate = "the file has a coordinate that is no number";

/// The value stored at `bytes` in the given byte order.
template <class T>
T loadValue(const char* bytes, std::endian order = std::endian::little) {
  std::array<char, sizeof(T)> raw;
  std::memcpy(raw.data(), bytes, sizeof(T));
  if (order != std::endian::native) std::ranges::reverse(raw);
  return std::bit_cast<T>(raw);
}

template <class T>
void appendLittleEndian(std::string& bytes, T value) {
  auto raw = std::bit_cast<std::array<char, sizeof(T)>>(value);
  if constexpr (std::endian::native != std::endian::little) std::ranges::reverse(raw);
  bytes.append(raw.data(), raw.size());
}

inline Point3f loadPoint(const char* bytes, std::endian order = std::endian::little) {
  return {loadValue<float>(bytes, order), loadValue<float>(bytes + 4, order),
          loadValue<float>(bytes + 8, order)};
}

inline void appendPoint(std::string& bytes, const Point3f& point) {
  for (int k = 0; k < 3; ++k) appendLittleEndian(bytes, point[k]);
}

/// The number that the whole word spells, with a decimal point or a decimal comma.
inline std::optional<double> parseNumber(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  std::string withPoint;
  if (word.find(',') != std::string_view::npos) {
    withPoint = word;
    std::ranges::replace(withPoint, ',', '.');
    word = withPoint;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

/// Takes words and lines off the front of a text.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : m_rest(text) {}

  /// Empty at the end of the text.
  std::string_view word() {
    const auto begin = std::find_if_not(m_rest.begin(), m_rest.end(), isSpace);
    const auto end = std::find_if(begin, m_rest.end(), isSpace);
    m_rest = {end, m_rest.end()};
    return {begin, end};
  }

  /// Takes the line end too, which may be LF, CR LF or CR, and leaves it out of the result.
  std::string_view restOfLine() {
    const std::string_view line = m_rest.substr(0, m_rest.find_first_of("\r\n"));
    m_rest.remove_prefix(line.size());
    if (!m_rest.empty()) m_rest.remove_prefix(m_rest.starts_with("\r\n") ? 2 : 1);
    return line;
  }

  std::string_view rest() const { return m_rest; }

 private:
  static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  std::string_view m_rest;
};

}  // namespace Mesh::parsing
