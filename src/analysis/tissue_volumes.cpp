/*
 * Places two oriented boxes about an implant and measures what of a surface falls inside one. The
 * regions are built first, from an orthonormal frame made of the implant's axis and the arch's
 * side; a box then goes with a surface into the cut, which intersects the two and measures the
 * result. An open scan can be prolonged beforehand, which changes it in place, while the cut
 * leaves both its inputs as they are.
 */
#include "analysis/tissue_volumes.h"

#include "kernel/base/transformation.h"
#include "kernel/boolean/curtain.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace {

// The box of these edges about the origin, its first edge along `across`, its second along the
// arch and its third along the axis, moved to `centre`.
CFlatMesh placedBox(const Vec3d& edges, const Vec3d& across, const Vec3d& along,
                    const Point3d& centre) {
  auto box = makeBoxMesh(edges);
  const C3DCooSys standard(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0));
  const C3DCooSys target(Vector(centre[0], centre[1], centre[2]),
                         Vector(across[0], across[1], across[2]),
                         Vector(along[0], along[1], along[2]));
  transformMesh(*box, C3DTransformation(standard, target));
  // Hashed only after the move, so that the hash is built from the final vertex positions.
  box->buildSpatialHash(350);
  return std::move(*box);
}

}  // namespace

std::optional<TissueStudyRegions> makeTissueStudyRegions(const Point3d& shoulder, const Vec3d& axis,
                                                         const Vec3d& archSide, double length,
                                                         double extension) {
  const Vec3d a = axis.normalized();
  Vec3d c = -archSide;
  // Takes the axial part out of the side, so that the box stands square to the axis even when the
  // given side leans. What remains is close to zero for a side parallel to the axis, and has no
  // direction to normalise.
  c = c - dot(c, a) * a;
  if (c.length() < 1e-6) return std::nullopt;
  c = c.normalized();
  const Vec3d b = cross(c, a).normalized();
  // Along the axis from the shoulder, a length of 10 gives a soft-tissue box from -3 to 17 mm and
  // a hard-tissue box from -10 to 0, so the two overlap over the 3 mm below the shoulder.
  return TissueStudyRegions{
      placedBox({30, 2 * extension, 2 * length}, c, b, shoulder + 0.7 * length * a),
      placedBox({22, 2 * extension, length}, c, b, shoulder - 0.5 * length * a)};
}

std::optional<CutVolume> cutWithRegion(const CFlatMesh& surface, const CFlatMesh& box,
                                       std::string* failure) {
  CFlatMesh fine;
  fine.appendMesh(box);
  for (int pass = 0; pass < 3; ++pass) fine.subdivide(true);
  std::string reason;
  auto part = meshBoolean(&surface, &fine, kCommonPart, nullptr, 1.75, kKeepStrays, &reason);
  if (!part || part->getNumberOfPolygons() == 0) {
    // A null part carries the boolean's own reason; a part without polygons is a successful cut
    // that kept nothing, and gets its own text.
    if (failure) *failure = part ? std::string("nothing of the surface lies inside") : reason;
    return std::nullopt;
  }
  // Measured before the mesh is moved into the result.
  const double volume = meshVolume(*part);
  return CutVolume{std::move(*part), volume};
}

void extendOpenScan(CFlatMesh& scan, const Vec3d& direction) {
  setOuterAngleOnBoundaries(scan, 0.75);
  addCurtainToBoundary(scan, direction, 0.25);
}
