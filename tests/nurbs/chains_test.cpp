/*
 * Checks how loose curves are ordered, joined, strung into a composite curve and searched for
 * shared stretches, against results that can be worked out by hand. The reference is a circle of
 * radius 5 over the parameters 0 to 4, one unit per quarter, whose pieces must give it back. The
 * composite tests add their members first and call sortCurves or updateIntervals before asking for
 * points, corners or joints.
 */
#include <gmock/gmock.h>

#include "kernel/nurbs/chains/composite_curve.h"
#include "kernel/nurbs/chains/curve_overlaps.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/construction/joining.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/text/tokens.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"
#include "tests/support/splines.h"

namespace {

using iTorv::NurbsSurf;
using test::IsNear;
using testing::ElementsAre;

std::unique_ptr<NurbsSurf> line(double x0, double y0, double x1, double y1) {
  return makeNurbsLine({x0, y0, 0}, {x1, y1, 0});
}

// The quarters of the circle of radius 5, shuffled, and two of them backwards.
OwnedNurbsList looseQuarters() {
  OwnedNurbsList quarters;
  // Quarter 0 comes first and forwards, so a chain grown from it starts at parameter 0 and can be
  // compared with the circle at equal parameters.
  for (const int i : {0, 2, 3, 1}) {
    quarters.push_back(subCurve(test::circle(5), i, i + 1));
    if (i % 2 == 1) quarters.back()->reverseDir(kDirU);
  }
  return quarters;
}

TEST(OrderCurves, GrowsAtBothEndsAndLeavesOutWhatIsFar) {
  const auto middle = line(1, 0, 2, 0), after = line(3, 0, 2, 0), before = line(0, 0, 1, 0);
  const auto stray = line(9, 9, 8, 8);
  const CParametricGeometry* curves[] = {middle.get(), stray.get(), after.get(), before.get()};
  EXPECT_THAT(orderCurves(curves, 0.1),
              ElementsAre(ChainLink{3, false}, ChainLink{0, false}, ChainLink{2, true}));

  const OwnedNurbsList quarters = looseQuarters();
  const auto joined = joinCurveChain(pointersTo(quarters), 1e-6, false);
  EXPECT_NEAR(joined->approxLength(), 10 * std::numbers::pi, 1e-6);
  EXPECT_EQ(joinCurveChain(std::array{middle.get(), stray.get()}, 0.1, false), nullptr);
}

TEST(CompositeCurve, LooseArcsBecomeTheCircleAlsoReversedTrimmedAndCloned) {
  const NurbsSurf ring = test::circle(5);
  for (const bool inPlace : {false, true}) {
    CCompositeCurve composite;
    for (auto& quarter : looseQuarters()) composite.addCurve(std::move(quarter));
    composite.sortCurves(inPlace, false, false);
    EXPECT_TRUE(test::HasShapeOf(composite, ring));
    EXPECT_THAT(composite.getTangent(1.3), IsNear(ring.getTangent(1.3)));
    EXPECT_TRUE(composite.isClosed());

    // The range runs past the end at 4 and across the seam, which the closed composite allows;
    // 5.25 is the ring's 1.25.
    composite.trimRange(kDirU, {2.5, 5.25});
    EXPECT_EQ(composite.getKnotVectorU(), Vector({2.5, 3, 4, 5, 5.25}));
    EXPECT_TRUE(
        test::HasShape(*composite.clone(), [&](double t, double) { return ring.pointAt(t); }));
    composite.reverseU();
    // Reversing keeps the range and mirrors it, t becoming 2.5 + 5.25 - t, so the breaks 5, 4 and
    // 3 turn into 2.75, 3.75 and 4.75.
    EXPECT_THAT(composite.getBreakParamsU(false), ElementsAre(2.75, 3.75, 4.75));
    EXPECT_THAT(composite.getStartTangent(), IsNear(-ring.getTangent(1.25)));
  }
}

TEST(CompositeCurve, BridgesGapsAndTrimsOverlaps) {
  CCompositeCurve composite;
  composite.addCurve(line(0, 0, 5, 0));
  composite.addCurve(line(4, 12, 4, 8));
  composite.addCurve(line(4, -1, 4, 4));
  composite.sortCurves(false, false, false);
  EXPECT_EQ(composite.getJoinStatistics().gapAlongTangent.value, 4);
  EXPECT_EQ(composite.getJoinStatistics().degrees.parameter, 1);

  composite.sortCurves(false, true, true);
  ASSERT_EQ(composite.getNumCurves(), 4);
  // The horizontal line and the one from (4, -1) are cut where they cross, at (4, 0), and a fourth
  // member fills the gap from (4, 4) to (4, 8): 4 + 4 + 4 + 4 = 16. The one corner is at 0.8
  // because the first line keeps 4 of its 5 units.
  EXPECT_NEAR(composite.approxLength(), 16, 1e-9);
  for (int join = 0; join < 3; ++join) {
    EXPECT_THAT(composite.getJoinPoints(join)[0], IsNear(composite.getJoinPoints(join)[1], 1e-9));
  }
  EXPECT_THAT(composite.getCornerParams(10), ElementsAre(testing::DoubleNear(0.8, 1e-9)));
}

TEST(CompositeCurve, FindsTheCornersOfARectangleThoughTheyAreAlike) {
  test::CapturedDiagnostics diagnostics;
  const double x[] = {0, 2, 4, 4, 0, 0}, y[] = {0, 0, 0, 3, 3, 0};
  CCompositeCurve outline;
  for (int i = 0; i < 5; ++i) outline.addCurve(line(x[i], y[i], x[i + 1], y[i + 1]));
  outline.updateIntervals();
  EXPECT_THAT(outline.getFourCorners(), ElementsAre(2, 3, 4, 5));
  EXPECT_TRUE(outline.startAtNearestCurve({5, 4, 0}));
  // Sides 2 and 3 are equally near, as both meet in (4, 3); the outline now starts with side 3,
  // the top one. The straight joint (2, 0) moves to 3 and so drops out of the list.
  EXPECT_THAT(outline.getFourCorners(), ElementsAre(1, 2, 4, 5));
}

TEST(CompositeCurve, ItsTextFindsTheMembersAgainAndGarbageFails) {
  test::CapturedDiagnostics diagnostics;
  const OwnedNurbsList quarters = looseQuarters();
  CGeoRef registry;
  CCompositeCurve written;
  for (const auto& quarter : quarters) {
    registry.add(quarter.get());
    written.addCurve(quarter.get());
  }
  written.sortCurves(false, false, false);
  std::stringstream text;
  ASSERT_TRUE(written.write(text));
  ASSERT_EQ(readWord(text), "CompositeCurve");

  const std::string rest = text.str().substr(text.tellg());
  CCompositeCurve read;
  ASSERT_TRUE(read.readText(text, registry));
  read.sortCurves(false, false, false);
  EXPECT_TRUE(test::HasShapeOf(read, written));

  std::vector<std::string> garbage{
      std::string(rest).replace(rest.find("End\n4"), 5, "End\n2000000000")};
  // Cuts the text at each length from empty upwards; the prefix that lacks just the last character
  // is left out, so its outcome is not tested.
  for (std::size_t size = 0; size + 1 < rest.size(); ++size)
    garbage.push_back(rest.substr(0, size));
  for (const std::string& faulty : garbage) {
    std::istringstream in(faulty);
    EXPECT_FALSE(CCompositeCurve().readText(in, registry)) << faulty;
  }
}

TEST(CurveOverlaps, SharedStretchesAreFoundFromEndToEnd) {
  const NurbsSurf ring = test::circle(5);
  for (const double lift : {0.0, 0.005}) {
    for (const bool opposite : {false, true}) {
      const auto other = subCurve(ring, 1.2, 3.5);
      mapCtrlPts(*other, [&](const Point3d& p) { return p + Point3d(0, 0, lift); });
      if (opposite) other->reverseU();
      const CurveOverlaps found =
          findCurveOverlaps(*subCurve(ring, 0, 2.5), *other, 0.01, false, 20);
      ASSERT_EQ(found.regions.size(), 1);
      EXPECT_EQ(found.opposite, opposite);
      EXPECT_TRUE(rangesMatch(found.regions[0].onA, {1.2, 2.5}, 1e-3));
      // The reversed copy has its parameters mirrored, t becoming 1.2 + 3.5 - t, so the shared 1.2
      // to 2.5 turns into 2.2 to 3.5 on it.
      EXPECT_TRUE(rangesMatch(found.regions[0].onB,
                              opposite ? Interval(2.2, 3.5) : Interval(1.2, 2.5), 1e-3));
    }
  }
  const CurveOverlaps whole = findCurveOverlaps(ring, ring, 0.01, false, 20);
  ASSERT_EQ(whole.regions.size(), 1);
  EXPECT_EQ(whole.regions[0].onA, Interval(0, 4));
}

TEST(CurveOverlaps, EachCrossingIsOneExactPoint) {
  const NurbsSurf ring = test::circle(5);
  // At y = 0 one crossing falls on the ring's seam, where 0 and 4 are the same point, and must
  // still count once; at y = 3 the crossings are at x = -4 and x = 4.
  for (const double y : {0, 3}) {
    for (const bool pointsOnly : {false, true}) {
      const auto chord = line(-10, y, 10, y);
      const CurveOverlaps found = findCurveOverlaps(*chord, ring, 0.01, pointsOnly, 50);
      ASSERT_EQ(found.regions.size(), 2) << y;
      const double x = std::sqrt(25 - y * y);
      EXPECT_THAT(chord->pointAt(found.regions[0].onA.end), IsNear({-x, y, 0}, 1e-9));
      EXPECT_THAT(ring.pointAt(found.regions[1].onB.start), IsNear({x, y, 0}, 1e-9));
    }
  }
  const auto beside = line(-10, 6, 10, 6);
  EXPECT_TRUE(findCurveOverlaps(*beside, ring, 0.01, false, 50).regions.empty());
  double onLine = 0.9, onRing = 3.8;
  // The result is false because the gap of 1 exceeds 0.1, yet both start guesses are refined in
  // place to the nearest pair, (0, 6) and (0, 5).
  EXPECT_FALSE(closestCurvePoints(*beside, ring, onLine, onRing, 0.1));
  EXPECT_THAT(Vector(onLine, onRing), IsNear({0.5, 1}, 1e-6));
}

}  // namespace
