#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

/// The XML record of every request to the shell and its outcome, and of each message from the shell
/// that could not be read. It lives in memory alone and never holds a password.
class CommLog {
 public:
  /// Valid as long as the log.
  using Entry = tinyxml2::XMLElement*;

  CommLog();
  ~CommLog();

  Entry addRequest(const nlohmann::ordered_json& request);
  void addAnswer(Entry entry, const nlohmann::ordered_json& answer, long long milliseconds);
  void addCancel(Entry entry, long long milliseconds);
  /// A message from the shell that could not be read and was skipped, told by its length alone.
  void addUnreadable(std::size_t bytes, const std::string& reason);
  /// A line of the program's own, such as a note's change of status.
  void addLine(const std::string& line);

  /// Without `personalTexts`, the members of requests and answers that may name or describe a
  /// patient are blanked.
  std::string text(bool personalTexts = true) const;

 private:
  std::unique_ptr<tinyxml2::XMLDocument> m_document;
};
