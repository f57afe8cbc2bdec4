/*
 * Checks the pose calculation, the size texts and the page writer of the Fq plan. The pose test
 * places an implant in a turned and moved brick and compares the result with trigonometry worked
 * out apart from the matrix classes, so a wrong order of rotations shows up. The page tests fill
 * an FqPlan with entries from fqImplant, change the fields at issue and search the text that
 * writeFqPlan returns. They look for exact fragments, so a change of wording, spacing or line
 * breaks in the writer makes them fail.
 */
#include "export/report/fq_plan.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <regex>
#include "tests/export/plan_page.h"

namespace {

using test::fqImplant;
using test::positionsOf;
using test::xmlFaults;
using testing::HasSubstr;

constexpr double kPi = std::numbers::pi;

ON_Xform rotation(double degrees, const ON_3dVector& axis) {
  return ON_Xform::Rotation(degrees * kPi / 180, axis, ON_3dPoint(0, 0, 0));
}

/// A brick turned by 90 degrees about Z and moved, and an implant placed in its frame by a known
/// offset and the rotation Rz(yaw) Ry(pitch) Rx(roll).
struct Placement {
  // The right factor acts first: the brick is turned about the origin and then moved. In the other
  // order the offset (10, 20, 30) would be turned as well.
  ON_Xform brick = ON_Xform::Translation(ON_3dVector(10, 20, 30)) * rotation(90, {0, 0, 1});
  ON_3dVector offset{1, 2, 3};
  double roll = 30, pitch = 10, yaw = 20;
  ON_Xform inBrick() const {
    return ON_Xform::Translation(offset) * rotation(yaw, {0, 0, 1}) * rotation(pitch, {0, 1, 0}) *
           rotation(roll, {1, 0, 0});
  }
};

/// Rz(yaw) Ry(pitch) Rx(roll) applied to (0, 0, h), plus the offset: written out by hand.
FqPoint alongAxis(const Placement& p, double h) {
  const double r = p.roll * kPi / 180, b = p.pitch * kPi / 180, y = p.yaw * kPi / 180;
  // The three factors of h are the third column of Rz Ry Rx. For roll 30, pitch 10 and yaw 20 they
  // are about 0.312, -0.418 and 0.853, a unit vector, so h = 7 from the offset (1, 2, 3) gives
  // (3.186, -0.929, 8.970).
  const double zx = std::cos(y) * std::sin(b) * std::cos(r) + std::sin(y) * std::sin(r);
  const double zy = std::sin(y) * std::sin(b) * std::cos(r) - std::cos(y) * std::sin(r);
  const double zz = std::cos(b) * std::cos(r);
  return {p.offset.x + h * zx, p.offset.y + h * zy, p.offset.z + h * zz};
}

void expectNear(const FqPoint& actual, const FqPoint& expected) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-9) << k;
}

TEST(FqPlan, MillingPoseIsTheImplantInTheBricksFrameAndTheUpperJawTurnsItOver) {
  const Placement p;
  const double length = 10, guide = 7;
  // The implant's world transform contains the brick's. The expected values know nothing of the
  // brick, so they are met only if its part is taken out again.
  const FqMillingPose lower =
      fqMillingPose(p.brick, p.brick * p.inBrick(), length, guide, /*upperJaw=*/false);
  expectNear(lower.apex, alongAxis(p, -length));
  expectNear(lower.top, alongAxis(p, guide));
  expectNear(lower.shoulder, {p.offset.x, p.offset.y, p.offset.z});
  EXPECT_NEAR(lower.roll, p.roll, 1e-9);
  EXPECT_NEAR(lower.pitch, p.pitch, 1e-9);
  EXPECT_NEAR(lower.yaw, p.yaw, 1e-9);

  const FqMillingPose upper = fqMillingPose(p.brick, p.brick * p.inBrick(), length, guide, true);
  for (const auto& [u, l] : {std::pair{upper.apex, lower.apex},
                             {upper.top, lower.top},
                             {upper.shoulder, lower.shoulder}})
    expectNear(u, {-l[0], l[1], -l[2]});
  // A half turn about Y maps (x, y, z) to (-x, y, -z). Written as roll, pitch and yaw it takes
  // (30, 10, 20) to (210, -10, -200). The angles are compared as they stand, without wrapping into
  // one turn.
  EXPECT_NEAR(upper.roll, lower.roll + 180, 1e-9);
  EXPECT_NEAR(upper.pitch, -lower.pitch, 1e-9);
  EXPECT_NEAR(upper.yaw, -180 - lower.yaw, 1e-9);
}

