/*
 * Holds the positions computed for the drilling device to a separate solve in Python, and the
 * readings and set-ups of the template check to values worked out by hand. Scene supplies the
 * brick, its front direction and six tilted objects to the tests that call positionConfiguration.
 * The first of these works in two passes: it collects one script over all settable positions, runs
 * it once, and reads the rows back in the order in which they were written.
 */
#include "guide/device/x1_positions.h"

#include <gmock/gmock.h>

#include <numbers>
#include <sstream>

#include "guide/device/template_check.h"
#include "kernel/base/rotation.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/python.h"
#include "tools/sample_meshes/sample_meshes.h"

namespace {

using namespace test;

// The angle is in radians.
C3DTransformation placed(const Vec3d& turnAxis, double angle, const Vec3d& at) {
  return C3DTransformation(RotationMatrix(Vector(turnAxis), angle), Vector(at), {});
}

// The comma after the last value is valid in a Python list. std::to_string keeps six decimals, so
// a reading, which the script multiplies by 10, is off by at most 5e-6 there, well within the
// limit of 1e-4 below.
std::string numbers(const auto& values) {
  std::string text;
  for (const double value : values) text += std::to_string(value) + ",";
  return text;
}

std::string point(const Vec3d& v) {
  return "[" + numbers(std::array<double, 3>{v.x(), v.y(), v.z()}) + "]";
}

// A brick on the lower jaw's front and, around it, pins and sleeves as the phantom's would stand:
// within 35 mm of it and tilted by up to 25 degrees.
struct Scene {
  C3DTransformation brick = placed(Vec3d(0, 0, 1), 0.3, Vec3d(2, -31, -18));
  Vec3d front = Vec3d(0.1, -1, 0);
  std::vector<PositionedObject> objects;

  Scene() {
    const std::array<std::pair<Vec3d, Vec3d>, 6> where{{{{-22, -10, -20}, {1, 0.2, 0}},
                                                        {{22, -8, -21}, {-1, 0.4, 0}},
                                                        {{-12, -25, -15}, {0.3, 1, 0}},
                                                        {{14, -24, -16}, {1, -1, 0.2}},
                                                        {{-30, 5, -24}, {0, 1, 0}},
                                                        {{28, 8, -25}, {1, 1, 0}}}};
    int run = 1;
    for (const auto& [at, axis] : where) {
      // From 0.07 to 0.42 radians, which is 4 to 24 degrees.
      const double tilt = 0.07 * run;
      objects.push_back({placed(axis, tilt, at), run++});
    }
  }
};

TEST(X1DrillingPlan, TheReadingsOfEveryOkPositionPutItsAxisOnTheDrillAxisByAnIndependentSolve) {
  CapturedDiagnostics diagnostics;
  const Scene scene;
  std::ostringstream script;
  // The script's solver counts its legs from another one: its leg 0 is the plan's leg 1 and its
  // last the plan's leg 0. The home pose has each leg at 299.035, which is what a reading of 6
  // gives in the formula below: 10 * (6 - 5) + 289.035.
  script
      << "import numpy\nfrom stewart_device import *\n"
         "def model(plan):\n    return numpy.array([plan[(k + 1) % 6] for k in range(6)])\n"
         "_, home = forward(numpy.full(6, 299.035))\ndrill = numpy.array([0, 0, home[2] + 97])\n";
  int checked = 0;
  for (int number = 0; number < 10; ++number) {
    const ConfigurationPositions positions = positionConfiguration(
        kPlasterConfigurations[number], scene.brick, scene.front, scene.objects, {});
    ASSERT_TRUE(positions.deviceReady);
    // Solves the pose of the configuration itself; rc and tc stay set for the positions that
    // follow, so this has to be written before them.
    script << "rc, tc = forward(model([setting_length(s) for s in [" +
                  numbers(kPlasterConfigurations[number]) + "]]))\n";
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
      const DevicePosition& position = positions.pins[i];
      EXPECT_NE(position.status, PositionStatus::Failed) << number << " " << i;
      // A position out of reach has nothing to solve and is passed over; the count after the loops
      // makes sure that enough remain.
      if (position.status != PositionStatus::Settable) continue;
      ++checked;
      C3DTransformation inBrick = scene.objects[i].placement;
      inBrick.combineWith(positions.brick.inverse());
      // Two points stand for the axis: its origin and one 10 further along. The script's base()
      // takes each out of the configuration's pose and into the position's. There the origin has
      // to meet the drill point, and the line between the two has to run along z.
      const Vec3d origin = inBrick.translation;
      const Vec3d axis = inBrick.rotation * Vec3d(0, 0, 1);
      std::array<double, 6> printed{};
      for (int j = 0; j < 6; ++j) {
        // Puts the reading together again as it would be set by hand: 6 steps and 3.5 mm make
        // 6.35.
        const ScaleReading rounded = roundedReading(position.readings[j]);
        printed[j] = rounded.steps + rounded.millimetres / 10;
      }
      // The brick's frame stands at the drill point of the configuration, its axes the base's.
      script << "for readings in ([" << numbers(position.readings) << "], [" << numbers(printed)
             << "]):\n"
                "    r, t = forward(model(10 * (numpy.array(readings) - 5) + 289.035), rc, tc)\n"
                "    def base(p):\n        return r @ (rc.T @ (p + drill - tc)) + t\n"
                "    o = base(numpy.array("
             << point(origin) << "))\n    a = base(numpy.array(" << point(origin + 10 * axis)
             << ")) - o\n"
                "    print(numpy.linalg.norm(o - drill), "
                "numpy.degrees(numpy.arccos(a[2] / numpy.linalg.norm(a))))\n";
    }
  }
  ASSERT_GT(checked, 20);
  const ScratchFolder folder;
  std::istringstream lines(runPython(folder.path(), script.str()));
  int rows = 0;
  // Each position gives two rows, first for the exact readings and then for the rounded ones, so
  // even rows get the tight limits and odd rows those that rounding needs.
  for (double miss, degrees; lines >> miss >> degrees; ++rows) {
    const bool unrounded = rows % 2 == 0;
    EXPECT_LT(miss, unrounded ? 1e-4 : 0.1) << rows;
    EXPECT_LT(degrees, unrounded ? 1e-4 : 0.2) << rows;
  }
  // The loop ends at the first text that is not a number, so only this count notices a script that
  // broke off.
  EXPECT_EQ(rows, 2 * checked);
}

