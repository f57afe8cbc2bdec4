/*
 * Builds axis-aligned boxes as quad meshes. Both public functions narrow their input to float and
 * pass it to one helper, which adds eight corners and joins them by a fixed table of faces. The
 * centred box is then subdivided, the one from bounds is returned as it comes.
 */
#include "kernel/mesh/tools/box_mesh.h"

#include "kernel/mesh/flat_mesh.h"

namespace {

// Corners 0 to 3 at the low z, counter-clockwise seen from above, 4 to 7 above them.
constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                              {4, 5, 6, 7}, {2, 3, 7, 6}, {3, 0, 4, 7}};

// Each pair of bounds has to ascend: swapping one of them mirrors the box and turns its quads
// inwards.
std::unique_ptr<CFlatMesh> boxOfCorners(float x0, float x1, float y0, float y1, float z0,
                                        float z1) {
  auto mesh = std::make_unique<CFlatMesh>();
  // The layer at z0 goes in first, because the table counts on the order of adding: corners 0 to 3
  // below, 4 to 7 above.
  for (const float z : {z0, z1}) {
    mesh->addVertex({x0, y0, z});
    mesh->addVertex({x1, y0, z});
    mesh->addVertex({x1, y1, z});
    mesh->addVertex({x0, y1, z});
  }
  for (const auto& face : kFaces) mesh->addPolygon({face[0], face[1], face[2], face[3]});
  return mesh;
}

}  // namespace

std::unique_ptr<CFlatMesh> makeBoxMesh(const Vec3d& size) {
  const float a = static_cast<float>(size[0]) / 2;
  const float b = static_cast<float>(size[1]) / 2;
  const float c = static_cast<float>(size[2]) / 2;
  auto mesh = boxOfCorners(-a, a, -b, b, -c, c);
  mesh->subdivide(true);
  mesh->subdivide(true);
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

std::unique_ptr<CFlatMesh> makeBoxMeshFromBounds(double x0, double x1, double y0, double y1,
                                                 double z0, double z1) {
  return boxOfCorners(static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(y0),
                      static_cast<float>(y1), static_cast<float>(z0), static_cast<float>(z1));
}
