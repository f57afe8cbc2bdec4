#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "anatomy/jaw_split.h"
#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/bone_ridge.h"
#include "anatomy/ridge/grey_values.h"
#include "tests/support/biting_jaw.h"
#include "tests/support/gap_at_46.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"

namespace {

using test::BitingJaw;

/// On the arch, 30 degrees from its end on either side: among the left crowns, or over the
/// right side's bare ridge.
Point3d onArch(bool left) {
  return {(left ? 1 : -1) * BitingJaw::kRadius * std::sqrt(3) / 2, -BitingJaw::kRadius / 2, 0};
}

Vec3d outOfArch(const Point3d& point) { return Vec3d(point[0], point[1], 0).normalized(); }

RidgeQuery queryAt(const Point3d& point) {
  return {.point = point,
          .outward = {0, 0, 1},
          .across = outOfArch(point),
          .boneLevel = 800,
          .depth = 13,
          .radius = 2.5};
}

class ImplantInBone : public testing::Test {
 protected:
  static void SetUpTestSuite() { ct = BitingJaw::image().Get(), ct->Register(nullptr); }
  static void TearDownTestSuite() { ct->UnRegister(nullptr), ct = nullptr; }
  static vtkImageData* ct;
};
vtkImageData* ImplantInBone::ct = nullptr;

// Below a bare ridge whose crest stays under the bone level, the level is first reached inside
// the mandible's lower border: standing there, the implant hung below the jaw.
TEST_F(ImplantInBone, TheSiteBelowAFaintCrestIsTheRidgesTopNotTheLowerBorder) {
  const Point3d point = onArch(false);
  const auto site = findRidgeSite(*ct, queryAt(point));
  ASSERT_TRUE(site);
  EXPECT_NEAR(site->crest[2], BitingJaw::kCrest, 2) << site->crest;
  const BodyInBone body =
      measureBodyInBone(*ct, 800, {site->crest, site->axis, outOfArch(point), 13, 2.5});
  EXPECT_EQ(body.outside, 0);
}

// A point of the arch inside a crown: the crown's top is no crest, and the bone under it holds
// the tooth's root. No site, and the reason.
TEST_F(ImplantInBone, UnderACrownTheSearchFindsNoSiteAndSaysThatAToothStandsThere) {
  const RidgeSearch search = searchRidge(*ct, queryAt(onArch(true)));
  EXPECT_FALSE(search.site) << search.site->crest;
  EXPECT_EQ(search.miss, RidgeMiss::Tooth);
}

// The arch drawn lower, at the crowns' necks or down the roots, over a jaw that ends less than the
// body's length below its root tips: below the body no wall of the jaw tells a root from bone, and
// the root counted as the ridge. The walls beside the body tell it.
TEST_F(ImplantInBone, AnArchThroughTheRootsFindsNoSiteWhereNoWallLiesBelowTheBody) {
  for (const double level : {500.0, 800.0, 1200.0}) {
    for (double height = 0; height >= -19; height -= 1) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", the arch at z = " << height);
      RidgeQuery query = queryAt({onArch(true)[0], onArch(true)[1], height});
      query.boneLevel = level;
      query.depth = 10;
      query.radius = 2;
      const RidgeSearch search = searchRidge(*ct, query);
      EXPECT_FALSE(search.site) << search.site->crest;
      EXPECT_EQ(search.miss, RidgeMiss::Tooth);
    }
  }
}

