/*
 * Turns a plaster configuration into leg readings for each pin and sleeve. positionConfiguration
 * builds one X1Device, settles the brick's orientation once, and sends every object through
 * positionFor, which looks for a pose, measures its legs and judges whether they can be set. The
 * angle of the front direction decides both the brick's half turn and the leg names.
 */
#include "guide/device/x1_positions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "guide/device/device_axis_fit.h"
#include "guide/device/optimize_alpha.h"
#include "kernel/base/rotation.h"

namespace {

struct NamedSector {
  double upTo;  // degrees, included
  const char* name;
};
// Searched from the start for the first bound not below the angle, so the bounds must rise: 30
// gives the first entry, 31 the second and 350 the last.
constexpr NamedSector kLegSectors[] = {
    {30, "Legs FA"},  {105, "between Legs AB"}, {165, "Legs BC"},         {195, "between Legs CD"},
    {255, "Legs DE"}, {285, "beween Legs EF"},  {330, "between Legs EF"}, {360, "Legs FA"}};

// A zero vector comes back unchanged instead of being divided by zero.
Vec3d unit(Vec3d v) {
  const double length = v.length();
  return length > 0 ? v / length : v;
}

}  // namespace

const char* statusText(PositionStatus status) {
  switch (status) {
    case PositionStatus::Failed:
      return "fail";
    case PositionStatus::Unreachable:
      return "unreachable";
    case PositionStatus::Settable:
      return "ok";
    case PositionStatus::NotEvaluated:
      break;
  }
  return "-";
}

X1Device::X1Device(const LegSettings& configuration) {
  // calibrate must come first: it sets z0, which computePlan reads through mapPoint and
  // positionFor passes on. If it fails, computePlan is not run.
  m_ready = m_device.calibrate(kCalibrationSetting) && m_device.computePlan(configuration);
}

DevicePosition X1Device::positionFor(const C3DTransformation& brick,
                                     const C3DTransformation& object, int runNumber) {
  DevicePosition position;
  // Set first, so that both early returns report a failure.
  position.status = PositionStatus::Failed;
  if (!m_ready) return position;
  // The object's origin goes to the drill point, z0 + the drill point's height above the base.
  C3DTransformation pose;
  if (!runFindOOH(brick, object, 0, m_device.z0, pose, m_device.trafo, m_device.angles, m_device))
    return position;
  runOptimizeAlpha(m_device, pose, runNumber);
  // Measured after runOptimizeAlpha, so that the readings belong to the pose that is returned.
  // getLegLengths only reorders what this call stores.
  m_device.computeLegLengths(pose);
  const LegLengths lengths = m_device.getLegLengths();
  bool settable = true;
  for (int j = 0; j < 6; ++j) {
    position.readings[j] = scaleReadingOfLength(lengths[j]);
    // Judged on the rounded reading: 11.9996 rounds to 12 and is refused, -0.0004 rounds to 0 and
    // passes. All six readings are filled in even after one is refused.
    settable = settable && roundedReading(position.readings[j]).settable;
  }
  position.pose = pose;
  position.status = settable ? PositionStatus::Settable : PositionStatus::Unreachable;
  return position;
}

double frontDirectionAngle(const Vec3d& direction) {
  return angleAroundAxis(Vector(0, -1, 0), Vector(direction), Vector(0, 0, 1)) * 180 /
         std::numbers::pi;
}

const char* legNameForDirection(const Vec3d& direction) {
  const double angle = frontDirectionAngle(direction);
  const auto sector =
      std::ranges::find_if(kLegSectors, [angle](const NamedSector& s) { return angle <= s.upTo; });
  return sector == std::end(kLegSectors) ? "--" : sector->name;
}

C3DTransformation devicedBrickPlacement(const C3DTransformation& brick, const Vec3d& front) {
  const Vec3d inBrick = brick.rotation.transposed() * front;
  const double angle = frontDirectionAngle(inBrick);
  // Exactly 90 and 270 stay as they are. A turned brick falls outside the range, as 100 becomes
  // 280, so a second call changes nothing.
  if (!(angle > 90 && angle < 270)) return brick;
  C3DTransformation turned(RotationMatrix(Vector(0, 0, 1), std::numbers::pi));
  turned.combineWith(brick);
  return turned;
}

Vec3d frontDirectionOfSpline(const Vec3d& startTangent, const Vec3d& endTangent) {
  // Scaling both tangents to units first keeps the longer one from dominating. Tangents of equal
  // direction cancel, and the result is then the zero vector.
  return unit(unit(startTangent) - unit(endTangent));
}

ConfigurationPositions positionConfiguration(const LegSettings& configuration,
                                             const C3DTransformation& brick, const Vec3d& front,
                                             const std::vector<PositionedObject>& pins,
                                             const std::vector<PositionedObject>& sleeves) {
  ConfigurationPositions positions;
  X1Device device(configuration);
  positions.deviceReady = device.ready();
  positions.brick = devicedBrickPlacement(brick, front);
  positions.front = positions.brick.rotation.transposed() * front;
  // Results keep the order of their objects, and a device that is not ready still yields one
  // Failed entry for each.
  for (const auto& [objects, results] :
       {std::pair{&pins, &positions.pins}, std::pair{&sleeves, &positions.sleeves}}) {
    for (const PositionedObject& object : *objects)
      results->push_back(device.positionFor(positions.brick, object.placement, object.runNumber));
  }
  return positions;
}
