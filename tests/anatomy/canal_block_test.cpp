#include <gtest/gtest.h>
#include <vtkImageData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "anatomy/nerves/canal_block.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "tests/support/marrow_canal.h"
#include "volume/voxels.h"

namespace {

// Noise of deviation 1 that each voxel has of its own, whichever thread fills it.
double gaussianAt(int i, int j, int k) {
  std::uint64_t x = (static_cast<std::uint64_t>(k) * 4099 + j) * 4099 + i;
  const auto next = [&x] {
    x += 0x9e3779b97f4a7c15;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return static_cast<double>((z ^ (z >> 31)) >> 11) / 9007199254740992.0;
  };
  const double u = std::max(next(), 1e-300), v = next();
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

// A grey ramp along x, with white noise of deviation 60 on top where `noisy`, in 0.3 mm voxels of
// an image whose extent does not begin at 0.
ImagePointer rampImage(bool noisy) {
  ImagePointer image = makeImage({{90, 70, 60}, {0.3, 0.3, 0.3}, {-10, 4, -20}}, [&](int i, int j,
                                                                                     int k) {
    return static_cast<std::int16_t>(std::lround(10 * i + (noisy ? 60 * gaussianAt(i, j, k) : 0)));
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
  EXPECT_NEAR(lumenNoise(noisy, {middles[0], middles[1]}), 60, 6);
  EXPECT_LT(lumenNoise(ramp, {middles[0], middles[1]}), 10);
  // A box beside the image has no block.
  EXPECT_FALSE(smoothedBlockAbout(ramp, Point3d(100, 10, -14), Point3d(110, 12, -12)));
}

}  // namespace

namespace {

// A canal in noisy bone that bows `sag` mm down between two clicks at its ends, in 0.3 mm voxels:
// lumen 0, radius 1.2 mm, a lining of 900 about it, bone of 450 with noise of deviation 60.
struct BowedCanal {
  std::vector<Point3d> line;
  std::array<Point3d, 2> clicks;
  ImagePointer image;

  explicit BowedCanal(double sag) {
    const auto centre = [sag](double x) {
      return Point3d(x, 0, -sag * std::sin(std::numbers::pi * (x - 2) / 36));
    };
    for (double x = 2; x <= 38.001; x += 0.1) line.push_back(centre(x));
    clicks = {centre(4), centre(36)};
    const double voxel = 0.3;
    const Point3d low(-2, -8, -sag - 8);
    const int size[3] = {static_cast<int>(44 / voxel), static_cast<int>(16 / voxel),
                         static_cast<int>((sag + 14) / voxel)};
    image =
        makeImage({{size[0], size[1], size[2]}, {voxel, voxel, voxel}, {low.x(), low.y(), low.z()}},
                  [&](int i, int j, int k) {
                    const Point3d p(low.x() + i * voxel, low.y() + j * voxel, low.z() + k * voxel);
                    const Point3d near = centre(p.x());
                    const double off = std::abs(p.z() - near.z()) > 4 || std::abs(p.y()) > 4
                                           ? 4
                                           : test::distanceToPolyline(p, line);
                    const double grey = off < 1.2 ? 0 : off < 1.65 ? 900 : 450;
                    return static_cast<std::int16_t>(std::lround(grey + 60 * gaussianAt(i, j, k)));
                  });
  }
};

}  // namespace

// The block about the clicks' box is too small for a canal that bows farther out of it than the
// block's margin: its path must still follow the canal, or say where it cannot.
TEST(CanalBlock, ACanalBowedOutOfTheClicksBoxIsFollowedWhole) {
  for (const double sag : {6.0, 20.0}) {
    const BowedCanal canal(sag);
    const NerveTrack track =
        trackNerveCanal(canal.image, canal.clicks[0], canal.clicks[1], Interval(-760, 1300));
    const test::CanalRun run = test::measureRun(track, canal.line, 1.2, canal.clicks, 0);
    std::printf("bowed %.0f mm: %zu points, p95 %.2f, max %.2f mm, %zu named\n", sag,
                track.points.size(), run.p95(), run.farthest(), track.uncertain.size());
    EXPECT_GT(track.voxelCount, 100) << sag;
    EXPECT_FALSE(run.silent) << sag;
    EXPECT_LT(run.p95(), 0.5) << sag;
  }
}

namespace {

// The noise of a patient's cone-beam CT in the canal of 24 seeded runs, against grey ranges
// that many times as wide as its white noise of 60: smoothed wherever the range is 56 times as
// wide or less, and nowhere where it is 80 times or more. Before, the spread of the few voxels
// within 0.6 mm of the two middles, the less of the two, took in the wall's edge or a blotch of
// the noise by turns: at 56, 3 of 24 runs were not smoothed; at 96, 4 were.
TEST(CanalBlock, TheSmoothingIsDecidedAlikeWhereverTheClicksLie) {
  constexpr double kNoise = 60;
  struct Row {
    double ratio;
    int smoothed;
  };
  const Row rows[] = {{48, 24}, {56, 24}, {80, 0}, {96, 0}};
  int counts[std::size(rows)] = {};
  for (std::uint32_t seed = 0; seed < 24; ++seed) {
    const test::MarrowCanal canal(test::CanalWall::Walled, seed, test::CanalBone::Trabecular);
    const Interval range = canal.volume().getSignificantRange();
    for (std::size_t row = 0; row < std::size(rows); ++row) {
      counts[row] += tracksInASmoothedBlock(canal.volume().getImageData(), canal.clicks()[0],
                                            canal.clicks()[1],
                                            {range.start, range.start + rows[row].ratio * kNoise});
    }
  }
  for (std::size_t row = 0; row < std::size(rows); ++row) {
    std::printf("range %g times the noise: %d of 24 smoothed\n", rows[row].ratio, counts[row]);
    EXPECT_EQ(counts[row], rows[row].smoothed) << "at " << rows[row].ratio;
  }
}

}  // namespace
