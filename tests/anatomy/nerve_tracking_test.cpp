#include <gtest/gtest.h>
#include <vtkImageData.h>
#include <vtkNew.h>

#include <cmath>
#include <numbers>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/canal_enclosure.h"
#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "anatomy/nerves/voxel_path_map.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/captured_diagnostics.h"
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

// A canal's track makes several maps, some on threads of their own: they write nothing to the
// diagnostics, which go to the standard output.
TEST(VoxelPathMap, FactorsAndBandFromTheEnds) {
  const ImagePointer image = smallImage([](int i, int, int) { return i == 0 ? 200 : 400; });
  const vtkIdType a = idOf(image, 0, 0, 0), b = idOf(image, 4, 0, 0);
  const test::CapturedDiagnostics diagnostics;
  const CMapVolumeAStar map(image, std::sqrt(3.0) / 2, a, b, {300, 1000});
  EXPECT_EQ(diagnostics.text(), "");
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

TEST(CanalCentring, PathAlongTheInnerWallOfABendMovesToTheAxis) {
  // A dark canal of radius 1.5 mm whose axis is a quarter circle of radius 10 mm about the origin
  // in the plane z = 0, in bright bone of 0.5 mm voxels; the path runs 1 mm inside its axis.
  constexpr double kBend = 10, kRadius = 1.5, kVoxel = 0.5;
  const ImagePointer image =
      makeImage({{41, 41, 25}, {kVoxel, kVoxel, kVoxel}, {-3, -3, -6}}, [&](int i, int j, int k) {
        const double x = -3 + i * kVoxel, y = -3 + j * kVoxel;
        const double z = -6 + k * kVoxel;
        const double off = std::hypot(x, y) - kBend;
        return std::hypot(off, z) < kRadius ? 40 : 1000;
      });
  std::vector<Point3d> path;
  for (int step = 0; step <= 30; ++step) {
    const double angle = (10 + 70.0 * step / 30) * std::numbers::pi / 180;
    path.emplace_back((kBend - 1) * std::cos(angle), (kBend - 1) * std::sin(angle), 0.3);
  }
  const std::vector<Point3d> centred = centreInCanal(image, path, {-100, 520});
  ASSERT_EQ(centred.size(), path.size());
  for (const Point3d& p : centred) {
    EXPECT_NEAR(std::hypot(p.x(), p.y()), kBend, kVoxel / 5) << p;
    EXPECT_NEAR(p.z(), 0, kVoxel / 5) << p;
  }
  EXPECT_EQ(countOpenSections(image, centred, {-100, 520}), 0);
  // Outside any canal, or in one wider than it looks for, nothing moves, and no section is closed.
  EXPECT_EQ(centreInCanal(image, path, {2000, 3000}), path);
  EXPECT_EQ(countOpenSections(image, path, {-100, 1100}), static_cast<int>(path.size()));
  EXPECT_EQ(centreInCanal(image, path, {-100, 1100}), path);
}

TEST(CanalCentring, AClickBesideTheAxisFindsTheDarkestVoxelOfTheCanal) {
  // A canal along x whose grey value rises from its axis to the bone 2 mm out, in 0.5 mm voxels
  // with the axis on their centres, and air beyond a wall 3 mm to one side.
  const auto canal = [](double airFrom) {
    return makeImage({{21, 21, 21}, {0.5, 0.5, 0.5}, {-5, -5, -5}}, [airFrom](int, int j, int k) {
      const double y = -5 + j * 0.5, r = std::hypot(y, -5 + k * 0.5);
      return y >= airFrom ? -1000 : 40 + 960 * std::min(1.0, r * r / 4);
    });
  };
  const ImagePointer image = canal(100), besideAir = canal(3);
  const Interval range(-1000, 2000);
  for (const Point3d& click : {Point3d(1.2, 1, 0), Point3d(1, 0, -1), Point3d(1, 0.7, 0.7),
                               Point3d(0.9, -1.4, 0), Point3d(1, 0, 0)}) {
    EXPECT_EQ(darkestCoreNear(image, click, range), Point3d(1, 0, 0)) << click;
  }
  // The air is darker and nearer, but the canal's wall stands between.
  EXPECT_EQ(darkestCoreNear(besideAir, {1, 1.5, 0}, range), Point3d(1, 0, 0));
  // Farther from the axis than it looks, it comes no farther.
  EXPECT_NEAR(darkestCoreNear(image, {1, 3, 0}, range).y(), 3 - kCanalReach, 1e-9);
  // Where nothing is darker, the nearest voxel; outside the image and on other voxels, the point.
  const ImagePointer bone =
      makeImage({{21, 21, 21}, {0.5, 0.5, 0.5}, {-5, -5, -5}}, [](int, int, int) { return 1000; });
  EXPECT_EQ(darkestCoreNear(bone, {0.2, 0.1, -0.1}, range), Point3d(0, 0, 0));
  EXPECT_EQ(darkestCoreNear(image, {1, 0, 6}, range), Point3d(1, 0, 6));
  vtkNew<vtkImageData> floats;
  floats->SetDimensions(21, 21, 21);
  floats->AllocateScalars(VTK_FLOAT, 1);
  EXPECT_EQ(darkestCoreNear(floats, {1, 1, 0}, range), Point3d(1, 1, 0));
}

// A dark canal whose axis is a quarter circle of radius 10 mm about the origin in the plane z = 0,
// from its foramen at (10, 0, 0) on the face y = 0 of bone that fills y > 0, in 0.5 mm voxels with
// noise. The canal has a bright lining or none; the soft tissue in front of the bone can turn
// into air a distance beyond it.
struct BentCanal {
  double radius = 1.4;
  double lining = 1000;
  double airBeyond = 1e9;
  double blotches = 0;  ///< Of the spongy bone, in grey values.

  static constexpr double kBend = 10, kVoxel = 0.5;

  ImagePointer image() const {
    return makeImage({{49, 49, 25}, {kVoxel, kVoxel, kVoxel}, {-4, -4, -6}},
                     [this](int i, int j, int k) { return greyAt(i, j, k); });
  }
  Point3d on(double degrees, double outward = 0, double z = 0) const {
    const double angle = degrees * std::numbers::pi / 180;
    return {(kBend + outward) * std::cos(angle), (kBend + outward) * std::sin(angle), z};
  }
  std::vector<Point3d> axis() const {
    std::vector<Point3d> line;
    for (int degrees = 0; degrees <= 90; ++degrees) line.push_back(on(degrees));
    return line;
  }

 private:
  std::int16_t greyAt(int i, int j, int k) const {
    const double x = -4 + i * kVoxel, y = -4 + j * kVoxel, z = -6 + k * kVoxel;
    const auto inside = [](double distance) { return std::clamp(0.5 - distance / 0.86, 0.0, 1.0); };
    const auto mix = [](double a, double b, double share) { return a + (b - a) * share; };
    const double canal = std::hypot(std::hypot(x, y) - kBend, z) - radius;
    const double spongy =
        380 + blotches * std::sin(3.1 * x) * std::sin(2.7 * y) * std::sin(3.3 * z);
    double bone = mix(spongy, lining, inside(canal - 0.45));
    bone = mix(bone, 40, inside(canal));
    const double front = mix(40, -1000, inside(airBeyond + y));
    std::uint32_t hash = (i * 73856093u) ^ (j * 19349663u) ^ (k * 83492791u);
    hash = (hash ^ (hash >> 16)) * 0x45d9f3bu;
    const double noise = 25 * (static_cast<double>((hash ^ (hash >> 16)) % 2001) / 1000 - 1);
    return static_cast<std::int16_t>(std::lround(mix(front, bone, inside(-y)) + noise));
  }
};

TEST(CanalStart, KeepsToTheCanalThatAClickAtItsForamenTouches) {
  // Each click first gives way to the darkest spot near it. Air a millimetre in front of the
  // foramen is darker than the canal, and nothing brighter lies between: the search set out from
  // there ran along the air, and through the bone up to 0.8 mm off the canal's axis.
  for (const double airBeyond : {1e9, 1.0}) {
    const BentCanal canal{.airBeyond = airBeyond};
    for (const double degrees : {0.0, 3.0}) {
      SCOPED_TRACE(testing::Message()
                   << "air " << airBeyond << " mm in front, click at " << degrees << " degrees");
      const Point3d start = canal.on(degrees), end = canal.on(80);
      const NerveTrack track = trackNerveCanal(canal.image(), start, end, {-1024, 1750});
      ASSERT_GT(track.voxelCount, 10);
      EXPECT_EQ(track.points.front(), end);
      EXPECT_EQ(track.points.back(), start);
      for (const Point3d& p : track.points) {
        // Where bone closes the canal all round.
        if (p.y() > canal.radius + 0.5) {
          EXPECT_LT(test::distanceToPolyline(p, canal.axis()), BentCanal::kVoxel / 5) << p;
        }
      }
    }
  }
}

TEST(CanalStart, TheMiddleOfACanalTwoVoxelsAcrossIsInIt) {
  // In a canal hardly wider than the core over which darkness is judged, the core about its
  // middle holds the bright lining all round, and the bone beside it is darker: most clicks on and
  // beside the canal gave way to spots in the bone, up to 2 mm off its axis, and the search from
  // there ran through the bone.
  for (const double blotches : {0.0, 130.0}) {
    const BentCanal canal{.radius = 0.5, .blotches = blotches};
    const ImagePointer image = canal.image();
    for (int degrees = 10; degrees <= 80; degrees += 10) {
      for (const auto& [outward, z] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {-0.5, 0.0}, {0.0, 0.5}}) {
        const Point3d click = canal.on(degrees, outward, z);
        const Point3d found = darkestCoreNear(image, click, {-1024, 1750});
        EXPECT_LT(test::distanceToPolyline(found, canal.axis()),
                  canal.radius + BentCanal::kVoxel / 2)
            << "mm from the axis, from " << click << " with blotches of " << blotches;
      }
    }
  }
}

