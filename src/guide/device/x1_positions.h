#pragma once

#include <array>
#include <vector>

#include "guide/device/stewart_platform.h"

// The positions of the drilling device that the drilling plan prints: for each plaster
// configuration the device is calibrated, set to the configuration, and then posed for each safety
// pin and sleeve so that the object's axis lies on the drill axis.
//
// The plaster model is cast with the device in its configuration and the brick's frame standing
// at the drill point, its axes along the base frame's; so a point p of the brick frame is fixed to
// the platform where the configuration's pose takes the drill point plus p.

/// The ten plaster configurations, their six scale settings in plan order. Rows 4 and 8 are
/// equal; both are offered.
inline constexpr std::array<LegSettings, 10> kPlasterConfigurations{{{6, 6, 6, 6, 6, 6},
                                                                     {5, 5, 5, 5, 5, 5},
                                                                     {5, 4, 7, 7, 4, 5},
                                                                     {5, 4, 8, 6, 8, 7},
                                                                     {6, 7, 3, 3, 7, 6},
                                                                     {7, 8, 6, 8, 4, 5},
                                                                     {4, 3, 7, 7, 3, 4},
                                                                     {3, 3, 5, 4, 7, 6},
                                                                     {6, 7, 3, 3, 7, 6},
                                                                     {6, 7, 4, 5, 3, 3}}};

/// The setting of every leg when the device is calibrated.
inline constexpr int kCalibrationSetting = 6;

/// What one pin's or sleeve's position of the device came to.
enum class PositionStatus {
  NotEvaluated,  ///< "-"
  Failed,        ///< "fail": no pose puts the axis on the drill axis; nothing can be read
  Unreachable,   ///< "unreachable": a pose, but a leg off its scale
  Settable,      ///< "ok"
};
/// The grid's word for it.
const char* statusText(PositionStatus status);

struct DevicePosition {
  PositionStatus status = PositionStatus::NotEvaluated;
  /// Plan order, unrounded; only of a position that was found.
  std::array<double, 6> readings{};
  /// The platform's pose.
  C3DTransformation pose;
};

/// The device set up for one plaster configuration.
class X1Device {
 public:
  explicit X1Device(const LegSettings& configuration);

  /// False when no pose takes the calibration or the configuration's legs: every position fails.
  bool ready() const { return m_ready; }

  /// The position for an object whose axis is the z axis of `object`, its origin at the drill
  /// point. Both placements are in the case's coordinates. `runNumber` names the debug scene.
  DevicePosition positionFor(const C3DTransformation& brick, const C3DTransformation& object,
                             int runNumber);

  const CSPlatform& platform() const { return m_device; }

 private:
  CSPlatform m_device;
  bool m_ready = false;
};

/// The angle of a direction about the z axis, from (0, -1, 0), in degrees from 0 up to 360.
double frontDirectionAngle(const Vec3d& direction);
/// The legs that the front teeth point to, by `frontDirectionAngle`.
const char* legNameForDirection(const Vec3d& direction);

/// The brick's placement as the device holds it: turned half about its z axis when the front
/// teeth, `front` in the case's coordinates, would point away from legs F and A (an angle above
/// 90 and below 270 degrees in the brick's frame).
C3DTransformation devicedBrickPlacement(const C3DTransformation& brick, const Vec3d& front);

/// The direction from the bite spline's ends: the mean of the start tangent and the reversed end
/// tangent, both as units, as a unit.
Vec3d frontDirectionOfSpline(const Vec3d& startTangent, const Vec3d& endTangent);

/// The positions of one plaster configuration.
struct ConfigurationPositions {
  bool deviceReady = false;
  /// The brick's placement as the device holds it, and the front teeth's direction in it.
  C3DTransformation brick;
  Vec3d front;
  std::vector<DevicePosition> pins;
  std::vector<DevicePosition> sleeves;
};

/// A pin's placement, or a sleeve's (the implant's moved to the sleeve along its axis), and the
/// number that names its debug scene.
struct PositionedObject {
  C3DTransformation placement;
  int runNumber = 0;
};

/// Sets the device up for `configuration` and poses it for every pin and sleeve. `brick` is the
/// brick's placement in the case and `front` where the front teeth point there.
ConfigurationPositions positionConfiguration(const LegSettings& configuration,
                                             const C3DTransformation& brick, const Vec3d& front,
                                             const std::vector<PositionedObject>& pins,
                                             const std::vector<PositionedObject>& sleeves);
