#include "export/report/x1_drilling_plan.h"

#include <QCoreApplication>
#include <sstream>

#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"

namespace {

constexpr int kRowsPerPage = 3;
constexpr int kChecksPerPage = 6;
constexpr std::array<const char*, 6> kLegLetters{"A", "B", "C", "D", "E", "F"};

QString header(const char* text) { return QCoreApplication::translate("SurgicalHTMLHeader", text); }
QString q2(const char* text) { return QCoreApplication::translate("Q2", text); }
QString escaped(const QString& text) {
  return QString::fromStdString(escapeHtml(text.toStdString()));
}
QString general(double value) { return QString::number(value, 'g', 6); }

std::array<double, 6> settingsAsReadings(const LegSettings& settings) {
  std::array<double, 6> readings{};
  for (int k = 0; k < 6; ++k) readings[k] = settings[k];
  return readings;
}
std::array<double, 6> calibration() { return settingsAsReadings(LegSettings{6, 6, 6, 6, 6, 6}); }

/// The readings of a position that was found; none for one that was not.
std::optional<std::array<double, 6>> readingsOf(const DevicePosition& position) {
  if (position.status == PositionStatus::Failed || position.status == PositionStatus::NotEvaluated)
    return std::nullopt;
  return position.readings;
}

struct PageState {
  const X1DrillingPlan& plan;
  int pageCount;
  int pageCounter = 0;
  int tableNumber = 0;

