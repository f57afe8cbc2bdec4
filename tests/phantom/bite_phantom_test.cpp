#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"

namespace phantom {
namespace {

double grey(double hounsfield) { return kGreySlope * hounsfield + kGreyOffset; }

Point offset(const Point& p, double dx, double dy, double dz) {
  return {p[0] + dx, p[1] + dy, p[2] + dz};
}

class BitePhantom : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    VolumeOptions options = biteVolumeOptions(0.4);
    options.noise = 0;
    ct = new Volume(makeVolume(options));
  }
  static void TearDownTestSuite() {
    delete ct;
    ct = nullptr;
  }
  static inline Volume* ct = nullptr;
  const Truth& facts = biteTruth();
};

// Both rows of real crowns, every one of them where the truth puts it, meet with cusps between
// cusps: the rows overlap in height, so that no flat layer parts them, yet no crown lies in
// another.
TEST_F(BitePhantom, BothRowsOfCrownsMeetWithCuspsBetweenCusps) {
  std::set<int> upper, lower;
  for (const Tooth& tooth : facts.teeth) {
    SCOPED_TRACE(tooth.fdi);
    const bool isUpper = tooth.fdi / 10 <= 2;
    const double toNeck = isUpper ? 1.2 : -1.2;
    EXPECT_EQ(ct->at(offset(tooth.cusp, 0, 0, toNeck)) > grey(1000), tooth.present);
    if (!tooth.present) continue;
    (isUpper ? upper : lower).insert(tooth.fdi);
    EXPECT_EQ(tooth.neck[2] > tooth.cusp[2], isUpper);
    // The crest lies beyond the neck, away from the other row.
    const auto crest = std::ranges::find(facts.crests, tooth.fdi, &Crest::fdi);
    ASSERT_NE(crest, facts.crests.end());
    EXPECT_EQ(crest->point[2] > tooth.neck[2], isUpper);
    EXPECT_LT(std::abs(crest->point[2] - tooth.neck[2]), 8);
  }
  EXPECT_EQ(upper.size(), 14u);
  EXPECT_EQ(lower.size(), 11u) << "35, 36 and 46 are missing";
  EXPECT_EQ(facts.crests.size(), 28u);
  EXPECT_LT(facts.occlusionLow + 1, facts.occlusionHigh) << "the rows overlap in height";
  EXPECT_LT(facts.occlusionHigh - facts.occlusionLow, 6);
  // Somewhere they touch: between the left second molars a column of tooth has no air in it.
  const auto cusp37 = std::ranges::find(facts.teeth, 37, &Tooth::fdi)->cusp;
  int enamelInColumn = 0;
  for (double z = facts.occlusionLow; z <= facts.occlusionHigh; z += 0.4)
    enamelInColumn += ct->at({cusp37[0], cusp37[1], z}) > grey(1000);
  EXPECT_GT(enamelInColumn, 0);
}

// The canals are as dark as soft tissue in the bone, and along a stretch of each the marrow about
// them is as dark as their lumen; elsewhere the marrow is brighter than that.
TEST_F(BitePhantom, CanalsRunThroughBoneAndAStretchOfMarrowAsDarkAsTheirLumen) {
  int inStretch = 0, outside = 0;
  for (const bool left : {true, false}) {
    const auto& canal = left ? facts.leftCanal : facts.rightCanal;
    ASSERT_GT(canal.size(), 20u);
    for (const Point& point : canal) {
      EXPECT_LT(ct->at(point), grey(150)) << point[0] << ' ' << point[1] << ' ' << point[2];
      const double along = alongCanal(left, point);
      const Point beside = offset(point, 0, 0, 2.4);
      if (distanceToBone(beside, true) > -3) continue;
      if (along > 24 && along < 32) {
        ++inStretch;
        EXPECT_LT(ct->at(beside), grey(150)) << along;
      } else if (along > 40) {
        ++outside;
        EXPECT_GT(ct->at(beside), grey(200)) << along;
      }
    }
  }
  EXPECT_GT(inStretch, 4);
  EXPECT_GT(outside, 4);
}

