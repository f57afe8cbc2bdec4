/*
 * Solves for the pose the platform takes with six given leg lengths, and measures the leg lengths
 * of a given pose. Integer settings become lengths, findTrafo turns lengths into a pose by a
 * numerical solve, and computeLegLengths goes the opposite way by plain distances between joints.
 * z0 comes from calibrate and trafo from computePlan; getToolOffset and mapPoint combine the two,
 * so both must have succeeded before their results mean anything. legLengths is shared, and
 * several methods overwrite it.
 */
#include "guide/device/stewart_platform.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "guide/device/device_pose_fit.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

constexpr double kLengthTolerance = 1e-6;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

Point3d jointAt(double radius, double degrees) {
  return Point3d(RotationMatrix(Vector(0, 0, 1), radians(degrees)) * Point3d(radius, 0, 0));
}

LegLengths lengthsOfSettings(const LegSettings& settings) {
  LegLengths lengths;
  for (int k = 0; k < 6; ++k) lengths[k] = legLengthOfSetting(settings[k]);
  return lengths;
}

// The solved platform's x and y axes, for looking at a pose in the debug viewer.
void appendPlatformAxes(const C3DTransformation& pose) {
  std::ofstream file;
  // Opened for appending, so the axes of successive solves collect in one file.
  if (!logfile::openDebugStream(file, "EI.out", std::ios::app)) return;
  const Point3d origin = pose.transformVertex(Point3d());
  for (const auto& [end, colour] : {std::pair{Point3d(10, 0, 0), Vec3d(0, 1, 0)},
                                    std::pair{Point3d(0, 10, 0), Vec3d(1, 0, 0)}}) {
    const auto line = makeNurbsLineFromVertices(origin, pose.transformVertex(end));
    line->setBkColour(colour.x(), colour.y(), colour.z());
    line->write(file);
  }
}

}  // namespace

// Works in whole hundredths of a millimetre so that a carry reaches the steps: 6.9996 becomes
// 7000, which is 7 steps and 0 mm, not 6 steps and 10 mm.
ScaleReading roundedReading(double reading) {
  const long long hundredths = std::llround(reading * 1000);
  ScaleReading rounded;
  // Integer division cuts towards zero, so the negative branch shifts by 999 to round down: -1
  // gives step -1 and 9.99 mm, which keeps the millimetres from 0 to below 10.
  rounded.steps = static_cast<int>(hundredths >= 0 ? hundredths / 1000 : (hundredths - 999) / 1000);
  rounded.millimetres = static_cast<double>(hundredths - 1000LL * rounded.steps) / 100;
  rounded.settable = hundredths >= 0 && hundredths < 12000;
  return rounded;
}

CSPlatform::CSPlatform() { calibrate(6); }

// Leg k joins baseJoints[k] to platformJoints[k]. The close pairs differ: on the base legs 0 and 1
// stand 11.5° apart, while on the platform legs 1 and 2 are neighbours, at 78.25° and 101.75°.
void CSPlatform::buildGeometry() {
  baseRadius = 132.25;
  platformRadius = 63.5;
  // Two neighbouring joints, repeated at 120° and 240°.
  constexpr std::array<double, 2> baseAngles{24.25, 35.75};
  constexpr std::array<double, 2> platformAngles{-18.25, 78.25};
  for (int k = 0; k < 6; ++k) {
    // The integer division gives both legs of a pair the same turn: k = 3 yields 120, so base
    // joint 3 lies at 155.75°.
    const double turn = 120.0 * (k / 2);
    baseJoints[k] = jointAt(baseRadius, baseAngles[k % 2] + turn);
    platformJoints[k] = jointAt(platformRadius, platformAngles[k % 2] + turn);
  }
}

bool CSPlatform::calibrate(int setting) {
  calibrationSetting = setting;
  buildGeometry();
  legLengths.fill(legLengthOfSetting(setting));

  C3DTransformation pose;
  Vec3d poseAngles;
  // Solved into locals, so trafo and angles keep the current configuration. legLengths and
  // calibrationSetting are already replaced, even when no pose is found.
  const bool solved = findTrafo(legLengths, pose, poseAngles);
  auto debug = logfile::sstream();
  for (const double length : legLengths) debug << "Leg at Calibration=" << length << '\n';
  if (!solved) {
    logfile::diagnostics() << "No pose of the device takes setting " << setting << ": z0 stays "
                           << z0 << '\n';
    return false;
  }
  const Point3d zero = pose.transformVertex(Point3d());
  z0 = zero.z();
  debug << "z0 value at " << setting << " is " << z0 << '\n';
  debug << "Image of Zero = " << zero.x() << ' ' << zero.y() << ' ' << zero.z() << '\n';
  return true;
}