TEST(X1DrillingPlan, APositionOutOfReachIsUnreachableAndAFailedSolveFailsWithoutReadings) {
  CapturedDiagnostics diagnostics;
  const Scene scene;
  // Lying on its side, the implant's axis cannot be stood up on the drill axis within the legs.
  const std::vector<PositionedObject> tilted{{placed(Vec3d(1, 0, 0), 1.4, Vec3d(0, -10, -20)), 1}};
  // The objects go in as sleeves this time, with no pins; the one out of reach still gets its
  // entry in the result.
  const ConfigurationPositions out =
      positionConfiguration(kPlasterConfigurations[0], scene.brick, scene.front, {}, tilted);
  ASSERT_EQ(out.sleeves.size(), 1u);
  EXPECT_EQ(out.sleeves[0].status, PositionStatus::Unreachable);
  EXPECT_STREQ(statusText(out.sleeves[0].status), "unreachable");

  // No pose takes these settings: every position of the configuration fails.
  const ConfigurationPositions failed = positionConfiguration(
      {-20, -20, -20, -20, -20, -20}, scene.brick, scene.front, scene.objects, {});
  EXPECT_FALSE(failed.deviceReady);
  for (const DevicePosition& position : failed.pins) {
    EXPECT_EQ(position.status, PositionStatus::Failed);
    EXPECT_STREQ(statusText(position.status), "fail");
    EXPECT_THAT(position.readings, ::testing::Each(0.0));
  }
}

