#pragma once

#include "kernel/base/vector.h"

class CParametricGeometry;

/// The dental arch's directions at a point, from the curve of the bite.
struct ArchFrame {
  /// Across the arch in its plane, from the point towards the arch's inside.
  Vector side;
  /// Along the arch at the point's foot, from its middle towards its ends.
  Vector tangent;
  /// The curve's middle point, and the unit normal of the plane through its ends and middle,
  /// upwards (+z) for the lower jaw and downwards for the upper one.
  Vector planePoint;
  Vector planeNormal;
};

/// A degenerate arch, with its ends and middle on one line, has a zero normal and side.
ArchFrame getArchFrameAtPoint(const CParametricGeometry& biteCurve, bool lowerJaw,
                              const Vector& point);

/// Whether the arch's points run from the patient's left: its start lies at the larger x, the
/// patient's right being towards -x. Directions taken from the order of the points are turned for
/// such an arch, so that they mean the same side of the patient for either order.
bool runsFromPatientsLeft(const CParametricGeometry& arch);