TEST_F(ImplantInBone, TheBodyOutsideTheBoneIsMeasuredAlongItsLength) {
  const Point3d arch = onArch(false);
  const Vec3d across = outOfArch(arch);
  const auto at = [&](double shoulderHeight, double offsetAcross) {
    return Point3d(arch[0], arch[1], shoulderHeight) + offsetAcross * across;
  };
  const struct {
    const char* name;
    Point3d shoulder;
    double outside, tolerance;
  } cases[] = {
      {"in the middle of the ridge", at(-9, 0), 0, 0},
      {"through the canal", at(-12, 0), 0, 0},
      {"its apex 3 mm through the lower border", at(-18, 0), 3, 0.5},
      {"hung below the jaw", at(-26.5, 0), 11.5, 0.5},
      {"beside the ridge", at(-9, 8), 13, 0},
      {"half out of its buccal wall", at(-9, 4), 13, 0},
  };
  for (const auto& [name, shoulder, outside, tolerance] : cases) {
    SCOPED_TRACE(name);
    const BodyInBone body = measureBodyInBone(*ct, 800, {shoulder, {0, 0, 1}, across, 13, 2.5});
    EXPECT_NEAR(body.outside, outside, tolerance);
    EXPECT_EQ(body.inBone(), outside == 0);
  }
}

// Beyond the field of view nothing is known of the bone: a body reaching there is not in bone
// there, nor outside it, and is not passed as standing in bone.
TEST_F(ImplantInBone, WhatLiesBeyondTheCtIsNotKnownToBeInBone) {
  const Point3d arch = onArch(false);
  const Vec3d across = outOfArch(arch);
  const auto at = [&](double height) { return Point3d(arch[0], arch[1], height); };
  constexpr double kAll = 50;
  const struct {
    const char* name;
    Point3d shoulder;
    VoxelGrid field;
    double outside, beyond;
  } cases[] = {
      {"in the ridge, all in the CT", at(-9), BitingJaw::kGrid, 0, 0},
      {"its lower half below the CT", at(-9),
       BitingJaw::fieldOfView({-kAll, -kAll, -15}, {kAll, kAll, kAll}), 0, 7.5},
      {"all of it below the CT", at(-9),
       BitingJaw::fieldOfView({-kAll, -kAll, -5}, {kAll, kAll, kAll}), 0, 12.5},
      {"the CT's side along its axis", at(-9),
       BitingJaw::fieldOfView({arch[0] - 1, -kAll, -kAll}, {kAll, kAll, kAll}), 0, 12.5},
      {"hung below the jaw, its apex below the CT", at(-26.5),
       BitingJaw::fieldOfView({-kAll, -kAll, -33}, {kAll, kAll, kAll}), 4.5, 7},
  };
  for (const auto& [name, shoulder, field, outside, beyond] : cases) {
    SCOPED_TRACE(name);
    const ImagePointer seen = BitingJaw::image(field);
    const BodyInBone body = measureBodyInBone(*seen, 800, {shoulder, {0, 0, 1}, across, 13, 2.5});
    EXPECT_NEAR(body.outside, outside, 0.5);
    EXPECT_NEAR(body.beyond, beyond, 0.5);
    std::cout << name << ": " << body.outside << " mm outside, " << body.beyond << " mm beyond\n";
    EXPECT_EQ(body.inBone(), outside + beyond == 0);
  }
}

// A CT that ends within the ridge: the default implant is not placed where the CT cannot show
// its bone, and the search says so.
TEST_F(ImplantInBone, NoSiteIsFoundWhereTheBodyWouldReachBeyondTheCt) {
  const ImagePointer seen = BitingJaw::image(BitingJaw::fieldOfView({-50, -50, -15}, {50, 50, 50}));
  // A level below the faint crest's, which the ridge search then finds.
  RidgeQuery query = queryAt(onArch(false));
  query.boneLevel = 500;
  const RidgeSearch search = searchRidge(*seen, query);
  EXPECT_FALSE(search.site) << search.site->crest;
  EXPECT_EQ(search.miss, RidgeMiss::BeyondCt);
  EXPECT_NEAR(search.beyond, 6.5, 1);
}

