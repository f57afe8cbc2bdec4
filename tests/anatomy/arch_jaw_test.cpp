#include "anatomy/arch_jaw.h"

#include <gmock/gmock.h>

#include "tests/support/phantom_data.h"

namespace {

// The arch as it is drawn through one row's crowns, a third of the way from the cusps to the necks,
// or through its roots, 8 mm beyond the cusps.
std::vector<Point3d> archThrough(const std::vector<phantom::Tooth>& teeth, bool upperRow,
                                 double share) {
  std::vector<Point3d> arch;
  for (const phantom::Tooth& tooth : teeth) {
    if (!tooth.present || (tooth.fdi / 10 <= 2) != upperRow) continue;
    const Point3d cusp(tooth.cusp.data()), neck(tooth.neck.data());
    arch.push_back(cusp + (neck - cusp) * share);
  }
  return arch;
}

ImagePointer biteCt(double overbite) {
  phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
  options.low = {-50, -50, -34};
  options.high = {50, 42, 38};
  options.overbite = overbite;
  return test::imageOf(phantom::makeVolume(options));
}

// In the CT of a patient who bites, with the rows raised apart or interlocking 2 and 4 mm deep,
// whichever jaw is the case and whichever row the arch runs through, and through the crowns or
// the roots: an arch in the other row is named as such.
TEST(ArchInTheOtherJaw, ItIsToldFromTheCrownsEnamelWhateverTheJawsSplit) {
  for (const double overbite : {0.0, 2.0, 4.0}) {
    SCOPED_TRACE("overbite " + std::to_string(overbite));
    const ImagePointer ct = biteCt(overbite);
    const phantom::Truth& truth = phantom::biteTruth(overbite);
    // The bite phantom's bone, in its grey values: spongy bone lies above it.
    const double boneLevel = phantom::kGreySlope * 200 + phantom::kGreyOffset;
    struct Case {
      bool upperRow;
      double share;
      bool upperCase;
      bool inTheOther;
    };
    const Case cases[] = {
        {false, 0.3, false, false}, {false, 0.3, true, true},   {true, 0.3, true, false},
        {true, 0.3, false, true},   {false, 1.6, false, false}, {false, 1.6, true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.upperRow ? "upper" : "lower") + " row at " +
                   std::to_string(c.share) + (c.upperCase ? ", upper case" : ", lower case"));
      const auto found = archInTheOtherJaw(*ct, archThrough(truth.teeth, c.upperRow, c.share),
                                           boneLevel, c.upperCase);
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, c.inTheOther);
    }
  }
}

// Where the arch lies in no tooth, as over the cusps in the air of a CT of one jaw, nothing tells.
TEST(ArchInTheOtherJaw, AnArchInTheAirTellsNothing) {
  const ImagePointer lower = test::imageOf(
      phantom::makeVolume({.voxelSize = 0.5, .low = {-42, -42, -26}, .high = {42, 34, 20}}));
  std::vector<Point3d> arch = archThrough(phantom::truth().teeth, false, 0);
  for (Point3d& point : arch) point[2] += 6;
  EXPECT_FALSE(archInTheOtherJaw(*lower, arch, 300, true));
  EXPECT_FALSE(archInTheOtherJaw(*lower, arch, 300, false));
}

}  // namespace
