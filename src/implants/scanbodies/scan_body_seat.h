#pragma once

#include "kernel/archive/xform.h"
#include "kernel/base/transformation.h"

class oxaImplant;
namespace Mesh {
class CBaseMesh;
}

/// Where a scan body sits on the implant's abutment: from the body's frame (axis along +z, its
/// seating face looking down) into the implant's frame. The body follows the abutment's axis, its
/// origin lifted along it, from where that axis meets the implant's (level with the axis's start
/// for an abutment tilted by less than 5 degrees), by the offset that the abutment's order code
/// calls for (`docs/catalogue.md` says where a lab enters those rules; without them the offset is
/// 0). With `correct`, the gap between the body's lowest downward face and the abutment's mesh
/// below it is closed, in whole micrometres. The identity when the abutment names no axis.
ON_Xform matchOrderCodePatterns(const Mesh::CBaseMesh* scanBodyMesh, const oxaImplant& implant,
                                bool correct);

/// Carries the origin to `origin` and the z axis onto the unit `axis`.
C3DTransformation transformationFromAxis(const Vector& axis, const Vector& origin);

/// How far the mesh, in the implant's frame, stands above the implant's own model where their
/// faces meet along the implant's axis; 0 without a model or a meeting.
double compareMeshWithImplantAlongAxis(const Mesh::CBaseMesh* mesh, const oxaImplant& implant);
