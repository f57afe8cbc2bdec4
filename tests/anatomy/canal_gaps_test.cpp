#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <numbers>

#include "anatomy/nerves/canal_bridge.h"
#include "tests/support/canal_trials.h"
#include "volume/voxels.h"

namespace {

// Where along the left canal a point lies, from the mandibular foramen.
double along(const Point3d& point) {
  return phantom::alongCanal(true, {point[0], point[1], point[2]});
}

struct Tracked {
  NerveTrack track;
  test::CanalMiss miss;
  int steps = 0;
};

Tracked trackLeftCanal(const oxaVolumeData& volume, const Vec3d& off) {
  Tracked tracked;
  const auto clicks = test::canalClicks(off);
  tracked.track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                  volume.getSignificantRange(), [&tracked](int steps) {
                                    tracked.steps = steps;
                                    return true;
                                  });
  tracked.miss = test::missOf(tracked.track.points, test::leftCanalLine());
  return tracked;
}

// Where along the canal a named stretch begins and ends.
std::pair<double, double> spanOf(const UncertainStretch& named) {
  return std::minmax(along(named.from), along(named.to));
}

// Whether a named stretch takes in the 5 mm, 48 to 53 mm along, where the lumen is as grey as the
// marrow.
bool namesTheDarkLumen(const NerveTrack& track) {
  return std::ranges::any_of(track.uncertain, [](const UncertainStretch& named) {
    const auto [first, last] = spanOf(named);
    return first < 48.5 && last > 52.5;
  });
}

// Tracks the left canal in CTs of each voxel size, with its wall thin and whole, from each click
// set, and hands each track to `check`.
void forEachTrack(std::initializer_list<double> voxels,
                  const std::function<void(double voxel, bool thin, const Tracked&)>& check) {
  for (const double voxel : voxels) {
    for (const bool thin : {true, false}) {
      const auto volume = test::leftCanalVolume(voxel, thin);
      for (const Vec3d& off : test::clickOffsets(voxel)) {
        SCOPED_TRACE(testing::Message()
                     << voxel << " mm voxels, " << (thin ? "thin walls" : "whole wall")
                     << ", clicks off by " << off);
        const Tracked tracked = trackLeftCanal(*volume, off);
        std::cout << voxel << " mm, " << (thin ? "thin" : "whole") << ": 95 % within "
                  << tracked.miss.p95 << " mm, all within " << tracked.miss.farthest << " mm, "
                  << tracked.track.uncertain.size() << " stretches named, " << tracked.steps
                  << " steps\n";
        check(voxel, thin, tracked);
      }
    }
  }
}

// The wall's gaps of 1, 2 and 3 mm leave the path on the centre line, and the 5 mm where the lumen
// is as grey as the marrow are bridged by the smooth course and named. Before, the search turned
// away at the dark lumen, out of the mental foramen and round the jaw through the soft tissue,
// 17 mm off the canal; in 0.2 mm voxels it spent the whole of its 500,000 steps there before the
// canal was joined across, some 5 s a track.
TEST(CanalGaps, KeepsToTheCentreLineThroughGapsAndNamesTheStretchThatCannotBeTold) {
  forEachTrack({0.2, 0.3}, [](double, bool thin, const Tracked& tracked) {
    EXPECT_LT(tracked.miss.p95, 0.3);
    EXPECT_LT(tracked.miss.farthest, 0.5);
    EXPECT_LT(tracked.steps, kMaxNerveTrackSteps / 5);
    if (!thin) {
      EXPECT_TRUE(tracked.track.uncertain.empty());
      return;
    }
    ASSERT_EQ(tracked.track.uncertain.size(), 1u);
    // The dark lumen spans 48 to 53 mm; the course begins where the walls close it again.
    const auto [first, last] = spanOf(tracked.track.uncertain.front());
    EXPECT_GT(first, 44);
    EXPECT_LT(first, 49);
    EXPECT_GT(last, 52);
    EXPECT_LT(last, 57);
  });
}

// In coarser voxels the canal is a few voxels across. The search there left the canal by the
// mental foramen and ran round the jaw, 12-15 mm off it, in 0.6 mm voxels from three of these four
// click sets and in 1.0 mm voxels from one, with the wall whole or thin.
TEST(CanalGaps, InCoarseVoxelsThePathKeepsToTheLineAndNamesTheDarkLumen) {
  forEachTrack({0.6, 1.0}, [](double voxel, bool thin, const Tracked& tracked) {
    EXPECT_LT(tracked.miss.p95, voxel < 1 ? 0.3 : 0.5);
    // Nowhere, not over the dark lumen either, does it wander a voxel off the line.
    EXPECT_LT(tracked.miss.farthest, voxel);
    if (thin) {
      EXPECT_TRUE(namesTheDarkLumen(tracked.track));
    }
  });
}

