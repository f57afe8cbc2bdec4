/*
 * Checks the registration fits against motions known beforehand, from lists of a few points up to
 * scans laid on a generated CT. The point and plane fits must return the motion that made their
 * data, or the answer of a reference solver. The scan tests make volume and scan from one phantom,
 * so the pose between the two is the truth that a fit is measured against. Random starts come from
 * seeded generators, so a failing trial comes back on the next run. Where a fit has to fail, the
 * tests also check that it leaves the placement or the mesh as it was.
 */
#include <gmock/gmock.h>

#include <Eigen/Geometry>
#include <numbers>
#include <random>

#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/reshape/transform.h"
#include "registration/euler_best_fit.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "registration/mesh_fit.h"
#include "registration/point_list_fit.h"
#include "tests/support/phantom_data.h"
#include "tests/support/splines.h"

namespace {

using std::numbers::pi;

// The matrix is stored row after row, the order ON_Xform reads. Eigen reads column by column,
// which is why the Umeyama test transposes the same data.
ON_Xform xformOf(const C3DTransformation& motion) { return ON_Xform(motion.getMatrix4x4().data()); }

// The angle is in radians: pi gives half a turn.
C3DTransformation motionOf(const Vec3d& axis, double angle, const Vec3d& shift) {
  return {RotationMatrix(axis, angle), shift, {}};
}

// Three independent normal values favour no direction once normalized, while values drawn evenly
// from a cube would favour its corners. They are drawn into named variables because the order in
// which call arguments are evaluated is not fixed, and the seeded sequence would then depend on
// the compiler.
Vec3d randomDirection(std::mt19937& random) {
  std::normal_distribution<double> normal;
  const double x = normal(random), y = normal(random), z = normal(random);
  return Vec3d(x, y, z).normalized();
}

TEST(PointListFit, ShuffledPointsAgreeWithUmeyamaAlsoAtHalfATurn) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 40; ++trial) {
    // Runs through 3 to 7 points: trial 0 gives 3, trial 4 gives 7, trial 5 gives 3 again.
    const int count = 3 + trial % 5;
    // Odd trials turn by exactly half a turn, even ones by 0 to 3.8 radians.
    const auto truth =
        motionOf(randomDirection(random), trial % 2 ? pi : 0.1 * trial, {300, -20, 7});
    std::vector<Point3d> moving, fixed;
    Eigen::Matrix3Xd from(3, count), to(3, count);
    for (int i = 0; i < count; ++i) {
      // The points lie 5, 14, 23 and so on from the origin, far apart beside the error of 0.02
      // added below, so that their distances can tell which belongs to which.
      moving.push_back(randomDirection(random) * (5 + 9 * i));
      fixed.push_back(truth.transformVertex(moving[i]) + randomDirection(random) * 0.02);
      from.col(i) = Eigen::Vector3d(moving[i].data());
      to.col(i) = Eigen::Vector3d(fixed[i].data());
    }
    // Shuffled only after the matrices are filled: Umeyama gets the true pairs, while the fit has
    // to find them.
    std::ranges::shuffle(fixed, random);

    const auto fit = pointListBestFit(fixed, {}, moving, {});
    ASSERT_TRUE(fit);
    const Eigen::Matrix4d found = Eigen::Matrix4d(fit->motion.getMatrix4x4().data()).transpose();
    // Compared with the least-squares answer and not with the truth, from which the error of 0.02
    // shifts any good fit by far more than 1e-8. The false switches scaling off, as the fit is
    // rigid.
    EXPECT_LT((found - Eigen::umeyama(from, to, false)).norm(), 1e-8) << trial;
  }
}

