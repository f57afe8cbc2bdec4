#pragma once

#include <span>

#include "kernel/base/vertex.h"

class vtkImageData;

/// Whence the CT's bone surface shows most of an arch: in a CT of both jaws biting, the other
/// jaw's teeth and bone stand over the case's crowns, and from the side of their cusps the crowns
/// hide behind them. Their fronts show from before the mouth.
struct ArchSight {
  /// From the arch towards the eye, and what is up on the screen.
  Vec3d out;
  Vec3d up;
  /// How far the sight is turned from the teeth's side towards the front, in degrees.
  double tilt = 0;
  /// Of the case's crowns along the arch, those that a line of sight reaches before anything else.
  int shown = 0;
};

/// Of sights from the side the case's teeth point to (`side` 1 for a lower jaw, whose teeth point
/// up, -1 for an upper one) turned ever farther towards the front, the first that shows most of
/// the case's crowns along the `arch`: the first enamel on the line through each of its points
/// towards the teeth's side, which shows where the line of sight to it first meets the CT's
/// `boneLevel` within a crown's half width of it. The back of the arch is up for a lower jaw and
/// down for an upper, turning to the head's top as the sight turns to the front.
ArchSight archSight(vtkImageData& ct, std::span<const Point3d> arch, double boneLevel, double side);
