#include <gmock/gmock.h>

#include "tests/support/bite_fit_case.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"

namespace {

// The scan of the lower jaw of a patient who bites, in a CT of both jaws closed on each other: the
// upper crowns stand between the lower cusps, and blurred the two rows run together. The fit is
// told where the matching parts the jaws, as the program tells it.
class BiteFitCapture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::BiteFitCase bite = test::biteFitCase();
    ASSERT_TRUE(bite.otherJaw);
    image = bite.image;
    otherJaw = *bite.otherJaw;
  }
  static void TearDownTestSuite() { image = nullptr; }

  static void expectAllHonest(const test::FitTrials& trials) {
    EXPECT_EQ(trials.falseSuccesses, 0);
    EXPECT_EQ(trials.movedFailures, 0);
    EXPECT_LT(trials.worstFarPoint, 0.05);
  }

  static inline ImagePointer image;
  static inline doFitMesh::OtherJaw otherJaw;
  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3, .bite = true};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

TEST_F(BiteFitCapture, ComesHomeFromEightMillimetresAndFifteenDegreesPastTheUpperCrowns) {
  const GreyValueField field(*image);
  const auto trials = test::runFitTrials(scan, field, truth, 8, 24, 1, std::nullopt, otherJaw);
  EXPECT_GE(trials.succeeded, 23);
  expectAllHonest(trials);
}

// Within 4 mm and 7.5 degrees, more than a rough match that missed by a little leaves.
TEST_F(BiteFitCapture, EveryNearStartComesHome) {
  const GreyValueField field(*image);
  const auto trials = test::runFitTrials(scan, field, truth, 4, 24, 2, std::nullopt, otherJaw);
  EXPECT_EQ(trials.succeeded, 24);
  expectAllHonest(trials);
}

}  // namespace