TEST(CanalEnclosure, BoneClosesTheCanalInButNotTheSoftTissueBeforeIt) {
  // Soft tissue of the canal's grey lies in front of the bone, and air may lie beyond it. Counted
  // as a wall, the air closed a thin layer of that tissue in as if it were a canal, along which a
  // search left by the foramen and ran round the jaw.
  const Interval lumen(-200, 250);
  for (const double airBeyond : {1e9, 1.0}) {
    const BentCanal canal{.airBeyond = airBeyond};
    const ImagePointer image = canal.image();
    LumenEnclosure enclosure(*image, lumen);
    const auto voxelAt = [&image](const Point3d& p) {
      double xyz[3] = {p.x(), p.y(), p.z()};
      return image->FindPoint(xyz);
    };
    for (int degrees = 20; degrees <= 80; degrees += 15) {
      EXPECT_TRUE(enclosure.encloses(voxelAt(canal.on(degrees))))
          << degrees << " degrees along the canal, air " << airBeyond << " mm in front";
    }
    for (const double x : {2.0, 5.0, 14.0}) {
      const Point3d before(x, -0.5, 0);
      EXPECT_TRUE(enclosure.inLumen(voxelAt(before)));
      EXPECT_FALSE(enclosure.encloses(voxelAt(before)))
          << before << " before the bone, air " << airBeyond << " mm in front";
    }
  }
}

