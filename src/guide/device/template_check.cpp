/*
 * Finds for each sleeve a set-up in which a check pin's tip can be read, and computes those
 * readings with their tolerances. checkTemplate runs through up to four set-ups; in each it moves
 * the remaining sleeves into the brick's frame, gets the tilt from pinTiltAngle, tests the pin
 * against the holder and hands the tip to tipReadings. A sleeve that is read drops out of the
 * later set-ups, and those left at the end are reported as uncheckable.
 */
#include "guide/device/template_check.h"

#include <cmath>
#include <numbers>

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/boolean/intersection.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

constexpr double kClearance = 0.5;
/// The pin reaches this far above the sleeve's top.
constexpr double kPinReach = 50;
/// Without the brick the template sits this much higher on the device.
constexpr double kBrickHeight = 9.6;

// Halves go up, also below zero: 0.25 gives 0.3 and -0.25 gives -0.2.
double roundedToTenth(double value) { return std::floor(10 * value + 0.5) / 10; }

C3DTransformation raisedBy(double height) {
  return C3DTransformation(Matrix3(), Vector(0, 0, height), {});
}

// combineWith appends a later map, so the half turn acts in the brick's own frame, before the
// brick's placement. Turning twice gives the first placement again.
C3DTransformation turnedHalf(const C3DTransformation& brick) {
  C3DTransformation turned(RotationMatrix(Vector(0, 0, 1), std::numbers::pi));
  turned.combineWith(brick);
  return turned;
}

// The implant's frame in the brick's, raised as the set-up stands.
C3DTransformation implantInBrick(const CheckedSleeve& sleeve, const C3DTransformation& brick,
                                 bool withBrick) {
  // Goes from implant to case to brick; the raise comes last because it runs along the brick's z
  // axis. A tip at z = 10 is off the X scale with the brick and reads 19.6 without it.
  C3DTransformation frame = sleeve.placement;
  frame.combineWith(brick.inverse());
  if (!withBrick) frame.combineWith(raisedBy(kBrickHeight));
  return frame;
}

// The check pin in its sleeve, placed; null when it cannot be made.
std::unique_ptr<iTorv::NurbsSurf> checkPin(const CheckedSleeve& sleeve,
                                           const C3DTransformation& frame) {
  // The profile lists radius and height in turn. With sleeveDistance 9 and sleeveLength 5 the pin
  // widens at 14 and ends at 64, the same height as `reach` in checkTemplate; the two must change
  // together.
  const double top = sleeve.sleeveDistance + sleeve.sleeveLength;
  const std::array<double, 10> profile{
      2.54, sleeve.sleeveDistance, 2.54, top, 3.0, top, 3.0, top + 30, 0.15, top + kPinReach};
  auto pin = coneSurfaceMulti(profile, false, false, false);
  if (!pin || !transformNurbsSurf(pin.get(), frame)) return nullptr;
  return pin;
}

bool pinMeetsHolder(const iTorv::NurbsSurf& pin, const CFlatMesh& holder) {
  CFlatMesh mesh;
  meshFromNurbsSurf(&pin, mesh, 24, 12);
  return meshesIntersect(&mesh, &holder);
}

// The pin and the line from the brick's origin to its tip, for looking at a check in the debug
// viewer. Only while logging is on.
void appendPinScene(const iTorv::NurbsSurf& pin, const Point3d& tip) {
  std::ofstream file;
  if (!logfile::openDebugStream(file, "pinCone.out", std::ios::app)) return;
  pin.write(file);
  if (const auto line = makeNurbsLineFromVertices(Point3d(), tip)) line->write(file);
}

// Goes by the larger part of the brick's x axis, and a tie counts as up or down. An axis of (-0.8,
// 0.6, 0) gives "down", or "up" for the lower jaw.
const char* directionWord(const C3DTransformation& brick, bool lowerJaw) {
  const Vec3d xAxis = brick.rotation * Vec3d(1, 0, 0);
  const double ex = lowerJaw ? -xAxis.x() : xAxis.x();
  const double ey = xAxis.y();
  if (std::abs(ex) >= std::abs(ey)) return ex < 0 ? "down" : "up";
  return ey < 0 ? "left" : "right";
}

}  // namespace

std::optional<double> pinTiltAngle(double length, double diameter, double clearance) {
  const double a = diameter + 2 * clearance, b = -2 * length, c = 2 * clearance;
  const double discriminant = b * b - 4 * a * c;
  // The negated test refuses NaN too. With clearance 0.5 and diameter 5, a real root needs a
  // length of at least √6, about 2.45.
  if (!(discriminant >= 0) || a == 0) return std::nullopt;
  // The root of smaller size, without cancellation.
  const double q = -(b + std::copysign(std::sqrt(discriminant), b)) / 2;
  // Zero only when b and the discriminant both are; the division below would then have no value.
  if (q == 0) return std::nullopt;
  // With length 10, diameter 5 and clearance 0.5, a = 6, b = -20 and c = 1, so q is about 19.70, c
  // / q about 0.0508 and the tilt about 0.101 rad, or 5.8°.
  return 2 * std::atan(c / q);
}

