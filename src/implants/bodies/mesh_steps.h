#pragma once

// Small steps on meshes that the sleeve bodies take again and again.

#include "kernel/base/vertex.h"

class CFlatMesh;

void moveMesh(CFlatMesh& mesh, const Vec3d& by);
/// Turns a closed mesh that is inside out.
void faceOutwards(CFlatMesh& mesh);
/// The mesh becomes the boolean's result with the tool. False, leaving it as it was, when the
/// boolean fails or leaves nothing.
bool combineInto(CFlatMesh& mesh, const CFlatMesh& tool, int operation);
