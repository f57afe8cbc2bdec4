/*
 * Builds surgical plans from made-up implants, renders them with writeSurgicalPlan and compares
 * the page with the expected wording. plannedImplant supplies an entry with defaults, a test
 * overrides the fields it is about, and surgicalPlanOf wraps the entries into a plan. Wording is
 * checked on readable(page), where a label and its value stand side by side; markup, escaping and
 * picture names are checked on the raw page. The last tests call the date and logo helpers
 * directly.
 */
#include "export/report/surgical_plan.h"

#include <gmock/gmock.h>

#include <regex>

#include "support/dental/surgical_kits.h"
#include "support/texts/dates.h"
#include "tests/export/plan_page.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using namespace oxaSurgicalKit;
using test::count;
using test::plannedImplant;
using test::readable;
using test::surgicalPlanOf;
using test::xmlFaults;

TEST(SurgicalPlan, PagesAreNumberedAcrossSummariesAndImplantsAndTheLastBreaksNoPage) {
  // Each implant has its own page and summaries take the rest: 4 implants fit one summary (4 + 1 =
  // 5), 5 need a second (5 + 2 = 7), 10 still fit two, and 11 need a third (11 + 3 = 14).
  const struct {
    int implants;
    int pages;
  } cases[] = {{0, 1}, {1, 2}, {4, 5}, {5, 7}, {10, 12}, {11, 14}};
  for (const auto& [implants, pages] : cases) {
    std::vector<SurgicalPlanEntry> entries;
    for (int i = 0; i < implants; ++i) entries.push_back(plannedImplant(i + 1, 11 + i));
    const SurgicalPlan plan = surgicalPlanOf(entries);
    const std::string page = writeSurgicalPlan(plan);
    ASSERT_EQ(surgicalPlanPageCount(plan), pages) << implants;
    const std::string text = readable(page);
    // The spaces around the number matter: without the leading one, 1/14 would also be found
    // inside 11/14.
    for (int p = 1; p <= pages; ++p)
      EXPECT_THAT(text, HasSubstr(" " + std::to_string(p) + "/" + std::to_string(pages) + " "))
          << implants;
    EXPECT_EQ(count(page, "page-break-before: always"), size_t(pages - 1)) << implants;
    EXPECT_EQ(count(page, "<li "), size_t(implants));
    EXPECT_EQ(count(page, "class='implant'"), size_t(implants));
  }
}

TEST(SurgicalPlan, CaseAndCatalogueTextsArePrintedAsTyped) {
  SurgicalPlanEntry entry = plannedImplant(1, 36);
  // The %2 is a QString::arg place marker, so it could be replaced if typed text ever became part
  // of a format string.
  entry.series = "O'Neil <b>%2";
  entry.abutmentParts = QStringList{"Abut <i>", "A&1"};
  entry.plan.kitName = "Medentika kit<br/>M<1>";
  SurgicalPlan plan = surgicalPlanOf({entry});
  plan.frame.patientLine = "(4711) O'Neil <b>%2";
  plan.frame.texts.patient = "O'Neil <b>%2";
  const std::string page = writeSurgicalPlan(plan);
  EXPECT_THAT(page, Not(HasSubstr("<b>")));
  EXPECT_THAT(page, Not(HasSubstr("<i>")));
  EXPECT_THAT(page, HasSubstr("O&#39;Neil &lt;b&gt;%2"));
  EXPECT_THAT(page, HasSubstr("A&amp;1"));
  // The kit's own line break stays one; the rest of its name is text.
  EXPECT_THAT(page, HasSubstr("Medentika kit<br/>M&lt;1&gt;"));
  // readable leaves entities encoded, so escaped text is compared in its escaped form here too.
  const std::string text = readable(page);
  EXPECT_THAT(text, HasSubstr("Abutment Abut &lt;i&gt;"));
  EXPECT_THAT(text, HasSubstr("Abutment order code A&amp;1"));
}

