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

/// How much of a body lies outside the bone of the jaw, along its length, as a section through its
/// axis in any direction shows it. Sections across the body, half a millimetre apart below its
/// first millimetre and at its apex, are read at their middle and all round their rim, a tenth of
/// a millimetre in from it; where two sections are judged apart, the change between them is sought
/// to a few hundredths. A section is in bone where all of those points are, and a point is in bone
/// where bone lies at it, or beyond it both outward and inward within 20 mm, as a cortex lies about
/// the marrow, unless it reads as air: air walled round by bone, as a sinus is, is no bone. The top
/// millimetre is judged as the first section is (a shoulder may stand a little above the crest;
/// that millimetre lies outside where the first section does), so that a body wholly outside is
/// outside over all its length. Beyond the CT nothing is known of the bone: a section any of whose
/// points lies there is neither in the bone nor outside it.
struct BodyInBone {
  /// Of the body's length, what lies outside the bone, in mm.
  double outside = 0;
  /// What lies beyond the CT, in mm: not known to be in bone.
  double beyond = 0;
  /// Where less than this of the two together is found, in mm, the body is in bone: no more than
  /// a CT can tell from a body touching the bone's surface.
  static constexpr double kTolerated = 0.05;
  bool inBone() const { return outside + beyond < kTolerated; }
};

BodyInBone measureBodyInBone(const GreyValues& grey, double boneLevel, const ImplantBody& body);
BodyInBone measureBodyInBone(vtkImageData& ct, double boneLevel, const ImplantBody& body);

/// Whether a section of a body of that radius, centred at the point, lies in bone as the ridge's
/// search follows it: across the arch only (`across`, a unit vector in the section's plane), its
/// two sides read half a millimetre in from its rim, each point as `measureBodyInBone` judges it.
bool sectionInBone(const GreyValues& grey, double boneLevel, const Point3d& centre,
                   const Vec3d& across, double radius);
