/*
 * Carries 3-D curves into the uv plane of a surface and checks them by going back: the uv curve is
 * sampled, the samples are put through the surface, and the largest miss from the known shape must
 * stay small. The cylinder and the flat square have simple uv maps, so the expected ends can be
 * worked out by hand. The last test thins point chains without any surface.
 */
#include "kernel/nurbs/on_surface/uv_curve.h"

#include <gmock/gmock.h>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// The cylinder of radius 5 round z from z = 0 to 10: u goes round over [0, 4], v up over [0, 1].
NurbsSurf cylinder() {
  const NurbsSurf ring = test::circle(5);
  NurbsSurf surface(ring.uKnots(), knots(1, 1, 0, 1));
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 2; ++j) {
      // Control points are homogeneous, with the coordinates already multiplied by the weight
      // p[3]. The height must carry the weight too: the upper row stores 10 * p[3], which divides
      // back to z = 10.
      const iTorv::HomPoint p = ring.ctrlPt(i);
      surface.ctrlPt(i, j) = {p[0], p[1], 10.0 * j * p[3], p[3]};
    }
  }
  return surface;
}

// Here x = 20u - 10 and y = 20v - 10, so a point such as (-5, 0) has uv ((-5 + 10) / 20, 10 / 20)
// = (0.25, 0.5).
NurbsSurf plane() {
  NurbsSurf surface(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) surface.setCtrlPt(i, j, Vector{20.0 * i - 10, 20.0 * j - 10, 0});
  }
  return surface;
}

// The uv curve, evaluated on the surface, stays on the 3-D curve.
double farthestOnSurface(const NurbsSurf& uv, const CParametricGeometry& surface,
                         const std::function<double(const Vector&)>& missOf) {
  double miss = 0;
  for (int k = 0; k <= 100; ++k) {
    const Vector p = uv.pointAt(uv.getRange(kDirU).at(k / 100.0));
    miss = std::max(miss, missOf(surface.pointAt(p[0], p[1])));
  }
  return miss;
}

TEST(UVCurve, RingRoundACylinderRunsFromSeamToSeam) {
  const NurbsSurf surface = cylinder();
  NurbsSurf ring = test::circle(5);
  for (int i = 0; i < 8; ++i) ring.ctrlPt(i)[2] = 3 * ring.ctrlPt(i)[3];  // z = 3
  const auto uv = uvCurveOnSurface(ring, surface, 3, 0.001, 0.001);
  ASSERT_TRUE(uv);
  EXPECT_FALSE(uv->uKnots().isCyclic());
  const Vector start = uv->getStartPoint();
  const Vector end = uv->getEndPoint();
  // The seam is both u = 0 and u = 4, so the closed ring opens out in uv. Min and max accept
  // either direction of travel.
  EXPECT_DOUBLE_EQ(std::min(start[0], end[0]), 0);
  EXPECT_DOUBLE_EQ(std::max(start[0], end[0]), 4);
  EXPECT_DOUBLE_EQ(start[1], end[1]);
  EXPECT_NEAR(start[1], 0.3, 1e-6);
  EXPECT_LT(farthestOnSurface(*uv, surface, [](const Vector& p) { return std::abs(p[2] - 3); }),
            1e-3);
}

TEST(UVCurve, ClosedCurveOnAPlaneIsCyclicFromItsFirstPoint) {
  const NurbsSurf surface = plane();
  const NurbsSurf circle = test::circle(4);
  const auto uv = uvCurveOnSurface(circle, surface, 3, 0.001, 0.001);
  ASSERT_TRUE(uv);
  EXPECT_TRUE(uv->uKnots().isCyclic());
  // (4, 0) on the plane over [-10, 10]² is (0.7, 0.5).
  EXPECT_LT(distanceBetween(uv->getStartPoint(), Vector{0.7, 0.5, 0}), 1e-6);
  EXPECT_LT(farthestOnSurface(*uv, surface,
                              [](const Vector& p) { return std::abs(std::hypot(p[0], p[1]) - 4); }),
            2e-3);

  NurbsSurf segment(knots(1, 1, 0, 1));
  segment.setCtrlPt(0, 0, Vector{-5, -5, 0});
  segment.setCtrlPt(1, 0, Vector{5, 0, 0});
  const auto line = uvCurveOnSurface(segment, surface, 3, 0.001, 0.001);
  ASSERT_TRUE(line);
  EXPECT_LT(distanceBetween(line->getStartPoint(), Vector{0.25, 0.25, 0}), 1e-9);
  EXPECT_LT(distanceBetween(line->getEndPoint(), Vector{0.75, 0.5, 0}), 1e-9);
}

TEST(UVCurve, ThinningKeepsBothEndsOfAnOpenChain) {
  CDataPointList points;
  for (int i = 0; i < 10; ++i) points.append(CDataPoint(Vector{double(i), 0, 0}));
  MK::List<int> kept;
  EXPECT_EQ(thinPoints(points, 0.01, kept, false), 2);
  EXPECT_EQ(kept, (MK::List<int>{std::vector<int>{0, 9}}));
  // `kept` still holds 0 and 9 from the call above, so a single point must also empty the list.
  CDataPointList one{CDataPoint(Vector{0, 0, 0})};
  EXPECT_EQ(thinPoints(one, 0.01, kept, false), 0);
  EXPECT_TRUE(kept.empty());
}

}  // namespace
