#pragma once

struct C3DTransformation;

namespace Mesh {
class CBaseMesh;
}

/// Moves every vertex. The polygons stay as they are, so a reflection turns the mesh inside out.
void transformMesh(Mesh::CBaseMesh& mesh, const C3DTransformation& transformation);
