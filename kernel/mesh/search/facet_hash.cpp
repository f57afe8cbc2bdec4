/*
 * Builds the hash that finds a mesh's polygons by place. Each polygon goes in by its centroid.
 * Where the cell size is estimated from the vertices, polygons that are long against a cell also
 * go in by sample points spread over their triangles, since a centroid alone stands for one cell
 * of the several they cross. One polygon can thus occur many times among the points.
 */
#include "kernel/base/sparse_point_grid.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/search/spatial_hash.h"

namespace Mesh {
namespace {

// About five vertices a cell, in at most 50000 cells.
double estimateGridSpacing(const CBaseMesh& mesh, double divisor) {
  std::vector<Point3f> points;
  Box3f box;
  for (const int vertex : mesh.collectUsedVertices()) {
    if (!mesh.getVertex(vertex).isFinite()) continue;
    box.include(points.emplace_back(mesh.getVertex(vertex)));
  }
  const double diagonal = Vec3d(box.extent()).length();
  // Negated so that a diagonal that is no number also takes the default.
  if (!(diagonal > 0)) return 5;
  double size = 2 * diagonal / std::max(divisor, 1.0);
  // 1000 vertices aim at 200 cells; from 250000 on, the cap holds.
  const int target = std::clamp(static_cast<int>(points.size()) / 5, 1, 50000);
  CSparsePointGrid::chooseCellSize(points, target, size, 0.1);
  // A handful of points may never reach their target, and drive the size without bound.
  return std::min(size, diagonal);
}

// Rows across the two longer sides, of inner points about `spacing` apart.
void sampleTriangle(std::array<Point3f, 3> corners, double spacing, int polygon,
                    std::vector<CFacetCentroid>& samples) {
  const auto side = [&corners](int opposite) {
    return distanceBetween(corners[(opposite + 1) % 3], corners[(opposite + 2) % 3]);
  };
  // The tip is the corner opposite the shortest side. Rotated to the front, it lets the rows run
  // parallel to that side and widen away from the tip.
  const int tip = std::ranges::min({0, 1, 2}, {}, side);
  std::ranges::rotate(corners, corners.begin() + tip);
  const auto segments = [spacing](float length) {
    // Spacing 2 and length 10 give 10 / 1.8, so 6 segments with 5 inner points. The minimum of 2
    // leaves even a sliver one sample, and the cap of 100 holds a triangle to 99 rows of 99.
    const double count = std::ceil(length / (0.9 * spacing));
    return count > 2 ? static_cast<int>(std::min(count, 100.0)) : 2;
  };
  const int rows = segments(std::max(side(1), side(2)));
  for (int row = 1; row < rows; ++row) {
    const Point3f p = interpolatePoint(1.0 * row / rows, corners[0], corners[1]);
    const Point3f q = interpolatePoint(1.0 * row / rows, corners[0], corners[2]);
    const int steps = segments(distanceBetween(p, q));
    for (int step = 1; step < steps; ++step) {
      samples.push_back({interpolatePoint(1.0 * step / steps, p, q), polygon});
    }
  }
}

void sampleLongPolygons(const CBaseMesh& mesh, double cellSize,
                        std::vector<CFacetCentroid>& samples) {
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    bool isLong = false;
    mesh.forEachSide(polygon, [&](int from, int to) {
      // With cells of 4, a side over 3.2 makes a polygon long, and its samples lie about 2 apart.
      isLong |= mesh.getEdgeLength({from, to}) > 0.8 * cellSize;
    });
    if (!isLong) continue;
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      sampleTriangle({a, b, c}, 0.5 * cellSize, polygon, samples);
    });
  }
}

}  // namespace

const FacetHash& CBaseMesh::buildSpatialHash(double divisor, double cellSize) const {
  return m_facetHash.get([&] {
    const double size = cellSize > 0 ? cellSize : estimateGridSpacing(*this, divisor);
    std::vector<CFacetCentroid> points;
    points.reserve(m_polygonOffsets.size());
    for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
      points.push_back({getPolygonCentroid(polygon), polygon});
    }
    // A size given by the caller is used as it stands, with the centroids alone.
    if (cellSize <= 0) sampleLongPolygons(*this, size, points);
    return FacetHash(size, points);
  });
}

double CBaseMesh::getHashCellSize() const { return buildSpatialHash().cellSize(); }

}  // namespace Mesh
