/*
 * Finds version numbers in file names and orders the names by them. The sorter asks its extractor
 * for the version text of a name, parses that into four numbers and compares them as numbers, so
 * 1.10 comes after 1.9.
 */
#include "support/services/file_version.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>

FileVersion FileVersion::parse(std::string_view text) {
  FileVersion version;
  const char* next = text.data();
  const char* const end = next + text.size();
  for (std::int32_t* field : {&version.major, &version.minor, &version.patch, &version.build}) {
    // The test for a minus sign keeps from_chars from reading a negative number: "1.-2" gives
    // 1.0.0.0.
    if (next == end || *next == '-') break;
    const auto [rest, error] = std::from_chars(next, end, *field);
    // A number too large for 32 bits leaves its field at 0 and ends the reading. "4.1-rc" stops
    // after 4 and 1, as no dot follows.
    if (error != std::errc() || rest == end || *rest != '.') break;
    next = rest + 1;
  }
  return version;
}

namespace zarn {

std::string ExtractFileVersion::extractVersion(const std::string& name) const {
  // A number in a folder's name is not the file's version.
  const QString fileName = QString::fromStdString(name).section('/', -1);
  QString last;
  auto matches = QRegularExpression(R"((\d+\.){1,2}\d+)").globalMatch(fileName);
  while (matches.hasNext()) last = matches.next().captured();
  return last.toStdString();
}

void FileVersionSorter::sort(std::vector<std::string>& names) const {
  std::ranges::stable_sort(names, {}, [this](const std::string& name) {
    return FileVersion::parse(m_extractor->extractVersion(name));
  });
}

}  // namespace zarn
