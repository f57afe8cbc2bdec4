#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/surface_distance.h"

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

// Where one pinch cannot be parted, as where parting it would come too near the scan, the others
// still are: taken out with a patch round that one, they would be closed anew from its rim.
TEST(TemplateSolid, EachPinchIsPartedWhereAnotherCannotBe) {
  CFlatMesh mesh;
  for (const float x : {0.0f, 10.0f, 20.0f}) {
    mesh.appendMesh(boxMesh({x, 0, 0}, {x + 1, 1, 1}));
    mesh.appendMesh(boxMesh({x + 1, 1, 1}, {x + 2, 2, 2}));
  }
  ASSERT_EQ(Mesh::findSolidFaults(mesh).pinchedVertices, 3);
  const auto awayFromTheLast = [](const CFlatMesh& changed, std::span<const int> polygons) {
    return std::ranges::none_of(
        polygons, [&](int polygon) { return changed.getPolygonCentroid(polygon)[0] > 15; });
  };
  std::vector<Box3f> mended;
  const Mesh::SolidFaults faults = mendSolidFaults(mesh, 4, awayFromTheLast, &mended);
  EXPECT_EQ(faults.pinchedVertices, 1);
  ASSERT_EQ(faults.pinches.size(), 1u);
  EXPECT_NEAR(faults.pinches[0][0], 21, 1e-6);
  EXPECT_EQ(mended.size(), 2u);
  EXPECT_NEAR(enclosedVolume(mesh), 6.0, 6e-3);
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

// A stop is asked for before each attempt, and the first that it answers ends the mending there,
// with the mesh as the attempts before left it: at the first ask, as it was.
TEST(TemplateSolid, AStopEndsTheMendingAtTheAttemptItIsAskedBefore) {
  const CFlatMesh folded = foldedSphere();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(folded);
  const auto refused = [](const CFlatMesh&, std::span<const int>) { return false; };
  int asked = 0;
  CFlatMesh whole = folded;
  mendSolidFaults(whole, 4, refused, nullptr, {}, nullptr, [&] { return ++asked < 0; });
  ASSERT_GE(asked, 6) << "rounds of both kinds of attempt, none kept";
  for (const int at : {1, 3, 6}) {
    SCOPED_TRACE(at);
    asked = 0;
    CFlatMesh mesh = folded;
    const Mesh::SolidFaults faults =
        mendSolidFaults(mesh, 4, refused, nullptr, {}, nullptr, [&] { return ++asked >= at; });
    EXPECT_EQ(asked, at);
    EXPECT_EQ(faults.intersectingPairs, before.intersectingPairs);
    EXPECT_EQ(mesh.getNumberOfPolygons(), folded.getNumberOfPolygons());
  }
  CFlatMesh stopped = folded;
  const Mesh::SolidFaults faults =
      mendSolidFaults(stopped, 4, {}, nullptr, {}, nullptr, [] { return true; });
  EXPECT_EQ(faults.intersectingPairs, before.intersectingPairs);
  CFlatMesh welded = folded;  // as the mending welds it first
  welded.mergeIdenticalVertices();
  ASSERT_EQ(stopped.getNumberOfVertices(), welded.getNumberOfVertices());
  for (int vertex = 0; vertex < welded.getNumberOfVertices(); ++vertex)
    ASSERT_EQ(stopped.getVertex(vertex), welded.getVertex(vertex)) << vertex;
  EXPECT_TRUE(
      mendSolidFaults(stopped, 4, {}, nullptr, {}, nullptr, [] { return false; }).isClosedSolid());
}

// A washer of the given thickness, from radius 5 to 7, whose vertex on the top's outer rim is
// dragged across its neighbour there: drawing the vertices about the fold in pulls the top and the
// bottom together.
CFlatMesh foldedWasher(double thickness) {
  constexpr int kAround = 24;
  CFlatMesh mesh = revolvedMesh({{5, 0}, {7, 0}, {7, thickness}, {5, thickness}, {5, 0}}, kAround);
  mesh.mergeIdenticalVertices();
  const auto at = [&](int k) {
    const double around = 2 * std::numbers::pi * k / kAround;
    const Point3f place(7 * std::cos(around), 7 * std::sin(around), thickness);
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      if ((mesh.getVertex(vertex) - place).length() < 1e-4f) return vertex;
    }
    return -1;
  };
  const int vertex = at(3), neighbour = at(4);
  mesh.setVertex(vertex, mesh.getVertex(neighbour) +
                             0.6f * (mesh.getVertex(neighbour) - mesh.getVertex(vertex)));
  return mesh;
}

// The least height between the washer's top and bottom vertices.
double thinnestWasherWall(const CFlatMesh& mesh, double thickness) {
  float top = 1e9f, bottom = -1e9f;
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    const float z = mesh.getVertex(vertex)[2];
    if (z > thickness / 2) {
      top = std::min(top, z);
    } else {
      bottom = std::max(bottom, z);
    }
  }
  return top - bottom;
}

// Only the drawing in of vertices is let through, which keeps the polygons as they are.
bool keepsPolygons(const CFlatMesh& mesh, int polygons) {
  return mesh.getNumberOfPolygons() == polygons;
}

