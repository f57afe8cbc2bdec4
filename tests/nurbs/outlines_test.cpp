/*
 * Checks the steps that turn curves into simple outlines: convex hulls, enclosing rectangles with
 * their offsets, the splitting of polylines at sharp corners, and the measuring of how far a curve
 * turns. The expected values follow by hand from small figures.
 */
#include "kernel/nurbs/planar/outlines.h"

#include "kernel/nurbs/approximation/segment_approximation.h"
#include "kernel/nurbs/approximation/smoothing.h"
#include "kernel/nurbs/planar/convex_hull.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/near.h"
#include "tests/support/splines.h"

namespace {

using iTorv::NurbsSurf;
using test::IsNear;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

std::vector<Vector> cornersOf(const NurbsSurf& polygon) {
  std::vector<Vector> corners;
  for (int i = 0; i < polygon.getNumCtrlPtsU(); ++i) corners.push_back(polygon.getCtrlPt(i));
  return corners;
}

TEST(ConvexHull, HasTheCornersAloneThoughRoundingShufflesAnEdge) {
  // Points 0 and 7 stray from the bottom edge by 1e-14, 6 lies on the right edge and 2 inside. The
  // hull runs anticlockwise from (0, 3).
  const Point2d points[] = {{2, 1e-14}, {0, 0},     {1, 1}, {4, 3},
                            {0, 3},     {4, 2e-14}, {4, 1}, {3, -1e-14}};
  EXPECT_THAT(convexHull2D(points), ElementsAre(4, 1, 5, 3));

  const Point3d line[] = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}};
  const Point3d repeated[] = {{0, 0, 0}, {1, 0, 0}, {1, 1e-7, 0}};
  EXPECT_EQ(convexHullCurve(line, nullptr), nullptr);
  EXPECT_EQ(convexHullCurve(repeated, nullptr), nullptr);
  EXPECT_EQ(convexHullCurve({}, nullptr), nullptr);
}

TEST(Outlines, ATiltedRectangleWithACutCornerGetsItBack) {
  const Vec3d along(std::sqrt(0.75), 0, 0.5), across(-0.5, 0, std::sqrt(0.75));
  const auto at = [&](double a, double b, double y = 2) {
    return Point3d(1, y, 3) + a * along + b * across;
  };
  // An 8 by 4 rectangle with its corner (8, 4) cut off and a notch at (3, 2). Two corners lie 3
  // off the plane y = 2 and must come back to it; the offset by 0.5 then gives 9 by 5, so a length
  // of 28.
  const auto curve = makeNurbsPolyline(
      std::array{at(0, 0), at(8, 0, 5), at(8, 3), at(7, 4), at(3, 2), at(0, 4, -1)}, false);
  for (const bool viaHull : {false, true}) {
    const auto outline = quadrilateralOfCurves(std::array<const NurbsSurf*, 1>{curve.get()},
                                               Ray3D({0, 2, 0}, {0, 3, 0}), viaHull);
    offsetClosedPolygon(*outline, 0.5);
    EXPECT_THAT(cornersOf(*outline),
                UnorderedElementsAre(IsNear(at(-0.5, -0.5), 1e-9), IsNear(at(8.5, -0.5), 1e-9),
                                     IsNear(at(8.5, 4.5), 1e-9), IsNear(at(-0.5, 4.5), 1e-9)));
    EXPECT_NEAR(outline->approxLength(), 28, 1e-9);
  }
}

TEST(Smoothing, APolylineIsSplitAtItsKinksOrElseBecomesACubic) {
  const Point3d corners[] = {{0, 0, 0}, {2, 0.1, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
  const auto sizes = [&](bool closed, double degrees) {
    std::vector<int> counts;
    for (const auto& piece : splitPolylineAtKinks(*makeNurbsPolyline(corners, closed), degrees)) {
      // Positive counts are the control points of a piece that stays a polyline, negative ones the
      // degree of a smooth piece.
      counts.push_back(piece->getDegreeU() == 1 ? piece->getNumCtrlPtsU() : -piece->getDegreeU());
    }
    return counts;
  };
  EXPECT_THAT(sizes(false, 45), ElementsAre(3, 2, 2));
  // The turn is about 6° at (2, 0.1) and 90° to 93° at the other corners. A closed polyline is cut
  // at its start too, and the piece through (2, 0.1) then comes last.
  EXPECT_THAT(sizes(true, 45), ElementsAre(2, 2, 2, 3));
  EXPECT_THAT(sizes(true, 120), ElementsAre(-3));
}

TEST(SegmentApproximation, CountsTheTurning) {
  // The circle's parameter runs from 0 to 4, so 0 to 3 is three quarters of a turn.
  EXPECT_NEAR(totalTurningAngle(*subCurve(test::circle(5), 0, 3), 12), 270, 1e-6);
  EXPECT_EQ(segmentCountForTurning(5), 1);
  EXPECT_EQ(segmentCountForTurning(20), 3);
}

}  // namespace
