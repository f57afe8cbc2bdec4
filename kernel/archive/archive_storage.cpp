/*
 * Gives ON_BinaryArchive three storages: a file, an input stream and a string in memory. The base
 * class counts the position and calls the functions here to move bytes, so a short count is enough
 * to tell it of a failure. A file is written under a random name in the target's folder, locked,
 * and renamed onto the target by Commit; without that, the destructor removes it. The lock is what
 * writers share with removeAbandonedTemporaries, which deletes a temporary file only if it can
 * lock it itself.
 */
#include "kernel/archive/archive_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kUuidLength = 36;

// Stays in the file's own folder, because a rename cannot cross into another file system.
fs::path newTemporaryPath(const fs::path& file) {
  return file.parent_path() /
         ("." + ON_UuidToString(ON_CreateUuid()) + std::string(kTemporarySuffix));
}

bool isTemporaryName(const std::string& name) {
  if (name.size() != 1 + kUuidLength + kTemporarySuffix.size() || name.front() != '.' ||
      !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string uuid = name.substr(1, kUuidLength);
  // Parsed and printed again, the 36 characters must come back unchanged, so a file that merely
  // has the right length, dot and suffix is left alone.
  return ON_UuidToString(ON_UuidFromString(uuid)) == uuid;
}

// Compares device and inode. lstat looks at the name itself, so a link to the opened file does not
// count as that file.
bool namesFile(const fs::path& path, int file) {
  struct stat named = {};
  struct stat opened = {};
  return lstat(path.c_str(), &named) == 0 && fstat(file, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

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
    // On an error file_size returns the largest integer, which as a size would lift the limit on
    // every read.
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
  // Links are resolved here, so that Commit renames onto the target and the link stays. On an
  // error the path comes back empty and is refused below as naming no file.
  m_path = fs::weakly_canonical(fs::absolute(m_path, error), error);
  const fs::file_status old = fs::status(m_path, error);
  if (fs::exists(old) && (!fs::is_regular_file(old) || access(m_path.c_str(), W_OK) != 0)) {
    Fail("the file cannot be replaced");
    return;
  }

  if (!m_path.has_filename()) {
    Fail("the path names no file");
    return;
  }
  // Between its making and its lock, a file may be taken for abandoned by another process's
  // clean-up. The lock is taken before anything is written, and a file lost meanwhile is made anew.
  fs::path temporary;
  for (int attempt = 0; attempt < 3 && !m_file; ++attempt) {
    temporary = newTemporaryPath(m_path);
    m_file.reset(std::fopen(temporary.c_str(), "wbxe"));
    if (!m_file) {
      failWithSystemError();
      return;
    }
    const int descriptor = fileno(m_file.get());
    // The lock may have to wait for a clean-up that holds the file, and by then the name can be
    // gone. Hence the second look at the name once the lock is held.
    if (flock(descriptor, LOCK_EX) == 0 && namesFile(temporary, descriptor)) break;
    m_file.reset();
    fs::remove(temporary, error);
  }
  if (!m_file) {
    Fail("no temporary file could be kept beside the file");
    return;
  }
  m_temporaryPath = temporary;
  // The rename puts a new file in place of the old one, so the old permissions have to be carried
  // over.
  if (fs::exists(old)) fs::permissions(temporary, old.permissions(), error);
}

bool ON_BinaryFile::failWithSystemError() { return Fail(std::generic_category().message(errno)); }

bool ON_BinaryFile::Commit() {
  if (!m_file || m_temporaryPath.empty()) return Fail("the file is not open for writing");
  // Renamed while it is open, the temporary file is never without its lock under its own name.
  if (std::ferror(m_file.get()) || std::fflush(m_file.get()) != 0 ||
      fsync(fileno(m_file.get())) != 0 ||
      std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
    return failWithSystemError();
  }
  // From here on the destructor has nothing to remove.
  m_temporaryPath.clear();
  const bool closed = std::fclose(m_file.release()) == 0;
  flushFolderOf(m_path);
  return closed || failWithSystemError();
}

int removeAbandonedTemporaries(const fs::path& folder) {
  std::error_code error;
  int removed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!isTemporaryName(entry.path().filename().string())) continue;
    // Between this opening and the lock, the writer may commit or another clean-up may remove the
    // file, so the name is compared again before it is unlinked.
    const int file = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) continue;
    // A running writer holds its lock; the system dropped that of a writer that was stopped.
    if (flock(file, LOCK_EX | LOCK_NB) == 0 && namesFile(entry.path(), file) &&
        unlink(entry.path().c_str()) == 0) {
      ++removed;
    }
    close(file);
  }
  return removed;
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
  // Noted before writeRaw adds its general reason, so the system's message is the one that is
  // kept.
  if (written < size) failWithSystemError();
  return written;
}

streamArchive::streamArchive(std::istream& stream) : m_stream(stream), m_start(stream.tellg()) {
  if (stream.seekg(0, std::ios::end)) m_size = stream.tellg() - m_start;
  stream.seekg(m_start);
}

bool streamArchive::SeekFromStart(std::uint64_t position) {
  // A read that ran into the end leaves the stream failed, and seekg does nothing on a failed
  // stream.
  m_stream.clear();
  return m_stream.seekg(m_start + static_cast<std::streamoff>(position)).good();
}

std::size_t streamArchive::Read(void* bytes, std::size_t size) {
  return m_stream.read(static_cast<char*>(bytes), size).gcount();
}

std::size_t ON_BinaryBuffer::Read(void* bytes, std::size_t size) {
  // The base class keeps a position even when the seek to it was refused, and copy throws for one
  // past the end.
  return AtEnd() ? 0 : m_bytes.copy(static_cast<char*>(bytes), size, CurrentPosition());
}

std::size_t ON_BinaryBuffer::Write(const void* bytes, std::size_t size) {
  // Overwrites what is there and appends the rest: 4 bytes at position 8 of 10 replace two and add
  // two. WriteChunk relies on this to fill in a length afterwards.
  m_bytes.replace(CurrentPosition(), size, static_cast<const char*>(bytes), size);
  return size;
}