TEST(CanalEnclosure, ATrabeculaAVoxelThickSetAslantClosesTheLinesThatStepAcrossIt) {
  // Marrow of the lumen's grey within a shell of bone a voxel thick, set aslant to the image's
  // axes, as single trabeculae are in coarse voxels: |i| + |j| + |k| = 7 voxels of 0.5 mm from the
  // middle. A diagonal line steps from corner to corner of the voxels, two or three of the sum at
  // a time, and stepped over the shell: only the three lines along the axes were closed, and the
  // lumen at a gap in a canal's wall, the marrow beyond it closed by such trabeculae, counted as
  // open.
  constexpr int kReach = 7;
  const ImagePointer image =
      makeImage({{21, 21, 21}, {0.5, 0.5, 0.5}, {0, 0, 0}}, [](int i, int j, int k) {
        return static_cast<std::int16_t>(
            std::abs(i - 10) + std::abs(j - 10) + std::abs(k - 10) == kReach ? 900 : 0);
      });
  LumenEnclosure enclosure(*image, {-200, 250});
  for (int d = 0; d <= 3; ++d) {
    EXPECT_TRUE(enclosure.encloses(idOf(image, 10 + d, 10, 10))) << d << " voxels from the middle";
  }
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

// Where a polyline passes a height.
std::vector<Point3d> crossingsAt(const std::vector<Point3d>& line, double z) {
  std::vector<Point3d> found;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3d a = line[i], b = line[i + 1];
    if ((a[2] - z) * (b[2] - z) > 0 || a[2] == b[2]) continue;
    found.push_back(a + (b - a) * ((z - a[2]) / (b[2] - a[2])));
  }
  return found;
}

