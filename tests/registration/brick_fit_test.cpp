#include <gmock/gmock.h>

#include <random>

#include "kernel/base/rotation.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "tests/support/phantom_data.h"
#include "tools/sample_meshes/sample_brick.h"
#include "tools/sample_meshes/sample_meshes.h"

namespace {

// The largest distance between where two placements put the brick's corners.
double cornerMiss(const ON_Xform& a, const ON_Xform& b) {
  double most = 0;
  for (const double z : {0.0, sample_brick::kHeight}) {
    for (const auto& [x, y] : sample_brick::kOutline)
      most = std::max(most, (a * ON_3dPoint(x, y, z) - b * ON_3dPoint(x, y, z)).Length());
  }
  return most;
}

TEST(BrickFit, TheSampleBrickComesToItsPlaceInThePhantomsCtFromAFewMillimetresAndDegreesAway) {
  const phantom::Volume volume = phantom::makeVolume(
      {.voxelSize = 0.3, .low = {-24, -52, -8}, .high = {26, -14, 24}, .brick = true});
  const auto image = test::imageOf(volume);
  const GreyValueField field(*image);
  const CFlatMesh brick = sampleBrick(true);
  const ON_Xform truth = test::xformOf(phantom::truth().brick);

  std::mt19937 random(37);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int trial = 0; trial < 12; ++trial) {
    const Vec3d axis(unit(random), unit(random), unit(random));
    const double degrees = 3 * unit(random);
    const ON_Xform turn =
        ON_Xform::Rotation(degrees * std::numbers::pi / 180,
                           ON_3dVector(axis.x(), axis.y(), axis.z()), ON_3dPoint(0, 0, 4));
    const ON_Xform start =
        truth *
        ON_Xform::Translation({1.5 * unit(random), 1.5 * unit(random), 1.5 * unit(random)}) * turn;
    ASSERT_GT(cornerMiss(start, truth), 0.5);
    const auto fit = doFitMesh::fitting(brick, field, {.placement = start, .searchLevel = true});
    ASSERT_TRUE(fit.fitOK) << trial;
    EXPECT_LT(cornerMiss(fit.placement, truth), 0.05) << trial;
  }
}

}  // namespace
