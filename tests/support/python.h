#pragma once

#include <stdexcept>

#include "tests/support/test_files.h"

namespace test {

/// Runs a script in `folder`, with the modules of tests/support at hand, and returns what it
/// prints. Throws if it fails.
inline std::string runPython(const std::filesystem::path& folder, std::string_view script) {
  const ScratchFolder own;
  writeBytes(own / "script.py", script);
  const auto result = runCommand("cd '" + folder.string() + "' && PYTHONPATH='" +
                                 sourcePath("tests/support").string() +
                                 "' /usr/bin/python3 -B -X utf8 " + (own / "script.py").string());
  if (result.exitCode != 0) throw std::runtime_error("the Python script failed");
  return result.output;
}

}  // namespace test
