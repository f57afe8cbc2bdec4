#pragma once

#include <QDate>
#include <QString>
#include <string>

/// The program's version as the user sees it, without a final ".0".
std::string getVersionString();

/// The day and time this program was built, as in "Jan 15 2021 at 12:00:00".
QString getBuildDateText();
QDate getBuildDate();

/// What the program's labelling tells of its maker and of itself, from the build's settings.
struct DeviceLabel {
  /// The 14 digits of the device's trade item number.
  QString gtin;
  /// Name; street and number; postal code and town.
  QStringList makerAddress;
  QString ownership;
  QString contactMail;
  QString webSite;

  /// The unique device identification in GS1 notation: the trade item number, the version as the
  /// batch, and the build date as YYMMDD.
  QStringList udi() const;
};
const DeviceLabel& deviceLabel();
