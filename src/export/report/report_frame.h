#pragma once

// What every printed plan shares around its own pages: the page head, the skeleton with the logo
// and the case data, the footer, and the dates as the plans print them.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "export/report/report_blocks.h"
#include "support/settings/edition.h"

/// The hidden element at the end of a surgical plan that a maker's drilling protocol replaces.
inline constexpr const char* kProtocolPlaceholder =
    "<div id='to-replace' style='display: none'>ReplaceMe</div>";

/// A date of eight digits (yyyymmdd) as "yyyy-mm-dd"; any other text unchanged.
QString formatReportDate(const QString& date);

/// The stored "dd.MM.yyyy HH:mm" as "yyyy-MM-dd hh:mm"; empty for a text of another form.
QString formatSurgeryDate(const QString& stored);

/// The date a plan prints as the day its version was locked. A version that was exported and is
/// locked shows its last save before the lock (`lastSaveDate`, a stamp in UTC); any other version
/// is locked by this export and shows `exportTime`. In local time, to the second.
QString planDateText(const std::optional<QString>& lastSaveDate, bool exportedAndLocked,
                     const QDateTime& exportTime);

/// The frame of one plan page, as the plan sets it.
struct ReportFrame {
  QString pageTitle;     // in the browser's title bar and the PDF's properties
  QString heading;       // over the case data
  QString firstHeading;  // the first section heading, when not empty
  /// The case data of the footers; the first page may name the patient otherwise.
  ReportCaseTexts texts;
  QString patientLine;
  QString surgeryDate;
  QString physician;
  bool narrowDates = false;
  Edition edition;
  /// Ends the page with the hidden element of `kProtocolPlaceholder`.
  bool protocolPlaceholder = false;
  /// A warning that stands out under the case data, and wherever the plan repeats it; none when
  /// empty.
  QString notice;
  /// What the planning puts at risk, a sentence each, under the case data; the page of the
  /// implant that a warning names repeats it (`writeReportWarnings`).
  QStringList warnings;
};

/// The frame's notice as a paragraph of its own, when there is one.
void writeReportNotice(const ReportFrame& frame);
/// The warnings as a framed paragraph, a line each, when there are any.
void writeReportWarnings(const QStringList& warnings);

/// The frame's warnings on sheets of their own, each ending in its footer, where with its notice
/// they leave the first sheet no room for the `firstLines` that follow them; none where they fit
/// there, above those lines, as `writeFramedReport` writes them.
std::vector<QStringList> openingWarningSheets(const ReportFrame& frame, int firstLines);

/// Writes the XHTML page's head and its skeleton into the current `HDocument`: the body, the
/// wrapper and the header with the logo (`logoSource` is the text of the image's `src`
/// attribute), then `writeInside` within the wrapper.
void writeReportSkeleton(const QString& pageTitle, const QString& logoSource,
                         const std::function<void()>& writeInside);

/// Writes the XHTML page into the current `HDocument`: head, skeleton, the case data, then
/// `writePages` inside the content, then the footer and the end of the page.
void writeFramedReport(const ReportFrame& frame, const std::function<void()>& writePages);

/// The page's logo as the `src` attribute text of its image: the edition's SVG where the
/// resources give one, else its picture.
QString reportLogoSource(Edition edition);
