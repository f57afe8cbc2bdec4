/*
 * Rebuilds curves and surfaces from pieces, boundary curves or merged knot vectors and checks that
 * their shape survives. Several tests keep the originals untouched, hand altered copies to the
 * kernel and compare points or iso-curves with the originals afterwards. Input that cannot work,
 * such as too few parameters or sides that form no loop, is expected to be refused with a false or
 * null result.
 */
#include <gmock/gmock.h>

#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/construction/curve_loops.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/joining.h"
#include "kernel/nurbs/construction/knot_merge.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;
using test::HasShape;
using test::HasShapeOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

knots clampedAt(std::vector<double> breaks, int degree) { return knots::clamped(breaks, degree); }
knots periodicAt(std::vector<double> breaks, int degree) { return knots::periodic(breaks, degree); }

TEST(KnotMerge, GivesOneKnotVectorAndKeepsTheShapes) {
  // The first pair differs in degree and range. The periodic pair differs in where the seam is
  // listed twice, at 0 in one vector and at 4 in the other.
  const std::pair<knots, knots> cases[] = {
      {clampedAt({0, 0.3, 1}, 2), clampedAt({2, 3.5, 3.5, 5}, 3)},
      {periodicAt({0, 0, 1, 2, 3, 4}, 2), periodicAt({0, 0.5, 2, 2.5, 4, 4}, 2)}};
  for (const auto& [first, second] : cases) {
    const std::array originals{test::randomSpline(first), test::randomSpline(second)};
    auto merged = originals;
    ASSERT_TRUE(mergeKnotsU(std::array{&merged[0], &merged[1]}, KnotMerge::kClassic));
    for (const int i : {0, 1}) {
      // Only on truly equal knots does the shape survive this exchange.
      ASSERT_TRUE(merged[i].replaceKnots(kDirU, merged[1 - i].uKnots()));
      EXPECT_TRUE(HasShape(merged[i], [&](double u, double) {
        // A fraction of the merged range is looked up at the same fraction of the original one,
        // which takes the merged range to start at 0; for an original from 2 to 5, halfway is 3.5.
        return originals[i].pointAt(originals[i].getRange(kDirU).at(u / merged[i].getEndU()));
      }));
    }
  }
  NurbsSurf open = test::randomSpline(cases[0].first);
  NurbsSurf closed = test::circle(1);
  EXPECT_FALSE(mergeKnotPair(open, closed));
}

TEST(KnotMerge, EveryModeLeavesOneCountOfControlPoints) {
  const knots rich = clampedAt({0, 0.2, 0.4, 0.6, 1}, 3);
  const knots poor = clampedAt({0, 0.5, 1}, 2);
  for (const auto mode : {KnotMerge::kClassic, KnotMerge::kPairwise, KnotMerge::kAdopt}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // To keep all three shapes, a common cubic must hold 0.2, 0.4 and 0.6 once, 0.3 twice, and 0.5
    // twice after the quadratic is raised, which makes at least 7 + 4 = 11 control points.
    const std::array originals{test::randomSpline(rich), test::randomSpline(poor),
                               test::randomSpline(clampedAt({0, 0.3, 0.3, 1}, 3))};
    auto merged = originals;
    ASSERT_TRUE(mergeKnotsU(std::array{&merged[0], &merged[1], &merged[2]}, mode));
    EXPECT_EQ(merged[1].getNumCtrlPtsU(), merged[0].getNumCtrlPtsU());
    EXPECT_EQ(merged[2].getNumCtrlPtsU(), merged[0].getNumCtrlPtsU());
    // Adopting knots moves the shape; merging them does not.
    if (mode == KnotMerge::kAdopt) continue;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasShapeOf(merged[i], originals[i]));
  }

  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf quadratic = test::randomSpline(poor);
  std::array curves{quadratic, test::randomSpline(rich)};
  // mergeKnotsU takes mixed degrees in kClassic mode, but classicKnotMerge called directly wants
  // them equal; it refuses 2 and 3 and leaves the curve's shape as it was.
  EXPECT_FALSE(classicKnotMerge(std::array{&curves[0], &curves[1]}, kDirU));
  EXPECT_THAT(diagnostics.text(), HasSubstr("u-degrees are not homogen"));
  EXPECT_TRUE(HasShapeOf(curves[0], quadratic));
}

