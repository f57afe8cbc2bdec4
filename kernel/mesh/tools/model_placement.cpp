/*
 * Finds the pose of a model from its strongly curved polygons. A band of curvature quantiles
 * selects them, their mean normal gives the direction the model faces and their centroid the point
 * to move. Both then define a coordinate system that is mapped onto one at the target.
 */
#include "kernel/mesh/tools/model_placement.h"

MK::List<int> selectHighCurvatureFacets(CFlatMesh& mesh, int count) {
  const std::vector<double> measures = mesh.computeCurvatureMeasure();
  mesh.clearDerivedData();
  std::vector<double> known = measures;
  // Also true for an empty mesh, where nothing is erased from nothing, so the division by the
  // polygon count below is not reached. The NaNs leave the copy only, as `measures` must stay
  // indexed by polygon.
  if (std::erase_if(known, [](double value) { return std::isnan(value); }) == measures.size()) {
    return {};
  }
  const Vector values(known);
  // With 500 wanted of 10,000 polygons the band runs from the 0.90 to the 0.95 quantile.
  const double lower = values.quantile(0.95 - 1.0 * count / mesh.getNumberOfPolygons());
  const double upper = values.quantile(0.95);
  MK::List<int> polygons = mesh.allPolygons();
  std::erase_if(polygons, [&](int polygon) {
    // Negated so that polygons with a NaN measure are dropped as well.
    return !(lower < measures[polygon] && measures[polygon] < upper);
  });
  return polygons;
}

Vec3f meanFacetNormal(const Mesh::CBaseMesh& mesh) {
  Vec3d sum;
  for (const int polygon : mesh.allPolygons()) sum += Vec3d(mesh.getPolygonNormal(polygon));
  return Vec3f(sum.normalized());
}

Point3f meshCentroid(const Mesh::CBaseMesh& mesh) {
  Point3d sum;
  for (const Point3f& point : mesh.vertices()) sum += Point3d(point);
  return Point3f(sum / std::max(mesh.getNumberOfVertices(), 1));
}

std::optional<C3DTransformation> computeModelPlacement(CFlatMesh& mesh, bool upward,
                                                       const Point3d& target) {
  CFlatMesh cusps;
  mesh.copyPolygonsTo(selectHighCurvatureFacets(mesh, 500), cusps);
  const Vec3d normal(meanFacetNormal(cusps));
  // A usable mean is a unit vector, so any limit between 0 and 1 tells it from zero; NaN is
  // refused too.
  if (!(normal.length() > 0.5)) return std::nullopt;
  const Vec3d across = orthogonalVector(normal);
  // The third axis of the first system is across × (normal × across), the normal itself. At the
  // target it is x × ±y = ±z, so the normal ends up along +z or -z.
  return C3DTransformation(C3DCooSys(meshCentroid(cusps), across, cross(normal, across)),
                           C3DCooSys(target, Vec3d(1, 0, 0), Vec3d(0, upward ? 1 : -1, 0)));
}