TEST_F(PhantomTracking, KeepsToTheMiddleOfTheCanalBetweenTwoClicks) {
  // Clicks a tenth of the way in from either foramen, and where the canal passes the height at
  // which an axial slice cuts it twice, in its bend towards the chin. A shortest path through the
  // bend keeps to its inner wall, a millimetre off the middle; the canal's radius is 1.4 mm.
  constexpr double kVoxel = 0.5;
  const auto& truth = phantom::truth();
  for (const bool left : {true, false}) {
    const std::vector<Point3d> canal = canalOf(left ? truth.leftCanal : truth.rightCanal);
    const std::size_t n = canal.size();
    const auto slice = crossingsAt(canal, -26);
    ASSERT_EQ(slice.size(), 2u);
    for (const auto& [from, to] :
         {std::pair{canal[n / 10], canal[n - 1 - n / 10]}, std::pair{slice[0], slice[1]}}) {
      SCOPED_TRACE(testing::Message() << (left ? "left" : "right") << " from " << from);
      const NerveTrack track =
          trackNerveCanal(s_volume->getImageData(), from, to, s_volume->getSignificantRange());
      ASSERT_GT(track.voxelCount, 20);
      EXPECT_FALSE(track.cancelled);
      EXPECT_LT(test::farthestDistance(track.points, canal), kVoxel / 5) << "mm, the path";
      oxaNerve nerve(left ? 0 : 1);
      CDataPointList path;
      for (const Point3d& p : track.points) path.append(CDataPoint(Vector(p), Vector{0, 0}));
      ASSERT_TRUE(nerve.setMarkersFromPath(path, 1.5, false));
      ASSERT_NE(nerve.getCurve(), nullptr);
      // Both ways: the curve keeps to the canal's centre line, and the line between the ends of
      // the path, which are the clicks, is covered by the curve.
      const std::vector<Point3d> curve = samplesOf(*nerve.getCurve());
      std::vector<Point3d> covered;
      for (const Point3d& p : canal) {
        if (test::distanceToPolyline(p, track.points) < kVoxel &&
            std::min(distanceBetween(p, track.points.front()),
                     distanceBetween(p, track.points.back())) > kVoxel) {
          covered.push_back(p);
        }
      }
      const double away = test::farthestDistance(curve, canal);
      const double missed = test::farthestDistance(covered, curve);
      std::cout << (left ? "left" : "right") << ": curve at most " << away
                << " mm from the centre line, which is at most " << missed << " mm from it, "
                << nerve.markerCount() << " markers\n";
      EXPECT_LT(away, kVoxel / 2);
      EXPECT_LT(missed, kVoxel / 2);
      EXPECT_LT(nerve.markerCount(), 20) << "markers are still few enough to edit";
    }
  }
}

