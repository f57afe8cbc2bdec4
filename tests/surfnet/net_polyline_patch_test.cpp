/*
 * Tests the way from four sides of a face to one Coons patch. Square supplies the sides twice, as
 * point lists and as degree 1 curves, and the two must agree in index and direction because the
 * points' flags decide which control points of the curves survive. coonsPatchFromPolylines works
 * on the caller's curves: it may turn them and drop control points, so several tests look at the
 * curves after the call. The remaining tests take single steps on their own: dropping points,
 * bringing opposite sides to common parameters and fitting a side to a reference.
 */
#include <gtest/gtest.h>

#include "kernel/nurbs/geometry/quadrature.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/polyline_patch.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/surfnet/nets.h"

namespace {

std::unique_ptr<iTorv::NurbsSurf> polylineThrough(const MK::List<GridPointPtr>& points) {
  // Degree 1 with one control point for each list point, so control point i belongs to points[i].
  // The tests that drop points by index rely on this.
  auto curve = std::make_unique<iTorv::NurbsSurf>(knots(points.count() - 1, 1, 0, 1));
  for (int i = 0; i < points.count(); ++i) {
    curve->setCtrlPt(i, 0, Vector(Point3d(points[i]->position())));
  }
  return curve;
}

/// The four sides of a square of side 20 in z = 0, five points each, the corners shared; the
/// points face up and have both directions in force.
struct Square {
  Square() {
    const Point3d corners[4] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
    std::vector<GridPointPtr> cornerPoints;
    // Made once and then put into both sides that meet there, so neighbouring sides share the
    // point object and not just its place.
    for (const Point3d& c : corners) cornerPoints.push_back(gridPoint(c.x(), c.y(), 0, {0, 0, 1}));
    for (int k = 0; k < 4; ++k) {
      MK::List<GridPointPtr>& side = sides.emplace_back();
      side.Add(cornerPoints[k]);
      const Point3d a = corners[k];
      const Point3d b = corners[(k + 1) % 4];
      for (int j = 1; j < 4; ++j) {
        // Quarter steps: side 0 gets inner points at x = 5, 10 and 15. The flags are set on these
        // inner points; the corners keep what gridPoint gave them.
        const Point3d p = a + (b - a) * (j / 4.0);
        side.Add(gridPoint(p.x(), p.y(), 0, {0, 0, 1}));
        side.back()->tangentA.active = side.back()->tangentB.active = true;
      }
      side.Add(cornerPoints[(k + 1) % 4]);
      curves.push_back(polylineThrough(side));
    }
  }
  // The square keeps ownership, so it must outlive the use of these pointers, and changes made
  // through them show up in `curves`.
  std::vector<iTorv::NurbsSurf*> pointers() {
    std::vector<iTorv::NurbsSurf*> result;
    for (const auto& curve : curves) result.push_back(curve.get());
    return result;
  }

  std::vector<MK::List<GridPointPtr>> sides;
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> curves;
};

/// The integral of |Su x Sv| by Gauss-Legendre quadrature on a 20 x 20 split of the range.
double areaOf(const iTorv::NurbsSurf& patch) {
  const Interval u = patch.getRange(kDirU);
  const Interval v = patch.getRange(kDirV);
  // The inner integral along v at a fixed u. Twenty pieces limit the effect of a knot, where the
  // integrand may not be smooth, to the pieces next to it.
  const auto rowArea = [&](double s) {
    double sum = 0;
    for (int k = 0; k < 20; ++k) {
      sum += integrate(
          [&](double t) {
            const DerivTable d = patch.evalDerivatives(1, s, t);
            // The entries [1][0] and [0][1] are the first derivatives in u and v; the length of
            // their cross product is the local area factor.
            return cross(d[1][0], d[0][1]).length();
          },
          v.at(k / 20.0), v.at((k + 1) / 20.0), 10);
    }
    return sum;
  };
  double area = 0;
  for (int k = 0; k < 20; ++k) area += integrate(rowArea, u.at(k / 20.0), u.at((k + 1) / 20.0), 10);
  return area;
}

TEST(NetFaces, FourPolylinesRoundASquareGiveOneCoonsPatchWithItsCornersAndArea) {
  Square square;
  const std::unique_ptr<iTorv::NurbsSurf> patch =
      coonsPatchFromPolylines(square.pointers(), square.sides, 3);
  ASSERT_NE(patch, nullptr);
  // The factor is never negative, so a patch that folded over itself would come out above 20 * 20
  // = 400.
  EXPECT_NEAR(areaOf(*patch), 400, 1e-6);
  std::vector<Point3d> corners;
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
    corners.push_back(patch->pointAt(u, v).toVertex());
  }
  // The patch may begin at any corner and run either way round, so each expected corner is looked
  // for among the four.
  for (const Point3d& expected :
       {Point3d(0, 0, 0), Point3d(20, 0, 0), Point3d(20, 20, 0), Point3d(0, 20, 0)}) {
    EXPECT_TRUE(std::ranges::any_of(corners, [&](const Point3d& c) {
      return distanceBetween(c, expected) < 1e-9;
    })) << expected;
  }
  EXPECT_EQ(patch->getRange(kDirU).start, 0);
  EXPECT_EQ(patch->getRange(kDirV).end, 1);
  EXPECT_LE(patch->getDegreeU(), 3);
  // Inner points with both directions in force keep their control points: five along each side.
  EXPECT_EQ(patch->getNumCtrlPtsU(), 5);
}

