/*
 * Runs the mesh tools on shapes whose volumes, distances or counts follow from a formula and
 * compares the results with those numbers. Open surfaces are flat grids raised by a height
 * function; solids are spheres and boxes. The offset sphere and the iso sphere are judged twice,
 * by matchers in memory and by admesh on a file in the fixture's scratch folder, so those tests
 * need that program to be installed.
 */
#include <random>
#include <regex>

#include "kernel/base/point_fit.h"
#include "kernel/mesh/tools/iso_surface.h"
#include "kernel/mesh/tools/marching_cubes.h"
#include "kernel/mesh/tools/model_placement.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;

double ballVolume(double radius) { return 4 * std::numbers::pi / 3 * std::pow(radius, 3); }

// Only z changes, so the vertex at column x and row y keeps the index x + (n + 1) * y, which tests
// use to find it again.
template <class Height>
CFlatMesh relief(int n, Height height) {
  CFlatMesh mesh = gridMesh(n);
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    const Point3f point = mesh.getVertex(vertex);
    mesh.setVertex(vertex, {point.x(), point.y(), height(point.x(), point.y())});
  }
  return mesh;
}

class MeshTools : public testing::Test {
 protected:
  // admesh, a program apart from ours, judges the mesh as written to a binary STL file.
  void expectAdmeshFindsOneClosedPart(const CFlatMesh& mesh, double volume, double tolerance) {
    const auto file = m_folder / "judged.stl";
    ASSERT_TRUE(mesh.writeBinaryStl(file));
    // If admesh cannot be run its report does not match and the check below fails. A failed ASSERT
    // leaves only this helper: the calling test goes on.
    const std::string report = runCommand("admesh " + file.string()).output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        report, match, std::regex(R"(Number of parts +: +(\d+) +Volume +: +([-.0-9]+))")))
        << report;
    EXPECT_EQ(match[1], "1");
    // The tolerance is a fraction of the volume, not a volume.
    EXPECT_NEAR(std::stod(match[2]), volume, tolerance * volume);
    for (const char* line : {"Total disconnected facets +: +0 +0\n", "Backwards edges +: +0\n"}) {
      EXPECT_THAT(report, testing::ContainsRegex(line));
    }
  }

 private:
  ScratchFolder m_folder;
  CapturedDiagnostics m_quiet;
};

TEST_F(MeshTools, AnOffsetSphereIsClosedAndOfTheRightSize) {
  const Point3f centre(-30, 5, -7);
  for (const double distance : {1.0, -1.0}) {
    CFlatMesh sphere = sphereMesh(centre, 10, 64);
    CFlatMesh offset;
    CDataPointList moves;
    // As many polygons come back as the sphere has: none may be left out, inward or outward.
    EXPECT_EQ(sphere.offsetMesh(distance, 0.2, offset, nullptr, true, &moves),
              sphere.getNumberOfPolygons());
    EXPECT_THAT(offset, IsClosedSolidOfVolume(ballVolume(10 + distance), 2e-3));
    expectAdmeshFindsOneClosedPart(offset, ballVolume(10 + distance), 2e-3);
    ASSERT_EQ(moves.count(), sphere.getNumberOfVertices());
    // Point plus SurfNormal is the moved point, so the entry holds the move with its sign: for -1
    // it ends 9 from the centre.
    EXPECT_NEAR(distanceBetween(moves[7].Point + moves[7].SurfNormal, centre), 10 + distance, 1e-3);
    // This moves the sphere itself, so it comes after the checks that compare with the sphere as
    // it was.
    sphere.displaceAlongNormals(distance);
    EXPECT_THAT(sphere, IsClosedSolidOfVolume(enclosedVolume(offset)));
  }
}

TEST_F(MeshTools, AnOffsetLeavesOutWhatWouldCollide) {
  CFlatMesh valley = relief(20, [](float x, float) { return 2 * std::abs(x - 10); });
  CFlatMesh offset;
  EXPECT_GT(valley.offsetMesh(2, 0, offset), 400);
  for (const Point3f& point : offset.vertices()) {
    // The valley's sides have slope 2, so a height above them divided by sqrt(1 + 2 * 2) is the
    // distance at right angles to the side. Points near the crease that came too close to the
    // other side would fall short of 2.
    EXPECT_NEAR((point.z() - 2 * std::abs(point.x() - 10)) / std::sqrt(5), 2, 0.2);
  }

  offset = CFlatMesh();
  CSimpleProgress cancelled(false);
  cancelled.setCancelled(true);
  EXPECT_EQ(valley.offsetMesh(2, 0, offset, &cancelled), 0);
  // An inward move of 12 passes the centre of a sphere of radius 10, and nothing is left.
  EXPECT_EQ(sphereMesh({}, 10).offsetMesh(-12, 0, offset), 0);
  // Of the grid's 50 triangles 18 remain, as many as its inner 3 by 3 squares hold.
  EXPECT_EQ(gridMesh(5).offsetMesh(1, 0, offset, nullptr, true), 2 * 3 * 3);
}

