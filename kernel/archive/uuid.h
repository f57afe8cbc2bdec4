#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

/// A 128-bit identity, nil by default. Its 16 bytes in memory are its stored form.
struct ON_UUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  bool isNil() const { return *this == ON_UUID{}; }
  friend auto operator<=>(const ON_UUID&, const ON_UUID&) = default;
};

inline constexpr ON_UUID ON_nil_uuid{};

/// A new random uuid. Safe from several threads.
ON_UUID ON_CreateUuid();

/// 36 characters: lower-case hexadecimal digits in the groups 8-4-4-4-12.
std::string ON_UuidToString(const ON_UUID& uuid);

/// Parses the uuid at the start of `text`: blanks and an opening brace are skipped, then 32 digits
/// of either case are read, ignoring hyphens. Anything shorter gives the nil uuid.
ON_UUID ON_UuidFromString(std::string_view text);
