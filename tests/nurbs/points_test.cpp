/*
 * Checks the work done on lists of points around a fit: statistics and the dropping of outliers,
 * the frame that a point set suggests, the spacing of parameters, and the thinning of dense
 * polylines. Subsets refer to points by index, so filters change the indices and not the list.
 * Thinning also answers with indices, and for an open polyline it leaves out the first point,
 * which is implied.
 */
#include <gmock/gmock.h>

#include <numbers>
#include <sstream>

#include "kernel/base/lines.h"
#include "kernel/nurbs/points/deviations.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/points/point_parameters.h"
#include "kernel/nurbs/points/thinning.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

CDataPointList withDeviations(const std::vector<double>& deviations) {
  CDataPointList list;
  // Points keep the square of their deviation, so no curve or surface is needed to try the
  // filters.
  for (const double deviation : deviations) list.emplace_back().dist2 = deviation * deviation;
  return list;
}

TEST(FitPoints, FiltersDropTheOutliersAndNothingOfAPerfectFit) {
  test::CapturedDiagnostics diagnostics;
  const struct {
    std::vector<double> deviations;
    double value;
    OutlierFilter filter;
    std::vector<int> kept;
    double maximum;
  } cases[] = {{{3, 9, 1, 2}, 0, kQuantileFilter, {0, 1, 2, 3}, 9},
               {{3, 9, 1, 2}, 25, kQuantileFilter, {2, 3, 0}, 3},
               {{3, 9, 1, 2}, 1, kSigmaFilter, {0, 2, 3}, 3},
               {{0, 0, 0}, 0, kSigmaFilter, {0, 1, 2}, 0},
               {{4}, 0, kSigmaFilter, {0}, 4}};
  for (const auto& c : cases) {
    CDataPointList list = withDeviations(c.deviations);
    CDataPointSubset points(list);
    std::ostringstream out;
    // The maximum is that of the points kept. For 3, 9, 1, 2 a quarter of the points is one, so 9
    // goes and the rest is left in order of deviation, as 2, 3, 0. The sigma filter keeps the
    // order of the list. Where all deviations are equal, sigma is 0 and the points lie on the
    // limit, yet they must stay.
    EXPECT_EQ(fitStatistics(points, &out, "", c.value, c.filter).maximum, c.maximum);
    EXPECT_THAT(points.indices, ElementsAreArray(c.kept));
  }

  CDataPointList list = withDeviations({3, 9, 1, 2});
  // A share of 0.3 of four points is 1.2 and yields two. A negative share picks from the worst end
  // instead.
  EXPECT_THAT(bestShareSubset(CDataPointSubset(list), 0.3).indices, ElementsAre(2, 3));
  EXPECT_THAT(bestShareSubset(CDataPointSubset(list), -0.25).indices, ElementsAre(1));
  // Of 1, 2, 3, 9 the upper of the two middle values is taken.
  EXPECT_EQ(deviationQuantile(CDataPointSubset(list), 0.5), 3);
}

TEST(FitPoints, TheHistogramCountsAClassLimitWithTheClassBelow) {
  std::ostringstream out;
  printDeviationHistogram(Vector(0, 1, 2), 2, 0.2, out, "#");
  // The deviation 1 lies on the limit between the last two classes and counts in [0.6-1]. Sigma
  // divides by the number of points: sqrt(2 / 3) = 0.816.
  EXPECT_EQ(out.str(),
            "# mean-error=1 sigma=0.816497\n# Histo(3)=[0,2]=[1,1,1]\n# [0-0.2]:1\n# [0.2-0.4]:0\n"
            "# [0.4-0.6]:0\n# [0.6-1]:1\n# [1-infty]:1\n");
}

TEST(FitPoints, TheFrameFollowsTheSpreadAndTheNormals) {
  CDataPointList list;
  for (const double y : {1, 9}) {
    for (const double x : {0, 2})
      list.emplace_back(Vector(x, y, 3), Vector(0, 0), Vector(0, 0, -2));
  }
  const PointSetFrame frame = fitPlaneToPointSet(CDataPointSubset(list));
  EXPECT_LT(distanceBetween(frame.origin, {1, 5, 3}), 1e-12);
  // The points spread 8 along y and 2 along x, so the first axis follows y. The normals point to
  // -z, and y × x = -z gives the second axis its sign.
  EXPECT_LT(distanceBetween(frame.secondAxis, {1, 0, 0}), 1e-12);
  EXPECT_NEAR(frame.u.length(), 8, 1e-12);
  EXPECT_NEAR(frame.v.start, -1, 1e-12);
}

