#include <gmock/gmock.h>

#include <algorithm>

#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/geometry/triangle.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/boolean/fine_facet_strip.h"

namespace {

using namespace test;

CFlatMesh strip() {
  CFlatMesh mesh;
  for (const auto& p : kStripPoints) mesh.addVertex(Point3f(p[0], p[1], p[2]));
  for (const auto& t : kStripTriangles) mesh.addPolygon({t[0], t[1], t[2]});
  return mesh;
}

// How far the vertices of one mesh lie from the triangles of the other at most.
double farthestFrom(const CFlatMesh& mesh, const CFlatMesh& surface) {
  double farthest = 0;
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    const Point3d at(mesh.getVertex(v));
    double nearest = 1e9;
    for (int polygon = 0; polygon < surface.getNumberOfPolygons(); ++polygon) {
      const auto c = surface.getTriangleCorners(polygon);
      nearest = std::min(
          nearest,
          (at - closestOnTriangle(at, Point3d(c[0]), Point3d(c[1]), Point3d(c[2]))).length());
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// The needle can neither collapse, its ends sharing a third corner, nor flip away from that
// corner, and its neighbours are caps only a little wider than the least corner: taken at their
// measure alone, the needle stayed, and the template was refused as the program's fault. The
// corner beside it goes with the corner of three triangles beyond it, and the triangles near it
// that are fine by a few times the measure go with it.
TEST(TemplateAnywhere, ANeedleAmongCapsALittleWiderThanTheLeastCornerGoesWithThem) {
  CFlatMesh mesh = strip();
  const CFlatMesh given = changedWithNoneLeft(mesh, 2);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_EQ(Mesh::findSolidFaults(mesh).intersectingPairs, 0);
  // A fitting side may move by 5 µm without changing how the template seats.
  EXPECT_LT(farthestFrom(mesh, given), 0.005);
  EXPECT_LT(farthestFrom(given, mesh), 0.005);
}

}  // namespace