// Below a CT that ends under the crowns, the jaw's walls that tell a crown from the ridge are not
// known. Read as air, they were missing, and the crowns passed for bone: the lower implant stood
// in the upper crown, its body through both rows. A CT that ends within the apex leaves the apex's
// bone unknown too.
TEST_F(ImplantInBone, WhereTheCtEndsAboveTheWallsBelowTheBodyNoSiteIsTakenOnTrust) {
  const struct {
    const char* name;
    bool left;
    double ctFrom;
    RidgeMiss miss;
  } cases[] = {
      {"under the crowns, the CT ending at the roots", true, -12, RidgeMiss::WallsBeyondCt},
      {"under the crowns, all of the jaw in the CT", true, -50, RidgeMiss::Tooth},
      {"the bare ridge, the CT ending within its apex", false, -21, RidgeMiss::BeyondCt},
  };
  for (const auto& [name, left, ctFrom, miss] : cases) {
    SCOPED_TRACE(name);
    const ImagePointer seen =
        BitingJaw::image(BitingJaw::fieldOfView({-50, -50, ctFrom}, {50, 50, 50}));
    RidgeQuery query = queryAt(onArch(left));
    query.boneLevel = 500;
    const RidgeSearch search = searchRidge(*seen, query);
    EXPECT_FALSE(search.site) << search.site->crest;
    EXPECT_EQ(search.miss, miss);
  }
}

// A path that enters the CT within bone meets no wall: where the bone begins lies beyond the CT,
// and the CT's edge is no wall.
TEST_F(ImplantInBone, TheCtsEdgeIsNoWallOfBone) {
  const Point3d arch = onArch(false);
  const Vec3d across = outOfArch(arch);
  // The CT's side runs through the buccal cortex of the ridge, 5 mm from its middle.
  const double side = arch[0] + 5 * across[0];
  const ImagePointer seen = BitingJaw::image(BitingJaw::fieldOfView({-50, -50, -50}, {50, 50, 50}));
  const ImagePointer cut = BitingJaw::image(BitingJaw::fieldOfView({side, -50, -50}, {50, 50, 50}));
  const Point3d inRidge(arch[0], arch[1], -12);
  const Point3d outside = inRidge + 10 * across;
  const auto whole = boneAlong(GreyValues(*seen), 800, outside, -across, 10);
  ASSERT_TRUE(whole);
  EXPECT_NEAR(dot(*whole - inRidge, across), BitingJaw::kHalfWidth, 0.5);
  EXPECT_FALSE(boneAlong(GreyValues(*cut), 800, outside, -across, 10));
  // Entering the CT in soft tissue, the wall is found as before.
  const ImagePointer far =
      BitingJaw::image(BitingJaw::fieldOfView({arch[0] - 8, -50, -50}, {50, 50, 50}));
  const auto wall = boneAlong(GreyValues(*far), 800, outside, -across, 10);
  ASSERT_TRUE(wall);
  EXPECT_NEAR(dot(*wall - inRidge, across), BitingJaw::kHalfWidth, 0.5);
}

}  // namespace

namespace {

/// The default implant's size: the sample one, and the implant dialog's own default.
struct ImplantSize {
  double radius, depth;
};
constexpr ImplantSize kSizes[] = {{2, 10}, {2.5, 13}};

struct PositionResult {
  ImplantSize size{};
  int fdi = 0;
  bool toothPresent = false;
  RidgeSearch search;
  double crestError = 0;   ///< From the phantom's crest of the tooth's place, where there is one.
  double shareInBone = 0;  ///< Of the body's samples, by the phantom's own bone.
  phantom::NearestTooth neighbour{};  ///< From the body's surface, by the phantom's own teeth.
};

/// The table of `EveryToothPositionOfThePatientWhoBitesStandsInBoneOrIsNamed`.
std::string tableOf(const std::vector<PositionResult>& results) {
  static const char* const kWhy[] = {"no bone within reach",
                                     "a tooth stands there",
                                     "its body would leave the bone",
                                     "its body would reach beyond the CT",
                                     "the CT ends too near to tell a gap from a tooth",
                                     "too near a neighbouring tooth's root",
                                     "the only bone found is the opposing jaw's"};
  std::ostringstream table;
  table << "| implant | tooth | crown | default implant | crest off the phantom's | "
           "body in its bone | nearest root from its body | moved along the arch |\n"
        << "|---|---|---|---|---|---|---|---|\n";
  table.setf(std::ios::fixed);
  table.precision(1);
  for (const PositionResult& row : results) {
    table << "| " << 2 * row.size.radius << " x " << std::setprecision(0) << row.size.depth
          << std::setprecision(1) << " | " << row.fdi << " | " << (row.toothPresent ? "yes" : "no")
          << " | ";
    if (row.search.site) {
      table << "in bone | " << row.crestError << " mm | " << 100 * row.shareInBone << " % | "
            << row.neighbour.distance << " mm (" << row.neighbour.fdi << ") | " << row.search.moved
            << " mm |\n";
    } else {
      table << "named: " << kWhy[static_cast<int>(row.search.miss)];
      if (row.search.miss == RidgeMiss::BodyOutside) table << " (" << row.search.outside << " mm)";
      if (row.search.miss == RidgeMiss::NearRoot) table << " (" << row.search.toRoot << " mm)";
      table << " | | | | |\n";
    }
  }
  return table.str();
}

}  // namespace

