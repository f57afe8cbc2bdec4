#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A message on the pipe. Members keep their order.
using ShellJson = nlohmann::ordered_json;

/// Cuts an unframed stream into its top-level JSON arrays, wherever the reads happen to end. Text
/// between arrays is dropped. `Char` is a code unit of UTF-8 or UTF-16.
template <class Char>
class JsonArraySplitter {
 public:
  /// The arrays that `data` completes.
  std::vector<std::basic_string<Char>> splitJsonArrays(std::basic_string_view<Char> data) {
    std::vector<std::basic_string<Char>> arrays;
    for (const Char unit : data) {
      if (m_depth == 0 && unit != '[') continue;
      m_pending += unit;
      if (m_escaped) {
        m_escaped = false;
      } else if (unit == '"') {
        m_inString = !m_inString;
      } else if (m_inString) {
        m_escaped = unit == '\\';
      } else if (unit == '[') {
        ++m_depth;
      } else if (unit == ']' && --m_depth == 0) {
        arrays.push_back(std::exchange(m_pending, {}));
      }
    }
    return arrays;
  }

 private:
  std::basic_string<Char> m_pending;
  int m_depth = 0;
  bool m_inString = false;
  bool m_escaped = false;
};

/// The first object of an array's text; null when it has none, is no JSON or is nested absurdly.
ShellJson firstObjectOf(std::string_view arrayText);

/// `message` as the only element of an array, indented, in UTF-8.
std::string messageText(const ShellJson& message);

/// The first member of that name at any depth, in document order; null when there is none.
const ShellJson* findAnswerValue(const ShellJson& value, std::string_view key);

/// Sets `result` only when that member is a string.
bool readAnswerValue(const ShellJson& value, std::string_view key, QString& result);

/// That member if it is a string, otherwise an empty text.
QString answerText(const ShellJson& value, std::string_view key);

/// The member `key` of a JSON text: a string as it is, anything else as indented JSON, and an empty
/// text when there is none.
QString jsonValueText(std::string_view key, const QString& jsonText);

/// A copy that is fit for a log: every password is replaced by asterisks.
ShellJson withSecretsMasked(ShellJson value);

/// Lets a QString be a JSON value.
inline void to_json(ShellJson& json, const QString& text) { json = text.toStdString(); }
