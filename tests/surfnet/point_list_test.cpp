/*
 * Checks how a point list places, inserts, removes and undoes points, and how its curve follows
 * those edits. The grid makes the lists and undoes the last edit, while a point's useCount tells
 * whether a list still holds it. A curve is either interpolated on demand, and dropped when a
 * point is removed, or set from outside and kept; break parameters tie both kinds back to the
 * points. Further tests move whole grids and lay a ribbon on a mesh.
 */
#include <gtest/gtest.h>

#include "kernel/archive/xform.h"
#include "kernel/base/numeric.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/mesh_ribbon.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/surfnet/nets.h"

namespace {

// List elements convert to Point3f, so `list[i]` can be passed as the expected place.
double missOf(const Vector& point, const Point3f& expected) {
  return distanceBetween(point.toVertex(), Point3d(expected));
}

TEST(PointList, PlacesAPointInItsSegmentOrAtAnEndInReach) {
  COffset_Grid grid;
  COffset_PointList& list = addList(grid, {gridPoint(0, 0), gridPoint(10, 0)});
  // The second argument bounds the distance from the segment: 2.9 is within 3 and 3.1 is not. The
  // third governs the reach past an end: at 0.2 it stops between 34 and 36 beyond the last point,
  // at 4.75 it still takes in 800 before the first. The result is the index the new point would
  // get.
  EXPECT_EQ(list.findPlace({5, 2.9, 0}, 3, 4.75), 1);
  EXPECT_EQ(list.findPlace({5, 3.1, 0}, 3, 4.75), std::nullopt);
  EXPECT_EQ(list.findPlace({-800, 0, 0}, 3, 4.75), 0);
  EXPECT_EQ(list.findPlace({-800, 0, 0}, 3, 0.2), std::nullopt);
  EXPECT_EQ(list.findPlace({44, 0, 0}, 3, 0.2), 2);
  EXPECT_EQ(list.findPlace({46, 0, 0}, 3, 0.2), std::nullopt);

  const GridPointPtr point = gridPoint(5, 1);
  ASSERT_TRUE(list.addPoint(point, true, 3));
  EXPECT_FALSE(list.addPoint(point, true, 3));
  EXPECT_EQ(list.indexOf(point.get()), 1);
  ASSERT_TRUE(grid.undoLastEdit());
  EXPECT_EQ(list.count(), 2);
  // useCount counts the uses by lists, not shared pointers: the test still holds the point here.
  EXPECT_EQ(point->useCount, 0);
}

COffset_PointList& squareList(COffset_Grid& grid, bool closed) {
  COffset_PointList& list =
      addList(grid, {gridPoint(0, 0), gridPoint(10, 0), gridPoint(10, 10), gridPoint(0, 10)});
  list.setClosed(closed);
  return list;
}

// The closing segment from (0, 10) back to (0, 0) takes no points: (-1, 5) lies only 1 from it and
// is still refused. Nor has a closed list ends to extend, so (-1, 13), about 3.16 from the last
// point and thus outside the radius of 3, finds a place only while the list is open.
TEST(PointList, AClosedListTakesPointsOnlyBesideItsOpenSegments) {
  struct Case {
    Point3f position;
    bool closed;
    std::optional<int> place;
  };
  for (const Case& c : {Case{{-1, 5, 0}, false, 0},  // nearer the first point than the last
                        {{-1, 5, 0}, true, std::nullopt},
                        {{5, -1, 0}, true, 1},
                        {{5, 11, 0}, true, 3},
                        {{0, 12, 0}, true, 3},  // its foot is the end of the last segment
                        {{-1, 13, 0}, false, 4},
                        {{-1, 13, 0}, true, std::nullopt}}) {
    COffset_Grid grid;
    EXPECT_EQ(squareList(grid, c.closed).findPlace(c.position, 3, 4.75), c.place)
        << c.position << (c.closed ? " closed" : " open");
  }
}

// With fewer than two points in the list there is no segment to measure against, so a radius of 0
// and a distance of 500 are both accepted. The third argument of insertPoint makes the point
// permanent or tentative; with the fourth false the call only asks whether the point would fit.
TEST(PointList, TheFirstTwoPointsGoAnywhereAndLeaveNoUndoStep) {
  COffset_Grid grid;
  COffset_PointList& list = grid.addPointList();
  EXPECT_TRUE(list.isEndPoint(nullptr));
  ASSERT_TRUE(list.insertPoint(gridPoint(0, 0), 0, true, true, 4.75));
  EXPECT_EQ(list.insertState(), COffset_PointList::kBeforeFirst);
  const GridPointPtr second = gridPoint(500, 0);
  ASSERT_TRUE(list.insertPoint(second, 0, false, true, 4.75));
  EXPECT_EQ(list.insertState(), COffset_PointList::kBeforeFirst);
  EXPECT_TRUE(list.hasTentative());
  EXPECT_FALSE(grid.undoLastEdit());

  // Asking withdraws the tentative point, and then a single point is left.
  EXPECT_TRUE(list.insertPoint(gridPoint(250, 50), 3, true, false, 4.75));
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(second->useCount, 0);

  grid.insertEnabled = false;
  EXPECT_FALSE(list.insertPoint(gridPoint(1, 0), 3, true, true, 4.75));
  EXPECT_EQ(list.insertState(), COffset_PointList::kRejected);
}

TEST(PointList, RemovingPointsMarksTheirNeighboursAndReopensAListOfThree) {
  COffset_Grid grid;
  COffset_PointList& list = squareList(grid, true);
  // Clears the marks first, so that those found below come from the removal alone.
  for (int i = 0; i < list.count(); ++i) list[i].modified = false;
  const GridPointPtr removed = list.points()[1];
  ASSERT_TRUE(list.removePoint(removed.get()));
  EXPECT_FALSE(list.removePoint(removed.get()));
  EXPECT_EQ(removed->useCount, 0);
  EXPECT_TRUE(removed->modified);
  EXPECT_TRUE(list[0].modified);
  EXPECT_TRUE(list[1].modified);
  EXPECT_FALSE(list[2].modified);
  EXPECT_TRUE(list.isClosed());
  // Three points can still be closed; taking one of them leaves two, which cannot, so the list
  // opens by itself.
  list.removePointAt(2);
  EXPECT_FALSE(list.isClosed());
  EXPECT_EQ(list.clear(), 2);
}

TEST(PointList, TangentsFollowThePolyline) {
  COffset_Grid grid;
  COffset_PointList& list = squareList(grid, false);
  EXPECT_EQ(list.tangentAt(list.points()[0].get()), Vec3f(1, 0, 0));
  // An inner point's tangent is the normalized sum of the directions of its two segments, here (1,
  // 0, 0) and (0, 1, 0); an end of an open list has only one segment to follow.
  EXPECT_EQ(list.tangentAt(list.points()[1].get()), Vec3f(1, 1, 0).normalized());
  EXPECT_EQ(list.tangentAt(list.points()[3].get()), Vec3f(-1, 0, 0));
  // Membership goes by the object: a new point at the same position is not in the list.
  EXPECT_EQ(list.tangentAt(gridPoint(0, 0).get()), std::nullopt);
  EXPECT_EQ(list.findNear({9, 9, 0}, 2).index, 2);
  EXPECT_TRUE(list.findNear({9, 9, 0}, 2).withinRadius);
  EXPECT_FALSE(list.findNear({20, 0, 0}, 2).withinRadius);
  // The nearest index is reported even when it lies outside the radius, so callers must look at
  // withinRadius too.
  EXPECT_EQ(list.findNear({20, 0, 0}, 2).index, 1);
}

TEST(PointList, AFixedCurveStaysThroughEditsAndGivesTheParametersOfThePoints) {
  for (const bool closed : {false, true}) {
    COffset_Grid grid;
    COffset_PointList& list = squareList(grid, closed);
    CDataPointList corners;
    for (int i = 0; i < list.count(); ++i) corners.emplace_back(Point3d(list[i].position()));
    list.setCurve(polylineCurve(corners, closed));
    const iTorv::NurbsSurf* fixed = list.curve();
    list.refreshBreakParams();
    ASSERT_EQ(list.breakParams().count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_LT(missOf(fixed->pointAt(list.breakParams()[i]), list[i]), 1e-6) << i;
    }
    // Index 4 is one past the last point and stands for the first point again, which only a closed
    // list can reach. The break parameters themselves remain four either way.
    EXPECT_EQ(list.paramRange(3, 4).isSet, closed);

    // Neither a moved point nor a removed one may touch a fixed curve: interpolate returns the
    // same object, and the span from first to last point is still the whole curve, though only
    // three points are left.
    list[2].position() = {20, 20, 0};
    list.removePointAt(3);
    EXPECT_EQ(list.interpolate(), fixed);
    EXPECT_FALSE(list.dropCurve());
    EXPECT_TRUE(list.hasFixedCurve());
    const auto whole = list.subCurve(0, list.count() - 1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getNumCtrlPtsU(), fixed->getNumCtrlPtsU());
  }
}

TEST(PointList, ATentativePointThatChangesEndsClosesTheListUntilWithdrawn) {
  COffset_Grid grid;
  COffset_PointList& list = addList(grid, {gridPoint(0, 0), gridPoint(10, 0), gridPoint(10, 10)});
  ASSERT_TRUE(list.insertPoint(gridPoint(8, 14), 3, false, true, 4.75));
  EXPECT_FALSE(list.isClosed());
  // A new tentative point first withdraws the previous one, hence four points and not five. This
  // one lies near the first point instead of the last, which closes the list; the rollback has to
  // undo the closing along with the point.
  ASSERT_TRUE(list.insertPoint(gridPoint(-2, 2), 3, false, true, 4.75));
  EXPECT_EQ(list.count(), 4);
  EXPECT_TRUE(list.isClosed());
  EXPECT_TRUE(list.rollbackTentative());
  EXPECT_EQ(list.count(), 3);
  EXPECT_FALSE(list.isClosed());
}

TEST(PointList, TheCurveMeetsEveryPointAtItsBreakParameter) {
  for (const bool closed : {false, true}) {
    for (const Vec3f& normal : {Vec3f(), Vec3f(0, 0, 1)}) {
      COffset_Grid grid;
      COffset_PointList& list = grid.addPointList();
      for (const Point3f& p : {Point3f(0, 0, 0), {9, -2, 1}, {12, 8, 0}, {11, 9, 0}, {-1, 7, 2}}) {
        list.appendPoint(std::make_shared<Quellorn::CGridPoint>(p, normal));
      }
      list.setClosed(closed);
      const iTorv::NurbsSurf* curve = list.interpolate();
      ASSERT_TRUE(curve);
      EXPECT_TRUE(curve->isCurve());
      EXPECT_EQ(curve->isClosed(), closed);
      EXPECT_TRUE(std::ranges::is_sorted(list.breakParams()));
      for (int i = 0; i < list.count(); ++i) {
        EXPECT_LT(missOf(curve->pointAt(list.breakParams()[i]), list[i]), 1e-3);
      }
      EXPECT_LT(missOf(list.subCurve(1, 3)->getEndPoint(), list[3]), 1e-3);
      EXPECT_EQ(list.paramRange(4, 5).isSet, closed);
      // Unlike a fixed curve, an interpolated one does not outlive the removal of a point; curve()
      // is null until the next interpolation.
      list.removePointAt(2);
      EXPECT_FALSE(list.curve());
    }
  }
}

// The repeated point makes a segment of length zero, which must not spoil the parameters: the one
// for the second copy still has to lead to (5, 1).
TEST(PointList, ARepeatedPointStillGivesACurve) {
  COffset_Grid grid;
  COffset_PointList& list =
      addList(grid, {gridPoint(0, 0), gridPoint(5, 1), gridPoint(5, 1), gridPoint(9, 4)});
  ASSERT_TRUE(list.interpolate());
  EXPECT_LT(missOf(list.curve()->pointAt(list.breakParams()[2]), list[2]), 1e-6);
}

// The shared point is in two lists but must rise by 2, not 4, while its twin is a separate object
// at the same position and must rise too. Normals are directions, so a translation leaves them
// alone, and an existing curve moves with its points.
TEST(Grid, MovesSharedPointsOnceAndCoincidentPointsBoth) {
  COffset_Grid grid;
  const GridPointPtr shared = gridPoint(1, 0, 0, {1, 0, 0});
  const GridPointPtr twin = gridPoint(1, 0);
  COffset_PointList& list = addList(grid, {gridPoint(0, 0), shared});
  addList(grid, {shared, gridPoint(3, 3), twin});
  list.interpolate();
  grid.transform(ON_Xform::Translation({0, 0, 2}));
  EXPECT_EQ(shared->position(), Point3f(1, 0, 2));
  EXPECT_EQ(twin->position(), Point3f(1, 0, 2));
  EXPECT_EQ(shared->normal, Vec3f(1, 0, 0));
  EXPECT_LT(missOf(list.curve()->getEndPoint(), *shared), 1e-6);
}

TEST(MeshRibbon, LiesOnTheMeshOnBothSidesOfTheCurve) {
  const CFlatMesh mesh = test::gridMesh(20);
  const auto ribbon = projectOntoMesh(*makeNurbsLine({4, 10, 0.2}, {16, 10, 0.2}), mesh, 1.6, 1, 2);
  ASSERT_TRUE(ribbon);
  // The widths differ to tell the sides apart: along the curve's direction, seen from above, 1.6
  // goes to the left (y = 11.6) and 1 to the right (y = 9), with v running from right to left. The
  // corners have z = 0, on the mesh and not at the curve's 0.2.
  EXPECT_LT(missOf(ribbon->pointAt(ribbon->getStartU(), ribbon->getStartV()), {4, 9, 0}), 1e-4);
  EXPECT_LT(missOf(ribbon->pointAt(ribbon->getEndU(), ribbon->getEndV()), {16, 11.6, 0}), 1e-4);
  EXPECT_FALSE(projectOntoMesh(*makeNurbsLine({4, 10, 50}, {16, 10, 50}), mesh, 1.6, 1.6, 2));
}

}  // namespace