namespace {

/// Grey value of a bone level given in HU, as this CT stores it.
double greyOf(double hounsfield) { return phantom::kGreySlope * hounsfield + phantom::kGreyOffset; }

/// A tooth position's place on the arch, as a default implant is asked for there.
struct ArchPlace {
  Point3d place;
  Vec3d distal;
  bool upper = false;
  /// The crest of the phantom at the place; none for a third molar's, which has no crest of its
  /// own.
  std::optional<Point3d> crest;
};

ArchPlace archPlace(int fdi) {
  const phantom::Truth& truth = phantom::biteTruth();
  const auto nearestOnArch = [&](const Point3d& at) {
    std::size_t nearest = 1;
    const auto flat = [&](std::size_t i) {
      return std::hypot(truth.arch[i][0] - at[0], truth.arch[i][1] - at[1]);
    };
    for (std::size_t i = 1; i + 1 < truth.arch.size(); ++i)
      if (flat(i) < flat(nearest)) nearest = i;
    return nearest;
  };
  const auto distalAt = [&](std::size_t i) {
    const Point3d a(truth.arch[i - 1].data()), b(truth.arch[i + 1].data());
    return Vec3d(b[0] - a[0], b[1] - a[1], 0).normalized();
  };
  // A third molar's place lies a tooth's width beyond the second's.
  const int known = std::min(fdi, 10 * (fdi / 10) + 7);
  const auto crest = std::ranges::find(truth.crests, known, &phantom::Crest::fdi);
  if (crest == truth.crests.end()) throw std::out_of_range("no crest " + std::to_string(known));
  ArchPlace arch{
      .place = Point3d(crest->point.data()), .distal = {}, .upper = fdi / 10 <= 2, .crest = {}};
  if (known != fdi) {
    // The arch runs from the patient's right to the left.
    arch.place += (arch.place[0] > 0 ? 10 : -10) * distalAt(nearestOnArch(arch.place));
  } else {
    arch.crest = arch.place;
  }
  arch.distal = distalAt(nearestOnArch(arch.place));
  return arch;
}

/// The default implant's query at the place, the arch at that height.
RidgeQuery defaultQuery(const ArchPlace& arch, double level, double height, ImplantSize size) {
  return {.point = {arch.place[0], arch.place[1], height},
          .outward = {0, 0, arch.upper ? -1.0 : 1.0},
          .across = {arch.distal[1], -arch.distal[0], 0},
          .boneLevel = level,
          .depth = size.depth,
          .radius = size.radius};
}

/// The tooth that stands at the position; none at a gap or a third molar's place.
const phantom::Tooth* standing(int fdi) {
  const phantom::Truth& truth = phantom::biteTruth();
  const auto tooth = std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi);
  return tooth != truth.teeth.end() && tooth->present ? &*tooth : nullptr;
}

}  // namespace

