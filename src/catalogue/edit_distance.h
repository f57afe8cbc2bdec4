#pragma once

#include <cstdint>
#include <string_view>

/// The fewest insertions, deletions and substitutions of bytes that turn one text into the other.
std::uint32_t editDistance(std::string_view a, std::string_view b);