TEST(Joining, OnlyTangentsThatAgreeCarryTheSpeedAcrossAJoint) {
  const auto first = makeNurbsLine({0, 0, 0}, {2, 0, 0});
  const auto onwards = makeNurbsLine({2, 0, 0}, {3, 0, 0});
  const auto back = makeNurbsLine({2, 0, 0}, {1, 0, 0});
  onwards->rescale(kDirU, 5, 6);
  back->rescale(kDirU, 5, 6);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_TRUE(makeC1Joint(*first, *onwards));
  // The first line covers 2 units of length per unit of parameter, so the second, 1 long, gets an
  // interval of 0.5 from the end of the first.
  EXPECT_TRUE(rangesMatch(onwards->getRange(kDirU), {1, 1.5}, 1e-12));
  EXPECT_FALSE(makeC1Joint(*first, *back));
  // On failure the line is still moved to start at 1, but its interval keeps the length 1.
  EXPECT_TRUE(rangesMatch(back->getRange(kDirU), {1, 2}, 1e-12));
}

TEST(Loft, ControlNetGoesThroughTheCurvesAndIsRationalOnlyWithThem) {
  OwnedNurbsList curves;
  for (const double z : {0.0, 1.0, 3.0}) {
    curves.push_back(
        std::make_unique<NurbsSurf>(test::randomSpline(clampedAt({0, 0.4, 1}, 2), knots(), false)));
    curves.back()->rescale(kDirU, 0, 1);
    mapCtrlPts(*curves.back(), [z](const Point3d& p) { return p + Vec3d(0, 0, 10 * z); });
  }
  const Vector params{0.0, 0.25, 1.0};
  // Degree 2 on a single span gives three control points across, one for each curve and parameter.
  const knots across = knots::clamped(std::array{0.0, 1.0}, 2);
  for (const bool rational : {false, true}) {
    // The control points are homogeneous, so this triples one weight and leaves the point in
    // place. The curve itself changes, and the surface is compared with the changed one.
    if (rational) curves[1]->ctrlPt(2) *= 3;
    const auto surface = interpolateCurvesSparse(pointersTo(curves), params, across);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->rational(), rational);
    for (int j = 0; j < 3; ++j) {
      EXPECT_TRUE(HasShapeOf(*extractIsoCurve(*surface, params[j], kAlongU), *curves[j], 1e-9));
    }
  }
  EXPECT_FALSE(interpolateCurvesSparse(pointersTo(curves), {0.0, 1.0}, across));
}

TEST(Joining, PiecesOfACurveGiveItBackWhateverTheirDirectionDegreeAndWeights) {
  const NurbsSurf whole = test::randomSpline(clampedAt({0, 1, 2, 4}, 2));
  const auto head = subCurve(whole, 0, 1.5);
  const auto tail = subCurve(whole, 1.5, 4);
  tail->reverseDir(kDirU);
  elevateDegree(*tail, kDirU);
  // A common factor on the homogeneous points cancels out, so the weights change while the shape
  // does not.
  for (int i = 0; i < tail->getNumCtrlPtsU(); ++i) tail->ctrlPt(i) *= 3;
  EXPECT_TRUE(
      HasShapeOf(*joinCurves(std::array{head.get(), tail.get()}, std::array{1, -1}), whole));

  const test::CapturedDiagnostics diagnostics;
  tail->rescale(kDirU, 7, 8);
  // No orientations are passed, although the tail still runs backwards and now lies on 7 to 8. The
  // joint has to land at 1.5, the end of the head, and a multiplicity below 3 in this cubic means
  // that more than mere continuity holds there.
  const auto smooth = joinCurves(std::array{head.get(), tail.get()}, {}, {true, true});
  EXPECT_TRUE(HasShapeOf(*smooth, whole, 1e-6));
  EXPECT_LT(smooth->uKnots().getMultiplicityOf(1.5), 3);
}

TEST(Joining, SurfacesThatRunOppositeWaysKeepTheirShape) {
  const NurbsSurf whole = test::randomSpline(knots(4, 3, 0, 2), clampedAt({0, 0.2, 1}, 3));
  const auto first = subCurve(whole, 0, 0.7);
  const auto second = subCurve(whole, 0.7, 2);
  second->reverseDir(kDirV);
  // After the swap the edge at u = 0.7 is where v starts on second, which is why its south side
  // meets the east side of first.
  second->swapUV();
  const SurfaceJoint joint = forceRemove(*first, uvEast, *second, uvSouth, 3, false);
  EXPECT_TRUE(HasShapeOf(*joint.surface, whole, 1e-8));
  EXPECT_EQ(joint.surface->getNumCtrlPtsU(), whole.getNumCtrlPtsU());
  EXPECT_THAT(joint.log, ElementsAre(Etrafo::kSeparator, Etrafo::kReverseV, Etrafo::kSwapUV));

  // Sides that already meet as u's end and start need no turn, and the whole comes back as it was.
  const auto head = subCurve(whole, 0, 1.2);
  const auto tail = subCurve(whole, 1.2, 2);
  const auto plain = joinSurfacesAtBoundary(*head, uvEast, *tail, uvWest);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(HasShapeOf(*plain, whole, 1e-8));
  EXPECT_THAT(forceRemove(*head, uvEast, *tail, uvWest, 0, false).log,
              ElementsAre(Etrafo::kSeparator));
}

