#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/mesh/tools/vertices_apart.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;

constexpr double kSide = 0.001;
constexpr double kCorner = 0.1 * std::numbers::pi / 180;

// A sphere of 10 mm whose sides are about 1.3 mm, with needles of sides 0.3 µm and 1.5 µm, corners
// of 0.01° and 0.07°, and caps 5 nm, 10 nm and 0.5 µm high.
CFlatMesh sphereWithFineFacets() {
  CFlatMesh mesh = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(mesh, 300, 0.0003);
  splitSide(mesh, 500, 0.0015);
  capSide(mesh, 700, 5e-6);
  capSide(mesh, 900, 5e-4);
  capSide(mesh, 1100, 1e-5);
  return mesh;
}

// No fine facet left, the volume kept, and one closed solid without crossings by CGAL's exact test.
void expectCleanSolid(const CFlatMesh& mesh, double volume) {
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, 1e-6));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

TEST(TemplateAnywhere, FineFacetsGoAndTheSolidStaysWhole) {
  CFlatMesh mesh = sphereWithFineFacets();
  const double volume = enclosedVolume(mesh);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 7);
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_GT(done.collapsed, 0);
  EXPECT_GT(done.flipped, 0);
  expectCleanSolid(mesh, volume);
}

// What the changes put in and where the rest went tell a judge of the changes alone what a judge
// of the whole finds, the crossings of an unchanged part too.
TEST(TemplateAnywhere, TheChangedFacetsTellWhatAJudgeOfTheWholeFinds) {
  CFlatMesh mesh = sphereWithFineFacets();
  mesh.appendMesh(sphereMesh({12, 0, 0}, 3, 12));
  mesh.mergeIdenticalVertices();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(mesh);
  ASSERT_GT(before.intersectingPairs, 0);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  ASSERT_EQ(done.left, 0);
  ASSERT_EQ(done.remap.size(), static_cast<std::size_t>(before.triangles));
  ASSERT_FALSE(done.changed.empty());
  const Mesh::SolidFaults whole = Mesh::findSolidFaults(mesh);
  const Mesh::SolidFaults after =
      Mesh::findSolidFaultsAfter(mesh, before, done.changed, done.remap);
  EXPECT_EQ(after.crossings, whole.crossings);
  EXPECT_EQ(after.faultyPolygons, whole.faultyPolygons);
  EXPECT_EQ(after.parts, whole.parts);
  EXPECT_EQ(after.openEdges + after.overfullEdges + after.pinchedVertices, 0);
}

TEST(TemplateAnywhere, AFineFacetStaysWhereTheCheckRefusesTheChange) {
  CFlatMesh mesh = sphereWithFineFacets();
  const int fine = countFineFacets(mesh, kSide, kCorner);
  const int polygons = mesh.getNumberOfPolygons();
  int asked = 0;
  const FineFacets done = removeFineFacets(
      mesh, kSide, kCorner,
      [&asked](std::span<const std::array<Point3f, 3>>, std::span<const std::array<Point3f, 3>>) {
        ++asked;
        return false;
      });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(done.collapsed + done.flipped + done.replaced, 0);
  EXPECT_EQ(done.left, fine);
  EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
}

// A box whose top holds a side of 0.5 µm from a to b, both joined to a corner x 4 mm away: over the
// slit (a, b, x) between them lies a wedge 0.2 µm high of seven facets with no corner of three, so
// that the collapse of a to b would leave a side of three facets unless a side to x goes first.
CFlatMesh boxWithAShortSideThatSharesAThirdCorner() {
  CFlatMesh mesh = boxMesh({-5, -5, -10}, {5, 5, 0});
  mesh.deletePolygons(std::array{2, 3});
  // The top's corners are 4, 5, 7 and 6, anticlockwise seen from above.
  const auto at = [&mesh](double x, double y, double z = 0) {
    return mesh.addVertex(Point3f(x, y, z));
  };
  const int a = at(0, 0), b = at(0.0005, 0), x = at(0, 4);
  const int c1 = at(0.1, 0.5, 1.5e-4), c2 = at(0.2, 2.5, 1e-4), c3 = at(0.1, 2, 2e-4);
  for (const std::array<int, 3>& t : {std::array{a, b, c1},
                                      {b, c2, c1},
                                      {b, x, c2},
                                      {x, c3, c2},
                                      {x, a, c3},
                                      {a, c1, c3},
                                      {c1, c2, c3},
                                      {4, 5, b},
                                      {4, b, a},
                                      {5, x, b},
                                      {5, 7, x},
                                      {7, 6, x},
                                      {6, 4, a},
                                      {6, a, x}}) {
    mesh.addPolygon(t);
  }
  return mesh;
}

