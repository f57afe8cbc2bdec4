/*
 * Pairs incoming bytes into UTF-16 code units and finds the right pairing again after a stray or
 * lost byte. Suspect units wait in `m_held`, across calls if need be, until a plausible unit
 * releases them in order or their number forces the bytes to be paired anew.
 */
#include "shell/utf16_stream.h"

#include <utility>

namespace {

bool looksMisaligned(char16_t unit) {
  const unsigned high = unit >> 8;
  return (unit & 0xFF) == 0 &&
         ((high >= 0x20 && high < 0x7F) || high == '\t' || high == '\n' || high == '\r');
}

void appendBytesOf(std::string& bytes, char16_t unit) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8);
}

}  // namespace

std::u16string Utf16LeStream::decode(std::string_view bytes, bool& realigned) {
  std::u16string units;
  m_bytes.append(bytes);
  std::size_t next = 0;
  while (next + 1 < m_bytes.size()) {
    const char16_t unit = static_cast<unsigned char>(m_bytes[next]) |
                          static_cast<unsigned char>(m_bytes[next + 1]) << 8;
    next += 2;
    if (!looksMisaligned(unit)) {
      units += std::exchange(m_held, {});
      units += unit;
      m_lastHighByte = static_cast<char>(unit >> 8);
      continue;
    }
    m_held += unit;
    if (m_held.size() < kMisalignedRun) continue;

    // Without the unit before the run, a byte is dropped, so that pairing anew always moves on.
    std::string replay;
    for (const char16_t held : std::exchange(m_held, {})) appendBytesOf(replay, held);
    // With 42 43 as the last unit given out and 00 44 00 45 00 46 00 47 held, the replay starts at
    // 43: C, D, E, F, and 47 waits for its partner.
    replay = m_lastHighByte ? *m_lastHighByte + replay : replay.substr(1);
    m_lastHighByte.reset();
    m_bytes = replay + m_bytes.substr(next);
    next = 0;
    realigned = true;
  }
  m_bytes.erase(0, next);
  return units;
}
