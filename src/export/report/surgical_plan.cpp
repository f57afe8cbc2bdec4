#include "export/report/surgical_plan.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <sstream>

#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"
#include "support/dental/surgical_kits.h"

namespace {

using namespace oxaSurgicalKit;

// The first summary page holds the case's data above its list: two rows of two entries fit
// under it on one sheet, three rows on the sheets after it, as long as their lines fit too.
constexpr int kEntriesOnFirstSummaryPage = 4;
constexpr int kEntriesPerSummaryPage = 6;
// The printed lines that the rows of entries may take on a sheet, the case's data above them on
// the first: a long abutment's name or a surface type makes an entry taller.
constexpr int kLinesOnFirstSummaryPage = 22;
constexpr int kLinesPerSummaryPage = 36;
// In the lines of `warningListLines`: the first row of the list, which the plan's warnings leave
// room for on the first sheet or else go on sheets of their own; and the warnings that an implant's
// page holds beside its data at its shortest, the screenshot at its smallest, less the rows that
// some implants add.
constexpr int kFirstRowLines = 45;
constexpr int kImplantPageWarningLines = 60;
constexpr int kPlanningRowLines = 4;
constexpr int kDrillSchemeLines = 40;
constexpr const char* kContext = "SurgicalHTML";
constexpr const char* kThommenContext = "SurgicalHTML_THOMMEN_PROP_NAME";
constexpr const char* kNeossContext = "SurgicalHTML_NEOSS_PROP_NAME";

QString label(const char* text, const char* context = kContext) {
  return QCoreApplication::translate(context, text);
}

/// The kit's name may break its line; the rest of it is text.
QString kitNameMarkup(const QString& name) {
  return QString::fromStdString(escapeHtml(name.toStdString()))
      .replace(QLatin1String("&lt;br/&gt;"), QLatin1String("<br/>"));
}

QString fixed2(double value) { return QString::number(value, 'f', 2); }
/// As a text stream writes a double by default.
QString general(double value) { return QString::number(value, 'g', 6); }

void strong(const QString& text) {
  HTag tag("strong", nullptr, true);
  writeEscapedText(text);
}

void strongCell(const char* attributes, const QString& text) {
  HTag cell("td", attributes);
  strong(text);
}

/// A label and its value, both in bold.
void boldRow(const char* rowClass, const char* leftClass, const QString& caption,
             const char* rightClass, const QString& value) {
  HTag row("tr", rowClass);
  strongCell(leftClass, caption);
  strongCell(rightClass, value);
}

void plainCell(const char* attributes, const QString& text) {
  HTag cell("td", attributes);
  writeEscapedText(text);
}

void headingRow(const QString& text) {
  HTag row("tr", nullptr, true);
  HTag heading("th", "colspan='2'");
  writeEscapedText(text);
}

/// A label and the context it is translated in.
struct Caption {
  const char* text;
  const char* context = kContext;
};

QString label(const Caption& caption) { return label(caption.text, caption.context); }

/// The planning data: labels in bold, values as they are.
void planningRow(const char* rowClass, const char* leftClass, const QString& caption,
                 const QString& value, const QString& valueMarkup = {}) {
  HTag row("tr", rowClass);
  strongCell(leftClass, caption);
  HTag cell("td", "class='rightcol'");
  writeEscapedText(value);
  writeMarkupText(valueMarkup);
}

void link(const QString& text) {
  HTag anchor("a", "href='' class='arrowed'");
  writeEscapedText(text);
}

void picture(const char* divAttributes, const QString& source) {
  HTag holder("div", divAttributes);
  const QByteArray src = source.toUtf8();
  HImg image(src.constData());
}

// ---- the rows that differ from kit to kit

QString neossSleeveName(double distance) {
  if (distance == 3) return QStringLiteral(" (Neoss S7)");
  if (distance == 5) return QStringLiteral(" (Neoss S9)");
  if (distance == 7) return QStringLiteral(" (Neoss S11)");
  if (distance == 9) return QStringLiteral(" (Neoss S13)");
  return {};
}

void neossSleeveType(const SurgicalPlanEntry& entry) {
  planningRow(
      "class='gray'", "width='100' class='br'", label("SLEEVE TYPE", kNeossContext),
      entry.sleeveOuterDiameter == 6 ? QStringLiteral("Neoss 5.0") : QStringLiteral("Neoss 6.0"));
}

// The drill's lengths as the kit gives them.

void drillLength(const SurgicalPlanEntry& entry) {
  boldRow("class='darkblue'", "class='br'", label("DRILL LENGTH"), "class='rightcol'",
          entry.plan.drillLength);
}

void thommenDrillLengths(const SurgicalPlanEntry& entry) {
  boldRow("class='darkblue'", "class='br bb'",
          label("Commercial drill length (mm)", "THOMMEN_PROPRIETAER"), "class='bb rightcol'",
          fixed2(entry.commercialDrillLength));
  boldRow("class='darkblue'", "class='br bb'", label("Active drill length (mm)", kThommenContext),
          "class='bb rightcol'", fixed2(entry.activeDrillLength));
  boldRow("class='darkblue'", "class='br bb'",
          label("Check: required active drill length (mm)", kThommenContext), "class='bb rightcol'",
          entry.plan.drillFormula);
}

void alphaBioDrillLengths(const SurgicalPlanEntry& entry) {
  boldRow(nullptr, "class='br'", label("Available drill lengths"), "class='rightcol'",
          QStringLiteral("8, 10, 11.5, 13, 16"));
  boldRow("class='darkblue'", "class='br'", label("DRILL LENGTH"), "class='bb rightcol'",
          fixed2(entry.commercialDrillLength));
}

// Where the sleeve stands and how high it is.

struct SleeveCaptions {
  Caption position, height;
};

void sleeveRows(const SurgicalPlanEntry& entry, const SleeveCaptions& captions) {
  boldRow("class='blue'", "class='br'", label(captions.position), "class='rightcol'",
          entry.plan.sleevePosition);
  boldRow(nullptr, "class='br'", label(captions.height), "class='rightcol'",
          entry.plan.sleeveLength);
}

/// This kit counts the sleeve's offset from 9 mm.
void alphaBioOffsetRows(const SurgicalPlanEntry& entry, const SleeveCaptions&) {
  const double offset = entry.sleeveDistance + entry.sleeveLength - 9;
  boldRow("class='blue'", "class='br'", label("Incremental Offset", kNeossContext),
          "class='rightcol'", general(offset));
  boldRow("class='blue'", "class='br'", label("Offset", kNeossContext), "class='rightcol'",
          "9 + " + general(offset));
}

// The check of the drill's length, and the kits' own rows below it.

void drillLengthCheck(const SurgicalPlanEntry& entry) {
  boldRow(nullptr, "class='bt br'", label("DRILL LENGTH CHECK"), "class='rightcol bt'",
          entry.plan.drillFormula);
}

void alphaBioDrillLengthCheck(const SurgicalPlanEntry& entry) {
  boldRow(nullptr, "class='bt br'", label("DRILL LENGTH CHECK"), "class='rightcol bt'",
          entry.lengthText + " + " + general(entry.sleeveDistance + entry.sleeveLength) +
              " - 9 = " + general(entry.commercialDrillLength));
}

void thommenColour(const SurgicalPlanEntry& entry) {
  HTag row("tr", nullptr, true);
  strongCell("class='bt br'", label("Color PF", kThommenContext));
  const auto byte = [](double fraction) { return static_cast<int>(fraction * 255); };
  const QByteArray colour =
      QStringLiteral("class = 'rightcol bt' style = 'background-color: rgb(%1,%2,%3);'")
          .arg(byte(entry.colour[0]))
          .arg(byte(entry.colour[1]))
          .arg(byte(entry.colour[2]))
          .toUtf8();
  HTag cell("td", colour.constData());
  HTag empty("strong", nullptr, true);
}

QString drillHub(const QString& drillLength) {
  static const std::pair<const char*, const char*> hubs[] = {
      {"16", "Drill Hub I"},  {"18", "Drill Hub II"}, {"20", "Drill Hub III"},
      {"22", "Drill Hub IV"}, {"24", "Drill Hub V"},
  };
  for (const auto& [length, hub] : hubs)
    if (drillLength == QLatin1String(length)) return QString::fromLatin1(hub);
  return {};
}

void neossChecks(const SurgicalPlanEntry& entry) {
  drillLengthCheck(entry);
  boldRow("class='blue'", "class='bt br'", label("NEOSS DRILL HUB", kNeossContext),
          "class='rightcol bt'", drillHub(entry.plan.drillLength));
}

/// The pictures of a Thommen drill scheme, by their place in `kDrillSchemePictures`.
struct SchemePictures {
  int kit, first, second;
};

constexpr SchemePictures kSchemePictures[] = {
    {Thommen_Kit, 0, 1},
    {Thommen_Inner, 4, 2},
    {Thommen_Outer, 4, 3},
};

void thommenDrillScheme(const SurgicalPlanEntry& entry, const QStringList& present) {
  const auto own = std::ranges::find(kSchemePictures, entry.kit, &SchemePictures::kit);
  const SchemePictures& scheme = own != std::end(kSchemePictures) ? *own : kSchemePictures[2];
  const QString& first = kDrillSchemePictures[scheme.first];
  const QString& second = kDrillSchemePictures[scheme.second];
  { HTag br("br", nullptr, true); }
  HTag block("div", "class='screenshots' style='display:block'");
  // The makers' pictures are not part of the program; a missing one leaves only the table.
  if (present.contains(first))
    picture("style='display: inline-block; margin: 20px; margin-left: 100px;'",
            "'" + first + "' height='300'");
  if (present.contains(second))
    picture("style='display: inline-block; margin: 20px;'", "'" + second + "' height='300'");
  {
    HTag table("table",
               "class='nobg' style='width: 50%; border:  1px solid black; margin: 20px; "
               "margin-left:auto; margin-right:auto'");
    const auto row = [](std::initializer_list<const char*> cells) {
      HTag tr("tr", nullptr, true);
      for (const char* text : cells) plainCell("style='border: 0px solid black;'", text);
    };
    {
      HTag body("tbody", nullptr, true);
      row({"Commercial drill length (mm)", "29.0", "34.0", "40.0"});
    }
    row({"Active drill length (mm)", "15.5", "20.0", "26.5"});
  }
  link(QStringLiteral("Thommen Medical Drill Scheme"));
}

/// How a kind of kit words the plan and which rows of its own it writes. The first that holds the
/// implant's kit is taken; the last holds any.
struct KitRows {
  bool (*holds)(int kit);
  Caption listLength = {"Length"}, listDiameter = {"Diameter"};
  Caption planningLength = {"LENGTH"}, planningDiameter = {"DIAMETER"};
  Caption planningSleevePosition = {"SLEEVE POSITION"};
  /// After the sleeve's position among the planning data.
  QString (*sleeveName)(double distance) = nullptr;
  void (*planningRows)(const SurgicalPlanEntry&) = nullptr;
  void (*drillLengths)(const SurgicalPlanEntry&) = drillLength;
  /// The implant's length, below the drill's.
  Caption implantLength = {"IMPLANT"};
  void (*sleeve)(const SurgicalPlanEntry&, const SleeveCaptions&) = sleeveRows;
  SleeveCaptions sleeveCaptions = {{"H"}, {"CYLINDER"}};
  SleeveCaptions tSleeveCaptions = {{"SLEEVE POSITION"}, {"SLEEVE HEIGHT"}};
  void (*checks)(const SurgicalPlanEntry&) = drillLengthCheck;
  /// Whether pins and mini implants have a table of the drill.
  bool pinsDrilled = true;
  void (*scheme)(const SurgicalPlanEntry&, const QStringList& present) = nullptr;
};

const KitRows kKitRows[] = {
    {.holds =
         [](int kit) { return kit == Thommen_Kit || kit == Thommen_Outer || kit == Thommen_Inner; },
     .listLength = {"Length (mm)"},
     .listDiameter = {"Implant PF", kThommenContext},
     .planningLength = {"IMPLANT LENGTH (mm)"},
     .planningDiameter = {"IMPLANT PF", kThommenContext},
     .planningSleevePosition = {"SLEEVE POSITION (OFFSET) (mm)", kThommenContext},
     .drillLengths = thommenDrillLengths,
     .implantLength = {"Implant (mm)", kThommenContext},
     .sleeveCaptions = {{"Sleeve position (Offset) (mm)", kThommenContext}, {"CYLINDER"}},
     .tSleeveCaptions = {{"Sleeve position (Offset) (mm)", kThommenContext}, {"SLEEVE HEIGHT"}},
     .checks = thommenColour,
     .scheme = thommenDrillScheme},
    {.holds = [](int kit) { return kit == Neoss_kit; },
     .sleeveName = neossSleeveName,
     .planningRows = neossSleeveType,
     .sleeveCaptions = {{"SLEEVE POSITION"}, {"SLEEVE CYLINDER", kNeossContext}},
     .checks = neossChecks},
    {.holds = [](int kit) { return kit == AlphaBioSleeve; },
     .drillLengths = alphaBioDrillLengths,
     .sleeve = alphaBioOffsetRows,
     .checks = alphaBioDrillLengthCheck,
     .pinsDrilled = false},
    {.holds = [](int) { return true; }},
};

struct Kit {
  explicit Kit(const SurgicalPlanEntry& entry)
      : rows(*std::ranges::find_if(kKitRows, [&](const KitRows& r) { return r.holds(entry.kit); })),
        tSleeve(entry.tSleeveKit) {}
  const KitRows& rows;
  bool tSleeve;
};

// ---- the table of all implants

void writeListItem(const SurgicalPlanEntry& entry) {
  const Kit kit(entry);
  HTag item("li", nullptr, true);
  Htable table("'0'", "'0'");
  {
    HTag row("tr", nullptr, true);
    HTag heading("th", "colspan='2'");
    writeEscapedText(QStringLiteral("%1 | ").arg(entry.ordinal) +
                     (entry.pin ? label("Fixation Pin")
                                : label("Position") + ' ' + QString::number(entry.position)));
  }
  boldRow("class='darklight'", "class='br' width='127'", label("Manufacturer"), "class='rightcol'",
          entry.manufacturer);
  boldRow("class='darkblue'", "class='br bb'", entry.pin ? "-" : label("Implant"),
          "class='bb rightcol'", entry.series);
  boldRow(nullptr, "class='br'", label(kit.rows.listLength), "class='rightcol'", entry.lengthText);
  boldRow("class='blue'", "class='br'", label(kit.rows.listDiameter), "class='rightcol'",
          entry.diameterText);
  boldRow(nullptr, "class='br'", entry.pin ? label("Order code") : label("Implant order code"),
          "class='rightcol'", entry.orderCode);
  if (!entry.surfaceType.isEmpty())
    boldRow("class='blue'", "class='br'", label("Type"), "class='rightcol'", entry.surfaceType);
  if (entry.abutmentParts.size() >= 2) {
    boldRow("class='darkblue'", "class='br bb'", label("Abutment"), "class='bb rightcol'",
            entry.abutmentParts[0]);
    boldRow("class='blue'", "class='br'", label("Abutment order code"), "class='rightcol'",
            entry.abutmentParts[1]);
  }
}

// ---- the page of one implant

void writePlanningTable(const SurgicalPlanEntry& entry, const Kit& kit) {
  Htable table("'0'", "'0' class='gray'");
  headingRow(label("PLANNING Info"));
  const DrillingPlanRecord& plan = entry.plan;
  planningRow("class='gray'", "class='br' width='100'", label("MANUFACTURER"), entry.manufacturer);
  planningRow("class=''", "width='100' class='br'", entry.pin ? "-" : label("IMPLANT"),
              entry.series);
  planningRow("class='gray'", "width='100' class='br'", label(kit.rows.planningLength),
              entry.lengthText);
  planningRow("class=''", "width='100' class='br'", label(kit.rows.planningDiameter),
              entry.diameterText);
  planningRow("class='gray'", "width='100' class='br'", label("SURGICAL KIT"), {},
              kitNameMarkup(plan.kitName));
  planningRow(
      "class=''", "width='100' class='br'", label(kit.rows.planningSleevePosition),
      plan.sleevePosition + (kit.rows.sleeveName ? kit.rows.sleeveName(entry.sleeveDistance) : ""));
  if (kit.rows.planningRows) kit.rows.planningRows(entry);
}

/// The handle's number leads its text, as in "+3" or "2".
int leadingInteger(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
  const QRegularExpressionMatch match = number.match(text);
  return match.hasMatch() ? match.captured().toInt() : 0;
}

void writeDrillHandleRow(const SurgicalPlanEntry& entry, const Kit& kit) {
  const QString& handle = entry.plan.drillOffset;
  HTag row("tr", "class='blue'");
  strongCell("class='br'", kit.tSleeve ? label("DRILL HANDLE") : label("DRILL GUIDE"));
  HTag cell("td", "class='rightcol'");
  if (!kit.tSleeve) {
    strong(handle);
    return;
  }
  strong(handle + ' ' + label("handle"));
  const int circles = std::clamp(leadingInteger(handle), 0, 12);
  HTag marks("strong", QStringLiteral("style = 'color: rgb(%1,%2,%3);'")
                           .arg(90)
                           .arg(90)
                           .arg(92)
                           .toUtf8()
                           .constData());
  for (int k = 0; k < circles; ++k) writeMarkupText(QStringLiteral("&#9679;"));
}

void writeSurgicalTable(const SurgicalPlanEntry& entry, const Kit& kit) {
  const DrillingPlanRecord& plan = entry.plan;
  const bool hasHandle = !plan.drillOffset.isEmpty() && plan.drillOffset != "-";
  Htable table("'0'", "'0'");
  headingRow(label("SURGICAL Info"));
  if (hasHandle && kit.tSleeve && !plan.drillName.isEmpty() && !plan.drillSymbol.isEmpty()) {
    HTag row("tr", "class='darklight'");
    strongCell("class='br' width='127'", label("GUIDED DRILL"));
    HTag cell("td", "class='rightcol'");
    HTag bold("strong", nullptr, true);
    writeEscapedText(plan.drillName);
    writeMarkupText(plan.drillSymbol);  // a blank and a character reference of the kit rules
  }
  kit.rows.drillLengths(entry);
  boldRow(nullptr, "class='br'", entry.pin ? QStringLiteral("-") : label(kit.rows.implantLength),
          "class='rightcol'", entry.lengthText);
  kit.rows.sleeve(entry, kit.tSleeve ? kit.rows.tSleeveCaptions : kit.rows.sleeveCaptions);
  if (hasHandle) writeDrillHandleRow(entry, kit);
  kit.rows.checks(entry);
  if (!plan.note.isEmpty()) headingRow(plan.remark);
}

// Whether the implant's drill scheme shows the maker's pictures, which leave no room beside the
// implant's data and so take a sheet of their own after it.
bool schemeSheet(const SurgicalPlanEntry& entry, const SurgicalPlan& plan) {
  if (!Kit(entry).rows.scheme) return false;
  const auto own = std::ranges::find(kSchemePictures, entry.kit, &SchemePictures::kit);
  const SchemePictures& scheme = own != std::end(kSchemePictures) ? *own : kSchemePictures[2];
  return plan.schemePictures.contains(kDrillSchemePictures[scheme.first]) ||
         plan.schemePictures.contains(kDrillSchemePictures[scheme.second]);
}

int noticeLines(const ReportFrame& frame) {
  return frame.notice.isEmpty() ? 0 : warningBlockLines(QStringList{frame.notice});
}

// The implant's warnings on its page, as many as fit beside its data, and those that do not on the
// sheets after it.
std::vector<QStringList> implantSheets(const SurgicalPlanEntry& entry, const SurgicalPlan& plan) {
  int room = kImplantPageWarningLines - noticeLines(plan.frame);
  if (!entry.surfaceType.isEmpty()) room -= kPlanningRowLines;
  if (entry.abutmentParts.size() >= 2) room -= 3 * kPlanningRowLines;
  if (Kit(entry).rows.scheme && !schemeSheet(entry, plan)) room -= kDrillSchemeLines;
  return partedWarnings(entry.warnings, std::max(room, 0), kSheetRoomLines - kHeadingLines);
}

void writeDetailSheet(const SurgicalPlanEntry& entry, const SurgicalPlan& plan,
                      const QString& heading, const QStringList& warnings, int pageCount,
                      int& pageCounter) {
  Hdiv page("'implant'");
  const Kit kit(entry);
  writeH2Heading(heading);
  // A page of one implant may be taken to the chair alone.
  writeReportNotice(plan.frame);
  writeReportWarnings(warnings);
  {
    Hdiv multiple("'multiple'");
    {
      Hdiv left("'column-left'");
      writePlanningTable(entry, kit);
    }
    if (kit.rows.pinsDrilled || !entry.pinOrMini) {
      Hdiv column("'column'");
      writeSurgicalTable(entry, kit);
    }
    Hdiv sketch("'column-iplview'");
    {
      Htable table("'0'", "'0'");
      HTag row("tr", nullptr, true);
      HTag cell("td", "height='182'");
      const QByteArray src =
          QStringLiteral("'%1' alt='Implant Sketch' width='170px' height='170px'")
              .arg(sketchFileName(entry.ordinal))
              .toUtf8();
      HImg image(src.constData());
    }
    link(label("Screenshot"));
  }
  {
    HTag hint("p", "class='sequenceHint'");
    writeEscapedText(
        label("Please consult the implant manufacturers documentation for the details of the "
              "drill sequence to be used."));
  }
  {
    Hdiv screenshots("'screenshots grabbed'");
    const QByteArray src =
        QStringLiteral("'%1' alt=''").arg(screenshotFileName(entry.ordinal)).toUtf8();
    HImg image(src.constData());
  }
  link(QStringLiteral("Screenshots"));
  if (kit.rows.scheme && !schemeSheet(entry, plan)) kit.rows.scheme(entry, plan.schemePictures);
  writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
}

void writeDetailPage(const SurgicalPlanEntry& entry, const SurgicalPlan& plan, int pageCount,
                     int& pageCounter) {
  const std::vector<QStringList> sheets = implantSheets(entry, plan);
  const QString heading =
      QString::number(entry.ordinal) + " | " +
      (entry.pin ? label("Fixation Pin")
                 : label("Implant Position") + ' ' + QString::number(entry.position));
  writeDetailSheet(entry, plan, heading, sheets.front(), pageCount, pageCounter);
  for (std::size_t k = 1; k < sheets.size(); ++k) {
    writeH2Heading(heading);
    writeReportWarnings(sheets[k]);
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  if (schemeSheet(entry, plan)) {
    writeH2Heading(heading);
    Kit(entry).rows.scheme(entry, plan.schemePictures);
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
}

// The lines that an entry of the list takes, its heading and the labels that always wrap
// ("Implant order code", "Abutment order code") included. The large values hold about 18
// characters to a line, the others about 20.
int listItemLines(const SurgicalPlanEntry& entry) {
  constexpr int kLarge = 18, kSmall = 20;
  int lines = 1 + wrappedLines(entry.manufacturer, kSmall) + wrappedLines(entry.series, kLarge) +
              wrappedLines(entry.lengthText, kSmall) + wrappedLines(entry.diameterText, kSmall) +
              wrappedLines(entry.orderCode, kSmall) + 1;
  if (!entry.surfaceType.isEmpty()) lines += wrappedLines(entry.surfaceType, kSmall);
  if (entry.abutmentParts.size() >= 2) {
    lines += wrappedLines(entry.abutmentParts[0], kLarge) +
             wrappedLines(entry.abutmentParts[1], kSmall) + 1;
  }
  return lines;
}

void writePages(const SurgicalPlan& plan) {
  const std::vector<QStringList> opening = openingWarningSheets(plan.frame, kFirstRowLines);
  const std::vector<int> summaries = surgicalPlanSummaryPages(plan);
  const int pageCount = surgicalPlanPageCount(plan);
  int pageCounter = 0;
  for (const QStringList& warnings : opening) {
    writeReportWarnings(warnings);
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  if (!opening.empty() && !plan.frame.firstHeading.isEmpty())
    writeH2Heading(plan.frame.firstHeading);
  for (int first = 0, page = 0; page < std::ssize(summaries); ++page) {
    const int end = first + summaries[page];
    {
      Hdiv multiple("'multiple'");
      Hdiv table("'table'");
      HTag list("ul", nullptr, true);
      for (int i = first; i < end; ++i) writeListItem(plan.entries[i]);
    }
    first = end;
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  for (const SurgicalPlanEntry& entry : plan.entries)
    writeDetailPage(entry, plan, pageCount, pageCounter);
}

}  // namespace

std::vector<int> surgicalPlanSummaryPages(const SurgicalPlan& plan) {
  std::vector<int> lines;
  for (const SurgicalPlanEntry& entry : plan.entries) lines.push_back(listItemLines(entry));
  // After sheets of warnings the list begins on a sheet without the case's data.
  if (!openingWarningSheets(plan.frame, kFirstRowLines).empty()) {
    return summaryPageSizes(lines, {.firstMost = kEntriesPerSummaryPage,
                                    .most = kEntriesPerSummaryPage,
                                    .firstRoom = kLinesPerSummaryPage,
                                    .room = kLinesPerSummaryPage});
  }
  return summaryPageSizes(
      lines,
      {.firstMost = kEntriesOnFirstSummaryPage,
       .most = kEntriesPerSummaryPage,
       .firstRoom = std::max(kLinesOnFirstSummaryPage - warningListLines(plan.frame.warnings), 0),
       .room = kLinesPerSummaryPage});
}

int surgicalPlanPageCount(const SurgicalPlan& plan) {
  std::size_t sheets = openingWarningSheets(plan.frame, kFirstRowLines).size() +
                       surgicalPlanSummaryPages(plan).size();
  for (const SurgicalPlanEntry& entry : plan.entries)
    sheets += implantSheets(entry, plan).size() + (schemeSheet(entry, plan) ? 1 : 0);
  return static_cast<int>(sheets);
}

std::string writeSurgicalPlan(const SurgicalPlan& plan) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    ReportFrame frame = plan.frame;
    frame.protocolPlaceholder = true;
    // Warnings that fill sheets of their own are laid out with the pages, the list's heading
    // after them.
    if (!openingWarningSheets(plan.frame, kFirstRowLines).empty()) {
      frame.warnings.clear();
      frame.firstHeading.clear();
    }
    writeFramedReport(frame, [&plan] { writePages(plan); });
  }
  std::string text = page.str();
  if (plan.protocol.empty()) return text;
  const std::string placeholder = kProtocolPlaceholder;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + plan.protocol.size())) {
    text.replace(at, placeholder.size(), plan.protocol);
  }
  return text;
}