bool CSPlatform::computePlan(const LegSettings& planOrderSettings) {
  calibrationSetting = 6;
  buildGeometry();
  auto debug = logfile::sstream();
  for (int k = 0; k < 6; ++k)
    debug << "P[" << k << "]" << baseJoints[k] << "\nQ[" << k << "]" << platformJoints[k] << '\n';

  // The inverse of the shift in getLegLengths: model leg 0 takes plan entry 1, and model leg 5
  // takes plan entry 0.
  for (int k = 0; k < 6; ++k) legSettings[k] = planOrderSettings[(k + 1) % 6];
  legLengths = lengthsOfSettings(legSettings);
  // When this fails, legSettings and legLengths already describe the refused settings, while trafo
  // is still the earlier pose.
  if (!findTrafo(legLengths, trafo, angles)) {
    logfile::diagnostics() << "No pose of the device takes these settings\n";
    return false;
  }
  for (const Point3d& point :
       {Point3d(0, 0, 0), Point3d(12, 8, 0), Point3d(-12, -8, -9.5), Point3d(0, 10, 0)}) {
    const Point3d image = mapPoint(point, trafo);
    debug << "Image of " << point.x() << ' ' << point.y() << ' ' << point.z() << "         :"
          << image.x() << ' ' << image.y() << ' ' << image.z() << '\n';
  }
  return true;
}

bool CSPlatform::findTrafo(const LegLengths& lengths, C3DTransformation& result,
                           Vec3d& resultAngles, bool fine) const {
  CFindTrafo problem(lengths, baseJoints, platformJoints);
  const int steps = fine ? 12 : 2;
  // The targets move from the home length to the requested ones, and the same problem object is
  // solved at each stage. With 2 steps and a leg of 319.035 the targets are 299.035, 309.035 and
  // 319.035.
  for (int i = 0; i <= steps; ++i) {
    const double share = static_cast<double>(i) / steps;
    for (int k = 0; k < 6; ++k)
      problem.targetLengths[k] = share * lengths[k] + (1 - share) * homeLegLength;
    if (!problem.solve(30)) return false;
  }
  // The solve stops where the gradient vanishes, which a pose with legs of other lengths can do
  // too: the pose holds only when its legs have the lengths asked for.
  if (!(problem.residuals.norm() < kLengthTolerance)) return false;
  // Written only past every failure return, which keeps the caller's values intact on failure.
  resultAngles = problem.angles();
  const Vec3d a = resultAngles;
  result.set(EulerRotationDerivatives(a.x(), a.y(), a.z()).rotation(), problem.translation());
  appendPlatformAxes(result);
  return true;
}

void CSPlatform::computeLegLengths(const C3DTransformation& configuration) {
  legLengthSum = 0;
  for (int k = 0; k < 6; ++k) {
    legLengths[k] =
        distanceBetween(configuration.transformVertex(platformJoints[k]), baseJoints[k]);
    legLengthSum += legLengths[k];
  }
}

LegLengths CSPlatform::getLegLengths() const {
  LegLengths planOrder;
  for (int j = 0; j < 6; ++j) planOrder[j] = legLengths[(j + 5) % 6];
  return planOrder;
}

Vec3d CSPlatform::getToolOffset() const {
  const Vec3d& t = trafo.translation;
  // In the calibrated pose t.z() equals z0, so the z part is then just drillPointHeight.
  return {-t.x(), -t.y(), drillPointHeight + z0 - t.z()};
}

std::optional<double> CSPlatform::computeZeroHeight() {
  legLengths = lengthsOfSettings(legSettings);
  C3DTransformation pose;
  Vec3d poseAngles;
  // Solves into a local pose, so trafo is neither needed nor changed. With drillPointHeight at 97,
  // a platform origin 2 mm above z0 gives 95.
  if (!findTrafo(legLengths, pose, poseAngles)) return std::nullopt;
  return z0 + drillPointHeight - pose.transformVertex(Point3d()).z();
}

// The offset p first becomes a base-frame point, trafo's inverse then fixes it to the platform,
// and `other` carries it along.
Point3d CSPlatform::mapPoint(const Point3d& p, const C3DTransformation& other) const {
  const Point3d onPlatform =
      trafo.inverse().transformVertex(Point3d(p.x(), p.y(), p.z() + z0 + drillPointHeight));
  return other.transformVertex(onPlatform);
}
