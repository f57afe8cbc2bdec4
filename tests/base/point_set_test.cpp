/*
 * Checks line, plane and axis fits on small point sets with known answers, then searches in a
 * dense and a sparse point grid. The point builders keep their order, so a search is expected to
 * return a point's index in its list. Radius queries are compared with a scan of all the points.
 */
#include <gtest/gtest.h>

#include <random>

#include "kernel/base/point_fit.h"
#include "kernel/base/point_grid.h"
#include "kernel/base/sparse_point_grid.h"
#include "tests/support/near.h"

namespace {

using test::IsNear;
using testing::ElementsAre;

CDataPointList listOf(const std::vector<Vector>& positions) {
  CDataPointList list;
  for (const Vector& position : positions) list.append(CDataPoint(position));
  return list;
}

TEST(PointFit, FindsALineAndANormalThatAreOrthogonalToTheDiagonal) {
  const Vector across = Vector(1, -1, 0).normalized();
  // The centroid is ((4 + 5 + 9) / 3, (6 + 5 + 1) / 3, 2) = (6, 4, 2).
  const Ray3D line = fitLineToPoints(listOf({{4, 6, 2}, {5, 5, 2}, {9, 1, 2}}));
  EXPECT_THAT(line.origin, IsNear({6, 4, 2}));
  EXPECT_THAT(line.direction, IsNear(across));

  CDataPointList points = listOf({{0, 0, 0}, {70, -9, 3}, {3, 3, 0}, {0, 0, 6}});
  // Indices 0, 2 and 3 alone count, with centroid (1, 1, 2); the far point at index 1 would tilt
  // the plane.
  const Ray3D plane = fitPlaneToIndexedPoints({points, {0, 2, 3}});
  EXPECT_THAT(plane.origin, IsNear({1, 1, 2}));
  EXPECT_THAT(plane.direction, IsNear(across));
  EXPECT_EQ(fitPlaneToPoints({}).direction, Vector(0, 0, 1));
}

TEST(PointFit, TellsNearlyEqualSpreadsApart) {
  const std::vector<Point3f> corners{{0, 0, 9}, {2, 0, 9}, {0, 2.01, 9}, {2, 2.01, 9}};
  // About the centre (1, 1.005, 9) the squares sum to 4 in x and 4.0401 in y, so y leads narrowly.
  // Dividing by n - 1 = 3 gives sqrt(4 / 3) for x, at index 1.
  const PrincipalAxes spread = principalAxesOfPoints(corners);
  EXPECT_THAT(spread.direction(), IsNear({0, 1, 0}));
  EXPECT_THAT(spread.normal(), IsNear({0, 0, 1}));
  EXPECT_NEAR(spread.deviations[1], std::sqrt(4.0 / 3), 1e-12);
}

TEST(PointGrid, LooksOnlyInTheOwnCellAlsoBesideAFlatSet) {
  CDataPointList points = listOf({{0, 0, 0}, {0.9, 0, 0}, {1.1, 0, 0}, {4, 4, 0}});
  const CPointGrid grid(points, 5, 5, 5);
  EXPECT_EQ(grid.filled(), 3);
  EXPECT_EQ(grid.nearest({0.99, 0, 0}), 1);
  // Positions outside the grid still find the point in the border cell, but 2.1 lies in an empty
  // inner cell and gets no answer, although 1.1 is near.
  EXPECT_EQ(grid.nearest({-7, 0, 3}), 0);
  EXPECT_EQ(grid.nearest({1e30, 9, 0}), 3);
  EXPECT_FALSE(grid.nearest({2.1, 0, 0}));

  const CPointGrid byEdge(points, 1.5);
  EXPECT_THAT(byEdge.cells().begin()->second.indices, ElementsAre(0, 1, 2));
  // 4 / 1.5 = 2.67 and 2 / 1.5 = 1.33 round down to 2 and 1.
  EXPECT_THAT(byEdge.cellOf({4, 2, 0}), ElementsAre(2, 1, 0));
}

std::vector<Point3f> pointsOnASphere(int count) {
  std::mt19937 random(2);
  std::normal_distribution<float> normal;
  std::vector<Point3f> points(count);
  for (Point3f& p : points)
    p = 10 * Vec3f{normal(random), normal(random), normal(random)}.normalized();
  return points;
}

TEST(SparsePointGrid, QueriesEqualBruteForceForAnyRadius) {
  const auto points = pointsOnASphere(2000);
  CSparsePointGrid grid({1, 2, 3}, 0.7);
  for (int i = 0; i < std::ssize(points); ++i) grid.insert(Point3d(points[i]), i);
  for (double radius : {0.3, 0.7, 2.5, 1e9}) {
    for (int probe = 0; probe < 20; ++probe) {
      const Point3d position(points[probe]);
      std::vector<int> expected;
      for (int i = 0; i < std::ssize(points); ++i) {
        // The bound is strict: a point exactly at the radius is not expected.
        if (distanceBetween(Point3d(points[i]), position) < radius) expected.push_back(i);
      }
      std::vector<int> found;
      for (const GridPoint& point : grid.query(position, radius)) found.push_back(point.id);
      // Ids were inserted in ascending order, so sorting makes the result comparable whatever
      // order the cells are visited in.
      std::ranges::sort(found);
      EXPECT_EQ(found, expected);
      EXPECT_EQ(grid.nearest(position, radius).value().id, probe);
    }
  }
  EXPECT_FALSE(grid.nearest({0, 0, 0}, 9));
}

TEST(SparsePointGrid, CellsComeInOrderWithThePointNearestToTheirCentroid) {
  CSparsePointGrid grid({0, 0, 0}, 1);
  int id = 0;
  for (const Point3d& position :
       {Point3d(1, 0, 0), {0, 0, 0}, {0.4, 0, 0}, {0.9, 0, 0}, {-0.1, 5, 0}, {0, -1, 7}}) {
    grid.insert(position, id++);
  }
  std::vector<int> kept;
  // Cells sort by x, then y, then z, and -0.1 rounds down to cell -1, so id 4 leads. Ids 1, 2 and
  // 3 share a cell with centroid x = 0.433, nearest to id 2 at 0.4.
  for (const C3DHashCell* cell : grid.cells()) kept.push_back(cell->representative().id);
  EXPECT_THAT(kept, ElementsAre(4, 5, 2, 0));
}

TEST(SparsePointGrid, TheChosenCellSizeGivesAboutTheWantedCount) {
  const auto points = pointsOnASphere(20000);
  double size = 10;
  EXPECT_NEAR(CSparsePointGrid::chooseCellSize(points, 500, size, 0.1), 500, 50);
  // The call above must have changed size: at 10, a sphere 20 wide would touch at most 27 cells.
  CSparsePointGrid grid(Point3d(points.front()), size);
  for (const Point3f& point : points) grid.insert(Point3d(point), 0);
  EXPECT_NEAR(grid.countCells(), 500, 50);
}

}  // namespace
