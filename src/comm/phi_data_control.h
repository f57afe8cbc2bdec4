#pragma once

#include <string>
#include <utility>

namespace zarn {

/// The user's rules for protected health information.
struct CPHIDataControl {
  /// Reads the shell's "PHIDataControl" text. A member that is missing or of the wrong type keeps
  /// its default and does not stop the others from being read.
  explicit CPHIDataControl(const std::string& jsonText = {});

  /// Each returns the text that it replaces.
  std::string setPHINotificationShortText(std::string text) {
    return std::exchange(notificationShortText, std::move(text));
  }
  std::string setPHINotificationLongText(std::string text) {
    return std::exchange(notificationLongText, std::move(text));
  }

  bool showPatientID = true;
  bool add3LetterInitials = true;
  bool aliasReadOnly = false;
  bool sendNameToServer = true;
  /// A notification must be confirmed before a message is written.
  bool notificationCheckBox = false;
  std::string notificationShortText;
  std::string notificationLongText;
};

}  // namespace zarn
