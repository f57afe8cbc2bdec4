/*
 * Checks operations that change the knots, degree, direction or position of splines and compares
 * the result with the original or with a known formula. Many tests go through a shared set of knot
 * layouts, in curves and in both directions of surfaces, since cyclic, clamped and open ranges
 * treat their ends differently. Others cover tolerance, cancelling, constraints that must follow
 * their control points, and poles whose control points move as one.
 */
#include "kernel/archive/xform.h"
#include "kernel/base/transformation.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/reshape/reparametrisation.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/nurbs/knot_cases.h"
#include "tests/support/near.h"

namespace {

using iTorv::NurbsSurf;
using namespace test;

// Runs `check(spline, dir)` with each knot layout in a curve and in both directions of a surface.
void forEverySpline(const std::function<void(const NurbsSurf&, int)>& check) {
  const knots other(3, 2, 0, 1);
  for (const auto& [name, vector] : knotCases()) {
    SCOPED_TRACE(name);
    check(randomSpline(vector), kDirU);
    check(randomSpline(vector, other), kDirU);
    check(randomSpline(other, vector), kDirV);
  }
}

TEST(NurbsReshape, InsertionKeepsTheShape) {
  forEverySpline([](const NurbsSurf& original, int dir) {
    const knots& before = original.knotsOf(dir);
    Vector places = refineVector(before.getDistinctKnots(), 1);
    // One more place just beside another, to test insertion into a tiny gap.
    places.append(places[2] - 1e-9);
    for (const double x : places) {
      NurbsSurf changed = original;
      // A knot may occur at most as often as the degree, so of the 99 copies asked for a simple
      // knot of a cubic takes two more, and a full one none.
      const int room = std::max(before.degree() - before.getMultiplicityOf(x), 0);
      EXPECT_EQ(insertKnotAt(changed, x, 99, dir), room);
      EXPECT_EQ(changed.knotsOf(dir).getNumCtrlPts(), before.getNumCtrlPts() + room);
      EXPECT_TRUE(HasShapeOf(changed, original)) << x;
    }
  });
}

TEST(NurbsReshape, RemovalUndoesInsertion) {
  forEverySpline([](const NurbsSurf& original, int dir) {
    const knots& before = original.knotsOf(dir);
    // A cyclic spline cannot go below one control point more than its degree, so removal may have
    // to stop above the original count.
    const int leastCount = before.isCyclic() ? before.degree() + 1 : 0;
    const int count = std::max(before.getNumCtrlPts(), leastCount);
    NurbsSurf changed = original;
    ASSERT_TRUE(refineKnots(changed, dir, 2, false));
    // Refining and splitting into Bezier pieces add only knots that the shape does not need, so
    // simplify should find its way back.
    decomposeToBezier(changed, dir);
    EXPECT_TRUE(HasShapeOf(changed, original));

    EXPECT_GT(simplify(changed, 1e-7), 0);
    EXPECT_TRUE(HasShapeOf(changed, original, 1e-7));
    // The copies at the ends of an open range are no inner knots.
    if (before.endCondition() != knots::OpenEnd) {
      EXPECT_EQ(changed.knotsOf(dir).getNumCtrlPts(), count);
    }
  });
}

TEST(NurbsReshape, RemovalHeedsTheToleranceInEveryRow) {
  NurbsSurf surface = randomSpline(knots(3, 3, 0, 1), knots(1, 1, 0, 1), false);
  insertKnotAt(surface, 0.5, 2, kDirU);
  // The second row alone is disturbed. The first row would still allow the removal, but both rows
  // share the knots, so the call must refuse it at 1e-4.
  surface.ctrlPt(2, 1)[0] += 0.01;
  EXPECT_EQ(removeKnotAtIndex(surface, 5, 2, 1e-4), 0);
  // Index 3 is a knot at the start of the clamped range, which stays however large the tolerance.
  EXPECT_EQ(removeKnotAtIndex(surface, 3, 1, 1000), 0);
  EXPECT_EQ(surface.getNumCtrlPtsU(), 6);
  // Three copies are asked for, but the knot 0.5 has just two.
  EXPECT_EQ(removeKnotAtIndex(surface, 5, 3, 1), 2);

  insertKnotAt(surface, 0.5, 1, kDirU);
  CSimpleProgress cancelled(false);
  // Cancelled before the start, so nothing is removed although the tolerance would allow it.
  cancelled.setCancelled(true);
  EXPECT_EQ(simplify(surface, 1, &cancelled), 0);
}

TEST(NurbsReshape, ElevationKeepsTheShapeAndTheSmoothness) {
  forEverySpline([](const NurbsSurf& original, int dir) {
    const knots& before = original.knotsOf(dir);
    for (const bool removeAdded : {true, false}) {
      NurbsSurf changed = original;
      ASSERT_TRUE(elevateDegree(changed, dir, removeAdded));
      const knots& after = changed.knotsOf(dir);
      EXPECT_EQ(after.degree(), before.degree() + 1);
      EXPECT_TRUE(HasShapeOf(changed, original));
      const double x = before.getDistinctKnots()[1];
      // One more copy along with one more degree keeps the smoothness as it was. With clean-up a
      // simple knot of a cubic ends with 2 copies; without it the Bezier split stays and leaves 4.
      const int copies = std::max(before.getMultiplicityOf(x), removeAdded ? 0 : before.degree());
      EXPECT_EQ(after.getMultiplicityOf(x), copies + 1);
    }
  });
}

TEST(NurbsReshape, ReversalAndSwapKeepTheShape) {
  forEverySpline([](const NurbsSurf& whole, int dir) {
    // The part of 0.6 cuts the range at a place that need not be a knot, so reversal has to mirror
    // about the trimmed range and not the whole knot vector.
    for (const double part : {1.0, 0.6}) {
      NurbsSurf original = whole;
      const Interval range(whole.getRange(dir).start, whole.getRange(dir).at(part));
      original.trimRange(dir, range);
      NurbsSurf changed = original;
      changed.reverseDir(dir);
      EXPECT_TRUE(HasShape(changed, [&](double u, double v) {
        (dir == kDirU ? u : v) = range.start + range.end - (dir == kDirU ? u : v);
        return original.pointAt(u, v);
      })) << part;
      changed.reverseDir(dir);
      EXPECT_TRUE(HasShapeOf(changed, original));
      changed.swapUV();
      EXPECT_TRUE(HasShape(changed, [&](double u, double v) { return original.pointAt(v, u); }));
    }
  });
}

// Caps are joined to tubes row by row, so both must have the same layout.
TEST(NurbsReshape, ReversedCircleKeepsItsKnotsAndItsFirstPoint) {
  const NurbsSurf ring = circle(1);
  NurbsSurf reversed = ring;
  reversed.reverseDir(kDirU);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(reversed.uKnots()[i], ring.uKnots()[i]);
    // The index wraps round the ring, so point 0 stays in place and 1 swaps with the last. The
    // comparison is exact.
    EXPECT_EQ(reversed.ctrlPt(i), ring.ctrlPt(-i));
  }
}

