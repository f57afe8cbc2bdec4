/*
 * Turns the shell's stream into messages and reads values from them. splitJsonArrays feeds each
 * unit of a message through a small JSON grammar, whose state lives in members so that a message
 * may spread over several calls; what the grammar rejects is listed by skip for the log. The
 * grammar only finds where an array ends, and firstObjectOf then does the real parse. The
 * remaining functions write, search and mask parsed values.
 */
#include "comm/json_messages.h"

#include <algorithm>
#include <type_traits>

namespace {

// Look-ups, copies and writing all recurse.
constexpr int kMaxDepth = 64;

// Replaces the whole member whatever its type. Array elements have their index as key, such as
// "0", so they match no name and are only descended into.
void maskSecrets(ShellJson& value) {
  if (!value.is_structured()) return;
  for (auto&& [key, member] : value.items()) {
    if (key == "pass" || key == "proxyPassword") {
      member = "********";
    } else {
      maskSecrets(member);
    }
  }
}

// A byte 0xE9 in a signed char is -23; going through the unsigned type gives 233, where a direct
// cast would give 0xFFFFFFE9.
template <class Char>
char32_t codeOf(Char unit) {
  return static_cast<std::make_unsigned_t<Char>>(unit);
}

// The range is tested first because the cast to char drops the high byte: U+012C would otherwise
// pass for a comma, 0x2C.
template <class Char>
bool isOneOf(Char unit, std::string_view units) {
  return codeOf(unit) < 0x80 && units.find(static_cast<char>(unit)) != std::string_view::npos;
}

// Numbers, true, false and null.
template <class Char>
bool isScalarUnit(Char unit) {
  return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') ||
         (unit >= 'A' && unit <= 'Z') || isOneOf(unit, "+-.");
}

}  // namespace

template <class Char>
std::vector<typename JsonArraySplitter<Char>::Text> JsonArraySplitter<Char>::splitJsonArrays(
    std::basic_string_view<Char> data) {
  std::vector<Text> arrays;
  Text input(data);
  for (std::size_t at = 0; at < input.size(); ++at) {
    const Char unit = input[at];
    if (m_pending.empty() && unit != '[') continue;
    // What follows a nested message decides: the rest of its request, or anything else, which
    // the grammar gives up on and reads again from that message.
    if (!isOneOf(unit, " \t\n\r")) m_cutPossible = false;
    // Added before `take`, which relies on the unit being the last of m_pending when it notes
    // where a bracket began.
    m_pending += unit;
    switch (take(unit)) {
      case Step::Complete:
        arrays.push_back(std::exchange(m_pending, {}));
        restart();
        break;
      case Step::Damaged: {
        // Read again from the next "[" after the message's own.
        const std::size_t next = std::min(m_pending.find('[', 1), m_pending.size());
        // Copied before `skip` clears m_pending, and taken from there because the message may have
        // begun in an earlier call. At least the first "[" is dropped, so replays cannot go on
        // forever.
        Text replay = m_pending.substr(next);
        skip(next, "it is no JSON");
        input = std::move(replay) + input.substr(at + 1);
        // The loop's increment wraps this to 0, the start of the new input.
        at = std::size_t(-1);
        break;
      }
      case Step::Going:
        if (m_pending.size() > kMaxMessageUnits) {
          skip(m_pending.size(),
               "it is longer than " + std::to_string(kMaxMessageUnits) + " characters");
        }
        break;
    }
  }
  // Nothing more has come after a nested message: the one around it was cut short, and this is
  // the next one, which is answered now rather than when the peer sends again.
  if (m_cutPossible) {
    // With `[{"commandID":[{"command":"openCase"}]` at hand, the inner array begins at 14: it is
    // returned as a message, and the 14 units before it are noted as skipped.
    arrays.push_back(m_pending.substr(m_cutAt));
    skip(m_cutAt, "it was cut short, and the next message followed it");
  }
  return arrays;
}

template <class Char>
typename JsonArraySplitter<Char>::Step JsonArraySplitter<Char>::take(Char unit) {
  const auto expectsValue = [this] {
    return m_expect == Expect::Value || m_expect == Expect::ValueOrClose;
  };
  if (m_inString) {
    if (m_escaped) {
      m_escaped = false;
    } else if (unit == '\\') {
      m_escaped = true;
    } else if (unit == '"') {
      m_inString = false;
      m_expect = std::exchange(m_inKey, false) ? Expect::Colon : Expect::CommaOrClose;
    } else if (codeOf(unit) < 0x20) {
      // A line break in a string is one that never ended.
      return Step::Damaged;
    }
    return Step::Going;
  }
  if (isScalarUnit(unit)) {
    // The form of a scalar is left to the parser, so `1.2.3` passes here. In `12 3` the blank ends
    // the 12, and the 3 stands where a comma is due: damaged.
    if (!m_inScalar && !expectsValue()) return Step::Damaged;
    m_inScalar = true;
    return Step::Going;
  }
  // A scalar has no closing mark. The first unit that cannot belong to it ends it and must still
  // be handled itself, as the "]" in `[1]`.
  if (std::exchange(m_inScalar, false)) m_expect = Expect::CommaOrClose;
  if (isOneOf(unit, " \t\n\r")) return Step::Going;

  if (unit == '"') {
    if (m_expect == Expect::Key || m_expect == Expect::KeyOrClose) {
      m_inKey = true;
    } else if (!expectsValue()) {
      return Step::Damaged;
    }
    m_inString = true;
  } else if (unit == '[' || unit == '{') {
    if (!expectsValue()) return Step::Damaged;
    if (unit == '[' && m_open == "[") return Step::Damaged;
    m_open += static_cast<char>(unit);
    m_starts.push_back(m_pending.size() - 1);
    m_expect = unit == '[' ? Expect::ValueOrClose : Expect::KeyOrClose;
  } else if (unit == ']' || unit == '}') {
    return close(unit);
  } else if (unit == ',') {
    if (m_expect != Expect::CommaOrClose) return Step::Damaged;
    // Neither choice allows a close, so the trailing comma in `{"a":1,}` shows as damage at the
    // brace.
    m_expect = m_open.back() == '{' ? Expect::Key : Expect::Value;
  } else if (unit == ':') {
    if (m_expect != Expect::Colon) return Step::Damaged;
    m_expect = Expect::Value;
  } else {
    return Step::Damaged;
  }
  return Step::Going;
}

