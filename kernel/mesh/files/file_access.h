#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Mesh::files {

/// Stores the text if there is a place for it. Always false, to be returned.
bool fail(std::string* reason, std::string_view text);

/// Hands the open file and its size to `read`.
bool readFile(const std::filesystem::path& path, std::string* reason,
              const std::function<bool(std::istream&, std::int64_t)>& read);

/// Appends `count` bytes; false if the stream ends before. Memory grows only with what arrives.
bool readBytes(std::istream& stream, std::int64_t count, std::string& bytes);

/// Lets `write` fill a temporary file, which takes the place of `path` only when it is complete.
bool replaceFile(const std::filesystem::path& path, std::string* reason,
                 const std::function<void(std::ostream&)>& write);

}  // namespace Mesh::files
