/*
 * Samples a curve, finds the mesh near each sample and builds a short cross-section there, then
 * lofts the sections into a ribbon. Samples without a hit within the search radius are left out,
 * so the ribbon bridges such gaps.
 */
#include "kernel/surfnet/mesh_ribbon.h"

#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/spline/polylines.h"

namespace iTorv {
namespace {

Mesh::HitList hitsNear(const Mesh::CBaseMesh& mesh, const Point3d& point) {
  constexpr double kSearchRadius = 0.6;
  return mesh.findClosestHits(Point3f(point), kSearchRadius);
}

Point3d laidOnto(const Mesh::CBaseMesh& mesh, const Point3d& point) {
  const Mesh::HitList hits = hitsNear(mesh, point);
  return hits.empty() ? point : Point3d(hits.front().position());
}

}  // namespace

std::unique_ptr<NurbsSurf> projectOntoMesh(const NurbsSurf& curve, const Mesh::CBaseMesh& mesh,
                                           double widthPlus, double widthMinus, int refine) {
  Vector params = curve.uKnots().getGrevilleAbscissae();
  // The closing abscissa of a cyclic curve comes wrapped.
  if (curve.uKnots().isCyclic())
    params[params.size() - 1] = params[0] + curve.getRange(kDirU).length();
  params = refineVector(params, std::max(refine, 0));
  const bool closed = curve.isClosed();

  OwnedNurbsList sections;
  // On a closed curve the last parameter is the place of the first again; the loft closes the
  // ribbon instead of a repeated section.
  for (int i = 0; i < params.size() - (closed ? 1 : 0); ++i) {
    const DerivTable derivatives = curve.evalDerivatives(1, params[i], 0);
    const Point3d point = derivatives[0][0];
    const Mesh::HitList hits = hitsNear(mesh, point);
    if (hits.empty()) continue;
    const Point3d foot(hits.front().position());
    // Example: normal (0,0,1) and tangent (1,0,0) give side (0,1,0), so the plus width goes
    // towards +y.
    const Vec3d side = cross(Vec3d(hits.front().normal), derivatives[1][0]).normalized();
    sections.push_back(widthPlus == 0 || widthMinus == 0
                           ? makeNurbsLineFromVertices(point, point + 0.01 * side)
                           : makeQuadraticCurve(laidOnto(mesh, foot - widthMinus * side), foot,
                                                laidOnto(mesh, foot + widthPlus * side)));
  }
  if (sections.size() < 2) return nullptr;
  auto ribbon = interpolCurves(pointersTo(sections), {.closed = closed});
  if (ribbon) ribbon->swapUV();
  return ribbon;
}

}  // namespace iTorv