  void footer() {
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
};

void writeConfigurationPage(PageState& state, const X1ConfigurationPages& pages) {
  writeH2Heading(header("P1 | Plaster Config #") + QString::number(pages.number));
  {
    // The calibration and the configuration side by side.
    Hdiv multiple("'multiple'");
    state.tableNumber = 0;
    writeX1LegTable(state.tableNumber, header("Plaster Calibration at"), "6", calibration());
    writeX1LegTable(state.tableNumber, header("Plaster Configuration #%1").arg(pages.number),
                    QString(), settingsAsReadings(pages.settings),
                    header("front teeth pointing to: %1").arg(pages.frontLegs));
  }
  state.footer();
}

void writePinRow(PageState& state, const X1PlanRow& pin) {
  Hdiv row("'multiple'");
  writeX1LegTable(state.tableNumber, header("SafetyPin"), QString::number(pin.number),
                  readingsOf(pin.position));
  writeScreenshotColumn(pin.screenshot, header("Safety Pin %1").arg(pin.number));
}

void writeSleeveRow(PageState& state, const X1PlanRow& sleeve) {
  {
    Hdiv row("'multiple'");
    writeX1LegTable(state.tableNumber,
                    header("Sleeve with L=%1, d=%2, D=%3 at Position")
                        .arg(general(sleeve.sleeveLength), general(sleeve.innerDiameter),
                             general(sleeve.outerDiameter)),
                    QString::number(sleeve.number), readingsOf(sleeve.position),
                    QStringLiteral("%1, %2 ").arg(sleeve.company, sleeve.series) + sleeve.kitText);
    writeScreenshotColumn(sleeve.screenshot, header("Implant Position %1").arg(sleeve.number));
  }
  writeReportWarnings(sleeve.warnings);
}

// Pages of up to three rows under one heading; `writeRow` returns how many rows it wrote.
template <class Rows, class WriteRow>
void writeRowPages(PageState& state, const QString& heading, const Rows& rows, WriteRow writeRow) {
  std::size_t next = 0;
  while (next < rows.size()) {
    writeH2Heading(heading);
    {
      Hdiv multiple("'multiple'");
      Hdiv content("'content'");
      int onPage = 0;
      do {
        onPage += writeRow(next, rows[next]);
        ++next;
      } while (next < rows.size() && onPage < kRowsPerPage);
    }
    state.footer();
  }
}

void writePinPages(PageState& state, const std::vector<X1PlanRow>& pins) {
  writeRowPages(state, header("P2 | Safety Pins"), pins,
                [&state](std::size_t index, const X1PlanRow& pin) {
                  int rows = 0;
                  if (index == 0) {
                    writeX1LegTable(state.tableNumber, header("Drill Calibration for Safety Pin"),
                                    "6", calibration());
                    ++rows;
                  }
                  writePinRow(state, pin);
                  return rows + 1;
                });
}

void writeSleevePages(PageState& state, const std::vector<X1PlanRow>& sleeves) {
  writeRowPages(
      state, header("P3 | Sleeve List"), sleeves,
      [&state, &sleeves](std::size_t index, const X1PlanRow& sleeve) {
        int rows = 0;
        // The sleeve holder is calibrated again for every other sleeve length.
        if (index == 0 || sleeves[index - 1].sleeveLength != sleeve.sleeveLength) {
          writeX1LegTable(
              state.tableNumber,
              header("Sleeve holder with L=%1: Calibration").arg(general(sleeve.sleeveLength)), "6",
              calibration());
          ++rows;
        }
        writeSleeveRow(state, sleeve);
        return rows + 1;
      });
}

void checkRow(const char* rowAttributes, const QString& caption, double value, double low,
              double high) {
  HTag row("tr", rowAttributes);
  writeMarkupText(QStringLiteral("<td class='rsep'>%1</td><td class='rsepfine'>%2</td>"
                                 "<td class='rsepfine'>%3 </td><td class='rsep'> %4 </td>"
                                 "<td class='rsepfine'></td><td></td>")
                      .arg(caption, general(value), general(low), general(high)));
}

void spacerRow() {
  HTag row("tr", "class='vspacer'");
  writeMarkupText("<td colspan='6'></td>");
}

void writeCheckedSleeve(int toothNumber, const TipReadings& readings) {
  {
    HTag row("tr", nullptr, true);
    writeMarkupText(QStringLiteral("<th class='rsep'> %1 %2 </th><th class='rsepfine'> %3</th>"
                                   "<th class='rsepfine'> %4</th><th class='rsep'> %5</th>"
                                   "<th class='rsepfine'> %6</th>"
                                   "<th> <img src='images/tick.gif' alt='' /> </th>")
                        .arg(q2("Pos."), QString::number(toothNumber), q2("Nominal"), q2("Min."),
                             q2("Max."), q2("Actual")));
  }
  checkRow("class='odd'", "X", readings.x, readings.xMin, readings.xMax);
  checkRow(nullptr, "Y", readings.y, readings.yMin, readings.yMax);
  checkRow("class='odd'", q2("Angle") + (readings.left ? q2("(Left)") : q2("(Right)")),
           readings.angle, readings.angleMin, readings.angleMax);
  spacerRow();
}

void writeSetupHead(const CheckSetup& setup) {
  HTag row("tr", nullptr, true);
  {
    HTag cell("th", "colspan='1' class='rsepfine'");
    const QByteArray source =
        ("'" + checkPictureName(setup.withBrick, setup.direction) + "' alt=''").toUtf8();
    HImg picture(source.constData(), "'image'");
  }
  HTag cell("th", "colspan='5' class='htext'");
  writeEscapedText(
      q2("Clip the template %1 to the device such that the front teeth are pointing %2")
          .arg(setup.withBrick ? q2("with brick") : q2("without brick"), q2(setup.direction)));
}

void writeCheckPages(PageState& state, const X1ConfigurationPages& pages) {
  const TemplateCheck& check = pages.check;
  if (pages.checkedToothNumbers.empty()) return;
  Hdiv content("'content'");
  if (!check.holderChecked) {
    HTag note("p", "class='notice'");
    writeEscapedText(
        q2("The pins were not tested against the scale holder, whose model is missing: "
           "make sure by hand that no pin touches the holder."));
  }
  int listed = 0;
  bool pageOpen = false;
  for (const CheckSetup& setup : check.setups) {
    writeH2Heading(q2("P4 | Check Template"));
    HTag division("div", "class='template-check darklight'");
    Htable table("'0'", "'0'");
    writeSetupHead(setup);
    spacerRow();
    for (const auto& [index, readings] : setup.listed) {
      writeCheckedSleeve(pages.checkedToothNumbers[index], readings);
      pageOpen = true;
      if (++listed % kChecksPerPage == 0) {
        writeMarkupText("</table>");
        state.footer();
        writeMarkupText("<table>");
        pageOpen = false;
      }
    }
  }
  if (!check.uncheckable.empty()) {
    writeH2Heading(q2("P4 | Check Template: List of unckeckable sleeve positions"));
    Htable table("'0'", "'0'");
    for (const int index : check.uncheckable) {
      HTag row("tr", nullptr, true);
      writeMarkupText(QStringLiteral("<th class='rsep'> %1 %2 </th><th class='rsepfine'> %3</th>"
                                     "<th class='rsepfine'> </th><th class='rsep'> </th>"
                                     "<th class='rsepfine'> </th>"
                                     "<th> <img src='images/tick.gif' alt='' /> </th>")
                          .arg(q2("Position"), QString::number(pages.checkedToothNumbers[index]),
                               q2("Not checkable")));
    }
    pageOpen = true;
  }
  if (pageOpen) state.footer();
}

void writePages(PageState& state) {
  for (const X1ConfigurationPages& pages : state.plan.configurations) {
    writeConfigurationPage(state, pages);
    if (!pages.pins.empty()) writePinPages(state, pages.pins);
    writeSleevePages(state, pages.sleeves);
    writeCheckPages(state, pages);
  }
}

std::string writePlan(const X1DrillingPlan& plan, int pageCount, int& pagesWritten) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    PageState state{plan, pageCount};
    writeFramedReport(plan.frame, [&state] { writePages(state); });
    pagesWritten = state.pageCounter;
  }
  return page.str();
}

}  // namespace