TEST(SurgicalPlan, EachKitHasTheRowsItsSurgeonsWorkBy) {
  SurgicalPlanEntry thommen = plannedImplant(1, 36, Thommen_Kit);
  thommen.commercialDrillLength = 34;
  thommen.activeDrillLength = 20;
  thommen.plan.drillFormula = "16.25";
  thommen.colour = {1, 0.5, 0.2};

  SurgicalPlanEntry neoss = plannedImplant(1, 36, Neoss_kit);
  neoss.sleeveDistance = 5;
  neoss.plan.sleevePosition = "5";
  neoss.plan.drillLength = "18";
  neoss.sleeveOuterDiameter = 6;

  SurgicalPlanEntry alphaBio = plannedImplant(1, 36, AlphaBioSleeve);
  alphaBio.lengthText = "10";
  alphaBio.sleeveDistance = 1;
  alphaBio.sleeveLength = 12;
  alphaBio.commercialDrillLength = 13;

  SurgicalPlanEntry tSleeve = plannedImplant(1, 36, 30);
  tSleeve.tSleeveKit = true;
  tSleeve.plan.drillOffset = "+2";
  tSleeve.plan.drillName = "Medium drill";
  // Unlike typed text, the symbol is already an HTML entity and must reach the page unescaped.
  tSleeve.plan.drillSymbol = " &#9632;";

  // This entry keeps the default lengths, so its check adds implant length 10 + H 1 + cylinder 5 =
  // 16, which equals the printed drill length.
  SurgicalPlanEntry other = plannedImplant(1, 36, 7);
  other.plan.drillOffset = "2";
  other.plan.remark = "Check the drill stop";
  other.plan.note = other.plan.remark;

  // The cases hold copies of the entries, so changing neoss and alphaBio after the loop does not
  // affect them. The absent texts catch rows of one kit leaking into the page of another.
  const struct {
    const char* kit;
    SurgicalPlanEntry entry;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"Thommen",
       thommen,
       {"Length (mm) 10.0", "Implant PF 4.0", "IMPLANT LENGTH (mm) 10.0",
        "SLEEVE POSITION (OFFSET) (mm) 1", "Commercial drill length (mm) 34.00",
        "Active drill length (mm) 20.00", "Check: required active drill length (mm) 16.25",
        "Implant (mm) 10.0", "Sleeve position (Offset) (mm) 1", "CYLINDER 5", "Color PF",
        "Commercial drill length (mm) 29.0 34.0 40.0", "Active drill length (mm) 15.5 20.0 26.5",
        "Thommen Medical Drill Scheme"},
       {"DRILL LENGTH CHECK"}},
      {"Neoss",
       neoss,
       {"SLEEVE POSITION 5 (Neoss S9)", "SLEEVE TYPE Neoss 5.0", "SLEEVE CYLINDER 5",
        "NEOSS DRILL HUB Drill Hub II", "DRILL LENGTH CHECK"},
       {"Drill Scheme"}},
      {"AlphaBio",
       alphaBio,
       {"Available drill lengths 8, 10, 11.5, 13, 16", "DRILL LENGTH 13.00", "Incremental Offset 4",
        "Offset 9 + 4", "DRILL LENGTH CHECK 10 + 13 - 9 = 13"},
       {"SLEEVE HEIGHT", "CYLINDER", " H "}},
      {"T-sleeve",
       tSleeve,
       {"GUIDED DRILL Medium drill &#9632;", "DRILL HANDLE +2 handle &#9679;&#9679;",
        "SLEEVE POSITION 1", "SLEEVE HEIGHT 5"},
       {"&#9679;&#9679;&#9679;"}},
      {"other",
       other,
       {" H 1 ", "CYLINDER 5", "DRILL GUIDE 2", "DRILL LENGTH 16",
        "DRILL LENGTH CHECK 10 + 1 + 5 = 16", "Check the drill stop"},
       {"&#9679;", "GUIDED DRILL"}},
  };
  for (const auto& [kit, entry, shown, absent] : cases) {
    const std::string text = readable(writeSurgicalPlan(surgicalPlanOf({entry})));
    for (const std::string& part : shown) EXPECT_THAT(text, HasSubstr(part)) << kit;
    for (const std::string& part : absent) EXPECT_THAT(text, Not(HasSubstr(part))) << kit;
  }

  // Colour parts are fractions of 1, scaled to 255 and cut off rather than rounded: 0.5 gives
  // 127.5 and prints 127, 0.2 gives 51.
  EXPECT_THAT(writeSurgicalPlan(surgicalPlanOf({thommen})),
              HasSubstr("style = 'background-color: rgb(255,127,51);'"));
  // A drill length that no hub has gives none; a wider sleeve the other type.
  neoss.plan.drillLength = "19";
  neoss.sleeveOuterDiameter = 6.5;
  const std::string text = readable(writeSurgicalPlan(surgicalPlanOf({neoss})));
  // Screenshot is the text after the hub row, so finding it directly behind the label shows that
  // the hub is empty.
  EXPECT_THAT(text, HasSubstr("NEOSS DRILL HUB Screenshot"));
  EXPECT_THAT(text, HasSubstr("SLEEVE TYPE Neoss 6.0"));
  // An AlphaBio pin or mini implant has no surgical data at all.
  alphaBio.pinOrMini = true;
  EXPECT_THAT(readable(writeSurgicalPlan(surgicalPlanOf({alphaBio}))),
              Not(HasSubstr("SURGICAL Info")));
}

