#pragma once

#include <memory>

#include "kernel/archive/xform.h"

class CParametricGeometry;
class Matrix;
class Vector;
class oxaDocument;
class oxaImplant;

/// The machine parameters of an implant for the drilling machine that holds the guide in a nest:
/// `top` the top point after the machine's rotations, `angles` the rotations C (about the machine's
/// Z axis) and B (about its Y axis) and the remaining angle between the nest's and the machine's Y
/// in degrees, and apex and top in the frame of `reference` (the jaw's reference body, which it
/// maps to the case). Writes its alignment checks to the diagnostics. Always true.
bool getNestMachineParameters(const oxaImplant& implant, const ON_Xform& reference, Vector& top,
                              Vector& angles, Vector& apexInReference, Vector& topInReference);

/// Roll, pitch and yaw in radians of a rotation Rz(yaw) Ry(pitch) Rx(roll). False, leaving
/// `angles` alone, unless the matrix is 3 x 3.
bool getRollPitchYaw(const Matrix& rotation, Vector& angles);

/// The bite spline through the case's three stored points, each read under its own name or else
/// under the upper jaw's. Null without a first point. The curve keeps the spline it views.
std::shared_ptr<const CParametricGeometry> getBiteSplineCurve(const oxaDocument& model,
                                                              bool composite);

/// The box of the stored points of the bite spline, up to the first that is missing: not valid
/// without any.
ON_BoundingBox getBiteSplineBoundingBox(const oxaDocument& model);
