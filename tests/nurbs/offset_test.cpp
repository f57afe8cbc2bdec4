#include "kernel/nurbs/construction/offset_curves.h"

#include <gmock/gmock.h>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"

using iTorv::NurbsSurf;

namespace {

// The largest deviation from `radius` of the distance to the z axis, over a fine sampling.
double radialMiss(const CParametricGeometry& curve, double radius) {
  double miss = 0;
  const Interval range = curve.getRange(kDirU);
  for (int k = 0; k <= 400; ++k) {
    const Vector p = curve.pointAt(range.at(k / 400.0));
    miss = std::max(miss, std::abs(std::hypot(p[0], p[1]) - radius));
    miss = std::max(miss, std::abs(p[2]));
  }
  return miss;
}

TEST(OffsetCurve, CircleOffsetSidewaysHasTheOffsetRadius) {
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf circle = test::circle(10);
  const Vector up{0, 0, 1};
  for (const double b : {2.0, -2.0, 0.5, -4.0}) {
    SCOPED_TRACE(b);
    // The tangent runs anticlockwise, so tangent × z points outward.
    const double radius = 10 + b;
    MK::List<double> params;
    CDataPointList points;
    offsetPointsInFrame(circle, 0, b, up, params, points);
    EXPECT_GT(points.count(), 50);
    for (const CDataPoint& point : points) {
      EXPECT_NEAR(std::hypot(point.Point[0], point.Point[1]), radius, 1e-9);
      EXPECT_NEAR(point.Point[2], 0, 1e-12);
    }
    for (const bool reorder : {false, true}) {
      const auto offset = iTorv::offsetCurve(circle, 0, b, up, reorder);
      ASSERT_TRUE(offset);
      EXPECT_TRUE(offset->isClosed());
      if (!reorder) {
        // A cubic through the eight samples of the basis maxima, round to within 1 %, and beyond
        // an offset of 1 smoothed within a tenth of it.
        EXPECT_LT(radialMiss(*offset, radius),
                  0.01 * radius + (std::abs(b) > 1 ? std::abs(b) / 10 : 0));
        continue;
      }
      // On the circle's own knots and weights the offset is a circle again.
      EXPECT_LT(radialMiss(*offset, radius), 1e-9);
      EXPECT_EQ(offset->getNumCtrlPtsU(), circle.getNumCtrlPtsU());
      EXPECT_EQ(offset->getKnotVectorU(), circle.getKnotVectorU());
    }
  }
}

TEST(OffsetCurve, AlongTheDirectionMovesAcrossTheTangent) {
  // A straight line along x, offset by 3 along the part of (0, 1, 1) across it: z = 3 / sqrt 2 and
  // y = 3 / sqrt 2.
  NurbsSurf line(knots(3, 3, 0, 1));
  for (int i = 0; i < 4; ++i) line.setCtrlPt(i, 0, Vector{10.0 * i, 0, 0});
  const auto offset = iTorv::offsetCurve(line, 3, 0, Vector{0.3, 1, 1}, true);
  ASSERT_TRUE(offset);
  for (int k = 0; k <= 10; ++k) {
    const Vector p = offset->pointAt(offset->getRange(kDirU).at(k / 10.0));
    EXPECT_NEAR(p[1], 3 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(p[2], 3 / std::sqrt(2.0), 1e-9);
  }
  EXPECT_EQ(iTorv::offsetCurve(line, 4e-6, -5e-6, Vector{0, 0, 1}, false)->ctrlNet(),
            line.ctrlNet());
}

TEST(OffsetCurve, InnerOffsetBeyondTheRadiusLeavesOutTheCrossedSamples) {
  // A stadium of two half circles of radius 2 joined by lines of length 20: an inner offset of 3
  // only keeps the samples along the straight parts, where the offset runs 1 beyond the axis.
  NurbsSurf polyline(knots(4, 1, 0, 1));
  const double corners[5][2] = {{0, 0}, {20, 0}, {20, 4}, {0, 4}, {0, 0}};
  for (int i = 0; i < 5; ++i) polyline.setCtrlPt(i, 0, Vector{corners[i][0], corners[i][1], 0});
  MK::List<double> params;
  for (int k = 0; k <= 80; ++k) params.Add(k / 80.0);
  CDataPointList points;
  offsetPointsInFrame(polyline, 0, 3, Vector{0, 0, 1}, params, points);
  EXPECT_THAT(points.count(), testing::AllOf(testing::Gt(0), testing::Lt(81)));
  for (const CDataPoint& point : points) {
    // No kept point comes closer to the rectangle than the offset.
    const double x = point.Point[0];
    const double y = point.Point[1];
    const double nearest = std::min({std::abs(y), std::abs(y - 4), std::abs(x), std::abs(x - 20)});
    const bool outside = x < 0 || x > 20 || y < 0 || y > 4;
    EXPECT_TRUE(outside || nearest >= 3 - 1e-9) << x << ", " << y;
  }
}

TEST(OffsetIsoCurve, BoundaryOffsetKeepsTheSurfaceKnots) {
  NurbsSurf patch(knots(5, 3, 0, 1), knots(3, 3, 0, 1));
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 4; ++j) patch.setCtrlPt(i, j, Vector{2.0 * i, 2.0 * j, 0});
  }
  // The plane z = 0 along its side v = 0: outward is -y, the normal is z.
  const auto offset = offsetIsoCurve(patch, kAlongU, 0, 1, 2);
  ASSERT_TRUE(offset);
  EXPECT_EQ(offset->getNumCtrlPtsU(), 6);
  EXPECT_EQ(offset->getKnotVectorU(), patch.getKnotVectorU());
  for (int k = 0; k <= 10; ++k) {
    const Vector p = offset->pointAt(k / 10.0);
    EXPECT_NEAR(p[1], -2, 1e-9);
    EXPECT_NEAR(std::abs(p[2]), 1, 1e-9);
  }
}

}  // namespace
