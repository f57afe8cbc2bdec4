/*
 * Fits a turned surface inside an implant mesh: parallel planes cut it along z, the widest point
 * of each cut gives a radius, and selected radii form the profile to be turned. Radii are measured
 * from x = y = 0, so the mesh has to be aligned to the z axis.
 */
#include "registration/cone_surface.h"

#include <cmath>
#include <vector>

#include "kernel/base/log.h"
#include "kernel/boolean/plane_cut.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"

namespace {

constexpr int kPlanes = 22;
constexpr double kInside = 0.9;

// The first three planes, then every second: the profile needs no more.
bool isProfilePlane(int plane) { return plane < 3 || plane % 2 == 1; }

}  // namespace

std::unique_ptr<iTorv::NurbsSurf> fitConeSurface(const Mesh::CBaseMesh& implantMesh) {
  if (implantMesh.getNumberOfPolygons() == 0) return nullptr;
  const Box3f& box = implantMesh.getBoundingBox();
  const double zmin = box.min[2], zmax = box.max[2];
  // The cuts run from 1% above the bottom to 90% of the height: for z from 0 to 10, from 0.1 to 9.
  const double z0 = 0.99 * zmin + 0.01 * zmax;
  const double height = (0.1 * zmin + 0.9 * zmax) - z0;
  const MeshFunctions::PlaneStack planes{.origin = Point3f(0, 0, static_cast<float>(z0)),
                                         .normal = Vec3f(0, 0, 1),
                                         .stacking = Vec3f(0, 0, 1),
                                         .count = kPlanes,
                                         .first = std::min(0.0, height),
                                         .last = std::max(0.0, height)};
  const MK::List<MeshFunctions::PolyPlaneIntersection> segments =
      MeshFunctions::planeCutSegments(implantMesh, planes);
  // A reach of -1 marks a plane that hit nothing, which the profile leaves out.
  std::vector<double> reach(kPlanes, -1), level(kPlanes, 0);
  for (const MeshFunctions::PolyPlaneIntersection& segment : segments) {
    if (segment.plane < 0 || segment.plane >= kPlanes) continue;
    for (const Point3f& p : {segment.start, segment.end})
      reach[segment.plane] =
          std::max(reach[segment.plane], std::hypot(double(p.x()), double(p.y())));
    level[segment.plane] = segment.end.z();
  }
  // Pairs of radius and z, starting with a small radius at the very bottom.
  std::vector<double> profile = {0.05, zmin};
  // Takes planes 0, 1, 2, 3, 5, 7 and so on up to 21.
  for (int plane = 0; plane < kPlanes; ++plane) {
    if (!isProfilePlane(plane) || reach[plane] < 0) continue;
    profile.push_back(kInside * reach[plane]);
    profile.push_back(level[plane]);
  }
  // Six numbers are three points: the start and at least two cuts.
  if (profile.size() < 6) return nullptr;
  std::unique_ptr<iTorv::NurbsSurf> surface = coneSurfaceMulti(profile, true, false, false);
  if (surface) logfile::dumpGeometry("coneSurface.out", surface.get());
  return surface;
}
