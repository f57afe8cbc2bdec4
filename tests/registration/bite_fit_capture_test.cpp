#include <gmock/gmock.h>

#include <array>

#include "tests/support/bite_fit_case.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"

namespace {

enum class Jaw { Lower, Upper };

// The scan of one jaw of a patient who bites, in a CT of both jaws closed on each other: the other
// row's crowns stand between the scan's cusps, and blurred the two rows run together. The fit is
// told where the matching parts the jaws, as the program tells it: beyond the split lies the
// other jaw, above the lower row's cusps or below the upper row's.
class BiteFitCapture : public testing::TestWithParam<Jaw> {
 protected:
  static const test::BiteFitCase& bite(Jaw jaw) {
    static std::array<std::optional<test::BiteFitCase>, 2> made;
    auto& one = made[static_cast<int>(jaw)];
    if (!one) one = test::biteFitCase(jaw == Jaw::Upper);
    return *one;
  }

  static void expectAllHonest(const test::FitTrials& trials) {
    EXPECT_EQ(trials.falseSuccesses, 0);
    EXPECT_EQ(trials.movedFailures, 0);
    EXPECT_LT(trials.worstFarPoint, 0.05);
  }

  test::FitTrials trials(double distance, unsigned seed) const {
    const test::BiteFitCase& jaws = bite(GetParam());
    EXPECT_TRUE(jaws.otherJaw) << "no split between the rows";
    const GreyValueField field(*jaws.image);
    return test::runFitTrials(scan, field, truth, distance, 24, seed, std::nullopt, jaws.otherJaw);
  }

  const phantom::ScanOptions options{.triangles = 30'000,
                                     .holes = 3,
                                     .islands = 3,
                                     .bite = true,
                                     .upper = GetParam() == Jaw::Upper};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

TEST_P(BiteFitCapture, ComesHomeFromEightMillimetresAndFifteenDegreesPastTheOtherCrowns) {
  const test::FitTrials eight = trials(8, 1);
  EXPECT_GE(eight.succeeded, 23);
  expectAllHonest(eight);
}

// Within 4 mm and 7.5 degrees, more than a rough match that missed by a little leaves.
TEST_P(BiteFitCapture, EveryNearStartComesHome) {
  const test::FitTrials near = trials(4, 2);
  EXPECT_EQ(near.succeeded, 24);
  expectAllHonest(near);
}

INSTANTIATE_TEST_SUITE_P(, BiteFitCapture, testing::Values(Jaw::Lower, Jaw::Upper),
                         [](const auto& info) {
                           return std::string(info.param == Jaw::Upper ? "upper" : "lower");
                         });

}  // namespace
