#pragma once

#include <QDateTime>
#include <QString>
#include <string>

/// "yyyy-MM-dd hh:mm:ss", with ".zzz" on request, in UTC or in the time's own zone. The digits are
/// the same in every locale.
QString formatDateTime(const QDateTime& time, bool inUtc, bool withMilliseconds);
std::string formatDateTimeUtc(const QDateTime& time, bool inUtc, bool withMilliseconds);

/// Now, in UTC, without milliseconds: the form of the stamps in a case.
QString currentUtcTimeString();
std::string currentDateTimeString();

/// Reads a stamp in UTC and returns it in local time; invalid when it holds no date.
QDateTime parseDateTime(const std::string& text, bool withMilliseconds);

/// "05. January 2021" for the DICOM date "20210105".
QString formatDicomDate(const QString& date);
