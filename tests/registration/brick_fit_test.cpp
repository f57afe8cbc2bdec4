#include <gmock/gmock.h>

#include <functional>
#include <numbers>
#include <random>

#include "kernel/base/rotation.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tools/sample_meshes/sample_brick.h"
#include "tools/sample_meshes/sample_meshes.h"
#include "tools/sample_meshes/sample_pyramid.h"

namespace {

// The largest distance between where two placements put the brick's corners.
double cornerMiss(const ON_Xform& a, const ON_Xform& b) {
  double most = 0;
  for (const double z : {0.0, sample_brick::kHeight}) {
    for (const auto& [x, y] : sample_brick::kOutline)
      most = std::max(most, (a * ON_3dPoint(x, y, z) - b * ON_3dPoint(x, y, z)).Length());
  }
  return most;
}

class BrickFit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.3, .low = {-24, -52, -8}, .high = {26, -14, 24}, .brick = true}));
  }
  static void TearDownTestSuite() { image = nullptr; }

  doFitMesh::Result fit(const ON_Xform& start) const {
    return doFitMesh::fitting(brick, GreyValueField(*image),
                              {.placement = start, .searchLevel = true, .wholeBody = true});
  }

  // As inserted: upright, where the user has dragged it in the slice views.
  ON_Xform untilted(const ON_3dVector& offset) const {
    return ON_Xform::Translation(ON_3dVector(truth * ON_3dPoint(0, 0, 0)) + offset);
  }

  static inline ImagePointer image;
  const CFlatMesh brick = sampleBrick(true);
  const ON_Xform truth = test::xformOf(phantom::truth().brick);
};

TEST_F(BrickFit, ComesToItsPlaceFromWhereAUserPutsItOnItsImage) {
  // Upright as inserted (the phantom's brick is turned 8 degrees), 4 mm off along each axis.
  std::vector<ON_Xform> starts;
  for (int axis = 0; axis < 6; ++axis) {
    ON_3dVector offset(0, 0, 0);
    offset[axis % 3] = axis < 3 ? 4 : -4;
    starts.push_back(untilted(offset));
  }
  // Up to 5 mm and 10 degrees off its place, in any direction.
  std::mt19937 random(37);
  std::uniform_real_distribution<double> unit(-1, 1);
  while (starts.size() < 16) {
    const ON_3dVector axis(unit(random), unit(random), unit(random));
    ON_3dVector shift(unit(random), unit(random), unit(random));
    if (!shift.Unitize()) continue;
    const double millimetres = 2 + 3 * std::abs(unit(random));
    const ON_Xform turn =
        ON_Xform::Rotation(10 * unit(random) * std::numbers::pi / 180, axis, ON_3dPoint(0, 0, 4));
    starts.push_back(truth * ON_Xform::Translation(shift * millimetres) * turn);
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    ASSERT_GT(cornerMiss(starts[i], truth), 1.5) << i;
    const doFitMesh::Result result = fit(starts[i]);
    ASSERT_TRUE(result.fitOK) << i << " failure " << static_cast<int>(result.failure);
    EXPECT_LT(cornerMiss(result.placement, truth), 0.05) << i;
    EXPECT_GE(result.shareOnLevel, doFitMesh::kLeastShareOnLevel) << i;
  }
}

// From 12 mm beside its image the brick comes to rest with one of its sides on the image of
// another: little of its surface lies on the level, and it is refused where it was.
TEST_F(BrickFit, AFitThatLeavesMostOfItsSurfaceOffTheLevelIsRefusedWhereItStarted) {
  const ON_Xform start = truth * ON_Xform::Translation(ON_3dVector(0.917, 0.207, 0.341) * 12);
  const doFitMesh::Result result = fit(start);
  EXPECT_FALSE(result.fitOK);
  EXPECT_EQ(result.failure, doFitMesh::Failure::PartlyOnLevel);
  EXPECT_LT(result.shareOnLevel, 0.5);
  EXPECT_EQ(result.placement, start);
}

// The sample brick's outline with its cut corners is nearly the same turned half about its upright
// axis; one worn the other way round starts there. Wherever a fit lands from such a start, it is
// accepted only where the brick is.
class BrickHalfTurn : public BrickFit {};

