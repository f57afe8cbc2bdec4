#include "kernel/mesh/files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>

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

bool readBytes(std::istream& stream, std::int64_t count, std::string& bytes) {
  while (count > 0) {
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
  const fs::path target = fs::weakly_canonical(path, error);
  if (error) return fail(reason, error.message());
  if (fs::exists(target, error) && !fs::is_regular_file(target, error)) {
    return fail(reason, "the file cannot be replaced");
  }

  const fs::path temporary =
      target.parent_path() / ("." + std::to_string(std::random_device()()) + ".tmp");
  std::ofstream stream(temporary, std::ios::binary);
  if (stream) write(stream);
  stream.close();
  if (stream) {
    fs::rename(temporary, target, error);
    if (!error) return true;
  }
  fail(reason, error && stream ? error.message() : std::generic_category().message(errno));
  fs::remove(temporary, error);
  return false;
}

}  // namespace Mesh::files
