#include <gmock/gmock.h>

#include "kernel/base/transformation.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/fine_facet_shapes.h"

namespace {

using namespace test;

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
