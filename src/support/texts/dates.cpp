/*
 * Converts between points in time and their texts. The formatting functions share one layout,
 * "2021-01-15 12:05:00", with milliseconds on request, and parseDateTime reads that layout back.
 * The text carries no time zone, so writer and reader must agree on UTC for a round trip to hold.
 */
#include "support/texts/dates.h"

#include <QLocale>
#include <locale>
#include <sstream>

#include "support/texts/texts.h"

QString formatDateTime(const QDateTime& time, bool inUtc, bool withMilliseconds) {
  // With `inUtc`, 14:05 in a zone two hours ahead is written as 12:05; without it, the time is
  // written in the zone it already has.
  return QLocale::c().toString(inUtc ? time.toUTC() : time, withMilliseconds
                                                                ? "yyyy-MM-dd hh:mm:ss.zzz"
                                                                : "yyyy-MM-dd hh:mm:ss");
}

// Despite the name, the text is in UTC only when `inUtc` is true or the time already was.
std::string formatDateTimeUtc(const QDateTime& time, bool inUtc, bool withMilliseconds) {
  return formatDateTime(time, inUtc, withMilliseconds).toStdString();
}

QString currentUtcTimeString() {
  return formatDateTime(QDateTime::currentDateTimeUtc(), true, false);
}

std::string currentDateTimeString() { return currentUtcTimeString().toStdString(); }

QDateTime parseDateTime(const std::string& text, bool withMilliseconds) {
  std::istringstream in(text);
  // Keeps the program's global locale, with its digit grouping, out of the reading of numbers.
  in.imbue(std::locale::classic());
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
  char separator = 0;
  in >> year >> separator >> month >> separator >> day;
  in >> hour >> separator >> minute >> separator >> second >> separator >> milliseconds;
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, withMilliseconds ? milliseconds : 0);
  // Parts that are absent stay 0: "2021-01-15" alone gives midnight UTC, while an empty text has
  // month 0 and gives an invalid QDateTime.
  if (!date.isValid() || !time.isValid()) return {};
  // The numbers are taken as UTC, but the result is in local time; formatting it with `inUtc`
  // gives the first text again.
  return QDateTime(date, time, Qt::UTC).toLocalTime();
}

QString formatDicomDate(const QString& date) {
  // Cuts by position, so the date must be eight digits without separators: "20210115" gives day
  // "15", month 1 and year "2021".
  return date.mid(6, 2) + ". " + getMonthName(date.mid(4, 2).toInt()) + " " + date.left(4);
}
