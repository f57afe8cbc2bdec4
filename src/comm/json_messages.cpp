#include "comm/json_messages.h"

#include <algorithm>

namespace {

// Look-ups, copies and writing all recurse.
constexpr int kMaxDepth = 64;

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

}  // namespace

ShellJson firstObjectOf(std::string_view arrayText) {
  bool tooDeep = false;
  const auto watchDepth = [&](int depth, ShellJson::parse_event_t, ShellJson&) {
    tooDeep |= depth > kMaxDepth;
    return !tooDeep;
  };
  const ShellJson array = ShellJson::parse(arrayText, watchDepth, false);
  if (tooDeep || !array.is_array()) return nullptr;
  const auto object = std::find_if(array.begin(), array.end(), std::mem_fn(&ShellJson::is_object));
  return object == array.end() ? ShellJson() : *object;
}

std::string messageText(const ShellJson& message) {
  return ShellJson::array({message}).dump(4, ' ', false, ShellJson::error_handler_t::replace);
}

const ShellJson* findAnswerValue(const ShellJson& value, std::string_view key) {
  if (!value.is_structured()) return nullptr;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (value.is_object() && member.key() == key) return &*member;
    if (const ShellJson* found = findAnswerValue(*member, key)) return found;
  }
  return nullptr;
}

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

ShellJson withSecretsMasked(ShellJson value) {
  maskSecrets(value);
  return value;
}
