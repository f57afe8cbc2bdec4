#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

// The signed area that the corners' normals span, over that of the polygon.
double gaussianCurvature(const CFlatMesh& mesh, int polygon) {
  if (mesh.getPolygonSize(polygon) > 4) return 0;
  double spread = 0;
  Vec3f spreadNormal;
  Mesh::CPolyTriangulator triangulator(mesh.getPolygonVertices(polygon));
  for (std::array<int, 3> at; triangulator.nextTriangle(at);) {
    spread += triangleNormalAndArea(mesh.getVertexNormal(at[0]), mesh.getVertexNormal(at[1]),
                                    mesh.getVertexNormal(at[2]), spreadNormal);
  }
  Vec3f normal;
  const double area = mesh.getPolygonNormalAndArea(polygon, normal);
  return (dot(spreadNormal, normal) < 0 ? -spread : spread) / std::max(area, 1e-12);
}

}  // namespace

std::vector<double> CFlatMesh::computeCurvatureMeasure() {
  updateDerivedData();
  std::vector<double> measures;
  double largest = 1e-16;
  for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
    const double curvature = gaussianCurvature(*this, polygon);
    measures.push_back(std::copysign(std::log1p(std::abs(curvature)), curvature));
    largest = std::max(largest, std::abs(measures.back()));
  }
  for (double& measure : measures) {
    measure = std::copysign(std::pow(std::abs(measure) / largest, 0.2), measure);
  }
  return measures;
}
