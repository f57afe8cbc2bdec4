#include <gmock/gmock.h>

#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"
#include "tests/support/picked_pairs.h"

namespace {

constexpr std::array kLowerTeeth{47, 41, 37};
constexpr std::array kUpperTeeth{17, 11, 27};

// A CT of the lower jaw alone, and scans fitted to it about three points picked on the scan's last
// molars and its front and paired with the lower row's in the CT, as the user pairs them.
class PickedScanFit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-50, -50, -34}, .high = {50, 42, 16}}));
  }
  static void TearDownTestSuite() { image = nullptr; }

  static doFitMesh::Result fitAboutPicks(const phantom::ScanOptions& options,
                                         const phantom::Truth& own,
                                         const std::array<int, 3>& ownTeeth) {
    const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
    const test::PickedStart start =
        test::pickedStart(options, own, ownTeeth, phantom::truth(), kLowerTeeth);
    const GreyValueField field(*image);
    return doFitMesh::fitting(
        scan, field,
        {.placement = start.placement, .searchLevel = true, .pickedPoints = start.scanPoints});
  }

  static inline ImagePointer image;
};

TEST_F(PickedScanFit, TheJawsOwnScanLiesOnTheCtAsAWhole) {
  const auto fit = fitAboutPicks({.triangles = 30'000}, phantom::truth(), kLowerTeeth);
  ASSERT_TRUE(fit.fitOK);
  ASSERT_TRUE(fit.surfaceShareOnLevel);
  EXPECT_GE(*fit.surfaceShareOnLevel, doFitMesh::kLeastSurfaceShareOnLevel);
}

// About the picked cusps each scan comes to rest on some edge, but most of it misses the CT.
TEST_F(PickedScanFit, AnotherJawsOrPatientsScanIsToldFromItsWholeSurface) {
  const phantom::Truth& bite = phantom::biteTruth();
  const struct {
    const char* name;
    phantom::ScanOptions options;
    std::array<int, 3> teeth;
  } cases[] = {
      {"upper jaw", {.triangles = 30'000, .bite = true, .upper = true}, kUpperTeeth},
      {"another patient's lower jaw", {.triangles = 30'000, .bite = true}, kLowerTeeth},
  };
  for (const auto& one : cases) {
    const auto fit = fitAboutPicks(one.options, bite, one.teeth);
    if (!fit.fitOK) continue;
    ASSERT_TRUE(fit.surfaceShareOnLevel) << one.name;
    EXPECT_LT(*fit.surfaceShareOnLevel, doFitMesh::kLeastSurfaceShareOnLevel) << one.name;
  }
}

}  // namespace
