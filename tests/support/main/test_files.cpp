/*
 * Gives tests their files and processes: paths in the source and build trees, scratch folders that
 * vanish with their object, environment variables pointed into them, whole-file reading and
 * writing, shell commands and kept outputs. The environment belongs to the whole process, so a
 * changed data root holds for all code that reads it until it is put back.
 */
#include "tests/support/test_files.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace test {

std::filesystem::path sourcePath(std::string_view relative) {
  return std::filesystem::path(TARVELUNE_SOURCE_DIR) / relative;
}

std::filesystem::path buildPath(std::string_view relative) {
  return std::filesystem::path(TARVELUNE_BUILD_DIR) / relative;
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the six X in place, so the pattern holds the new folder's real name
  // afterwards.
  std::string pattern = std::filesystem::temp_directory_path() / "tarvelune-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
  m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  // A destructor must not throw, so a folder that cannot be removed is left behind silently.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void useScratchHome(const ScratchFolder& home) {
  for (const auto& [variable, folder] : {std::pair{"TARVELUNE_DATA_ROOT", "data"},
                                         {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_DATA_HOME", "share"}}) {
    setenv(variable, (home / folder).c_str(), 1);
  }
}

ScratchDataRoot::ScratchDataRoot() {
  // An unset variable and an empty one both leave m_shared empty, and the destructor then unsets
  // the variable.
  if (const char* shared = std::getenv("TARVELUNE_DATA_ROOT")) m_shared = shared;
  setenv("TARVELUNE_DATA_ROOT", (m_folder / "data").c_str(), 1);
}

ScratchDataRoot::~ScratchDataRoot() {
  if (m_shared.empty()) {
    unsetenv("TARVELUNE_DATA_ROOT");
  } else {
    setenv("TARVELUNE_DATA_ROOT", m_shared.c_str(), 1);
  }
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  // Flushing here brings out errors, such as a full disk, that the stream's destructor would
  // swallow.
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // Reads to the end of the output before pclose waits, as a command facing a full pipe would
  // never finish. Only standard output is caught.
  while (const size_t count = fread(buffer, 1, sizeof buffer, pipe)) {
    result.output.append(buffer, count);
  }
  const int status = pclose(pipe);
  // A command ended by a signal has no exit code, so the result keeps its initial one.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

void keepOutput(const std::filesystem::path& from, const std::string& name) {
  const char* keep = std::getenv("TL_KEEP_OUTPUTS");
  if (!keep || !*keep) return;
  namespace fs = std::filesystem;
  const fs::path target = fs::path(keep) / name;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  // Clears what an earlier run kept under this name. Each call overwrites the error, so the check
  // below sees the copy's alone.
  fs::remove_all(target, error);
  fs::copy(from, target, fs::copy_options::recursive, error);
  if (error) {
    throw std::runtime_error("cannot keep " + from.string() + " as " + target.string() + ": " +
                             error.message());
  }
}

}  // namespace test
