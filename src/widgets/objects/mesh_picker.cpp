/*
 * Finds where a line of sight meets a surface. MeshPicker brings the line into the mesh's
 * coordinates, searches its cached copy there and places the hit back in the world, so moving an
 * object does not rebuild the cache. pickProp leaves the search to VTK and keeps nothing.
 */
#include "widgets/objects/mesh_picker.h"

#include <vtkCellPicker.h>
#include <vtkPolyData.h>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/mesh/flat_mesh.h"
#include "widgets/objects/placements.h"
#include "widgets/viewport.h"

MeshPicker::MeshPicker() = default;
MeshPicker::~MeshPicker() = default;

std::optional<SurfaceHit> MeshPicker::pick(vtkPolyData* mesh, const ON_Xform& placement,
                                           const LineSegment& sight) {
  ON_Xform toMesh = placement;
  // A placement that cannot be inverted gives no hit.
  if (!mesh || mesh->GetNumberOfPolys() == 0 || !toMesh.Invert()) return std::nullopt;
  // No two objects of VTK have the same time stamp, so it also tells one mesh from another.
  if (std::exchange(m_meshTime, mesh->GetMTime()) != mesh->GetMTime()) {
    m_mesh = polyDataToFlatMesh(mesh);
  }
  // After a failed conversion the time stamp is already stored, so it is not tried again until the
  // mesh changes.
  if (!m_mesh) return std::nullopt;

  const Point3d start = placePoint(toMesh, sight.p0);
  Vec3d direction = placePoint(toMesh, sight.p1) - start;
  const double length = direction.normalize();
  // The mesh is of floats, and the camera may be far away.
  const Point3d nearby = projectPointOntoLine(Point3d(mesh->GetCenter()), direction, start);

  std::optional<SurfaceHit> nearest;
  double nearestDepth = length;
  for (const auto& hit : m_mesh->findLineHits(Point3f(nearby), Vec3f(Point3f(direction)))) {
    const double depth = dot(Point3d(hit.position()) - start, direction);
    // Drops hits outside the segment or behind the nearest so far. With a length of 100, depths
    // 12, 5 and 30 leave 5.
    if (depth < 0 || depth > nearestDepth) continue;
    nearestDepth = depth;
    const Vec3d normal = Point3d(hit.normal);
    // The normal is turned against the line of sight while both are still in mesh coordinates.
    nearest = {placePoint(placement, Point3d(hit.position())),
               placeDirection(placement, dot(normal, direction) > 0 ? -normal : normal)};
  }
  return nearest;
}

LineSegment lineOfSight(vtkRenderer& renderer, int x, int y) {
  return {displayToWorld(renderer, {x, y, 0}), displayToWorld(renderer, {x, y, 1})};
}

std::optional<SurfaceHit> pickProp(vtkProp& prop, vtkRenderer& renderer, int x, int y) {
  vtkNew<vtkCellPicker> picker;
  picker->SetTolerance(0.001);
  picker->AddPickList(&prop);
  // Restricts the pick to this prop, so that others in front do not hide it.
  picker->PickFromListOn();
  if (!picker->Pick(x, y, 0, &renderer)) return std::nullopt;
  return SurfaceHit{Point3d(picker->GetPickPosition()), Vec3d(picker->GetPickNormal())};
}
