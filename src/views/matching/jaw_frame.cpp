#include "views/matching/jaw_frame.h"

#include <vtkCellArray.h>
#include <vtkMath.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Facet {
  Point3d centre;
  Vec3d normal;  ///< Of the length of the facet's area.
};

std::vector<Facet> facetsOf(vtkPolyData& mesh) {
  std::vector<Facet> facets;
  vtkCellArray* polygons = mesh.GetPolys();
  if (!polygons) return facets;
  vtkIdType count = 0;
  const vtkIdType* ids = nullptr;
  for (polygons->InitTraversal(); polygons->GetNextCell(count, ids);) {
    if (count < 3) continue;
    std::array<Point3d, 3> corners;
    for (int i = 0; i < 3; ++i) mesh.GetPoint(ids[i], corners[i].data());
    const Vec3d normal = cross(corners[1] - corners[0], corners[2] - corners[0]) * 0.5;
    facets.push_back({(corners[0] + corners[1] + corners[2]) / 3, normal});
  }
  return facets;
}

// How widely the facets at the far end of `along` spread across it: at the front of an arch its
// few front teeth, at its open end the two rows of molars far apart.
double spreadAtEnd(const std::vector<Facet>& facets, const Point3d& centre, const Vec3d& along,
                   const Vec3d& across) {
  std::vector<double> reach;
  for (const Facet& facet : facets) reach.push_back(dot(facet.centre - centre, along));
  std::vector<double> sorted = reach;
  const auto cut = sorted.begin() + static_cast<std::ptrdiff_t>(0.85 * sorted.size());
  std::ranges::nth_element(sorted, cut);
  double weight = 0, sum = 0, squares = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (reach[i] < *cut) continue;
    const double area = facets[i].normal.length();
    const double side = dot(facets[i].centre - centre, across);
    weight += area;
    sum += area * side;
    squares += area * side * side;
  }
  if (weight <= 0) return 0;
  return std::sqrt(std::max(0.0, squares / weight - (sum / weight) * (sum / weight)));
}

}  // namespace

std::optional<JawFrame> jawFrameOf(vtkPolyData& mesh) {
  const std::vector<Facet> facets = facetsOf(mesh);
  double area = 0;
  Point3d centre(0, 0, 0);
  Vec3d normals(0, 0, 0);
  for (const Facet& facet : facets) {
    area += facet.normal.length();
    centre = centre + (facet.centre - Point3d(0, 0, 0)) * facet.normal.length();
    normals = normals + facet.normal;
  }
  if (area <= 0) return std::nullopt;
  centre = Point3d(0, 0, 0) + (centre - Point3d(0, 0, 0)) / area;

  double covariance[3][3] = {};
  for (const Facet& facet : facets) {
    const Vec3d d = facet.centre - centre;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) covariance[i][j] += facet.normal.length() * d[i] * d[j];
    }
  }
  double* rows[3] = {covariance[0], covariance[1], covariance[2]};
  double values[3], vectorStore[3][3];
  double* vectors[3] = {vectorStore[0], vectorStore[1], vectorStore[2]};
  vtkMath::Jacobi(rows, values, vectors);  // Decreasing values, vectors in the columns.
  const auto axis = [&](int column) {
    return Vec3d(vectors[0][column], vectors[1][column], vectors[2][column]);
  };

  // The scan is the outside of teeth and gums, open below them: its facets face the way the
  // teeth point. A closed surface faces every way alike.
  Vec3d occlusal = axis(2);
  const double facing = dot(normals, occlusal);
  if (std::abs(facing) < 0.05 * area) return std::nullopt;
  if (facing < 0) occlusal = -occlusal;

  // The arch's axis from front to back is the one along which its two ends differ most.
  Vec3d back;
  double asymmetry = -1;
  for (const int column : {0, 1}) {
    const Vec3d along = axis(column), across = axis(1 - column);
    const double plus = spreadAtEnd(facets, centre, along, across);
    const double minus = spreadAtEnd(facets, centre, -along, across);
    if (std::abs(plus - minus) <= asymmetry) continue;
    asymmetry = std::abs(plus - minus);
    back = plus > minus ? along : -along;
  }
  return JawFrame{centre, occlusal, back};
}
