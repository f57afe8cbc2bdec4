#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "kernel/base/transformation.h"

class CParametricGeometry;

// The six-legged drilling device: a fixed base and a platform joined by six legs whose lengths are
// set on scales. The plaster model sits on the platform; the drill stands on the device axis above.
//
// Base frame: origin at the centre of the base joint circle, z along the device axis towards the
// drill. A configuration maps platform-frame points to base-frame points. Lengths in mm, angles in
// radians.
//
// The model numbers the legs 0 to 5; the drilling plan starts its count at the model's leg 5, so
// plan leg j is model leg (j + 5) mod 6. Settings given to `computePlan` and the lengths of
// `getLegLengths` are in plan order, everything else in model order.

/// The length of every leg in the home configuration, scale setting 6.
inline constexpr double homeLegLength = 299.035;

/// The leg length of an integer scale setting.
inline double legLengthOfSetting(int setting) {
  return static_cast<double>(10 * (setting - 5)) + 289.035;
}
/// The scale reading of a leg length, unrounded.
inline double scaleReadingOfLength(double length) { return (length - 289.035) / 10 + 5; }

/// A reading as it is set by hand: whole steps of 10 mm on the scale and millimetres on the
/// vernier, to 0.01 mm.
struct ScaleReading {
  int steps = 0;
  double millimetres = 0;
  /// The scales run from 0 up to, not including, 12.
  bool settable = false;
};
ScaleReading roundedReading(double reading);

using LegLengths = std::array<double, 6>;
using LegSettings = std::array<int, 6>;

class CSPlatform {
 public:
  /// Calibrated for setting 6.
  CSPlatform();
  virtual ~CSPlatform() = default;

  /// Builds the geometry, sets all legs to `setting` and calibrates `z0` from the pose they take.
  /// False when no pose takes them: `z0` then stays as it was.
  bool calibrate(int setting);

  /// Makes the configuration of six scale settings, in plan order, the current one. False when no
  /// pose takes them: `trafo` and `angles` then stay as they were and must not be read.
  bool computePlan(const LegSettings& planOrderSettings);

  /// The pose for six leg lengths (model order), by continuation from the home configuration in 2
  /// steps, or 12 when `fine`. On failure `result` and `resultAngles` are not touched.
  bool findTrafo(const LegLengths& lengths, C3DTransformation& result, Vec3d& resultAngles,
                 bool fine = false) const;

  /// Sets `legLengths` and `legLengthSum` for the platform in `configuration`.
  void computeLegLengths(const C3DTransformation& configuration);
  /// `legLengths` in plan order.
  LegLengths getLegLengths() const;

  /// Where the drill point lies from the platform origin of the current configuration, in the base
  /// frame's directions.
  Vec3d getToolOffset() const;
  /// The height of the drill point above the platform origin for the stored `legSettings`; none
  /// when no pose takes them. Overwrites `legLengths` with theirs.
  std::optional<double> computeZeroHeight();
  /// `other` applied to the platform point that lies at `p` from the drill point.
  Point3d mapPoint(const Point3d& p, const C3DTransformation& other) const;

  /// Sets `legLengths` and `legLengthSum` for `configuration`, and writes the whole device in it,
  /// with the drill axis, `attachedCurves` and the reference brick, as a debug file: only while
  /// logging is on.
  void writeDeviceGeometry(const C3DTransformation& configuration, std::string_view fileName);

  /// The base frame's drill point.
  Point3d drillPoint() const { return {0, 0, z0 + drillPointHeight}; }

  std::array<Point3d, 6> baseJoints;
  std::array<Point3d, 6> platformJoints;  ///< In the platform frame, z = 0.
  LegLengths legLengths{};                ///< Those last set or computed.
  double z0 = 0;  ///< The height of the platform origin in the calibrated home configuration.
  double baseRadius = 132.25;
  double platformRadius = 63.5;
  double legLengthSum = 0;  ///< Of the last `computeLegLengths`.
  int calibrationSetting = 6;
  LegSettings legSettings{};  ///< Of the current configuration.
  C3DTransformation trafo;    ///< The current configuration.
  Vec3d angles;               ///< Its Euler angles (see device_pose_fit.h).
  /// Carried by the platform, drawn by `writeDeviceGeometry`; not owned.
  std::vector<const CParametricGeometry*> attachedCurves;
  /// The drill point's height above `z0`.
  double drillPointHeight = 97.0;

 private:
  void buildGeometry();
};