TEST(TemplateSolid, DrawingVerticesInCrushesNoWall) {
  for (const double thickness : {0.2, 1.0}) {
    SCOPED_TRACE(thickness);
    CFlatMesh washer = foldedWasher(thickness);
    ASSERT_GT(Mesh::findSolidFaults(washer).intersectingPairs, 0);
    const double volume = enclosedVolume(washer);
    const int polygons = washer.getNumberOfPolygons();
    mendSolidFaults(washer, 4, [&](const CFlatMesh& mesh, std::span<const int>) {
      return keepsPolygons(mesh, polygons);
    });
    EXPECT_GE(thinnestWasherWall(washer, thickness), 0.8 * std::min(thickness, 0.25));
    EXPECT_GT(enclosedVolume(washer), 0.9 * volume);
  }
}

// A thin washer that cuts through a sphere round a circle of latitude.
CFlatMesh washerThroughSphere() {
  constexpr double kPolar = 30 * std::numbers::pi / 180;
  CFlatMesh mesh = sphereMesh({0, 0, 0}, 10, 48);
  const double z = 10 * std::cos(kPolar), r = 10 * std::sin(kPolar);
  CFlatMesh washer = revolvedMesh(
      {{r - 1, z - 0.1}, {r + 1, z - 0.1}, {r + 1, z + 0.1}, {r - 1, z + 0.1}, {r - 1, z - 0.1}},
      24);
  washer.mergeIdenticalVertices();
  mesh.appendMesh(washer);
  return mesh;
}

// Drawn in, the washer would be flattened to a few micrometres and no longer cross the sphere: a
// closed part of no volume, which is no mend.
TEST(TemplateSolid, DrawingVerticesInFlattensNoPart) {
  CFlatMesh mesh = washerThroughSphere();
  const int polygons = mesh.getNumberOfPolygons();
  const Mesh::SolidFaults faults =
      mendSolidFaults(mesh, 4, [&](const CFlatMesh& changed, std::span<const int>) {
        return keepsPolygons(changed, polygons);
      });
  EXPECT_FALSE(faults.isClosedSolids());
  for (const std::vector<int>& part : Mesh::partsBySharedSides(mesh)) {
    CFlatMesh alone;
    mesh.copyPolygonsTo(part, alone);
    EXPECT_GT(enclosedVolume(alone), 10.0);  // The washer holds 12.4 mm³.
  }
}

// A patch about the washer's crossings closes round the cap above them; closed anew without it,
// the sphere would lose its cap and the washer. A patch about the folded washer's fold takes in
// both its sides, and its filling would cut a piece out. Neither is a mend: the faults are left
// for the caller to refuse.
TEST(TemplateSolid, ClosingAPatchAnewCutsNothingAway) {
  for (const bool crossing : {true, false}) {
    SCOPED_TRACE(crossing ? "washer through a sphere" : "folded washer");
    CFlatMesh mesh = crossing ? washerThroughSphere() : foldedWasher(0.2);
    const double volume = enclosedVolume(mesh);
    const int polygons = mesh.getNumberOfPolygons();
    const Mesh::SolidFaults faults =
        mendSolidFaults(mesh, 4, [&](const CFlatMesh& changed, std::span<const int>) {
          return !keepsPolygons(changed, polygons);
        });
    EXPECT_FALSE(faults.isClosedSolids());
    EXPECT_GT(enclosedVolume(mesh), 0.99 * volume);
  }
}

}  // namespace

// A washer from radius 5 to 7, 5 mm thick, whose inner top rim has a facet of no area: the wall's
// facet at the rim is split at the middle of the rim's side, and the flat facet between the side
// and that middle closes it, as a boolean leaves it where a bore meets a face. Its corners are
// those of the rim.
CFlatMesh washerWithAFlatFacetAtTheRim() {
  constexpr int kAround = 24;
  CFlatMesh mesh = revolvedMesh({{5, 0}, {7, 0}, {7, 5}, {5, 5}, {5, 0}}, kAround);
  mesh.mergeIdenticalVertices();
  const auto vertexAt = [&](const Point3f& place) {
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      if ((mesh.getVertex(vertex) - place).length() < 1e-4f) return vertex;
    }
    return -1;
  };
  const auto rim = [&](int k) {
    const double around = 2 * std::numbers::pi * k / kAround;
    return vertexAt(Point3f(5 * std::cos(around), 5 * std::sin(around), 5));
  };
  const int a = rim(3), b = rim(4);
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto corners = mesh.getPolygonVertices(polygon);
    for (int k = 0; k < 3; ++k) {
      if (corners[k] != a || corners[(k + 1) % 3] != b) continue;
      const int below = corners[(k + 2) % 3];
      const int middle = mesh.addVertex(0.5f * (mesh.getVertex(a) + mesh.getVertex(b)));
      mesh.setPolygonVertex(polygon, (k + 1) % 3, middle);
      mesh.addPolygon({middle, b, below});
      mesh.addPolygon({middle, a, b});
      return mesh;
    }
  }
  return {};
}

// Drawing the vertices about the flat facet in would round the rim off, its vertices drawn towards
// the middle of the wall and the face: the mending keeps to the surface, whatever it does there.
TEST(TemplateSolid, DrawingVerticesInRoundsNoEdgeOff) {
  CFlatMesh washer = washerWithAFlatFacetAtTheRim();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(washer);
  ASSERT_EQ(before.openEdges + before.misorientedEdges + before.overfullEdges, 0);
  ASSERT_EQ(before.degenerateFacets, 1);
  const CFlatMesh original = washer;
  const int polygons = washer.getNumberOfPolygons();
  mendSolidFaults(washer, 4, [&](const CFlatMesh& mesh, std::span<const int>) {
    return keepsPolygons(mesh, polygons);
  });
  EXPECT_LT(test::farthestVertexFrom(washer, original), 0.01);
}