TEST(FqPlan, SeriesNamesGiveSizeAndNestWithTheLaterTestsWinning) {
  const struct {
    const char* series;
    const char* letter;
    const char* code;
    const char* nest;
    bool fixation;
  } cases[] = {
      {"Medium (4.0)", "M", "M", "M", false},
      {"Fixation Screw S (1.5)", "S", "S", "S", true},
      {"Fixation Screw", "S", "S", "Fixation screw", true},
      {"Mini (2.5)", "M", "M", "Mini", false},
      {"Small (3.3)", "S", "S", "S", false},
      {"Large (5.0)", "L", "L", "L", false},
      {"Lp (5.5)", "L", "Lp", "Lp", false},
      {"Tapered", "unknwon", "unknown", "unkown", false},
  };
  // Medium and Mini share letter and code M and differ in the nest type alone, while Large and Lp
  // share just the letter. A name with no known size, such as Tapered, still yields texts,
  // compared letter for letter.
  for (const auto& c : cases) {
    const FqSizeTexts size = fqSizeTexts(c.series);
    EXPECT_EQ(size.letter, c.letter) << c.series;
    EXPECT_EQ(size.code, c.code) << c.series;
    EXPECT_EQ(size.nestType, c.nest) << c.series;
    EXPECT_EQ(size.fixation, c.fixation) << c.series;
  }
}

TEST(FqPlan, MachineValuesAreRoundedToFiveDecimalsAndPrintedInInchesToo) {
  FqPlan plan;
  FqPlanEntry entry = fqImplant(36);
  // Five decimals make 12.3456789 into 12.34568, shown with six significant digits as 12.3457; in
  // inches it is 12.3456789 / 25.4 = 0.48605. The tiny negative value must come out as 0, without
  // a minus sign.
  entry.machine.top = {25.4, 12.3456789, -0.000004};
  entry.machine.rotations = {90.0000049, -12.5, 0};
  entry.pose.roll = 12.345;
  plan.entries = {entry};
  const std::string page = writeFqPlan(plan);
  EXPECT_THAT(page, HasSubstr("Top_Coordinates_mm (25.4, 12.3457, 0)"));
  EXPECT_THAT(page, HasSubstr("Top_Coordinates_inch (1, 0.48605, 0)"));
  EXPECT_THAT(page, HasSubstr("(90, -12.5, 0)"));
  EXPECT_THAT(page, HasSubstr("rotation about X-Axis =12.35 degree"));
  EXPECT_THAT(page, HasSubstr("Implant at (36, ISO), GN=17<br/>Nest type: M<br/>"));
}

TEST(FqPlan, ThreeEntriesToAPageWithAHeaderBeforeAndAPageBlockAfter) {
  for (const bool surgical : {false, true}) {
    FqPlan plan;
    plan.surgical = surgical;
    plan.caseId = "4711";
    for (int i = 0; i < 5; ++i) plan.entries.push_back(fqImplant(31 + i));
    const std::string page = writeFqPlan(plan);
    const auto headers = positionsOf(page, "Faltrum Plan for case ID 4711");
    const auto entries = positionsOf(page, "class='ABEntry'");
    const auto blocks = positionsOf(page, "Page:");
    // The counts are asserted before the order is compared, because the comparisons index into
    // these lists. Five entries split into three and two.
    ASSERT_EQ(headers.size(), 2u);
    ASSERT_EQ(entries.size(), 5u);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(headers[0], entries[0]);
    EXPECT_LT(entries[2], blocks[0]);
    EXPECT_LT(blocks[0], headers[1]);
    EXPECT_LT(headers[1], entries[3]);
    EXPECT_LT(entries[4], blocks[1]);
    EXPECT_THAT(page,
                HasSubstr(surgical ? "Faltrum surgical plan" : "Faltrum milling coordinates"));
    EXPECT_THAT(page, HasSubstr(">1/2<"));
    EXPECT_THAT(page, HasSubstr(">2/2<"));
  }
}

TEST(PlanFiles, BothFqPlansAreWellFormedXml) {
  for (const bool surgical : {false, true}) {
    FqPlan plan;
    plan.surgical = surgical;
    FqPlanEntry implant = fqImplant(36);
    implant.colour = "#ff8000";
    plan.entries = {implant, fqImplant(46)};
    EXPECT_EQ(xmlFaults(writeFqPlan(plan)), "") << surgical;
  }
}

TEST(FqPlan, SurgicalEntriesNameTheKitByNestAndColourAndTheScrewByItsLength) {
  FqPlan plan;
  plan.surgical = true;
  plan.universalNotation = true;
  FqPlanEntry implant = fqImplant(19);
  implant.colour = "#ff8000";
  FqPlanEntry screw = fqImplant(3);
  // The size texts are the one thing that sets this entry apart from an implant, so they decide
  // that it is written as a screw, with a length in place of osteotomy depth and diameter.
  screw.size = fqSizeTexts("Fixation Screw");
  plan.entries = {implant, screw};
  const std::string page = writeFqPlan(plan);
  EXPECT_THAT(page, HasSubstr("Implant at (19, US), <br/>\nGN=17<br/>\nOsteotomy depth = 10 "
                              "diameter: M<br/>\nGingival depth = 7<br/>\nSurgical Kit = M - "
                              "<div class='circle20' style='background-color:#ff8000'>"));
  EXPECT_THAT(page, HasSubstr("Fixation Screw at (3, US), <br/>\nGN=17<br/>\nLength = 10\n"
                              "Gingival depth = 7<br/>\n"));
  EXPECT_THAT(page, HasSubstr("'images/logoFQ.png'"));
  EXPECT_EQ(page.find("class='content'"), std::string::npos);
}

}  // namespace
