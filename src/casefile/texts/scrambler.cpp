/*
 * XORs bytes in place with a key that repeats from the start of the buffer, so a second pass with
 * the same key restores them.
 */
#include "casefile/texts/scrambler.h"

#include <algorithm>

#include "support/settings/settings.h"

namespace {

bool scramble(std::span<char> bytes, std::string_view key) {
  // An empty key would also leave the loop below with a step of 0.
  if (bytes.empty() || key.empty()) return false;
  // With 8 bytes and a key of 3, the blocks start at 0, 3 and 6, and the last has 2 bytes.
  for (std::size_t start = 0; start < bytes.size(); start += key.size()) {
    const std::size_t count = std::min(key.size(), bytes.size() - start);
    for (std::size_t i = 0; i < count; ++i) bytes[start + i] ^= key[i];
  }
  return true;
}

}  // namespace

bool scrambleBuffer(std::span<char> bytes) { return scramble(bytes, kRecordScramblerKey.utf8()); }

bool scrambleTextWithKey(std::string& text, std::string_view key) {
  // A text byte equal to its key byte becomes zero. The text is already changed when this returns
  // false.
  return scramble(text, key) && text.find('\0') == std::string::npos;
}

bool scrambleText(std::string& text) {
  return scrambleTextWithKey(text, kRecordScramblerKey.utf8());
}