TEST_F(PhantomTracking, ClicksBesideTheMiddleGiveTheMiddleOfTheCanalEndingAtThem) {
  // A click a voxel or two beside the canal's middle lies among the grey values of the canal's
  // wall. The search set out from there ran along the wall, 1.0-1.4 mm off the centre line of a
  // canal of radius 1.4 mm, or through the bone beside it, 7.7 mm off, while the tube on screen
  // looked as if it followed the canal. The canal still keeps to its middle, and ends where the
  // user clicked.
  constexpr double kVoxel = 0.5;
  const auto& truth = phantom::truth();
  std::vector<std::array<int, 3>> moves;  // Which click, along which axis, by how many voxels.
  for (const int moved : {0, 1}) {
    for (const int axis : {0, 1, 2}) {
      for (const int voxels : {-2, -1, 1, 2}) moves.push_back({moved, axis, voxels});
    }
  }
  for (const bool left : {true, false}) {
    const std::vector<Point3d> canal = canalOf(left ? truth.leftCanal : truth.rightCanal);
    const std::size_t n = canal.size();
    const std::vector<Point3d> slice = crossingsAt(canal, -26);
    ASSERT_EQ(slice.size(), 2u);
    // In the axial slice where the journey clicks, and a tenth of the way in from either foramen.
    for (const auto& [from, to] :
         {std::pair{slice[0], slice[1]}, std::pair{canal[n / 10], canal[n - 1 - n / 10]}}) {
      for (const auto& [moved, axis, voxels] : moves) {
        std::array<Point3d, 2> clicks{from, to};
        clicks[moved][axis] += voxels * kVoxel;
        SCOPED_TRACE(testing::Message()
                     << (left ? "left" : "right") << " from " << from << ", click " << moved
                     << " moved by " << voxels << " voxels along axis " << axis);
        const NerveTrack track = trackNerveCanal(s_volume->getImageData(), clicks[0], clicks[1],
                                                 s_volume->getSignificantRange());
        ASSERT_GT(track.voxelCount, 20);
        // Between its ends, which are the clicks, the path keeps as close to the centre line as
        // one from clicks in the middle: a fifth of a voxel, the step at which the canal's walls
        // are found.
        const std::vector<Point3d> between(track.points.begin() + 1, track.points.end() - 1);
        EXPECT_LT(test::farthestDistance(between, canal), kVoxel / 5) << "mm, the path";
        oxaNerve nerve(left ? 0 : 1);
        CDataPointList path;
        for (const Point3d& p : track.points) path.append(CDataPoint(Vector(p), Vector{0, 0}));
        ASSERT_TRUE(nerve.setMarkersFromPath(path, 1.5, false));
        const iTorv::NurbsSurf* curve = nerve.getCurve();
        ASSERT_NE(curve, nullptr);
        const Interval range = curve->getRange(0);
        const Point3d ends[] = {Point3d(curve->pointAt(range.start).data()),
                                Point3d(curve->pointAt(range.end).data())};
        for (const Point3d& click : clicks) {
          EXPECT_LT(std::min(distanceBetween(ends[0], click), distanceBetween(ends[1], click)),
                    0.01)
              << "mm from the click " << click << " to the nearer end of the canal";
        }
        // Joined there, the path turns sharply; the curve cuts the turn towards the middle but
        // swings out no farther than the clicks lie from it, give or take a fifth of a voxel, and
        // away from them it is the canal's centre line, against which implants are measured.
        const std::vector<Point3d> samples = samplesOf(*curve);
        const double clicksOff = std::max(test::distanceToPolyline(clicks[0], canal),
                                          test::distanceToPolyline(clicks[1], canal));
        EXPECT_LT(test::farthestDistance(samples, canal), clicksOff + kVoxel / 5)
            << "mm, the curve";
        std::vector<Point3d> awayFromClicks;
        for (const Point3d& p : samples) {
          if (std::min(distanceBetween(p, clicks[0]), distanceBetween(p, clicks[1])) > 3) {
            awayFromClicks.push_back(p);
          }
        }
        EXPECT_LT(test::farthestDistance(awayFromClicks, canal), kVoxel / 4)
            << "mm, the curve there";
      }
    }
  }
}

TEST(CoarsePhantomTracking, KeepsToTheCanalBetweenClicksOnItsCentreLine) {
  // Where the canal of radius 1.4 mm is two or three voxels across, the voxels beside its middle
  // lie in its lining and the bone, and the grey that the search followed was that of the spongy
  // bone: from clicks on the centre line, 6 of these 42 paths at 1 mm voxels ran through the bone,
  // up to 7 mm off the canal. Others, followed at the canal's own grey, left it by a foramen and
  // ran round the jaw through the soft tissue.
  const auto& truth = phantom::truth();
  for (const auto& [voxel, noise] : {std::pair{1.0, 25.0}, {1.0, 60.0}, {0.75, 25.0}}) {
    oxaVolumeData volume;
    phantom::VolumeOptions options;
    options.voxelSize = voxel;
    options.noise = noise;
    volume.setImage(test::imageOf(phantom::makeVolume(options)));
    volume.computeHistogram();
    double worst = 0;
    for (const bool left : {true, false}) {
      const std::vector<Point3d> canal = canalOf(left ? truth.leftCanal : truth.rightCanal);
      const double along[] = {0.05, 0.15, 0.3, 0.45, 0.55, 0.7, 0.85};
      const auto at = [&canal](double share) {
        return canal[static_cast<std::size_t>(share * static_cast<double>(canal.size() - 1))];
      };
      for (std::size_t a = 0; a < std::size(along); ++a) {
        for (std::size_t b = a + 1; b < std::size(along); ++b) {
          SCOPED_TRACE(testing::Message()
                       << (left ? "left" : "right") << " from " << along[a] << " to " << along[b]
                       << " of the canal in " << voxel << " mm voxels with noise " << noise);
          const NerveTrack track = trackNerveCanal(volume.getImageData(), at(along[a]),
                                                   at(along[b]), volume.getSignificantRange());
          ASSERT_GT(track.voxelCount, 2);
          const double away = test::farthestDistance(track.points, canal);
          EXPECT_LT(away, truth.canalRadius) << "mm, the path";
          worst = std::max(worst, away);
        }
      }
    }
    std::cout << voxel << " mm voxels, noise " << noise << ": paths at most " << worst
              << " mm from the centre line\n";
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

TEST_F(PhantomTracking, ClicksInsideTheCanalNearAForamenNameNoStretch) {
  // Clicked in the axial slice a sixth of a millimetre below the height where the canal turns up
  // to the chin, a voxel from its middle and 1.6 mm short of the foramen, as on a small view of a
  // dense screen: the canal's middle nearest to the click lay out of the foramen. The search set
  // out from there, and its way back to the click, which the path is cut off at, was named as a
  // stretch that could not be told from the bone.
  for (const double side : {-1.0, 1.0}) {
    const std::array<Point3d, 2> clicks{Point3d(side * 28.9027, 3.3652, -26.1667),
                                        Point3d(side * 22.1587, -18.7935, -26.1667)};
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (side < 0 ? "right" : "left") << (backwards ? ", from the chin" : ""));
      const NerveTrack track =
          trackNerveCanal(s_volume->getImageData(), clicks[backwards ? 1 : 0],
                          clicks[backwards ? 0 : 1], s_volume->getSignificantRange());
      ASSERT_GT(track.voxelCount, 20);
      for (const UncertainStretch& named : track.uncertain)
        ADD_FAILURE() << named.length << " mm from " << named.from << " to " << named.to;
    }
  }
}