TEST(PlanFiles, TheSurgicalPlanIsWellFormedXml) {
  // Two implants and a pin share one plan so that both kinds of entry go through the XML check; an
  // empty result means no faults.
  SurgicalPlanEntry pin = plannedImplant(3, 43);
  pin.pin = true;
  EXPECT_EQ(xmlFaults(writeSurgicalPlan(
                surgicalPlanOf({plannedImplant(1, 36), plannedImplant(2, 46), pin}))),
            "");
}

TEST(SurgicalPlan, APinIsNamedSoAndTwoImplantsAtOnePositionShowTheirOwnPictures) {
  SurgicalPlanEntry pin = plannedImplant(3, 43);
  pin.pin = true;
  // Both implants stand at 36, so only their numbers tell them apart. Pictures must be named by
  // number, since names built from the position would make the two share one image.
  const std::string page =
      writeSurgicalPlan(surgicalPlanOf({plannedImplant(1, 36), plannedImplant(2, 36), pin}));
  const std::string text = readable(page);
  EXPECT_THAT(text, HasSubstr("1 | Position 36"));
  EXPECT_THAT(text, HasSubstr("1 | Implant Position 36"));
  EXPECT_THAT(text, HasSubstr("2 | Implant Position 36"));
  EXPECT_THAT(text, HasSubstr("3 | Fixation Pin Manufacturer"));
  EXPECT_THAT(text, HasSubstr("Order code SMP"));
  for (const char* picture : {"src='bigshot1.png'", "src='bigshot2.png'", "src='bigshot3.png'",
                              "src='detail1.png'", "src='detail2.png'", "src='detail3.png'"})
    EXPECT_EQ(count(page, picture), 1u) << picture;
}

TEST(SurgicalPlan, TheProtocolTakesThePlaceOfTheHiddenElement) {
  SurgicalPlan plan = surgicalPlanOf({plannedImplant(1, 36)});
  EXPECT_THAT(writeSurgicalPlan(plan), HasSubstr(kProtocolPlaceholder));
  // Until a protocol is set, the placeholder stays in the page. The protocol is inserted without
  // escaping, so whoever fills it must deliver finished markup.
  plan.protocol = "<table class='protocol'></table>";
  const std::string page = writeSurgicalPlan(plan);
  EXPECT_THAT(page, Not(HasSubstr("ReplaceMe")));
  EXPECT_THAT(page, HasSubstr(plan.protocol));
}

TEST(ReportFrame, DatesArePrintedAsTheCaseKeepsThem) {
  EXPECT_EQ(formatReportDate("20190412"), "2019-04-12");
  EXPECT_EQ(formatReportDate("2019-04-12"), "2019-04-12");
  EXPECT_EQ(formatReportDate("19.04.2019"), "19.04.2019");
  // Surgery dates are read day first, so 03.05. becomes 05-03. Text in another form gives an empty
  // result, whereas formatReportDate hands back what it does not regroup.
  EXPECT_EQ(formatSurgeryDate("03.05.2021 14:30"), "2021-05-03 14:30");
  EXPECT_EQ(formatSurgeryDate("2021-05-03 14:30"), "");
  EXPECT_EQ(formatSurgeryDate(""), "");

  // An export at 10:20:30.456 local time; the version was saved at 08:00:00 UTC.
  const QDateTime exported(QDate(2024, 3, 4), QTime(10, 20, 30, 456), Qt::LocalTime);
  const QString saved = "2024-03-01 08:00:00 1001";
  // The expected text is computed from UTC instead of written out, so the test does not depend on
  // the time zone it runs in. The trailing 1001 of the saved version plays no part in the result.
  const QString savedLocal = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)
                                 .toLocalTime()
                                 .toString("yyyy-MM-dd hh:mm:ss");
  EXPECT_EQ(planDateText(saved, true, exported), savedLocal);
  // With the flag off, or without a saved version, the export time is printed, cut to whole
  // seconds.
  EXPECT_EQ(planDateText(saved, false, exported), "2024-03-04 10:20:30");
  EXPECT_EQ(planDateText(std::nullopt, true, exported), "2024-03-04 10:20:30");
}

TEST(ReportFrame, TheLogoIsTheOneTheResourcesGiveTheEdition) {
  // The returned text brings its own quotes and a further attribute, so a caller must not quote it
  // again.
  EXPECT_EQ(reportLogoSource(Edition(2)), "'images/logo.gif' alt=''");
  EXPECT_THAT(reportLogoSource(Edition(4)).toStdString(), HasSubstr("'images/logo.svg' style="));
  EXPECT_THAT(reportLogoSource(Edition(1)).toStdString(), HasSubstr("'images/logo.svg'"));
}

}  // namespace
