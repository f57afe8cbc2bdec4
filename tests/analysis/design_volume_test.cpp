/*
 * Builds design volumes from contours drawn on spheres, whose exact volume is known, and compares
 * the meshes with that value. The contours go into a point cloud, buildDesignVolume turns them
 * into a mesh at preview or full resolution, and VTK judges the result; one case also has admesh
 * read it back from an STL file. Further cases cover a second separate region, contours that end
 * short of the poles, input that gives no surface, and the longest diameter of a mesh.
 */
#include "analysis/design_volume.h"

#include <gmock/gmock.h>
#include <vtkSphereSource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <regex>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/sphere_contours.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace test {
namespace {

constexpr double kPi = std::numbers::pi;

// Radius 10 gives about 4189, radius 8 about 2145 and radius 5 about 524 cubic millimetres.
double sphereVolume(double radius) { return 4.0 / 3 * kPi * radius * radius * radius; }

TEST(DesignVolume, CirclesOfASphereGiveOneClosedVolumeOfItsSize) {
  const CapturedDiagnostics quiet;
  oxaPointCloud cloud;
  ASSERT_TRUE(drawSphereContours(cloud, {0, 0, 0}, 10, 11));
  const DesignVolumeBuild build = buildDesignVolume(cloud, false);
  ASSERT_TRUE(build.mesh) << build.failure.toStdString();
  EXPECT_EQ(build.ignoredRegions, 0);
  const Verdict verdict = judgeWithVtk(*build.mesh);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  EXPECT_NEAR(verdict.volume, sphereVolume(10), 0.05 * sphereVolume(10));
  // The volume the build reports must fit its own mesh within 0.1 %, far closer than the 5 %
  // allowed between mesh and ideal sphere.
  EXPECT_NEAR(build.volume, verdict.volume, 1e-3 * verdict.volume);

  const ScratchFolder folder;
  // admesh gives a second opinion that relies neither on VTK nor on the build's own figures.
  ASSERT_TRUE(build.mesh->writeBinaryStl(folder / "design-volume.stl"));
  const std::string admesh = runCommand("admesh " + (folder / "design-volume.stl").string()).output;
  std::smatch volume;
  ASSERT_TRUE(std::regex_search(admesh, volume, std::regex(R"(Volume +: +([0-9.]+))"))) << admesh;
  EXPECT_NEAR(std::stod(volume[1]), sphereVolume(10), 0.05 * sphereVolume(10));
  // The word boundary keeps a count such as 10 from passing as 1.
  EXPECT_THAT(admesh, testing::ContainsRegex("Number of parts +: +1\\b"));
  if (const char* keep = std::getenv("TL_KEEP_ANALYSIS"))
    std::filesystem::copy_file(folder / "design-volume.stl",
                               std::filesystem::path(keep) / "design-volume.stl",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(DesignVolume, OfTwoBlobsTheLargerIsKeptAndTheOtherCounted) {
  const CapturedDiagnostics quiet;
  oxaPointCloud cloud;
  ASSERT_TRUE(drawSphereContours(cloud, {0, 0, 0}, 10, 9));
  // The spheres reach from -10 to 10 and from 35 to 45 along x, so 25 mm of empty space keeps them
  // two regions.
  ASSERT_TRUE(drawSphereContours(cloud, {40, 0, 0}, 5, 7));
  const DesignVolumeBuild build = buildDesignVolume(cloud, true);
  ASSERT_TRUE(build.mesh) << build.failure.toStdString();
  EXPECT_EQ(build.ignoredRegions, 1);
  // The preview's cells are 3 mm wide across both: the small one comes out rough.
  EXPECT_NEAR(build.ignoredVolume, sphereVolume(5), 0.15 * sphereVolume(5));
  EXPECT_NEAR(judgeWithVtk(*build.mesh).volume, sphereVolume(10), 0.1 * sphereVolume(10));
  // The larger one lies about the origin.
  const Box3f box = build.mesh->getBoundingBox();
  // The kept sphere ends near x = 10; a box reaching 35 or more would show that the smaller one
  // was kept or is still in the mesh.
  EXPECT_LT(box.max.x(), 15);
}

TEST(DesignVolume, FewCirclesFarFromThePolesStillCloseTheVolume) {
  const CapturedDiagnostics quiet;
  // The outer circles lie 2 mm short of the poles: the surface closes beyond the box about them.
  oxaPointCloud cloud;
  ASSERT_TRUE(drawSphereContours(cloud, {0, 0, 0}, 8, 7));
  for (const bool preview : {true, false}) {
    const DesignVolumeBuild build = buildDesignVolume(cloud, preview);
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    const Verdict verdict = judgeWithVtk(*build.mesh);
    EXPECT_TRUE(verdict.isSolid()) << preview << ' ' << verdict;
    // The tolerance is tight enough to notice missing caps. Cut flat 2 mm short of each pole, the
    // sphere would lose about 92 cubic millimetres per end, together some 8.6 % of its volume.
    EXPECT_NEAR(verdict.volume, sphereVolume(8), 0.05 * sphereVolume(8)) << preview;
  }
}

TEST(DesignVolume, NoContourBuildsNothingAndSaysWhy) {
  oxaPointCloud empty;
  const DesignVolumeBuild none = buildDesignVolume(empty, true);
  EXPECT_FALSE(none.mesh);
  EXPECT_THAT(none.failure.toStdString(), testing::HasSubstr("no contour"));

  // A plane with a single node has a normal but no curve to span a surface from, so the result is
  // null.
  oxaPointCloud::pointsInPlane one;
  one.normal = {0, 0, 1};
  one.nodes = {{0, 0, 0}};
  EXPECT_EQ(buildContourSurface(one), nullptr);
}

TEST(DesignVolume, TheLongestDiameterOfASphereIsTwiceItsRadius) {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(10);
  sphere->SetThetaResolution(64);
  sphere->SetPhiResolution(64);
  sphere->Update();
  const std::unique_ptr<CFlatMesh> mesh = polyDataToFlatMesh(sphere->GetOutput());
  ASSERT_TRUE(mesh);
  // The source puts a vertex on each pole, 20 mm apart, so the facets do not shorten the longest
  // diameter.
  EXPECT_NEAR(computeLongestDiameter(*mesh), 20, 0.005 * 20);
  // A negative result marks a mesh without points, which a length of zero would not tell apart
  // from a real measurement.
  EXPECT_LT(computeLongestDiameter(CFlatMesh()), 0);
}

}  // namespace
}  // namespace test
