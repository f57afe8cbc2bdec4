/*
 * Samples a surface on a grid of parameter pairs, follows the normal from each sample to a mesh
 * and turns the hits into data points. `hitsAlong` finds the candidates, `firstOnSide` picks one
 * by the side its facet faces, and the facet numbers are gathered along the way. In region mode
 * those facets, not the hits, decide the result: `regionVertices` turns them into vertices, which
 * replace the records.
 */
#include "kernel/modelling/patch_sampling.h"

#include <algorithm>
#include <optional>

#include "kernel/nurbs/planar/vertex_list.h"

using iTorv::NurbsSurf;

namespace {

Point3f asFloat(const Vector& v) { return Point3f(v[0], v[1], v[2]); }

Vector asVector(const Point3f& p) { return Vector{p.x(), p.y(), p.z()}; }

Vector asVector(const Vec3f& p) { return Vector{p.x(), p.y(), p.z()}; }

std::optional<Mesh::CBaseHitInfo> firstOnSide(const Mesh::HitList& hits, const Vector& normal,
                                              bool sameSide) {
  for (const Mesh::CBaseHitInfo& hit : hits) {
    // A facet exactly at right angles to the normal gives 0 and counts as the same side.
    if ((dot(asVector(hit.normal), normal) >= 0) == sameSide) return hit;
  }
  return std::nullopt;
}

Mesh::HitList hitsAlong(const Mesh::CBaseMesh& mesh, const Vector& origin, const Vector& normal) {
  Mesh::HitList hits = mesh.intersectLine(asFloat(origin), Vec3f(asFloat(normal)), 0.6, false);
  if (hits.empty()) hits = mesh.findLineHits(asFloat(origin), Vec3f(asFloat(normal)));
  return hits;
}

// The vertices of the region: thinned hit vertices and those of the extra facets, or all of both.
MK::List<int> regionVertices(const Mesh::CBaseMesh& mesh, MK::List<int> hitFacets,
                             const PatchSamplingOptions& options) {
  const MK::List<int> extra = options.extraFacets ? *options.extraFacets : MK::List<int>();
  // The default of -1 lands here too, so nothing is thinned unless more than 3 are asked for.
  if (options.representatives <= 3) {
    hitFacets.insert(hitFacets.end(), extra.begin(), extra.end());
    return mesh.collectPolygonVertices(hitFacets);
  }
  MK::List<int> chosen =
      mesh.thinVertices(mesh.collectPolygonVertices(hitFacets), options.representatives);
  const MK::List<int> extraVertices = mesh.collectPolygonVertices(extra);
  chosen.insert(chosen.end(), extraVertices.begin(), extraVertices.end());
  // A vertex may come from both sets; `unique` drops only equal neighbours, hence the sort before
  // it.
  std::ranges::sort(chosen);
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

}  // namespace

int sampleSurfaceOnMesh(const NurbsSurf* surface, const Mesh::CBaseMesh* mesh,
                        CDataPointList& records, const PatchSamplingOptions& options) {
  if (!surface || !mesh) return 0;
  Vector us = surface->uKnots().getGrevilleAbscissae();
  Vector vs = surface->vKnots().getGrevilleAbscissae();
  if (options.refinement > 0) {
    us = refineVector(us, options.refinement);
    vs = refineVector(vs, options.refinement);
  }
  mesh->startProgress(us.size() * vs.size());
  MK::List<int> hitFacets;
  for (int n = 0; n < us.size() && !mesh->isCancelled(); ++n) {
    for (int i = 0; i < vs.size(); ++i) {
      // This leaves the inner loop only; the `isCancelled` test of the outer one decides whether
      // another row follows.
      if (!mesh->stepProgress()) break;
      if (options.trim && !options.trim->isInside(Point3d(us[n], vs[i], 0))) continue;
      const Vector origin = surface->pointAt(us[n], vs[i]);
      const Vector normal = surface->computeNormal(us[n], vs[i]);
      // A shorter normal, as at a degenerate point, gives no usable line, so the sample leaves no
      // record.
      if (normal.norm() < 0.9) continue;
      const auto hit = firstOnSide(hitsAlong(*mesh, origin, normal), normal, options.sameSide);
      if (!hit) continue;
      CDataPoint record(asVector(hit->position()), Vector{us[n], vs[i]}, asVector(hit->normal));
      record.dist2 = (record.Point - origin).squaredNorm();
      record.group = hit->substitute ? 1 : 0;
      record.indexU = n;
      record.indexV = i;
      record.ot = Vector{static_cast<double>(hit->polygon)};
      records.append(record);
      if (options.regionMode && options.hitCopies) options.hitCopies->append(record);
      hitFacets.push_back(hit->polygon);
    }
  }
  if (!options.regionMode) return records.count();
  // After a cancelled run this still works on the facets gathered so far. One facet may be listed
  // several times, once for each sample that hit it.
  const MK::List<int> vertices = regionVertices(*mesh, std::move(hitFacets), options);
  records.clear();
  for (const int vertex : vertices) records.append(CDataPoint(asVector(mesh->getVertex(vertex))));
  return records.count();
}
