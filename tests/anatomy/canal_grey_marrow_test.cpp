#include <gtest/gtest.h>

#include "tests/support/marrow_canal.h"

namespace {

constexpr int kRuns = 24;

// How far along the canal a named point lies beyond the stretches that cannot be told by the
// wall without counting, in mm: where the lining fades into the marrow the sections are
// lopsided, and a millimetre or two voxels about them are not trusted.
constexpr double kNamedReach = 2.5;

// How much of a track is named beyond `kNamedReach` from every stretch that the canal's wall
// does not tell, in mm along it.
double namedBeyondTheHidden(const NerveTrack& track, const test::MarrowCanal& canal) {
  const std::vector<bool> named = test::namedPoints(track);
  const auto hidden = canal.hiddenStretches();
  const auto beyond = [&](std::size_t i) {
    const double along = test::MarrowCanal::alongOf(track.points[i]);
    return named[i] && std::ranges::none_of(hidden, [along](const auto& stretch) {
             return along > stretch.first - kNamedReach && along < stretch.second + kNamedReach;
           });
  };
  double length = 0;
  for (std::size_t i = 0; i + 1 < track.points.size(); ++i) {
    if (beyond(i) && beyond(i + 1)) length += distanceBetween(track.points[i], track.points[i + 1]);
  }
  return length;
}

// A patient's cone-beam CT: its trabecular bone from -220 to 840, its marrow spaces as dark as the
// canal's lumen at 0 and darker, channels of its marrow darker still and as wide as the canal,
// fatty marrow at -180 along one side of the canal, and its noise, partly in streaks; the canal
// dips as a mandible's does below the molars. The canal walled, with gaps of 1 to 3 mm in its
// lining, or over 10 to 20 mm without a lining through that marrow, tracked from two clicks in 24
// seeded runs; or without a lining anywhere, the clicks in the unlined canal, as a canal painted
// into that CT was, near its ends or 8 to 18 mm apart about its middle, where a click may be
// refused: no wall shows where its canal's middle is looked for.
class CanalThroughGreyMarrow : public testing::TestWithParam<test::CanalWall> {};

// The table of the 24 runs in voxels of that size (0 for 0.3, 0.35 and 0.4 mm by turns), and how
// far a named stretch reaches beyond those that the wall does not tell, at most.
struct CanalTable {
  test::CanalTally tally;
  double namedAway = 0;
};

CanalTable trackEachSeed(test::CanalWall wall, double voxel) {
  CanalTable table;
  for (int seed = 0; seed < kRuns; ++seed) {
    const test::MarrowCanal canal(wall, static_cast<std::uint32_t>(seed),
                                  test::CanalBone::Trabecular, voxel);
    const NerveTrack track = canal.track();
    const double away = namedBeyondTheHidden(track, canal);
    table.namedAway = std::max(table.namedAway, away);
    table.tally.add(test::measureRun(track, canal.line(), canal.radius(), canal.clicks(),
                                     canal.courseOffChord()),
                    std::string(test::nameOf(wall)) + " seed " + std::to_string(seed) + " (" +
                        std::to_string(canal.voxel()).substr(0, 4) + " mm, " +
                        std::to_string(away).substr(0, 4) + " mm named beyond)",
                    track.uncertain.size(), canal.radius());
  }
  std::printf("named beyond the hidden stretches: %.1f mm at most\n", table.namedAway);
  return table;
}

// Before, the searches ran in grey bands below the lumen's own, which its noise leaves, and
// followed the darker marrow beside the canal: most runs through the grey marrow left the canal,
// by up to 5.7 mm, a third of the points off it named nowhere. Then, where the canal is unlined
// over most of the path, the sections of the marrow outnumbered the canal's, no radius was told,
// and the whole path was named, drifting 5 mm off the canal; and where it dips, its pieces between
// gaps were taken for marrow beside its course, and the course across them bridged the dip, 2.7 mm
// off. Without a lining anywhere, one run followed the fatty marrow beside the canal, 2.3 to 2.8 mm
// off it nearly all the way, and only the ways to its clicks were named; clicked 18 mm apart, a
// path up to 4.2 mm off was named to 2.5 mm short of a click, and the way on to it ran 1.8 mm off
// the canal unnamed, past the few sections of the fatty marrow told there. Every point off the
// canal must lie in a named stretch, named where the wall does not tell the canal; where the lining
// is whole or has gaps, the path keeps to the canal's middle.
TEST_P(CanalThroughGreyMarrow, NoPointOffTheCanalIsUnnamed) {
  auto [tally, namedAway] = trackEachSeed(GetParam(), 0);
  tally.printRow(std::string("trabecular, ") + test::nameOf(GetParam()));
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.unnamedOff, 0);
  if (GetParam() == test::CanalWall::Unlined || GetParam() == test::CanalWall::UnlinedShort) return;
  // The clicks lie in the canal: none is taken for one in the marrow beside it.
  EXPECT_EQ(tally.refused, 0);
  EXPECT_LT(namedAway, 5.0);
  if (GetParam() != test::CanalWall::GreyMarrow) {
    EXPECT_GE(tally.within, 20);
  }
}