template <class Char>
typename JsonArraySplitter<Char>::Step JsonArraySplitter<Char>::close(Char unit) {
  const bool array = unit == ']';
  const bool allowed = m_expect == Expect::CommaOrClose ||
                       (array ? m_expect == Expect::ValueOrClose : m_expect == Expect::KeyOrClose);
  if (!allowed || m_open.empty() || m_open.back() != (array ? '[' : '{')) return Step::Damaged;
  m_open.pop_back();
  const std::size_t start = m_starts.back();
  m_starts.pop_back();
  if (m_open.empty()) return Step::Complete;
  m_expect = Expect::CommaOrClose;
  if (array && isMessage(start)) {
    m_cutAt = start;
    m_cutPossible = true;
  }
  return Step::Going;
}

// Parses without exceptions: a bad text gives a discarded value, which is no array. The member
// must belong to the single object directly, not to something nested in it.
template <class Char>
bool JsonArraySplitter<Char>::isMessage(std::size_t start) const {
  const Text candidate = m_pending.substr(start);
  const ShellJson array = ShellJson::parse(candidate, nullptr, false);
  if (!array.is_array() || array.size() != 1 || !array.front().is_object()) return false;
  return array.front().contains("command") || array.front().contains("commandID");
}

template <class Char>
void JsonArraySplitter<Char>::abandon(std::string reason) {
  if (!m_pending.empty()) skip(m_pending.size(), std::move(reason));
}

// Clears the whole of m_pending, whatever `units` says, so a caller copies what it wants to keep
// first.
template <class Char>
void JsonArraySplitter<Char>::skip(std::size_t units, std::string reason) {
  m_skipped.push_back({units, std::move(reason)});
  m_pending.clear();
  restart();
}

// m_cutAt may keep an old value, since it is read only while m_cutPossible is set.
template <class Char>
void JsonArraySplitter<Char>::restart() {
  m_cutPossible = false;
  m_open.clear();
  m_starts.clear();
  m_expect = Expect::Value;
  m_inString = m_inKey = m_escaped = m_inScalar = false;
}

// The members are defined here and not in the header, so other sources can link with these two
// unit types alone.
template class JsonArraySplitter<char>;
template class JsonArraySplitter<char16_t>;

ShellJson firstObjectOf(std::string_view arrayText) {
  bool tooDeep = false;
  // Once the limit is passed, false makes the parser discard what it reads, so the rest of the
  // text is not built up in memory.
  const auto watchDepth = [&](int depth, ShellJson::parse_event_t, ShellJson&) {
    tooDeep |= depth > kMaxDepth;
    return !tooDeep;
  };
  const ShellJson array = ShellJson::parse(arrayText, watchDepth, false);
  if (tooDeep || !array.is_array()) return nullptr;
  const auto object = std::find_if(array.begin(), array.end(), std::mem_fn(&ShellJson::is_object));
  return object == array.end() ? ShellJson() : *object;
}

// Invalid UTF-8 is written as the replacement character, where the default handler would throw.
std::string messageText(const ShellJson& message) {
  return ShellJson::array({message}).dump(4, ' ', false, ShellJson::error_handler_t::replace);
}

// Goes into each member before the next one: in `{"a":{"k":1},"k":2}` the key "k" finds 1. The
// pointer leads into `value` and must not outlive it or a change to it.
const ShellJson* findAnswerValue(const ShellJson& value, std::string_view key) {
  if (!value.is_structured()) return nullptr;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (value.is_object() && member.key() == key) return &*member;
    if (const ShellJson* found = findAnswerValue(*member, key)) return found;
  }
  return nullptr;
}

// Only the first member of that name counts: if it is a number, the result is false even when a
// string of that name follows.
bool readAnswerValue(const ShellJson& value, std::string_view key, QString& result) {
  const ShellJson* found = findAnswerValue(value, key);
  if (!found || !found->is_string()) return false;
  result = QString::fromStdString(found->get<std::string>());
  return true;
}

QString answerText(const ShellJson& value, std::string_view key) {
  QString text;
  readAnswerValue(value, key, text);
  return text;
}

QString jsonValueText(std::string_view key, const QString& jsonText) {
  const ShellJson value = ShellJson::parse(jsonText.toStdString(), nullptr, false);
  const ShellJson* found = findAnswerValue(value, key);
  if (!found) return {};
  return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump(4));
}

// Works on its own copy, so the message that the caller goes on to use keeps its passwords.
ShellJson withSecretsMasked(ShellJson value) {
  maskSecrets(value);
  return value;
}
