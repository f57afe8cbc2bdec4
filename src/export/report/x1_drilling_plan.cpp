/*
 * Lays out and writes the drilling plan as one XHTML page cut into printed sheets. The plan is
 * written twice along the same path: the first run counts its footers, the second prints that
 * count in them. Sheets are filled by estimate: the title builders make a table's text, the line
 * counters measure it, and the writers print the text of the same builders, so that measure and
 * print agree. `PageState` carries the page and table counters through a run. Table numbers are
 * part of the titles, so the sections have to be written in the order in which they are numbered.
 */
#include "export/report/x1_drilling_plan.h"

#include <QCoreApplication>
#include <algorithm>
#include <sstream>

#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"

namespace {

// Counted in sleeves, not table rows, and across the set-ups of one configuration.
constexpr int kChecksPerPage = 6;
constexpr std::array<const char*, 6> kLegLetters{"A", "B", "C", "D", "E", "F"};

// Heights in the lines of `warningListLines`, read off printed sheets with a margin. A pin's or a
// sleeve's row is as tall as its picture of the views unless its table's title wraps thrice.
constexpr int kSheetRoom = kSheetRoomLines;
constexpr int kFirstSheetRoom = kFirstSheetRoomLines;
constexpr int kPictureRowLines = 44;
constexpr int kLegTableLines = 31;  // without its title
// Sheet lines for each wrapped line of a title, which is set larger than the warnings' text that
// the unit comes from.
constexpr int kTitleLineLines = 3;
constexpr int kTitleCharacters = 40;

// The English text is the lookup key, here and in `q2`: rewording a literal loses its translation
// until the catalogue follows.
QString header(const char* text) { return QCoreApplication::translate("SurgicalHTMLHeader", text); }
QString q2(const char* text) { return QCoreApplication::translate("Q2", text); }
QString escaped(const QString& text) {
  return QString::fromStdString(escapeHtml(text.toStdString()));
}
// Six significant digits without trailing zeros: 6.0 prints as "6", 4.25 as "4.25".
QString general(double value) { return QString::number(value, 'g', 6); }

std::array<double, 6> settingsAsReadings(const LegSettings& settings) {
  std::array<double, 6> readings{};
  for (int k = 0; k < 6; ++k) readings[k] = settings[k];
  return readings;
}
// All legs at 6, the middle of the scale of 0 to 12. The titles print this value as a literal "6"
// of their own, so the two have to change together.
std::array<double, 6> calibration() { return settingsAsReadings(LegSettings{6, 6, 6, 6, 6, 6}); }

/// The readings of a position that was found; none for one that was not.
std::optional<std::array<double, 6>> readingsOf(const DevicePosition& position) {
  // Any other status passes its readings on, even when a leg lies off its scale; `settable` judges
  // that later. The two cases get different texts in the title.
  if (position.status == PositionStatus::Failed || position.status == PositionStatus::NotEvaluated)
    return std::nullopt;
  return position.readings;
}

// One leg off its scale is enough to make the whole position unsettable, and so are missing
// readings. The rounded reading is judged, the same that gets printed.
bool settable(const std::optional<std::array<double, 6>>& readings) {
  if (!readings) return false;
  return std::ranges::all_of(*readings,
                             [](double reading) { return roundedReading(reading).settable; });
}

QString unsettableText(bool withReadings) {
  return withReadings ? header("Cannot be set: a leg lies off its scale (0 to 12)")
                      : header(
                            "Cannot be set: no position of the device puts this axis on the "
                            "drill axis");
}

/// What a legs table's title says, a text a line.
struct LegTableTitle {
  QString heading;
  QString subtitle;
  QString unsettable;
};

// `tableNumber` is the number the table will carry, already counted on. The number is filled in
// before `title` is appended, so a percent sign in the title is left alone. An empty `unsettable`
// means that the legs can be set, and the table then has no such line.
LegTableTitle legTableTitle(int tableNumber, const QString& title, const QString& text,
                            const std::optional<std::array<double, 6>>& readings,
                            const QString& subtitle) {
  return {QStringLiteral("%1. ").arg(tableNumber) + title + " " + text, subtitle,
          settable(readings) ? QString() : unsettableText(readings.has_value())};
}

// A heading that fits on one line of 40 characters gives 31 + 3 = 34 lines; with a subtitle and an
// unsettable text of one line each it is 31 + 9 = 40.
int legTableLines(const LegTableTitle& title) {
  int lines = wrappedLines(title.heading, kTitleCharacters);
  for (const QString* line : {&title.subtitle, &title.unsettable})
    if (!line->isEmpty()) lines += wrappedLines(*line, kTitleCharacters);
  return kLegTableLines + kTitleLineLines * lines;
}

/// The calibration that comes before a section's row, as the title of its table; empty for none.
/// The safety pins' drill is calibrated once, and the sleeve holder for every other length.
QString calibrationBefore(const std::vector<X1PlanRow>& rows, std::size_t index) {
  // A row is compared only with the one before it, so the order of the rows decides: sleeve
  // lengths 5, 5, 6, 5 give a calibration before the first, third and fourth row. Pins and sleeves
  // come in separate lists, which is why index 0 is enough for the pins.
  const X1PlanRow& row = rows[index];
  if (!row.sleeve) return index == 0 ? header("Drill Calibration for Safety Pin") : QString();
  if (index > 0 && rows[index - 1].sleeveLength == row.sleeveLength) return {};
  return header("Sleeve holder with L=%1: Calibration").arg(general(row.sleeveLength));
}

LegTableTitle calibrationTitle(int tableNumber, const QString& title) {
  return legTableTitle(tableNumber, title, "6", calibration(), {});
}

// Used both to measure a row in `rowSheets` and to print it in `writeRow`. The kit's text is
// appended after the placeholders are filled, so nothing in it is taken for one.
LegTableTitle rowTitle(int tableNumber, const X1PlanRow& row) {
  if (!row.sleeve)
    return legTableTitle(tableNumber, header("SafetyPin"), QString::number(row.number),
                         readingsOf(row.position), {});
  return legTableTitle(
      tableNumber,
      header("Sleeve with L=%1, d=%2, D=%3 at Position")
          .arg(general(row.sleeveLength), general(row.innerDiameter), general(row.outerDiameter)),
      QString::number(row.number), readingsOf(row.position),
      QStringLiteral("%1, %2 ").arg(row.company, row.series) + row.kitText);
}

// The number is fixed at 2 because `writeConfigurationPage` restarts the numbering and writes the
// calibration as table 1 just before.
LegTableTitle configurationTitle(const X1ConfigurationPages& pages) {
  return legTableTitle(2, header("Plaster Configuration #%1").arg(pages.number), QString(),
                       settingsAsReadings(pages.settings),
                       header("front teeth pointing to: %1").arg(pages.frontLegs));
}

// The calibration stands beside this table, not above it, so only the configuration's table adds
// height.
int configurationLines(const X1ConfigurationPages& pages) {
  return kHeadingLines + legTableLines(configurationTitle(pages));
}

/// What one sheet of a section of rows holds of a row: its table with its picture, and the
/// calibration before it, or only the rest of its warnings, which the sheet before had no room for.
struct RowPart {
  // Index into the very list that was given to `rowSheets`.
  std::size_t row = 0;
  // False on a sheet that only continues the row's warnings, so that its table and calibration are
  // not printed again.
  bool table = true;
  QStringList warnings;
};
using RowSheet = std::vector<RowPart>;

/// A section's sheets under its heading, its tables counted on from `tableNumber`. A row keeps its
/// calibration and, where a sheet can hold them, its warnings with it.
std::vector<RowSheet> rowSheets(const std::vector<X1PlanRow>& rows, int tableNumber) {
  // Each sheet of a section repeats the heading, so its lines are taken off every sheet.
  constexpr int kRoom = kSheetRoom - kHeadingLines;
  std::vector<RowSheet> sheets;
  int used = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QString calibrationTitleText = calibrationBefore(rows, i);
    int lines = 0;
    // `tableNumber` is a copy, counted on here just as the writers will count the real one. The
    // number belongs to the heading and can change where it wraps.
    if (!calibrationTitleText.isEmpty())
      lines += legTableLines(calibrationTitle(++tableNumber, calibrationTitleText));
    // Table and picture stand side by side, so the taller one counts. Four title lines make 31 +
    // 12 = 43, still under the picture's 44; five make 46 and the table decides.
    lines += std::max(kPictureRowLines, legTableLines(rowTitle(++tableNumber, rows[i])));
    // The row is tried with all its warnings, so it moves to a new sheet rather than being parted
    // from them. The first row opens a sheet whatever its height.
    if (sheets.empty() ||
        (used > 0 && used + lines + warningBlockLines(rows[i].warnings) > kRoom)) {
      sheets.emplace_back();
      used = 0;
    }
    used += lines;
    // Warnings are split only if they are too long even after that move. The first part gets what
    // is left beside the table, the others a whole sheet each. `front()` is read for rows without
    // warnings too, so there has to be at least one part.
    const std::vector<QStringList> parts = partedWarnings(rows[i].warnings, kRoom - used, kRoom);
    sheets.back().push_back({i, true, parts.front()});
    used += warningBlockLines(parts.front());
    for (std::size_t k = 1; k < parts.size(); ++k) {
      sheets.push_back(RowSheet{RowPart{i, false, parts[k]}});
      // The last continuation sheet stays open: the next row may follow the warnings on it if it
      // fits.
      used = warningBlockLines(parts[k]);
    }
  }
  return sheets;
}

