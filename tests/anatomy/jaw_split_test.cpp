#include "anatomy/jaw_split.h"

#include <gmock/gmock.h>

#include "tests/support/phantom_data.h"

namespace {

// `jaw` beneath the two tables of a skull, each 4 mm of bone as bright as dentine, with 3 mm of
// spongy bone between them, the lower one `above` mm over the CT's top.
ImagePointer underASkull(const phantom::Volume& jaw, double above) {
  namespace hu = phantom::hounsfield;
  const double voxel = jaw.voxelSize;
  const int table = static_cast<int>(std::lround(4 / voxel));
  const int diploe = static_cast<int>(std::lround(3 / voxel));
  const int first = jaw.size[2] + static_cast<int>(std::lround(above / voxel));
  const VoxelGrid grid{
      {jaw.size[0], jaw.size[1], first + 2 * table + diploe}, {voxel, voxel, voxel}, jaw.origin};
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    if (k < jaw.size[2])
      return jaw.voxels[(static_cast<std::size_t>(k) * grid.size[1] + j) * grid.size[0] + i];
    if (k < first) return hu::kAir;
    const int within = k - first;
    return within >= table && within < table + diploe ? hu::kSpongyBone : 1800;
  });
}

// `jaws` with a metal crown on the lower right second molar, which outshines all enamel.
ImagePointer withACrown(ImagePointer jaws) {
  const auto tooth = std::ranges::find(phantom::truth().teeth, 47, &phantom::Tooth::fdi);
  const Point3d cusp(tooth->cusp.data());
  const VoxelGrid grid = gridOf(*jaws);
  const auto voxels = voxelsOf(*jaws);
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    const std::int16_t value =
        voxels[(static_cast<std::size_t>(k) * grid.size[1] + j) * grid.size[0] + i];
    const Point3d at(grid.origin[0] + i * grid.spacing[0], grid.origin[1] + j * grid.spacing[1],
                     grid.origin[2] + k * grid.spacing[2]);
    const bool crown =
        distanceBetween(at, cusp) < 5 && at[2] <= cusp[2] && value >= phantom::hounsfield::kDentine;
    return crown ? 6000 : value;
  });
}

// Where the two rows of teeth meet in a CT of both jaws, closed or open, and that a CT of one jaw
// has no such place, not even between its crowns and its roots, nor in the skull above them.
TEST(MatchingViews, TheJawsSplitWhereTheirRowsOfTeethMeetAndNowhereInACtOfOne) {
  double top = -1e9;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) top = std::max(top, tooth.cusp[2]);
  constexpr double kVoxel = 0.5;
  // Its last slice lies just below the highest cusps.
  const phantom::Volume lower = phantom::makeVolume(
      {.voxelSize = kVoxel, .low = {-42, -42, -26}, .high = {42, 34, top - 0.5}});
  const double mirror = lower.origin[2] + (lower.size[2] - 0.5) * kVoxel;
  const Box3d everywhere(Point3d(-1e3, -1e3, -1e3), Point3d(1e3, 1e3, 1e3));

  EXPECT_FALSE(findJawSplit(*test::imageOf(lower), everywhere));
  // Layers of bone with less between them, far from the teeth, are no second row: cut there, the
  // view of the case's jaw would lose its teeth.
  EXPECT_FALSE(findJawSplit(*underASkull(lower, 40), everywhere));
  struct Case {
    int gap;
    double meeting;
    bool crowned = false;
  };
  for (const auto& [gap, meeting, crowned] :
       {Case{0, mirror}, Case{8, mirror + 4 * kVoxel}, Case{8, mirror + 4 * kVoxel, true}}) {
    const ImagePointer jaws = test::withMirroredJaw(lower, gap);
    const auto split = findJawSplit(crowned ? *withACrown(jaws) : *jaws, everywhere);
    ASSERT_TRUE(split) << gap;
    EXPECT_NEAR(split->z, meeting, 1.0) << gap;
    // The rows' teeth lie on their own sides, across the arch's width.
    EXPECT_LT(split->lowerTeeth.max.z(), split->z + 1e-9) << gap;
    EXPECT_GT(split->upperTeeth.min.z(), split->z - 1e-9) << gap;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (!tooth.present) continue;
      EXPECT_TRUE(
          split->lowerTeeth.contains({tooth.cusp[0], tooth.cusp[1], split->lowerTeeth.min.z()}))
          << gap << ' ' << tooth.fdi;
    }
  }
}

}  // namespace

namespace {

// The CT of a patient who bites, and the box in which the occlusion spline's handles, drawn on the
// lower teeth, say the case's teeth lie.
struct BiteCase {
  ImagePointer ct;
  Box3d archBox;
};

const BiteCase& biteCase() {
  static const BiteCase made = [] {
    phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
    options.low = {-45, -45, -64};
    options.high = {45, 35, 30};
    BiteCase result{test::imageOf(phantom::makeVolume(options)), {}};
    for (const phantom::Tooth& tooth : phantom::biteTruth().teeth) {
      if (tooth.fdi == 47 || tooth.fdi == 41 || tooth.fdi == 37)
        result.archBox.include(Point3d(tooth.cusp.data()));
    }
    result.archBox.widen(10);
    return result;
  }();
  return made;
}

// In a CT of a patient who bites, with a chin rest under the chin and grey values that are not HU,
// the rows are parted where they meet, not below the mandible nor above the maxilla.
TEST(BiteJawSplit, TheRowsArePartedWhereTheyMeetNotUnderTheChin) {
  const phantom::Truth& truth = phantom::biteTruth();
  const auto split = findJawSplit(*biteCase().ct, biteCase().archBox);
  ASSERT_TRUE(split);
  std::cerr << "split at z=" << split->z << " where the rows meet between z=" << truth.occlusionLow
            << " and z=" << truth.occlusionHigh << '\n';
  EXPECT_GE(split->z, truth.occlusionLow - 0.5);
  EXPECT_LE(split->z, truth.occlusionHigh + 0.5);
  for (const phantom::Tooth& tooth : truth.teeth) {
    if (!tooth.present || tooth.fdi / 10 <= 2) continue;
    EXPECT_TRUE(split->lowerTeeth.contains(
        {tooth.cusp[0], tooth.cusp[1], std::min(tooth.cusp[2], split->lowerTeeth.max.z())}))
        << tooth.fdi;
  }
  // Nor where the box holds one row alone: below the mandible, between its lower border and the
  // chin rest; or from the upper necks up, as about an arch left at a guessed height, where the
  // roots beside their crowns' necks passed for a second row and the upper crowns were cut away.
  const struct {
    const char* where;
    double from, to;
  } oneRow[] = {{"under the jaw", -64, -38}, {"over the upper necks", 15, 30}};
  for (const auto& [where, from, to] : oneRow) {
    Box3d region = biteCase().archBox;
    region.min[2] = from;
    region.max[2] = to;
    const auto wrong = findJawSplit(*biteCase().ct, region);
    EXPECT_FALSE(wrong) << where << ": cut at z=" << wrong->z;
  }
}

}  // namespace