TEST(X1DrillingPlan, FrontDirectionsNameTheirLegsAndTurnTheBrickOnlyAwayFromLegsFA) {
  const auto direction = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    // From (0, -1, 0) about z.
    return Vec3d(std::sin(a), -std::cos(a), 0);
  };
  // The values stand close to the limits: 30 still belongs to FA and 30.1 no longer does, while
  // 331 is FA again, so these legs lie on both sides of 0.
  for (const auto& [degrees, name] :
       std::vector<std::pair<double, const char*>>{{30, "Legs FA"},
                                                   {30.1, "between Legs AB"},
                                                   {255, "Legs DE"},
                                                   {256, "beween Legs EF"},
                                                   {286, "between Legs EF"},
                                                   {331, "Legs FA"}}) {
    EXPECT_NEAR(frontDirectionAngle(direction(degrees)), degrees, 1e-9);
    EXPECT_STREQ(legNameForDirection(direction(degrees)), name) << degrees;
  }
  const C3DTransformation brick = placed(Vec3d(0, 0, 1), 0.4, Vec3d(1, 2, 3));
  for (const auto& [degrees, turns] : std::vector<std::pair<double, bool>>{
           {90, false}, {90.5, true}, {269.5, true}, {270, false}}) {
    // The direction is turned along with the brick, so the angle counts in the brick's own frame.
    // At exactly 90 and 270 the brick stays; between them it makes a half turn about z, which
    // reverses its x axis and leaves its place alone.
    const Vec3d front = brick.rotation * direction(degrees);
    const C3DTransformation held = devicedBrickPlacement(brick, front);
    const Vec3d x = held.rotation * Vec3d(1, 0, 0);
    EXPECT_NEAR(x.x(), turns ? -std::cos(0.4) : std::cos(0.4), 1e-9) << degrees;
    EXPECT_LT((held.translation - brick.translation).length(), 1e-12);
  }
  // The mean of the start tangent and the reversed end tangent.
  EXPECT_LT((frontDirectionOfSpline({3, -3, 0}, {3, 3, 0}) - Vec3d(0, -1, 0)).length(), 1e-12);
}

TEST(X1DrillingPlan, TheTipIsReadOnlyWithinItsScales) {
  // Length 10, diameter 4 and play 0.5 ask for 10 sin α + 2 cos α = 3, which gives about 5.8
  // degrees. The left side can reach no more than √(L² + D²/4): for the short pin below that is
  // 3.04, less than the 4 it would need.
  const double alpha = pinTiltAngle(10, 4, 0.5).value();
  // The tilt satisfies L sin α + D/2 cos α = D/2 + 2r.
  EXPECT_NEAR(10 * std::sin(alpha) + 2 * std::cos(alpha), 2 + 1, 1e-12);
  // Short and wide, the tilt has no real root.
  EXPECT_FALSE(pinTiltAngle(0.5, 6, 0.5));

  const auto read = [alpha](double x, double y, double z) {
    return tipReadings(Point3d(x, y, z), alpha, 1, 10, 4, 60);
  };
  // The height is read from 16 to 72 and the distance from the axis from 5 to 65, limits included.
  EXPECT_FALSE(read(0, 20, 15.9));
  EXPECT_TRUE(read(0, 20, 16));
  EXPECT_TRUE(read(0, 20, 72));
  EXPECT_FALSE(read(0, 20, 72.1));
  EXPECT_FALSE(read(0, 4.99, 30));
  EXPECT_TRUE(read(0, 5, 30));
  EXPECT_TRUE(read(0, 65, 30));
  // The angle counts from +y and is read up to 110 degrees.
  const double at110 = 110 * std::numbers::pi / 180, at1101 = 110.1 * std::numbers::pi / 180;
  EXPECT_TRUE(read(-20 * std::sin(at110), 20 * std::cos(at110), 30));
  EXPECT_FALSE(read(-20 * std::sin(at1101), 20 * std::cos(at1101), 30));

  const TipReadings left = read(10, 10, -30).value();
  EXPECT_TRUE(left.left);
  EXPECT_DOUBLE_EQ(left.angle, 45);
  EXPECT_DOUBLE_EQ(left.x, 30);
  EXPECT_DOUBLE_EQ(left.y, 14.1);
  EXPECT_FALSE(read(0, 10, 30)->left);
  // The tolerances: p = L + 1 - (L cos α + D sin α), ρ = min(0.5, (reach - p/2) sin α).
  const double play = 11 - (10 * std::cos(alpha) + 4 * std::sin(alpha));
  // The second term is about 6, so the cap of 0.5 holds. With a play of 0.647 the largest x is
  // 30.32, rounded to 30.3, and the smallest y is 14.142 - 0.354, rounded to 13.8.
  const double rho = std::min(0.5, (60 - play / 2) * std::sin(alpha));
  EXPECT_DOUBLE_EQ(left.xMax, std::floor(10 * (30 + play / 2) + 0.5) / 10);
  EXPECT_DOUBLE_EQ(left.yMin,
                   std::floor(10 * (std::hypot(10, 10) - rho / std::sqrt(2)) + 0.5) / 10);
}