TEST(PointListFit, NormalsKeepANearlySymmetricTriangleFromTurningOver) {
  // The picking error makes the mirrored pairing, which lays the scan upside down, fit exactly.
  const std::vector<Point3d> moving{{0, -20, 0}, {-20, 10, 0}, {20.4, 10.4, 0}};
  const std::vector<Point3d> fixed{{20, 10, 0}, {0, -20, 0}, {-20.4, 10.4, 0}};
  const std::vector<Vec3d> up(3, Vec3d(0, 0, 1));
  // The fixed points are the moving ones with x negated, in another order. In the plane z = 0 that
  // equals half a turn about y, which sends z to -z, so this element is -1 for the exact fit
  // upside down and near 1 for the right one.
  EXPECT_LT(pointListBestFit(fixed, {}, moving, {})->motion.rotation[2][2], -0.99);
  EXPECT_GT(pointListBestFit(fixed, up, moving, up)->motion.rotation[2][2], 0.99);

  // Normals that lean outwards tell the pairings apart only when each is compared with that of
  // its partner, not with that of the point at the same place in the other list.
  const auto leaning = [](const std::vector<Point3d>& points) {
    const Point3d centre = (points[0] + points[1] + points[2]) / 3;
    std::vector<Vec3d> normals;
    for (const Point3d& point : points)
      normals.push_back(((point - centre).normalized() + Vec3d(0, 0, 0.5)).normalized());
    return normals;
  };
  // Order 1, 2, 0 is the only one here that puts each fixed point at its partner's place in the
  // moving list; the others fail if normals are compared by place.
  for (const auto& order : {std::vector{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}) {
    std::vector<Point3d> shuffled;
    for (const int i : order) shuffled.push_back(fixed[i]);
    const auto fit = pointListBestFit(shuffled, leaning(shuffled), moving, leaning(moving));
    EXPECT_GT(fit->motion.rotation[2][2], 0.99) << order[0] << order[1] << order[2];
  }
}

TEST(PointListFit, PointsThatSettleNoMotionFail) {
  const std::vector<Point3d> triangle{{0, 0, 0}, {5, 0, 0}, {0, 9, 0}};
  // Two points, or three on one line, leave the turn about that line open, and a NaN leaves no
  // distance to compare.
  const std::vector<Point3d> bad[] = {{{0, 0, 0}, {5, 0, 0}},
                                      {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
                                      {{0, 0, 0}, {5, 0, 0}, {0, NAN, 0}}};
  for (const auto& points : bad) {
    EXPECT_FALSE(pointListBestFit(triangle, {}, points, {}));
    // Here the bad list is the target, in the call above it is the list to be moved, so both sides
    // are covered.
    EXPECT_FALSE(vertexListToSurfaceBestFit(points, triangle, true));
  }
}

TEST(EulerBestFit, RecoversAKnownMotionFromPointsAndFromPlanesAndLeavesAFreeTurnAlone) {
  const auto truth = motionOf({1, -2, 0.5}, 0.08, {0.7, -0.4, 1.1});
  std::mt19937 random(4);
  std::vector<FitPair> held, sliding, onACylinder;
  for (int i = 0; i < 60; ++i) {
    const Point3d point = Point3d(0, 0, 0) + randomDirection(random) * 20;
    const Vec3d normal = randomDirection(random);
    held.push_back({truth.transformVertex(point), point, {}, nullptr, 0, 0, true});
    // The target lies anywhere in the moved tangent plane.
    const Vec3d along = cross(truth.rotateVector(normal), randomDirection(random));
    // The shift is perpendicular to the moved normal, so at the true motion the distance along the
    // normal is zero although the point does not land on its target. The check below therefore
    // compares with the truth and not with the target.
    sliding.push_back({truth.transformVertex(point) + along, point, normal});
    // Two rings of a cylinder about z, all 0.3 mm too far in.
    const double a = 2 * pi * (i % 30) / 30, z = 6.0 * (i / 30);
    const Vec3d radial(cos(a), sin(a), 0);
    onACylinder.push_back(
        {Point3d(radial * 9.7 + Vec3d(0, 0, z)), Point3d(radial * 10 + Vec3d(0, 0, z)), radial});
  }
  for (const auto* pairs : {&held, &sliding}) {
    const auto fit = runEulerBestFit(*pairs, {.maxIterations = 50});
    ASSERT_TRUE(fit);
    EXPECT_LT(fit->rms, 1e-6);
    for (const FitPair& pair : *pairs)
      EXPECT_LT(distanceBetween(fit->motion.transformVertex(pair.point),
                                truth.transformVertex(pair.point)),
                1e-5);
  }
  // A cylinder settles nothing about its axis: the fit neither turns it nor shifts it along.
  const auto fit = runEulerBestFit(onACylinder);
  ASSERT_TRUE(fit);
  // The pulls around a full ring cancel, so no shift brings the points closer on the whole and
  // each keeps its miss of 10 - 9.7 = 0.3.
  for (const FitPair& pair : onACylinder)
    EXPECT_NEAR(distanceBetween(fit->motion.transformVertex(pair.point), pair.target), 0.3, 1e-6);
  // A point midway between the rings: a slide along the axis would show in its z, a turn about the
  // axis in its y.
  const Point3d moved = fit->motion.transformVertex(Point3d(10, 0, 3));
  EXPECT_NEAR(moved[2], 3, 1e-6);
  EXPECT_NEAR(moved[1], 0, 1e-6);

  EXPECT_FALSE(runEulerBestFit({}));
  std::vector<FitPair> broken = held;
  // One bad pair among sixty is enough to refuse the whole fit.
  broken[3].target = {NAN, 0, 0};
  EXPECT_FALSE(runEulerBestFit(broken));
}

TEST(LineProbe, FindsTheNearestCrossingAndSkipsLinesThatLeaveTheVolume) {
  // A ridge at x = 10 that falls by 100 a millimetre.
  const auto image = makeImage(
      {{21, 4, 4}}, [](int i, int, int) { return toVoxel(1000 - 100 * std::abs(i - 10)); });
  const GreyValueField field(*image);
  CLineProbe probe(field, 2, true, 4);

  ASSERT_TRUE(probe.sample({10.5, 1, 1}, {1, 0, 0}));
  // The ridge passes 880 at x = 8.8 and x = 11.2. From 10.5 these lie 1.7 back and 0.7 ahead, and
  // the one ahead falls along the line.
  EXPECT_NEAR(probe.nearestCrossing(880)->distance, 0.7, 1e-9);
  EXPECT_TRUE(probe.nearestCrossing(880)->falling);
  // The level 100 is met only at x = 1 and x = 19, at least 8.5 mm away.
  EXPECT_FALSE(probe.nearestCrossing(100));

  EXPECT_FALSE(probe.sample({19, 1, 1}, {1, 0, 0}));
  // The level 50 lies at x = 19.5, close to the point, yet a line that could not be sampled must
  // answer nothing, neither from a part of itself nor from the line sampled before.
  EXPECT_FALSE(probe.nearestCrossing(50) || probe.jumpLevel(0.9));
  EXPECT_NEAR(meanGreyValueNear(field, {2, 1, 1}, 1), 250, 1e-9);
}

// The scan and the truth are both made from the options, so the options must stay declared before
// them: members are initialised in that order.
class ScanOnPhantom : public testing::Test {
 protected:
  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);

  static ImagePointer jaw() {
    return test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, 8}}));
  }

  // What the point pairs give when three cusps are clicked in the CT a millimetre off.
  ON_Xform roughPlacement(std::mt19937& random) const {
    std::vector<Point3d> onScan, inVolume;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      // Three teeth far apart along the row, two at the sides and one in front, so that a
      // millimetre at a click turns the scan only a little.
      if (tooth.fdi != 46 && tooth.fdi != 41 && tooth.fdi != 37) continue;
      // The cusps are given in the volume's frame; the inverse pose takes them to where they lie
      // on the scan.
      onScan.emplace_back(options.scanToVolume.inverse().apply(tooth.cusp).data());
      inVolume.push_back(Point3d(tooth.cusp.data()) + randomDirection(random));
    }
    return xformOf(vertexListToSurfaceBestFit(inVolume, onScan, false)->motion);
  }
};