TEST_F(MeshTools, RelaxingSmoothsNormalsAndTheFitFollowsThem) {
  CFlatMesh mesh = relief(12, [](float x, float y) { return x == 6 && y == 6 ? 0.5 : 0; });
  // Twelve squares make 13 vertices a row, so the vertex at (6, 6) is number 84.
  const int peak = 6 + 13 * 6;
  mesh.buildDerivedData();
  EXPECT_LT(mesh.getVertexNormal(peak + 1).z(), 0.995);
  mesh.relax(-10, 0.2, true);
  EXPECT_GT(mesh.getVertexNormal(peak + 1).z(), 0.9999);
  // Relaxing leaves the vertex where it is and records the move apart: about -0.5 would bring the
  // peak back into the plane. Vertex 3, on the rim, gets none.
  EXPECT_EQ(mesh.getVertex(peak).z(), 0.5f);
  EXPECT_NEAR(mesh.getVertexDisplacement(peak).z(), -0.5, 0.08);
  EXPECT_EQ(mesh.getVertexDisplacement(3), Vec3f());

  mesh.displaceAlongNormals(1);
  // A normal with z = 0.995 would carry this vertex about 0.1 sideways, five times the tolerance,
  // so the move must have used the smoothed normals.
  EXPECT_THAT(mesh.getVertex(peak + 1), IsNear({7, 6, 1}, 0.02));
}

TEST_F(MeshTools, SubdivisionKeepsOrRoundsTheShape) {
  for (const bool quads : {false, true}) {
    CFlatMesh box = boxMesh({0, 0, 0}, {1, 2, 3}, quads);
    box.subdivide(true);
    // Both kinds of box reach 26: 8 corners and 18 edge points for triangles, or 8 corners, 12
    // edge points and 6 face points for quads.
    EXPECT_EQ(box.getNumberOfVertices(), 26);
    // Returns whether there was anything to split. The 6 quads have become 24 and now make 48
    // triangles; the 12 triangles are already 48.
    EXPECT_EQ(box.triangulate(), quads);
    EXPECT_EQ(box.getNumberOfPolygons(), 48);
    EXPECT_THAT(box, IsClosedSolidOfVolume(6));
  }
  CFlatMesh sphere = sphereMesh({}, 10, 8);
  sphere.subdivide(false);
  for (const Point3f& point : sphere.vertices()) EXPECT_NEAR(point.length(), 10, 0.03);
  CFlatMesh cube = boxMesh({-1, -1, -1}, {1, 1, 1}, true);
  cube.subdivide(false);
  EXPECT_NEAR(cube.vertices().back().length(), 1 + 1.02 / std::sqrt(6), 1e-5);
}

TEST_F(MeshTools, BadPolygonsGoInOrderOfTheirFault) {
  CFlatMesh mesh = boxMesh({0, 0, 0}, {1, 1, 1});
  mesh.addPolygon({0, 1, mesh.addVertex({0.5, -9, -9})});
  mesh.addTriangle({5, 0, 0}, {15, 0, 0}, {5, 0.01, 0});
  // The mesh has two faults: a third triangle on side 0-1 and a sliver 10 long and 0.01 high. It
  // is still not manifold after the first call, so the sliver went first.
  EXPECT_EQ(mesh.removeBadPolygons(0.01, false), 1);
  EXPECT_FALSE(mesh.isManifold());
  EXPECT_EQ(mesh.removeBadPolygons(0.01, false), 1);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(1));

  CFlatMesh pinched = gridMesh(4);
  // These are squares 5 and 10, two holes that touch only at vertex 12. Only the call with true
  // clears that vertex.
  pinched.deletePolygons(std::array{10, 11, 20, 21});
  EXPECT_EQ(pinched.removeBadPolygons(1, false), 0);
  EXPECT_EQ(pinched.removeBadPolygons(1, true), 1);
  EXPECT_TRUE(pinched.getVertexNeighbours(12).empty());
}

