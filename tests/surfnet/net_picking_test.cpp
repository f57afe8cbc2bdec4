/*
 * Follows a view ray into a grid: a pick lands on an existing point within a tolerance taken from
 * the view width, or makes a new point on the mesh, and a deletion finds its point by the same
 * kind of ray. The second half deals with the two tangents at a point and which of them stay
 * active where lists meet. That part depends on order: the lists are added first, then the uses
 * are counted and a current list is set, and only then are directions aligned or adjusted.
 */
#include <gtest/gtest.h>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/surfnet/nets.h"

namespace {

constexpr Vec3f kDown{0, 0, -1};
constexpr double kViewWidth = 150;  // a pick tolerance of 2

// Rays start at height 10 and run straight down, so the x and y given here are also those of the
// hit on the flat mesh.
Point3f above(double x, double y) { return {float(x), float(y), 10}; }

class NetPicking : public ::testing::Test {
 protected:
  NetPicking() : grid(&mesh) {}

  // Must stay declared before the grid, which receives its address: members are built in this
  // order and destroyed in reverse, so the mesh outlives the grid.
  CFlatMesh mesh = test::gridMesh(20);
  COffset_Grid grid;
};

TEST_F(NetPicking, SnapsWithinThePickToleranceAndMakesANewPointBeyondIt) {
  const GridPointPtr existing = gridPoint(10, 10, 0, {0, 0, 1});
  addList(grid, {existing, gridPoint(15, 10, 0, {0, 0, 1})});

  Quellorn::CGridPoint near;
  // The ray passes 1.8 from the point, inside the tolerance of 2. The result takes the position of
  // the existing point, not x = 11.8 where the ray meets the mesh.
  ASSERT_TRUE(
      grid.pickOnMesh(above(10 + 0.9 * 2, 10), kDown, kViewWidth, near, true, false, false));
  EXPECT_DOUBLE_EQ(grid.pickTolerance, 2);
  EXPECT_EQ(near.position(), existing->position());

  Quellorn::CGridPoint far;
  // Now the ray passes 2.2 away, so the pick becomes a new point at y = 12.2 that carries the mesh
  // polygon it lies on.
  ASSERT_TRUE(grid.pickOnMesh(above(10, 10 + 1.1 * 2), kDown, kViewWidth, far, true, false, false));
  EXPECT_NEAR(far.x(), 10, 1e-5);
  EXPECT_NEAR(far.y(), 12.2, 1e-5);
  EXPECT_EQ(far.polygon >= 0, true);
  EXPECT_EQ(grid.lastPick, far.position());

  // Without `acceptFar` a pick away from every point fails; a view that cannot be read keeps the
  // tolerance.
  Quellorn::CGridPoint refused;
  // The tolerance of 2 comes from the picks above; a width of -1 leaves it alone.
  EXPECT_FALSE(grid.pickOnMesh(above(3, 3), kDown, -1, refused, false, false, false));
  EXPECT_DOUBLE_EQ(grid.pickTolerance, 2);
}

TEST_F(NetPicking, APickThatMissesTheMeshStillSnapsToAPointNearTheRay) {
  const GridPointPtr existing = gridPoint(30, 30, 0);
  addList(grid, {existing, gridPoint(31, 30, 0)});
  Quellorn::CGridPoint point;
  // Both points are about 1.03 from the ray (0.5 in x, 0.9 in y), within the tolerance of 2. On
  // this tie the first point of the list is taken.
  ASSERT_TRUE(grid.pickOnMesh(above(30.5, 30.9), kDown, kViewWidth, point, false, false, false));
  EXPECT_EQ(point.position(), existing->position());
}

TEST_F(NetPicking, DeletesThePointUnderTheRayAndAnEmptiedList) {
  const GridPointPtr a = gridPoint(5, 5, 0, {0, 0, 1});
  const GridPointPtr b = gridPoint(8, 5, 0, {0, 0, 1});
  COffset_PointList& list = addList(grid, {a, b, gridPoint(11, 5, 0, {0, 0, 1})});
  grid.setCurrentPointList(&list);

  // The lock and the pick switch each block deletion on their own, so each is tried with the other
  // in its permitting state.
  grid.locked = true;
  EXPECT_FALSE(grid.deletePointAtRay(above(5, 5), kDown, kViewWidth));
  grid.locked = false;
  grid.pickEnabled = false;
  EXPECT_FALSE(grid.deletePointAtRay(above(5, 5), kDown, kViewWidth));
  grid.pickEnabled = true;
  EXPECT_EQ(list.count(), 3);

  // The ray is 0.5 from the first point and 2.5 from the second, so only the first is within
  // reach.
  ASSERT_TRUE(grid.deletePointAtRay(above(5.5, 5), kDown, kViewWidth));
  EXPECT_EQ(list.count(), 2);
  EXPECT_FALSE(list.contains(a.get()));
  // The grid holds on to the removed point; the check compares pointers, so it has to be the same
  // object.
  EXPECT_EQ(grid.removedVertices().front(), a);
  EXPECT_NE(grid.drawables.find(&list), nullptr);

  list.setCurveFixed(true);
  // The ray goes exactly through the point, so the refusal comes from the fixed curve and not from
  // the distance.
  EXPECT_FALSE(grid.deletePointAtRay(above(8, 5), kDown, kViewWidth));
  list.setCurveFixed(false);

  COffset_PointList& single = addList(grid, {gridPoint(15, 15, 0)});
  grid.setCurrentPointList(&single);
  // Deleting the only point removes the list with it and leaves no current list. Undo brings the
  // list back, which raises the count to 2 again.
  ASSERT_TRUE(grid.deletePointAtRay(above(15, 15), kDown, kViewWidth));
  EXPECT_EQ(grid.listCount(), 1);
  EXPECT_EQ(grid.currentList(), nullptr);
  ASSERT_TRUE(grid.undoLastEdit());
  EXPECT_EQ(grid.listCount(), 2);
}

TEST(NetPickingLine, DistanceToALine) {
  // The offset of 7 along the line does not count, which leaves sqrt(3² + 4²) = 5.
  EXPECT_FLOAT_EQ(distanceToLine({3, 4, 7}, {0, 0, 0}, {0, 0, 1}), 5);
  EXPECT_FLOAT_EQ(distanceToLine({1, 1, 1}, {1, 1, -3}, {0, 0, 1}), 0);
}

/// For a current list along +x on a surface that faces up, tangent A points to -y and tangent B to
/// +y.
struct JunctionCase {
  const char* name;
  // The flags at the start of the case; the expected fields hold them after the adjustment.
  bool activeA;
  bool activeB;
  double arrivalY;  ///< The side from which the ending list comes; 0 for none.
  bool expectedA;
  bool expectedB;
};

class NetPickingTJunction : public ::testing::TestWithParam<JunctionCase> {};

TEST_P(NetPickingTJunction, KeepsAtMostTheDirectionAlongWhichTheEndingListArrives) {
  const JunctionCase& c = GetParam();
  COffset_Grid grid;
  const GridPointPtr junction = gridPoint(10, 0, 0, {0, 0, 1});
  COffset_PointList& current =
      addList(grid, {gridPoint(0, 0, 0, {0, 0, 1}), junction, gridPoint(20, 0, 0, {0, 0, 1})});
  if (c.arrivalY != 0) addList(grid, {gridPoint(10, c.arrivalY, 0, {0, 0, 1}), junction});
  // The uses are counted once both lists are in the grid, since an earlier count would miss the
  // ending list.
  grid.recountPointUses();
  grid.setCurrentPointList(&current);
  grid.alignPointDirections(*junction);
  // Set after the alignment, so that the case starts from exactly these flags whatever the
  // alignment did to them.
  junction->tangentA.active = c.activeA;
  junction->tangentB.active = c.activeB;
  // The case without an ending list returns here, so its expected values are not compared.
  if (c.arrivalY == 0) {
    // Without an ending list there is no T-junction to adjust.
    EXPECT_FALSE(grid.adjustTJunction(*junction));
    return;
  }
  ASSERT_TRUE(grid.isTJunction(*junction));
  ASSERT_TRUE(grid.adjustTJunction(*junction));
  // Adjusting clears flags but sets none in these cases. With arrivalY = -10 side B is the better
  // one; if only A was active, A is cleared, B stays off and the point ends with neither.
  EXPECT_EQ(junction->tangentA.active, c.expectedA);
  EXPECT_EQ(junction->tangentB.active, c.expectedB);
}

// A list that comes from -y runs along +y into the junction, the way of side B.
INSTANTIATE_TEST_SUITE_P(
    NetPicking, NetPickingTJunction,
    ::testing::Values(JunctionCase{"BothActiveASideBetter", true, true, 10, true, false},
                      JunctionCase{"OnlyAActiveASideBetter", true, false, 10, true, false},
                      JunctionCase{"BothActiveBSideBetter", true, true, -10, false, true},
                      JunctionCase{"OnlyAActiveBSideBetter", true, false, -10, false, false},
                      JunctionCase{"OnlyBActiveBSideBetter", false, true, -10, false, true},
                      JunctionCase{"OnlyBActiveASideBetter", false, true, 10, false, false},
                      JunctionCase{"NoneActive", false, false, 10, false, false},
                      JunctionCase{"NoEndingList", true, true, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetPickingJunctions, CrossingsLoseBothFlagsAndALoneInnerPointGetsBoth) {
  COffset_Grid grid;
  const Vec3f up{0, 0, 1};
  const GridPointPtr crossing = gridPoint(10, 0, 0, up);
  const GridPointPtr lone = gridPoint(20, 0, 0, up);
  COffset_PointList& current =
      addList(grid, {gridPoint(0, 0, 0, up), crossing, lone, gridPoint(30, 0, 0, up)});
  addList(grid, {gridPoint(10, -10, 0, up), crossing, gridPoint(10, 10, 0, up)});
  grid.recountPointUses();
  grid.setCurrentPointList(&current);
  // Both points start with the opposite of what is expected, so an update that did nothing would
  // fail the checks.
  crossing->tangentA.active = crossing->tangentB.active = true;
  lone->tangentA.active = lone->tangentB.active = false;

  // The result counts the points of the list, its two ends included.
  EXPECT_EQ(grid.updateJunctionDirections(&current), 4);
  EXPECT_TRUE(grid.isCrossing(*crossing));
  EXPECT_FALSE(crossing->tangentA.active || crossing->tangentB.active);
  EXPECT_TRUE(lone->tangentA.active && lone->tangentB.active);
  // The directions run across the list, on either side of it.
  EXPECT_NEAR(lone->tangentA.direction.y(), -1, 1e-6);
  // The list runs along +x with its normal along +z: A is the running direction crossed with the
  // normal, which gives -y, and B is its opposite.
  EXPECT_NEAR(lone->tangentB.direction.y(), 1, 1e-6);
  EXPECT_EQ(grid.updateJunctionDirections(nullptr), 0);
}

TEST(NetPickingJunctions, AlignsTheEndsOfAListByTheirOneNeighbour) {
  COffset_Grid grid;
  const GridPointPtr first = gridPoint(0, 0, 0, {0, 0, 1});
  // An end has one neighbour, which is enough for a running direction: +y crossed with the normal
  // +z gives +x for tangent A.
  COffset_PointList& list = addList(grid, {first, gridPoint(0, 5, 0, {0, 0, 1})});
  grid.setCurrentPointList(&list);
  ASSERT_TRUE(grid.alignPointDirections(*first));
  EXPECT_NEAR(first->tangentA.direction.x(), 1, 1e-6);

  // A single point has no neighbour and so no running direction. The call still succeeds, but the
  // tangent keeps its old value.
  COffset_PointList& single = addList(grid, {gridPoint(50, 50, 0, {0, 0, 1})});
  grid.setCurrentPointList(&single);
  const Vec3f before = single[0].tangentA.direction;
  EXPECT_TRUE(grid.alignPointDirections(single[0]));
  EXPECT_EQ(single[0].tangentA.direction, before);
}

}  // namespace
