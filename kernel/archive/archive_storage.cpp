#include "kernel/archive/archive_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A rename survives a power cut only once its folder is on the disk.
void flushFolderOf(const fs::path& file) {
  const int folder = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

}  // namespace

ON_BinaryFile::ON_BinaryFile(const fs::path& path, Mode mode) : m_path(path) {
  if (mode == Mode::read3dm) {
    openForReading();
  } else {
    openForWriting();
  }
}

ON_BinaryFile::~ON_BinaryFile() {
  m_file.reset();
  std::error_code ignored;
  if (!m_temporaryPath.empty()) fs::remove(m_temporaryPath, ignored);
}

void ON_BinaryFile::openForReading() {
  std::error_code error;
  m_size = fs::file_size(m_path, error);
  if (error) {
    m_size = 0;
    Fail(error.message());
    return;
  }
  m_file.reset(std::fopen(m_path.c_str(), "rbe"));
  if (!m_file) failWithSystemError();
}

void ON_BinaryFile::openForWriting() {
  // Renaming would replace a link, a device or a write-protected file, which writing would not.
  std::error_code error;
  m_path = fs::weakly_canonical(fs::absolute(m_path, error), error);
  const fs::file_status old = fs::status(m_path, error);
  if (fs::exists(old) && (!fs::is_regular_file(old) || access(m_path.c_str(), W_OK) != 0)) {
    Fail("the file cannot be replaced");
    return;
  }

  const fs::path temporary =
      m_path.parent_path() / ("." + ON_UuidToString(ON_CreateUuid()) + ".tmp");
  if (m_path.has_filename()) m_file.reset(std::fopen(temporary.c_str(), "wbxe"));
  if (!m_file) {
    failWithSystemError();
    return;
  }
  m_temporaryPath = temporary;
  if (fs::exists(old)) fs::permissions(temporary, old.permissions(), error);
}

bool ON_BinaryFile::failWithSystemError() { return Fail(std::generic_category().message(errno)); }

bool ON_BinaryFile::Commit() {
  if (!m_file || m_temporaryPath.empty()) return Fail("the file is not open for writing");
  if (std::ferror(m_file.get()) || std::fflush(m_file.get()) != 0 ||
      fsync(fileno(m_file.get())) != 0 || std::fclose(m_file.release()) != 0 ||
      std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
    return failWithSystemError();
  }
  m_temporaryPath.clear();
  flushFolderOf(m_path);
  return true;
}

bool ON_BinaryFile::SeekFromStart(std::uint64_t position) {
  return m_file && (fseeko(m_file.get(), position, SEEK_SET) == 0 || failWithSystemError());
}

std::size_t ON_BinaryFile::Read(void* bytes, std::size_t size) {
  return m_file ? std::fread(bytes, 1, size, m_file.get()) : 0;
}

std::size_t ON_BinaryFile::Write(const void* bytes, std::size_t size) {
  if (!m_file) return 0;
  const std::size_t written = std::fwrite(bytes, 1, size, m_file.get());
  if (written < size) failWithSystemError();
  return written;
}

streamArchive::streamArchive(std::istream& stream) : m_stream(stream), m_start(stream.tellg()) {
  if (stream.seekg(0, std::ios::end)) m_size = stream.tellg() - m_start;
  stream.seekg(m_start);
}

bool streamArchive::SeekFromStart(std::uint64_t position) {
  m_stream.clear();
  return m_stream.seekg(m_start + static_cast<std::streamoff>(position)).good();
}

std::size_t streamArchive::Read(void* bytes, std::size_t size) {
  return m_stream.read(static_cast<char*>(bytes), size).gcount();
}

std::size_t ON_BinaryBuffer::Read(void* bytes, std::size_t size) {
  return AtEnd() ? 0 : m_bytes.copy(static_cast<char*>(bytes), size, CurrentPosition());
}

std::size_t ON_BinaryBuffer::Write(const void* bytes, std::size_t size) {
  m_bytes.replace(CurrentPosition(), size, static_cast<const char*>(bytes), size);
  return size;
}
