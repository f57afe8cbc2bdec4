#include <gtest/gtest.h>

#include "tests/support/marrow_canal.h"

namespace {

constexpr int kRuns = 24;

// A patient's cone-beam CT: its trabecular bone from -220 to 840, its marrow spaces as dark as the
// canal's lumen at 0 and darker, fatty marrow at -180 along one side of the canal, and its noise.
// The canal walled, with gaps of 1 to 3 mm in its lining, or over 10 to 20 mm without a lining
// through that marrow, tracked from two clicks in 24 seeded runs.
class CanalThroughGreyMarrow : public testing::TestWithParam<test::CanalWall> {};

// Before, the searches ran in grey bands below the lumen's own, which its noise leaves, and
// followed the darker marrow beside the canal: half of the runs through the grey marrow left the
// canal, by up to 5.5 mm, and with gaps in the lining only 10 of 24 kept within 0.3 mm. Every point
// off the canal must lie in a named stretch; where the lining is whole or has gaps, the path keeps
// to the canal's middle, and through the grey marrow it follows the canal on most runs.
TEST_P(CanalThroughGreyMarrow, NoPointOffTheCanalIsUnnamed) {
  test::CanalTally tally;
  for (int seed = 0; seed < kRuns; ++seed) {
    const test::MarrowCanal canal(GetParam(), static_cast<std::uint32_t>(seed),
                                  test::CanalBone::Trabecular);
    const NerveTrack track = canal.track();
    tally.add(test::measureRun(track, canal.line(), canal.radius(), canal.clicks(),
                               canal.courseOffChord()),
              std::string(test::nameOf(GetParam())) + " seed " + std::to_string(seed) + " (" +
                  std::to_string(canal.voxel()).substr(0, 4) + " mm)",
              track.uncertain.size(), canal.radius());
  }
  tally.printRow(std::string("trabecular, ") + test::nameOf(GetParam()));
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.unnamedOff, 0);
  if (GetParam() != test::CanalWall::GreyMarrow) {
    EXPECT_GE(tally.within, 20);
  } else {
    EXPECT_LE(tally.left, kRuns / 6);
  }
}

INSTANTIATE_TEST_SUITE_P(, CanalThroughGreyMarrow,
                         testing::Values(test::CanalWall::Walled, test::CanalWall::Gaps,
                                         test::CanalWall::GreyMarrow),
                         [](const auto& info) { return std::string(test::nameOf(info.param)); });

}  // namespace
