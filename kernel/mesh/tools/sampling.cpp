/*
 * Thins point sets, either to about a wanted number with a sparse grid or to a least distance with
 * a spatial hash. The basic functions return positions in the list they were given. The callers
 * that work on a subset or on chosen mesh vertices translate these back into their own indices.
 */
#include "kernel/mesh/tools/sampling.h"

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/base/sparse_point_grid.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/search/spatial_hash.h"

namespace {

std::vector<Vector> positionsOf(const CDataPointSubset& subset) {
  std::vector<Vector> positions;
  for (const CDataPoint& point : subset.points()) positions.push_back(point.Point);
  return positions;
}

// Positions 0 and 2 in the list 7, 8, 9 become 7 and 9.
MK::List<int> entriesAt(MK::List<int> positions, std::span<const int> list) {
  for (int& position : positions) position = list[position];
  return positions;
}

}  // namespace

MK::List<int> reduceToCount(std::span<const Point3f> points, int target, double tolerance) {
  MK::List<int> kept;
  // The grid below takes its origin from the first point, so there has to be one.
  if (points.empty()) return kept;
  double size = 10;
  CSparsePointGrid::chooseCellSize(points, target, size, tolerance);
  CSparsePointGrid grid(Point3d(points.front()), size);
  for (int i = 0; i < std::ssize(points); ++i) grid.insert(Point3d(points[i]), i);
  // One point survives per occupied cell, so the count follows from the cell size and meets the
  // target only roughly.
  for (const C3DHashCell* cell : grid.cells()) kept.push_back(cell->representative().id);
  return kept;
}

MK::List<int> reduceToCount(std::span<const Vector> points, int target) {
  std::vector<Point3f> narrowed;
  for (const Vector& point : points) narrowed.push_back(point.toVertex<float>());
  return reduceToCount(narrowed, target);
}

MK::List<int> thinByDistance(std::span<const Vector> points, double distance) {
  Mesh::C3DHash<Point3d, double> taken(2 * distance);
  MK::List<int> kept;
  for (int i = 0; i < std::ssize(points); ++i) {
    if (distance > 0 && !taken.isFree(points[i].toVertex(), distance)) continue;
    taken.add(points[i].toVertex());
    kept.push_back(i);
  }
  return kept;
}

void sampleEquispaced(CDataPointSubset& points, int target, double minDistance) {
  if (target < points.count()) {
    points.indices = entriesAt(reduceToCount(positionsOf(points), target), points.indices);
  }
  // Still needed after the grid, whose points in adjacent cells can lie close together. The
  // positions are gathered anew, so that they match the indices just reduced.
  points.indices = entriesAt(thinByDistance(positionsOf(points), minDistance), points.indices);

  std::ofstream dump;
  if (!logfile::openDebugStream(dump, "equispaced.mp")) return;
  for (const CDataPoint& point : points.points()) dump << point.Point << '\n';
}

// Returns entries of `vertices`, that is vertex numbers of the mesh, not positions in the span.
MK::List<int> Mesh::CBaseMesh::thinVertices(std::span<const int> vertices, int wanted) const {
  std::vector<Point3f> points;
  for (const int vertex : vertices) points.push_back(getVertex(vertex));
  return entriesAt(reduceToCount(points, wanted, 0.1), vertices);
}