// One run's counters. `plan` is a reference and has to outlive the run; `pageCount` is 0 while the
// pages are being counted.
struct PageState {
  const X1DrillingPlan& plan;
  int pageCount;
  int pageCounter = 0;
  int tableNumber = 0;

  // The plan's page count is read from `pageCounter`, which moves only through this call, so each
  // sheet has to end here exactly once.
  void footer() {
    writeReportPageFooter(plan.frame.texts, pageCount, pageCounter, plan.frame.edition);
  }
};

void writeLegTable(const LegTableTitle& title,
                   const std::optional<std::array<double, 6>>& readings) {
  Hdiv column("'column-legtable'");
  HTag table("table", "cellpadding='0' cellspacing='0' class='half'");
  {
    HTag row("tr", nullptr, true);
    HTag cell("th", "class='title br' colspan='5'");
    {
      HTag strong("strong", nullptr, true);
      writeEscapedText(title.heading);
    }
    if (!title.subtitle.isEmpty()) writeMarkupText("<br />" + escaped(title.subtitle));
    if (!title.unsettable.isEmpty()) {
      writeMarkupText("<br />");
      HTag mark("strong", "class='notsettable'");
      writeEscapedText(title.unsettable);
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
  // Without readings the table ends after its title and the row of ticks; the scoped tags still
  // close it.
  if (!readings) return;
  for (int k = 0; k < 6; ++k) {
    HTag row("tr", k % 2 == 0 ? "class='gray'" : nullptr);
    QString whole, tenths;
    formatLegLength((*readings)[k], whole, tenths);
    writeMarkupText(QStringLiteral("<td class='brl'>%1</td><td class='brl'>%2</td>"
                                   "<td class='br' style='width:40px;'>%3</td>")
                        .arg(kLegLetters[k], whole, tenths));
    // Either branch fills two columns, which with the letter, step and millimetres make the five
    // that the title spans. An off-scale leg keeps its printed reading but gets no boxes to tick.
    if (roundedReading((*readings)[k]).settable)
      writeMarkupText("<td class='brl'>&#160;</td><td class='brl'>&#160;</td>");
    else
      writeMarkupText("<td class='brl notsettable' colspan='2'>" + escaped(header("off scale")) +
                      "</td>");
  }
}

/// The next table, `title` written for the number it takes.
void writeLegTable(PageState& state, const LegTableTitle& title,
                   const std::optional<std::array<double, 6>>& readings) {
  // Counted on only now, so the caller has to build `title` with the current number plus one.
  ++state.tableNumber;
  writeLegTable(title, readings);
}

void writeConfigurationPage(PageState& state, const X1ConfigurationPages& pages) {
  writeH2Heading(header("P1 | Plaster Config #") + QString::number(pages.number));
  {
    // The calibration and the configuration side by side.
    Hdiv multiple("'multiple'");
    // Each configuration numbers its tables from 1. With two pins, P1 takes 1 and 2, the pins'
    // calibration 3, the pins 4 and 5, and the first sleeve's calibration 6.
    state.tableNumber = 0;
    writeX1LegTable(state.tableNumber, header("Plaster Calibration at"), "6", calibration());
    writeLegTable(state, configurationTitle(pages), settingsAsReadings(pages.settings));
  }
  state.footer();
}

// The plan's warnings under the case data, on as many sheets as they fill; the first
// configuration's page follows them on their last sheet where it has room.
void writeOpeningWarnings(PageState& state) {
  const ReportFrame& frame = state.plan.frame;
  // The frame's notice shares the first sheet with the warnings, so its lines come off the room
  // there.
  const int firstRoom =
      kFirstSheetRoom - (frame.notice.isEmpty() ? 0 : warningBlockLines(QStringList{frame.notice}));
  const std::vector<QStringList> parts = partedWarnings(frame.warnings, firstRoom, kSheetRoom);
  // With a single part the last sheet is also the first, which has its own room.
  const int lastRoom = parts.size() == 1 ? firstRoom : kSheetRoom;
  const bool configurationFollows =
      !state.plan.configurations.empty() &&
      warningBlockLines(parts.back()) + configurationLines(state.plan.configurations.front()) <=
          lastRoom;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    writeReportWarnings(parts[k]);
    // When the configuration follows, the last sheet is left open and `writeConfigurationPage`
    // closes it with its footer. Without any configuration it is closed here, so the plan still
    // has a page.
    if (k + 1 < parts.size() || !configurationFollows) state.footer();
  }
}

void writeRow(PageState& state, const X1PlanRow& row) {
  Hdiv multiple("'multiple'");
  writeLegTable(state, rowTitle(state.tableNumber + 1, row), readingsOf(row.position));
  writeScreenshotColumn(row.screenshot, row.sleeve ? header("Implant Position %1").arg(row.number)
                                                   : header("Safety Pin %1").arg(row.number));
}

void writeRowSheets(PageState& state, const QString& heading, const std::vector<X1PlanRow>& rows) {
  // The layout is worked out once, before the loop moves `state.tableNumber`. An empty list gives
  // no sheets, and so neither heading nor footer.
  for (const RowSheet& sheet : rowSheets(rows, state.tableNumber)) {
    writeH2Heading(heading);
    {
      Hdiv multiple("'multiple'");
      Hdiv content("'content'");
      for (const RowPart& part : sheet) {
        if (part.table) {
          if (const QString title = calibrationBefore(rows, part.row); !title.isEmpty())
            writeX1LegTable(state.tableNumber, title, "6", calibration());
          writeRow(state, rows[part.row]);
        }
        writeReportWarnings(part.warnings);
      }
    }
    state.footer();
  }
}

// Fills the first four of six columns; the last two stay blank for the measured value and the
// tick.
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
    // Carries its own quotes, so that `alt` can follow in the same text. The named array keeps the
    // characters alive while the tag uses the pointer.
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
  // Runs on over the set-ups, so a sheet can hold sleeves of more than one.
  int listed = 0;
  // True while something has been listed since the last footer. Seven sleeves give a footer after
  // the sixth and one at the end; twelve give two and no third.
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
        // The scoped `table` writes one closing tag when it ends. The break therefore closes the
        // table by hand before the footer and opens another for that tag to close.
        writeMarkupText("</table>");
        state.footer();
        writeMarkupText("<table>");
        pageOpen = false;
      }
    }
  }
  // The list goes on the sheet that is still open, if there is one: after seven listed sleeves it
  // shares the second sheet, after six it starts one.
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

