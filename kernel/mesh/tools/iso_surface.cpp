/*
 * Samples a scalar field over a box in parallel and appends the triangulated surface to a mesh.
 * The mesher works from the origin, so its vertices are shifted by the box's low corner and its
 * indices by the number of vertices that the mesh already has.
 */
#include "kernel/mesh/tools/iso_surface.h"

#include "kernel/base/parallel.h"
#include "kernel/mesh/tools/marching_cubes.h"

bool GenerateIsoSurface(CFlatMesh& mesh, const std::function<double(const Point3d&)>& field,
                        double isoValue, const Box3f& box, double resolution) {
  // The negated test refuses a NaN resolution too. At the upper limit there are 1001 samples a
  // side, and their cube, 1,003,003,001, still fits an int.
  if (!(resolution >= 0.1 && resolution <= 100) || box.isEmpty()) return false;
  const int cells = static_cast<int>(resolution * 10);
  const int n = cells + 1;
  const Vec3f step = box.extent() / cells;
  std::vector<float> samples(n * n * n);
  parallelFor(n * n * n, [&](int index) {
    // x runs fastest, as the mesher expects: with n = 11, sample 135 lies at (3, 1, 1).
    const Vec3d offset(index % n * step.x(), index / n % n * step.y(), index / n / n * step.z());
    samples[index] = static_cast<float>(field(Point3d(box.min) + offset));
  });

  const iTorv::CBenchmark watch("GenerateIsoSurface");
  IsoSurfaceMesher mesher;
  if (!mesher.build(samples, static_cast<float>(isoValue), {cells, cells, cells}, step))
    return false;
  const int first = mesh.getNumberOfVertices();
  for (const Point3f& vertex : mesher.vertices()) mesh.addVertex(box.min + vertex);
  for (const auto& [a, b, c] : mesher.triangles())
    mesh.addPolygon({first + a, first + b, first + c});
  mesh.mergeDuplicateVertices(1e-6);
  return true;
}
