#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

namespace Mesh::files {

/// Stores the text if there is a place for it. Always false, to be returned.
bool fail(std::string* reason, std::string_view text);

/// Hands the open file and its size to `read`.
bool readFile(const std::filesystem::path& path, std::string* reason,
              const std::function<bool(std::istream&, std::int64_t)>& read);

/// A file that any thread may read at any place, each read on its own: the cores fill their own
/// buffers, and a file cut short while it is read is told, where a mapping would fault. As a
/// stream buffer it reads the file from its beginning; a reader that finds it behind its stream may
/// read the file at the places it needs instead.
class SharedFile : public std::streambuf {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  bool open(const std::filesystem::path& path, std::string* reason);
  std::int64_t size() const { return m_size; }
  /// Fills `into` from `offset`; false if the file ends first or cannot be read.
  bool readAt(std::int64_t offset, std::span<char> into) const;

 private:
  int_type underflow() override;

  int m_descriptor = -1;
  std::int64_t m_size = 0;
  std::int64_t m_streamed = 0;
  std::string m_buffer;
};

/// Appends `count` bytes; false if the stream ends before. Memory grows only with what arrives.
bool readBytes(std::istream& stream, std::int64_t count, std::string& bytes);

/// Lets `write` fill a temporary file, which takes the place of `path` only when it is complete.
bool replaceFile(const std::filesystem::path& path, std::string* reason,
                 const std::function<void(std::ostream&)>& write);

}  // namespace Mesh::files