TEST_F(ScanOnPhantom, EndsWithinATenthOfAMillimetreFromRoughClicks) {
  const auto image = jaw();
  std::mt19937 random(2);
  for (int trial = 0; trial < 40; ++trial) {
    // The generator runs on from trial to trial, so a late start can be repeated only by drawing
    // the earlier ones too.
    const ON_Xform start = roughPlacement(random);
    const auto fit =
        doFitMesh::fitting(scan, GreyValueField(*image), {.placement = start, .searchLevel = true});
    EXPECT_TRUE(fit.fitOK) << trial;
    EXPECT_LT(test::rmsBetween(scan, fit.placement, truth), 0.1) << trial;
  }
}

TEST_F(ScanOnPhantom, APoorLevelDoesNotShiftItAndAFarStartIsRightOrFails) {
  const auto image = jaw();
  const GreyValueField volume(*image);
  std::mt19937 random(3);
  for (const double level : {300, 2000}) {
    const auto fit =
        doFitMesh::fitting(scan, volume, {.placement = roughPlacement(random), .level = level});
    // Success is not asked for separately: a failed fit gives back its rough start, which would
    // hardly pass this limit.
    EXPECT_LT(test::rmsBetween(scan, fit.placement, truth), 0.1) << level;
  }
  for (int trial = 0; trial < 20; ++trial) {
    const Vec3d axis = randomDirection(random);
    // Multiplied from the left, the error of 0.2 radians and 9 mm acts in the volume's frame,
    // after the true placement.
    const ON_Xform start = xformOf(motionOf(axis, 0.2, randomDirection(random) * 9)) * truth;
    const auto fit = doFitMesh::fitting(scan, volume, {.placement = start, .searchLevel = true});
    if (fit.fitOK) {
      EXPECT_LT(test::rmsBetween(scan, fit.placement, truth), 0.1) << trial;
    }
  }
}

