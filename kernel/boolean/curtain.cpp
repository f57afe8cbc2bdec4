/*
 * Extends the open rims of a mesh to a plane by rows of quadrilaterals. Loops, box and edge
 * lengths are all taken before the first band is added, so no band alters the size of another. A
 * single weld at the end joins coinciding vertices.
 */
#include "kernel/boolean/curtain.h"

#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/loop_filler.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

Point3d centreOf(const CFlatMesh& mesh, const MK::List<int>& loop) {
  Point3d sum;
  for (const int vertex : loop) sum += Point3d(mesh.getVertex(vertex));
  return sum / loop.count();
}

void hangCurtain(CFlatMesh& mesh, const MK::List<int>& loop, const Point3d& planePoint,
                 const Vec3d& normal, int rows) {
  MK::List<int> above = loop;
  for (int row = 1; row <= rows; ++row) {
    MK::List<int> below;
    for (const int vertex : loop) {
      const Point3d start(mesh.getVertex(vertex));
      // `normal` must have unit length for this to be a distance. Measuring from the rim each time
      // puts the last row on the plane: 6 away in 3 rows gives 2, 4, 6.
      const double drop = dot(planePoint - start, normal) * row / rows;
      below.push_back(mesh.addVertex(Point3f(start + drop * normal)));
    }
    for (int k = 0; k < loop.count(); ++k) {
      const int next = (k + 1) % loop.count();
      mesh.addPolygon({above[k], above[next], below[next], below[k]});
    }
    above = std::move(below);
  }
}

}  // namespace

MK::List<MK::List<int>> findCurtainLoops(const CFlatMesh& mesh) {
  MK::List<MK::List<int>> loops;
  for (const Mesh::EdgeList& sides : findRimLoops(mesh)) {
    MK::List<int>& loop = loops.emplace_back(sides.size());
    // Filled from the back: a band must run against the rim's own sides for both to face the same
    // way.
    std::ranges::transform(sides, loop.rbegin(), &Mesh::CPolygonEdge::from);
  }
  logfile::diagnostics() << "compute block extensions on " << loops.count() << " lists \n";
  return loops;
}

void addCurtainToBoundary(CFlatMesh& mesh, const Vec3d& direction, double depthFactor,
                          bool localPlane) {
  const MK::List<MK::List<int>> loops = findCurtainLoops(mesh);
  const Box3f box = mesh.getBoundingBox();
  const double depth =
      box.extent().maxAbsComponent() * std::clamp(depthFactor, 0.01, 2.0) / (localPlane ? 2 : 1);
  const double rowHeight = 2 * edgeLengthStats(mesh).rms();
  // Rounds down: depth 5 at row height 2 gives 2 rows.
  const int rows = rowHeight > 0 ? std::max(1, static_cast<int>(depth / rowHeight)) : 1;
  for (const MK::List<int>& loop : loops) {
    const Point3d centre = localPlane ? centreOf(mesh, loop) : Point3d(box.centre());
    hangCurtain(mesh, loop, centre + depth * direction, direction.normalized(), rows);
  }
  mesh.mergeDuplicateVertices(1e-8);
}
