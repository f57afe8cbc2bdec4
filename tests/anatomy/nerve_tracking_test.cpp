#include <gtest/gtest.h>
#include <vtkImageData.h>

#include <cmath>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "anatomy/nerves/voxel_path_map.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/phantom_data.h"
#include "tests/support/polyline_distance.h"
#include "volume/volume_data.h"
#include "volume/voxels.h"

namespace {

// A 5 x 5 x 5 block of 1 mm voxels whose grey value is given by voxel index.
ImagePointer smallImage(const std::function<double(int, int, int)>& value) {
  return makeImage({{5, 5, 5}, {1, 1, 1}, {0, 0, 0}},
                   [&](int i, int j, int k) { return static_cast<std::int16_t>(value(i, j, k)); });
}

vtkIdType idOf(vtkImageData* image, int i, int j, int k) {
  int ijk[3] = {i, j, k};
  return image->ComputePointId(ijk);
}

TEST(VoxelPathMap, FactorsAndBandFromTheEnds) {
  const ImagePointer image = smallImage([](int i, int, int) { return i == 0 ? 200 : 400; });
  const vtkIdType a = idOf(image, 0, 0, 0), b = idOf(image, 4, 0, 0);
  const CMapVolumeAStar map(image, std::sqrt(3.0) / 2, a, b, {300, 1000});
  EXPECT_NEAR(map.stepFactor(), 5 / std::pow(10, 1.6), 1e-12);
  EXPECT_NEAR(map.stepFactor(), 0.1256, 1e-4);
  EXPECT_DOUBLE_EQ(map.pixelRange().start, 186);
  EXPECT_DOUBLE_EQ(map.pixelRange().end, 414);
  EXPECT_NEAR(CMapVolumeAStar(image, 1, a, b, {0, 70}).stepFactor(), 5, 1e-12);
}

TEST(VoxelPathMap, StepsCostLengthAndLeavingTheBand) {
  // The band is (186, 414); voxels at x = 1 lie 10 above it, at x = 2 20 above it.
  const ImagePointer image = smallImage([](int i, int, int) {
    return std::array{200, 424, 434, 400, 300}[i];
  });
  CMapVolumeAStar map(image, std::sqrt(3.0) / 2, idOf(image, 0, 0, 0), idOf(image, 3, 0, 0),
                      {300, 1000});
  const double factor = map.stepFactor();
  const int v10 = idOf(image, 1, 0, 0), v20 = idOf(image, 2, 0, 0);
  EXPECT_EQ(map.getStepCost(v10, v20),
            static_cast<int>(std::ceil((std::pow(40, 1.8) + std::pow(10, 1.8)) * factor)));
  EXPECT_EQ(map.getStepCost(v20, v10),
            static_cast<int>(std::ceil((std::pow(20, 1.8) + std::pow(10, 1.8)) * factor)));
  // Inside the band only the length counts: 116 for a face neighbour, as the heuristic says.
  const int in0 = idOf(image, 3, 0, 0), in1 = idOf(image, 4, 0, 0);
  EXPECT_EQ(map.getStepCost(in0, in1), 0);
  EXPECT_EQ(map.getCost(in0, in1), 116);
  EXPECT_EQ(map.getHeuristic(in0, in1), 116);
  for (const auto& [from, to] : {std::pair{-1, in0}, {in0, -1}}) {
    EXPECT_EQ(map.getCost(from, to), CMapVolumeAStar::kUnreachable);
    EXPECT_EQ(map.getStepCost(from, to), CMapVolumeAStar::kUnreachable);
  }
  // A range without width makes every step outside the band a wall.
  CMapVolumeAStar flat(image, 1, idOf(image, 0, 0, 0), idOf(image, 3, 0, 0), {300, 300});
  EXPECT_EQ(flat.getStepCost(v10, v20), CMapVolumeAStar::kUnreachable);
}

TEST(VoxelPathMap, NeighboursAndSuccessors) {
  const ImagePointer image = smallImage([](int, int j, int) { return j == 4 ? 2000 : 300; });
  std::vector<vtkIdType> around;
  EXPECT_EQ(collectNeighbourVoxels(idOf(image, 0, 0, 0), image, around, 1), 7);
  EXPECT_EQ(collectNeighbourVoxels(idOf(image, 2, 2, 2), image, around, 1), 26);
  EXPECT_EQ(collectNeighbourVoxels(idOf(image, 2, 2, 2), image, around, 2), 124);
  EXPECT_EQ(collectNeighbourVoxels(-1, image, around, 1), 0);
  EXPECT_EQ(collectNeighbourVoxels(125, image, around, 1), 0);
  // Band (300 - 14, 300 + 14) with walls 4 band widths away: the bright row is never entered.
  CMapVolumeAStar map(image, 1, idOf(image, 0, 0, 0), idOf(image, 4, 0, 0), {300, 1000});
  std::vector<int> next;
  map.getSuccessors(static_cast<int>(idOf(image, 2, 3, 2)), next);
  EXPECT_EQ(next.size(), 17u);
}

// Points every 0.5 mm along a curve.
std::vector<Point3d> samplesOf(const CParametricGeometry& curve) {
  FacetOptions options;
  options.maxChordLength = 0.5;
  return pointsAtParams(curve, facetCurve(curve, options));
}

std::vector<Point3d> canalOf(const std::vector<phantom::Point>& truth) {
  std::vector<Point3d> line;
  for (const auto& point : truth) line.emplace_back(point.data());
  return line;
}

class PhantomTracking : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_volume = new oxaVolumeData;
    phantom::VolumeOptions options;
    options.voxelSize = 0.5;
    s_volume->setImage(test::imageOf(phantom::makeVolume(options)));
    s_volume->computeHistogram();
  }
  static void TearDownTestSuite() { delete s_volume; }
  static oxaVolumeData* s_volume;
};
oxaVolumeData* PhantomTracking::s_volume = nullptr;

