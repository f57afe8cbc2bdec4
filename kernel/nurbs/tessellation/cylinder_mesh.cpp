/*
 * Builds a cylinder mesh by turning a two-point profile into a surface, tessellating it and
 * joining the vertices.
 */
#include "kernel/nurbs/tessellation/cylinder_mesh.h"

#include <array>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"

std::unique_ptr<CFlatMesh> makeCylinderMesh(double radius, double halfLength, bool closed,
                                            int resolutionU, int resolutionV) {
  auto mesh = std::make_unique<CFlatMesh>();
  const std::array profile{radius, -halfLength, radius, halfLength};
  const auto surface = coneSurfaceMulti(profile, closed, closed, false);
  if (surface) meshFromNurbsSurf(surface.get(), *mesh, resolutionU, resolutionV);
  // The mesher gives each polygon vertices of its own, so neighbours share none until this merge.
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}
