#include <gtest/gtest.h>

#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;

TEST(TemplateSolid, SheetsThatTouchAtAVertexArePartedThere) {
  CFlatMesh mesh = boxMesh({0, 0, 0}, {1, 1, 1});
  mesh.appendMesh(boxMesh({1, 1, 1}, {2, 2, 2}));
  ASSERT_EQ(Mesh::findSolidFaults(mesh).pinchedVertices, 1);
  std::vector<Box3f> mended;
  const Mesh::SolidFaults faults = mendSolidFaults(mesh, 4, {}, &mended);
  EXPECT_EQ(faults.pinchedVertices, 0);
  EXPECT_EQ(faults.intersectingPairs, 0);
  EXPECT_EQ(faults.parts, 2);
  EXPECT_TRUE(faults.isClosedSolids());
  EXPECT_EQ(mended.size(), 1u);
  EXPECT_NEAR(enclosedVolume(mesh), 2.0, 2e-3);
}

// A vertex dragged across its neighbours folds the facets around it over the others.
CFlatMesh foldedSphere() {
  CFlatMesh sphere = sphereMesh({0, 0, 0}, 10, 24);
  const int vertex = 24 * 12 + 5;
  const int neighbour = vertex + 2;
  const Point3f across =
      sphere.getVertex(neighbour) + 0.6f * (sphere.getVertex(neighbour) - sphere.getVertex(vertex));
  sphere.setVertex(vertex, across);
  return sphere;
}

TEST(TemplateSolid, AFoldIsTakenOutAndItsHoleClosed) {
  CFlatMesh sphere = foldedSphere();
  ASSERT_GT(Mesh::findSolidFaults(sphere).intersectingPairs, 0);
  const double volume = enclosedVolume(sphere);

  int checks = 0;
  const Mesh::SolidFaults faults =
      mendSolidFaults(sphere, 4, [&](const CFlatMesh&, std::span<const int> changed) {
        ++checks;
        return !changed.empty();
      });
  EXPECT_TRUE(faults.isClosedSolid());
  EXPECT_GT(checks, 0);
  EXPECT_NEAR(enclosedVolume(sphere), volume, 0.01 * volume);
}

TEST(TemplateSolid, AMendThatItsCheckRefusesLeavesTheMeshAsItWas) {
  CFlatMesh sphere = foldedSphere();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(sphere);
  ASSERT_GT(before.intersectingPairs, 0);
  const CFlatMesh original = sphere;
  const Mesh::SolidFaults faults =
      mendSolidFaults(sphere, 4, [](const CFlatMesh&, std::span<const int>) { return false; });
  EXPECT_EQ(faults.intersectingPairs, before.intersectingPairs);
  EXPECT_EQ(sphere.getNumberOfPolygons(), original.getNumberOfPolygons());
}

}  // namespace
