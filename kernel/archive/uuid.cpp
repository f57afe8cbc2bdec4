/*
 * Makes random uuids and converts them to and from text. The text shows the fields' numeric
 * values, not their bytes in memory order.
 */
#include "kernel/archive/uuid.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ON_UUID ON_CreateUuid() {
  // One device for each thread, so concurrent calls share no state and need no lock.
  thread_local std::random_device device;
  const std::array<std::uint32_t, 4> words{device(), device(), device(), device()};
  auto uuid = std::bit_cast<ON_UUID>(words);
  // The version and variant bits of a random uuid (RFC 4122).
  uuid.Data3 = (uuid.Data3 & 0x0FFF) | 0x4000;
  uuid.Data4[0] = (uuid.Data4[0] & 0x3F) | 0x80;
  return uuid;
}

std::string ON_UuidToString(const ON_UUID& uuid) {
  const auto& b = uuid.Data4;
  // 36 characters and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid.Data1,
                uuid.Data2, uuid.Data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  return text;
}

ON_UUID ON_UuidFromString(std::string_view text) {
  // Blank text gives npos, which the minimum cuts to the text's length.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
  if (text.starts_with('{')) text.remove_prefix(1);

  ON_UUID uuid;
  int digits = 0;
  for (const char c : text) {
    if (c == '-') continue;
    const int value = hexValue(c);
    if (value < 0) break;
    // Appends one hexadecimal digit: "a3" gives 10, then 10 * 16 + 3 = 163.
    const auto append = [value](auto& field) { field = field * 16 + value; };
    if (digits < 8) {
      append(uuid.Data1);
    } else if (digits < 16) {
      append(digits < 12 ? uuid.Data2 : uuid.Data3);
    } else {
      // Two digits fill a byte: 16 and 17 go to Data4[0], 30 and 31 to Data4[7].
      append(uuid.Data4[(digits - 16) / 2]);
    }
    if (++digits == 32) return uuid;
  }
  return ON_nil_uuid;
}