TEST_F(PhantomTracking, FollowsTheCanalBetweenTwoClicks) {
  // Clicks a tenth of the way in from either foramen, where the canal runs inside the bone.
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    const auto& truth = phantom::truth();
    const std::vector<Point3d> whole = canalOf(left ? truth.leftCanal : truth.rightCanal);
    const std::size_t n = whole.size();
    const std::vector<Point3d> canal(whole.begin() + n / 10, whole.end() - n / 10);
    const NerveTrack track = trackNerveCanal(s_volume->getImageData(), canal.front(), canal.back(),
                                             s_volume->getSignificantRange());
    ASSERT_GT(track.voxelCount, 20);
    EXPECT_FALSE(track.cancelled);
    oxaNerve nerve(left ? 0 : 1);
    CDataPointList path;
    for (const Point3d& p : track.points) path.append(CDataPoint(Vector(p), Vector{0, 0}));
    ASSERT_TRUE(nerve.setMarkersFromPath(path, 1.5, false));
    ASSERT_NE(nerve.getCurve(), nullptr);
    // Both ways: the curve keeps to the canal, and the canal is covered by the curve.
    const std::vector<Point3d> curve = samplesOf(*nerve.getCurve());
    const double away = test::meanDistance(curve, canal), missed = test::meanDistance(canal, curve);
    std::cout << "mean distance from the canal " << away << " mm, of the canal " << missed
              << " mm, " << nerve.markerCount() << " markers\n";
    EXPECT_LT(away, 1.0);
    EXPECT_LT(missed, 1.0);
  }
}

TEST_F(PhantomTracking, OutsideTheVolumeGivesTheStraightLine) {
  const NerveTrack track = trackNerveCanal(s_volume->getImageData(), {0, 0, 500}, {10, 0, 0},
                                           s_volume->getSignificantRange());
  EXPECT_EQ(track.voxelCount, 0);
  ASSERT_EQ(track.points.size(), 2u);
  EXPECT_EQ(track.points[0], Point3d(0, 0, 500));
}

TEST_F(PhantomTracking, CancelledSearchGivesTheStraightLine) {
  const auto& canal = phantom::truth().leftCanal;
  int calls = 0;
  const NerveTrack track = trackNerveCanal(s_volume->getImageData(), Point3d(canal.front().data()),
                                           Point3d(canal.back().data()),
                                           s_volume->getSignificantRange(), [&](int steps) {
                                             ++calls;
                                             return steps < 10;
                                           });
  EXPECT_TRUE(track.cancelled);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(track.points.size(), 2u);
}

}  // namespace
