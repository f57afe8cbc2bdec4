#include <gtest/gtest.h>
#include <vtkImageData.h>

#include <cmath>
#include <random>

#include "anatomy/nerves/canal_block.h"
#include "volume/voxels.h"

namespace {

// A grey ramp along x, with white noise of deviation 60 on top where `noisy`, in 0.3 mm voxels of
// an image whose extent does not begin at 0.
ImagePointer rampImage(bool noisy) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 60);
  ImagePointer image =
      makeImage({{90, 70, 60}, {0.3, 0.3, 0.3}, {-10, 4, -20}}, [&](int i, int, int) {
        return static_cast<std::int16_t>(std::lround(10 * i + (noisy ? noise(random) : 0)));
      });
  int extent[6];
  image->GetExtent(extent);
  image->SetExtent(extent[0] + 5, extent[1] + 5, extent[2] - 3, extent[3] - 3, extent[4] + 2,
                   extent[5] + 2);
  return image;
}

double greyAt(vtkImageData& image, const double point[3]) {
  double ijk[3];
  image.TransformPhysicalPointToContinuousIndex(point, ijk);
  int index[3];
  for (int axis = 0; axis < 3; ++axis) index[axis] = static_cast<int>(std::lround(ijk[axis]));
  return image.GetScalarComponentAsDouble(index[0], index[1], index[2], 0);
}

// The block stands where its voxels stood: a ramp, which the mean with the neighbours keeps, reads
// the same at each place inside it; and the noise in it falls to about a quarter.
TEST(CanalBlock, TheSmoothedBlockStandsInPlaceAndHoldsLessNoise) {
  const ImagePointer ramp = rampImage(false);
  const Point3d a(-3, 10, -14), b(3, 12, -12);
  const auto block = smoothedBlockAbout(ramp, a, b);
  ASSERT_TRUE(block);
  int size[3];
  block->GetDimensions(size);
  // 6 mm along x and 12 mm on either side, cut by the image's edge at -8.5 mm.
  EXPECT_NEAR((size[0] - 1) * 0.3, 15 + 8.5, 0.31);
  for (const Point3d& at : {a, b, Point3d(0, 11, -13)}) {
    const double point[3] = {at.x(), at.y(), at.z()};
    EXPECT_DOUBLE_EQ(greyAt(*block, point), greyAt(*ramp, point));
  }
  const ImagePointer noisy = rampImage(true);
  const auto quiet = smoothedBlockAbout(noisy, a, b);
  ASSERT_TRUE(quiet);
  double squares = 0;
  int count = 0;
  for (double x = -6; x <= 6; x += 0.3) {
    const double point[3] = {x, 11, -13};
    const double residue = greyAt(*quiet, point) - greyAt(*ramp, point);
    squares += residue * residue, ++count;
  }
  EXPECT_LT(std::sqrt(squares / count), 0.3 * 60);
  const Point3d middles[] = {a, b};
  EXPECT_NEAR(lumenSpread(noisy, {middles[0], middles[1]}), 60, 15);
  EXPECT_LT(lumenSpread(ramp, {middles[0], middles[1]}), 15);
  // A box beside the image has no block.
  EXPECT_FALSE(smoothedBlockAbout(ramp, Point3d(100, 10, -14), Point3d(110, 12, -12)));
}

}  // namespace