// The default implant of every tooth position of both jaws of the patient who bites, as the arch
// through each row's crowns places it: it stands in the bone under its place, judged by the
// phantom's own bone and not by the CT, or it is named with its reason.
TEST_F(ImplantInBone, EveryToothPositionOfThePatientWhoBitesStandsInBoneOrIsNamed) {
  vtkImageData& bite = test::biteCtAboutTheArch();
  // Bone as a user would set the level for it: halfway between the soft tissue and the cortex.
  const double level = greyOf(700);
  std::vector<PositionResult> results;
  for (const ImplantSize& size : kSizes) {
    for (const int quadrant : {1, 2, 3, 4}) {
      for (int position = 1; position <= 8; ++position) {
        const int fdi = 10 * quadrant + position;
        const ArchPlace arch = archPlace(fdi);
        // Each row's arch through its own crowns, clear of where the rows meet.
        const phantom::Truth& truth = phantom::biteTruth();
        const double height = arch.upper ? truth.occlusionHigh + 1.5 : truth.occlusionLow - 1.5;
        const RidgeQuery query = defaultQuery(arch, level, height, size);
        const Vec3d& distal = arch.distal;
        PositionResult row{.size = size, .fdi = fdi, .search = searchRidge(bite, query)};
        row.toothPresent = standing(fdi) != nullptr;
        // Its root's bone is no ridge of a gap: 16, 26, 27 and 41 stood in their own teeth's roots,
        // whose crowns are no brighter than this CT's cortex.
        EXPECT_FALSE(row.toothPresent && row.search.site)
            << fdi << " stands where a tooth stands, radius " << size.radius;
        if (row.search.site) {
          const RidgeSite& site = *row.search.site;
          // Below its place: across the arch within the ridge under it, along it no farther than
          // its clearance to a root moved it. The wider implant stood 6.6 mm across from 37's axis.
          const Vec3d off = site.crest - query.point;
          EXPECT_LE(std::abs(dot(off, query.across)), 3.01) << fdi << " wandered across the arch";
          EXPECT_LE(std::abs(dot(off, distal)), row.search.moved + 0.01)
              << fdi << " wandered along";
          if (arch.crest) row.crestError = std::abs(site.crest[2] - (*arch.crest)[2]);
          const Vec3d across = cross(site.axis, Vec3d(distal[0], distal[1], 0)).normalized();
          const Vec3d along = cross(across, site.axis);
          int samples = 0, inBone = 0;
          const double r = size.radius;
          for (double depth = 1; depth <= size.depth; depth += 0.5) {
            for (const Vec3d& side : {Vec3d(), r * across, -r * across, r * along, -r * along}) {
              const Point3d p = site.crest - depth * site.axis + side;
              ++samples;
              inBone += phantom::distanceToBone({p[0], p[1], p[2]}, true) < 0.3;
            }
          }
          row.shareInBone = static_cast<double>(inBone) / samples;
          row.neighbour =
              test::nearestToothToBody(site.crest, site.axis, query.depth, query.radius, fdi, true);
          SCOPED_TRACE(testing::Message() << fdi << ", radius " << size.radius);
          EXPECT_GE(row.shareInBone, 0.95) << "stands in bone by the CT, not by the phantom";
          // Its clearance is judged from the root's lining in the CT, which lies a little nearer.
          EXPECT_GE(row.neighbour.distance, kRootClearance - 0.25)
              << "too near the root of " << row.neighbour.fdi;
        }
        results.push_back(row);
      }
    }
  }
  const std::string table = tableOf(results);
  std::cout << table;
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
    std::ofstream(std::string(keep) + "/implant-in-bone-bite-phantom.md") << table;
}

// Each bone level is a test of its own, printing its rows of the table, so that the levels run
// side by side.
class ImplantInBoneAtEachLevel : public testing::TestWithParam<double> {};

