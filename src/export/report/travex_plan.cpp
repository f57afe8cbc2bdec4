#include "export/report/travex_plan.h"

#include <QCoreApplication>
#include <algorithm>
#include <sstream>

#include "export/report/html_writer.h"

namespace {

constexpr int kNoKit = 0;
constexpr int kNarrowSleeveKit = 54;

QString label(const char* text) { return QCoreApplication::translate("SurgicalHTML", text); }

AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

void writeEscaped(const QString& text) {
  if (AHTML* out = html(); out && !text.isEmpty()) out->writeEscaped(text.toStdString());
}

QString number(double value) { return QString::number(value, 'g', 6); }

struct Layout {
  int firstPage;
  int furtherPages;
};

Layout layoutOf(bool allTandel) { return allTandel ? Layout{4, 6} : Layout{2, 4}; }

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

void detailPage(const TravexPlan& plan, const TravexPlanEntry& e, int pageCount, int& pageCounter) {
  Hdiv page("'implant'");
  writeH2Heading(QString::number(e.ordinal) + " | " +
                 (e.pin ? label("Fixation Pin")
                        : label("Implant Position") + ' ' + QString::number(e.position)));
  writeReportWarnings(e.warnings);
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

void writePages(const TravexPlan& plan) {
  const int count = static_cast<int>(plan.entries.size());
  const Layout layout = layoutOf(plan.allTandel);
  const int summaries = travexSummaryPageCount(count, plan.allTandel);
  const int pageCount = travexPlanPageCount(count, plan.allTandel);
  int pageCounter = 0;
  int i = 0;
  for (int p = 0; p < summaries; ++p) {
    {
      Hdiv multiple("'multiple'");
      Hdiv table("'table'");
      HTag list("ul", nullptr, true);
      const int capacity = p == 0 ? layout.firstPage : layout.furtherPages;
      for (int end = i + capacity; i < end && i < count; ++i)
        listItem(plan.entries[i], plan.allTandel);
    }
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  for (const TravexPlanEntry& entry : plan.entries) detailPage(plan, entry, pageCount, pageCounter);
}

}  // namespace

int travexSummaryPageCount(int entries, bool allTandel) {
  const Layout layout = layoutOf(allTandel);
  if (entries <= layout.firstPage) return 1;
  return (entries - layout.firstPage - 1) / layout.furtherPages + 2;
}

int travexPlanPageCount(int entries, bool allTandel) {
  return std::max(entries, 0) + travexSummaryPageCount(entries, allTandel);
}

std::string writeTravexPlan(const TravexPlan& plan) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    writeFramedReport(plan.frame, [&plan] { writePages(plan); });
  }
  return page.str();
}
