/*
 * Takes the mesh's hits along the whole line and keeps the least positive signed distance, since
 * hits behind the point are in the list too.
 */
#include "kernel/mesh/search/forward_hit.h"

#include "kernel/mesh/base_mesh.h"

std::optional<Point3f> findNearestForwardHit(const Mesh::CBaseMesh& mesh, const Point3f& point,
                                             const Vec3f& direction) {
  const Mesh::HitList hits = mesh.findLineHits(point, direction, {.bothSides = true});
  const Mesh::CBaseHitInfo* nearest = nullptr;
  for (const Mesh::CBaseHitInfo& hit : hits) {
    if (hit.signedT > 0 && (!nearest || hit.signedT < nearest->signedT)) nearest = &hit;
  }
  if (!nearest) return std::nullopt;
  return nearest->position();
}