TEST(Loft, PassesThroughEverySection) {
  for (const bool closed : {false, true}) {
    OwnedNurbsList sections;
    // The angle 2.0 comes twice, so two sections coincide, and the section at 3.0 is an arc among
    // straight lines.
    for (const double angle : {0.0, 0.7, 2.0, 2.0, 3.0, 4.1, 5.3}) {
      const Vector out(10 * std::cos(angle), 10 * std::sin(angle), 0);
      sections.push_back(angle == 3 ? circularArc(out, 1.2 * out + Vector(0, 0, 2), 1.2 * out)
                                    : makeNurbsLine(out, out + Vector(0, 0, 3)));
    }
    OwnedNurbsList given = copiesOf(pointersTo(sections));
    // The open loft has to turn this copy back, since it is compared with the section as it was
    // before the reversal.
    if (!closed) given[1]->reverseDir(kDirU);
    Vector params;
    const auto loft = interpolCurves(pointersTo(given), {.closed = closed}, &params);
    ASSERT_TRUE(loft);
    EXPECT_EQ(params[0], loft->getStartV());
    EXPECT_TRUE(std::ranges::is_sorted(params));
    for (int i = 0; i < params.size(); ++i) {
      EXPECT_TRUE(HasShapeOf(*extractIsoCurve(*loft, params[i], kAlongU), *sections[i], 1e-6));
    }
  }
}

TEST(CurveLoops, AnOpenChainIsFoundFromItsMiddle) {
  OwnedNurbsList pieces;
  for (const auto& [from, to] : {std::pair{2, 3}, {0, 1}, {4, 3}, {2, 1}}) {
    pieces.push_back(makeNurbsLine(Vector(from, 0, 0), Vector(to, 0, 0)));
  }
  const CurveChain chain = orderCurveLoop(pointersTo(pieces), 0.1);
  EXPECT_TRUE(chain.complete);
  EXPECT_THAT(chain.indices, ElementsAre(1, 3, 0, 2));
  // The orientations follow the chain, not the input: from x = 0 to 4 it takes piece 1 forwards, 3
  // backwards, 0 forwards and 2 backwards.
  EXPECT_THAT(chain.orientations, ElementsAre(1, -1, 1, -1));
}

TEST(CoonsPatch, HasItsCurvesForSidesAndAPoleWhenThereAreThree) {
  const Vector a(100, 0, 0), b(104, 0, 0), c(104, 4, 0), d(100, 4, 1);
  OwnedNurbsList sides;
  sides.push_back(circularArc(a, b, {102, 3, 0}));
  sides.push_back(makeQuadraticCurve(a, {99, 2, 2}, d));
  sides.push_back(makeNurbsLine(c, b));
  sides.push_back(makeNurbsLine(c, d));
  const OwnedNurbsList given = copiesOf(pointersTo(sides));
  std::array<int, 4> order{};
  const auto patch = coonsPatchFromCurves(pointersTo(given), 1, 1, &order);
  ASSERT_TRUE(patch);
  // The order is that of the loop from a to b to c to d and back, whichever way each curve runs.
  EXPECT_THAT(order, ElementsAre(0, 2, 3, 1));
  EXPECT_TRUE(HasShapeOf(*getBoundaryIsoCurve(*patch, uvSouth), *sides[0]));
  EXPECT_TRUE(HasShapeOf(*getBoundaryIsoCurve(*patch, uvWest), *sides[1]));
  EXPECT_LT(distanceBetween(patch->pointAt(0.5, 0.5), {102, 2, 0.5}), 1);

  sides.pop_back();
  sides[1] = makeNurbsLine(a, c);
  EXPECT_EQ(coonsPatchFromCurves(pointersTo(sides), 1, 1, &order)->boundaryPositions().count(), 1);
  EXPECT_THAT(order, ElementsAre(0, 2, 1, -1));

  const test::CapturedDiagnostics diagnostics;
  sides[1] = makeNurbsLine({0, 0, 0}, {5, 0, 0});
  EXPECT_FALSE(coonsPatchFromCurves(pointersTo(sides)));
  EXPECT_THAT(diagnostics.text(), HasSubstr("orderCurveLoopsfailed"));
}

