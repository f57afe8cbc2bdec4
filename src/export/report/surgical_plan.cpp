#include "export/report/surgical_plan.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <sstream>

#include "export/report/html_writer.h"
#include "support/dental/surgical_kits.h"

namespace {

using namespace oxaSurgicalKit;

constexpr int kEntriesPerSummaryPage = 6;
constexpr const char* kContext = "SurgicalHTML";
constexpr const char* kThommenContext = "SurgicalHTML_THOMMEN_PROP_NAME";
constexpr const char* kNeossContext = "SurgicalHTML_NEOSS_PROP_NAME";

QString label(const char* text, const char* context = kContext) {
  return QCoreApplication::translate(context, text);
}

AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

void writeEscaped(const QString& text) {
  if (AHTML* out = html(); out && !text.isEmpty()) out->writeEscaped(text.toStdString());
}

void writeMarkup(const QString& markup) {
  if (AHTML* out = html(); out && !markup.isEmpty()) out->writeText(markup.toUtf8().constData());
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
  writeEscaped(text);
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
  writeEscaped(text);
}

void headingRow(const QString& text) {
  HTag row("tr", nullptr, true);
  HTag heading("th", "colspan='2'");
  writeEscaped(text);
}

struct Kit {
  explicit Kit(const SurgicalPlanEntry& entry)
      : thommen(entry.kit == Thommen_Kit || entry.kit == Thommen_Outer ||
                entry.kit == Thommen_Inner),
        neoss(entry.kit == Neoss_kit),
        alphaBio(entry.kit == AlphaBioSleeve),
        tSleeve(entry.tSleeveKit) {}
  bool thommen, neoss, alphaBio, tSleeve;
};

// ---- the table of all implants

void writeListItem(const SurgicalPlanEntry& entry) {
  const Kit kit(entry);
  HTag item("li", nullptr, true);
  Htable table("'0'", "'0'");
  {
    HTag row("tr", nullptr, true);
    HTag heading("th", "colspan='2'");
    writeEscaped(QStringLiteral("%1 | ").arg(entry.ordinal) +
                 (entry.pin ? label("Fixation Pin")
                            : label("Position") + ' ' + QString::number(entry.position)));
  }
  boldRow("class='darklight'", "class='br' width='127'", label("Manufacturer"), "class='rightcol'",
          entry.manufacturer);
  boldRow("class='darkblue'", "class='br bb'", entry.pin ? "-" : label("Implant"),
          "class='bb rightcol'", entry.series);
  boldRow(nullptr, "class='br'", kit.thommen ? label("Length (mm)") : label("Length"),
          "class='rightcol'", entry.lengthText);
  boldRow("class='blue'", "class='br'",
          kit.thommen ? label("Implant PF", kThommenContext) : label("Diameter"),
          "class='rightcol'", entry.diameterText);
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

/// The planning data: labels in bold, values as they are.
void planningRow(const char* rowClass, const char* leftClass, const QString& caption,
                 const QString& value, const QString& valueMarkup = {}) {
  HTag row("tr", rowClass);
  strongCell(leftClass, caption);
  HTag cell("td", "class='rightcol'");
  writeEscaped(value);
  writeMarkup(valueMarkup);
}

QString neossSleeveName(double distance) {
  if (distance == 3) return QStringLiteral(" (Neoss S7)");
  if (distance == 5) return QStringLiteral(" (Neoss S9)");
  if (distance == 7) return QStringLiteral(" (Neoss S11)");
  if (distance == 9) return QStringLiteral(" (Neoss S13)");
  return {};
}

void writePlanningTable(const SurgicalPlanEntry& entry, const Kit& kit) {
  Htable table("'0'", "'0' class=gray");
  headingRow(label("PLANNING Info"));
  const DrillingPlanRecord& plan = entry.plan;
  planningRow("class='gray'", "class='br' width='100'", label("MANUFACTURER"), entry.manufacturer);
  planningRow("class=''", "width='100' class='br'", entry.pin ? "-" : label("IMPLANT"),
              entry.series);
  planningRow("class='gray'", "width='100' class='br'",
              kit.thommen ? label("IMPLANT LENGTH (mm)") : label("LENGTH"), entry.lengthText);
  planningRow("class=''", "width='100' class='br'",
              kit.thommen ? label("IMPLANT PF", kThommenContext) : label("DIAMETER"),
              entry.diameterText);
  planningRow("class='gray'", "width='100' class='br'", label("SURGICAL KIT"), {},
              kitNameMarkup(plan.kitName));
  planningRow("class=''", "width='100' class='br'",
              kit.thommen ? label("SLEEVE POSITION (OFFSET) (mm)", kThommenContext)
                          : label("SLEEVE POSITION"),
              plan.sleevePosition + (kit.neoss ? neossSleeveName(entry.sleeveDistance) : ""));
  if (kit.neoss) {
    planningRow(
        "class='gray'", "width='100' class='br'", label("SLEEVE TYPE", kNeossContext),
        entry.sleeveOuterDiameter == 6 ? QStringLiteral("Neoss 5.0") : QStringLiteral("Neoss 6.0"));
  }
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
  for (int k = 0; k < circles; ++k) writeMarkup(QStringLiteral("&#9679;"));
}

// The drill's lengths as the kit gives them, and the implant's.
void writeDrillLengthRows(const SurgicalPlanEntry& entry, const Kit& kit) {
  const DrillingPlanRecord& plan = entry.plan;
  if (kit.thommen) {
    boldRow("class='darkblue'", "class='br bb'",
            label("Commercial drill length (mm)", "THOMMEN_PROPRIETAER"), "class='bb rightcol'",
            fixed2(entry.commercialDrillLength));
    boldRow("class='darkblue'", "class='br bb'", label("Active drill length (mm)", kThommenContext),
            "class='bb rightcol'", fixed2(entry.activeDrillLength));
    boldRow("class='darkblue'", "class='br bb'",
            label("Check: required active drill length (mm)", kThommenContext),
            "class='bb rightcol'", plan.drillFormula);
  } else if (kit.alphaBio) {
    boldRow("class='darkblue'", "class='br'", label("DRILL LENGTH"), "class='bb rightcol'",
            fixed2(entry.commercialDrillLength));
  } else {
    boldRow("class='darkblue'", "class='br'", label("DRILL LENGTH"), "class='rightcol'",
            plan.drillLength);
  }
  boldRow(nullptr, "class='br'",
          entry.pin     ? QStringLiteral("-")
          : kit.thommen ? label("Implant (mm)", kThommenContext)
                        : label("IMPLANT"),
          "class='rightcol'", entry.lengthText);
}

// Where the sleeve stands and how high it is; the offsets of a kit that counts from 9 mm.
void writeSleeveRows(const SurgicalPlanEntry& entry, const Kit& kit) {
  const DrillingPlanRecord& plan = entry.plan;
  if (!kit.alphaBio) {
    boldRow("class='blue'", "class='br'",
            kit.thommen                ? label("Sleeve position (Offset) (mm)", kThommenContext)
            : kit.tSleeve || kit.neoss ? label("SLEEVE POSITION")
                                       : label("H"),
            "class='rightcol'", plan.sleevePosition);
    boldRow(nullptr, "class='br'",
            kit.tSleeve ? label("SLEEVE HEIGHT")
            : kit.neoss ? label("SLEEVE CYLINDER", kNeossContext)
                        : label("CYLINDER"),
            "class='rightcol'", plan.sleeveLength);
  }
  const double offset = entry.sleeveDistance + entry.sleeveLength - 9;
  if (kit.alphaBio) {
    boldRow("class='blue'", "class='br'", label("Incremental Offset", kNeossContext),
            "class='rightcol'", general(offset));
    boldRow("class='blue'", "class='br'", label("Offset", kNeossContext), "class='rightcol'",
            "9 + " + general(offset));
  }
}

// The check of the drill's length, and the kits' own rows below it.
void writeCheckRows(const SurgicalPlanEntry& entry, const Kit& kit) {
  const DrillingPlanRecord& plan = entry.plan;
  if (!kit.thommen) {
    boldRow(nullptr, "class='bt br'", label("DRILL LENGTH CHECK"), "class='rightcol bt'",
            kit.alphaBio
                ? entry.lengthText + " + " + general(entry.sleeveDistance + entry.sleeveLength) +
                      " - 9 = " + general(entry.commercialDrillLength)
                : plan.drillFormula);
  }
  if (kit.thommen) {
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
  if (kit.neoss) {
    boldRow("class='blue'", "class='bt br'", label("NEOSS DRILL HUB", kNeossContext),
            "class='rightcol bt'", drillHub(plan.drillLength));
  }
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
    writeEscaped(plan.drillName);
    writeMarkup(plan.drillSymbol);  // a blank and a character reference of the kit rules
  }
  if (kit.alphaBio) {
    boldRow(nullptr, "class='br'", label("Available drill lengths"), "class='rightcol'",
            QStringLiteral("8, 10, 11.5, 13, 16"));
  }
  writeDrillLengthRows(entry, kit);
  writeSleeveRows(entry, kit);
  if (hasHandle) writeDrillHandleRow(entry, kit);
  writeCheckRows(entry, kit);
  if (!plan.note.isEmpty()) headingRow(plan.remark);
}

void link(const QString& text) {
  HTag anchor("a", "href='' class='arrowed'");
  writeEscaped(text);
}

void picture(const char* divAttributes, const QString& source) {
  HTag holder("div", divAttributes);
  const QByteArray src = source.toUtf8();
  HImg image(src.constData());
}

void writeDrillScheme(const SurgicalPlanEntry& entry, const QStringList& present) {
  const auto pair = [&]() -> std::pair<QString, QString> {
    if (entry.kit == Thommen_Kit) return {kDrillSchemePictures[0], kDrillSchemePictures[1]};
    if (entry.kit == Thommen_Inner) return {kDrillSchemePictures[4], kDrillSchemePictures[2]};
    return {kDrillSchemePictures[4], kDrillSchemePictures[3]};
  }();
  { HTag br("br", nullptr, true); }
  HTag block("div", "class='screenshots' style='display:block'");
  // The makers' pictures are not part of the program; a missing one leaves only the table.
  if (present.contains(pair.first))
    picture("style='display: inline-block; margin: 20px; margin-left: 100px;'",
            "'" + pair.first + "' height='300'");
  if (present.contains(pair.second))
    picture("style='display: inline-block; margin: 20px;'", "'" + pair.second + "' height='300'");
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

void writeDetailPage(const SurgicalPlanEntry& entry, const SurgicalPlan& plan, int pageCount,
                     int& pageCounter) {
  Hdiv page("'implant'");
  const Kit kit(entry);
  writeH2Heading(QString::number(entry.ordinal) + " | " +
                 (entry.pin ? label("Fixation Pin")
                            : label("Implant Position") + ' ' + QString::number(entry.position)));
  // A page of one implant may be taken to the chair alone.
  writeReportNotice(plan.frame);
  {
    Hdiv multiple("'multiple'");
    {
      Hdiv left("'column-left'");
      writePlanningTable(entry, kit);
    }
    if (!(kit.alphaBio && entry.pinOrMini)) {
      Hdiv column("'column'");
      writeSurgicalTable(entry, kit);
    }
    Hdiv sketch("'column-iplview'");
    {
      Htable table("'0'", "'0'");
      HTag row("tr", nullptr, true);
      HTag cell("td", "height='182'");
      const QByteArray src =
          QStringLiteral("'%1' alt='Implant Sketch'; width='170px'; height = '170px';")
              .arg(sketchFileName(entry.position))
              .toUtf8();
      HImg image(src.constData());
    }
    link(label("Screenshot"));
  }
  {
    HTag hint("p", "class='sequenceHint'");
    writeEscaped(
        label("Please consult the implant manufacturers documentation for the details of the "
              "drill sequence to be used."));
  }
  {
    Hdiv screenshots("'screenshots'");
    const QByteArray src =
        QStringLiteral("'%1' alt=''").arg(screenshotFileName(entry.position)).toUtf8();
    HImg image(src.constData());
  }
  link(QStringLiteral("Screenshots"));
  if (kit.thommen) writeDrillScheme(entry, plan.schemePictures);
  writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
}

void writePages(const SurgicalPlan& plan) {
  const int count = static_cast<int>(plan.entries.size());
  const int pageCount = surgicalPlanPageCount(count);
  int pageCounter = 0;
  for (int first = 0; first == 0 || first < count; first += kEntriesPerSummaryPage) {
    {
      Hdiv multiple("'multiple'");
      Hdiv table("'table'");
      HTag list("ul", nullptr, true);
      for (int i = first; i < std::min(first + kEntriesPerSummaryPage, count); ++i)
        writeListItem(plan.entries[i]);
    }
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
  for (const SurgicalPlanEntry& entry : plan.entries)
    writeDetailPage(entry, plan, pageCount, pageCounter);
}

}  // namespace

int surgicalPlanPageCount(int entries) {
  const int summaries = entries <= 0 ? 1 : (entries - 1) / kEntriesPerSummaryPage + 1;
  return std::max(entries, 0) + summaries;
}

QString screenshotFileName(int position) { return QStringLiteral("bigshot%1.png").arg(position); }

QString sketchFileName(int position) { return QStringLiteral("detail%1.png").arg(position); }

std::string writeSurgicalPlan(const SurgicalPlan& plan) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    ReportFrame frame = plan.frame;
    frame.protocolPlaceholder = true;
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
