#pragma once

// What the plan tests read of a written page.

#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace test {

/// What xmllint finds wrong with the page as XML, which it claims to be; empty when it is
/// well-formed. The page's document type is not fetched.
inline std::string xmlFaults(const std::string& page) {
  const ScratchFolder folder;
  writeBytes(folder / "page.html", page);
  const CommandResult result =
      runCommand("xmllint --noout --nonet '" + (folder / "page.html").string() + "' 2>&1");
  return result.exitCode == 0 ? result.output : "xmllint: " + result.output;
}

/// The page without markup and with the blanks of the layout collapsed, as a reader sees it.
inline std::string readable(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex("<!--[^>]*-->"), " ");
  text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  text = std::regex_replace(text, std::regex("&nbsp;|&#160;"), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

/// Where `part` begins in `text`, each time.
inline std::vector<size_t> positionsOf(const std::string& text, const std::string& part) {
  std::vector<size_t> found;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    found.push_back(at);
  return found;
}

inline size_t count(const std::string& text, const std::string& part) {
  return positionsOf(text, part).size();
}

}  // namespace test
