#include "guide/split/elevation_search.h"

#include <gmock/gmock.h>

#include <tuple>

namespace {

// Splits below the window want a larger elevation, above it a smaller one.
ElevationNeed windowed(int elevation, int from, int to) {
  if (elevation < from) return ElevationNeed::larger;
  if (elevation > to) return ElevationNeed::smaller;
  return ElevationNeed::holds;
}

// The search finds the window wherever it lies in the range, tries each elevation once and never
// the asked one again, and stops after its splits where there is none.
TEST(TemplateAdvice, TheElevationSearchFindsTheWindowWithinItsSplits) {
  for (const auto& [asked, askedNeed, from, to, exists] : {
           std::tuple{1000, ElevationNeed::larger, 7000, 7400, true},
           {1000, ElevationNeed::larger, 3000, 3000, true},
           {9000, ElevationNeed::smaller, 2500, 4000, true},
           {1000, ElevationNeed::unclear, 11900, 12000, true},
           {-2000, ElevationNeed::larger, -1500, -1500, true},
           {1000, ElevationNeed::larger, 6100, 6400, false},  // between two steps
           {9000, ElevationNeed::smaller, 9500, 9900,
            false},  // on the side the asked one ruled out
       }) {
    SCOPED_TRACE(testing::Message() << asked << ", window " << from << " to " << to);
    std::vector<int> tried;
    const ElevationSearch search =
        searchElevation(asked, askedNeed, {-2000, 12000}, [&, from = from, to = to](int e) {
          tried.push_back(e);
          return windowed(e, from, to);
        });
    EXPECT_LE(search.trials.size(), std::size_t(kMostElevationSplits));
    EXPECT_EQ(search.trials.size(), tried.size());
    EXPECT_THAT(tried, testing::Not(testing::Contains(asked)));
    std::vector<int> unique = tried;
    std::ranges::sort(unique);
    EXPECT_EQ(std::ranges::unique(unique).begin(), unique.end()) << "an elevation tried twice";
    for (const int e : tried) {
      EXPECT_EQ(e % kElevationStep, 0) << e;
      EXPECT_THAT(e, testing::AllOf(testing::Ge(-2000), testing::Le(12000)));
    }
    if (exists) {
      ASSERT_TRUE(search.found);
      EXPECT_THAT(*search.found, testing::AllOf(testing::Ge(from), testing::Le(to)));
    } else {
      EXPECT_FALSE(search.found);
    }
  }
}

// Where the splits want both ways at once, the steps nearest to it are tried, no more than the
// splits allow.
TEST(TemplateAdvice, AnUnclearSplitIsSearchedAroundWithinTheSplits) {
  std::vector<int> tried;
  const ElevationSearch none =
      searchElevation(0, ElevationNeed::unclear, {-20000, 20000}, [&](int e) {
        tried.push_back(e);
        return ElevationNeed::unclear;
      });
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.trials.size(), std::size_t(kMostElevationSplits));
  const ElevationSearch near =
      searchElevation(0, ElevationNeed::unclear, {-20000, 20000}, [&](int e) {
        if (e == 1500) return ElevationNeed::holds;
        return ElevationNeed::unclear;
      });
  EXPECT_EQ(near.found, 1500);
}

}  // namespace
