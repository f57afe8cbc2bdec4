#pragma once

struct C3DTransformation;
class CFlatMesh;

/// Moves every vertex as `transformMesh` does, where two vertices would round to one place of the
/// float grid there, draws the later of them into the solid along its normal by the least whole
/// steps of that grid that keep it apart: where the surface comes within nanometres of itself, far
/// from the origin, a file's reader would weld them into a vertex where it touches itself, and a
/// side shorter than a step would leave its facets without area. Returns how many were drawn in.
int transformMeshKeepingVerticesApart(CFlatMesh& mesh, const C3DTransformation& transformation);
