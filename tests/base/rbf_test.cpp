/*
 * Builds scattered-data interpolants of known vector fields and evaluates them at, between and
 * beyond their centres. Each one is set up in the same order: choose the kernel, add the points,
 * compute, then evaluate. The centres fill a cube, a sphere or a tilted plane, because flat or
 * coincident centres leave the linear part or the whole system undetermined.
 */
#include "kernel/base/solvers/rbf.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using test::IsNear;
using Rbf = iPolScatteredDataRBF;

// Far from the origin, as a jaw in the coordinates of its CT may be.
const Point3d kMiddle(120, -250, 400);

template <class Shape>
std::vector<Point3d> centresOn(Shape shape) {
  std::mt19937 random(1);
  // Scales the engine's raw output to -20 to 20. The fixed seed repeats the same centres, and the
  // braces below draw x, y and z in that order.
  const auto next = [&random] { return 40.0 * random() / std::mt19937::max() - 20; };
  std::vector<Point3d> centres;
  while (centres.size() < 300) centres.push_back(kMiddle + shape(Vec3d{next(), next(), next()}));
  return centres;
}

Vec3d cube(const Vec3d& offset) { return offset; }
Vec3d sphere(const Vec3d& offset) { return 20 * offset.normalized(); }
// The coordinates sum to zero, so the plane's normal is (1, 1, 1).
Vec3d tiltedPlane(const Vec3d& offset) { return {offset[0], offset[1], -offset[0] - offset[1]}; }

Vec3d wavy(const Point3d& p) {
  return {std::sin(p[0] / 9), std::cos(p[1] / 7), std::sin(p[2] / 8)};
}
Vec3d linear(const Point3d& p) { return {0.1 * p[0] - 0.2 * p[2], 3, 0.05 * p[1] + 1}; }

Rbf interpolant(int kernel, const std::vector<Point3d>& centres, Vec3d (*field)(const Point3d&)) {
  Rbf rbf;
  rbf.setKernelType(kernel);
  for (const Point3d& centre : centres) rbf.addPoint(centre, field(centre));
  // A fatal ASSERT cannot be used in a function that returns a value, so a failure here is
  // recorded and the test goes on.
  EXPECT_TRUE(rbf.compute());
  return rbf;
}

TEST(Rbf, EveryKernelReproducesItsCentresAndFollowsTheFieldBetweenThem) {
  const test::CapturedDiagnostics quiet;
  const auto centres = centresOn(cube);
  for (int kernel : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    SCOPED_TRACE(kernel);
    const Rbf rbf = interpolant(kernel, centres, wavy);
    for (const Point3d& centre : centres) {
      ASSERT_THAT(rbf.evaluate(centre), IsNear(wavy(centre), 1e-7));
    }
    EXPECT_THAT(rbf.evaluate(kMiddle), IsNear(wavy(kMiddle), 0.05));
  }
}

TEST(Rbf, ALinearFieldHoldsAwayFromTheCentresEvenWhenTheyLieOnASphere) {
  for (int kernel : {Rbf::kLinear, Rbf::kThinPlate, Rbf::kCubic}) {
    for (auto shape : {cube, sphere}) {
      const Rbf rbf = interpolant(kernel, centresOn(shape), linear);
      // The second probe lies outside the cube of ±20, where only an exactly recovered linear part
      // still gives the field.
      for (const Point3d& probe : {kMiddle, kMiddle + Vec3d(50, -30, 40)}) {
        EXPECT_THAT(rbf.evaluate(probe), IsNear(linear(probe), 1e-7)) << kernel;
      }
    }
  }
}

TEST(Rbf, CentresInOrNearATiltedPlaneInventNoSlopeAcrossIt) {
  // Lifts the centres off the plane by at most 2e-4 * 60 / sqrt(3) = 0.007. A slope fitted across
  // so thin a layer would be huge and show at the probes on either side.
  const auto rough = [](const Vec3d& offset) { return tiltedPlane(offset) + 2e-4 * offset; };
  const Vec3d across(1, 1, 1);
  for (int kernel : {Rbf::kLinear, Rbf::kThinPlate, Rbf::kCubic}) {
    for (const auto& centres : {centresOn(tiltedPlane), centresOn(rough)}) {
      const Rbf rbf = interpolant(kernel, centres, wavy);
      EXPECT_THAT(rbf.evaluate(kMiddle + across), IsNear(rbf.evaluate(kMiddle - across), 0.01));
      EXPECT_THAT(rbf.evaluate(kMiddle), IsNear(wavy(kMiddle), 0.05));
    }
  }
}

TEST(Rbf, FewCoincidentOrUnsolvableCentres) {
  const test::CapturedDiagnostics quiet;
  Rbf rbf;
  rbf.setKernelType(Rbf::kCubic);
  rbf.addPoint({1, 2}, {1, 1, 1});
  EXPECT_TRUE(rbf.compute());
  // The computation succeeds, yet the field stays zero.
  EXPECT_EQ(rbf.evaluate(kMiddle), Vec3d());

  rbf.addPoint(kMiddle, {1, 0, 0});
  rbf.addPoint(kMiddle, {3, 0, 0});
  EXPECT_TRUE(rbf.compute());
  // 2 is the mean of the values 1 and 3 given at the same place.
  EXPECT_THAT(rbf.evaluate(Point3d()), IsNear({2, 0, 0}));

  rbf.setKernelType(Rbf::kReciprocal);
  // Coincident centres give equal rows with different values, which no weights can satisfy. After
  // the failure the field is zero, not the former one.
  EXPECT_FALSE(rbf.compute());
  EXPECT_EQ(rbf.evaluate(kMiddle), Vec3d());

  rbf.setKernelType(Rbf::kGaussian);
  rbf.setShapeParameter(1e-3);
  for (const Point3d& centre : centresOn(cube)) rbf.addPoint(centre, wavy(50 * centre));
  // Both must be false: the call fails and no solved state remains.
  EXPECT_FALSE(rbf.compute() || rbf.isSolved());
}

}  // namespace
