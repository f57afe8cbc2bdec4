/*
 * Checks how points are placed on the boundary of a surface or curve: which corner or side they
 * belong to, and at which parameter. The tests use a flat square patch of side 10, so a parameter
 * is simply the coordinate divided by 10 and can be checked by eye. Snapped results are compared
 * exactly and projected ones with a tolerance, because snapping has to return the end of the range
 * itself.
 */
#include <gtest/gtest.h>

#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/boundary_search.h"
#include "tests/support/captured_diagnostics.h"

namespace {

iTorv::NurbsSurf squarePatch() {
  iTorv::NurbsSurf patch(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  // Counts the corners row by row: i = 0 to 3 gives (0, 0), (10, 0), (0, 10) and (10, 10). So u
  // runs west to east and v south to north.
  for (int i = 0; i < 4; ++i) patch.setCtrlPt(i % 2, i / 2, Vector(10 * (i % 2), 10 * (i / 2), 0));
  return patch;
}

TEST(BoundarySearch, FindsSidesAndSnapsToCorners) {
  const iTorv::NurbsSurf patch = squarePatch();
  EXPECT_NEAR(paramOnBoundary({10, 3, 0}, patch, uvEast, 0.01).param, 0.3, 1e-6);
  // The point is 0.005 from the corner, within the tolerance of 0.01, so it becomes that corner.
  // On the north side the corner (10, 0) is no end, and the answer is -1.
  EXPECT_EQ(paramOnBoundary({10, 0.005, 0}, patch, uvSouth, 0.01).param, 1);
  EXPECT_EQ(paramOnBoundary({10, 0, 0}, patch, uvNorth, 0.01).param, -1);

  // The first point is 0.05 from the north-east corner and snaps to it, so the range ends at 1 and
  // not at 0.995. The range ascends even though the points were given from high to low.
  const BoundaryStretch stretch = getBoundaryPOs({9.95, 10, 0}, {4, 10, 0}, &patch);
  EXPECT_EQ(stretch.side, uvNorth);
  EXPECT_EQ(stretch.posA.position, uvNorthEast);
  EXPECT_NEAR(stretch.range.start, 0.4, 1e-6);
  EXPECT_EQ(stretch.range.end, 1);
}

TEST(BoundarySearch, TheNearestCornerWinsAndTiesGoToTheEarlierOne) {
  const iTorv::NurbsSurf patch = squarePatch();
  struct Case {
    Point3d point;
    double tolerance;
    BoundaryPosition corner;
  };
  // (5, 0) is 5 from two corners: the limit is inclusive and the south-west one comes first. (9,
  // 0.5) is about 1.118 from its corner, within 1.2. The centre is about 7.071 from all four, so
  // 7.08 reaches a corner and 7.07 does not.
  for (const Case& c : {Case{{5, 0, 0}, 5, uvSouthWest},
                        {{5, 10, 0}, 5, uvNorthWest},
                        {{10, 10, 0}, 0, uvNorthEast},
                        {{10, 9.999, 0}, 0, undefinedPosition},
                        {{9, 0.5, 0}, 1.2, uvSouthEast},
                        {{5, 5, 0}, 7.08, uvSouthWest},
                        {{5, 5, 0}, 7.07, undefinedPosition}}) {
    EXPECT_EQ(cornerPosition(c.point, patch, c.tolerance), c.corner) << c.point;
  }

  // A curve is treated as a south side alone: its start is the south-west corner, its end the
  // south-east one, and asking for north gives -1.
  const auto curve = makeNurbsLine({0, 0, 0}, {10, 0, 0});
  EXPECT_EQ(cornerPosition({0, 0, 0}, *curve, 0.01), uvSouthWest);
  EXPECT_EQ(cornerPosition({10, 0, 0}, *curve, 0.01), uvSouthEast);
  const BoundaryParam end = paramOnBoundary({10, 0, 0}, *curve, uvSouth, 0.01);
  EXPECT_EQ(end.position, uvSouthEast);
  EXPECT_EQ(end.param, curve->getEndU());
  EXPECT_EQ(paramOnBoundary({0, 0, 0}, *curve, uvSouth, 0.01).param, curve->getStartU());
  EXPECT_EQ(paramOnBoundary({10, 0, 0}, *curve, uvNorth, 0.01).param, -1);
  // The point is 1 off the curve and still gets a parameter, so the tolerance here governs
  // snapping to the ends, not the distance from the curve.
  EXPECT_NEAR(paramOnBoundary({4, 1, 0}, *curve, uvSouth, 0.01).param, 0.4, 1e-6);
}

TEST(BoundarySearch, ASideIsNeededAwayFromTheCorners) {
  const iTorv::NurbsSurf patch = squarePatch();
  test::CapturedDiagnostics diagnostics;
  const BoundaryParam found = paramOnBoundary({5, 5, 0}, patch, undefinedPosition, 0.1);
  EXPECT_EQ(found.position, undefinedPosition);
  EXPECT_EQ(found.param, -1);
  EXPECT_EQ(diagnostics.text(), "unhandled searchPos undefinedPosition \n");
  // A corner is not accepted as the side to search, even for a point that lies exactly on it.
  EXPECT_EQ(paramOnBoundary({0, 0, 0}, patch, uvSouthWest, 0.1).param, -1);
}

TEST(BoundarySearch, TwoPointsLieAlongTheSideTheyAreNearer) {
  const iTorv::NurbsSurf patch = squarePatch();
  struct Case {
    Point3d a, b;
    BoundaryPosition side;
  };
  // The direction in which the points lie farther apart decides between south or north and west or
  // east, and u wins a tie, even for coinciding points. The nearer side of the pair is then taken,
  // with north or east at exactly half way.
  for (const Case& c : {Case{{2, 2, 0}, {4, 4, 0}, uvSouth},  // as far along u as along v
                        {{3, 3, 0}, {3, 3, 0}, uvSouth},
                        {{5, 2, 0}, {5, 8, 0}, uvEast},  // exactly halfway across
                        {{2, 5, 0}, {8, 5, 0}, uvNorth},
                        {{1, 2, 0}, {1, 8, 0}, uvWest},
                        {{2, 9, 0}, {8, 9, 0}, uvNorth}}) {
    EXPECT_EQ(boundarySide(c.a, c.b, &patch), c.side) << c.a << " " << c.b;
  }
  EXPECT_EQ(boundarySide({0, 0, 0}, {1, 1, 0}, nullptr), undefinedPosition);

  // Here posA keeps the first point, at 0.8, and posB the second, snapped to the corner. Only the
  // range is put in ascending order, 0 to 0.8.
  const BoundaryStretch reversed = getBoundaryPOs({10, 8, 0}, {10, 0.05, 0}, &patch);
  EXPECT_EQ(reversed.side, uvEast);
  EXPECT_EQ(reversed.posA.position, uvEast);
  EXPECT_NEAR(reversed.posA.parameter, 0.8, 1e-6);
  EXPECT_EQ(reversed.posB.position, uvSouthEast);
  EXPECT_EQ(reversed.range.start, 0);
  EXPECT_NEAR(reversed.range.end, 0.8, 1e-6);
}

TEST(BoundarySearch, APlaceAtTheEndOfASideIsACorner) {
  const iTorv::NurbsSurf patch = squarePatch();
  struct Case {
    BoundaryPosition side;
    double t;
    BoundaryPosition position;
  };
  for (const Case& c : {Case{uvSouth, 0, uvSouthWest},
                        {uvSouth, 1, uvSouthEast},
                        {uvNorth, 0, uvNorthWest},
                        {uvNorth, 0.5, uvNorth},
                        {uvWest, 1, uvNorthWest},
                        {uvEast, 0, uvSouthEast},
                        {uvEast, 1, uvNorthEast}}) {
    CPointOnSurfaceBoundary place{.surface = &patch};
    place.setPosition(c.side, c.t);
    EXPECT_EQ(place.position, c.position) << c.side << " " << c.t;
    EXPECT_EQ(place.parameter, c.t);
  }
  // Without a surface the ends of the parameter range are unknown, so 0 is not recognised as a
  // corner and the side stays as given.
  CPointOnSurfaceBoundary free;
  free.setPosition(uvSouth, 0);
  EXPECT_EQ(free.position, uvSouth);
}

}  // namespace