/// Starts 150 to 210 degrees off about an axis within 10 degrees of upright through `middle`, and
/// up to 3 mm aside, as a body worn the other way round starts. Each that `fit` accepts must lie
/// where the body is; how many it accepted.
int expectNoHalfTurnAcceptedAway(const std::function<doFitMesh::Result(const ON_Xform&)>& fit,
                                 const std::function<double(const ON_Xform&)>& miss,
                                 const ON_Xform& truth, const ON_3dPoint& middle, int count) {
  std::mt19937 random(4049);
  std::uniform_real_distribution<double> unit(-1, 1);
  int accepted = 0;
  for (int i = 0; i < count; ++i) {
    const double tilt = 10 * std::abs(unit(random)) * std::numbers::pi / 180;
    const double heading = std::numbers::pi * unit(random);
    const ON_3dVector axis(std::sin(tilt) * std::cos(heading), std::sin(tilt) * std::sin(heading),
                           std::cos(tilt));
    const double degrees = 180 + 30 * unit(random);
    const ON_3dVector shift(unit(random), unit(random), unit(random));
    const ON_Xform start = truth * ON_Xform::Translation(shift * 3) *
                           ON_Xform::Rotation(degrees * std::numbers::pi / 180, axis, middle);
    const doFitMesh::Result result = fit(start);
    if (!result.fitOK) continue;
    ++accepted;
    EXPECT_LT(miss(result.placement), 0.05)
        << i << ": " << degrees << " degrees, share " << result.shareOnLevel;
  }
  return accepted;
}

TEST_F(BrickHalfTurn, NoStartTurnedAboutHalfIsAcceptedAwayFromTheBrick) {
  const int accepted = expectNoHalfTurnAcceptedAway(
      [&](const ON_Xform& start) { return fit(start); },
      [&](const ON_Xform& placement) { return cornerMiss(placement, truth); }, truth,
      ON_3dPoint(0, 0, sample_brick::kHeight / 2), 81);
  // The cut corners tell which way round it lies: a fit that refused every such start would
  // keep the user dragging a brick that lies plainly near its image.
  EXPECT_GE(accepted, 81 * 9 / 10) << accepted << " of 81 half-turned starts came to its place";
}

// A box without the cut corners lies on the brick's image as well in its place as turned half
// about any of its axes: which way round it is cannot be told, and the fit is refused.
TEST_F(BrickHalfTurn, ABodyThatLiesAsWellTurnedHalfIsRefusedWhereItStarted) {
  CFlatMesh box = test::boxMesh({-12, -7, 0}, {12, 7, sample_brick::kHeight});
  for (int round = 0; round < 4; ++round) box.subdivide(true);
  const ON_Xform start = truth * ON_Xform::Translation(ON_3dVector(1, -1, 0.5));
  const doFitMesh::Result result = doFitMesh::fitting(
      box, GreyValueField(*image), {.placement = start, .searchLevel = true, .wholeBody = true});
  EXPECT_FALSE(result.fitOK);
  EXPECT_EQ(result.failure, doFitMesh::Failure::Ambiguous) << result.shareOnLevel;
  EXPECT_GE(result.shareOnLevel, doFitMesh::kLeastShareOnLevel);
  EXPECT_EQ(result.placement, start);
}

// The sample body of the edition that plans on a pyramid, in the CT where the brick would stand.
class ReferenceBodySample : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.3, .low = {-24, -52, -8}, .high = {26, -14, 26}, .pyramid = true}));
  }
  static void TearDownTestSuite() { image = nullptr; }

  doFitMesh::Result fit(const ON_Xform& start) const {
    return doFitMesh::fitting(pyramid, GreyValueField(*image),
                              {.placement = start, .searchLevel = true, .wholeBody = true});
  }

  double cornerMiss(const ON_Xform& placement) const {
    double most = 0;
    for (const auto& [x, y, z] : sample_pyramid::corners())
      most =
          std::max(most, (placement * ON_3dPoint(x, y, z) - truth * ON_3dPoint(x, y, z)).Length());
    return most;
  }

  static inline ImagePointer image;
  const CFlatMesh pyramid = samplePyramid();
  const ON_Xform truth = test::xformOf(phantom::truth().brick);
};

TEST_F(ReferenceBodySample, ComesToItsPlaceFromWhereAUserPutsItAndNeverRestsTurnedHalf) {
  // Up to 5 mm and 10 degrees off its place, in any direction.
  std::mt19937 random(53);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 10; ++i) {
    ON_3dVector shift(unit(random), unit(random), unit(random));
    if (!shift.Unitize()) continue;
    const ON_Xform start =
        truth * ON_Xform::Translation(shift * (2 + 3 * std::abs(unit(random)))) *
        ON_Xform::Rotation(10 * unit(random) * std::numbers::pi / 180,
                           {unit(random), unit(random), unit(random)}, ON_3dPoint(0, 0, 5));
    ASSERT_GT(cornerMiss(start), 1.5) << i;
    const doFitMesh::Result result = fit(start);
    ASSERT_TRUE(result.fitOK) << i << " failure " << static_cast<int>(result.failure);
    EXPECT_LT(cornerMiss(result.placement), 0.05) << i;
  }
  const int accepted =
      expectNoHalfTurnAcceptedAway([&](const ON_Xform& start) { return fit(start); },
                                   [&](const ON_Xform& placement) { return cornerMiss(placement); },
                                   truth, ON_3dPoint(0, 0, sample_pyramid::kHeight / 2), 27);
  std::cerr << accepted << " of 27 half-turned starts came to the pyramid's place\n";
}

}  // namespace
