#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <tuple>

#include "anatomy/jaw_split.h"
#include "tests/support/phantom_data.h"

namespace {

// Every other row of `ct` along y: pixels twice as long as they are wide.
ImagePointer everyOtherRow(vtkImageData& ct) {
  const VoxelGrid grid = gridOf(ct);
  VoxelGrid rows = grid;
  rows.size[1] = (grid.size[1] + 1) / 2;
  rows.spacing[1] = 2 * grid.spacing[1];
  ImagePointer image = allocateImage(rows);
  const std::span<const std::int16_t> from = voxelsOf(ct);
  auto to = voxelsOf(*image).begin();
  for (int k = 0; k < grid.size[2]; ++k) {
    for (int j = 0; j < grid.size[1]; j += 2)
      to = std::copy_n(from.begin() + k * grid.sliceVoxels() + std::size_t(j) * grid.size[0],
                       grid.size[0], to);
  }
  return image;
}

// The CT of a patient who bites, in the bite and voxels given, with every other row where
// `longPixels`, and in the grey values of an uncalibrated cone-beam CT, the gaps' ridges faint,
// where `cbct`; made once for each.
vtkImageData& biteCt(const phantom::Bite& bite, double voxel, bool longPixels, bool cbct) {
  static std::map<std::tuple<phantom::Bite, double, bool, bool>, ImagePointer> made;
  auto& one = made[{bite, voxel, longPixels, cbct}];
  if (!one) {
    phantom::VolumeOptions options = phantom::biteVolumeOptions(voxel);
    options.low = {-45, -45, -34};
    options.high = {45, 35, 38};
    options.overbite = bite.overbite;
    options.curve = bite.curve;
    options.upperGap = bite.upperGap;
    options.uncalibrated = options.faintGapRidges = cbct;
    one = test::imageOf(phantom::makeVolume(options));
    if (longPixels) one = everyOtherRow(*one);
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
  int where = 0;              ///< The tooth whose crown stands nearest the worst miss.
  std::map<int, int> missed;  ///< Of each tooth, the columns missed.
};

// The tooth whose crown's top stands nearest a column.
int nearestTooth(const phantom::Bite& bite, double x, double y) {
  int fdi = 0;
  double nearest = 1e300;
  for (const phantom::Tooth& tooth : phantom::biteTruth(bite).teeth) {
    const double distance = std::hypot(tooth.cusp[0] - x, tooth.cusp[1] - y);
    if (tooth.present && distance < nearest) {
      nearest = distance;
      fdi = tooth.fdi;
    }
  }
  return fdi;
}

Parted partedAgainstTruth(const JawSplit& split, const phantom::Bite& bite, double slack) {
  const phantom::Truth::Parting& truth = phantom::biteTruth(bite).parting;
  int columns = 0, parted = 0;
  Parted result;
  for (int j = 0; j < truth.size[1]; ++j) {
    for (int i = 0; i < truth.size[0]; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * truth.size[0] + i;
      const double lower = truth.lowerTop[at], upper = truth.upperBottom[at];
      if (std::isnan(lower) && std::isnan(upper)) continue;
      const double x = truth.x + i * truth.step, y = truth.y + j * truth.step;
      const double height = split.heightAt(x, y);
      double miss = 0;
      if (!std::isnan(lower)) miss = std::max(miss, lower - height);
      if (!std::isnan(upper)) miss = std::max(miss, height - upper);
      ++columns;
      parted += miss <= slack;
      if (miss > slack) ++result.missed[nearestTooth(bite, x, y)];
      if (miss > result.worst) {
        result.worst = miss;
        result.where = nearestTooth(bite, x, y);
      }
    }
  }
  result.share = static_cast<double>(parted) / columns;
  return result;
}

// A bite, whether an uncalibrated cone-beam CT shows it (the raised bite in voxels of 0.5 mm, an
// interlocking one in the CT's voxels), the share of the crowns' columns that the split must part
// at least, the farthest it may miss any, the CT's voxels, and whether its pixels are twice as long
// along y as they are wide: the cone-beam CT's dentine is darker than its enamel's level for tooth,
// and its crowns stand apart from their roots; in voxels of 0.5 mm the molars' caps run into one
// another over most of where they touch, and their roots are too thin to outlast the peel that
// parts them.
struct Case {
  phantom::Bite bite;
  bool cbct = false;
  double parts = 0.995;
  double worst = 1;
  double voxel = 0.4;
  bool longPixels = false;
};

class InterlockingSplit : public testing::TestWithParam<Case> {};

// Where the rows interlock so that no flat layer parts them, the split winds between them, found
// about an arch drawn on either row at any height from 8 mm below its teeth to 12 mm above.
TEST_P(InterlockingSplit, PartsTheRowsColumnByColumnAboutEitherArch) {
  const auto& [bite, cbct, parts, worst, voxel, longPixels] = GetParam();
  vtkImageData& ct = cbct && bite.overbite == 0 ? test::cbctBiteCtAboutTheArch()
                                                : biteCt(bite, voxel, longPixels, cbct);
  for (const bool upper : {false, true}) {
    for (const double above : {-8.0, 0.0, 12.0}) {
      SCOPED_TRACE(testing::Message() << (upper ? "upper" : "lower") << " arch " << above);
      const auto split = findJawSplit(ct, regionAbout(bite, upper, above));
      ASSERT_TRUE(split);
      const Parted parted = partedAgainstTruth(*split, bite, 0.5);
      std::cerr << (cbct ? "cone-beam, " : "") << "overbite " << bite.overbite << " curve "
                << bite.curve << (upper ? " upper" : " lower") << " arch " << above << ": "
                << (split->surface ? "surface" : "plane") << " about z=" << split->z << ", parts "
                << parted.share << " of the crowns' columns, worst miss " << parted.worst
                << " mm at " << parted.where << "; missed:";
      for (const auto& [fdi, count] : parted.missed) std::cerr << ' ' << fdi << 'x' << count;
      std::cerr << '\n';
      EXPECT_TRUE(split->surface) << "no flat layer parts these rows";
      EXPECT_GT(parted.share, parts);
      EXPECT_LT(parted.worst, worst);
    }
  }
}

// Raised to touch at one molar, interlocking with the crowns' own curve, and with half of it, and
// in coarser voxels; the first as a cone-beam CT shows it, with its gap in the upper row; a CT
// whose pixels are not square; and interlocking as that cone-beam CT shows it, in its voxels and in
// a patient's of 0.2 mm. There, with no neighbour in front of it, the crown of 16 stands apart from
// its root, which is too dim to count as tooth: a piece that the peel parted from it was taken for
// the lower row's, whose tooth grew up from it through the crown, and the split ran through the
// crown's bottom over the lower gap at 46, 4.5 mm at most, 96 % of the crowns' columns parted.
// In its voxels of 0.4 mm, with the crowns' curve and half of it, the upper incisors' dentine is
// as dim: the lower row, grown back from where the incisors touch, climbed to the top of 12's
// labial edge, and a speck of that dentine over 11's edge was taken for the lower row's biting
// surface; the split ran through both edges, 4.2 mm at most, 98.5 % of the columns parted.
INSTANTIATE_TEST_SUITE_P(, InterlockingSplit,
                         testing::Values(Case{phantom::Bite(0)}, Case{phantom::Bite(2)},
                                         Case{phantom::Bite(4)}, Case{phantom::Bite(2, 0.5)},
                                         Case{phantom::Bite(4, 0.5)},
                                         Case{phantom::Bite(2), false, 0.99, 3, 0.5},
                                         Case{phantom::Bite(4), false, 0.99, 3, 0.5},
                                         Case{phantom::Bite(0, 1, true), true, 0.99, 4},
                                         Case{phantom::Bite(2), false, 0.99, 4, 0.4, true},
                                         Case{phantom::Bite(2, 1, true), true, 0.99, 4},
                                         Case{phantom::Bite(4, 1, true), true, 0.99, 4},
                                         Case{phantom::Bite(4, 0.5, true), true, 0.99, 4},
                                         Case{phantom::Bite(4, 1, true), true, 0.99, 4, 0.2}),
                         [](const auto& info) {
                           const phantom::Bite& bite = info.param.bite;
                           return std::string(info.param.cbct ? "coneBeam" : "") + "overbite" +
                                  std::to_string(static_cast<int>(bite.overbite)) +
                                  (bite.curve < 1 ? "HalfCurve" : "") +
                                  (info.param.voxel > 0.4 ? "Coarse" : "") +
                                  (info.param.voxel < 0.3 ? "Fine" : "") +
                                  (info.param.cbct && bite.overbite > 0 ? "Interlocking" : "") +
                                  (info.param.longPixels ? "LongPixels" : "");
                         });

}  // namespace
