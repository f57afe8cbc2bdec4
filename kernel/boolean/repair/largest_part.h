#pragma once

#include <memory>

class CFlatMesh;

/// What remains of a boolean's result that came apart: a mesh with at most 108 open edges as it
/// is; any other loses two rows of polygons along its boundary, and of its connected parts the one
/// with the most polygons (the first of equals) is kept, repaired by `cleanMesh`.
std::unique_ptr<CFlatMesh> keepLargestMeshPart(std::unique_ptr<CFlatMesh> mesh);