// Where the lumen is as grey as the marrow over 10 mm, the path found wanders through the marrow,
// half as far again as the way across. Measured along it, the stretch was too long to take the
// smooth course across, and the path was left there, 3 mm off the canal.
TEST(CanalGaps, ALongDarkLumenTakesTheSmoothCourseAcrossNotThePathThroughTheMarrow) {
  const auto volume = test::leftCanalVolume(0.3, {{48, 10, true}});
  const Tracked tracked = trackLeftCanal(*volume, {0, 0, 0});
  std::cout << "10 mm dark: 95 % within " << tracked.miss.p95 << " mm\n";
  EXPECT_LT(tracked.miss.p95, 0.3);
  ASSERT_EQ(tracked.track.uncertain.size(), 1u);
  const auto [first, last] = spanOf(tracked.track.uncertain.front());
  EXPECT_LT(first, 48.5);
  EXPECT_GT(last, 57.5);
}

// Whether a named stretch takes in the point of the path at `index`.
bool isNamed(const NerveTrack& track, std::size_t index) {
  const auto nearest = [&track](const Point3d& point) {
    return std::ranges::min_element(
               track.points, {},
               [&point](const Point3d& at) { return distanceBetween(at, point); }) -
           track.points.begin();
  };
  return std::ranges::any_of(track.uncertain, [&](const UncertainStretch& named) {
    const std::pair<std::ptrdiff_t, std::ptrdiff_t> span =
        std::minmax(nearest(named.from), nearest(named.to));
    const auto at = static_cast<std::ptrdiff_t>(index);
    return span.first <= at && at <= span.second;
  });
}

// Clicks beside the jaw, on the cheek's side of the canal: the search reaches the canal and
// follows it, but from the click near the mandibular foramen it first wandered over the ramus's
// surface, some 10 mm off the canal over a third of the path. That end was left as found, being an
// end, and said nothing; then it was named but still drawn there. It now takes the smooth course
// from the canal to the click, no farther from the canal than the click, and is named.
TEST(CanalGaps, AnEndThatWandersOffTheCanalToAClickBesideTheJawTakesTheWayToItAndIsNamed) {
  const auto volume = test::leftCanalVolume(0.3, false);
  for (const double off : {5.0, 6.0}) {
    SCOPED_TRACE(testing::Message() << "clicks " << off << " mm to the cheek's side");
    const Tracked tracked = trackLeftCanal(*volume, {off, 0, 0});
    const std::vector<Point3d> line = test::leftCanalLine();
    std::size_t farthest = 0;
    for (std::size_t i = 0; i < tracked.track.points.size(); ++i) {
      if (test::distanceToPolyline(tracked.track.points[i], line) >
          test::distanceToPolyline(tracked.track.points[farthest], line))
        farthest = i;
    }
    EXPECT_LT(test::distanceToPolyline(tracked.track.points[farthest], line), off + 0.5);
    EXPECT_TRUE(isNamed(tracked.track, farthest));
  }
}

// A straight canal along x, of radius 1.2 mm, in bone; from 12 mm a stretch of marrow as dark as
// its lumen, 6 mm about its line, in which a piece of bone 3 mm aside of the line holds a pocket of
// the canal's width: walled like the canal, and the path found runs through it. A piece 4.5 mm
// long between two gaps is too short to trust; one of 8 mm lies off the smooth course that joins
// the canal's parts beyond both gaps, as no canal runs: marrow that looks like one, as a space
// between trabeculae does. Either way the course keeps to the line and the whole stretch is
// named. Trusted, the courses across the gaps bend to it, 3 mm off.
TEST(CanalGaps, APieceOfWallBetweenTwoGapsDoesNotBendTheCourseToIt) {
  constexpr double kVoxel = 0.5, kLumen = 1.2, kAside = 3, kPocketFrom = 18;
  for (const double pocket : {4.5, 8.0}) {
    SCOPED_TRACE(testing::Message() << "a pocket " << pocket << " mm long");
    const double pocketTo = kPocketFrom + pocket, stretchTo = pocketTo + 5.5;
    const ImagePointer image = makeImage(
        {{101, 41, 41}, {kVoxel, kVoxel, kVoxel}, {0, -10, -10}}, [&](int i, int j, int k) {
          const double x = i * kVoxel, y = -10 + j * kVoxel, z = -10 + k * kVoxel;
          const double fromLine = std::hypot(y, z), fromPocket = std::hypot(y - kAside, z);
          std::int16_t grey = fromLine < kLumen ? 40 : 1000;
          if (x > 12 && x < stretchTo && fromLine < 6) grey = 40;
          if (x > kPocketFrom && x < pocketTo && fromPocket < 4.5)
            grey = fromPocket < kLumen ? 40 : 1000;
          return grey;
        });
    std::vector<Point3d> path;
    for (double x = 2; x <= stretchTo + 10; x += kVoxel / 2) {
      // Up to the pocket, through it and back: a cosine's half-wave each way.
      const double up = std::clamp((x - 14) / 4, 0.0, 1.0),
                   down = std::clamp((pocketTo + 3.5 - x) / 3.5, 0.0, 1.0);
      const double rise = std::min(up, down);
      path.emplace_back(x, kAside * (1 - std::cos(std::numbers::pi * rise)) / 2, 0);
    }
    const auto named = smoothOverOpenStretches(image, path, {-100, 520});
    double farthest = 0;
    for (const Point3d& point : path)
      farthest = std::max(farthest, std::hypot(point.y(), point.z()));
    std::cout << "a piece of wall " << pocket << " mm long between gaps: " << farthest
              << " mm off the line, " << named.size() << " stretches named\n";
    EXPECT_LT(farthest, 0.3);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_LT(named.front().stretch.from.x(), 12.5);
    EXPECT_GT(named.front().stretch.to.x(), stretchTo - 0.5);
    EXPECT_EQ(path[named.front().from], named.front().stretch.from);
    EXPECT_EQ(path[named.front().to], named.front().stretch.to);
  }
}

