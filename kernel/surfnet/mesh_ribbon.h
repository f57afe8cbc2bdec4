#pragma once

#include <memory>

namespace Mesh {
class CBaseMesh;
}

namespace iTorv {

class NurbsSurf;

/// The ribbon that lies on `mesh` under a curve close to it, with u along the curve and v across.
/// It reaches `widthPlus` towards normal × tangent and `widthMinus` the other way; if either is 0,
/// it is a thin strip that starts on the curve itself. `refine` further sections go between those
/// of the control points. Null where the curve finds the mesh in fewer than two places.
std::unique_ptr<NurbsSurf> projectOntoMesh(const NurbsSurf& curve, const Mesh::CBaseMesh& mesh,
                                           double widthPlus, double widthMinus, int refine);

}  // namespace iTorv
