/*
 * Closes holes, cracks and notches in small meshes and judges the result by figures worked out by
 * hand: area, volume, boundary edges, smallest facet. The flat cases start from a grid out of
 * which punch() takes squares; leastArea() shows slivers in a filling and the total area shows
 * folds. Closed bodies go to IsPrintableSolid with the volume they must enclose.
 */
#include <random>

#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/boolean/repair/close_holes.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

constexpr int kSide = 20;
constexpr int kRimEdges = 4 * kSide;

/// Takes the squares from (x0, y0) up to (x1, y1) out of a grid.
void punch(CFlatMesh& grid, float x0, float y0, float x1, float y1) {
  // Facets go or stay whole, by their centroid: those outside the box are struck from the list,
  // the rest deleted.
  MK::List<int> polygons = grid.allPolygons();
  std::erase_if(polygons, [&](int polygon) {
    return !Box3f({x0, y0, 0}, {x1, y1, 0}).contains(grid.getPolygonCentroid(polygon));
  });
  grid.deletePolygons(polygons);
}

// An empty mesh gives 1e9 and passes a lower bound, so check area or volume as well.
double leastArea(const CFlatMesh& mesh) {
  double least = 1e9;
  for (const int polygon : mesh.allPolygons())
    least = std::min(least, mesh.getPolygonArea(polygon));
  return least;
}

TEST(CloseHoles, FillsStraightAndHookedHolesWithoutFlatOrFoldedTriangles) {
  CFlatMesh grid = gridMesh(kSide);
  punch(grid, 1, 1, 9, 2);
  punch(grid, 1, 1, 2, 6);
  punch(grid, 8, 1, 9, 6);
  punch(grid, 9, 6, 12, 9);  // Touches the hook in one vertex.
  EXPECT_TRUE(closeHoles(grid));
  EXPECT_EQ(grid.countBoundaryEdges(), kRimEdges) << "the rim of a sheet is no hole";
  EXPECT_TRUE(grid.isManifold());
  // A folded filling counts some area twice and exceeds 20 * 20 = 400. A triangle on grid points
  // that is not flat has at least 0.5, which the next line asks for.
  EXPECT_NEAR(grid.getTotalArea(), kSide * kSide, 1e-6);
  EXPECT_GE(leastArea(grid), 0.5);
}

TEST(CloseHoles, ClosesOnlyLoopsBelowTheLimit) {
  CFlatMesh tube = revolvedMesh({{1, 0}, {1, 2}}, 24);
  // Each rim has 24 edges and the limit itself is excluded: 24 closes nothing, 25 closes both
  // ends.
  EXPECT_FALSE(closeHoles(tube, 24));
  EXPECT_TRUE(closeHoles(tube, 25));
  EXPECT_THAT(&tube, IsPrintableSolid(2 * polygonArea(1), 1e-5));

  CFlatMesh lone;
  lone.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_FALSE(closeHoles(lone));
}

TEST(CloseHoles, ZipsACrackWithoutWidth) {
  CFlatMesh box = boxMesh({0, 0, 0}, {1, 1, 1});
  const int a = box.getPolygonVertex(0, 0), b = box.getPolygonVertex(0, 1),
            c = box.getPolygonVertex(0, 2);
  const int first = box.addVertex(interpolatePoint(0.25, box.getVertex(a), box.getVertex(b)));
  const int second = box.addVertex(interpolatePoint(0.5, box.getVertex(a), box.getVertex(b)));
  box.deletePolygon(0);
  // The facet across the side from a to b keeps that side whole, so the loop a, first, second, b
  // has no area and triangles filling it would be flat. The fan's smallest has 0.125.
  for (const auto& [from, to] : {std::pair{a, first}, {first, second}, {second, b}}) {
    box.addPolygon({from, to, c});
  }
  EXPECT_TRUE(closeHoles(box));
  EXPECT_THAT(&box, IsPrintableSolid(1, 1e-6));
  EXPECT_GT(leastArea(box), 0.1);
}

TEST(CloseHoles, ZipsASlitWhoseLipsOverlap) {
  for (const double overlap : {-0.02, 0.0, 0.02}) {
    CFlatMesh mesh = revolvedMesh({{0, -2}, {5, -2}, {5, overlap}}, 40);
    const int upper = mesh.getNumberOfVertices();
    mesh.appendMesh(revolvedMesh({{5.01, 0}, {5, 2}, {0, 2}}, 93));
    // One bridge makes a single loop of the two rims.
    const int lower = upper - 40;
    // The quad takes an edge from each rim and adds two: 39 + 92 + 2 = 133 edges in one loop.
    mesh.addPolygon({lower, lower + 1, upper + 1, upper});
    EXPECT_TRUE(closeHoles(mesh));
    EXPECT_THAT(&mesh, IsPrintableSolid(2 * polygonArea(5, 40) + 2 * polygonArea(5, 93), 0.5));
    EXPECT_NEAR(mesh.getTotalArea(), 90 * std::numbers::pi, 2) << "overlap " << overlap;
  }
}