// The same canals in voxels of 0.5 mm, a lumen five voxels across, where the search runs in the
// image as it is and a click's middle is judged in a smoothed block. Before, the grey of the
// canal's middle and of the seeds beside it was that of one voxel, a deviation of the noise and
// more below the lumen's: no band held the middle, the search was taken by the darkest band, which
// followed the fatty marrow beside the canal, and where a band was kept it took in that marrow too,
// through which the search left the canal at its gaps. Two walled runs and two through the grey
// marrow were silent, up to 5.6 mm off; the walled runs' 95th percentile lay within 0.3 mm in 19,
// the gaps' in 12. Then no voxel of the lumen at a 3 mm gap counted as closed in by bone: the
// lines from it into the marrow stepped over the trabeculae, single voxels there. The search went
// round the gap through the marrow, and the course across the dip bridged it, up to 2.5 mm off
// the canal: within 0.3 mm in 19 runs. And where the lopsided sections about two gaps left less
// than 3 mm of the canal's piece between them, that piece was not trusted, the guesses made more
// than half of the path, and the whole path was named, up to 10 mm beyond the gaps where the wall
// tells the canal. Without a lining anywhere, a millimetre of one path, 2 to 3 mm off the canal,
// was left unnamed between the way to a click and the smooth course over the rest; clicked 10 mm
// apart, the path was told only in its first 3 mm, by the marrow beside the canal, and points up
// to 1.5 mm off it were unnamed between that piece and the guess over the rest.
TEST_P(CanalThroughGreyMarrow, InHalfMillimetreVoxelsNoPointOffTheCanalIsUnnamed) {
  auto [tally, namedAway] = trackEachSeed(GetParam(), 0.5);
  tally.printRow(std::string("trabecular, 0.5 mm, ") + test::nameOf(GetParam()));
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.unnamedOff, 0);
  if (GetParam() == test::CanalWall::Unlined || GetParam() == test::CanalWall::UnlinedShort) return;
  // None of the clicks on the canal is taken for one in the marrow beside it.
  EXPECT_EQ(tally.refused, 0);
  EXPECT_LT(namedAway, 5.0);
  if (GetParam() != test::CanalWall::GreyMarrow) {
    EXPECT_GE(tally.within, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(, CanalThroughGreyMarrow,
                         testing::Values(test::CanalWall::Walled, test::CanalWall::Gaps,
                                         test::CanalWall::GreyMarrow, test::CanalWall::Unlined,
                                         test::CanalWall::UnlinedShort),
                         [](const auto& info) { return std::string(test::nameOf(info.param)); });

}  // namespace
