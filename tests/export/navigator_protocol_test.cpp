/*
 * Follows the navigator protocol section of a surgical plan from the choice of implants to the
 * finished page. Implants are looked up by order code in a small table, gathered into paged JSON
 * data and rendered through a template into HTML. Having nothing to show is passed along: no
 * qualifying implant gives null data, and null data gives an empty section. Rendering also logs a
 * check table, which is read back from the captured diagnostics.
 */
#include "export/report/navigator_protocol.h"

#include <gmock/gmock.h>

#include "export/report/surgical_plan.h"
#include "support/dental/surgical_kits.h"
#include "tests/export/plan_page.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using testing::HasSubstr;
using namespace oxaSurgicalKit;
using test::count;

/// A made-up navigator table: its codes and drills belong to no maker.
const nlohmann::json kTable = nlohmann::json::parse(R"({
  "TEST-40-10": {"Short": {"Tissue_Punch": "P-1 <fine>", "Tap": "T-4"},
                 "Long": {"Tissue_Punch": "P-2", "Tap": "T-5"}},
  "TEST-50-13": {"Short": {}},
  "TEST-33-08": {"Long": {"Tap": "T-3"}}
})");

ProtocolImplant implantAt(int position, const char* code = "TEST-40-10", int kit = Zarn_3i_Kit) {
  // With the defaults the implant qualifies and takes its short entry, so a case changes only the
  // value it is about.
  return {.company = "BIOMET 3i",
          .orderCode = code,
          .diameter = "4.0",
          .length = "10.0",
          .kit = kit,
          .sleeveDistance = 5,
          .quadrant = 3,
          .position = position,
          .universalNumber = 24 - position};
}

TEST(NavigatorProtocol, OnlyTheMakersOwnImplantsOnANavigatorKitWithAShortEntryTakePart) {
  const struct {
    const char* what;
    ProtocolImplant implant;
    bool qualifies;
  } cases[] = {
      {"kit 49", implantAt(6), true},
      {"kit 61", implantAt(6, "TEST-40-10", Zarn_3i_Kit_Sleeve), true},
      {"kit 92", implantAt(6, "TEST-40-10", zarn_3i_japan), true},
      {"kit 67", implantAt(6, "TEST-40-10", 67), false},
      {"empty short entry", implantAt(6, "TEST-50-13"), false},
      {"long entry only", implantAt(6, "TEST-33-08"), false},
      {"unknown code", implantAt(6, "TEST-99"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qualifiesForNavigatorProtocol(c.implant, kTable), c.qualifies) << c.what;
  // The company must match exactly: a longer name, another letter case and a shorter name are all
  // refused, although kit and code fit.
  for (const char* company : {"BIOMET 3i Inc", "biomet 3i", "BIOMET"}) {
    ProtocolImplant other = implantAt(6);
    other.company = company;
    EXPECT_FALSE(qualifiesForNavigatorProtocol(other, kTable)) << company;
  }
  EXPECT_TRUE(buildBiomet3iProtocolData({implantAt(6, "TEST-99")}, kTable, 1).is_null());
}

TEST(NavigatorProtocol, PagesHoldFiveImplantsAndEachTakesTheEntryOfItsProlongation) {
  std::vector<ProtocolImplant> implants;
  for (int i = 1; i <= 6; ++i) implants.push_back(implantAt(i));
  // The short entry allows a small tolerance around 5: 5.00005 still gives Short, while 5.001
  // gives Long.
  implants[0].sleeveDistance = 5.00005;
  implants[1].sleeveDistance = 5.001;
  const nlohmann::json data = buildBiomet3iProtocolData(implants, kTable, 1);
  // Six implants make a page of five and a page of one. A failure must end the test here, as
  // indexing a const JSON array past its end is undefined.
  ASSERT_EQ(data["pages"].size(), 2u);
  EXPECT_EQ(data["pages"][0]["implants"].size(), 5u);
  EXPECT_EQ(data["pages"][1]["implants"].size(), 1u);
  const nlohmann::json& first = data["pages"][0]["implants"][0];
  const nlohmann::json& second = data["pages"][0]["implants"][1];
  EXPECT_EQ(first["Prolongation"], "Short");
  EXPECT_EQ(first["info"]["Tap"], "T-4");
  EXPECT_EQ(second["Prolongation"], "Long");
  EXPECT_EQ(second["info"]["Tap"], "T-5");
  EXPECT_EQ(first["label"], "31");
  EXPECT_EQ(data["pages"][1]["implants"][0]["label"], "36");

  // The last argument picks the label: 1 joins quadrant and position as the text "31", 2 gives
  // universalNumber, 24 - 1 = 23, as a number, and 0 leaves the key out.
  EXPECT_EQ(buildBiomet3iProtocolData(implants, kTable, 2)["pages"][0]["implants"][0]["label"], 23);
  const nlohmann::json unlabelled = buildBiomet3iProtocolData(implants, kTable, 0);
  for (const auto& page : unlabelled["pages"])
    for (const auto& implant : page["implants"]) EXPECT_FALSE(implant.contains("label"));
}

TEST(NavigatorProtocol, TheShippedPageShowsEveryImplantEscapedAndTheCheckTableGoesToTheLog) {
  std::vector<ProtocolImplant> implants(6, implantAt(6));
  // Must exist before the rendering below, whose log it captures.
  const test::CapturedDiagnostics diagnostics;
  const std::string page = renderBiomet3iProtocol(buildBiomet3iProtocolData(implants, kTable, 1),
                                                  readBiomet3iProtocolTemplate());
  EXPECT_EQ(count(page, "<td>TEST-40-10</td>"), 6u);
  EXPECT_EQ(count(page, "page-break-before: always"), 2u);
  EXPECT_THAT(page, HasSubstr("P-1 &lt;fine&gt;"));
  EXPECT_EQ(page.find("<fine>"), std::string::npos);
  EXPECT_THAT(diagnostics.text(), HasSubstr("Tissue Punch                  | P-1 &lt;fine&gt;"));
  EXPECT_THAT(diagnostics.text(), HasSubstr("Page #                        | 2"));
}

TEST(NavigatorProtocol, ABrokenTemplateOrNoDataLeavesThePlanWholeWithoutTheSection) {
  // This implant qualifies, so the data is not null and the empty results of the next two
  // renderings come from their templates.
  const nlohmann::json data = buildBiomet3iProtocolData({implantAt(6)}, kTable, 0);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_EQ(renderBiomet3iProtocol(data, "{% block page %}{{ order_code }}{% endblock %}"), "");
  EXPECT_THAT(diagnostics.text(), HasSubstr("Biomet3i Protocol generation exception: "));
  EXPECT_EQ(renderBiomet3iProtocol(data, ""), "");
  EXPECT_EQ(renderBiomet3iProtocol(nullptr, readBiomet3iProtocolTemplate()), "");

  SurgicalPlan plan;
  // The block is never closed. The section comes out empty, so the plan keeps its placeholder and
  // is still written to its closing tag.
  plan.protocol = renderBiomet3iProtocol(data, "{% block pages %}");
  const std::string page = writeSurgicalPlan(plan);
  EXPECT_THAT(page, HasSubstr(kProtocolPlaceholder));
  EXPECT_THAT(page, HasSubstr("</html>"));
}

}  // namespace
