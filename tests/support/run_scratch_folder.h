#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/test_files.h"

namespace test {

/// A scratch folder for the whole of a program's run, as a benchmark's large data: removed however
/// the run ends short of SIGKILL. On a return or an exit its destructor removes it; a signal whose
/// default is to end the process (an interrupt, a termination, a hang-up, a broken pipe, an abort,
/// a crash) removes it first and then takes its course, unless the program handles or ignores that
/// signal itself. The folder holds a mark of its process, so that `removeScratchOfEndedRuns` can
/// remove it once a SIGKILL has ended the run. At most a few live at once.
class RunScratchFolder {
 public:
  RunScratchFolder();
  ~RunScratchFolder();
  RunScratchFolder(const RunScratchFolder&) = delete;
  RunScratchFolder& operator=(const RunScratchFolder&) = delete;

  const std::filesystem::path& path() const { return m_folder.path(); }
  std::filesystem::path operator/(std::string_view name) const { return m_folder / name; }

  /// The mark's name in the folder.
  static constexpr const char* kMark = ".run";

 private:
  ScratchFolder m_folder;
  int m_slot = -1;
};

/// Removes the folders of `RunScratchFolder` in the temporary folder whose run has ended: those
/// marked by a process of this user and of this system's processes that no longer runs. A folder
/// without a mark, or whose process still runs, stays.
void removeScratchOfEndedRuns();

}  // namespace test
