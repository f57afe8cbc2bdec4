/*
 * Builds the XHTML frame around a plan's own pages, writing straight into the current `HDocument`.
 * `writeFramedReport` passes its content as a callback to `writeReportSkeleton`, which opens the
 * body and wrapper, runs it and closes them again. Elements are scope objects, so the braces
 * decide the nesting of the markup. `openingWarningSheets` writes nothing: it tells a plan
 * beforehand whether its warnings fit on the first sheet or need sheets of their own.
 */
#include "export/report/report_frame.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "export/report/html_writer.h"
#include "support/texts/dates.h"

namespace {

// Null while no document is current, so callers test it before writing.
AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

void writeLine(const char* text) {
  AHTML* out = html();
  if (!out || !out->enabled) return;
  out->writeText(text);
  out->writeLineEnd();
}

void writeHead(const QString& pageTitle) {
  writeLine(
      "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
      "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>");
  writeLine("<html xmlns='http://www.w3.org/1999/xhtml'>");
  writeLine("<head>");
  AHTML* out = html();
  if (!out) return;
  // The content's closing quote and the second attribute make the element say
  // content="text/html; charset=UTF-8" http-equiv="content-type".
  out->writeMeta("utf8", "text/html; charset=UTF-8\" http-equiv=\"content-type");
  out->writeTitle(escapeHtml(pageTitle.toStdString()).c_str());
  out->writeEmptyTag("link", "href='styles/style.css' rel='stylesheet' type='text/css'");
  writeLine("</head>");
}

}  // namespace

QString formatReportDate(const QString& date) {
  if (date.size() != 8) return date;
  return date.left(4) + '-' + date.mid(4, 2) + '-' + date.mid(6, 2);
}

QString formatSurgeryDate(const QString& stored) {
  // "31.01.2024 14:05" becomes "2024-01-31 14:05": without an AM/PM mark in the format, Qt's "hh"
  // counts 24 hours.
  const QDateTime time = QDateTime::fromString(stored, QStringLiteral("dd.MM.yyyy HH:mm"));
  return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

QString planDateText(const std::optional<QString>& lastSaveDate, bool exportedAndLocked,
                     const QDateTime& exportTime) {
  if (lastSaveDate && exportedAndLocked) {
    const QDateTime saved = parseDateTime(lastSaveDate->toStdString(), true);
    // A stamp that does not parse falls through to the export time.
    if (saved.isValid()) return formatDateTime(saved, false, false);
  }
  return formatDateTime(exportTime.toLocalTime(), false, false);
}

QString reportLogoSource(Edition edition) {
  switch (edition.code()) {
    case 2:
    case 3:
    case 9:
      return QStringLiteral("'images/logo.gif' alt=''");
    default:
      // The other editions' logo is a drawing, which a browser shows only under its own suffix.
      return QStringLiteral(
          "'images/logo.svg' style='margin: 3px 3px 3px 3px; width: 170px;' alt=''");
  }
}

void writeReportNotice(const ReportFrame& frame) {
  if (frame.notice.isEmpty()) return;
  HTag paragraph("p", "class='notice'");
  if (AHTML* out = html()) out->writeEscaped(frame.notice.toStdString());
}

void writeReportWarnings(const QStringList& warnings) {
  if (warnings.isEmpty()) return;
  HTag paragraph("p", "class='notice warning'");
  AHTML* out = html();
  if (!out) return;
  for (qsizetype k = 0; k < warnings.size(); ++k) {
    // Each warning is escaped by itself, so that this break stays markup.
    if (k > 0) out->writeText("<br/>");
    out->writeEscaped(warnings[k].toStdString());
  }
}

std::vector<QStringList> openingWarningSheets(const ReportFrame& frame, int firstLines) {
  const int room = kFirstSheetRoomLines -
                   (frame.notice.isEmpty() ? 0 : warningBlockLines(QStringList{frame.notice}));
  // An empty result leaves the warnings to `writeFramedReport`. Without a notice the room is 100
  // lines: with `firstLines` at 45, a block of 55 lines still stays on the first sheet, and one of
  // 56 is parted.
  if (frame.warnings.isEmpty() || warningBlockLines(frame.warnings) + firstLines <= room) return {};
  return partedWarnings(frame.warnings, room, kSheetRoomLines);
}

void writeReportSkeleton(const QString& pageTitle, const QString& logoSource,
                         const std::function<void()>& writeInside) {
  writeHead(pageTitle);
  {
    // This scope closes the wrapper and the body before the closing html line is written.
    HTag body("body", nullptr, true);
    Hdiv wrapper("'wrapper'");
    {
      Hdiv header("'header'");
      Ha link("''");
      const QByteArray logo = logoSource.toUtf8();
      HImg image(logo.constData(), "'logo'", "''");
    }
    writeInside();
  }
  writeLine("</html>");
}

void writeFramedReport(const ReportFrame& frame, const std::function<void()>& writePages) {
  writeReportSkeleton(frame.pageTitle, reportLogoSource(frame.edition), [&] {
    {
      Hdiv main("'main'");
      Hdiv content("'content'");
      // A copy, because the heading and the patient line are for this form alone; the page footers
      // go on using `frame.texts`.
      ReportCaseTexts formTexts = frame.texts;
      formTexts.title = frame.heading;
      if (!frame.patientLine.isEmpty()) formTexts.patient = frame.patientLine;
      writeCaseDataForm(formTexts, frame.surgeryDate, frame.physician, frame.narrowDates,
                        frame.edition);
      writeReportNotice(frame);
      // A plan that puts its warnings on sheets of their own must clear them in the frame first,
      // as `writeSurgicalPlan` does, or they are printed twice.
      writeReportWarnings(frame.warnings);
      if (!frame.firstHeading.isEmpty()) writeH2Heading(frame.firstHeading);
      writePages();
    }
    Hdiv footer("'footer'");
    if (AHTML* out = html()) out->writeNbsp(4);
    if (frame.protocolPlaceholder) {
      // Must come out exactly as `kProtocolPlaceholder`, which `writeSurgicalPlan` searches for in
      // the finished text; with any difference the protocol is not inserted.
      HTag placeholder("div", "id='to-replace' style='display: none'", "ReplaceMe", true);
    }
  });
}
