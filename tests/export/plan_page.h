#pragma once

// What the plan tests read of a written page.

#include <regex>
#include <string>
#include <vector>

namespace test {

/// The page without markup and with the blanks of the layout collapsed, as a reader sees it.
inline std::string readable(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex("<!--[^>]*-->"), " ");
  text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  text = std::regex_replace(text, std::regex("&nbsp;"), " ");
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