// The opening warnings may leave their sheet open for the first configuration, so nothing may be
// written between the two. Within a configuration its own page comes first, since it restarts the
// table numbers.
void writePages(PageState& state) {
  writeOpeningWarnings(state);
  for (const X1ConfigurationPages& pages : state.plan.configurations) {
    writeConfigurationPage(state, pages);
    writeRowSheets(state, header("P2 | Safety Pins"), pages.pins);
    writeRowSheets(state, header("P3 | Sleeve List"), pages.sleeves);
    writeCheckPages(state, pages);
  }
}

std::string writePlan(const X1DrillingPlan& plan, int pageCount, int& pagesWritten) {
  std::ostringstream page;
  {
    HDocumentScope scope(page);
    PageState state{plan, pageCount};
    // The plan's warnings are laid out with its pages.
    ReportFrame frame = plan.frame;
    // Cleared in the copy only, or the frame would print them a second time; `state` still refers
    // to the plan with its warnings.
    frame.warnings.clear();
    writeFramedReport(frame, [&state] { writePages(state); });
    pagesWritten = state.pageCounter;
  }
  return page.str();
}

}  // namespace

// Both texts come from one rounded reading, the one `settable` judges, so the print and the
// off-scale mark cannot disagree. An off-scale reading is formatted too.
bool formatLegLength(double reading, QString& wholeText, QString& tenthsText) {
  const ScaleReading rounded = roundedReading(reading);
  wholeText = QString::number(rounded.steps);
  tenthsText = QString::number(rounded.millimetres, 'f', 2);
  return true;
}