TEST(NurbsReshape, OtherKnotsCanMoveTheSeamOrCutAcrossIt) {
  const NurbsSurf ring = circle(2);
  using Values = std::vector<double>;
  // The first vector covers a full turn of 4 from 2.5 to 6.5, which moves the seam; the second
  // covers 3.3 to 4.6 and so runs across the old seam at 4.
  for (const knots& other : {knots::periodic(Values{2.5, 3, 3, 4, 4, 5, 5, 6, 6, 6.5}, 2),
                             knots::clamped(Values{3.3, 4, 4, 4.6}, 2)}) {
    NurbsSurf changed = ring;
    ASSERT_TRUE(refineToKnots(changed, kDirU, other));
    EXPECT_TRUE(HasShape(
        changed, [&](double u, double) { return ring.pointAt(u); }, 1e-12));
  }
}

TEST(NurbsReshape, SinglePointConstraintsFollowAnInsertion) {
  NurbsSurf curve = randomSpline(knots(6, 3, 0, 4), knots(), false);
  const auto hold = [&](int i) {
    // The curve takes ownership of the constraint; the pointer kept here just observes it and
    // stays usable while the curve holds it.
    return static_cast<CIJSingleConstraint*>(
        curve.addConstraint(std::make_unique<CIJSingleConstraint>(
            curve, i, 0, Vector(0, 0, 1), Vector(0, 0, 2), CIJSingleConstraint::inPlane)));
  };
  const auto* early = hold(1);
  const auto* late = hold(5);
  insertKnotAt(curve, 1.5, 2, kDirU);
  EXPECT_EQ(early->i, 1);
  // The two new knots fall before the influence of point 5, which becomes 7, while point 1 comes
  // earlier and keeps its index. The held point still has z = 1.
  EXPECT_EQ(late->i, 7);
  EXPECT_NEAR(curve.getCtrlPt(7)[2], 1, 1e-12);
}

