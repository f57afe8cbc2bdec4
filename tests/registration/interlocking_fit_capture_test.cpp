#include <gmock/gmock.h>

#include <map>

#include "tests/support/bite_fit_case.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"

namespace {

struct Bite {
  double overbite;
  bool upper;
  double curve = 1;
  phantom::Bite rows() const { return {overbite, curve}; }
};

// The scan of one jaw of a patient whose rows interlock along the whole arch, in a CT of both:
// every crown of the other row rests among the scan's, and no flat layer parts them. The fit is
// told where the matching parts the jaws, as the program tells it.
class InterlockingFitCapture : public testing::TestWithParam<Bite> {
 protected:
  static const test::BiteFitCase& bite(const Bite& which) {
    static std::map<std::pair<phantom::Bite, bool>, test::BiteFitCase> made;
    const std::pair key(which.rows(), which.upper);
    if (!made.contains(key)) made.emplace(key, test::biteFitCase(which.upper, which.rows()));
    return made.at(key);
  }

  static void expectAllHonest(const test::FitTrials& trials) {
    EXPECT_EQ(trials.falseSuccesses, 0);
    EXPECT_EQ(trials.movedFailures, 0) << "a failure gives back its start";
    EXPECT_LT(trials.worstFarPoint, 0.05);
  }

  test::FitTrials trials(double distance, unsigned seed, std::optional<double> degrees = {}) const {
    const test::BiteFitCase& jaws = bite(GetParam());
    EXPECT_TRUE(jaws.otherJaw) << "no split between the rows";
    const GreyValueField field(*jaws.image);
    return test::runFitTrials(scan, field, truth, distance, 24, seed, std::nullopt, jaws.otherJaw,
                              degrees);
  }

  const phantom::ScanOptions options{.triangles = 30'000,
                                     .holes = 3,
                                     .islands = 3,
                                     .bite = true,
                                     .upper = GetParam().upper,
                                     .overbite = GetParam().overbite,
                                     .curve = GetParam().curve};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

// Either scan comes home from 95 % of the starts; the upper one's crown of metal, blurred, must not
// take the place of its enamel.
TEST_P(InterlockingFitCapture, ComesHomeFromEightMillimetresAndFifteenDegrees) {
  int home = 0;
  for (const unsigned seed : {1u, 2u}) {
    const test::FitTrials eight = trials(8, seed);
    home += eight.succeeded;
    expectAllHonest(eight);
  }
  EXPECT_GE(home, 46) << "of 48";
}

TEST_P(InterlockingFitCapture, EveryStartWithinFourMillimetresAndSixDegreesComesHome) {
  const test::FitTrials near = trials(4, 3, 6);
  EXPECT_EQ(near.succeeded, 24);
  expectAllHonest(near);
}

// The figures for the record, not a check: from 2 to 10 mm, and from 8 mm on a second seed, how
// many of 24 seeded starts come home and how far their far points miss at worst.
TEST_P(InterlockingFitCapture, DISABLED_CaptureTable) {
  for (const auto& [distance, seed] :
       {std::pair(2.0, 1u), std::pair(4.0, 1u), std::pair(6.0, 1u), std::pair(8.0, 1u),
        std::pair(8.0, 2u), std::pair(10.0, 1u)}) {
    const test::FitTrials table = trials(distance, seed);
    std::cerr << "overbite " << GetParam().overbite << " curve " << GetParam().curve
              << (GetParam().upper ? " upper" : " lower") << ' ' << distance << " mm, seed " << seed
              << ": " << table.succeeded << "/24, false " << table.falseSuccesses
              << ", moved failures " << table.movedFailures << ", worst far point "
              << table.worstFarPoint << " mm\n";
  }
}

INSTANTIATE_TEST_SUITE_P(, InterlockingFitCapture,
                         testing::Values(Bite{2, false}, Bite{4, false}, Bite{2, true},
                                         Bite{4, true}, Bite{2, false, 0.5}, Bite{4, false, 0.5},
                                         Bite{2, true, 0.5}, Bite{4, true, 0.5}),
                         [](const auto& info) {
                           return std::string(info.param.upper ? "upper" : "lower") + "Overbite" +
                                  std::to_string(static_cast<int>(info.param.overbite)) +
                                  (info.param.curve < 1 ? "HalfCurve" : "");
                         });

}  // namespace
