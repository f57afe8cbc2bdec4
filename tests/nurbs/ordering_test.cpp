/*
 * Checks how records, key pairs and points are compared, with inputs chosen at the awkward spots:
 * repeated scores and NaN for the sort, and values just beside the limits for the comparisons. The
 * item stored in a record is its position in the first list, so an element that strays shows up.
 */
#include <gmock/gmock.h>

#include <limits>

#include "kernel/nurbs/geometry/record_ordering.h"

namespace {

using testing::ElementsAre;

std::vector<double> scoresOf(const std::vector<ScoredRecord>& records) {
  std::vector<double> scores;
  for (const ScoredRecord& record : records) scores.push_back(record.score);
  return scores;
}

TEST(RecordOrdering, ScoresSortDescendingWithinTheRangeAndNotANumberLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<ScoredRecord> records;
  for (const double score : {3.0, nan, 7.0, 7.0, -1.0, nan, 2.0, 9.0}) {
    records.push_back({records.size(), score});
  }
  std::vector<ScoredRecord> middle = records;
  // Both bounds are inclusive: positions 2 to 6 hold 7, 7, -1, NaN, 2 and become 7, 7, 2, -1, NaN.
  quickSortScoredRecords(middle, 2, 6, scoreDescending);
  EXPECT_EQ(middle[0].item, 0u);
  EXPECT_EQ(middle[1].item, 1u);
  EXPECT_EQ(middle[7].item, 7u);
  const std::vector<double> sorted = scoresOf(middle);
  EXPECT_THAT(std::vector(sorted.begin() + 2, sorted.begin() + 5), ElementsAre(7, 7, 2));
  EXPECT_TRUE(std::isnan(sorted[6]));

  // Bounds beyond the list are accepted and sort the whole of it.
  quickSortScoredRecords(records, -5, 99, scoreDescending);
  const std::vector<double> all = scoresOf(records);
  EXPECT_THAT(std::vector(all.begin(), all.begin() + 6), ElementsAre(9, 7, 7, 3, 2, -1));
  EXPECT_TRUE(std::isnan(all[6]) && std::isnan(all[7]));

  std::vector<ScoredRecord> alike(5, {1, 4.0});
  quickSortScoredRecords(alike, 0, 4, scoreDescending);
  quickSortScoredRecords(alike, 3, 3, scoreDescending);
  EXPECT_THAT(scoresOf(alike), ElementsAre(4, 4, 4, 4, 4));
}

TEST(RecordOrdering, KeysPointsAndPlaneDistances) {
  const KeyPair low{1, std::numeric_limits<std::uint64_t>::max()};
  const KeyPair high{2, 0};
  EXPECT_TRUE(keyPairLess(low, high));
  EXPECT_FALSE(keyPairLess(high, low));
  EXPECT_FALSE(keyPairLess(low, low));
  // The first keys decide before the second ones and compare as unsigned 64-bit numbers; a signed
  // comparison would put 2^63 below 2^31.
  EXPECT_TRUE(keyPairLess({1u << 31, 5}, {std::uint64_t(1) << 63, 0}));

  EXPECT_TRUE(pointsApart({0, 0, 0}, {0.1, 0.1, 0}));
  EXPECT_FALSE(pointsApart({0, 0, 0}, {0.1, 0.09, 0}));
  EXPECT_TRUE(pointsApart({1, 1, 1}, {1, 1, 1.2}));

  EXPECT_EQ(squaredDistance2D(CVertex<float, 2>(1, 2), CVertex<double, 3>(4, 6, 100)), 25.0f);
}

}  // namespace