// Wherever a user sets the bone level between the soft tissue and the crowns, and wherever the
// arch runs through a tooth, from its crown down to its root tips, no default implant stands in
// the tooth, and every gap gets one at its crest. A pulp chamber or a root canal, as soft as the
// gums, lies between the crown and the root; at some levels and heights that was taken for the
// soft tissue over a gap. An arch drawn at the gums or through the roots lies below the crown
// that stands on the candidate, or within 2 mm of it: the implant then stood in the pulp and
// down the roots of 12-16, 22-25, 31, 41, 44 or 47.
TEST_P(ImplantInBoneAtEachLevel, NoLevelOrArchHeightPutsADefaultImplantInAStandingToothsRoot) {
  vtkImageData& bite = test::biteCtAboutTheArch();
  const phantom::Truth& truth = phantom::biteTruth();
  const double hounsfield = GetParam();
  std::ostringstream table;
  table << "| implant | bone level (HU) | gaps placed | standing-tooth queries placed in the tooth "
           "| teeth |\n"
        << "|---|---|---|---|---|\n";
  for (const ImplantSize& size : kSizes) {
    int gapQueries = 0, gapsPlaced = 0, toothQueries = 0, toothsPlaced = 0;
    std::string teeth;
    for (const int quadrant : {1, 2, 3, 4}) {
      for (int position = 1; position <= 7; ++position) {
        const int fdi = 10 * quadrant + position;
        const phantom::Tooth* tooth = standing(fdi);
        const ArchPlace arch = archPlace(fdi);
        const double outward = arch.upper ? -1 : 1;
        // Every millimetre through the tooth's crown, from its top down to its neck; at a gap
        // from where the rows meet, and up into the other row's crowns that stand over it,
        // down to a millimetre above the crest.
        const double meet = arch.upper ? truth.occlusionHigh : truth.occlusionLow;
        const double top = tooth ? tooth->cusp[2] - 0.5 * outward : meet + 2.5 * outward;
        const double bottom = tooth ? tooth->apex[2] : (*arch.crest)[2] + outward;
        bool named = false;
        for (double height = top; (height - bottom) * outward >= 0; height -= outward) {
          const RidgeSearch search =
              searchRidge(bite, defaultQuery(arch, greyOf(hounsfield), height, size));
          SCOPED_TRACE(testing::Message() << fdi << " at " << hounsfield << " HU, the arch at z = "
                                          << height << ", radius " << size.radius);
          if (tooth) {
            ++toothQueries;
            // Beyond the root tips, whose round ends lie within a millimetre of the apex's level,
            // the body stands in the jaw's bone, not in the tooth.
            if (!search.site || (tooth->apex[2] - search.site->crest[2]) * outward >= -1) continue;
            ++toothsPlaced;
            if (!named) teeth += (teeth.empty() ? "" : " ") + std::to_string(fdi), named = true;
            ADD_FAILURE() << "a default implant where a tooth stands, at " << search.site->crest;
          } else {
            ++gapQueries;
            if (!search.site) {
              ADD_FAILURE() << "the gap was refused";
              continue;
            }
            ++gapsPlaced;
            EXPECT_NEAR(search.site->crest[2], (*arch.crest)[2], 1.5) << search.site->crest;
          }
        }
      }
    }
    table << "| " << 2 * size.radius << " x " << size.depth << " | " << hounsfield << " | "
          << gapsPlaced << " of " << gapQueries << " | " << toothsPlaced << " of " << toothQueries
          << " | " << teeth << " |\n";
  }
  std::cout << table.str();
}

INSTANTIATE_TEST_SUITE_P(BoneLevels, ImplantInBoneAtEachLevel,
                         testing::Values(150, 250, 400, 550, 700, 850, 1000, 1150),
                         [](const testing::TestParamInfo<double>& level) {
                           return "Level" + std::to_string(std::lround(level.param)) + "Hu";
                         });

