/*
 * Builds Travex plans in memory, writes them as HTML and checks the text that comes out: page
 * counts and breaks, the rows each mode prints, well-formed markup and escaped input. The plan's
 * flag for the Tandel kit switches both how many implants a summary page holds and which rows an
 * implant's page shows. The tests look for fragments of the page, so they depend on its exact
 * wording and quoting.
 */
#include "export/report/travex_plan.h"

#include <gmock/gmock.h>

#include <regex>

#include "export/report/drill_table.h"
#include "tests/export/plan_page.h"

namespace {

using test::count;
using test::travexImplant;
using testing::HasSubstr;
using testing::Not;

// The total is the summary pages plus one page for each implant. Seven implants fill summaries of
// 2, 4 and 1, so 3 + 7 = 10 pages; eleven on the Tandel kit fill 4, 6 and 1, so 3 + 11 = 14. An
// empty plan still has its one summary page.
TEST(TravexPlan, SummaryPagesHoldTwoThenFourImplantsOrFourThenSixOnTheTandelKit) {
  const struct {
    int implants;
    bool allTandel;
    int pages;
  } cases[] = {{0, false, 1}, {2, false, 3}, {3, false, 5},  {6, false, 8}, {7, false, 10},
               {4, true, 5},  {5, true, 7},  {10, true, 12}, {11, true, 14}};
  for (const auto& c : cases) {
    TravexPlan plan;
    plan.allTandel = c.allTandel;
    for (int i = 0; i < c.implants; ++i) {
      TravexPlanEntry e = travexImplant(i + 1, 31 + i);
      // The Tandel kit has no articles of its own: the program lists no kit or sleeve for it.
      if (c.allTandel) e.kitCode = e.sleeveCode = QString();
      plan.entries.push_back(e);
    }
    EXPECT_EQ(travexPlanPageCount(plan), c.pages) << c.implants;
    const std::string page = writeTravexPlan(plan);
    // The first page has no break before it, hence one fewer than the pages.
    EXPECT_EQ(count(page, "page-break-before: always"), size_t(c.pages - 1)) << c.implants;
    EXPECT_THAT(page,
                HasSubstr(">" + std::to_string(c.pages) + "/" + std::to_string(c.pages) + "<"));
    EXPECT_EQ(count(page, "<li "), size_t(c.implants));
  }
}

TEST(TravexPlan, KitAndSleeveRowsOrTheAbutmentAndTheDrillTableAsTheModeSays) {
  TravexPlan plan;
  TravexPlanEntry noKit = travexImplant(2, 36, 0);
  // Without both codes the implant's page has to say "No Kit", while the first entry in the same
  // plan still shows its articles.
  noKit.kitCode.clear();
  noKit.sleeveCode.clear();
  plan.entries = {travexImplant(1, 35, 54), noKit};
  std::string page = writeTravexPlan(plan);
  EXPECT_THAT(page, HasSubstr("TX-P101"));
  EXPECT_THAT(page, HasSubstr("TX-H441"));
  EXPECT_THAT(page, HasSubstr("Sleeve length"));
  EXPECT_THAT(page, HasSubstr("Narrow sleeve kit does not include a ratchet and fixation pins"));
  EXPECT_THAT(page, HasSubstr("No Kit"));
  EXPECT_THAT(page, HasSubstr("10 + 1 + 4.5 = 15.5"));

  plan.allTandel = true;
  TravexPlanEntry tandel = travexImplant(1, 35, 95);
  tandel.abutmentCode = "MUA-1";
  tandel.abutmentDescription = "Multi-unit, straight";
  // The block of the template is repeated for each row: first the implant, then the abutment, then
  // the drills. The list "A;;B;" has two empty pieces, which give no row, so just A and B get a
  // tick box.
  tandel.drillTable = buildDrillTableHtml(
      {.implantCode = "SMP-41-100", .abutmentCode = "MUA-1", .drillList = "A;;B;"},
      "<table>{% block items %}<tr><td>{{ firstcoll }}</td><td>{{ drill }}</td></tr>{% endblock "
      "%}</table>");
  plan.entries = {tandel};
  page = writeTravexPlan(plan);
  EXPECT_THAT(page, Not(HasSubstr("Sleeve length")));
  EXPECT_THAT(page, HasSubstr("Multi-unit, straight"));
  EXPECT_THAT(page, HasSubstr("<tr><td>implant</td><td>SMP-41-100</td></tr><tr><td>Multi-Unit "
                              "Abutment</td><td>MUA-1</td></tr><tr><td>&#x2610;</td><td>A</td></tr>"
                              "<tr><td>&#x2610;</td><td>B</td></tr>"));
}

// The narrow-sleeve kit's note spans the three columns beside its label, as every other row fills
// the table's four.
TEST(PlanFiles, TheTravexPlanIsWellFormedXmlAndItsNoteFillsTheRow) {
  TravexPlan plan;
  plan.entries = {travexImplant(1, 35, 54), travexImplant(2, 36, 0), travexImplant(3, 46)};
  const std::string page = writeTravexPlan(plan);
  EXPECT_EQ(test::xmlFaults(page), "");
  EXPECT_TRUE(std::regex_search(
      page, std::regex("<td[^>]*colspan='3'[^>]*>\\s*Narrow sleeve kit does not include")))
      << page;
}

TEST(TravexPlan, ThePatientIsPrintedAsTypedAndTwoImplantsAtOnePositionShowTheirOwnPictures) {
  TravexPlan plan;
  // The "%2" has to survive as typed: were the text put in before a further QString::arg call,
  // that call could take it for a placeholder. The apostrophe and the tag check the escaping.
  plan.frame.texts.patientId = "(4711) O'Neil <b>%2";
  plan.frame.patientLine = "O'Neil <b>%2";
  plan.entries = {travexImplant(1, 36), travexImplant(2, 36)};
  plan.entries[1].series = "<i>CCS</i>";
  const std::string page = writeTravexPlan(plan);
  EXPECT_THAT(page, HasSubstr("O&#39;Neil &lt;b&gt;%2"));
  EXPECT_THAT(page, Not(HasSubstr("<b>")));
  EXPECT_THAT(page, Not(HasSubstr("<i>")));
  // Both implants stand at position 36, so pictures named by position would collide; they go by
  // the implant's number. The quotes in the pattern keep one name from matching within a longer
  // one.
  for (const char* picture : {"'bigshot1.png'", "'bigshot2.png'", "'detail1.png'", "'detail2.png'"})
    EXPECT_EQ(count(page, picture), 1u) << picture;
}

}  // namespace