TEST(CloseHoles, PointsPickAHoleOrAPartOfIt) {
  const CapturedDiagnostics quiet;
  CFlatMesh grid = gridMesh(kSide);
  punch(grid, 2, 2, 4, 4);
  punch(grid, 8, 8, 18, 10);
  const auto areaAdded = [&](const MK::List<Point3f>& points) {
    CFlatMesh mesh = grid;
    closeHoles(mesh, points, 0, 0, 0);
    EXPECT_TRUE(mesh.isManifold());
    return mesh.getTotalArea() - grid.getTotalArea();
  };
  EXPECT_NEAR(areaAdded({{3, 3, 0}, {3, 2, 0}}), 4, 1e-6);
  EXPECT_EQ(areaAdded({{3, 3, 0}, {1e6, 0, 0}}), 0);
  // With three points, the outer two bound the part and the middle one tells the side. The edge
  // from 10 to 11 that holds the ends is filled either way: (11 - 8) * 2 = 6 towards x = 8, (18 -
  // 10) * 2 = 16 towards x = 18.
  EXPECT_NEAR(areaAdded({{10.5, 8, 0}, {8, 9, 0}, {10.5, 10, 0}}), 6, 1e-6);
  EXPECT_NEAR(areaAdded({{10.5, 8, 0}, {18, 9, 0}, {10.5, 10, 0}}), 16, 1e-6);
}

TEST(OuterAngle, FillsNotchesAndNothingElse) {
  CFlatMesh grid = gridMesh(kSide);
  EXPECT_FALSE(setOuterAngleOnBoundaries(grid, 0.75));
  punch(grid, 5, 0, 6, 3);
  EXPECT_TRUE(setOuterAngleOnBoundaries(grid, 0.75));
  EXPECT_NEAR(grid.getTotalArea(), kSide * kSide, 1e-6);
  EXPECT_GE(leastArea(grid), 0.5);
}

TEST(Boundary, IsMovedOutwardsAndPeeled) {
  CFlatMesh disc = revolvedMesh({{0, 0}, {2, 0}}, 24);
  offsetBoundaryVertices(disc, 3);
  EXPECT_NEAR(disc.getTotalArea(), polygonArea(5), 1e-4);

  CFlatMesh quads;
  for (int i = 0; i < 100; ++i) {
    const int x = i % 10, y = i / 10;
    quads.addQuad({x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0});
  }
  quads.mergeDuplicateVertices(1e-8);
  EXPECT_FALSE(peelBoundaryFacets(&quads, -1));
  EXPECT_TRUE(peelBoundaryFacets(&quads, 0));
  // 6 * 6 quads are left of 10 * 10, so 0 takes two rings and -1 none.
  EXPECT_EQ(quads.getNumberOfPolygons(), 36);
}

TEST(CleanMesh, ClosesACoarseBodyWithoutEatingIt) {
  CFlatMesh box = boxMesh({0, 0, 0}, {2, 2, 2});
  box.deletePolygons(std::vector{0, 1, 2});
  EXPECT_TRUE(cleanMesh(&box));
  EXPECT_THAT(&box, IsPrintableSolid(8, 1e-6));
}

TEST(CleanMesh, LeavesLargeHolesAsTheyAre) {
  CFlatMesh tube = revolvedMesh({{5, 0}, {5, 1}, {5, 2}, {5, 3}}, 50);
  const double area = tube.getTotalArea();
  tube.deletePolygon(150);
  cleanMesh(&tube);
  // Both rims of 50 edges stay open; the unchanged area shows that the facet taken out was filled.
  EXPECT_EQ(tube.countBoundaryEdges(), 100);
  EXPECT_NEAR(tube.getTotalArea(), area, 1e-4);
}

TEST(CleanMesh, MendsRaggedHolesAndFins) {
  const CFlatMesh sphere = sphereMesh({0, 0, 0}, 10, 40);
  for (int seed = 0; seed < 10; ++seed) {
    std::mt19937 dice(seed);
    CFlatMesh mesh = sphere;
    std::vector<int> lost;
    for (int i = 0; i < 500; ++i) lost.push_back(dice() % sphere.getNumberOfPolygons());
    // A fin stands on a side of a sphere facet, its tip 2% outside that facet. Fins are added
    // behind the sphere's facets, so the numbers in lost still name the sphere's own.
    for (int i = 0; i < 5; ++i) {
      const int polygon = dice() % sphere.getNumberOfPolygons();
      const int tip = mesh.addVertex(1.02 * sphere.getPolygonCentroid(polygon));
      mesh.addPolygon(
          {sphere.getPolygonVertex(polygon, 0), sphere.getPolygonVertex(polygon, 1), tip});
    }
    mesh.deletePolygons(lost);
    cleanMesh(&mesh);
    EXPECT_THAT(&mesh, IsPrintableSolid(enclosedVolume(sphere), 1)) << "seed " << seed;
  }
}

}  // namespace
