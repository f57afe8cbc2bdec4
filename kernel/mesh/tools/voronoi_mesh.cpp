/*
 * Builds the dual of a mesh in two steps. First each polygon gets one point, and then the points
 * of the polygons round each vertex are joined into a face in the order that getVertexRing walks
 * them. Each face adds vertices of its own, so the faces hang together only after the final merge.
 */
#include "kernel/mesh/tools/voronoi_mesh.h"

#include "kernel/base/log.h"

namespace {

/// The corner of each polygon's dual: its centroid, or that moved onto the target.
std::vector<Point3f> dualCorners(const CFlatMesh& mesh, const Mesh::CBaseMesh* target) {
  std::vector<Point3f> corners;
  int failures = 0;
  if (target) target->buildSpatialHash(350, -1);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    Point3f centre = mesh.getPolygonCentroid(polygon);
    if (target && mesh.getMinTriangleQuality(polygon) > 0.1) {
      Mesh::HitList hits = target->findClosestHits(centre, 0.5);
      // The wider search runs only if the first finds nothing. If it fails too, the centroid stays
      // and is counted.
      if (hits.empty()) hits = target->findClosestHits(centre, 1.5);
      if (hits.empty()) {
        ++failures;
      } else {
        centre = hits.front().position();
      }
    }
    // Added on failure as well, since the caller looks corners up by polygon index.
    corners.push_back(centre);
  }
  if (failures > 0) logfile::diagnostics() << "voronoi midfailcount=" << failures << '\n';
  return corners;
}

}  // namespace

std::unique_ptr<CFlatMesh> buildVoronoiMesh(const CFlatMesh& mesh, const Mesh::CBaseMesh* target) {
  auto dual = std::make_unique<CFlatMesh>();
  const std::vector<Point3f> corners = dualCorners(mesh, target);
  int faces = 0;
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    MK::List<int> polygons;
    const MK::List<int> ring = mesh.getVertexRing(vertex, &polygons);
    if (ring.count() < 2) continue;
    // A closed fan of four polygons has four neighbours, an open one has five.
    if (ring.count() != polygons.count()) {
      auto message = logfile::diagnostics();
      message << "open mesh around v= " << vertex << ' ' << ring.count() << ' ' << polygons.count()
              << '\n';
      if (ring.count() != polygons.count() + 1)
        message << "unknown boundary topology" << ring.count() << " on " << polygons.count()
                << '\n';
      continue;
    }
    std::vector<int> face;
    for (const int polygon : polygons) face.push_back(dual->addVertex(corners[polygon]));
    dual->addPolygon(face);
    ++faces;
  }
  // A corner that three faces share was added three times; this makes it one vertex.
  dual->mergeDuplicateVertices(1e-8);
  logfile::diagnostics() << "generated " << faces << " Voronoi faces \n";
  return dual;
}