TEST_F(ScanOnPhantom, AFlatVolumeAMissOrACancelReportsFailureAndMovesNothing) {
  // Fifty voxels of 2 mm from -50 reach 48 on each axis, more than the jaw's volume covers, so the
  // fit fails for want of an edge and not because the scan lies outside.
  const auto flat = makeImage({{50, 50, 50}, {2, 2, 2}, {-50, -50, -50}},
                              [](int, int, int) { return toVoxel(800); });
  const auto image = jaw();
  const ON_Xform outside = ON_Xform::Translation({500, 0, 0});
  int passes = 0;
  // Cancels only once a pass is done, when the fit may already have moved the scan, and so checks
  // that the start is still given back.
  const doFitMesh::Observer cancels{.isCancelled = [&] { return passes > 0; },
                                    .passDone = [&](const ON_Xform&, double) { ++passes; }};
  // A search that finds no level announces none.
  int announced = 0;
  const doFitMesh::Observer counts{.levelKnown = [&](int) { ++announced; }};
  const struct {
    // Borrowed from the two images above, which must live as long as the cases.
    vtkImageData* image;
    doFitMesh::Task task;
    doFitMesh::Observer observer;
  } cases[] = {
      {flat, {.placement = truth, .searchLevel = true}, counts},
      {flat, {.placement = truth, .level = 800}, {}},
      {image, {.placement = outside, .level = 800}, {}},
      {image, {.placement = truth, .level = 800}, cancels},
  };
  for (const auto& [volume, task, observer] : cases) {
    const auto fit = doFitMesh::fitting(scan, GreyValueField(*volume), task, observer);
    EXPECT_FALSE(fit.fitOK);
    EXPECT_EQ(fit.placement, task.placement);
    // No level where one was searched for, 800 where it was given.
    EXPECT_EQ(fit.level, task.level);
  }
  EXPECT_EQ(announced, 0);
}