TEST(NetFaces, ScrambledSidesAreTurnedInPlaceAndAnOpenLoopGivesNoPatch) {
  Square square;
  // Curves and point lists are swapped, and below reversed, in step; otherwise the flags would be
  // read for the wrong control points.
  std::swap(square.curves[1], square.curves[3]);
  std::swap(square.sides[1], square.sides[3]);
  square.curves[3]->reverseDir(kDirU);  // (20, 20) to (20, 0): the second side, turned
  std::ranges::reverse(square.sides[3]);
  // Copied before the call, because the patch builder turns the curve in place. Afterwards the
  // same curve starts at (20, 0).
  const Vector startBefore = square.curves[3]->getCtrlPt(0);
  ASSERT_NE(coonsPatchFromPolylines(square.pointers(), square.sides, 3), nullptr);
  EXPECT_EQ(startBefore, Vector(20, 20, 0));
  EXPECT_EQ(square.curves[3]->getCtrlPt(0), Vector(20, 0, 0));

  Square open;
  // Replaces the third side by a line at y = 45, 25 away from the corners it should join, so the
  // ends cannot be chained into a loop.
  open.curves[2] = makeNurbsLine(Vector(20, 45, 0), Vector(0, 45, 0));
  const test::CapturedDiagnostics diagnostics;
  EXPECT_EQ(coonsPatchFromPolylines(open.pointers(), open.sides, 3), nullptr);
  EXPECT_EQ(diagnostics.text(), "order Curve Loops failed\n");
}

TEST(NetFaces, InnerPointsWhoseDirectionLeadsOutOfTheFaceAreDropped) {
  Square square;
  // Side 0 runs along y = 0; its inner points lose their directions but the middle one, whose
  // remaining direction leads up into the square.
  for (int j = 1; j < 4; ++j) square.sides[0][j]->tangentB.active = false;
  square.sides[0][1]->tangentA.active = false;
  square.sides[0][3]->tangentA.active = false;
  square.sides[0][2]->tangentA.direction = {0, 1, 0};
  EXPECT_TRUE(directionPointsIntoLoop(*square.sides[0][2], square.sides));
  // An active direction towards -y leads out of the square, so the answer is no. Once inactive,
  // below, it does not count at all, and the side is back in the state that the patch call needs.
  square.sides[0][1]->tangentA = {{0, -1, 0}, true};
  EXPECT_FALSE(directionPointsIntoLoop(*square.sides[0][1], square.sides));
  square.sides[0][1]->tangentA.active = false;
  EXPECT_FALSE(directionPointsIntoLoop(*square.sides[0][1], square.sides));

  ASSERT_NE(coonsPatchFromPolylines(square.pointers(), square.sides, 3), nullptr);
  // Points 1 and 3 have no direction into the face and are dropped from the caller's curve; the
  // two ends and the middle stay.
  EXPECT_EQ(square.curves[0]->getNumCtrlPtsU(), 3);
}

TEST(NetFaces, DropsControlPointsOnlyWhileTwoStay) {
  auto curve = makeNurbsLine(Vector(0, 0, 0), Vector(3, 0, 0));
  // Dropping one of two control points would leave a single one, so the call refuses and the curve
  // stays as it was.
  EXPECT_FALSE(dropControlPoints(*curve, {0}));
  EXPECT_EQ(curve->getNumCtrlPtsU(), 2);
  Square square;
  // The indices refer to the curve before anything is dropped: 0, 2 and 4 remain, so (10, 0, 0)
  // moves from index 2 to index 1.
  ASSERT_TRUE(dropControlPoints(*square.curves[0], {1, 3}));
  EXPECT_EQ(square.curves[0]->getNumCtrlPtsU(), 3);
  EXPECT_EQ(square.curves[0]->getCtrlPt(1), Vector(10, 0, 0));
}

