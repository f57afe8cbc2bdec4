#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "anatomy/nerves/canal_bridge.h"
#include "kernel/archive/uuid.h"
#include "kernel/base/vertex.h"

struct ON_Xform;

/// The zone that a nerve canal must stay out of: the solid cylinder of `radius` about the implant
/// axis, from the implant's top down to `depth` below it. The depth covers the implant and the
/// margin below its apex.
struct SafetyCylinder {
  Point3d top;
  Vec3d towardApex{0, 0, -1};  ///< Of unit length.
  double depth = 0;
  double radius = 0;
};

/// The cylinder of an implant whose own coordinates have the middle of its top at the origin and
/// its axis along +z, out of the bone. `depth` is usually the implant's length plus `margin`.
SafetyCylinder safetyCylinderOf(const ON_Xform& pose, double diameter, double depth, double margin);

/// The way the drill goes through the bone to reach the implant's top: from the sleeve's lower
/// end, `above` over the top, down to the top, as wide as the implant's cylinder. None where the
/// sleeve does not stand above the top.
std::optional<SafetyCylinder> drillPathOf(const ON_Xform& pose, double diameter, double above,
                                          double margin);

/// The distance from a point to the solid cylinder; 0 inside.
double distanceToCylinder(const SafetyCylinder& cylinder, const Point3d& point);

/// One side's canal as the nerve has it: the markers that its curve runs through, its radius, and
/// the stretches where its course is a guess.
struct NerveCanalShape {
  int side = 0;  ///< 0 left, 1 right.
  std::vector<Point3d> markers;
  double radius = 0;
  std::vector<UncertainStretch> uncertain = {};
};

/// Plain values taken on the GUI thread, for a check on another thread.
struct NerveClearanceRequest {
  std::uint64_t serial = 0;  ///< Tells the checks of one detector apart.
  ON_UUID implant;
  SafetyCylinder cylinder;
  std::vector<NerveCanalShape> canals;
  /// Checked as the cylinder is: a canal that the drill passes through is as much hurt.
  std::optional<SafetyCylinder> drillPath = std::nullopt;
  /// The side of the jaw that the implant's tooth lies on, 0 left or 1 right; -1 where its tooth
  /// tells none. The canal of that side is the one it is judged against: the other side's counts
  /// only where it reaches the zone.
  int side = -1;
};

inline constexpr double kUnmeasuredClearance = std::numeric_limits<float>::max();

struct SideClearance {
  bool measured = false;  ///< False without a canal curve, that is with fewer than two markers.
  bool contact = false;
  /// From the canal's wall to the safety cylinder; negative where they overlap.
  double clearance = kUnmeasuredClearance;
  Point3d nearestOnCanal;  ///< On the centre line.
  /// The canal comes nearest, or touches, in the drill's path above the implant, not at the
  /// implant itself.
  bool inDrillPath = false;
  /// The zone takes in the canal's centre line. The clearance is then the canal's radius alone,
  /// however far past the middle the zone reaches.
  bool reachesCentre = false;
  /// The canal comes nearest, or touches, on a stretch whose course is a guess: the clearance is
  /// to a course that was guessed, not found, and the canal may run nearer.
  bool onGuessedCourse = false;
};

struct NerveClearanceReport {
  std::uint64_t serial = 0;
  ON_UUID implant;
  std::array<SideClearance, 2> sides;  ///< Left, right.
  /// The measure broke off; nothing is known of this implant's clearance.
  bool failed = false;
  int side = -1;  ///< As the request has it.

  bool anyContact() const { return sides[0].contact || sides[1].contact; }
  /// The implant lies on a side whose canal has no curve while the other side's has one: it was
  /// judged against no canal of its own. Where neither is marked, no implant is judged against
  /// any, as the nerves' own step says.
  bool ownCanalUnmarked() const {
    return !failed && (side == 0 || side == 1) && !sides[side].measured && sides[1 - side].measured;
  }
  /// The side of the smaller clearance.
  const SideClearance& nearerSide() const;
};

/// Measures each canal's centre line (the cubic through its markers that the nerve draws) against
/// the cylinder and the drill's path. The curve is followed within 0.01 mm; contact is a clearance
/// of 0 or less. Where the guessed stretches come within a micrometre of the nearest approach, the
/// canal counts as nearest on them. Of the canal across the midline from a sided implant only a
/// reach into the zone is told, not where its guesses come nearest.
NerveClearanceReport measureNerveClearance(const NerveClearanceRequest& request);
