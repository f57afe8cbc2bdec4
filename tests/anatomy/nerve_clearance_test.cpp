#include <gtest/gtest.h>

#include <QSignalSpy>

#include "anatomy/nerves/nerve_clearance.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "kernel/archive/xform.h"
#include "tests/support/event_waits.h"
#include "tests/support/thread_starts.h"

namespace {

// An implant of diameter 4 and length 10 standing upright with its top at the origin, margin 0.5:
// the zone is 2.5 mm wide and reaches 10.5 mm down.
SafetyCylinder uprightImplant() {
  return safetyCylinderOf(ON_Xform::Identity(), 4.0, 10.0 + 0.5, 0.5);
}

// A straight canal of radius 1.2 along y through (x, 0, z).
NerveCanalShape canalAlongY(double x, double z, int side = 0) {
  return {side, {{x, -20.0, z}, {x, -5.0, z}, {x, 10.0, z}, {x, 25.0, z}}, 1.2};
}

NerveClearanceRequest requestWith(std::vector<NerveCanalShape> canals,
                                  SafetyCylinder cylinder = uprightImplant()) {
  return {0, ON_CreateUuid(), cylinder, std::move(canals)};
}

TEST(NerveClearance, CylinderRunsFromTheTopToTheMarginBelowTheApex) {
  // Tilted and moved: the zone follows the implant's own axis.
  ON_Xform pose = ON_Xform::Rotation(std::numbers::pi / 2, {1, 0, 0}, {0, 0, 0});
  pose = ON_Xform::Translation({3, 4, 5}) * pose;
  const SafetyCylinder cylinder = safetyCylinderOf(pose, 4.0, 10.5, 0.5);
  EXPECT_NEAR(distanceBetween(cylinder.top, Point3d(3, 4, 5)), 0, 1e-12);
  EXPECT_NEAR(distanceBetween(cylinder.towardApex, Vec3d(0, 1, 0)), 0, 1e-12);
  EXPECT_DOUBLE_EQ(cylinder.radius, 2.5);
  EXPECT_DOUBLE_EQ(cylinder.depth, 10.5);
  // Inside, beside, above the top, below the end, and off its rim.
  EXPECT_DOUBLE_EQ(distanceToCylinder(cylinder, {3, 9, 5}), 0);
  EXPECT_NEAR(distanceToCylinder(cylinder, {3, 9, 10}), 2.5, 1e-12);
  EXPECT_NEAR(distanceToCylinder(cylinder, {3, 2, 5}), 2, 1e-12);
  EXPECT_NEAR(distanceToCylinder(cylinder, {3, 16.5, 5}), 2, 1e-12);
  EXPECT_NEAR(distanceToCylinder(cylinder, {6.5, 17.5, 5}), std::hypot(1.0, 3.0), 1e-12);
}

TEST(NerveClearance, CanalBesideTheImplant) {
  struct Case {
    double axisDistance;
    bool contact;
    double clearance;
  };
  for (const Case& c : {Case{3.0, true, -0.7}, Case{5.0, false, 1.3}, Case{4.0, false, 0.3}}) {
    SCOPED_TRACE(c.axisDistance);
    const auto report = measureNerveClearance(requestWith({canalAlongY(c.axisDistance, -5)}));
    ASSERT_TRUE(report.sides[0].measured);
    EXPECT_EQ(report.sides[0].contact, c.contact);
    EXPECT_NEAR(report.sides[0].clearance, c.clearance, 1e-6);
    EXPECT_FALSE(report.sides[1].measured);
    EXPECT_EQ(report.sides[1].clearance, kUnmeasuredClearance);
  }
}

TEST(NerveClearance, MarginBelowTheApexIsKept) {
  // The apex lies at z = -10 and the zone ends at -10.5. A canal whose wall passes 0.2 below the
  // apex reaches into the margin; one whose wall passes 0.2 below the margin does not.
  const auto intoMargin = measureNerveClearance(requestWith({canalAlongY(0, -10 - 0.2 - 1.2)}));
  EXPECT_TRUE(intoMargin.sides[0].contact);
  EXPECT_NEAR(intoMargin.sides[0].clearance, -0.3, 1e-6);
  const auto belowMargin = measureNerveClearance(requestWith({canalAlongY(0, -10.7 - 1.2)}));
  EXPECT_FALSE(belowMargin.sides[0].contact);
  EXPECT_NEAR(belowMargin.sides[0].clearance, 0.2, 1e-6);
  // Off the rim of the end: diagonal distance from the edge of the zone.
  const auto offRim = measureNerveClearance(requestWith({canalAlongY(2.5 + 3, -10.5 - 4)}));
  EXPECT_NEAR(offRim.sides[0].clearance, 5 - 1.2, 1e-6);
}

TEST(NerveClearance, CurvedCanalIsFollowedBetweenItsMarkers) {
  // The cubic through the markers bows towards the implant between the middle two, which lie
  // 5 mm from its axis.
  const NerveCanalShape canal{1, {{9, -30, -6}, {5, -10, -6}, {5, 10, -6}, {9, 30, -6}}, 1.2};
  const auto report = measureNerveClearance(requestWith({canal}));
  ASSERT_TRUE(report.sides[1].measured);
  const Point3d nearest = report.sides[1].nearestOnCanal;
  EXPECT_NEAR(nearest.y(), 0, 0.05);
  EXPECT_LT(nearest.x(), 4.9);
  EXPECT_NEAR(report.sides[1].clearance, std::hypot(nearest.x(), nearest.y()) - 2.5 - 1.2, 1e-3);
  EXPECT_FALSE(report.sides[0].measured);
}

TEST(NerveClearance, CanalWithoutCurveIsNotMeasured) {
  const auto report = measureNerveClearance(
      requestWith({{0, {{1, 0, -5}}, 1.2}, {1, {{1, 0, -5}, {1, 0, -5}}, 1.2}, {0, {}, 1.2}}));
  for (const SideClearance& side : report.sides) {
    EXPECT_FALSE(side.measured);
    EXPECT_FALSE(side.contact);
    EXPECT_EQ(side.clearance, kUnmeasuredClearance);
  }
}

// The implant of `uprightImplant` with its sleeve's lower end 6 mm above its top.
NerveClearanceRequest withDrillPath(std::vector<NerveCanalShape> canals) {
  NerveClearanceRequest request = requestWith(std::move(canals));
  request.drillPath = drillPathOf(ON_Xform::Identity(), 4.0, 6.0, 0.5);
  return request;
}

// A canal that comes nearest on a stretch whose course is a guess is measured to a line that it
// need not follow, however clear of the implant that line is; a guessed stretch farther off than
// the canal's found course changes nothing.
TEST(NerveClearance, TheNearestApproachOnAGuessedCourseIsSaid) {
  struct Case {
    const char* where;
    double x;
    std::vector<UncertainStretch> uncertain;
    bool guessed;
  };
  for (const Case& c : {
           Case{"beside the implant, clear", 6, {{{6, -10, -5}, {6, 10, -5}, 20}}, true},
           Case{"beside the implant, touching", 3, {{{3, -10, -5}, {3, 10, -5}, 20}}, true},
           Case{"the whole canal", 6, {{{6, -20, -5}, {6, 25, -5}, 45}}, true},
           Case{"ending at the nearest point", 6, {{{6, 0, -5}, {6, 20, -5}, 20}}, true},
           Case{"far along the canal", 6, {{{6, 12, -5}, {6, 25, -5}, 13}}, false},
           Case{"two meeting at the nearest point",
                6,
                {{{6, -20, -5}, {6, 0, -5}, 20}, {{6, 0, -5}, {6, 25, -5}, 25}},
                true},
           Case{"two either side of a found piece",
                6,
                {{{6, -20, -5}, {6, -3, -5}, 17}, {{6, 3, -5}, {6, 25, -5}, 22}},
                false},
           Case{"none", 6, {}, false},
       }) {
    SCOPED_TRACE(c.where);
    NerveCanalShape canal = canalAlongY(c.x, -5);
    canal.uncertain = c.uncertain;
    const auto plain = measureNerveClearance(requestWith({canalAlongY(c.x, -5)}));
    const auto report = measureNerveClearance(requestWith({canal}));
    ASSERT_TRUE(report.sides[0].measured);
    EXPECT_EQ(report.sides[0].onGuessedCourse, c.guessed);
    EXPECT_DOUBLE_EQ(report.sides[0].clearance, plain.sides[0].clearance);
    EXPECT_EQ(report.sides[0].contact, plain.sides[0].contact);
  }
  // Above the implant, in the drill's path, the same.
  NerveCanalShape above = canalAlongY(2.5 + 2 + 1.2, 3);
  above.uncertain = {{{5.7, -10, 3}, {5.7, 10, 3}, 20}};
  const auto inPath = measureNerveClearance(withDrillPath({above}));
  EXPECT_TRUE(inPath.sides[0].inDrillPath);
  EXPECT_TRUE(inPath.sides[0].onGuessedCourse);
}

TEST(DrillPathNerve, ACanalBetweenTheSleeveAndTheImplantIsInThePath) {
  struct Case {
    const char* where;
    double x, z;
    bool contact, inDrillPath;
    double clearance;
  };
  for (const Case& c : {
           // Across the axis, 3 mm above the implant's top.
           Case{"in the path", 0, 3, true, true, -1.2},
           // The wall 2 mm beside the path, and 1 mm above the sleeve's lower end.
           Case{"beside the path", 2.5 + 2 + 1.2, 3, false, true, 2.0},
           Case{"above the sleeve", 0, 6 + 1 + 1.2, false, true, 1.0},
           // Across the top itself: the implant is named, not its path.
           Case{"at the top", 0, 0, true, false, -1.2},
           Case{"at the implant", 0, -5, true, false, -1.2},
       }) {
    SCOPED_TRACE(c.where);
    const auto report = measureNerveClearance(withDrillPath({canalAlongY(c.x, c.z)}));
    ASSERT_TRUE(report.sides[0].measured);
    EXPECT_EQ(report.sides[0].contact, c.contact);
    EXPECT_EQ(report.sides[0].inDrillPath, c.inDrillPath);
    EXPECT_NEAR(report.sides[0].clearance, c.clearance, 1e-6);
  }
}

TEST(DrillPathNerve, PathRunsFromTheSleeveDownToTheTopAlongTheImplant) {
  ON_Xform pose = ON_Xform::Rotation(std::numbers::pi / 2, {1, 0, 0}, {0, 0, 0});
  pose = ON_Xform::Translation({3, 4, 5}) * pose;
  const auto path = drillPathOf(pose, 4.0, 6.0, 0.5);
  ASSERT_TRUE(path);
  EXPECT_NEAR(distanceBetween(path->top, Point3d(3, -2, 5)), 0, 1e-12);
  EXPECT_NEAR(distanceBetween(path->towardApex, Vec3d(0, 1, 0)), 0, 1e-12);
  EXPECT_DOUBLE_EQ(path->depth, 6.0);
  EXPECT_DOUBLE_EQ(path->radius, 2.5);
  // A sleeve level with the top or below it leaves no path above the implant.
  EXPECT_FALSE(drillPathOf(pose, 4.0, 0, 0.5));
  EXPECT_FALSE(drillPathOf(pose, 4.0, -1, 0.5));
}

TEST(NerveCollisionDetector, LastOfABurstIsReported) {
  CNerveCollisionDetector detector;
  QSignalSpy reports(&detector, &CNerveCollisionDetector::finished);
  // Twenty moves in a row, all clear but the last, which puts the implant on the canal.
  const ON_UUID implant = ON_CreateUuid();
  for (int i = 0; i < 20; ++i) {
    const bool last = i == 19;
    const SafetyCylinder cylinder =
        safetyCylinderOf(ON_Xform::Translation({last ? 8.0 : -10.0 - i, 0, 0}), 4.0, 10.5, 0.5);
    detector.startDetection({0, implant, cylinder, {canalAlongY(8, -5)}});
    EXPECT_TRUE(detector.isBusy());
  }
  ASSERT_TRUE(reports.wait(test::kHungMs));
  // Checks that were overtaken are not reported, and nothing follows the newest.
  EXPECT_FALSE(reports.wait(300));
  ASSERT_EQ(reports.count(), 1);
  EXPECT_FALSE(detector.isBusy());
  const NerveClearanceReport& report = detector.lastReport();
  EXPECT_EQ(report.serial, detector.lastSerial());
  EXPECT_EQ(report.implant, implant);
  EXPECT_TRUE(report.sides[0].contact);
  EXPECT_NEAR(report.sides[0].clearance, -1.2, 1e-6);
}

// Where the system can start no thread, each check is made on the asking thread and reported as
// one made on a thread of its own, the newest last.
TEST(NerveCollisionDetector, ChecksWhereNoThreadCanStart) {
  CNerveCollisionDetector detector;
  QSignalSpy reports(&detector, &CNerveCollisionDetector::finished);
  const test::NoThreadStarts none;
  detector.startDetection(requestWith({canalAlongY(5, -5)}));
  detector.startDetection(requestWith({canalAlongY(3, -5)}));
  EXPECT_GT(none.refused(), 0);
  ASSERT_TRUE(reports.wait(test::kHungMs));
  EXPECT_EQ(reports.count(), 1);
  EXPECT_FALSE(detector.isBusy());
  EXPECT_TRUE(detector.lastReport().sides[0].contact);
  EXPECT_EQ(detector.lastReport().serial, 2u);
}

TEST(NerveCollisionDetector, CheckAfterAReportRunsAgain) {
  CNerveCollisionDetector detector;
  QSignalSpy reports(&detector, &CNerveCollisionDetector::finished);
  detector.startDetection(requestWith({canalAlongY(5, -5)}));
  ASSERT_TRUE(reports.wait(test::kHungMs));
  EXPECT_FALSE(detector.lastReport().sides[0].contact);
  detector.startDetection(requestWith({canalAlongY(3, -5)}));
  ASSERT_TRUE(reports.wait(test::kHungMs));
  EXPECT_TRUE(detector.lastReport().sides[0].contact);
  EXPECT_EQ(detector.lastReport().serial, 2u);
}

}  // namespace
