#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A file or folder of the source tree, such as "tests/archive/data/cube.3dm".
std::filesystem::path sourcePath(std::string_view relative);

/// A file or folder of the build tree, such as "bin/tarvelune".
std::filesystem::path buildPath(std::string_view relative);

/// A new, empty folder that goes with everything in it when the object does.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

/// Gives the program's data root, the settings and the user's data folder (where the web engine
/// keeps its profile) to `home`, so that a run never touches the user's own cases or files. Call it
/// before Qt starts; programs started later inherit it.
void useScratchHome(const ScratchFolder& home);

/// Gives the program's data root to an empty folder of its own while it lives, and back after:
/// for a test whose cases must be the only ones, as the other tests of a run save theirs in the
/// shared one. Programs started meanwhile inherit it.
class ScratchDataRoot {
 public:
  ScratchDataRoot();
  ~ScratchDataRoot();
  ScratchDataRoot(const ScratchDataRoot&) = delete;
  ScratchDataRoot& operator=(const ScratchDataRoot&) = delete;

 private:
  ScratchFolder m_folder;
  std::string m_shared;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

struct CommandResult {
  int exitCode = -1;
  std::string output;  ///< Standard output alone.
};

/// Runs a shell command, for the outside tools that judge our results.
CommandResult runCommand(const std::string& command);

/// Where the environment's TL_KEEP_OUTPUTS names a folder, copies the file or folder `from` there
/// as `name`, replacing what was there, so that tools outside the tests can open what a user
/// would. Fails the test when the copy fails; does nothing without the variable.
void keepOutput(const std::filesystem::path& from, const std::string& name);

}  // namespace test
