#pragma once

struct C3DTransformation;
class CFlatMesh;

/// Moves every vertex as `transformMesh` does, where two vertices that no side joins would round to
/// one place of the float grid there, which a file's reader welds into a vertex where the surface
/// touches itself, draws the later of them into the solid along its normal by the least whole steps
/// of that grid that keep it apart: where the surface comes within nanometres of itself, far from
/// the origin. Returns how many were drawn in.
int transformMeshKeepingVerticesApart(CFlatMesh& mesh, const C3DTransformation& transformation);
