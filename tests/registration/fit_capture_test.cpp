#include <gmock/gmock.h>

#include <random>

#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"

namespace {

// A scan that a rough match from three picked pairs leaves millimetres off, as such matches do.
class FitCapture : public testing::Test {
 protected:
  // Of 24 starts 8 mm and 15 degrees off, 23 at least come home, each within 0.06 mm at its far
  // point and on `level` within 3 %; a start that does not gives itself back.
  static void expectComesHome(const CFlatMesh& scan, const GreyValueField& volume,
                              const ON_Xform& truth, double level, unsigned seed) {
    std::mt19937 random(seed);
    int succeeded = 0;
    for (int trial = 0; trial < 24; ++trial) {
      const ON_Xform start = test::startOff(scan, truth, 8, 15, random);
      const auto fit = doFitMesh::fitting(scan, volume, {.placement = start, .searchLevel = true});
      if (!fit.fitOK) {
        EXPECT_EQ(fit.placement, start) << trial;
        continue;
      }
      ++succeeded;
      EXPECT_LT(test::farPointMiss(scan, fit.placement, truth), 0.06) << trial;
      EXPECT_NEAR(*fit.level, level, 0.03 * level) << trial;
    }
    EXPECT_GE(succeeded, 23);
  }

  static void SetUpTestSuite() {
    image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-50, -50, -34}, .high = {50, 42, 16}}));
  }
  static void TearDownTestSuite() { image = nullptr; }

  static inline ImagePointer image;
  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

TEST_F(FitCapture, ComesHomeFromEightMillimetresAndFifteenDegreesAsExactlyAsFromNear) {
  const GreyValueField volume(*image);
  const auto near = doFitMesh::fitting(scan, volume, {.placement = truth, .searchLevel = true});
  ASSERT_TRUE(near.fitOK);
  expectComesHome(scan, volume, truth, *near.level, 11);
}

// In a CT of coarse voxels and blur, a scan that lies on a level above the middle of the enamel's
// edge, as its own CT shows it: fitted to the middle, it would lie 0.2 mm off at its far point.
TEST_F(FitCapture, ComesHomeOnTheScansOwnLevelInACoarseCt) {
  const auto image = test::imageOf(phantom::makeVolume(
      {.voxelSize = 1.0, .low = {-50, -50, -34}, .high = {50, 42, 16}, .blur = 1.0}));
  const GreyValueField volume(*image);
  constexpr double kLevel = 1500;
  const auto [low, high] = test::crownBox();
  const CFlatMesh scan = test::isoSurfaceScan(volume, low, high, kLevel, 0.4, 0.05);
  expectComesHome(scan, volume, ON_Xform::Identity(), kLevel, 3);
}

TEST_F(FitCapture, AStartFarOffOrTurnedAboutFailsAndGivesBackItsStart) {
  const GreyValueField volume(*image);
  ON_3dPoint centre(0, 0, 0);
  for (const phantom::Tooth& tooth : phantom::truth().teeth)
    centre = centre + ON_3dVector(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2]) / 14.0;
  const ON_Xform starts[] = {
      // Over the cheek, beyond the reach of any rough match.
      ON_Xform::Translation({30, 0, 12}) * truth,
      // Front to back, with the molars where the front teeth are.
      ON_Xform::Rotation(std::numbers::pi, {0, 0, 1}, centre) * truth,
      // Upside down, on the teeth with its gums up.
      ON_Xform::Rotation(std::numbers::pi, {0, 1, 0}, centre) * truth,
  };
  for (const ON_Xform& start : starts) {
    for (const bool search : {true, false}) {
      const auto fit = doFitMesh::fitting(
          scan, volume, {.placement = start, .level = 800, .searchLevel = search});
      if (fit.fitOK) {
        EXPECT_LT(test::farPointMiss(scan, fit.placement, truth), 0.06);
      } else {
        EXPECT_EQ(fit.placement, start);
        EXPECT_NE(fit.failure, doFitMesh::Failure::None);
      }
    }
  }
}

// A fit that would shift the scan's middle farther than a rough match leaves it is refused, even
// where it finds the teeth: from so far it may as well have found the wrong ones.
TEST_F(FitCapture, AFitThatWouldShiftTheScanThirteenMillimetresIsRefused) {
  const GreyValueField volume(*image);
  int refused = 0;
  for (const ON_3dVector shift : {ON_3dVector(13, 0, 0), ON_3dVector(-13, 0, 0),
                                  ON_3dVector(0, 13, 0), ON_3dVector(0, -13, 0)}) {
    const ON_Xform start = ON_Xform::Translation(shift) * truth;
    const auto fit = doFitMesh::fitting(scan, volume, {.placement = start, .searchLevel = true});
    EXPECT_FALSE(fit.fitOK) << shift.x << ' ' << shift.y;
    EXPECT_EQ(fit.placement, start) << shift.x << ' ' << shift.y;
    refused += fit.failure == doFitMesh::Failure::TooFar;
  }
  EXPECT_GE(refused, 1);
}

}  // namespace
