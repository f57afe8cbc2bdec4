#pragma once

#include "kernel/base/vertex.h"

class GreyValues;
class vtkImageData;

/// An implant's body: a cylinder from its shoulder into the jaw.
struct ImplantBody {
  Point3d shoulder;
  Vec3d outward;  ///< Unit; from the apex to the shoulder, out of the bone.
  Vec3d across;   ///< Across the arch; it need not be perpendicular to `outward`.
  double length = 10;
  double radius = 2;
};

/// How much of a body lies outside the bone of the jaw. The body is judged across the arch, in
/// sections half a millimetre apart below its first millimetre (a shoulder may stand a little
/// above the crest; that millimetre lies outside where the first section does), each standing for
/// the length about it, so that a body wholly outside is outside over all its length: a section is
/// in bone where both of its sides are, and a side is in bone where bone lies at it, or beyond it
/// both outward and inward within 20 mm, as a cortex lies about the marrow. A side that grazes the
/// bone's surface by less than half a millimetre is in it. Beyond the CT nothing is known of the
/// bone: a section whose middle or either side lies there is neither in the bone nor outside it.
struct BodyInBone {
  /// Of the body's length, what its sections outside the bone stand for, in mm.
  double outside = 0;
  /// What its sections beyond the CT stand for, in mm: not known to be in bone.
  double beyond = 0;
  /// Less than a millimetre of the two together is tolerated.
  bool inBone() const { return outside + beyond < 1; }
};

BodyInBone measureBodyInBone(const GreyValues& grey, double boneLevel, const ImplantBody& body);
BodyInBone measureBodyInBone(vtkImageData& ct, double boneLevel, const ImplantBody& body);

/// Whether a section of a body of that radius, centred at the point, lies in bone as those of
/// `measureBodyInBone` are judged; `across` is a unit vector in the section's plane.
bool sectionInBone(const GreyValues& grey, double boneLevel, const Point3d& centre,
                   const Vec3d& across, double radius);