std::optional<TipReadings> tipReadings(const Point3d& tip, double alpha, double axisZ,
                                       double length, double diameter, double reach) {
  // For length 10, diameter 5 and that tilt of 0.101, play is about 0.545; an axis along z then
  // gives X a tolerance of 0.27.
  const double play = length + 1 - (length * std::cos(alpha) + diameter * std::sin(alpha));
  const double tipRadius = std::min(0.5, (reach - play / 2) * std::sin(alpha));
  const double xTolerance = std::abs(0.5 * play * axisZ);
  // X is read along the brick's z axis, whichever way the tip points, and Y is the distance from
  // that axis.
  const double x = std::abs(tip.z());
  const double y = std::hypot(tip.x(), tip.y());
  const double angle =
      angleAroundAxis(Vector(0, 1, 0), Vector(tip.x(), tip.y(), 0), Vector(0, 0, 1)) * 180 /
      std::numbers::pi;
  // From the scale's middle either way: the angle between the two directions.
  const double size = angle > 180 ? 360 - angle : angle;
  // Tested before rounding and without the tolerances: 15.96 is refused though it would round to
  // 16.0, while an x of 16 can get an xMin below the scale. NaN is refused as well.
  if (!(x >= 16 && x <= 72 && y >= 5 && y <= 65 && size <= 110)) return std::nullopt;

  const double yTolerance = tipRadius / std::sqrt(2.0);
  // The same sideways deviation is a larger angle nearer the axis: 0.354 mm is about 1.0° at y =
  // 20 and about 4.1° at y = 5.
  const double angleTolerance = yTolerance / std::max(y, 1e-16) * 180 / std::numbers::pi;
  TipReadings readings;
  readings.x = roundedToTenth(x);
  readings.xMin = roundedToTenth(x - xTolerance);
  readings.xMax = roundedToTenth(x + xTolerance);
  readings.y = roundedToTenth(y);
  readings.yMin = roundedToTenth(y - yTolerance);
  readings.yMax = roundedToTenth(y + yTolerance);
  readings.angle = roundedToTenth(size);
  readings.angleMin = roundedToTenth(size - angleTolerance);
  readings.angleMax = roundedToTenth(size + angleTolerance);
  // Folding the angle to its size loses the side; this keeps it.
  readings.left = tip.x() > 0;
  return readings;
}

TemplateCheck checkTemplate(const C3DTransformation& brick, bool lowerJaw,
                            const std::vector<CheckedSleeve>& sleeves, const CFlatMesh* holder) {
  TemplateCheck check;
  check.holderChecked = holder != nullptr;
  if (holder && logfile::isLogging()) holder->writePolFile(logfile::debugPath("Q2Holder.pol"));
  auto debug = logfile::sstream();
  std::vector<bool> listed(sleeves.size(), false);
  std::size_t count = 0;
  for (const bool withBrick : {true, false}) {
    // Starts again from the given brick, so the round without the brick does not begin with the
    // turned placement.
    C3DTransformation placement = brick;
    debug << (withBrick ? "Coordinates with brick:\n" : "Coordinates without brick:\n");
    for (const bool turned : {false, true}) {
      // Leaves only the inner loop; the outer one may still run, and then stops here again at
      // once.
      if (count == sleeves.size()) break;
      // The half turn keeps X and Y and changes an angle of size s to 180 - s: 130 is off the
      // scale, but turned it reads 50. It can also bring the pin clear of the holder.
      if (turned) placement = turnedHalf(placement);
      CheckSetup setup{withBrick, turned, directionWord(placement, lowerJaw), {}};
      for (std::size_t i = 0; i < sleeves.size(); ++i) {
        if (listed[i]) continue;
        const CheckedSleeve& sleeve = sleeves[i];
        debug << "*** checking Implant nr: " << sleeve.toothNumber << '\n';
        const std::optional<double> alpha =
            pinTiltAngle(sleeve.length, sleeve.diameter, kClearance);
        // The tilt depends on the sleeve alone, so such a sleeve fails in every set-up and ends in
        // `uncheckable`.
        if (!alpha) {
          debug << "no tilt of the check pin fits its sleeve: not checkable\n";
          continue;
        }
        debug << "alpha in deg = " << *alpha * 180 / std::numbers::pi << '\n';
        const C3DTransformation frame = implantInBrick(sleeve, placement, withBrick);
        const double reach = sleeve.sleeveDistance + sleeve.sleeveLength + kPinReach;
        const Point3d tip = frame.transformVertex(Point3d(0, 0, reach));
        const auto pin = checkPin(sleeve, frame);
        if (pin) appendPinScene(*pin, tip);
        if (holder && pin && pinMeetsHolder(*pin, *holder)) {
          debug << " *********** pin " << sleeve.toothNumber << " has Intersection with Holder "
                << " intersections **** \n";
          continue;
        }
        debug << "Lego Coordinates of the endpoint=" << tip << '\n';
        const double axisZ = (frame.rotation * Vec3d(0, 0, 1)).z();
        const auto readings =
            tipReadings(tip, *alpha, axisZ, sleeve.length, sleeve.diameter, reach);
        debug << "Number on Q-Scales:" << (readings ? " read" : " off the scales") << '\n';
        if (!readings) continue;
        debug << (readings->left ? " Left quarter of Scale\n" : " Right quarter of Scale\n");
        setup.listed.emplace_back(static_cast<int>(i), *readings);
        listed[i] = true;
        ++count;
      }
      // A set-up that reads nothing is dropped, so `setups` can hold fewer than four entries, or
      // none.
      if (!setup.listed.empty()) check.setups.push_back(std::move(setup));
    }
  }
  for (std::size_t i = 0; i < sleeves.size(); ++i)
    if (!listed[i]) check.uncheckable.push_back(static_cast<int>(i));
  return check;
}