// No patch is cut out where a flip lets the short side collapse.
TEST(TemplateAnywhere, ASideToASharedThirdCornerIsFlippedAwayForTheCollapse) {
  CFlatMesh mesh = boxWithAShortSideThatSharesAThirdCorner();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
  const double volume = enclosedVolume(mesh);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(done.collapsed, 1);
  EXPECT_EQ(done.replaced, 0);
  expectCleanSolid(mesh, volume);
}

// Turned and moved to where floats lie 30 nm apart.
C3DTransformation turnedFarAway() {
  C3DTransformation motion;
  motion.setAxisAngleRotation(Vec3d(3, -1, 2), -61 * std::numbers::pi / 180);
  motion.translation = Vec3d(500, -300, -400);
  return motion;
}

// A disc 1 mm high with a blade round its middle that stands 5 µm out and is 50 nm thick at its
// root: no facet is fine, but turned and written 500 mm away, where floats are 30 nm apart, the
// blade's two sheets cross.
CFlatMesh bladeWrittenFarAway() {
  CFlatMesh mesh =
      revolvedMesh({{0, 0}, {1, 0}, {1, 0.5}, {1.005, 0.500025}, {1, 0.50005}, {1, 1}, {0, 1}}, 96);
  mesh.removeUnusedVertices();
  transformMesh(mesh, turnedFarAway());
  return mesh;
}

TEST(TemplateAnywhere, FacetsThatRoundingFoldedGoAndTheSolidStaysWhole) {
  CFlatMesh mesh = bladeWrittenFarAway();
  const Mesh::SolidFaults folded = Mesh::findSolidFaults(mesh);
  ASSERT_GT(folded.intersectingPairs, 0);
  ASSERT_EQ(folded.openEdges + folded.overfullEdges + folded.pinchedVertices, 0);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  const double volume = enclosedVolume(mesh);
  EXPECT_TRUE(removeFoldedFacets(mesh, kSide, kCorner).isClosedSolid());
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  // The surface moves by no more than the blade stands out: a few of its roots go to its edge.
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, 1e-4 * volume));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

TEST(TemplateAnywhere, AFoldStaysWhereTheCheckRefusesTheChange) {
  CFlatMesh mesh = bladeWrittenFarAway();
  const int crossings = Mesh::findSolidFaults(mesh).intersectingPairs;
  const int polygons = mesh.getNumberOfPolygons();
  const Mesh::SolidFaults faults =
      removeFoldedFacets(mesh, kSide, kCorner,
                         [](std::span<const std::array<Point3f, 3>>,
                            std::span<const std::array<Point3f, 3>>) { return false; });
  EXPECT_EQ(faults.intersectingPairs, crossings);
  EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
}

// Two balls whose poles lie 5 nm apart at the origin: turned and moved 500 mm away, where floats
// are 30 nm apart, the poles round to one place, which a reader welds into a vertex where the
// surface touches itself.
TEST(TemplateAnywhere, VerticesThatRoundingWouldWeldAreKeptApart) {
  CFlatMesh balls = sphereMesh({0, 0, 0}, 1, 12);
  const CFlatMesh upper = sphereMesh({0, 0, 2.000005f}, 1, 12);
  balls.appendMesh(upper);
  const C3DTransformation motion = turnedFarAway();
  CFlatMesh welded(balls);
  transformMesh(welded, motion);
  ASSERT_GT(Mesh::findSolidFaults(welded).pinchedVertices, 0);
  const double volume = enclosedVolume(balls);
  EXPECT_EQ(transformMeshKeepingVerticesApart(balls, motion), 1);
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(balls);
  EXPECT_TRUE(faults.isClosedSolids());
  EXPECT_EQ(faults.parts, 2);
  EXPECT_NEAR(enclosedVolume(balls), volume, 1e-6 * volume);
  const CgalVerdict cgal = judgeWithCgal(balls);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

// A needle whose short side is 2 nm at the origin: turned and moved 500 mm away, where floats are
// 30 nm apart, its ends round to one place, and its facets would have no area.
TEST(TemplateAnywhere, ASideThatRoundingWouldCloseIsKeptOpen) {
  CFlatMesh sphere = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(sphere, 300, 2e-6);
  const C3DTransformation motion = turnedFarAway();
  CFlatMesh closed(sphere);
  transformMesh(closed, motion);
  ASSERT_GT(Mesh::findSolidFaults(closed).degenerateFacets, 0);
  const double volume = enclosedVolume(sphere);
  EXPECT_EQ(transformMeshKeepingVerticesApart(sphere, motion), 1);
  EXPECT_THAT(sphere, IsClosedSolidOfVolume(volume, 1e-6));
  EXPECT_EQ(Mesh::findSolidFaults(sphere).degenerateFacets, 0);
  const CgalVerdict cgal = judgeWithCgal(sphere);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

}  // namespace