// Where the chart puts 46 on an arch laid by its three handles, 5 mm mesial of the gap's middle,
// the default implant reached 0.5 mm into the root of 45. It moves along the arch until its body
// keeps its clearance to the roots on both sides; where the gap leaves no room, no site is taken
// and the search says how near the root would be.
TEST_F(ImplantInBone, TheDefaultImplantKeepsItsClearanceToTheRootsBesideIt) {
  const auto [middle, mesial] = test::gapAt46();
  const struct {
    const char* name;
    double mesialOffset, radius;
    bool placed;
  } cases[] = {
      {"where the chart puts it, against 45's root", 5, 2, true},
      {"a wider one there", 5, 2.5, true},
      {"in the gap's middle", 0, 2, true},
      {"a tooth standing 0.5 mm distal of the gap's middle", 5, 2, false},
  };
  for (const auto& [name, mesialOffset, radius, placed] : cases) {
    SCOPED_TRACE(name);
    vtkImageData& ct = placed ? test::ownJawCt() : test::ownJawCtWithAToothIn46();
    const Point3d at = middle + mesialOffset * mesial;
    const RidgeQuery query{.point = {at[0], at[1], 0},
                           .outward = {0, 0, 1},
                           .across = cross(mesial, Vec3d(0, 0, 1)),
                           .boneLevel = 800,
                           .depth = 10,
                           .radius = radius};
    const RidgeSearch search = searchRidge(ct, query);
    ASSERT_EQ(search.site.has_value(), placed) << static_cast<int>(search.miss);
    if (search.site) {
      const phantom::NearestTooth nearest = test::nearestToothToBody(
          search.site->crest, search.site->axis, query.depth, query.radius, 46, false);
      EXPECT_GE(nearest.distance, kRootClearance - 0.25) << "to " << nearest.fdi;
      EXPECT_NEAR(search.site->crest[2], middle[2], 1.5) << search.site->crest;
      std::cout << name << ": moved " << search.moved << " mm, " << nearest.distance << " mm from "
                << nearest.fdi << "\n";
    } else {
      EXPECT_EQ(search.miss, RidgeMiss::NearRoot);
      EXPECT_LT(search.toRoot, kRootClearance);
      std::cout << name << ": refused, " << search.toRoot << " mm from a root\n";
    }
  }
}

// An arch drawn through the other jaw, as when its handles are dragged in a slice through the
// opposing teeth: below an upper arch at the mandible's height, or above a lower one at the
// maxilla's, the search took the other jaw's bone for the case's ridge, its implant turned as the
// case's jaw's but standing in the opposing jaw beside its canal. Where the jaws part is known
// from the rows of teeth, no site lies beyond it, at any tooth position or height of the arch.
TEST_F(ImplantInBone, AnArchDrawnThroughTheOtherJawFindsNoSiteInThatJaw) {
  vtkImageData& bite = test::biteCtAboutTheArch();
  const phantom::Truth& truth = phantom::biteTruth();
  Box3d region;
  for (const auto& point : truth.arch) region.include(Point3d(point.data()));
  region.widen(10);
  region.min[2] = -25, region.max[2] = 25;
  const auto split = findJawSplit(bite, region);
  ASSERT_TRUE(split);
  const ImplantSize size = kSizes[0];
  int queries = 0, stoodBeyond = 0;
  for (const int quadrant : {1, 2, 3, 4}) {
    for (int position = 1; position <= 7; ++position) {
      const int fdi = 10 * quadrant + position;
      const ArchPlace arch = archPlace(fdi);
      const double toOther = arch.upper ? -1 : 1;
      // From the other row's crowns down (or up) through its roots and ridge.
      for (double into = 3; into <= 18; into += 1) {
        const double height = split->z + toOther * into;
        RidgeQuery query = defaultQuery(arch, greyOf(700), height, size);
        query.jawsPart = HeightField::flat(split->z);
        const RidgeSearch search = searchRidge(bite, query);
        ++queries;
        if (!search.site) continue;
        const double beyond = toOther * (search.site->crest[2] - split->z);
        if (beyond <= 0) continue;
        ++stoodBeyond;
        ADD_FAILURE() << fdi << " with the arch at z = " << height << " stands in the other jaw at "
                      << search.site->crest;
      }
    }
  }
  std::cout << stoodBeyond << " of " << queries
            << " sites in the other jaw, where the jaws part at z = " << split->z << "\n";
}

