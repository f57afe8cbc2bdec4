/*
 * Reads files and replaces them whole, reporting failure as false with a text in the optional
 * `reason`. `SharedFile` serves reads at given offsets, and its stream side takes blocks through
 * the same `readAt`, keeping its own place in `m_streamed`.
 */
#include "kernel/mesh/files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mesh::files {

namespace fs = std::filesystem;

bool fail(std::string* reason, std::string_view text) {
  if (reason) *reason = text;
  return false;
}

bool readFile(const fs::path& path, std::string* reason,
              const std::function<bool(std::istream&, std::int64_t)>& read) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return fail(reason, error.message());
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return fail(reason, std::generic_category().message(errno));
  return read(stream, static_cast<std::int64_t>(size));
}

SharedFile::~SharedFile() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

bool SharedFile::open(const fs::path& path, std::string* reason) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return fail(reason, error.message());
  // The flag keeps the descriptor from passing to programs this process starts.
  m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m_descriptor < 0) return fail(reason, std::generic_category().message(errno));
  m_size = static_cast<std::int64_t>(size);
  return true;
}

bool SharedFile::readAt(std::int64_t offset, std::span<char> into) const {
  while (!into.empty()) {
    // `pread` takes its offset as an argument and leaves the descriptor's position alone, so reads
    // do not disturb each other. It may deliver less than asked: after 60 of 100 bytes, the loop
    // goes on with the last 40 at offset + 60.
    const ssize_t got = ::pread(m_descriptor, into.data(), into.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the span was full, which counts as failure.
    if (got <= 0) return false;
    into = into.subspan(got);
    offset += got;
  }
  return true;
}

SharedFile::int_type SharedFile::underflow() {
  // Blocks of up to 65536 bytes: a file of 100000 gives 65536, then 34464, then the end.
  const std::int64_t count = std::min<std::int64_t>(m_size - m_streamed, 1 << 16);
  m_buffer.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  if (count <= 0 || !readAt(m_streamed, m_buffer)) return traits_type::eof();
  m_streamed += count;
  setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + m_buffer.size());
  // The conversion keeps a byte of 0xFF distinct from the end-of-file mark.
  return traits_type::to_int_type(m_buffer[0]);
}

bool readBytes(std::istream& stream, std::int64_t count, std::string& bytes) {
  while (count > 0) {
    // Growing by at most 1 MiB at a time means that a count far beyond the stream's end fails
    // early, before memory for all of it is taken. The bytes are appended to what the string
    // holds.
    const std::int64_t block = std::min<std::int64_t>(count, 1 << 20);
    bytes.resize(bytes.size() + block);
    if (!stream.read(bytes.data() + bytes.size() - block, block)) return false;
    count -= block;
  }
  return true;
}

bool replaceFile(const fs::path& path, std::string* reason,
                 const std::function<void(std::ostream&)>& write) {
  std::error_code error;
  // Follows symbolic links, so the file behind a link is replaced and the link itself stays.
  const fs::path target = fs::weakly_canonical(path, error);
  if (error) return fail(reason, error.message());
  if (fs::exists(target, error) && !fs::is_regular_file(target, error)) {
    return fail(reason, "the file cannot be replaced");
  }

  // In the target's own directory, since a rename replaces the target in one step only within a
  // file system.
  const fs::path temporary =
      target.parent_path() / ("." + std::to_string(std::random_device()()) + ".tmp");
  std::ofstream stream(temporary, std::ios::binary);
  if (stream) write(stream);
  // Closing writes out what is still buffered, so the stream's state is tested only afterwards.
  stream.close();
  if (stream) {
    fs::rename(temporary, target, error);
    if (!error) return true;
  }
  // The text is taken before `remove` overwrites `error`.
  fail(reason, error && stream ? error.message() : std::generic_category().message(errno));
  fs::remove(temporary, error);
  return false;
}

}  // namespace Mesh::files
