#pragma once

#include <memory>

#include "kernel/boolean/engine/combine.h"
#include "kernel/mesh/flat_mesh.h"

namespace csg {

/// The mesh's vertices, and its polygons cut into triangles.
TriangleMesh trianglesOf(const Mesh::CBaseMesh& mesh);

/// The first mesh of a combination that did not fail, with the small holes of the cut closed.
std::unique_ptr<CFlatMesh> resultOf(const Combination& combination);

/// Whether that mesh is closed as its own edges tell: every side of it meets another, and no
/// triangle repeats a corner. Such a mesh has no boundary for a cleaning to mend.
bool resultIsClosed(const Combination& combination);

}  // namespace csg
