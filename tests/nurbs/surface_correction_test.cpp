/*
 * Bends a flat patch onto scattered points of known height and checks how far it misses them.
 * pointsOver() makes the points, flatPatch() the surface and options() the common settings; rbf3()
 * runs the whole correction, while buildSurfaceRBF(), interpolGrid() and interpolateShapeSet() are
 * also called directly. The calls work on the surface in place and store parameters in the points,
 * so a test that corrects twice starts again with new points and a new patch. A degree that is
 * still 1 afterwards shows that the patch was left alone.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "kernel/base/progress.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/shapes/planes.h"
#include "tests/support/captured_diagnostics.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kTol = 0.01;

double bowl(double x, double y) { return (x * x + y * y) / 50; }
// Rises to 5 in the middle and has practically vanished at the corners, where it is 5 * exp(-10),
// about 0.0002.
double bump(double x, double y) { return 5 * std::exp(-(x * x + y * y) / 20); }

// Seeded points over [-10, 10]² at the heights of `height`.
CDataPointList pointsOver(double (*height)(double, double), int count) {
  // The fixed seed gives the same points on each call, so two lists of equal count and height
  // function agree.
  std::mt19937 random(42);
  std::uniform_real_distribution<double> coordinate(-10, 10);
  CDataPointList points;
  for (int k = 0; k < count; ++k) {
    // x is drawn before y because declarators are evaluated in order; two draws written as
    // arguments of one call would have no fixed order.
    const double x = coordinate(random), y = coordinate(random);
    points.append(CDataPoint(Vector(x, y, height(x, y))));
  }
  return points;
}

// The bilinear patch z = 0 a little larger than the points.
std::unique_ptr<NurbsSurf> flatPatch() {
  return parallelogramSurface({0, 0, 0}, {12, 0, 0}, {0, 12, 0});
}

SurfaceCorrectionOptions options(int count) {
  SurfaceCorrectionOptions chosen;
  chosen.nTarget = count;
  chosen.skipFlagged = true;
  chosen.assignParams = true;
  chosen.sampleDistance = kTol;
  chosen.abortOnLargeError = true;
  return chosen;
}

// Cancels at the first step it is told of.
class CancelOnStep : public CSimpleProgress {
 public:
  CancelOnStep() : CSimpleProgress(false) {}
  int step(int) override {
    setCancelled(true);
    return 0;
  }
};

TEST(SurfaceCorrection, PlaneIsDrawnOntoTheBowlWithinTolerance) {
  CDataPointList points = pointsOver(bowl, 300);
  CDataPointSubset all(points);
  const auto surface = flatPatch();
  ASSERT_TRUE(rbf3(*surface, kTol, all, options(points.count())));
  EXPECT_GE(surface->getDegreeU(), 3);
  EXPECT_GE(surface->getDegreeV(), 3);
  // Points may drop out of the subset during the correction, so the loop below would prove little
  // without a lower bound on those left.
  ASSERT_GE(all.count(), 250);
  for (const CDataPoint& point : all.points()) {
    const Vector on = surface->pointAt(point.uv[0], point.uv[1]);
    // Compares with the bowl at the place the surface really reaches, then with the point itself,
    // so a foot that has slid sideways along the bowl is noticed too.
    EXPECT_NEAR(on[2], bowl(on[0], on[1]), kTol);
    EXPECT_LT((on - point.Point).norm(), kTol);
  }
}

TEST(SurfaceCorrection, OneStepThatMissesTheBumpOrIsCancelledFails) {
  CDataPointList points = pointsOver(bump, 300);
  CDataPointSubset all(points);
  auto chosen = options(points.count());
  chosen.singleStep = true;
  chosen.abortOnLargeError = false;
  // A single step cannot bring a bump of height 5 within 0.01, and large errors no longer abort,
  // so the failure comes from the tolerance that was missed.
  EXPECT_FALSE(rbf3(*flatPatch(), kTol, all, chosen));

  CDataPointList again = pointsOver(bump, 300);
  CDataPointSubset allAgain(again);
  CancelOnStep progress;
  chosen.progress = &progress;
  // The tolerance of 10 exceeds the bump's height of 5, so the distance cannot be what fails here;
  // only the cancellation is left.
  EXPECT_FALSE(rbf3(*flatPatch(), 10, allAgain, chosen));
}

TEST(SurfaceCorrection, PointsTooFarFromTheSurfaceAreRefused) {
  for (const bool abort : {true, false}) {
    CDataPointList points = pointsOver([](double, double) { return 0.0; }, 50);
    // One point at 5.51 above the patch, while the other 49 lie exactly on it.
    points[7].Point[2] = 551 * kTol;
    CDataPointSubset all(points);
    auto chosen = options(points.count());
    chosen.abortOnLargeError = abort;
    const auto surface = flatPatch();
    const test::CapturedDiagnostics diagnostics;
    const bool done = rbf3(*surface, kTol, all, chosen);
    // The message must appear with the abort and be absent without it. The second result is left
    // open, since only the refusal is fixed here.
    EXPECT_EQ(diagnostics.text().find("rbf3::error too large") != std::string::npos, abort);
    if (abort) {
      EXPECT_FALSE(done);
      EXPECT_EQ(surface->getDegreeU(), 1) << "the surface is left as it was";
    }
  }
}

TEST(SurfaceCorrection, TooFewPointsLeaveTheSurfaceAlone) {
  CDataPointList points = pointsOver(bowl, 2);
  CDataPointSubset all(points);
  const auto surface = flatPatch();
  // Two points are no failure: the call reports success and changes nothing.
  EXPECT_TRUE(rbf3(*surface, kTol, all, options(2)));
  EXPECT_EQ(surface->getDegreeU(), 1);
}

TEST(SurfaceCorrection, PointsOnTheSurfaceEndTheGridAtOnce) {
  CDataPointList points = pointsOver([](double, double) { return 0.0; }, 30);
  CDataPointSubset all(points);
  const auto surface = flatPatch();
  // The field is built from the surface as it stands, so it has to come before interpolGrid()
  // changes that surface.
  auto field = buildSurfaceRBF(*surface, all, options(30));
  ASSERT_TRUE(field);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_TRUE(interpolGrid(*surface, field.get(), kTol, all, nullptr));
  // Even with nothing to correct, the patch is raised from degree 1 to a cubic.
  EXPECT_EQ(surface->getDegreeU(), 3);
  EXPECT_EQ(surface->getDegreeV(), 3);
  EXPECT_EQ(diagnostics.text(), "");
  EXPECT_FALSE(interpolGrid(*surface, nullptr, kTol, all, nullptr));
}

// A bump over the middle 2 × 2 mm of the 24 mm patch: the quadratic part of a cubic field through
// it falls far below the bump towards the patch's corners.
TEST(SurfaceCorrection, AFieldThatSwingsOutIsBuiltAgainOnceWithTheThinPlateKernel) {
  // The negative threshold keeps the cubic field with its quadratic part, degree 2; the threshold
  // of 2 is exceeded and leads to the rebuilt field with a linear part, degree 1.
  for (const double threshold : {-1.0, 2.0}) {
    CDataPointList points;
    for (int k = 0; k < 25; ++k) {
      // A 5 × 5 grid with step 0.5: k / 5 is an integer division and gives the row, so k = 7 lands
      // on x = 0, y = -0.5.
      const double x = k % 5 / 2.0 - 1, y = k / 5 / 2.0 - 1;
      points.append(CDataPoint(Vector(x, y, std::exp(-(x * x + y * y)))));
    }
    CDataPointSubset all(points);
    SurfaceRbfOptions chosen;
    chosen.kernelType = iPolScatteredDataRBF::kCubic;
    chosen.assignParams = true;
    chosen.harmonicThreshold = threshold;
    const auto field = buildSurfaceRBF(*flatPatch(), all, chosen);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getPolynomialDegree(), threshold > 0 ? 1 : 2) << threshold;
    EXPECT_NEAR(field->evaluate(Point3d(0, 0, 0))[2], 1, 1e-6) << "either passes through them";
  }
}

TEST(SurfaceCorrection, ShapeSetCorrectsTheSurfaceForTheSharedPoints) {
  CDataPointList points = pointsOver(bowl, 200);
  CDataPointSubset shape(points);
  CDataPointSubset test(points);
  // Leaves the second hundred points to judge by, which are also in the shape set.
  test.indices.erase(test.indices.begin(), test.indices.begin() + 100);
  const auto surface = flatPatch();
  auto chosen = options(points.count());
  chosen.sampleDistance = 0.5;
  ASSERT_TRUE(interpolateShapeSet(*surface, kTol, shape, test, chosen));
  // The height is compared at the x and y the surface gives, so it does not matter where the
  // parameters (0.5, 0.5) lie on the patch.
  const Vector on = surface->pointAt(0.5, 0.5);
  EXPECT_NEAR(on[2], bowl(on[0], on[1]), 2 * kTol);

  // Sets that share no point leave nothing to judge the surface by.
  CDataPointSubset first(points), second(points);
  // The first set keeps the first hundred indices and the second the remaining hundred, so they
  // have none in common.
  first.indices.resize(100);
  second.indices.erase(second.indices.begin(), second.indices.begin() + 100);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_FALSE(interpolateShapeSet(*flatPatch(), kTol, first, second, chosen));
  EXPECT_NE(diagnostics.text().find("oops, testSet and shapeSet have nothing common."),
            std::string::npos);
}

}  // namespace
