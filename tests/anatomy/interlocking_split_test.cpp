#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "anatomy/jaw_split.h"
#include "tests/support/phantom_data.h"

namespace {

// The CT of a patient who bites, 0.4 mm voxels, in the bite given; made once for each.
vtkImageData& biteCt(const phantom::Bite& bite) {
  static std::map<phantom::Bite, ImagePointer> made;
  auto& one = made[bite];
  if (!one) {
    phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
    options.low = {-45, -45, -34};
    options.high = {45, 35, 38};
    options.overbite = bite.overbite;
    options.curve = bite.curve;
    one = test::imageOf(phantom::makeVolume(options));
  }
  return *one;
}

// Where the program looks for the split about an occlusion spline whose handles lie on one row's
// last molars and front, `above` mm over them: across the arch 10 mm beyond them, and a crown and
// a root up and down.
Box3d regionAbout(const phantom::Bite& bite, bool upper, double above) {
  Box3d handles;
  for (const phantom::Tooth& tooth : phantom::biteTruth(bite).teeth) {
    const std::array fdis = upper ? std::array{17, 11, 27} : std::array{47, 41, 37};
    if (std::ranges::count(fdis, tooth.fdi)) handles.include(Point3d(tooth.cusp.data()));
  }
  const double middle = (handles.min[2] + handles.max[2]) / 2 + above;
  handles.widen(10);
  return {Point3d(handles.min[0], handles.min[1], middle - 25),
          Point3d(handles.max[0], handles.max[1], middle + 25)};
}

// Of the truth's columns that hold a crown, the share in which the split passes between the rows
// (above the lower crowns and below the upper ones, within `slack`), and the farthest it misses.
struct Parted {
  double share = 0;
  double worst = 0;
};

Parted partedAgainstTruth(const JawSplit& split, const phantom::Bite& bite, double slack) {
  const phantom::Truth::Parting& truth = phantom::biteTruth(bite).parting;
  int columns = 0, parted = 0;
  double worst = 0;
  for (int j = 0; j < truth.size[1]; ++j) {
    for (int i = 0; i < truth.size[0]; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * truth.size[0] + i;
      const double lower = truth.lowerTop[at], upper = truth.upperBottom[at];
      if (std::isnan(lower) && std::isnan(upper)) continue;
      const double height = split.heightAt(truth.x + i * truth.step, truth.y + j * truth.step);
      double miss = 0;
      if (!std::isnan(lower)) miss = std::max(miss, lower - height);
      if (!std::isnan(upper)) miss = std::max(miss, height - upper);
      ++columns;
      parted += miss <= slack;
      worst = std::max(worst, miss);
    }
  }
  return {static_cast<double>(parted) / columns, worst};
}

class InterlockingSplit : public testing::TestWithParam<phantom::Bite> {};

// Where the rows interlock so that no flat layer parts them, the split winds between them, found
// about an arch drawn on either row at any height from 8 mm below its teeth to 12 mm above.
TEST_P(InterlockingSplit, PartsTheRowsColumnByColumnAboutEitherArch) {
  const phantom::Bite& bite = GetParam();
  for (const bool upper : {false, true}) {
    for (const double above : {-8.0, 0.0, 12.0}) {
      SCOPED_TRACE(testing::Message() << (upper ? "upper" : "lower") << " arch " << above);
      const auto split = findJawSplit(biteCt(bite), regionAbout(bite, upper, above));
      ASSERT_TRUE(split);
      const Parted parted = partedAgainstTruth(*split, bite, 0.5);
      std::cerr << "overbite " << bite.overbite << " curve " << bite.curve
                << (upper ? " upper" : " lower") << " arch " << above << ": "
                << (split->surface ? "surface" : "plane") << " about z=" << split->z << ", parts "
                << parted.share << " of the crowns' columns, worst miss " << parted.worst
                << " mm\n";
      EXPECT_TRUE(split->surface) << "no flat layer parts these rows";
      EXPECT_GT(parted.share, 0.95);
    }
  }
}

// Raised to touch at one molar, interlocking with the crowns' own curve, and with half of it.
INSTANTIATE_TEST_SUITE_P(, InterlockingSplit,
                         testing::Values(phantom::Bite(0), phantom::Bite(2), phantom::Bite(4),
                                         phantom::Bite(2, 0.5), phantom::Bite(4, 0.5)),
                         [](const auto& info) {
                           return "overbite" +
                                  std::to_string(static_cast<int>(info.param.overbite)) +
                                  (info.param.curve < 1 ? "HalfCurve" : "");
                         });

}  // namespace
