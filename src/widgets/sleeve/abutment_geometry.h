#pragma once

#include <array>
#include <optional>

#include "kernel/base/vertex.h"

class oxaCylinderSource;
class oxaSleeveSource;
class oxaImplant;

/// Where an implant stands in the case: the bodies planned on it are built on this frame.
struct ImplantFrame {
  /// The middle of the implant's shoulder.
  Point3d base;
  /// The implant axis, from the apex towards the shoulder.
  Vec3d axis{0, 0, 1};
  /// Across the implant, as its box shows it: the abutment tilts about this direction.
  Vec3d across{1, 0, 0};
};

/// The implant's sizes that its abutment, sleeve and safety cylinder are built from, in
/// millimetres and degrees.
struct AbutmentSizes {
  /// Whether the implant gets two abutment segments of these sizes, and a sleeve.
  bool segments = true;
  bool sleeve = true;

  double length1 = 0;
  double length2 = 0;
  double diameter = 0;
  double angle = 0;

  /// From the shoulder to the sleeve's lower end, along the axis.
  double sleeveDistance = 0;
  double sleeveLength = 0;
  double sleeveInnerRadius = 0;
  double sleeveThickness = 0;

  /// Around the implant, beyond its radius.
  double safetyThickness = 0;
  /// How far the safety cylinder reaches below the shoulder.
  double safetyDepth = 0;
  double implantDiameter = 0;

  /// Where the implant's mesh ends above the shoulder, and the number of its guide in Faltrum's
  /// kits, from which the implant's axis is marked.
  double implantTop = 0;
  int guideNumber = 0;

  /// Where the catalogue gives the axis of the implant's abutment: from its base outwards, in the
  /// implant's own coordinates.
  std::optional<std::array<Point3d, 2>> catalogueAxis;
};

/// Read from the implant, with the kits' exceptions: one kit of "TRI"'s "M-Line" implants seats
/// the sleeve half a millimetre higher, and the safety cylinder of Pif's fixation pins reaches a
/// fixed depth.
AbutmentSizes readAbutmentSizes(const oxaImplant& implant);

/// A body that starts at `start` and runs `height` along the unit vector `direction`.
struct AxisBody {
  Point3d start;
  Vec3d direction;
  double height = 0;
  double radius = 0;
};

/// On the implant axis from the shoulder.
AxisBody firstAbutmentSegment(const ImplantFrame& frame, const AbutmentSizes& sizes);
/// From the top of the first segment, tilted by the abutment angle about `ImplantFrame::across`.
AxisBody secondAbutmentSegment(const ImplantFrame& frame, const AbutmentSizes& sizes);
/// Its radius is the inner one; the outer one is that plus the sleeve's thickness.
AxisBody guideSleeve(const ImplantFrame& frame, const AbutmentSizes& sizes);
/// From 15 mm above the shoulder down to the safety depth below it.
AxisBody safetyCylinder(const ImplantFrame& frame, const AbutmentSizes& sizes);

/// The direction of the prosthetic axis in the implant's own coordinates: its catalogue
/// abutment's axis, else that of its own abutment's upper segment, else the implant axis.
Vec3d prostheticAxis(const AbutmentSizes& sizes);

/// The implant's axis, from 2.5 mm above its top for 40 mm, or, in Faltrum's edition, from its
/// guide for 20 mm.
AxisBody implantAxisMarker(const ImplantFrame& frame, const AbutmentSizes& sizes, bool faltrum);
/// The abutment's axis for 40 mm: the catalogue's where it gives one, else the second segment's.
AxisBody abutmentAxisMarker(const ImplantFrame& frame, const AbutmentSizes& sizes);

/// Facets around each body that the views show.
constexpr int kAbutmentBodyResolution = 20;

void placeCylinder(oxaCylinderSource& source, const AxisBody& body);
void placeSleeve(oxaSleeveSource& source, const AxisBody& body, double thickness);
