/*
 * Builds small point grids for tests and reduces nets to values that are easy to compare: their
 * text, and the signed areas of their face loops. Grid points are shared objects, so lists cross
 * where they hold the same point, not merely the same position.
 */
#pragma once

#include <sstream>

#include "kernel/surfnet/face.h"
#include "kernel/surfnet/surface_net.h"

inline GridPointPtr gridPoint(double x, double y, double z = 0, const Vec3f& normal = {}) {
  return std::make_shared<Quellorn::CGridPoint>(Point3f(x, y, z), normal);
}

inline COffset_PointList& addList(COffset_Grid& grid, const std::vector<GridPointPtr>& points) {
  COffset_PointList& list = grid.addPointList();
  for (const GridPointPtr& point : points) list.appendPoint(point);
  return list;
}

/// Rows, then columns, of lists through shared points 10 apart in the plane z = 0, which faces up.
inline void addLattice(COffset_Grid& grid, int columns, int rows) {
  // The first `rows` lines are the rows and the rest the columns. A column takes the very point
  // its row has just made, so 2 x 2 gives four lists over four points, not eight.
  std::vector<std::vector<GridPointPtr>> lines(rows + columns);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      lines[y].push_back(gridPoint(10 * x, 10 * y, 0, {0, 0, 1}));
      lines[rows + x].push_back(lines[y].back());
    }
  }
  for (const auto& line : lines) addList(grid, line);
}

inline std::string textOf(Qsn::CSurfaceNet& net) {
  std::ostringstream text;
  net.write(text, true);
  return text.str();
}

inline bool readInto(Qsn::CSurfaceNet& net, const std::string& text) {
  std::istringstream in(text);
  return net.read(in);
}

/// The signed area that the loop encloses in the plane z = 0: positive counter-clockwise from
/// above.
inline double areaOf(const Qsn::Loop& loop) {
  double area = 0;
  for (const auto& edge : loop.halfEdges) {
    const auto points = edge.points();
    for (int i = 1; i < points.count(); ++i) {
      // Sums the triangles from the origin to each segment; this is the loop's area only if the
      // half edges' points run on from one another.
      area += cross(points[i - 1]->position(), points[i]->position()).z() / 2;
    }
  }
  return area;
}

inline std::vector<double> areasOf(const Qsn::CSurfaceNet& net) {
  std::vector<double> areas;
  for (const auto& face : net.faces()) areas.push_back(areaOf(face->loop));
  std::ranges::sort(areas);
  return areas;
}