TEST(PointParameters, SpaceTheMiddlePointByTheirKind) {
  const std::pair<ParametrisationKind, double> cases[] = {
      {kUniformParams, 0.5},
      {kChordLengthParams, 0.2},
      {kCentripetalParams, 1 / 3.0},
      // The foot of (1, 0) on (2t - t², 4t²) has 16 t³ = (1 - t)³.
      {kProjectedParams, 1 / (1 + std::cbrt(16.0))}};
  for (const auto& [kind, share] : cases) {
    // The legs are 1 and 4 long, so chord length gives 1 / 5 and centripetal spacing, with roots 1
    // and 2, gives 1 / 3. The shares are stretched to the range from 0 to 2.
    CDataPointList list{CDataPoint({0, 0, 0}), CDataPoint({1, 0, 0}), CDataPoint({1, 4, 0})};
    fitCurveToPoints(CDataPointSubset(list), 2, kind);
    EXPECT_EQ(list[0].uv[0], 0);
    EXPECT_NEAR(list[1].uv[0], 2 * share, 1e-9) << kind;
    EXPECT_EQ(list[2].uv[0], 2);
  }
}

TEST(PointParameters, ATurnLengthensTheStepsThatLeadToIt) {
  CDataPointList list;
  for (const double x : {0, 1, 2}) list.emplace_back(Vector(x, 0, 0));
  list.emplace_back(Vector(2, 1, 0));
  // The path turns by π / 2 at (2, 0). Both unit steps before it grow to about 2.178 and the one
  // after it stays 1. Passing their sum as the range keeps the scale at 1, so the parameters show
  // the steps directly.
  const double turned = 1 + 0.75 * std::numbers::pi / 2;
  fitCurveToPoints(CDataPointSubset(list), 2 * turned + 1, kAngleWeightedParams);
  EXPECT_NEAR(list[1].uv[0], turned, 1e-12);
  EXPECT_NEAR(list[2].uv[0], 2 * turned, 1e-12);
}

TEST(Thinning, KeepsTheCornersOfARectangleWhereverItsOutlineBegins) {
  std::vector<Point3d> outline;
  for (int i = 0; i < 10; ++i) outline.emplace_back(i, 0, 0);
  for (int i = 0; i < 5; ++i) outline.emplace_back(10, i, 0);
  for (int i = 0; i < 15; ++i) outline.push_back(Point3d(10, 5, 0) - outline[i]);
  // The corners are points 0, 10, 15 and 25. An open outline ends at its last point 29, while a
  // closed one needs its corner 0 but not 29.
  EXPECT_THAT(thinPolyline(outline, 0.1, false, false), ElementsAre(10, 15, 25, 29));
  EXPECT_THAT(thinPolyline(outline, 0, false, true), ElementsAre(10, 15, 25, 29));
  EXPECT_THAT(thinPolyline(outline, 0.1, true, false), ElementsAre(0, 10, 15, 25));
  std::ranges::rotate(outline, outline.begin() + 3);
  // Rotated by 3, the corners move to 7, 12, 22 and 27. The new first point lies within a side and
  // must not be kept when the outline is closed.
  EXPECT_THAT(thinPolyline(outline, 0.1, true, true), ElementsAre(7, 12, 22, 27));
}

TEST(Thinning, StaysNearACurvedPolyline) {
  std::vector<Point3d> wave;
  for (int i = 0; i <= 500; ++i) wave.emplace_back(i / 25.0, 3 * std::sin(i / 40.0), i / 100.0);
  for (const bool improve : {false, true}) {
    const std::vector<int> kept = thinPolyline(wave, 0.05, false, improve);
    EXPECT_LT(kept.size(), 50);
    int start = 0;
    for (const int end : kept) {
      for (int i = start; i < end; ++i) {
        // Each dropped point is measured against the segment that replaces its stretch, so the
        // tolerance must hold between kept points and not just at them.
        EXPECT_LT(pointSegmentDistanceSquared(wave[start], wave[end], wave[i]), 0.05 * 0.05);
      }
      start = end;
    }
    // Ending at 500 proves that the segments cover the whole polyline.
    EXPECT_EQ(start, 500);
  }
}

}  // namespace