bool formatLegLength(double reading, QString& wholeText, QString& tenthsText) {
  const ScaleReading rounded = roundedReading(reading);
  wholeText = QString::number(rounded.steps);
  tenthsText = QString::number(rounded.millimetres, 'f', 2);
  return true;
}

void writeX1LegTable(int& tableNumber, const QString& title, const QString& text,
                     const std::optional<std::array<double, 6>>& readings,
                     const QString& subtitle) {
  ++tableNumber;
  bool settable = readings.has_value();
  if (readings)
    for (const double reading : *readings) settable = settable && roundedReading(reading).settable;

  Hdiv column("'column-legtable'");
  HTag table("table", "cellpadding='0' cellspacing='0' class='half'");
  {
    HTag row("tr", nullptr, true);
    HTag cell("th", "class='title br' colspan='5'");
    {
      HTag strong("strong", nullptr, true);
      writeEscapedText(QStringLiteral("%1. ").arg(tableNumber) + title + " " + text);
    }
    if (!subtitle.isEmpty()) writeMarkupText("<br />" + escaped(subtitle));
    if (!settable) {
      writeMarkupText("<br />");
      HTag mark("strong", "class='notsettable'");
      writeEscapedText(
          readings ? QCoreApplication::translate(
                         "SurgicalHTMLHeader", "Cannot be set: a leg lies off its scale (0 to 12)")
                   : QCoreApplication::translate(
                         "SurgicalHTMLHeader",
                         "Cannot be set: no position of the device puts this axis "
                         "on the drill axis"));
    }
  }
  {
    HTag row("tr", nullptr, true);
    { HTag empty("th", "colspan='3' class='small'"); }
    for (const char* attributes : {"class='small'", "class='small br'"}) {
      HTag cell("th", attributes);
      HImg tick("'images/tick.gif' alt=''");
    }
  }
  if (!readings) return;
  for (int k = 0; k < 6; ++k) {
    HTag row("tr", k % 2 == 0 ? "class='gray'" : nullptr);
    QString whole, tenths;
    formatLegLength((*readings)[k], whole, tenths);
    writeMarkupText(QStringLiteral("<td class='brl'>%1</td><td class='brl'>%2</td>"
                                   "<td class='br' style='width:40px;'>%3</td>")
                        .arg(kLegLetters[k], whole, tenths));
    if (roundedReading((*readings)[k]).settable)
      writeMarkupText("<td class='brl'>&#160;</td><td class='brl'>&#160;</td>");
    else
      writeMarkupText("<td class='brl notsettable' colspan='2'>" +
                      escaped(QCoreApplication::translate("SurgicalHTMLHeader", "off scale")) +
                      "</td>");
  }
}

void writeScreenshotColumn(const QString& fileName, const QString& caption) {
  Hdiv column("'column-screenshot'");
  {
    const QByteArray source = QStringLiteral("'%1' style='width:490px;' alt='' class='bordered'")
                                  .arg(escaped(fileName))
                                  .toUtf8();
    HImg picture(source.constData());
  }
  HTag link("a", "href='' class='arrowed'");
  writeEscapedText(caption);
}

QString checkPictureName(bool withBrick, const char* direction) {
  QString word = QString::fromLatin1(direction);
  if (!word.isEmpty()) word[0] = word[0].toUpper();
  return QStringLiteral("images/%1Brick_%2.jpg").arg(withBrick ? "With" : "Without", word);
}

std::string writeX1DrillingPlan(const X1DrillingPlan& plan) {
  // The footers print the whole count: the page is written once to count its pages.
  int pages = 0;
  writePlan(plan, 0, pages);
  int written = 0;
  return writePlan(plan, pages, written);
}
