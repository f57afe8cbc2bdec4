#include <gtest/gtest.h>

#include "tests/support/marrow_canal.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"

namespace {

constexpr int kRuns = 24;

test::CanalTally runAll(test::CanalWall wall) {
  test::CanalTally tally;
  for (int seed = 0; seed < kRuns; ++seed) {
    const test::MarrowCanal canal(wall, static_cast<std::uint32_t>(seed));
    const NerveTrack track = canal.track();
    tally.add(test::measureRun(track, canal.line(), test::MarrowCanal::kRadius, canal.clicks(),
                               canal.courseOffChord()),
              std::string(test::nameOf(wall)) + " seed " + std::to_string(seed) + " (" +
                  std::to_string(canal.voxel()).substr(0, 4) + " mm)",
              track.uncertain.size(), test::MarrowCanal::kRadius);
  }
  tally.printRow(test::nameOf(wall));
  return tally;
}

class CanalThroughMarrow : public testing::TestWithParam<test::CanalWall> {};

// Every point of a tracked canal that lies off the canal lies in a stretch that is named, and no
// path wanders farther from the line between the clicks than the canal itself does. Before, where
// the marrow about the canal was as dark as its lumen, the search found its way round the marrow
// through the bone above it, 7 mm off the canal over 40 mm, and the path was kept as found: a
// stretch that long was not joined across. Where the wall shows, the path keeps to the middle.
TEST_P(CanalThroughMarrow, NoRunLeavesTheCanalUnnamed) {
  const test::CanalTally tally = runAll(GetParam());
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.strayed, 0);
  EXPECT_EQ(tally.refused, 0);
  if (GetParam() != test::CanalWall::Marrow) {
    EXPECT_EQ(tally.within, kRuns);
  }
}

// The phantom of a patient who bites, its canals walled, with gaps in their walls, or through its
// own stretch of marrow as dark as their lumen: each canal from twelve pairs of clicks near its
// ends, up to a voxel or two off its middle, in a CT about it. With gaps alone, a short piece of
// the path through the bone between two of them looked walled; the smooth courses bent to it, and
// the path lay 3 mm off the canal with nothing named. With the marrow too, the end towards the
// click nearer the chin wandered up through the marrow, 12 mm off, and was drawn there.
TEST_P(CanalThroughMarrow, TheBitePhantomsCanalsAreFollowedOrNamed) {
  const phantom::Truth& truth = phantom::biteTruth();
  test::CanalTally tally;
  for (const bool left : {true, false}) {
    std::vector<Point3d> line;
    for (const auto& point : left ? truth.leftCanal : truth.rightCanal)
      line.emplace_back(point.data());
    phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
    // Its canals with their walls whole, with gaps of 1, 2 and 3 mm in them, or as the phantom
    // has them, through a stretch of dark marrow.
    if (GetParam() == test::CanalWall::Walled) options.canalStretches = {};
    if (GetParam() == test::CanalWall::Gaps) options.canalStretches = {{14, 1}, {40, 2}, {48, 3}};
    Point3d low = line.front(), high = line.front();
    for (const Point3d& point : line) {
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], point[axis] - 10);
        high[axis] = std::max(high[axis], point[axis] + 10);
      }
    }
    options.low = {low.x(), low.y(), low.z()};
    options.high = {high.x(), high.y(), high.z()};
    oxaVolumeData volume;
    volume.setImage(test::imageOf(phantom::makeVolume(options)));
    volume.computeHistogram();
    for (int seed = 0; seed < kRuns / 2; ++seed) {
      std::mt19937 random(static_cast<std::uint32_t>(seed));
      std::uniform_real_distribution<double> off(-0.6, 0.6);
      const std::size_t n = line.size();
      std::array<Point3d, 2> clicks{
          line[n / 10 + seed % 3] + Vec3d(off(random), 0, off(random)),
          line[n - 1 - n / 10 - seed % 4] + Vec3d(off(random), 0, off(random))};
      // The search starts at the click that lies farther back, as the widget has it.
      if (clicks[1].y() > clicks[0].y()) std::swap(clicks[0], clicks[1]);
      const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                               volume.getSignificantRange());
      double courseOffChord = 0;
      const double first = phantom::alongCanal(left, {clicks[0][0], clicks[0][1], clicks[0][2]});
      const double last = phantom::alongCanal(left, {clicks[1][0], clicks[1][1], clicks[1][2]});
      for (const Point3d& point : line) {
        const double along = phantom::alongCanal(left, {point[0], point[1], point[2]});
        if (along >= std::min(first, last) && along <= std::max(first, last))
          courseOffChord =
              std::max(courseOffChord, test::distanceToPolyline(point, {clicks[0], clicks[1]}));
      }
      tally.add(test::measureRun(track, line, truth.canalRadius, clicks, courseOffChord),
                std::string("bite ") + (left ? "left" : "right") + " seed " + std::to_string(seed),
                track.uncertain.size(), truth.canalRadius);
    }
  }
  tally.printRow(std::string("bite phantom, ") + test::nameOf(GetParam()));
  EXPECT_EQ(tally.silent, 0);
  EXPECT_EQ(tally.strayed, 0);
  EXPECT_EQ(tally.refused, 0);
}

INSTANTIATE_TEST_SUITE_P(, CanalThroughMarrow,
                         testing::Values(test::CanalWall::Walled, test::CanalWall::Gaps,
                                         test::CanalWall::Marrow),
                         [](const auto& info) { return std::string(test::nameOf(info.param)); });

}  // namespace