TEST(IsoCurves, AreExactAndKeepTheConstraintsOfTheirSide) {
  NurbsSurf surface = test::randomSpline(periodicAt({0, 1, 2, 3, 5}, 3), knots(4, 2, 0, 1));
  EXPECT_TRUE(HasShape(*extractIsoCurve(surface, 4.5, kAlongV),
                       [&](double t, double) { return surface.pointAt(4.5, t); }));
  // The north side is returned running against u, so t = 0 lies at u = 5.
  EXPECT_TRUE(HasShape(*getBoundaryCurve(surface, uvNorth),
                       [&](double t, double) { return surface.pointAt(5 - 5 * t, 1); }));
  for (const int j : {1, 4}) {
    auto held = std::make_unique<CIJSingleConstraint>();
    // The constraint on the last row, j = 4, gets i = 2 and is the one looked for on the north
    // curve; the one at j = 1 gets i = 0.
    held->i = j / 2;
    held->j = j;
    surface.addConstraint(std::move(held));
  }
  const auto north = getBoundaryIsoCurve(surface, uvNorth);
  ASSERT_EQ(north->constraints().size(), 2u);
  EXPECT_EQ(dynamic_cast<CIJSingleConstraint&>(*north->constraints()[1]).i, 2);
}

TEST(IsoCurves, EachSideIsOffsetOutwardsFromItself) {
  const auto plane = planeSurface({0, 0, 0}, {0, 0, 1}, 5);
  elevateDegree(*plane, kDirU);
  elevateDegree(*plane, kDirV);
  const struct {
    BoundaryPosition side;
    Vector outwards;
  } cases[] = {
      {uvSouth, {0, -1, 0}}, {uvNorth, {0, 1, 0}}, {uvWest, {-1, 0, 0}}, {uvEast, {1, 0, 0}}};
  for (const auto& [side, outwards] : cases) {
    SCOPED_TRACE(side);
    const auto offset = surfaceAtBoundary(*plane, side, 1, 2);
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->getNumCtrlPtsU(), 3);
    for (int k = 0; k <= 10; ++k) {
      const Vector point = offset->pointAt(offset->getRange(kDirU).at(k / 10.0));
      // The sides lie 5 from the centre; the argument 2 moves the strip outwards to 7, and the
      // argument 1 lifts it to z = 1.
      EXPECT_NEAR(dot(point, outwards), 7, 1e-9);
      EXPECT_NEAR(point[2], 1, 1e-9);
    }
  }
  EXPECT_FALSE(surfaceAtBoundary(*plane, undefinedPosition, 1, 2));
}

TEST(IsoCurves, SnappingMovesOnlyTheNearestSide) {
  const auto plane = planeSurface({0, 0, 0}, {0, 0, 1}, 5);
  // The east side runs along v and has to be quadratic to take the shape of the target, which
  // rises to z = 1 in the middle; u can stay linear.
  elevateDegree(*plane, kDirV);
  const auto target = makeQuadraticCurve({5, -5, 0}, {5, 0, 2}, {5, 5, 0});
  ASSERT_TRUE(snapBoundaryToCurve(*plane, *target));
  EXPECT_TRUE(HasShapeOf(*getBoundaryIsoCurve(*plane, uvEast), *target, 1e-6));
  EXPECT_NEAR(plane->pointAt(0, 0.5)[2], 0, 1e-12);
}

TEST(Clamping, KeepsCyclicTrimmedAndReversedShapes) {
  NurbsSurf surface = test::randomSpline(periodicAt({0, 1, 2, 3, 5}, 3), knots(5, 2, 0, 1));
  const auto unwrapped = unwrapCyclicKnots(surface);
  EXPECT_EQ(unwrapped->uKnots().endCondition(), knots::OpenEnd);
  EXPECT_TRUE(HasShapeOf(*unwrapped, surface));

  surface.trimRange(kDirV, {0.1, 0.5});
  surface.reverseU();
  const auto clamped = makeAcisCompliant(&surface);
  EXPECT_TRUE(HasShapeOf(*clamped, surface));
  // Clamped knots put the corner control point on the surface. The index -1 counts from the end,
  // so this is the corner at the trimmed end v = 0.5.
  EXPECT_LT(distanceBetween(clamped->getCtrlPt(0, -1), surface.pointAt(0, 0.5)), 1e-12);
}

}  // namespace
