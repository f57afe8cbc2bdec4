#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace test {

/// What the independent reader rhino3dm finds in a 3dm file: "layers", "groups" and "objects", as
/// `dump_3dm.js` prints them. Throws if it cannot read the file.
inline nlohmann::json readWithRhino3dm(const std::filesystem::path& file) {
  const auto result = runCommand("node '" + sourcePath("tests/support/dump_3dm.js").string() +
                                 "' '" + file.string() + "'");
  if (result.exitCode != 0) {
    throw std::runtime_error("rhino3dm refused the file, or is missing: run `npm ci` in tests/");
  }
  return nlohmann::json::parse(result.output);
}

}  // namespace test
