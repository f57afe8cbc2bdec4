#pragma once

#include <memory>

namespace Mesh {
class CBaseMesh;
}
namespace iTorv {
class NurbsSurf;
}

/// A smooth turned surface about the z axis in place of an implant's mesh, which stands in its own
/// frame along z: through circles of nine tenths of the mesh's widest reach at heights from 1 % to
/// 90 % of its length, closed at its lower end. Null when fewer than two heights meet the mesh.
std::unique_ptr<iTorv::NurbsSurf> fitConeSurface(const Mesh::CBaseMesh& implantMesh);
