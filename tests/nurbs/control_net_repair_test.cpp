/*
 * Damages small control nets on purpose and checks what the repair functions make of them. Three
 * of the tests move control points or space them unevenly, then compare the repaired net with the
 * intended one. The last rebuilds a curve from samples and measures how near it passes to them.
 */
#include "kernel/nurbs/reshape/control_net_repair.h"

#include <gmock/gmock.h>

#include "kernel/nurbs/facetting/arc_length.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// The points lie in the plane z = 0.1 x, so a repair that reproduces planes can be held to the
// untouched grid.
NurbsSurf grid(int count) {
  NurbsSurf net(knots(count - 1, 2, 0, 1), knots(count - 1, 2, 0, 1));
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) net.setCtrlPt(i, j, Vector{double(i), double(j), 0.1 * i});
  }
  return net;
}

TEST(ControlNetRepair, HealsSpikesAndJudgesTheDamage) {
  const test::CapturedDiagnostics diagnostics;
  NurbsSurf straight = grid(10);
  EXPECT_FALSE(iTorv::healSpikes(straight, 90));
  EXPECT_EQ(straight.ctrlNet(), grid(10).ctrlNet());
  // The result flips between 10 and 11 spikes among 100 points: it reports the extent of the
  // damage, not whether something was healed.
  for (const int spikes : {10, 11}) {
    NurbsSurf net = grid(10);
    for (int k = 0; k < spikes; ++k) {
      // k = 0 to 7 fills i = 1 to 8 at j = 2, and k = 8 to 10 goes on at i = 1 to 3, j = 6, so no
      // point is raised twice and the border stays untouched.
      const int i = 1 + k % 8;
      const int j = k < 8 ? 2 : 6;
      net.setCtrlPt(i, j, net.getCtrlPt(i, j) + Vector{0, 0, 50});
    }
    EXPECT_EQ(iTorv::healSpikes(net, 30), spikes > 10) << spikes;
    EXPECT_LT(net.getCtrlPt(1, 2)[2], 5);
  }
  NurbsSurf small = grid(3);
  // One spike among nine points is 11 %, enough for true.
  small.setCtrlPt(1, 1, Vector{1, 1, 40});
  EXPECT_TRUE(iTorv::healSpikes(small, 30));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("healed #spikes="));
}

TEST(ControlNetRepair, MembraneKeepsAPlaneAndNeedsAnArea) {
  NurbsSurf net = grid(7);
  const NurbsSurf before = net;
  net.setCtrlPt(3, 3, Vector{3, 3, 9});
  ASSERT_TRUE(iTorv::smoothControlNetRegion(net, 1, 1, 5, 5, 1));
  for (int k = 0; k < 49; ++k) {
    EXPECT_LT(distanceBetween(net.ctrlNet()[k], before.ctrlNet()[k]), 1e-9) << k;
  }
  // The corners (2, 0) and (2, 6) span no width in u.
  EXPECT_FALSE(iTorv::smoothControlNetRegion(net, 2, 0, 2, 6, 1));
}

TEST(ControlNetRepair, EqualizingSpacesARowEvenly) {
  NurbsSurf row(knots(4, 2, 0, 1));
  const double xs[5] = {0, 0.5, 1, 7, 8};
  for (int i = 0; i < 5; ++i) row.setCtrlPt(i, 0, Vector{xs[i], 0, 0});
  iTorv::equalizeControlNet(row, true);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(row.getCtrlPt(i)[0], 2.0 * i, 1e-12);
}

TEST(ControlNetRepair, ResampledCurveRunsThroughItsSamples) {
  NurbsSurf arc(knots(2, 2, 0, 1));
  arc.setCtrlPtXyzW(0, 0, Vector{10, 0, 0}, 1);
  arc.setCtrlPtXyzW(1, 0, Vector{10, 10, 0}, std::sqrt(0.5));
  arc.setCtrlPtXyzW(2, 0, Vector{0, 10, 0}, 1);
  for (const bool uniform : {true, false}) {
    const auto curve = resampleCurveToNurbs(arc, 4, 3, uniform);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->getNumCtrlPtsU(), 5);
    const CArcLengthParametrisation table(arc);
    // The second row is (1 - cos(kπ/4)) / 2, which crowds the samples towards both ends.
    const double fractions[2][5] = {{0, 0.25, 0.5, 0.75, 1},
                                    {0, 0.1464466094, 0.5, 0.8535533906, 1}};
    for (const double f : fractions[uniform ? 0 : 1]) {
      const Vector sample = arc.pointAt(table.getParameter(f));
      double miss = 1e9;
      // On an arc of length 15.7 the 2000 steps average 0.008, fine enough for the 1e-2 bound.
      for (int k = 0; k <= 2000; ++k) {
        miss =
            std::min(miss, distanceBetween(curve->pointAt(k / 2000.0 * curve->getEndU()), sample));
      }
      EXPECT_LT(miss, 1e-2) << f;
    }
  }
}

}  // namespace
