/*
 * Measures a mesh by its edge lengths, volume and open rim, and tests whether the rim of one mesh
 * meets the surface of another.
 */
#include "kernel/boolean/mesh_measures.h"

#include "kernel/boolean/intersection.h"
#include "kernel/mesh/flat_mesh.h"

EdgeLengthStats edgeLengthStats(const Mesh::CBaseMesh& mesh) {
  return mesh.getEdgeLengthStatistics();
}

double meshVolume(const Mesh::CBaseMesh& mesh) {
  double volume = 0;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      // Six times the signed volume of the tetrahedron from the origin to this triangle; on a
      // closed mesh the parts beyond the surface cancel.
      volume += dot(Point3d(a), cross(Point3d(b), Point3d(c)));
    });
  }
  return volume / 6;
}

double boundaryLength(const Mesh::CBaseMesh* mesh) {
  if (!mesh) return 0;
  double length = 0;
  for (const int edge : mesh->boundaryEdges())
    length += mesh->getEdgeLength(mesh->polygonEdges()[edge]);
  return length;
}

bool boundaryStripIntersects(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b) {
  if (!a || !b) return false;
  // An edge alone has no area, so each becomes a quad, 0.05 wide for an rms of 5.
  const double width = 0.01 * edgeLengthStats(*b).rms();
  CFlatMesh strip;
  for (const int index : b->boundaryEdges()) {
    const Mesh::CPolygonEdge& edge = b->polygonEdges()[index];
    const Point3f &p = b->getVertex(edge.from), &q = b->getVertex(edge.to);
    const Vec3f across = width * orthogonalVector(q - p).normalized();
    strip.addQuad(p, q, q + across, p + across);
  }
  return meshesIntersect(a, &strip);
}
