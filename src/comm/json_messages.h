#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A message on the pipe. Members keep their order.
using ShellJson = nlohmann::ordered_json;

/// A message that the reader gave up, for the log. Its text is not kept: it may hold a password.
struct SkippedMessage {
  std::size_t units = 0;
  std::string reason;
};

/// Cuts an unframed stream into its top-level JSON arrays, wherever the reads happen to end. Text
/// between arrays is dropped. `Char` is a code unit of UTF-8 or UTF-16.
///
/// A message that cannot be JSON (a stray bracket, a string that does not end, a character that no
/// JSON text holds there, an array in the outer array, which no peer sends) is given up as soon as
/// that shows, and reading starts again at its next "[", which may begin the message that followed.
/// A message cut after a colon takes the next one in as a value, which is JSON: an array there that
/// is a message of its own, one object with a command or a command id, ends the cut one where the
/// data at hand ends with it, or where what follows it does not go on with the message around it.
/// A request that holds such an array as a value, whole in the data at hand, stays one message. So
/// one damaged message costs itself and no later one. No message is held past
/// `kMaxMessageUnits`.
template <class Char>
class JsonArraySplitter {
 public:
  using Text = std::basic_string<Char>;

  static constexpr std::size_t kMaxMessageUnits = std::size_t{1} << 20;

  /// The arrays that `data` completes.
  std::vector<Text> splitJsonArrays(std::basic_string_view<Char> data);
  /// Gives up the message begun, if there is one, for `reason`.
  void abandon(std::string reason);
  /// What was given up since the last call.
  std::vector<SkippedMessage> takeSkipped() { return std::exchange(m_skipped, {}); }

 private:
  enum class Step { Going, Complete, Damaged };
  /// What the grammar allows next, outside strings and scalars.
  enum class Expect { ValueOrClose, Value, KeyOrClose, Key, Colon, CommaOrClose };

  Step take(Char unit);
  Step close(Char unit);
  bool isMessage(std::size_t start) const;
  void skip(std::size_t units, std::string reason);
  void restart();

  Text m_pending;
  /// The brackets and braces that are open, innermost last, and where in the message each began.
  std::string m_open;
  std::vector<std::size_t> m_starts;
  Expect m_expect = Expect::Value;
  bool m_inString = false;
  bool m_inKey = false;
  bool m_escaped = false;
  bool m_inScalar = false;
  /// Where the last message of its own began within a cut one, and whether it has just ended.
  std::size_t m_cutAt = 0;
  bool m_cutPossible = false;
  std::vector<SkippedMessage> m_skipped;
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
