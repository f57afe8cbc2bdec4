/*
 * Turns the texts that the shell supplies for an account into numbers, flags, colours and notices,
 * with a fallback where a text is missing. The getters read the stored settings at each call, so
 * they give their fallbacks until loadFromShell has filled these.
 */
#include "planning/account_settings.h"

#include <QRegularExpression>
#include <algorithm>

#include "comm/shell_interface.h"

namespace {

// Reads "12 mm" as 12, where toInt on the whole text would give 0. Without a leading number, or
// with one too large for an int, the result is 0.
int leadingInteger(const QString& text) {
  static const QRegularExpression number(R"(^\s*[-+]?\d+)");
  return number.match(text).captured().toInt();
}

QString orElse(const QString& text, const char* otherwise) {
  return text.isEmpty() ? QString(otherwise) : text;
}

}  // namespace

// Asks under getUserId(), so the user has to be named before this call.
bool AccountSettings::loadFromShell() {
  return shell && shell->getCaseSettings(getUserId(), settings);
}

bool AccountSettings::isSessionActive() const { return shell && shell->isSessionActive(); }

bool AccountSettings::isAppIdListed() const {
  // Whole ids only: user 35 is no service centre because 356 is one.
  const QRegularExpression id("(?<!\\w)" + QRegularExpression::escape(getUserId()) + "(?!\\w)");
  // Without a shell nobody is listed, whatever the text holds.
  return shell && serviceCentersText.contains(id);
}

bool AccountSettings::getSettingFlag(const QString& key) const {
  const QString value = getSetting(key);
  // Any other text counts as on, even "false".
  return !value.isEmpty() && value != "0";
}

int AccountSettings::getUserDefaultPrinterId() const {
  // The "1" stands in for an empty setting only; a text without a leading number gives 0.
  return leadingInteger(orElse(getSetting("UserDefaultPrinterId"), "1"));
}

int AccountSettings::getVolumeEditOptions() const {
  return leadingInteger(getSetting("VolumeEditOptions"));
}

int AccountSettings::checkNewSaveInterval(int otherwise) const {
  bool isNumber = false;
  const int seconds = getSetting("checkNewSaveOnServerInterval").toInt(&isNumber);
  // The whole text must be a number: "3" is raised to 10, while "30s" gives `otherwise`, which is
  // returned as it is, even below 10.
  return isNumber ? std::max(seconds, 10) : otherwise;
}

zarn::CPHIDataControl AccountSettings::phiDataControl() const {
  const QString fromShell = getSetting("PHIDataControl");
  // A text from the shell replaces the defaults below as a whole; the two are not merged.
  if (!fromShell.isEmpty()) return zarn::CPHIDataControl(fromShell.toStdString());

  // What applies until the server sends its own rules and texts.
  zarn::CPHIDataControl defaults;
  defaults.setPHINotificationShortText("I agree not to enter any PHI data to the message text");
  defaults.setPHINotificationLongText("PII PHI GDPR disclaimer from server should show here!");
  return defaults;
}

// In all four colour getters the fallback replaces an empty setting only; other text is passed on
// as it stands.
QString AccountSettings::getColorModelUJ() const {
  return orElse(settings.upperJawModelColor, "#21ff06");
}
QString AccountSettings::getColorModelLJ() const {
  return orElse(settings.lowerJawModelColor, "#9980cc");
}
QString AccountSettings::getColorWaxupUJ() const {
  return orElse(settings.upperJawWaxupColor, "#ffff24");
}
QString AccountSettings::getColorWaxupLJ() const {
  return orElse(settings.lowerJawWaxupColor, "#4d80cc");
}
