/*
 * Checks the printed drilling plan of the X1 device, from the splitting of a single leg reading up
 * to the numbering of all pages. Small builders put together one configuration with settable,
 * failed and unreachable positions, and the tests wrap one or two of them in a plan, write it and
 * search the result. Some checks read the raw HTML, for escaping, pictures and page breaks; others
 * read the plain text that readable() makes of it. Many expected counts follow from the rows in
 * configuration(), so a change there moves them.
 */
#include "export/report/x1_drilling_plan.h"

#include <gmock/gmock.h>

#include <regex>
#include <sstream>

#include "export/report/html_writer.h"
#include "tests/export/plan_page.h"

namespace {

using test::count;
using test::readable;
using test::xmlFaults;
using testing::HasSubstr;
using testing::Not;

// A reading counts steps of ten millimetres and is rounded to hundredths of a millimetre before it
// is split. So 5.9996 becomes 6.000 and prints 6 and 0.00, while 5.99949 becomes 5.999 and prints
// 5 and 9.99. Splitting first would give 5 and 10.00 for the former.
TEST(X1DrillingPlan, ReadingsPrintTheirStepAndTheMillimetresWithinIt) {
  for (const auto& [reading, step, millimetres] :
       std::vector<std::tuple<double, const char*, const char*>>{{5.9996, "6", "0.00"},
                                                                 {5.99949, "5", "9.99"},
                                                                 {5.345, "5", "3.45"},
                                                                 {5.05, "5", "0.50"},
                                                                 {7.5, "7", "5.00"},
                                                                 {4.3, "4", "3.00"},
                                                                 {6, "6", "0.00"}}) {
    QString whole, tenths;
    EXPECT_TRUE(formatLegLength(reading, whole, tenths));
    EXPECT_EQ(whole.toStdString(), step) << reading;
    EXPECT_EQ(tenths.toStdString(), millimetres) << reading;
  }
}

DevicePosition position(PositionStatus status, std::array<double, 6> readings) {
  DevicePosition found;
  found.status = status;
  found.readings = readings;
  return found;
}

X1PlanRow sleeve(int tooth, double length, DevicePosition at) {
  X1PlanRow row;
  row.sleeve = true;
  row.number = tooth;
  row.position = at;
  // The picture's name carries the tooth number, by which a test later finds the picture of sleeve
  // 36.
  row.screenshot = QStringLiteral("pipl%1.png").arg(tooth);
  row.sleeveLength = length;
  row.innerDiameter = 2.2;
  row.outerDiameter = 5;
  // Markup characters on purpose: the page has to show them as text.
  row.company = "<b>Acme</b> & Co";
  row.series = "Straight";
  row.kitText = "Sample kit";
  return row;
}

// One configuration with a pin that can be set and one that failed, and three sleeves of which the
// middle one is out of reach. The tests rely on this order and on the tooth numbers 35 to 37.
X1ConfigurationPages configuration(int number) {
  X1ConfigurationPages pages;
  pages.number = number;
  pages.settings = {5, 4, 7, 7, 4, 5};
  pages.frontLegs = "Legs FA";
  X1PlanRow pin;
  pin.number = 1;
  // The fourth reading, 4.9996, is the one that rounds up into the next step and has to print as 5
  // and 0.00.
  pin.position = position(PositionStatus::Settable, {5.345, 6.2, 7.05, 4.9996, 3.1, 8.0});
  pin.screenshot = "safetypin1.png";
  pages.pins.push_back(pin);
  pin.number = 2;
  pin.position = position(PositionStatus::Failed, {});
  pin.screenshot = "safetypin2.png";
  pages.pins.push_back(pin);
  // Two sleeves share the length 5 and the third has 7, so the list needs two calibrations. The
  // reading 12.3 lies above the scale's end at 12.
  pages.sleeves = {sleeve(35, 5, position(PositionStatus::Settable, {6, 6, 6, 6, 6, 6.5})),
                   sleeve(36, 5, position(PositionStatus::Unreachable, {6, 12.3, 6, 6, 6, 6})),
                   sleeve(37, 7, position(PositionStatus::Settable, {5, 5, 5, 5, 5, 5}))};
  // Seven checked sleeves in the first set-up, one that none reads.
  CheckSetup setup;
  for (int i = 0; i < 7; ++i)
    setup.listed.emplace_back(i, TipReadings{.x = 20.0 + i, .left = i == 0});
  pages.check.setups.push_back(setup);
  // An index from zero into the tooth numbers below: 7 is the eighth of them, position 38.
  pages.check.uncheckable = {7};
  pages.checkedToothNumbers = {31, 32, 33, 34, 35, 36, 37, 38};
  return pages;
}

X1DrillingPlan plan(std::vector<X1ConfigurationPages> configurations) {
  X1DrillingPlan plan;
  plan.frame.heading = "DRILLING PLAN";
  plan.frame.texts.title = "Drilling plan";
  plan.configurations = std::move(configurations);
  return plan;
}

TEST(X1DrillingPlan, APositionThatCannotBeSetSaysSoAndPrintsNoReadingsOrOnlyMarkedOnes) {
  const std::string page = writeX1DrillingPlan(plan({configuration(2)}));
  const std::string text = readable(page);
  // The failed pin: its table says so and has no rows of legs.
  const auto failed = text.find("SafetyPin 2");
  ASSERT_NE(failed, std::string::npos);
  // The slice runs from the table's "SafetyPin 2" to the next "Safety Pin 2", spelled with a
  // space, so the legs of other tables cannot get into it. A row for the first leg would show up
  // as " A ".
  const std::string afterFailed = text.substr(failed, text.find("Safety Pin 2", failed) - failed);
  EXPECT_THAT(afterFailed, HasSubstr("Cannot be set: no position of the device puts this axis"));
  EXPECT_THAT(afterFailed, Not(HasSubstr(" A ")));
  // The settable pin: all six legs, carried over where ten millimetres round up.
  EXPECT_THAT(text, HasSubstr("SafetyPin 1 A 5 3.45 B 6 2.00 C 7 0.50 D 5 0.00 E 3 1.00 F 8 0.00"));
  // The unreachable sleeve prints its readings, with the leg off its scale and the table marked.
  const auto unreachable = text.find("at Position 36");
  ASSERT_NE(unreachable, std::string::npos);
  EXPECT_THAT(
      text.substr(unreachable, 300),
      HasSubstr("Cannot be set: a leg lies off its scale (0 to 12) A 6 0.00 B 12 3.00 off scale"));
  // The sentence above the table says "off its scale" and does not match, so the one hit is the
  // mark beside leg B.
  EXPECT_EQ(count(text, "off scale"), 1u);
  // Once for the failed pin and once for the unreachable sleeve.
  EXPECT_EQ(count(text, "Cannot be set"), 2u);
  // Company and series are text, not markup.
  EXPECT_THAT(page, HasSubstr("&lt;b&gt;Acme&lt;/b&gt; &amp; Co, Straight Sample kit"));
  EXPECT_THAT(page, Not(HasSubstr("<b>Acme")));
}

TEST(X1DrillingPlan, EachConfigurationCountsItsTablesAndTheFootersCountEveryPage) {
  const std::string page = writeX1DrillingPlan(plan({configuration(2), configuration(5)}));
  const std::string text = readable(page);
  EXPECT_EQ(count(text, "1. Plaster Calibration at 6"), 2u);
  EXPECT_THAT(
      text,
      HasSubstr("2. Plaster Configuration #2 front teeth pointing to: Legs FA A 5 0.00 B 4 0.00"));
  // A calibration before the first pin, and before each new sleeve length.
  EXPECT_EQ(count(text, "Drill Calibration for Safety Pin 6"), 2u);
  // Sleeves 35 and 36 share this length and one calibration, so two configurations print it twice.
  EXPECT_EQ(count(text, "Sleeve holder with L=5: Calibration 6"), 2u);
  EXPECT_EQ(count(text, "Sleeve holder with L=7: Calibration 6"), 2u);
  EXPECT_THAT(text, HasSubstr("Sleeve with L=5, d=2.2, D=5 at Position 35"));
  for (const char* heading : {"P1 | Plaster Config #2", "P1 | Plaster Config #5",
                              "P2 | Safety Pins", "P3 | Sleeve List", "P4 | Check Template"})
    EXPECT_THAT(text, HasSubstr(heading));
  // Per configuration: P1; P2 of three rows; P3 of five rows on two pages; P4 breaking after six
  // checked sleeves, then the seventh and the list of those that cannot be checked.
  const int perConfiguration = 1 + 1 + 2 + 2;
  // The pins' three rows are a calibration and two pins; the sleeves' five are two calibrations
  // and three sleeves. That makes 6 pages for each configuration and "/12" in the footers, which
  // count on through both configurations.
  const std::string total = "/" + std::to_string(2 * perConfiguration);
  EXPECT_EQ(count(page, total + "</strong>"), 2u * perConfiguration);
  EXPECT_THAT(page, HasSubstr(">12" + total + "<"));
  EXPECT_EQ(count(page, "page-break-before"), 2u * perConfiguration - 1);
  // Seven checked sleeves in each of two configurations; the uncheckable one is listed in other
  // words.
  EXPECT_EQ(count(text, "Pos. "), 14u);
  EXPECT_THAT(text, HasSubstr("Position 38 Not checkable"));
  EXPECT_THAT(text, HasSubstr("Angle(Left) 0 0 0"));
  // The first of the seven readings in a configuration is a left one, which leaves six right ones,
  // twice.
  EXPECT_EQ(count(text, "Angle(Right)"), 12u);
  // The pictures the resources copy, in their own spelling.
  EXPECT_THAT(page, HasSubstr("src='images/WithBrick_Down.jpg' alt=''"));
  EXPECT_EQ(checkPictureName(false, "left"), "images/WithoutBrick_Left.jpg");
  EXPECT_THAT(text, HasSubstr("The pins were not tested against the scale holder"));
  EXPECT_THAT(page, HasSubstr("src='pipl36.png' style='width:490px;'"));
}

// The surgeon reads the nerve check where the implant's sleeve is set, as on the surgical plan,
// and the case's sentences on the first page.
TEST(X1DrillingPlan, EachSleeveCarriesItsImplantsNerveSentencesAndTheFirstPageTheCases) {
  // The plan is changed after it is built, so the sentences come from just two places: the frame,
  // for the case, and sleeve 36, for its implant.
  X1DrillingPlan printed = plan({configuration(2)});
  printed.frame.warnings = QStringList{"Implants 36 and 46 are near the canals."};
  printed.configurations[0].sleeves[1].warnings = QStringList{
      "Implant 36: its drill path reaches 0.8 mm into "
      "the canal of the left nerve."};
  const std::string text = readable(writeX1DrillingPlan(printed));
  // The places in the text stand for the order of printing: the case's sentence before the first
  // configuration, the implant's between the headings of positions 36 and 37.
  const size_t first = text.find("Implants 36 and 46 are near the canals.");
  const size_t at36 = text.find("Implant Position 36"), at37 = text.find("Implant Position 37");
  const size_t sentence = text.find("Implant 36: its drill path reaches 0.8 mm");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(sentence, std::string::npos) << text;
  EXPECT_LT(first, text.find("P1 | Plaster Config"));
  EXPECT_LT(at36, sentence);
  EXPECT_LT(sentence, at37);
  EXPECT_EQ(count(text, "canal of the left nerve"), 1u);
}

// Two configurations, so that repeated sections and the changeover between them are parsed as
// well.
TEST(PlanFiles, TheX1DrillingPlanIsWellFormedXml) {
  EXPECT_EQ(xmlFaults(writeX1DrillingPlan(plan({configuration(2), configuration(5)}))), "");
}

TEST(X1DrillingPlan, AJawWithoutImplantsWritesNoCheckPage) {
  X1ConfigurationPages pages = configuration(0);
  // Empties what feeds the sleeve list and the check pages but keeps the two pins, so P2 must
  // still be printed while P3 and P4 go away, headings included.
  pages.sleeves.clear();
  pages.check = {};
  pages.checkedToothNumbers.clear();
  const std::string text = readable(writeX1DrillingPlan(plan({pages})));
  EXPECT_THAT(text, Not(HasSubstr("P4")));
  EXPECT_THAT(text, Not(HasSubstr("P3")));
  EXPECT_THAT(text, HasSubstr("P2 | Safety Pins"));
}

}  // namespace