// An upper ridge 8 mm high under a cavity of air, walled by bone on both sides: the apex of a
// 13 mm body stands 5 mm in the air. Marrow as dark as soft tissue, enclosed by bone, is bone;
// air is not, however much bone walls it round: the body in the cavity was passed as in bone.
TEST(ImplantOutOfBone, AirWalledByBoneIsOutsideTheBoneAndMarrowIsNot) {
  constexpr double kVoxel = 0.5;
  const struct {
    const char* name;
    std::int16_t cavity;
    double outside;
  } cases[] = {{"air over the ridge", -1000, 5}, {"marrow over the ridge", -200, 0}};
  for (const auto& [name, cavity, outside] : cases) {
    SCOPED_TRACE(name);
    // Bone from x = 5 to 35 and z = 0 to 30, air round it; the cavity x 12-28, z 8-20.
    const VoxelGrid grid{{81, 41, 81}, {kVoxel, kVoxel, kVoxel}, {}};
    const ImagePointer ct = makeImage(grid, [&](int i, int, int k) -> std::int16_t {
      const double x = i * kVoxel, z = k * kVoxel;
      if (x < 5 || x > 35 || z > 30) return -1000;
      if (x > 12 && x < 28 && z > 8 && z < 20) return cavity;
      return 1000;
    });
    // The shoulder on the ridge at z = 28, the body downwards into the cavity.
    const BodyInBone body =
        measureBodyInBone(*ct, 500, {{20, 10, 28}, {0, 0, 1}, {1, 0, 0}, 13, 2});
    EXPECT_NEAR(body.outside, outside, 0.5);
    EXPECT_EQ(body.inBone(), outside == 0);
  }
}

// A body standing beside a flat wall of the jaw's bone whose face it crosses by half a millimetre,
// the wall turned round the body's axis: only its two sides across the arch were read, so a body
// leaving the bone towards a neighbour along the arch, or at a slant, was passed as in bone. As a
// cross-section through its axis shows it in any direction, all of its length lies outside; one
// standing 0.3 mm inside the face lies in bone.
TEST(ImplantOutOfBone, ABodyLeavingTheBoneInAnyDirectionRoundItIsOutside) {
  constexpr double kVoxel = 0.25, kRadius = 2, kLength = 10;
  const Point3d middle(10, 10, 0);
  for (const double degrees : {0, 15, 45, 90, 135, 180, 200, 270}) {
    for (const double crossedBy : {0.5, -0.3}) {
      SCOPED_TRACE(testing::Message() << degrees << " degrees from across the arch, the face "
                                      << crossedBy << " mm within the rim");
      const double turn = degrees * std::numbers::pi / 180;
      const Vec3d face(std::cos(turn), std::sin(turn), 0);
      // Bone on the body's side of the face, from 2 mm below its apex to 1 mm above its
      // shoulder; soft tissue beyond, air at the CT's edges.
      const VoxelGrid grid{{81, 81, 65}, {kVoxel, kVoxel, kVoxel}, {}};
      const ImagePointer ct = makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
        const Point3d p(i * kVoxel, j * kVoxel, k * kVoxel);
        if (i < 4 || j < 4 || k < 4 || i > 76 || j > 76 || k > 60) return -1000;
        const bool bone = dot(p - middle, face) < kRadius - crossedBy && p[2] > 3 && p[2] < 16;
        return bone ? 1200 : -200;
      });
      const BodyInBone body = measureBodyInBone(
          *ct, 500, {{middle[0], middle[1], 15}, {0, 0, 1}, {1, 0, 0}, kLength, kRadius});
      EXPECT_NEAR(body.outside, crossedBy > 0 ? kLength : 0, 0.05);
      EXPECT_EQ(body.inBone(), crossedBy < 0);
    }
  }
}
