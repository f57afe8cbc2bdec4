/*
 * Extrudes the polygons of a mesh into separate small meshes. For each one the corners are copied
 * twice, in place and moved, and joined by two caps and a ring of side quads.
 */
#include "kernel/mesh/tools/prisms.h"

#include "kernel/mesh/flat_mesh.h"

void extrudeFacetsToPrisms(const CFlatMesh& mesh, const Vec3d& direction, double distance,
                           std::vector<std::unique_ptr<CFlatMesh>>& prisms) {
  const Vec3f move = static_cast<float>(distance) * Vec3f(direction);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto corners = mesh.getPolygonVertices(polygon);
    const int n = static_cast<int>(corners.size());
    // Polygons without corners yield no prism, so positions in `prisms` need not match polygon
    // numbers.
    if (n == 0) continue;
    auto prism = std::make_unique<CFlatMesh>();
    std::vector<int> bottom, top;
    for (const int corner : corners) bottom.push_back(prism->addVertex(mesh.getVertex(corner)));
    for (const int corner : corners) top.push_back(prism->addVertex(mesh.getVertex(corner) + move));
    prism->addPolygon(bottom);
    prism->addPolygon(std::vector<int>(top.rbegin(), top.rend()));
    for (int j = 0; j < n; ++j) {
      const int b = (j + 1) % n;
      // Runs along the bottom edge from b to j, against the bottom cap, and along the top edge
      // from j to b, against the reversed top cap. Opposite directions on shared edges give the
      // whole prism one orientation.
      prism->addPolygon({bottom[b], bottom[j], top[j], top[b]});
    }
    prism->mergeDuplicateVertices(1e-8);
    prisms.push_back(std::move(prism));
  }
}
