/*
 * Fills the rules from a JSON text, field by field, so that one bad member costs only its own
 * default.
 */
#include "comm/phi_data_control.h"

#include <nlohmann/json.hpp>

#include "kernel/base/log.h"

namespace zarn {

CPHIDataControl::CPHIDataControl(const std::string& jsonText) {
  if (jsonText.empty()) return;
  const auto object = nlohmann::json::parse(jsonText, nullptr, false);
  // An empty object, like an empty text, keeps all defaults without a log entry. Malformed text
  // does not throw in `parse`; each `at` then fails and is caught.
  if (object.is_object() && object.empty()) return;

  bool complete = true;
  const auto read = [&](const char* key, auto& field) {
    try {
      object.at(key).get_to(field);
    } catch (const nlohmann::json::exception&) {
      complete = false;
    }
  };
  read("aliasReadOnly", aliasReadOnly);
  read("showPatientID", showPatientID);
  read("add3LetterInitials", add3LetterInitials);
  read("sendNameToServer", sendNameToServer);
  read("PHINotificationCheckBox", notificationCheckBox);
  read("PHINotificationShortText", notificationShortText);
  read("PHINotificationLongText", notificationLongText);
  if (!complete) logfile::diagnostics() << "exception found parsing string=" << jsonText << '\n';
}

}  // namespace zarn