// A path is cut at the two points that the user set; what of each stretch named on it lies between
// them is what is named. On a straight path a millimetre a point, cut at its points 2 and 10.
TEST(CanalGaps, StretchesAreNamedOnWhatLiesBetweenTheCuts) {
  std::vector<Point3d> path;
  for (int i = 0; i <= 14; ++i) path.emplace_back(i, 0, 0);
  const Point3d head(2.2, 0.3, 0), tail(9.6, -0.2, 0);
  const double toThree = distanceBetween(head, path[3]), fromNine = distanceBetween(path[9], tail);
  struct Case {
    const char* what;
    int from, to;
    bool kept;
    Point3d keptFrom, keptTo;
    double length;
  };
  const Case cases[] = {
      {"wholly between", 4, 7, true, path[4], path[7], 3.1},
      {"from the path's front across the head", 0, 6, true, head, path[6], toThree + 3},
      {"between, from the head's point", 2, 5, true, head, path[5], toThree + 2},
      {"across the head, from within the cut part", 1, 5, true, head, path[5], toThree + 2},
      {"across the tail, to the path's back", 7, 14, true, path[7], tail, 2 + fromNine},
      {"across the tail, to within the cut part", 8, 12, true, path[8], tail, 1 + fromNine},
      {"across both cuts", 1, 13, true, head, tail, toThree + 6 + fromNine},
      {"wholly beyond the head, from the front", 0, 2, false, {}, {}, 0},
      {"wholly beyond the head, within the cut part", 0, 1, false, {}, {}, 0},
      {"wholly beyond the tail, within the cut part", 11, 13, false, {}, {}, 0},
      {"wholly beyond the tail, to the path's back", 10, 14, false, {}, {}, 0},
      {"across the head, less than a millimetre left", 1, 3, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto from = static_cast<std::size_t>(c.from), to = static_cast<std::size_t>(c.to);
    const std::vector<StretchOnPath> named{{{path[from], path[to], 3.1}, from, to}};
    const auto kept = stretchesBetween(path, 2, 10, head, tail, named);
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(kept[0].from, c.keptFrom);
    EXPECT_EQ(kept[0].to, c.keptTo);
    EXPECT_NEAR(kept[0].length, c.length, 1e-9);
  }
  // A stretch is where it was placed, whatever other points lie where its ends do: a search that
  // ran on past the head and came back on itself there passes the ends of one wholly between the
  // cuts before the head, and one across the tail ends at a point that the path passes before it.
  std::vector<Point3d> back = path;
  back[0] = path[5];
  back[1] = path[8];
  back[12] = path[8];
  const auto kept = stretchesBetween(
      back, 2, 10, head, tail, {{{path[5], path[8], 3.1}, 5, 8}, {{path[7], path[8], 5}, 7, 12}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].from, path[5]);
  EXPECT_EQ(kept[0].to, path[8]);
  EXPECT_EQ(kept[0].length, 3.1);
  EXPECT_EQ(kept[1].from, path[7]);
  EXPECT_EQ(kept[1].to, tail);
  // One placed off the path, or backwards, stays as it was named.
  const StretchOnPath off{{path[12], {15, 0, 0}, 2.5}, 12, 15},
      backwards{{path[6], path[4], 2}, 6, 4};
  const auto stays = stretchesBetween(path, 2, 10, head, tail, {off, backwards});
  ASSERT_EQ(stays.size(), 2u);
  EXPECT_EQ(stays[0].to, off.stretch.to);
  EXPECT_EQ(stays[1].length, 2);
}

}  // namespace
