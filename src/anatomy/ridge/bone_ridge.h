#pragma once

#include <optional>

#include "kernel/base/vertex.h"

class vtkImageData;

/// Where an implant meets the bone of a jaw, read from the CT's grey values: on the bone's
/// surface, in the middle of the ridge, along the ridge as it runs into the jaw.
struct RidgeSite {
  Point3d crest;  ///< On the bone's surface, where the implant's shoulder goes.
  Vec3d axis;     ///< Unit; out of the bone, through the middle of the ridge.
};

/// What the search is told of the place.
struct RidgeQuery {
  Point3d point;  ///< On the arch, above the bone or within it.
  Vec3d outward;  ///< Unit; out of the jaw, towards the opposing one.
  Vec3d across;   ///< Unit, perpendicular to `outward`; across the arch.
  double boneLevel = 800;
  /// How deep below the crest the ridge is followed: about the implant's length.
  double depth = 10;
};

/// The bone's surface straight below the point (or above it, when the point lies in the bone),
/// moved to the middle of the ridge and tilted, across the arch only, to the ridge's own course.
/// Walls of bone are sought from outside inward, so a soft inside does not count as a wall.
/// Only the crest, without a tilt, where the ridge's walls cannot be followed deep enough or
/// would tilt it beyond 25 degrees. None where no bone lies within 30 mm of the point.
std::optional<RidgeSite> findRidgeSite(vtkImageData& ct, const RidgeQuery& query);
