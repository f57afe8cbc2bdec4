/*
 * Turns the build's settings and the compiler's date and time into the version, build date and
 * label texts of the program. The label is filled once, while its identification lines are put
 * together at each call.
 */
#include "support/settings/version.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include "support/settings/build_settings.h"

std::string getVersionString() {
  std::string version = TARVELUNE_VERSION;
  // Takes off one ".0" only: "3.0.0" becomes "3.0", and "3.10" stays as it is.
  if (version.ends_with(".0")) version.resize(version.size() - 2);
  return version;
}

// The C locale reads the compiler's English month names whatever language the user has set.
QDate getBuildDate() {
  // The compiler's "Jan 15 2021" pads a day below ten with a blank.
  return QLocale::c().toDate(QString(__DATE__).simplified(), "MMM d yyyy");
}

QString getBuildDateText() {
  return QString("%1 %2 %3")
      .arg(QString(__DATE__).simplified(), QCoreApplication::translate("Miscellaneous", "at"),
           __TIME__);
}

QStringList DeviceLabel::udi() const {
  // The date has two digits for each part, so January 15 2021 gives "(11) 210115".
  return {"(01) " + gtin, "(10) Version " + QString::fromStdString(getVersionString()),
          "(11) " + getBuildDate().toString("yyMMdd")};
}

const DeviceLabel& deviceLabel() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const DeviceLabel label{
      .gtin = TARVELUNE_GTIN,
      .makerAddress = {TARVELUNE_MAKER_NAME, TARVELUNE_MAKER_STREET, TARVELUNE_MAKER_TOWN},
      .ownership = TARVELUNE_OWNERSHIP,
      .contactMail = TARVELUNE_CONTACT_MAIL,
      .webSite = TARVELUNE_WEB_SITE,
  };
  return label;
}
