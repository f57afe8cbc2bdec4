#include "export/report/travex_plan.h"

#include <QCoreApplication>
#include <algorithm>
#include <sstream>

#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"

namespace {

constexpr int kNoKit = 0;
constexpr int kNarrowSleeveKit = 54;

QString label(const char* text) { return QCoreApplication::translate("SurgicalHTML", text); }

AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

void writeEscaped(const QString& text) {
  if (AHTML* out = html(); out && !text.isEmpty()) out->writeEscaped(text.toStdString());
}

QString number(double value) { return QString::number(value, 'g', 6); }

// Two entries on the first summary page and four on each further one, four and six on the Tandel
// kit, whose entries are shorter; fewer where their lines would not fit on the sheet, the case's
// data above them on the first.
// Warnings that leave the first sheet no room for a row go on sheets of their own, and the list
// begins on a sheet without the case's data.
SummaryLayout layoutOf(bool allTandel, const QStringList& warnings, bool warningSheets) {
  constexpr int kFirstRoom = 28, kRoom = 36;
  const int most = allTandel ? 6 : 4;
  if (warningSheets) return {.firstMost = most, .most = most, .firstRoom = kRoom, .room = kRoom};
  const int firstRoom = std::max(kFirstRoom - warningListLines(warnings), 0);
  return {.firstMost = most - 2, .most = most, .firstRoom = firstRoom, .room = kRoom};
}

// In the lines of `warningListLines`: the first row of the list, which the plan's warnings leave
// room for on the first sheet or else go on sheets of their own; and the warnings that an implant's
// page holds beside its data at its shortest, the screenshot at its smallest, less the rows that
// some implants add.
constexpr int kFirstRowLines = 60;
constexpr int kImplantPageWarningLines = 60;
constexpr int kPlanningRowLines = 4;
constexpr int kDrillRowLines = 3;

std::vector<QStringList> openingSheets(const TravexPlan& plan) {
  return openingWarningSheets(plan.frame, kFirstRowLines);
}

void strongCell(const char* attributes, const QString& text) {
  HTag cell("td", attributes);
  HTag strong("strong", nullptr, true);
  writeEscaped(text);
}

void summaryRow(const char* rowClass, const char* leftClass, const QString& caption,
                const char* rightClass, const QString& value) {
  HTag row("tr", rowClass);
  strongCell(leftClass, caption);
  strongCell(rightClass, value);
}

void listItem(const TravexPlanEntry& e, bool allTandel) {
  HTag item("li", nullptr, true);
  Htable table("'0'", "'0'");
  {
    HTag row("tr", nullptr, true);
    HTag heading("th", "colspan='2'");
    writeEscaped(
        QStringLiteral("%1 | ").arg(e.ordinal) +
        (e.pin ? label("Fixation Pin") : label("Position") + ' ' + QString::number(e.position)));
  }
  summaryRow("class='darklight'", "class='br' width='127'", label("Manufacturer"),
             "class='rightcol'", e.manufacturer);
  summaryRow("class='darkblue'", "class='br bb'", e.pin ? QStringLiteral("-") : label("Implant"),
             "class='bb rightcol'", e.series);
  summaryRow(nullptr, "class='br'", label("Length"), "class='rightcol'", e.lengthText);
  summaryRow("class='blue'", "class='br'", label("Diameter"), "class='rightcol'", e.diameterText);
  summaryRow(nullptr, "class='br'", e.pin ? label("Order code") : label("Implant order code"),
             "class='rightcol'", e.orderCode);
  if (!e.surfaceType.isEmpty())
    summaryRow("class='blue'", "class='br'", label("Type"), "class='rightcol'", e.surfaceType);
  if (e.abutmentParts.size() >= 2) {
    summaryRow("class='darkblue'", "class='br bb'", label("Abutment"), "class='bb rightcol'",
               e.abutmentParts[0]);
    summaryRow("class='blue'", "class='br'", label("Abutment order code"), "class='rightcol'",
               e.abutmentParts[1]);
  }
  if (!e.kitCode.isEmpty()) {
    summaryRow(nullptr, "class='br'", label("Kit name"), "class='rightcol'", e.kitName);
    summaryRow(nullptr, "class='br'", label("Kit order code"), "class='rightcol'", e.kitCode);
  }
  if (!allTandel) {
    summaryRow(nullptr, "class='br'", label("Sleeve length"), "class='rightcol'",
               number(e.sleeveLength));
    summaryRow(nullptr, "class='br'", label("Sleeve diameter"), "class='rightcol'",
               number(e.sleeveDiameter));
  }
  if (!e.sleeveCode.isEmpty()) {
    summaryRow(nullptr, "class='br'", label("Sleeve name"), "class='rightcol'", e.sleeveName);
    summaryRow(nullptr, "class='br'", label("Sleeve order code"), "class='rightcol'", e.sleeveCode);
  }
}

// The lines that an entry of the list takes, row by row as `listItem` writes them; the labels
// that always wrap ("Implant order code" and the like) take two. The large values hold about 15
// characters to a line, the others about 16.
int listItemLines(const TravexPlanEntry& e, bool allTandel) {
  constexpr int kLarge = 15, kSmall = 16;
  int lines = 1 + wrappedLines(e.manufacturer, kSmall) + wrappedLines(e.series, kLarge) +
              wrappedLines(e.lengthText, kSmall) + wrappedLines(e.diameterText, kSmall) +
              std::max(2, wrappedLines(e.orderCode, kSmall));
  if (!e.surfaceType.isEmpty()) lines += wrappedLines(e.surfaceType, kSmall);
  if (e.abutmentParts.size() >= 2) {
    lines += wrappedLines(e.abutmentParts[0], kLarge) +
             std::max(2, wrappedLines(e.abutmentParts[1], kSmall));
  }
  if (!e.kitCode.isEmpty())
    lines += wrappedLines(e.kitName, kSmall) + wrappedLines(e.kitCode, kSmall);
  if (!allTandel) lines += 2;
  if (!e.sleeveCode.isEmpty()) {
    lines += wrappedLines(e.sleeveName, kSmall) + std::max(2, wrappedLines(e.sleeveCode, kSmall));
  }
  return lines;
}

/// A row of two captions in bold, each before its value.
void planningRow(const char* rowClass, const char* firstCaptionCell, const QString& firstCaption,
                 const QString& first, const QString& secondCaption, const QString& second) {
  HTag row("tr", rowClass);
  strongCell(firstCaptionCell, firstCaption);
  {
    HTag cell("td", "class='rightcol'");
    writeEscaped(first);
  }
  strongCell("width='100' class='br'", secondCaption);
  HTag cell("td", "class='rightcol'");
  writeEscaped(second);
}

void planningTable(const TravexPlanEntry& e, bool allTandel) {
  Hdiv column("'column-left-pif'");
  Htable table("'0'", "'0' class='gray'");
  {
    HTag row("tr", nullptr, true);
    HTag heading("th", "colspan='4'");
    writeEscaped(label("PLANNING Info"));
  }
  planningRow("class='gray'", "class='br' width='100'", label("MANUFACTURER"), e.manufacturer,
              e.pin ? QStringLiteral("-") : label("IMPLANT"), e.series);
  planningRow("class='gray'", "width='100' class='br'", label("LENGTH"), e.lengthText,
              label("DIAMETER"), e.diameterText);
  if (allTandel && !e.abutmentCode.isEmpty()) {
    planningRow("class=''", "width='100' class='br'", label("Abutment"), e.abutmentDescription,
                label("Abutment order code"), e.abutmentCode);
  }
  const bool noKit = e.kit == kNoKit;
  if (!allTandel) {
    planningRow("class='gray'", "width='100' class='br'", label("SURGICAL KIT"),
                noKit ? label("No Kit") : e.kitName, label("SURGICAL KIT order code"),
                noKit ? QStringLiteral("N.A.") : e.kitCode);
    planningRow("class=''", "width='100' class='br'", label("SLEEVE"),
                noKit ? QStringLiteral("N.A.") : e.sleeveName, label("SLEEVE order code"),
                noKit ? QStringLiteral("N.A.") : e.sleeveCode);
    planningRow("class=''", "width='100' class='br'", label("SLEEVE length"),
                number(e.sleeveLength), label("SLEEVE diameter"), number(e.sleeveDiameter));
  }
  if (e.kit == kNarrowSleeveKit) {
    HTag row("tr", "class=''");
    strongCell("width='100' class='br'", label("Note"));
    // Across the three columns that the other rows fill, or the text widens the table.
    HTag cell("td", "class='rightcol' colspan='3'");
    writeEscaped(label("Narrow sleeve kit does not include a ratchet and fixation pins"));
  }
  if (!noKit) return;
  const double guided = e.length + e.sleeveDistance + e.sleeveLength;
  {
    HTag row("tr", nullptr, true);
    HTag heading("th", "colspan='4'");
    writeEscaped(label("SURGICAL Info"));
  }
  {
    HTag row("tr", nullptr, true);
    strongCell("class='br'", label("GUIDED DRILL LENGTH"));
    strongCell("class='rightcol'", number(guided));
    strongCell("width='100' class='br'", label("IMPLANT LENGTH"));
    HTag cell("td", "class='rightcol'");
    writeEscaped(e.lengthText);
  }
  HTag row("tr", nullptr, true);
  strongCell("class='bt br'", label("DRILL LENGTH CHECK"));
  strongCell("class='rightcol bt' colspan='3'",
             e.pin ? QStringLiteral("Travex Fixation Pin")
                   : QStringLiteral("%1 + %2 + %3 = %4")
                         .arg(number(e.length), number(e.sleeveDistance), number(e.sleeveLength),
                              number(guided)));
}

void link(const QString& text) {
  HTag anchor("a", "href='' class='arrowed'");
  writeEscaped(text);
}

// The implant's warnings on its page, as many as fit beside its data, and those that do not on the
// sheets after it.
std::vector<QStringList> implantSheets(const TravexPlan& plan, const TravexPlanEntry& e) {
  int room = kImplantPageWarningLines;
  if (!plan.frame.notice.isEmpty()) room -= warningBlockLines(QStringList{plan.frame.notice});
  if (!e.surfaceType.isEmpty()) room -= kPlanningRowLines;
  if (e.abutmentParts.size() >= 2 || !e.abutmentCode.isEmpty()) room -= 3 * kPlanningRowLines;
  const auto drillRows = QString::fromStdString(e.drillTable).count(QLatin1String("<tr"));
  room -= kDrillRowLines * static_cast<int>(drillRows);
  return partedWarnings(e.warnings, std::max(room, 0), kSheetRoomLines - kHeadingLines);
}

void detailSheet(const TravexPlan& plan, const TravexPlanEntry& e, const QString& heading,
                 const QStringList& warnings, int pageCount, int& pageCounter) {
  Hdiv page("'implant'");
  writeH2Heading(heading);
  // A page of one implant may be taken to the chair alone.
  writeReportNotice(plan.frame);
  writeReportWarnings(warnings);
  {
    Hdiv multiple("'multiple'");
    planningTable(e, plan.allTandel);
    {
      Hdiv column("'column-iplview'");
      {
        Htable table("'0'", "'0'");
        HTag row("tr", nullptr, true);
        HTag cell("td", "height='182'");
        const QByteArray src =
            QStringLiteral("'%1' alt='Implant Sketch'").arg(sketchFileName(e.ordinal)).toUtf8();
        HImg image(src.constData());
      }
      link(label("Screenshot"));
    }
    if (!e.drillTable.empty()) {
      Hdiv drills("'drillTable'");
      if (AHTML* out = html()) out->writeText(e.drillTable.c_str());
    }
  }
  {
    Hdiv screenshots("'screenshots grabbed'");
    const QByteArray src =
        QStringLiteral("'%1' alt=''").arg(screenshotFileName(e.ordinal)).toUtf8();
    HImg image(src.constData());
  }
  link(QStringLiteral("Screenshots"));
  writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
}

void detailPage(const TravexPlan& plan, const TravexPlanEntry& e, int pageCount, int& pageCounter) {
  const std::vector<QStringList> sheets = implantSheets(plan, e);
  const QString heading = QString::number(e.ordinal) + " | " +
                          (e.pin ? label("Fixation Pin")
                                 : label("Implant Position") + ' ' + QString::number(e.position));
  detailSheet(plan, e, heading, sheets.front(), pageCount, pageCounter);
  for (std::size_t k = 1; k < sheets.size(); ++k) {
    writeH2Heading(heading);
    writeReportWarnings(sheets[k]);
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
}

void writePages(const TravexPlan& plan) {
  const std::vector<QStringList> opening = openingSheets(plan);
  const std::vector<int> summaries = travexSummaryPages(plan);
  const int pageCount = travexPlanPageCount(plan);
  int pageCounter = 0;
  for (const QStringList& warnings : opening) {
    writeReportWarnings(warnings);
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  if (!opening.empty() && !plan.frame.firstHeading.isEmpty())
    writeH2Heading(plan.frame.firstHeading);
  int i = 0;
  for (const int onPage : summaries) {
    {
      Hdiv multiple("'multiple'");
      Hdiv table("'table'");
      HTag list("ul", nullptr, true);
      for (const int end = i + onPage; i < end; ++i) listItem(plan.entries[i], plan.allTandel);
    }
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  for (const TravexPlanEntry& entry : plan.entries) detailPage(plan, entry, pageCount, pageCounter);
}

}  // namespace

std::vector<int> travexSummaryPages(const TravexPlan& plan) {
  std::vector<int> lines;
  for (const TravexPlanEntry& entry : plan.entries)
    lines.push_back(listItemLines(entry, plan.allTandel));
  return summaryPageSizes(
      lines, layoutOf(plan.allTandel, plan.frame.warnings, !openingSheets(plan).empty()));
}

int travexPlanPageCount(const TravexPlan& plan) {
  std::size_t sheets = openingSheets(plan).size() + travexSummaryPages(plan).size();
  for (const TravexPlanEntry& entry : plan.entries) sheets += implantSheets(plan, entry).size();
  return static_cast<int>(sheets);
}

std::string writeTravexPlan(const TravexPlan& plan) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    ReportFrame frame = plan.frame;
    // Warnings that fill sheets of their own are laid out with the pages, the list's heading
    // after them.
    if (!openingSheets(plan).empty()) {
      frame.warnings.clear();
      frame.firstHeading.clear();
    }
    writeFramedReport(frame, [&plan] { writePages(plan); });
  }
  return page.str();
}
