/*
 * Checks the six-legged device: leg lengths from a pose, the pose from leg lengths, and the search
 * for a turn about the drill axis that shortens the legs. Expected values come largely from Python
 * scripts that compute the same geometry from the joint table, so the solver is not compared with
 * itself. The device object keeps the lengths and sum of the latest computation, which is why
 * tests recompute them from a pose before reading them. Diagnostics are captured to tell which
 * messages a run gives with logging off, and a separate process covers logging on.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <sstream>

#include "guide/device/device_axis_fit.h"
#include "guide/device/device_pose_fit.h"
#include "guide/device/optimize_alpha.h"
#include "guide/device/stewart_platform.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/python.h"

namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::Not;

// Each line becomes one row. Reading a line stops at the first word that is not a number, and a
// blank line gives an empty row, so callers check the row count.
std::vector<std::vector<double>> rowsOf(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream values(line);
    rows.emplace_back(std::istream_iterator<double>(values), std::istream_iterator<double>());
  }
  return rows;
}

/// What the joint table gives, by numpy.
std::vector<std::vector<double>> fromTable(std::string_view script) {
  const ScratchFolder folder;
  // The imports go in front of the script, so that it can use the names of the joint table
  // directly.
  return rowsOf(runPython(folder.path(),
                          "import numpy\nfrom stewart_device import *\n" + std::string(script)));
}

// The largest difference of any single entry, so one tolerance bounds the whole matrix.
double maxDifference(const Matrix3& a, const Matrix3& b) {
  double most = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) most = std::max(most, std::abs(a[i][j] - b[i][j]));
  return most;
}

// Builds the rotation from the same three angles that the solver reports, so that both can be
// compared.
C3DTransformation pose(double a, double b, double c, const Vec3d& t) {
  return C3DTransformation(EulerRotationDerivatives(a, b, c).rotation(), Vector(t), {});
}

TEST(SixLeggedDevice, HomeAndSettingFiveAreLevelAtTheHeightOfTheJointTable) {
  // The first row holds the horizontal distance d between the joints of each leg. When the device
  // is level, a leg of length L reaches the height sqrt(L² - d²): with d = 95.6 and L = 289.035
  // that is about 272.77.
  const auto table = fromTable(R"(
d = numpy.linalg.norm((BASE - PLATFORM)[:, :2], axis=1)
print(*d)
print(numpy.sqrt(299.035**2 - d[0]**2), numpy.sqrt(289.035**2 - d[0]**2)))");
  ASSERT_EQ(table.size(), 2u);
  const double offset = table[0][0];
  EXPECT_NEAR(offset, 95.6, 0.05);

  // Created before the device, so that messages from its construction are captured as well.
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  EXPECT_EQ(device.calibrationSetting, 6);
  EXPECT_NEAR(device.z0, table[1][0], 1e-6);
  EXPECT_THAT(device.legLengths, ::testing::Each(homeLegLength));
  // Debug lines are for a run with logging on, not for every plan.
  EXPECT_THAT(diagnostics.text(), Not(HasSubstr("Leg at Calibration")));

  // With the identity the platform lies in the plane of the base, so each leg is as long as its
  // horizontal offset, and the sum is six times that.
  device.computeLegLengths(C3DTransformation());
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(device.legLengths[k], table[0][k], 1e-9);
  EXPECT_NEAR(device.legLengthSum, 6 * offset, 1e-8);

  ASSERT_TRUE(device.calibrate(5));
  EXPECT_NEAR(device.z0, table[1][1], 1e-6);
  // A fixed number beside the computed one, so that a changed joint table would be noticed too.
  EXPECT_NEAR(device.z0, 272.77, 0.01);
}

TEST(SixLeggedDevice, PlanSettingsAreInPlanOrderAndComeBackAsReadings) {
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  // With the six settings at 6, the home position, the pose must be level, centred and at the
  // calibrated height.
  ASSERT_TRUE(device.computePlan({6, 6, 6, 6, 6, 6}));
  EXPECT_LT((device.trafo.translation - Vec3d(0, 0, device.z0)).length(), 1e-6);
  EXPECT_LT(device.angles.length(), 1e-7);
  EXPECT_LT((device.getToolOffset() - Vec3d(0, 0, 97)).length(), 1e-6);
  EXPECT_NEAR(device.computeZeroHeight().value(), 97, 1e-6);
  // The origin of the tool lies 97 above the platform, so it maps to the calibrated height plus
  // 97.
  EXPECT_NEAR(device.mapPoint(Point3d(), device.trafo).z(), device.z0 + 97, 1e-9);

  ASSERT_TRUE(device.computePlan({1, 2, 3, 4, 5, 6}));
  // The device counts its legs from another start than the plan: leg k takes plan entry (k + 1) %
  // 6, so leg 0 gets the second setting and leg 5 the first.
  EXPECT_THAT(device.legSettings, ::testing::ElementsAre(2, 3, 4, 5, 6, 1));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(device.legLengths[k], legLengthOfSetting((k + 1) % 6 + 1));
  // One setting is 10 mm: setting 1 lies five below home, and 299.035 - 50 = 249.035.
  EXPECT_NEAR(device.legLengths[5], 249.035, 1e-12);
  // The lengths are computed anew from the solved pose and then returned in plan order, so the
  // readings 1 to 6 confirm both the solution and the reordering.
  device.computeLegLengths(device.trafo);
  const LegLengths planOrder = device.getLegLengths();
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(scaleReadingOfLength(planOrder[j]), j + 1, 1e-6);
  EXPECT_EQ(diagnostics.text(), "");
}

// A reading is split into whole steps of 10 mm and a rest rounded to 0.01 mm. Rounding comes
// before the split: 5.9996 is 59.996 mm, becomes 60.00 and so gives step 6 with rest 0, not step 5
// with rest 10.
TEST(SixLeggedDevice, ReadingsAreSetToHundredthsOfAMillimetre) {
  struct Case {
    double reading;
    int steps;
    double millimetres;
    bool settable;
  };
  // Settable readings run from 0 to below 12. 11.9999 rounds up to 12 and is refused, while
  // 11.99949 stays at 11 and 9.99. The length 238.9 lies 0.135 below reading 0 and becomes step -1
  // with rest 9.86.
  for (const Case& c : {Case{5.9996, 6, 0, true}, Case{5.99949, 5, 9.99, true},
                        Case{scaleReadingOfLength(239.035), 0, 0, true},
                        Case{scaleReadingOfLength(359.035), 12, 0, false},
                        Case{scaleReadingOfLength(238.9), -1, 9.86, false},
                        Case{11.9999, 12, 0, false}, Case{11.99949, 11, 9.99, true}}) {
    SCOPED_TRACE(c.reading);
    const ScaleReading rounded = roundedReading(c.reading);
    EXPECT_EQ(rounded.steps, c.steps);
    EXPECT_NEAR(rounded.millimetres, c.millimetres, 1e-12);
    EXPECT_EQ(rounded.settable, c.settable);
  }
  EXPECT_EQ(legLengthOfSetting(5), 289.035);
  EXPECT_EQ(legLengthOfSetting(6), homeLegLength);
}

TEST(SixLeggedDevice, AFailingSolveIsReportedAndChangesNothing) {
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  // A plan away from home comes first, so that a reset to the start position would not pass for an
  // unchanged pose.
  ASSERT_TRUE(device.computePlan({5, 6, 7, 6, 5, 6}));
  const C3DTransformation before = device.trafo;
  const double z0 = device.z0;

  // Legs far shorter than the joints' horizontal offset: no pose takes them.
  EXPECT_FALSE(device.computePlan({-20, -20, -20, -20, -20, -20}));
  EXPECT_EQ(maxDifference(device.trafo.rotation, before.rotation), 0);
  EXPECT_EQ(device.trafo.translation, before.translation);
  // After the failed plan there is no zero height to give, so the result is empty, and a failed
  // calibration keeps the earlier height.
  EXPECT_FALSE(device.computeZeroHeight());
  EXPECT_FALSE(device.calibrate(-20));
  EXPECT_EQ(device.z0, z0);
  EXPECT_THAT(diagnostics.text(), HasSubstr("No pose of the device takes setting -20"));
}

TEST(SixLeggedDevice, TurningAboutTheDrillAxisLowersTheLegsWithinTheirWindow) {
  CapturedDiagnostics diagnostics;
  CSPlatform device;

  // A tilted position: its turn changes the legs but keeps the drill axis.
  C3DTransformation position = pose(0.6, 0.08, -0.05, Vec3d(4, -3, device.z0));
  // Fills in the sum for the starting position. It has to be read before the search, which uses
  // the same device object.
  device.computeLegLengths(position);
  const double before = device.legLengthSum;
  // The position is changed in place. The outcome holds the angle and both sums, and the lengths
  // are computed again below to confirm that they belong to the changed position.
  const AlphaOutcome outcome = runOptimizeAlpha(device, position, 1);
  ASSERT_TRUE(outcome.found);
  EXPECT_LT(outcome.sum, before);
  EXPECT_NEAR(outcome.startSum, before, 1e-9);
  device.computeLegLengths(position);
  EXPECT_NEAR(device.legLengthSum, outcome.sum, 1e-9);
  EXPECT_GT(*std::ranges::min_element(device.legLengths), shortestUsableLeg);
  EXPECT_LT(*std::ranges::max_element(device.legLengths), longestUsableLeg);
  EXPECT_THAT(diagnostics.text(), Not(HasSubstr("optimal alpha=")));

  // Turned about z, the drill axis's points stay where the turn leaves them: on the axis.
  const C3DTransformation turn(RotationMatrix(Vector(0, 0, 1), outcome.alpha));
  const Point3d onAxis =
      pose(0.6, 0.08, -0.05, Vec3d(4, -3, device.z0)).transformVertex(Point3d(1, 2, 3));
  EXPECT_LT(
      distanceBetween(position.transformVertex(Point3d(1, 2, 3)), turn.transformVertex(onAxis)),
      1e-9);
}

TEST(SixLeggedDevice, ARefinementThatLeavesTheLegWindowFallsBackToTheBestStart) {
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  // Low and tilted: the smallest sum lies where a leg is shorter than the device allows.
  const C3DTransformation given = pose(-0.343420095639, 0.271959233975, -0.302937136536,
                                       Vec3d(-38.50015916, -5.03504478, 256.93113258));
  // The search overwrites its argument, and the scan below needs the original pose again.
  C3DTransformation position = given;
  const AlphaOutcome outcome = runOptimizeAlpha(device, position, 3);
  ASSERT_TRUE(outcome.found);
  // The start angles lie 6 degrees apart.
  EXPECT_NEAR(std::remainder(outcome.alpha, std::numbers::pi / 30), 0, 1e-12);
  device.computeLegLengths(position);
  EXPECT_GT(*std::ranges::min_element(device.legLengths), shortestUsableLeg);
  EXPECT_LT(*std::ranges::max_element(device.legLengths), longestUsableLeg);

  // Nearby, the sum falls on below the window: the refinement had somewhere to go.
  double lowest = outcome.sum;
  // Scans 0.1 radians, about 5.7 degrees, to both sides in steps of 0.002 and ignores the leg
  // window on purpose.
  for (double step = -0.1; step <= 0.1; step += 0.002) {
    C3DTransformation turned = given;
    turned.combineWith(C3DTransformation(RotationMatrix(Vector(0, 0, 1), outcome.alpha + step)));
    device.computeLegLengths(turned);
    lowest = std::min(lowest, device.legLengthSum);
  }
  // A clearly smaller sum nearby shows that the window stopped the refinement, not a minimum at
  // the start angle.
  EXPECT_LT(lowest, outcome.sum - 1e-3);
}

TEST(SixLeggedDevice, APositionOutOfReachIsLeftAsItWas) {
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  // At a height of 400 each leg would be about 411 long, and a turn about the vertical axis does
  // not change the height.
  C3DTransformation position = pose(0, 0, 0, Vec3d(0, 0, 400));
  const AlphaOutcome outcome = runOptimizeAlpha(device, position, 2);
  EXPECT_FALSE(outcome.found);
  EXPECT_EQ(position.translation, Vec3d(0, 0, 400));
  EXPECT_THAT(diagnostics.text(), HasSubstr("Optimize alpha, no valid start position found!"));
}

// The scene of a run goes to the debug folder only while logging is on, under the run's number,
// and its debug lines to the log.
bool aRunWritesItsSceneWhileLogging() {
  const ScratchFolder folder;
  logfile::setDebugFolder(folder / "debug");
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  C3DTransformation position = pose(0.6, 0.08, -0.05, Vec3d(4, -3, device.z0));
  runOptimizeAlpha(device, position, 6);
  // The run with logging off must not even create the folder.
  if (std::filesystem::exists(folder / "debug")) return false;

  // The variable has to be set before the log is opened. If logging does not start, the rest would
  // prove nothing, so the function gives up.
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("device.log", "");
  if (!logfile::isLogging()) return false;
  runOptimizeAlpha(device, position, 7);
  device.calibrate(6);
  const std::string log = readBytes(folder / "debug" / "device.log");
  if (log.find("optimal alpha=") == std::string::npos ||
      log.find("Leg at Calibration=299.035\n") == std::string::npos)
    return false;
  // The file name carries the number passed to the run, here 7.
  const std::string scene = readBytes(folder / "debug" / "configM2_7.out");
  // Without the reference brick among the resources there is no mesh beside it.
  return scene.find("bkColour") != std::string::npos &&
         !std::filesystem::exists(folder / "debug" / "configM2_7.pol");
}

// In a process of its own, because logging cannot be switched off again.
TEST(SixLeggedDeviceDeathTest, ARunWritesItsSceneWhileLogging) {
  // The statement runs in a child process, whose failed expectations would not count here. The
  // result is therefore passed back as the exit code.
  EXPECT_EXIT(std::exit(aRunWritesItsSceneWhileLogging() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(DevicePoseFit, LegDirectionsAreUnitInBothCharts) {
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {0.3, -2.0}, {17.0, 4.0}, {-1e-3, 1e-3}}) {
    LegDirection leg{u, v};
    const Vec3d d = leg.evaluate().d;
    EXPECT_NEAR(d.length(), 1, 1e-14);
    // Describing the same direction from the other pole must not change it, only its two
    // parameters.
    leg.switchPole();
    EXPECT_EQ(leg.poleSign, -1);
    // With both parameters 0 the direction is straight down, which is the one direction the other
    // chart cannot describe.
    if (u != 0 || v != 0) {
      EXPECT_LT((leg.evaluate().d - d).length(), 1e-12);
    }
  }
  EXPECT_EQ(LegDirection{}.evaluate().d, Vec3d(0, 0, -1));
}

// A leg that starts straight up lies on the pole of its chart: it is described from the other pole
// and the pose is still found.
TEST(DevicePoseFit, ALegThatStartsOnThePoleIsSolvedFromTheOtherOne) {
  const CSPlatform device;
  std::array<Point3d, 6> base = device.baseJoints;
  const Point3d& joint = device.platformJoints[0];
  // Gives the first leg's base joint the same x and y as its platform joint, so that this leg
  // starts out vertical.
  base[0] = Point3d(joint.x(), joint.y(), 0);
  const C3DTransformation expected = pose(0.02, -0.03, 0.01, Vec3d(1.5, -2, 286));
  std::array<double, 6> lengths;
  // The lengths are measured in a chosen pose with the moved joint, so the exact answer is known.
  for (int k = 0; k < 6; ++k)
    lengths[k] = distanceBetween(expected.transformVertex(device.platformJoints[k]), base[k]);

  CFindTrafo problem(lengths, base, device.platformJoints);
  // The first leg was moved to the other chart, where straight up has both parameters 0. The
  // second leg keeps the usual chart.
  EXPECT_EQ(problem.leg(0).poleSign, -1);
  EXPECT_EQ(problem.leg(0).u, 0);
  EXPECT_EQ(problem.leg(0).v, 0);
  EXPECT_EQ(problem.leg(1).poleSign, 1);
  ASSERT_TRUE(problem.solve(30));
  EXPECT_LT((problem.translation() - expected.translation).length(), 1e-6);
  EXPECT_LT((problem.angles() - Vec3d(0.02, -0.03, 0.01)).length(), 1e-8);
}

TEST(DevicePoseFit, LegLengthsOfSeededPosesGiveThePosesBack) {
  // The fixed seed gives the same 200 poses in every run. A row holds three angles, three
  // translations and then six leg lengths, which is why the copy below starts at column 6.
  const auto poses = fromTable(R"(
random = numpy.random.default_rng(11)
for _ in range(200):
    a, b, c = random.uniform(-0.12, 0.12, 3)
    t = random.uniform([-15, -15, 258], [15, 15, 308])
    print(a, b, c, *t, *leg_lengths(rotation(a, b, c), t)))");
  ASSERT_EQ(poses.size(), 200u);
  CSPlatform device;
  for (const std::vector<double>& row : poses) {
    LegLengths lengths;
    std::copy(row.begin() + 6, row.end(), lengths.begin());
    C3DTransformation solved;
    Vec3d angles;
    // Fills both the transformation and its angles. They are compared separately, because a right
    // rotation could still come with other angles.
    ASSERT_TRUE(device.findTrafo(lengths, solved, angles));
    const C3DTransformation expected = pose(row[0], row[1], row[2], Vec3d(row[3], row[4], row[5]));
    EXPECT_LT((solved.translation - expected.translation).length(), 1e-5);
    EXPECT_LT(maxDifference(solved.rotation, expected.rotation), 1e-7);
    EXPECT_LT((angles - Vec3d(row[0], row[1], row[2])).length(), 1e-7);
  }
}

TEST(DevicePoseFit, PlanSettingsTakeThePoseOfAnIndependentForwardSolve) {
  const std::vector<LegSettings> plans{{1, 2, 3, 4, 5, 6}, {5, 6, 7, 6, 5, 6}, {8, 3, 6, 9, 4, 5}};
  std::string script;
  for (const LegSettings& plan : plans) {
    script += "r, t = forward(numpy.array([setting_length(s) for s in [";
    // The script expects the device's leg order, so the plan is rotated here in the same way as
    // computePlan does it.
    for (int k = 0; k < 6; ++k) script += std::to_string(plan[(k + 1) % 6]) + ",";
    script += "]]))\nprint(*r.flatten(), *t)\n";
  }
  const auto poses = fromTable(script);
  ASSERT_EQ(poses.size(), plans.size());
  CapturedDiagnostics diagnostics;
  CSPlatform device;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(device.computePlan(plans[i]));
    const std::vector<double>& row = poses[i];
    // The script flattens its matrix row by row, so the first nine numbers are the three rows,
    // followed by the translation.
    const Matrix3 expected(Vec3d(row[0], row[1], row[2]), Vec3d(row[3], row[4], row[5]),
                           Vec3d(row[6], row[7], row[8]));
    EXPECT_LT(maxDifference(device.trafo.rotation, expected), 1e-9);
    EXPECT_LT((device.trafo.translation - Vec3d(row[9], row[10], row[11])).length(), 1e-7);
  }
}

TEST(DevicePoseFit, AnAxisOfTheModelIsBroughtOntoTheDrillAxis) {
  CSPlatform device;
  // The model's axis: through (5, -3, 10) along a tilted direction.
  const C3DTransformation axisFrame = pose(0.3, 0.2, -0.1, Vec3d(5, -3, 10));
  // The level home position serves as input, and its rotation has to be taken out again before the
  // result is judged.
  const C3DTransformation input = pose(0, 0, 0, Vec3d(0, 0, device.z0));
  C3DTransformation result;
  ASSERT_TRUE(runFindOOH(C3DTransformation(), axisFrame, 12, 4, result, input, Vec3d(), device));
  // Turned back from the input and into the result, the model's axis stands on the drill axis.
  const Vec3d direction =
      result.rotation * (input.rotation.transposed() * axisFrame.rotation * Vec3d(0, 0, 1));
  EXPECT_LT((direction - Vec3d(0, 0, 1)).length(), 1e-5);
  // Saved before the next call overwrites it. The sum the search leaves behind must be exactly the
  // one for the returned pose.
  const double sum = device.legLengthSum;
  device.computeLegLengths(result);
  EXPECT_EQ(device.legLengthSum, sum);
}

}  // namespace

namespace {

TEST(SixLeggedDevice, DrawingAConfigurationKeepsItsLegsWhetherOrNotTheSceneIsWritten) {
  test::CapturedDiagnostics diagnostics;
  CSPlatform device;
  // Leaves the legs at setting 5, 289.035 each, which differs from most of the lengths asked for
  // below.
  ASSERT_TRUE(device.computePlan({5, 5, 5, 5, 5, 5}));
  const LegLengths asked{301.535, 299.035, 294.035, 300.035, 309.035, 289.035};
  C3DTransformation pose;
  Vec3d angles;
  ASSERT_TRUE(device.findTrafo(asked, pose, angles));
  // Drawing works out the legs for the pose it is given. Logging is off here, so the lengths must
  // be right even when no scene is written.
  device.writeDeviceGeometry(pose, "drawn.out");
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(device.legLengths[k], asked[k], 1e-6) << k;
  // Six legs within 1e-6 each can add up to 6e-6, hence the wider tolerance.
  EXPECT_NEAR(device.legLengthSum, std::accumulate(asked.begin(), asked.end(), 0.0), 1e-5);
}

}  // namespace