// Under the chin, 5 to 15 mm below it across air, a plastic chin rest; a crown of metal that casts
// bright and dark streaks across the slices that cut it; grey values that are not Hounsfield units.
TEST_F(BitePhantom, ChinRestMetalStreaksAndGreyValuesAwayFromHounsfield) {
  EXPECT_GE(facts.chinBottom - facts.chinRestTop, 5);
  EXPECT_LE(facts.chinBottom - facts.chinRestTop, 15);
  EXPECT_NEAR(ct->at({0, -20, facts.chinRestTop - 1}), grey(hounsfield::kPlastic), 30);
  EXPECT_NEAR(ct->at({0, -20, (facts.chinRestTop + facts.chinBottom) / 2}), grey(hounsfield::kAir),
              1);
  EXPECT_NEAR(ct->at({-58, -50, 40}), grey(hounsfield::kAir), 1);
  EXPECT_GT(grey(hounsfield::kAir), -500) << "no air at -1000";

  EXPECT_EQ(facts.metalCrown, 26);
  const auto crown = std::ranges::find(facts.teeth, facts.metalCrown, &Tooth::fdi);
  EXPECT_GT(ct->at(offset(crown->cusp, 0, 0, 1.0)), grey(5000));
  // Round the crown, 12 mm from it in its slices, the soft tissue swings by hundreds.
  const double z = (crown->cusp[2] + crown->neck[2]) / 2;
  double low = 1e9, high = -1e9;
  for (int step = 0; step < 72; ++step) {
    const double angle = step * std::numbers::pi / 36;
    const Point at{crown->neck[0] + 12 * std::cos(angle), crown->neck[1] + 12 * std::sin(angle), z};
    const double value = ct->at(at);
    if (std::abs(value - grey(hounsfield::kSoftTissue)) > 600) continue;  // bone, air or tooth
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_GT(high - low, 300);
}

// Each jaw's scan is one sheet on its own crowns and gums, and reaches none of the other jaw's
// crowns: the lower one's highest points are its cusps, the upper one's lowest are its own.
TEST_F(BitePhantom, ScanOfEitherJawIsOneSheetOnItsRealCrownsAndNoneOfTheOther) {
  for (const bool upper : {false, true}) {
    SCOPED_TRACE(upper ? "upper jaw" : "lower jaw");
    const ScanOptions options{.triangles = 20'000, .bite = true, .upper = upper};
    const Scan scan = makeScan(options);
    EXPECT_NEAR(static_cast<double>(scan.triangles.size()), 20'000, 2'000);
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : scan.triangles) {
      for (int i = 0; i < 3; ++i) ++edges[{t[i], t[(i + 1) % 3]}];
    }
    int open = 0;
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      open += !edges.contains({edge.second, edge.first});
    }
    EXPECT_GT(open, 0);
    double squares = 0, highest = -1e9, lowest = 1e9;
    for (const auto& [x, y, z] : scan.vertices) {
      const Point p = options.scanToVolume.apply({x, y, z});
      squares +=
          std::pow(upper ? distanceToUpperScanSurface(p) : distanceToScanSurface(p, true), 2);
      highest = std::max(highest, p[2]);
      lowest = std::min(lowest, p[2]);
    }
    EXPECT_LT(std::sqrt(squares / static_cast<double>(scan.vertices.size())), 0.03);
    if (upper) {
      EXPECT_NEAR(lowest, facts.occlusionLow, 0.3) << "the upper cusps, not the lower crowns";
    } else {
      EXPECT_NEAR(highest, facts.occlusionHigh, 0.3) << "the lower cusps, not the upper crowns";
    }
  }
}

TEST_F(BitePhantom, TheToolWritesTheBitesTruthBesideItsCt) {
  const test::ScratchFolder folder;
  ASSERT_EQ(test::runCommand(test::buildPath("bin/phantom").string() + " " +
                             folder.path().string() + " --bite --voxel 2 --triangles 2000")
                .exitCode,
            0);
  test::writeBytes(folder / "check.py", R"(
import json
t = json.load(open("truth.json"))
print(len(t["teeth"]), len(t["crests"]), t["occlusion"]["low"] < t["occlusion"]["high"],
      t["metalCrown"], int(t["greyValues"]["offset"]), t["canals"]["stretches"][0]["darkMarrow"],
      t["chinRest"]["top"] < t["chinRest"]["chinBottom"])
)");
  EXPECT_EQ(
      test::runCommand("cd " + folder.path().string() + " && /usr/bin/python3 -X utf8 check.py")
          .output,
      "28 28 True 26 600 True True\n");
}

}  // namespace
}  // namespace phantom
