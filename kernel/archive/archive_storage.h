#pragma once

#include <cstdio>
#include <filesystem>
#include <istream>

#include "kernel/archive/binary_archive.h"

/// An archive in a file.
///
/// Writing never touches the file itself: the bytes go to a temporary file beside it, which takes
/// its place on `Commit` and is removed otherwise. The writer holds a lock on that file as long as
/// it has it open, so that a temporary file that nobody holds is known to be left by a writer that
/// was stopped.
class ON_BinaryFile : public ON_BinaryArchive {
 public:
  enum class Mode { read3dm, write3dm };

  ON_BinaryFile(const std::filesystem::path& path, Mode mode);
  ~ON_BinaryFile() override;

  /// If not, `Error()` says why.
  bool IsOpen() const { return m_file != nullptr; }
  /// Flushes what was written to the disk, closes it and gives it the file's name.
  bool Commit();

 protected:
  std::uint64_t Size() const override { return m_size; }
  bool SeekFromStart(std::uint64_t position) override;
  std::size_t Read(void* bytes, std::size_t size) override;
  std::size_t Write(const void* bytes, std::size_t size) override;

 private:
  void openForReading();
  void openForWriting();
  bool failWithSystemError();

  std::filesystem::path m_path;
  std::filesystem::path m_temporaryPath;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, std::fclose};
  std::uint64_t m_size = 0;
};

/// Removes the temporary files of writers in `folder` that were stopped before they had committed
/// or given up; those of running writers stay. Returns how many it removed.
int removeAbandonedTemporaries(const std::filesystem::path& folder);

/// A read-only archive over a seekable stream, from its current position. The stream must outlive
/// it.
class streamArchive : public ON_BinaryArchive {
 public:
  explicit streamArchive(std::istream& stream);

 protected:
  std::uint64_t Size() const override { return m_size; }
  bool SeekFromStart(std::uint64_t position) override;
  std::size_t Read(void* bytes, std::size_t size) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }

 private:
  std::istream& m_stream;
  std::streampos m_start;
  std::uint64_t m_size = 0;
};

/// An archive in memory: empty for writing, or over given bytes for reading.
class ON_BinaryBuffer : public ON_BinaryArchive {
 public:
  explicit ON_BinaryBuffer(std::string bytes = {}) : m_bytes(std::move(bytes)) {}

  const std::string& Bytes() const { return m_bytes; }

 protected:
  std::uint64_t Size() const override { return m_bytes.size(); }
  bool SeekFromStart(std::uint64_t position) override { return position <= Size(); }
  std::size_t Read(void* bytes, std::size_t size) override;
  std::size_t Write(const void* bytes, std::size_t size) override;

 private:
  std::string m_bytes;
};