TEST_F(ScanOnPhantom, AMovedCopyFindsItsWayBackOntoTheMesh) {
  const auto away = motionOf({1, 2, 3}, 0.015, {0.3, -0.2, 0.3});
  CFlatMesh moved = scan;
  transformMesh(moved, away);
  // A perfect fit undoes the known motion, so the product of the two is the identity.
  const auto missOf = [&](const MeshFit& fit) {
    return test::rmsBetween(scan, xformOf(fit.motion) * xformOf(away), ON_Xform::Identity());
  };

  std::vector<Point3d> picks;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    picks.emplace_back(options.scanToVolume.inverse().apply(tooth.cusp).data());
  }
  EXPECT_LT(missOf(fitMeshAtReferencePoints(scan, moved, picks, kHitDistanceLimit).value()), 0.01);
  // This fit also moves the mesh, as the next line checks. It must come after the fit at the
  // picks, whose miss is reckoned from the mesh still lying away.
  EXPECT_LT(missOf(MeshMeshBestFit(moved, scan).value()), 0.01);
  EXPECT_LT(distanceBetween(moved.getVertex(0), scan.getVertex(0)), 0.02);

  // The mesh now lies on the scan again; 200 mm up, it is out of reach, and a refused fit must
  // leave its vertices alone.
  transformMesh(moved, motionOf({1, 0, 0}, 0, {0, 0, 200}));
  const Point3f before = moved.getVertex(0);
  EXPECT_FALSE(MeshMeshBestFit(moved, scan));
  EXPECT_EQ(moved.getVertex(0), before);
}

TEST(SplineFit, ASphereFindsItsCentreInAVolumeAndOnAMesh) {
  const Point3d centre(0.4, -0.3, 0.2);
  const auto ball =
      makeImage({{60, 60, 60}, {0.25, 0.25, 0.25}, {-7.5, -7.5, -7.5}}, [&](int i, int j, int k) {
        // The value is 0 at 5 mm from the centre and falls by 1000 a millimetre outwards, so level
        // 0 is the ball's surface.
        return toVoxel(
            1000 * (5 - distanceBetween(Point3d(i, j, k) * 0.25 - Vec3d(7.5, 7.5, 7.5), centre)));
      });
  iTorv::NurbsSurf sphere = test::sphere(5);
  const auto fit = doFitMesh::fittingNurbs(sphere, GreyValueField(*ball), {.level = 0});
  ASSERT_TRUE(fit.fitOK);
  EXPECT_LT((fit.placement * ON_3dPoint(0, 0, 0) - ON_3dPoint(0.4, -0.3, 0.2)).Length(), 0.005);

  CFlatMesh mesh;
  // Eighty steps of a go once around, forty steps of b from pole to pole. The loop below takes i %
  // 80 as the step around and i / 80 as the band: quad 165 is step 5 of band 2.
  const auto at = [&](int i, int j) {
    const double a = i * pi / 40, b = j * pi / 40;
    return Point3f(centre + Point3d(cos(a) * sin(b), sin(a) * sin(b), cos(b)) * 5);
  };
  for (int i = 0; i < 80 * 40; ++i)
    mesh.addQuad(at(i % 80, i / 80), at(i % 80, i / 80 + 1), at(i % 80 + 1, i / 80 + 1),
                 at(i % 80 + 1, i / 80), true);
  iTorv::NurbsSurf* surfaces[] = {&sphere};
  // The sphere starts at most 0.54 mm from the centre, well within the pairing distance of 2.
  ASSERT_TRUE(MeshNurbsBestFit(mesh, surfaces, {.sampleBudget = 200, .pairingDistance = 2}));
  for (const CPointNormal& sample : sampleSpans(sphere, 20))
    EXPECT_NEAR(distanceBetween(sample.point, centre), 5, 0.005);
}

}  // namespace
