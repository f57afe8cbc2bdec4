/*
 * Checks the panorama picture, the mapping between volume and panorama coordinates, and the path
 * for cross-sections. Synthetic fields whose value at a point is known turn each pixel into a
 * measurement of where it was sampled. Tests of pixels call `show` first, adjust the reslice and
 * then read through `pixel`, which updates the filter; tests of coordinates set only a curve and
 * need no volume. Positive offsets lie towards the centre of the arch, negative ones outside it.
 */
#include <gmock/gmock.h>

#include <functional>

#include "kernel/base/rotation.h"
#include "slicing/cross_section_path.h"
#include "slicing/image_reslice.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"
#include "tests/support/slice_scenes.h"

namespace {

using std::numbers::pi;
using test::HalfCircle;
using test::IsNear;

// Makes a slice curve of any callable. Whatever the callable captures by reference must outlive
// the curve.
struct Curve : ISliceCurve {
  explicit Curve(std::function<Point3d(double)> f) : function(std::move(f)) {}
  Point3d pointAt(double t) const override { return function(t); }
  std::function<Point3d(double)> function;
};

class Panorama : public testing::Test {
 protected:
  static constexpr int kColumns = 200;
  static constexpr int kRows = 16;

  /// From 4 below the curve's plane to 4 above.
  template <class T = float>
  void show(const ISliceCurve& curve, auto field) {
    // The volume spans x from -30 to 30, y from -30 to 5.6 and z from -6 to 8, which bounds the
    // offsets and heights that a test can use before it meets the background.
    reslice->SetInputData(test::volumeOf<T>({-30, -30, -6}, {0.5, 0.4, 1}, {121, 90, 15}, field));
    reslice->SetInterpolationModeToCubic();
    reslice->SetOutputExtent(0, kColumns - 1, 0, kRows - 1, 0, 0);
    reslice->setCurve(&curve);
    reslice->setPanoramaHeights(-4, 4);
  }

  // Updating on every read means that a test may change the reslice between two pixels and never
  // sees an old picture.
  double pixel(int x, int y) {
    reslice->Update();
    return reslice->GetOutput()->GetScalarComponentAsDouble(x, y, 0, 0);
  }

