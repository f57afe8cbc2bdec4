#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class DeflateFraming { None, ZlibOrGzip };

/// Nothing for a damaged stream, or one that holds more than `limit` bytes.
std::optional<std::string> inflateBytes(std::string_view deflated, DeflateFraming framing,
                                        std::size_t limit);
