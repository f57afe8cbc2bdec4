#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <vector>

#include "tools/phantom/phantom.h"

namespace phantom {
namespace {

/// The value below which `share` of the values lie; they are reordered.
double quantile(std::vector<double>& values, double share) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
  std::ranges::nth_element(values, at);
  return *at;
}

/// The voxels of a body 4 mm wide from 1 to 11 mm below a gap's crest, along its axis.
std::vector<double> bodyAt(const Volume& ct, const ImplantSite& site) {
  const Point& axis = site.axis;
  const double side[3] = {axis[1], -axis[0], 0};
  const double norm = std::hypot(side[0], side[1]);
  const double u[3] = {side[0] / norm, side[1] / norm, 0};
  const double v[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                       axis[0] * u[1] - axis[1] * u[0]};
  std::vector<double> values;
  for (double depth = 1; depth <= 11; depth += 0.5) {
    for (double r = 0; r <= 2; r += 0.5) {
      for (int step = 0; step < (r > 0 ? 16 : 1); ++step) {
        const double turn = step * std::numbers::pi / 8;
        Point p;
        for (int i = 0; i < 3; ++i)
          p[i] =
              site.crest[i] - depth * axis[i] + r * (std::cos(turn) * u[i] + std::sin(turn) * v[i]);
        values.push_back(ct.at(p));
      }
    }
  }
  return values;
}

class UncalibratedGrey : public testing::Test {
 protected:
  static void SetUpTestSuite() { ct = new Volume(makeVolume(cbctVolumeOptions(0.5))); }
  static void TearDownTestSuite() {
    delete ct;
    ct = nullptr;
  }
  static inline Volume* ct = nullptr;
};

/// The voxels of the bone of a gap's ridge, within 6 mm of its site's crest along the ground and
/// down to 12 mm below it.
std::vector<double> ridgeAt(const Volume& ct, const ImplantSite& site) {
  std::vector<double> values;
  for (double dx = -6; dx <= 6; dx += 0.5)
    for (double dy = -6; dy <= 6; dy += 0.5)
      for (double dz = -12; dz <= 1; dz += 0.5) {
        const Point p{site.crest[0] + dx, site.crest[1] + dy, site.crest[2] + dz};
        if (distanceToBone(p) < -0.3) values.push_back(ct.at(p));
      }
  return values;
}

/// The soft tissue that wraps the jaw: 1.5 to 3 mm outside its bone, below the gums.
std::vector<double> softTissueAboutTheJaw(const Volume& ct) {
  std::vector<double> values;
  for (double x = -48; x <= 48; x += 2)
    for (double y = -44; y <= 38; y += 2)
      for (double z = -40; z <= -16; z += 2) {
        const double bone = distanceToBone({x, y, z});
        if (bone > 1.5 && bone < 3) values.push_back(ct.at({x, y, z}));
      }
  return values;
}

double share(const std::vector<double>& values, double above) {
  return static_cast<double>(std::ranges::count_if(values, [&](double v) { return v > above; })) /
         values.size();
}

// As the patient's scanner gave them: air near -760, soft tissue near -200, the ridge of a gap
// from about -80 to 580; the volume's 95 % quantile, the level a new case gets, lies above most
// of a gap's ridge, which the jaw beside it reaches.
TEST_F(UncalibratedGrey, AirSoftTissueAndAGapsRidgeAreNotHounsfieldAndTheRidgeIsFainter) {
  EXPECT_NEAR(ct->at(ct->origin), -760, 130) << "air in the field's corner";
  std::vector<double> soft = softTissueAboutTheJaw(*ct);
  ASSERT_GT(soft.size(), 100u);
  const double softTissue = quantile(soft, 0.5);
  EXPECT_NEAR(softTissue, -200, 40);
  std::vector<double> all(ct->voxels.begin(), ct->voxels.end());
  const double level = quantile(all, 0.95);
  std::cout << "soft tissue " << softTissue << ", 95 % quantile " << level << '\n';
  for (const ImplantSite& site : truth().implantSites) {
    SCOPED_TRACE(site.fdi);
    std::vector<double> ridge = ridgeAt(*ct, site);
    std::vector<double> body = bodyAt(*ct, site);
    const double low = quantile(ridge, 0.05), high = quantile(ridge, 0.95);
    std::cout << site.fdi << ": ridge " << low << " to " << high << ", "
              << 100 * share(ridge, level) << " % above the level; body "
              << 100 * share(body, level) << " % above the level, "
              << 100 * share(body, softTissue + 60) << " % above the soft tissue\n";
    EXPECT_NEAR(low, -80, 100);
    EXPECT_NEAR(high, 580, 220);
    EXPECT_LT(share(ridge, level), 0.25) << "most of a sound ridge lies below the default level";
    EXPECT_GT(share(body, softTissue + 60), 0.9) << "yet it is brighter than the soft tissue";
  }
  // The jaw's base beside the gaps has the full contrast: its cortex reaches above the level.
  const auto site = std::ranges::find(truth().implantSites, 46, &ImplantSite::fdi);
  double base = -1e9;
  for (double z = site->crest[2] - 30; z < site->crest[2] - 18; z += 0.5)
    for (double across = -8; across <= 8; across += 0.5)
      base = std::max<double>(base, ct->at({site->crest[0] + across, site->crest[1], z}));
  EXPECT_GT(base, level + 100);
}

// The maxillary sinus over the upper premolars and molars of the patient who bites, its truth as
// the CT shows it: air inside, but for the molars' roots, walled round by bone a millimetre out
// from its air, its floor `kSinusFloor` above the crest of the gap at 15.
TEST_F(UncalibratedGrey, TheSinusIsAirWalledByBoneOverTheUpperPremolarsAndMolars) {
  VolumeOptions options = biteVolumeOptions(0.5);
  options.upperGap = options.sinus = true;
  options.low = {-38, -32, 4};
  options.high = {-8, 8, 36};
  const Volume sinusCt = makeVolume(options);
  const Bite rows = options.rows();
  const auto grey = [](double hounsfield) { return kGreySlope * hounsfield + kGreyOffset; };
  int air = 0, walls = 0;
  double lowest = 1e9;
  for (double x = -36; x <= -10; x += 1)
    for (double y = -30; y <= 6; y += 1)
      for (double z = 6; z <= 34; z += 1) {
        const double sinus = distanceToSinus({x, y, z}, rows);
        // The molars' roots may reach up into it, as a patient's do.
        if (nearestTooth({x, y, z}, true, 0, rows).distance < 1) continue;
        if (sinus < -1) {
          ++air;
          lowest = std::min(lowest, z);
          EXPECT_LT(sinusCt.at({x, y, z}), grey(-700)) << x << ' ' << y << ' ' << z;
          EXPECT_GT(distanceToBone({x, y, z}, true, rows), 0.9);
        } else if (sinus > 0.9 && sinus < 1.1) {
          ++walls;
          EXPECT_LT(distanceToBone({x, y, z}, true, rows), 0) << x << ' ' << y << ' ' << z;
        }
      }
  EXPECT_GT(air, 300);
  EXPECT_GT(walls, 100);
  const auto crest = std::ranges::find(biteTruth(rows).crests, 15, &Crest::fdi);
  EXPECT_NEAR(lowest - crest->point[2], kSinusFloor + 1, 1.5);
  // Without the sinus the same place is bone.
  EXPECT_LT(
      distanceToBone({crest->point[0], crest->point[1], lowest + 2}, true, Bite(0, 1, true, false)),
      0);
}

}  // namespace
}  // namespace phantom
