#include "guide/split/template_split.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/log.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// Of the template's volume, by which the parts may differ from the whole.
constexpr double kVolumeTolerance = 1e-3;

bool isSolid(const std::unique_ptr<CFlatMesh>& mesh) {
  return mesh && mesh->getNumberOfPolygons() > 0 && mesh->isClosed() && mesh->isManifold();
}

// Of a surface that passes the template by, whether the template lies in front of it, where its
// normals point: the volumes cannot tell, as each side's difference keeps the whole template. The
// corners that a line along the surface's normal brings onto it vote by the side of the nearest
// hit; none where no line meets it.
std::optional<bool> templateInFront(const CFlatMesh& templateMesh, const CFlatMesh& surface) {
  constexpr int kSamples = 1000;
  constexpr double kRadius = 1.5;  // in cells of the facet hash
  const Vec3f normal = meanNormal(surface);
  if (!(normal.length() > 0)) return std::nullopt;
  surface.buildSpatialHash(350, -1);
  const int vertices = templateMesh.getNumberOfVertices();
  const int stride = std::max(1, vertices / kSamples);
  int front = 0, behind = 0;
  for (int vertex = 0; vertex < vertices; vertex += stride) {
    const Mesh::HitList hits =
        surface.lineHitsFromFacetHash(templateMesh.getVertex(vertex), normal, kRadius);
    if (hits.empty()) continue;
    const auto nearest = std::ranges::min_element(hits, {}, &Mesh::CBaseHitInfo::t);
    ++(nearest->signedT < 0 ? front : behind);
  }
  if (front == behind) return std::nullopt;
  return front > behind;
}

}  // namespace

Vec3f meanNormal(const CFlatMesh& surface) {
  Vec3d sum;
  for (int polygon = 0; polygon < surface.getNumberOfPolygons(); ++polygon) {
    Vec3f normal;
    const double area = surface.getPolygonNormalAndArea(polygon, normal);
    sum += area * Vec3d(normal);
  }
  return Vec3f(sum.normalized());
}

// Some thousand corners are enough to say where.
std::vector<Point3d> uncutCorners(const CFlatMesh& templateMesh, const CFlatMesh& surface) {
  constexpr int kSamples = 4000;
  constexpr double kRadius = 1.5;  // in cells of the facet hash
  const Vec3f normal = meanNormal(surface);
  if (!(normal.length() > 0)) return {};
  surface.buildSpatialHash(350, -1);
  const int vertices = templateMesh.getNumberOfVertices();
  const int stride = std::max(1, vertices / kSamples);
  std::vector<Point3d> uncut;
  for (int vertex = 0; vertex < vertices; vertex += stride) {
    const Point3f at = templateMesh.getVertex(vertex);
    if (surface.lineHitsFromFacetHash(at, normal, kRadius).empty()) uncut.emplace_back(at);
  }
  return uncut;
}

void refineReductionSurface(CFlatMesh& surface) {
  for (int pass = 0; pass < 3; ++pass) surface.subdivide(false);
}

TemplateSplit splitTemplate(const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface) {
  TemplateSplit split;
  CFlatMesh flipped = reductionSurface;
  flipped.flipAllPolygons();
  if (logfile::isLogging()) {
    reductionSurface.writePolFile(logfile::debugPath("rguide-surface.pol"));
    templateMesh.writePolFile(logfile::debugPath("rguide-A.pol"));
    flipped.writePolFile(logfile::debugPath("rguide-B.pol"));
  }
  std::string reason;
  auto front = meshBoolean(&templateMesh, &reductionSurface, kDifference, nullptr, 1.75,
                           kKeepStrays, &reason);
  auto back = isSolid(front) ? meshBoolean(&templateMesh, &flipped, kDifference, nullptr, 1.75,
                                           kKeepStrays, &reason)
                             : nullptr;
  if (!isSolid(front) || !isSolid(back)) {
    split.failure = reason.empty()
                        ? "The reduction surface does not cut the template into two closed parts."
                        : "The template cannot be split along the reduction surface: " + reason;
    split.uncut = uncutCorners(templateMesh, reductionSurface);
    return split;
  }
  // A surface that passes the template by leaves it whole on one side.
  const double whole = meshVolume(templateMesh);
  const double frontVolume = meshVolume(*front), backVolume = meshVolume(*back);
  if (!(frontVolume < 0.999 * whole && backVolume < 0.999 * whole)) {
    split.failure = "The reduction surface does not cut across the template.";
    split.passesBelow = templateInFront(templateMesh, reductionSurface);
    return split;
  }
  // One that ends within it can give two closed parts that lack what lies beyond its edge.
  if (!(std::abs(frontVolume + backVolume - whole) < kVolumeTolerance * whole)) {
    split.failure =
        "The reduction surface does not cut the template into two parts that make up "
        "the whole: " +
        std::to_string(int(std::lround(100 * (1 - (frontVolume + backVolume) / whole)))) +
        " % of it would be lost.";
    split.uncut = uncutCorners(templateMesh, reductionSurface);
    return split;
  }
  split.templatePart = std::move(front);
  split.reductionGuide = std::move(back);
  return split;
}