TEST(FineCtTracking, AClickInTheCanalJustInsideTheMandibularForamenIsTracked) {
  // In the phantom's own CT of 0.3 mm voxels, the field of view cut off above the jaw: clicked in
  // the canal 2 to 6 mm inside the mandibular foramen, on its centre line and 0.6 mm beside it on a
  // slice across it, and in the canal's middle stretch. The darkest core near the click lies where
  // the canal widens towards its opening, open to one side and no round tube, and the click was
  // refused as lying in the marrow beside the canal.
  constexpr double kVoxel = 0.3;
  const auto& truth = phantom::truth();
  oxaVolumeData volume;
  volume.setImage(test::imageOf(phantom::makeVolume({.voxelSize = kVoxel, .high = {60, 62, 5}})));
  volume.computeHistogram();
  for (const bool left : {true, false}) {
    const std::vector<Point3d> canal = canalOf(left ? truth.leftCanal : truth.rightCanal);
    const Point3d partner = canal[canal.size() / 2];
    std::vector<Point3d> clicks;
    for (double along = 2; along <= 6; along += 0.5) {
      // The point of the centre line that far from the foramen, at the canal's first point.
      std::size_t i = 1;
      double passed = 0;
      while (i + 1 < canal.size() && passed + distanceBetween(canal[i - 1], canal[i]) < along)
        passed += distanceBetween(canal[i - 1], canal[i]), ++i;
      clicks.push_back(canal[i - 1] + (along - passed) / distanceBetween(canal[i - 1], canal[i]) *
                                          (canal[i] - canal[i - 1]));
    }
    clicks.emplace_back(left ? 39.9 : -39.9, 25.7, -4.1);
    for (const Point3d& click : clicks) {
      SCOPED_TRACE(testing::Message()
                   << (left ? "left" : "right") << ", clicked at " << click << ", "
                   << test::distanceToPolyline(click, canal) << " mm from the centre line");
      const NerveTrack track =
          trackNerveCanal(volume.getImageData(), click, partner, volume.getSignificantRange());
      EXPECT_FALSE(track.inTheMarrow) << "refused";
      ASSERT_GT(track.voxelCount, 20);
      // In the lumen all the way, and on the centre line away from the funnel, which the path
      // crosses to the click.
      const std::vector<Point3d> between(track.points.begin() + 1, track.points.end() - 1);
      EXPECT_LT(test::farthestDistance(between, canal), truth.canalRadius) << "mm, the path";
      std::vector<Point3d> beyond;
      std::ranges::copy_if(between, std::back_inserter(beyond),
                           [&click](const Point3d& p) { return distanceBetween(p, click) > 3; });
      EXPECT_LT(test::farthestDistance(beyond, canal), kVoxel) << "mm, the path beyond the funnel";
    }
  }
}