TEST_F(MeshTools, AnIsoSphereIsClosedAndOfTheRightSize) {
  const Point3d centre(20, -21, 22);
  const auto distance = [&](const Point3d& point) { return distanceBetween(point, centre); };
  CFlatMesh mesh;
  // The sphere spans 15 to 25, -26 to -16 and 17 to 27, inside the box on every side; a box that
  // cut it would leave the surface open.
  ASSERT_TRUE(GenerateIsoSurface(mesh, distance, 5, {{10, -28, 14}, {30, -12, 30}}, 4));
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(ballVolume(5), 0.01));
  expectAdmeshFindsOneClosedPart(mesh, ballVolume(5), 0.01);
  for (const Point3f& point : mesh.vertices()) EXPECT_NEAR(distance(Point3d(point)), 5, 0.01);
}

TEST_F(MeshTools, MarchingCubesLeavesNoCrackInNoise) {
  constexpr int n = 20;
  std::mt19937 random(1);
  std::vector<float> field(n * n * n, 9);
  for (int i = 0; i < n * n * n; ++i) {
    // Sample i lies at x = i % n, y = i / n % n, z = i / n / n: 421 is (1, 1, 1). The outermost
    // layer keeps 9, above the level of 4.5, so that the surface closes inside the grid.
    const auto [low, high] = std::minmax({i % n, i / n % n, i / n / n});
    if (low > 0 && high < n - 1) field[i] = static_cast<float>(random() % 10);
  }
  IsoSurfaceMesher mesher;
  ASSERT_TRUE(mesher.build(field, 4.5, {n - 1, n - 1, n - 1}, {1, 1, 1}));
  // Half of the samples are inside, less the corners that are cut off.
  EXPECT_THAT(CFlatMesh(mesher.vertices(), mesher.triangles()),
              IsClosedSolidOfVolume(18 * 18 * 18 / 2, 0.3));

  const std::atomic<bool> stop = true;
  EXPECT_FALSE(mesher.build(field, 4.5, {n - 1, n - 1, n - 1}, {1, 1, 1}, &stop));
  // The mesher still held the surface of the first build; a stopped build must not leave it there.
  EXPECT_TRUE(mesher.triangles().empty());
}

TEST_F(MeshTools, SamplingSpreadsEvenlyAndKeepsItsDistance) {
  const CFlatMesh mesh = gridMesh(99);
  EXPECT_NEAR(mesh.thinVertices(mesh.collectUsedVertices(), 400).count(), 400, 60);
  CDataPointList list;
  for (const Point3f& point : mesh.vertices()) list.emplace_back(point);
  CDataPointSubset subset(list);
  // Rows 50 to 99 remain, 100 by 50 points, so a sample below index 5000 would show that the
  // subset was ignored.
  subset.indices.erase(subset.indices.begin(), subset.indices.begin() + 5000);
  CDataPointSubset spaced = subset;

  sampleEquispaced(subset, 200, 0.5);
  EXPECT_NEAR(subset.count(), 200, 40);
  EXPECT_GE(std::ranges::min(subset.indices), 5000);
  // Points exactly at the distance are kept: 0 and 2 stay, 1 goes.
  EXPECT_EQ(thinByDistance(std::vector<Vector>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2).count(), 2);
  sampleEquispaced(spaced, 5000, 1.5);
  // The distance overrules the 5000 asked for. Neighbours are 1 apart and diagonal ones 1.41, both
  // under 1.5, so every second point stays in each direction.
  EXPECT_EQ(spaced.count(), 50 * 25);
}

TEST_F(MeshTools, AModelIsPlacedWithItsCuspsFacingTheChosenWay) {
  for (const bool upward : {true, false}) {
    CFlatMesh model =
        relief(120, [](float x, float y) { return std::sin(x / 3) * std::sin(y / 4); });
    // Turned and moved first, so that a placement that does nothing cannot pass.
    transformMesh(model, {RotationMatrix(Vec3d(1, 2, 0), 2.5), {40, 0, 9}, {}});
    const auto placement = computeModelPlacement(model, upward, {1, 2, 3});
    ASSERT_TRUE(placement);
    transformMesh(model, *placement);
    EXPECT_THAT(meanFacetNormal(model), IsNear({0, 0, upward ? 1.0 : -1.0}, 0.02));
    EXPECT_THAT(model.principalFrame()->centre, IsNear({1, 2, 3}, 8));
  }
  CFlatMesh plain = gridMesh(0);
  // A grid of no squares has no facets to tell a direction by, and the result is empty.
  EXPECT_FALSE(computeModelPlacement(plain, true, {}));
}

}  // namespace