  test::CapturedDiagnostics diagnostics;
  vtkNew<oxaImageReslice> reslice;
};

TEST_F(Panorama, EveryColumnShowsTheRadiusAtItsOwnAngleHoweverThreadsShareTheWork) {
  reslice->SetSplitModeToBlock();
  // Lets VTK cut the output into very small blocks, so that pieces can start in the middle of rows
  // and columns.
  reslice->SetMinimumPieceSize(1, 1, 1);
  // VTK's own pool, as the views have it, and its plain threads, which alone take a count.
  for (const int threads : {0, 1, 8}) {
    reslice->SetEnableSMP(threads == 0);
    reslice->SetNumberOfThreads(std::max(threads, 1));
    for (const double offset : {0.0, 5.0, -6.0}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, offset " << offset);
      show(HalfCircle(20, 1), [](Point3d p) { return std::hypot(p.x(), p.y()); });
      reslice->setSliceOffset(offset);
      // The field is the distance from the axis, so a column shows its slice's radius: 15 at
      // offset 5, 26 at offset -6. Taking row x % kRows visits all rows without reading every
      // pixel.
      for (int x = 0; x < kColumns; ++x) ASSERT_NEAR(pixel(x, x % kRows), 20 - offset, 0.002);

      show(HalfCircle(20, 1), [](Point3d p) { return p.x() + 3 * p.z(); });
      for (int x = 0; x < kColumns; ++x) {
        const int y = x % kRows;
        // Samples lie at pixel centres, hence the halves. A row is 8 / 16 = 0.5 high, so row 0 is
        // at z = 1 - 4 + 0.25 = -2.75.
        const double across = -(20 - offset) * std::cos(pi * (x + 0.5) / kColumns);
        ASSERT_NEAR(pixel(x, y), across + 3 * (1 - 4 + (y + 0.5) * 8 / kRows), 0.002);
      }
    }
  }
}

TEST_F(Panorama, OvershootIsClampedAndTheOutsideIsBackground) {
  show<unsigned char>(HalfCircle(20), [](Point3d p) { return p.x() > 0.1 ? 255 : 0; });
  // Columns run towards growing x across a step from 0 to 255. Cubic overshoot that wrapped round
  // in 8 bits would break the rising order.
  for (int x = 1; x < kColumns; ++x) ASSERT_GE(pixel(x, 3), pixel(x - 1, 3));
  reslice->SetBackgroundLevel(76.5);
  // The slice's radius becomes 35, so its middle column lies at y = -35, outside the volume. The
  // level 76.5 is rounded up to 77.
  reslice->setSliceOffset(-15);
  EXPECT_EQ(pixel(kColumns / 2, 3), 77);
}

// The curve lies at z = 1 and the top layer of voxels at z = 8.
TEST_F(Panorama, HalfAVoxelBeyondTheVolumeTakesTheEdgeVoxelUnlessBorderIsOff) {
  show(HalfCircle(20, 1), [](Point3d p) { return 5 + p.z(); });
  reslice->SetOutputExtent(0, kColumns - 1, 0, 0, 0, 0);
  reslice->SetInterpolationModeToLinear();
  // Height 7.3 above the curve is z = 8.3, within half a voxel of the top layer, whose value is 5
  // + 8 = 13. Height 7.6 is z = 8.6, past the limit of 8.5.
  reslice->setPanoramaHeights(7.3, 7.3);
  EXPECT_EQ(pixel(kColumns / 2, 0), 13);
  reslice->setPanoramaHeights(7.6, 7.6);
  EXPECT_EQ(pixel(kColumns / 2, 0), 0);
  reslice->BorderOff();
  reslice->setPanoramaHeights(7.3, 7.3);
  EXPECT_EQ(pixel(kColumns / 2, 0), 0);
}

TEST_F(Panorama, APointComesBackFromEitherSideOfATiltedUnevenArch) {
  const RotationMatrix tilt({1, 0.5, 0}, 0.3);
  const Curve arch([&](double t) {
    // Runs from positive to negative x, against the direction of the other arches, which is why
    // the fitted curve reports itself as reversed.
    const double x = 25 - 50 * t;
    return tilt * Point3d(x, 0.04 * x * x - 20, std::sin(9 * t));
  });
  reslice->setCurve(&arch);
  EXPECT_TRUE(reslice->getCurve()->isReversed());
  for (double t = 0.15; t < 0.9; t += 0.05) {
    // On the curve, on its inner side and on its outer side. The inner distance of 5 stays well
    // under the bend's tightest radius, about 12.5, so the nearest point on the curve is
    // unambiguous.
    for (const Vec3d aside : {Vec3d(0, 0, 0), Vec3d(1, 5, 9), Vec3d(-1, -7, -12)}) {
      const Point3d point = arch.pointAt(t) + tilt * aside;
      EXPECT_THAT(*reslice->getPanoramaPoint(*reslice->getCoordinates(point)),
                  IsNear(point, 0.001));
    }
  }
}

TEST_F(Panorama, CoordinatesAndSliceNumbersAreThoseOfTheCircle) {
  EXPECT_FALSE(reslice->getCoordinates({0, 0, 0}));
  const HalfCircle arch(20, 1);
  reslice->setCurve(&arch);
  EXPECT_NEAR(reslice->getMaxOffset(), 20, 0.05);
  EXPECT_THAT(*reslice->getCoordinates({0, -15, 4}), IsNear({10 * pi, 5, 3}, 0.001));
  EXPECT_THAT(*reslice->getCoordinates({0, -23, 0}), IsNear({10 * pi, -3, -1}, 0.001));
  // This point lies past the arch's end at (20, 0, 1), so it has no place in the panorama.
  EXPECT_FALSE(reslice->projectToPanorama({20, 3, 0}));
  // The point is 5 outside the curve, offset -5. Index 300 fits 800 steps over offsets from -20 to
  // 20: 15 / 40 * 800.
  EXPECT_EQ(reslice->getSliceIndexFromPoint({0, -25, 7}), 300);

  for (const int index : {0, 137, 400, 401, 800}) {
    reslice->setSliceIndex(index);
    EXPECT_EQ(reslice->getCurrentSliceIndex(), index);
  }
  reslice->setSliceOffset(5);
  // At offset 5 the half circle has radius 15, and its length of 15 * pi is covered while the
  // parameter goes from 0 to 1.
  EXPECT_THAT(*reslice->getOffsetCurveDerivative(0.5), IsNear({15 * pi, 0, 0}, 0.1));
  EXPECT_THAT(*reslice->projectToSliceSurface({0, -18, 7}), IsNear({0, -15, 7}, 0.001));
}

TEST_F(Panorama, AStraightCurveIsLevelWithOneSideAndAPointIsNoCurve) {
  const Curve line([](double t) { return Point3d(30 * t, 40 * t, 2); });
  reslice->setCurve(&line);
  for (double t = 0; t <= 1; t += 0.125) {
    // The direction is (0.6, 0.8, 0); a straight line has no bend to choose a side by, yet the
    // normal must not flip along it.
    EXPECT_THAT(*reslice->getCurveNormal(t), IsNear({0.8, -0.6, 0}, 1e-6));
  }
  const Curve point([](double) { return Point3d(1, 2, 3); });
  reslice->setCurve(&point);
  EXPECT_FALSE(reslice->getCurve());
}

TEST(CrossSectionPath, RunsOnStraightBeyondBothEnds) {
  const HalfCircle arch(20);
  const CrossSectionPath path(arch);
  EXPECT_NEAR(path.length(), 80 + 20 * pi, 0.01);
  EXPECT_THAT(path.pointAt(0), IsNear({-20, 40, 0}, 0.02));
  // Positions 2 to 3 are the straight run of length 40 after the arch, so 2.5 is 20 beyond its
  // end.
  EXPECT_THAT(path.pointAt(2.5), IsNear({20, 20, 0}, 0.02));
  EXPECT_THAT(path.pointAt(path.positionAt(0.5)), IsNear({0, -20, 0}, 0.01));
  EXPECT_NEAR(path.fractionAt(path.closestPosition({0, -31, 5})), 0.5, 1e-4);
}

}  // namespace