TEST(NurbsReshape, PoleMovesAsOneAndIsTransformedOnce) {
  NurbsSurf fan = randomSpline(knots(2, 2, 0, 1), knots(1, 1, 0, 1), false);
  fan.addBoundaryPosition(uvSouth);
  // The row v = 0 is one pole, so setting one of its control points moves them all.
  fan.setCtrlPt(1, 0, {1, 0, 0});
  EXPECT_EQ(fan.classifyBoundary(kDirU), 1);

  const RotationMatrix quarter(Vector(0, 0, 1), std::numbers::pi / 2);
  ASSERT_TRUE(transformNurbsSurf(&fan, C3DTransformation(quarter, {0, 0, 5}, {})));
  // (1, 0, 0) turns to (0, 1, 0) and is then lifted by 5. Transforming the shared pole once per
  // control point would turn and lift it repeatedly.
  EXPECT_THAT(fan.pointAt(0.8, 0), IsNear({0, 1, 5}));

  NurbsSurf ring = circle(1);
  // The scale on the right acts first: the point at 45° becomes (√2, √2, 0) and is then shifted.
  transform(ring, ON_Xform::Translation({1, 2, 3}) * ON_Xform::Scale(2, 2, 2));
  EXPECT_THAT(ring.pointAt(0.5), IsNear({1 + std::sqrt(2), 2 + std::sqrt(2), 3}));
}

TEST(NurbsReshape, ParametersCanBeMadeLengths) {
  NurbsSurf ball = sphere(3);
  double lengthU = 0;
  double lengthV = 0;
  ASSERT_TRUE(stretchUV(&ball, lengthU, lengthV));
  // The mean of the equator and the two poles.
  EXPECT_THAT(Vector(lengthU, lengthV), IsNear(std::numbers::pi * Vector(2, 3), 1e-5));
  EXPECT_THAT(ball.pointAt(lengthU / 4, lengthV / 2), IsNear({0, 3, 0}));

  const std::array<Point3d, 4> corners{{{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 2}}};
  const auto polyline = ctrlPolygonCurve(*makeNurbsPolyline(corners, false), 0, kAlongU);
  chordLengthKnotsU(*polyline);
  // The legs are 5, 0 and 2 long, so 6 lies halfway along the last one, past the repeated corner.
  EXPECT_THAT(polyline->pointAt(6), IsNear({3, 4, 1}, 1e-6));
  // These knots are meant for five control points and the polyline has four, so they are refused.
  EXPECT_FALSE(setKnotsU(*polyline, knots(4, 1, 0, 1)));
  ASSERT_TRUE(setKnotsU(*polyline));
  // The last leg, 2 long, now takes 1 of the parameter, hence 1 / 2. The length 3 of the direction
  // makes no difference.
  EXPECT_NEAR(inverseSpeedAlong(*polyline, {2.5, 0}, {3, 0}), 0.5, 1e-12);
}

}  // namespace