namespace {

TEST(PointList, APieceOfTheCurveCanHaveFewerControlPoints) {
  // Points on a circle of radius 10, from 0 to 270 degrees.
  COffset_Grid grid;
  COffset_PointList& list = grid.addPointList();
  for (int i = 0; i <= 27; ++i) {
    const double angle = degToRad(10.0 * i);
    list.appendPoint(gridPoint(10 * std::cos(angle), 10 * std::sin(angle)));
  }
  const auto piece = list.subCurve(3, 24);
  const auto fewer = list.subCurve(3, 24, true, 8);
  ASSERT_TRUE(piece && fewer);
  EXPECT_GT(piece->getNumCtrlPtsU(), 8);
  EXPECT_EQ(fewer->getNumCtrlPtsU(), 8);
  EXPECT_LT(missOf(fewer->getStartPoint(), list[3]), 1e-6);
  EXPECT_LT(missOf(fewer->getEndPoint(), list[24]), 1e-6);
  for (int k = 0; k <= 50; ++k) {
    const Vector point = fewer->pointAt(fewer->getRange(kDirU).at(k / 50.0));
    EXPECT_NEAR(std::hypot(point[0], point[1]), 10, 0.01) << k;
  }
  EXPECT_EQ(list.subCurve(3, 24, true, 50)->getNumCtrlPtsU(), 20);  // at most 20
  // A count too small for a curve, or larger than the piece already has, leaves the piece as it
  // was.
  EXPECT_EQ(list.subCurve(3, 24, true, 1)->getNumCtrlPtsU(), piece->getNumCtrlPtsU());
  const int few = list.subCurve(3, 6)->getNumCtrlPtsU();
  EXPECT_EQ(list.subCurve(3, 6, true, few + 1)->getNumCtrlPtsU(), few);
}

}  // namespace
