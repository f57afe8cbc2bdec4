#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

/// The archive's narrow text: bytes, which may include zeros.
using ON_String = std::string;

/// The archive's wide text: UTF-16.
using ON_wString = std::u16string;

/// Where the archive and its objects describe themselves and their faults.
class ON_TextLog {
 public:
  /// `stream` must outlive the log.
  explicit ON_TextLog(std::ostream& stream) : m_stream(stream) {}
  virtual ~ON_TextLog() = default;

  void PrintLine(std::string_view line);
  void PushIndent() { ++m_indent; }
  void PopIndent() { --m_indent; }

 private:
  std::ostream& m_stream;
  int m_indent = 0;
};

/// A log that keeps its text.
class ON_ErrorLog : private std::ostringstream, public ON_TextLog {
 public:
  ON_ErrorLog() : ON_TextLog(static_cast<std::ostream&>(*this)) {}
  std::string text() const { return str(); }
};