TEST(NetFaces, ResamplesOppositeSidesOnCommonParameters) {
  // Shares closer than 0.025 merge, unless one curve has over five times the control points of the
  // other: then only those closer than 5e-4.
  const auto polyline = [](const std::vector<double>& xs) {
    auto curve = std::make_unique<iTorv::NurbsSurf>(knots(int(xs.size()) - 1, 1, 0, 1));
    for (std::size_t i = 0; i < xs.size(); ++i) curve->setCtrlPt(int(i), 0, Vector(xs[i], 0, 0));
    return curve;
  };
  {
    // By share of length, a has 0.3 and 0.31 inside and b has 0.315, 0.5 and 0.7. The first three
    // lie within 0.025 of each other and become one, which leaves five parameters for both curves.
    auto a = polyline({0, 3, 3.1, 10});
    auto b = polyline({0, 3.15, 5, 7, 10});
    std::unique_ptr<iTorv::NurbsSurf> outA, outB;
    ASSERT_TRUE(resampleCompatible(*a, *b, outA, outB, 3));
    EXPECT_EQ(outA->getNumCtrlPtsU(), outB->getNumCtrlPtsU());
    EXPECT_EQ(outA->getNumCtrlPtsU(), 5);  // 0, 0.3, 0.5, 0.7, 1
  }
  {
    std::vector<double> many;
    for (int i = 0; i <= 19; ++i) many.push_back(i * 10.0 / 19);
    auto a = polyline({0, 3, 10});
    // Twenty control points are more than five times three, so the narrow limit applies. The share
    // 0.3 falls between 5/19 and 6/19, about 0.016 from the nearer one: too far to merge now,
    // though the wide limit would have merged it. It is inserted at index 6, making 20 + 1 points.
    auto b = polyline(many);
    std::unique_ptr<iTorv::NurbsSurf> outA, outB;
    ASSERT_TRUE(resampleCompatible(*a, *b, outA, outB, 3));
    EXPECT_EQ(outA->getNumCtrlPtsU(), 21);  // 3/10 lies 1/190 from its neighbours
    EXPECT_NEAR(outB->getCtrlPt(6).toVertex().x(), 3, 1e-9);
  }
  auto a = polyline({0, 3, 10});
  // Both control points coincide, so the curve has no length to take shares of. The call fails and
  // leaves the outputs null.
  auto point = polyline({1, 1});
  std::unique_ptr<iTorv::NurbsSurf> outA, outB;
  EXPECT_FALSE(resampleCompatible(*a, *point, outA, outB, 3));
  EXPECT_EQ(outA, nullptr);
}

}  // namespace

namespace {

TEST(NetFaces, ASideFittedToItsReferenceKeepsItsEndsAndApproachesIt) {
  // Five control points of degree 3 on a straight line from x = 0 to x = 20.
  auto side = std::make_unique<iTorv::NurbsSurf>(knots(4, 3, 0, 1));
  for (int i = 0; i < 5; ++i) side->setCtrlPt(i, 0, Vector(5.0 * i, 0.0, 0.0));
  // The reference bulges 1 mm out of the plane between the same ends.
  auto reference = std::make_unique<iTorv::NurbsSurf>(knots(2, 2, 0, 1));
  reference->setCtrlPt(0, 0, Vector(0.0, 0.0, 0.0));
  // At the middle of a quadratic the inner control point has weight 0.5, so a height of 2 here
  // lifts the curve by 1 there.
  reference->setCtrlPt(1, 0, Vector(10.0, 0.0, 2.0));
  reference->setCtrlPt(2, 0, Vector(20.0, 0.0, 0.0));
  fitCurveToReference(*side, *reference);
  // The ends are compared exactly, while the middle only has to come within 0.05 of the reference.
  EXPECT_EQ(side->getCtrlPt(0), Vector(0.0, 0.0, 0.0));
  EXPECT_EQ(side->getCtrlPt(4), Vector(20.0, 0.0, 0.0));
  EXPECT_NEAR(side->pointAt(0.5)[2], 1, 0.05);
}

}  // namespace
