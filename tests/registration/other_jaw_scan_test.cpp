#include <gmock/gmock.h>

#include <cstring>

#include "kernel/base/parallel.h"

#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"
#include "tests/support/picked_pairs.h"
#include "tools/phantom/cast.h"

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
    return fitAboutPicks(phantom::makeScan(options), options.scanToVolume, own, ownTeeth);
  }

  /// With `picked` false the whole scan is fitted from where the picks left it.
  static doFitMesh::Result fitAboutPicks(const phantom::Scan& made,
                                         const phantom::Pose& scanToVolume,
                                         const phantom::Truth& own,
                                         const std::array<int, 3>& ownTeeth, bool picked = true) {
    const CFlatMesh scan = test::meshOf(made);
    const test::PickedStart start = test::pickedStart({.scanToVolume = scanToVolume}, own, ownTeeth,
                                                      phantom::truth(), kLowerTeeth);
    const GreyValueField field(*image);
    return doFitMesh::fitting(scan, field,
                              {.placement = start.placement,
                               .searchLevel = true,
                               .pickedPoints = picked ? start.scanPoints : std::vector<Point3d>{}});
  }

  static inline ImagePointer image;
};

// A lab's cast of the jaw stands on a plaster base that no CT shows, and its gums reach farther
// from the teeth than a scan's: fitted about the picks or as a whole, it lies on the CT as the
// jaw's own scan does, wherever its scanner left it.
TEST_F(PickedScanFit, TheJawsOwnScanOrCastLiesOnTheCtAsAWhole) {
  const phantom::Scan cast = phantom::makeCast({.triangles = 50'000});
  const phantom::Pose scanned = phantom::scannerPlacement(phantom::CastKind::lower);
  const auto placedAt = [&](const phantom::Pose& pose) {
    phantom::Scan moved = cast;
    const phantom::Pose back = scanned.inverse();
    for (auto& vertex : moved.vertices) {
      const phantom::Point at = pose.apply(back.apply({vertex[0], vertex[1], vertex[2]}));
      vertex = {static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2])};
    }
    return moved;
  };
  const phantom::Pose upsideDownFar =
      phantom::Pose::fromAxisAngle({1, 0, 0}, 180, {500, -300, -400});
  const phantom::ScanOptions scan{.triangles = 30'000};
  const struct {
    const char* name;
    phantom::Scan made;
    phantom::Pose scanToVolume;
    bool picked = true;
  } cases[] = {
      {"the jaw's scan", phantom::makeScan(scan), scan.scanToVolume},
      {"its cast as the scanner left it", cast, scanned.inverse()},
      {"its cast at the origin", placedAt({}), {}},
      {"its cast upside down far away", placedAt(upsideDownFar), upsideDownFar.inverse()},
      {"its cast fitted as a whole", cast, scanned.inverse(), false},
  };
  for (const auto& one : cases) {
    const auto fit =
        fitAboutPicks(one.made, one.scanToVolume, phantom::truth(), kLowerTeeth, one.picked);
    ASSERT_TRUE(fit.fitOK) << one.name;
    ASSERT_TRUE(fit.surfaceShareOnLevel) << one.name;
    EXPECT_GE(*fit.surfaceShareOnLevel, doFitMesh::kLeastSurfaceShareOnLevel) << one.name;
  }
}

// About the picked cusps each scan comes to rest on some edge, or fails to, but most of it misses
// the CT; a cast's base makes none of them fit better.
TEST_F(PickedScanFit, AnotherJawsOrPatientsScanIsToldFromItsWholeSurface) {
  const phantom::Truth& bite = phantom::biteTruth();
  const phantom::ScanOptions upper{.triangles = 30'000, .bite = true, .upper = true};
  const phantom::ScanOptions lower{.triangles = 30'000, .bite = true};
  using phantom::CastKind;
  const phantom::Pose crownsScanned = phantom::scannerPlacement(CastKind::crowns).inverse();
  // The upper cast's frame is the upper jaw's turned half about x, its teeth pointing up.
  phantom::Pose upperScanned = phantom::scannerPlacement(CastKind::upper).inverse();
  for (const int row : {1, 2}) {
    for (double& value : upperScanned.rotation[row]) value = -value;
    upperScanned.translation[row] = -upperScanned.translation[row];
  }
  const struct {
    const char* name;
    phantom::Scan made;
    phantom::Pose scanToVolume;
    std::array<int, 3> teeth;
  } cases[] = {
      {"upper jaw", phantom::makeScan(upper), upper.scanToVolume, kUpperTeeth},
      {"another patient's lower jaw", phantom::makeScan(lower), lower.scanToVolume, kLowerTeeth},
      {"the upper jaw's cast", phantom::makeCast({.kind = CastKind::upper, .triangles = 50'000}),
       upperScanned, kUpperTeeth},
      {"another patient's cast", phantom::makeCast({.kind = CastKind::crowns, .triangles = 50'000}),
       crownsScanned, kLowerTeeth},
  };
  for (const auto& one : cases) {
    const auto fit = fitAboutPicks(one.made, one.scanToVolume, bite, one.teeth);
    ASSERT_TRUE(fit.surfaceShareOnLevel) << one.name << ", failure " << int(fit.failure);
    EXPECT_LT(*fit.surfaceShareOnLevel, doFitMesh::kLeastSurfaceShareOnLevel) << one.name;
  }
}

// The other jaw's scan rests nowhere well, and each pass moves it a little differently: where it
// ends and what the user is told follow from every bit of each pass. The same scan and start end
// the same, bit for bit, on one core or on all of them, run after run.
TEST_F(PickedScanFit, TheOtherJawsFitEndsTheSameOnAnyCores) {
  const phantom::ScanOptions upper{.triangles = 30'000, .bite = true, .upper = true};
  const phantom::Scan made = phantom::makeScan(upper);
  const auto fit = [&](bool picked) {
    return fitAboutPicks(made, upper.scanToVolume, phantom::biteTruth(), kUpperTeeth, picked);
  };
  const auto bits = [](const doFitMesh::Result& result) {
    std::vector<double> figures{double(result.fitOK),
                                double(result.failure),
                                result.level.value_or(-1),
                                result.rms,
                                double(result.pointCount),
                                result.shareOnLevel,
                                result.surfaceShareOnLevel.value_or(-1),
                                double(result.passes)};
    for (const auto& row : result.placement.m_xform) figures.insert(figures.end(), row, row + 4);
    std::vector<unsigned char> bytes(figures.size() * sizeof(double));
    std::memcpy(bytes.data(), figures.data(), bytes.size());
    return bytes;
  };
  for (const bool picked : {false, true}) {
    SCOPED_TRACE(picked ? "about the picks" : "as a whole");
    std::vector<unsigned char> alone;
    {
      const LoopsOnThisThread oneCore;
      alone = bits(fit(picked));
    }
    for (int run = 0; run < 2; ++run) EXPECT_EQ(bits(fit(picked)), alone) << "run " << run;
  }
}

}  // namespace