TEST(X1DrillingPlan, EachSleeveIsReadInTheFirstSetUpThatReadsIt) {
  // The brick unturned; the tip 3 + 5 + 50 mm above each implant, 9.6 higher without the brick.
  const C3DTransformation brick;
  const auto sleeve = [](int tooth, const Vec3d& at) {
    return CheckedSleeve{tooth, C3DTransformation(Matrix3(), Vector(at), {}), 3, 5, 10, 4};
  };
  const std::vector<CheckedSleeve> sleeves{
      sleeve(31, {0, 20, -50}),    // tip at z 8: X too short with the brick, 17.6 without
      sleeve(32, {0, 20, -40}),    // z 18: read at once
      sleeve(33, {0, 20, 100}),    // z 158: never
      sleeve(34, {0, -20, -40})};  // angle 180: read once the brick is turned
  const TemplateCheck check = checkTemplate(brick, false, sleeves, nullptr);
  EXPECT_FALSE(check.holderChecked);
  // With the brick, with the brick turned, and without it. A sleeve is listed by its index in the
  // input, not by its tooth, and only in the first set-up that reads it.
  ASSERT_EQ(check.setups.size(), 3u);
  EXPECT_TRUE(check.setups[0].withBrick);
  EXPECT_FALSE(check.setups[0].turned);
  EXPECT_STREQ(check.setups[0].direction, "up");
  ASSERT_EQ(check.setups[0].listed.size(), 1u);
  EXPECT_EQ(check.setups[0].listed[0].first, 1);
  EXPECT_TRUE(check.setups[1].turned);
  EXPECT_STREQ(check.setups[1].direction, "down");
  ASSERT_EQ(check.setups[1].listed.size(), 1u);
  EXPECT_EQ(check.setups[1].listed[0].first, 3);
  EXPECT_FALSE(check.setups[2].withBrick);
  ASSERT_EQ(check.setups[2].listed.size(), 1u);
  EXPECT_EQ(check.setups[2].listed[0].first, 0);
  EXPECT_DOUBLE_EQ(check.setups[2].listed[0].second.x, 17.6);
  EXPECT_EQ(check.uncheckable, std::vector<int>{2});
  // The lower jaw's brick reads its x axis the other way round.
  EXPECT_STREQ(checkTemplate(brick, true, sleeves, nullptr).setups[0].direction, "down");
}

TEST(X1DrillingPlan, APinThatWouldTouchTheScaleHolderIsNotReadThere) {
  const CFlatMesh holder = sampleScaleHolder();
  // Standing upright through the holder's post, and beside it.
  const auto upright = [](int tooth, double x) {
    return CheckedSleeve{tooth, C3DTransformation(Matrix3(), Vector(x, 54, -30), {}), 3, 5, 10, 4};
  };
  // Both tips stand at z = -30 + 58 = 28 and at 54 and 57.6 from the axis, within the scales. The
  // check without a holder proves that, so the holder alone can make the difference in the second
  // one.
  const std::vector<CheckedSleeve> sleeves{upright(41, 0), upright(42, 20)};
  const TemplateCheck free = checkTemplate(C3DTransformation(), false, sleeves, nullptr);
  EXPECT_TRUE(free.uncheckable.empty());
  const TemplateCheck held = checkTemplate(C3DTransformation(), false, sleeves, &holder);
  EXPECT_TRUE(held.holderChecked);
  EXPECT_EQ(held.uncheckable, std::vector<int>{0});
}

}  // namespace