// Counts `tableNumber` on before the title is built, so callers pass the number of the last table
// written, 0 before the first.
void writeX1LegTable(int& tableNumber, const QString& title, const QString& text,
                     const std::optional<std::array<double, 6>>& readings,
                     const QString& subtitle) {
  ++tableNumber;
  writeLegTable(legTableTitle(tableNumber, title, text, readings, subtitle), readings);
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

// With the brick and "left" this gives "images/WithBrick_Left.jpg". An empty direction skips the
// capital and leaves nothing after the underscore.
QString checkPictureName(bool withBrick, const char* direction) {
  QString word = QString::fromLatin1(direction);
  if (!word.isEmpty()) word[0] = word[0].toUpper();
  return QStringLiteral("images/%1Brick_%2.jpg").arg(withBrick ? "With" : "Without", word);
}

// A full run whose text is thrown away; its footers print 0 as the count. The layout must not
// depend on `pageCount`, or the second run could have other pages than were counted.
int x1DrillingPlanPageCount(const X1DrillingPlan& plan) {
  int pages = 0;
  writePlan(plan, 0, pages);
  return pages;
}

std::string writeX1DrillingPlan(const X1DrillingPlan& plan) {
  // The footers print the whole count: the page is written once to count its pages.
  int written = 0;
  return writePlan(plan, x1DrillingPlanPageCount(plan), written);
}
