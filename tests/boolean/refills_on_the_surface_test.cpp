#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/boolean/repair/surface_fill.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/boolean/folded_knife_edge.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/surface_distance.h"

namespace {

// The corners, the middles of the sides and the centre of each triangle near `place`.
std::vector<Point3d> pointsNear(const CFlatMesh& mesh, const Point3d& place) {
  std::vector<Point3d> points;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      const Vec3d p{Point3d(a)}, q{Point3d(b)}, r{Point3d(c)};
      if ((Point3d((p + q + r) / 3) - place).length() > 3) return;
      for (const Vec3d& at : {p, q, r, (p + q) / 2, (q + r) / 2, (r + p) / 2, (p + q + r) / 3}) {
        points.emplace_back(at);
      }
    });
  }
  return points;
}

struct Case {
  std::string name;
  CFlatMesh mesh;
  Point3f fold;   ///< The vertex nearest to it is dragged along z = its height across a neighbour.
  bool mendable;  ///< Whether a filling within 5 µm of the surface mends it.
};

// A vertex dragged across its neighbour folds the facets about it over the others; the patch
// around is closed anew. Spanned from its rim, the filling cuts under a sphere's curve by 18 µm and
// across a cylinder's rim, which runs through the fault, by 0.23 mm. Held to 5 µm, it is kept where
// it follows the surface, and where it cannot, it is no mend or is kept and told of.
TEST(RefillsOnTheSurface, APatchClosedAnewLiesOnTheSurfaceItReplacesOrIsToldOf) {
  const std::vector<Case> cases{
      {"a sphere", test::sphereMesh({0, 0, 0}, 5, 64), {5, 0, 0}, true},
      {"a cylinder's rim",
       test::revolvedMesh({{0, 0}, {5, 0}, {5, 3}, {4.6, 3}, {3, 3}, {0, 3}}, 96),
       {5, 0, 3},
       false}};
  const FillBound fiveMicrometres = [](std::span<const Point3d> points) {
    return std::vector<double>(points.size(), 0.005);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFlatMesh folded = c.mesh;
    folded.mergeIdenticalVertices();
    int vertex = 0;
    for (int v = 0; v < folded.getNumberOfVertices(); ++v) {
      if ((folded.getVertex(v) - c.fold).length() < (folded.getVertex(vertex) - c.fold).length())
        vertex = v;
    }
    folded.buildDerivedData();
    int neighbour = -1;
    for (const int polygon : folded.getVertexNeighbours(vertex)) {
      for (const int corner : folded.getPolygonVertices(polygon)) {
        if (corner != vertex && std::abs(folded.getVertex(corner)[2] - c.fold[2]) < 1e-4f)
          neighbour = corner;
      }
    }
    ASSERT_GE(neighbour, 0);
    const Point3f across = folded.getVertex(neighbour);
    folded.setVertex(vertex, across + 0.6f * (across - folded.getVertex(vertex)));
    ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);
    // Only patches closed anew are let through, not vertices drawn in.
    const int polygons = folded.getNumberOfPolygons();
    const MendCheck closedAnew = [&](const CFlatMesh& changed, std::span<const int>) {
      return changed.getNumberOfPolygons() != polygons;
    };
    for (const bool told : {false, true}) {
      SCOPED_TRACE(told ? "told of" : "no mend");
      CFlatMesh mesh = folded;
      std::vector<FillOff> off;
      const Mesh::SolidFaults faults =
          mendSolidFaults(mesh, 4, closedAnew, nullptr, fiveMicrometres, told ? &off : nullptr);
      EXPECT_EQ(faults.isClosedSolid(), told || c.mendable);
      if (told) {
        EXPECT_EQ(off.empty(), c.mendable);
      }
      if (!faults.isClosedSolid()) {
        EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
      } else if (c.mendable) {
        EXPECT_LT(test::farthestFromSurface(pointsNear(mesh, Point3d(c.fold)), folded), 0.005);
      } else {
        for (const FillOff& fill : off) {
          EXPECT_LT((fill.at - Point3d(c.fold)).length(), 1.5);
          EXPECT_GT(fill.off, 0.005);
        }
      }
    }
  }
}

// Relaxing a fold draws its vertices to the middle of their neighbours, as far off the surface as
// the fold is wide: on a sphere of 5 mm whose sides are 0.5 mm, a vertex dragged across its
// neighbour is drawn back under the curve. Held to 5 µm, the relax is no mend, or is kept and told
// of, as a filling is.
TEST(RefillsOnTheSurface, ARelaxThatDrawsTheSurfaceOffIsHeldAsAFillingIs) {
  CFlatMesh folded = test::sphereMesh({0, 0, 0}, 5, 64);
  folded.mergeIdenticalVertices();
  folded.buildDerivedData();
  int vertex = 0;
  for (int v = 0; v < folded.getNumberOfVertices(); ++v) {
    if ((folded.getVertex(v) - Point3f(5, 0, 0)).length() <
        (folded.getVertex(vertex) - Point3f(5, 0, 0)).length())
      vertex = v;
  }
  const auto corners = folded.getPolygonVertices(folded.getVertexNeighbours(vertex)[0]);
  const int neighbour = corners[0] == vertex ? corners[1] : corners[0];
  const Point3f across = folded.getVertex(neighbour);
  folded.setVertex(vertex, across + 0.6f * (across - folded.getVertex(vertex)));
  ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);
  // Only vertices drawn in are let through, not patches closed anew.
  const int polygons = folded.getNumberOfPolygons();
  const MendCheck drawnIn = [&](const CFlatMesh& changed, std::span<const int>) {
    return changed.getNumberOfPolygons() == polygons;
  };
  struct Held {
    double bound;
    bool told;
    bool mended;
  };
  for (const Held& c : {Held{0.005, false, false}, Held{0.005, true, true}, Held{1, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.bound << (c.told ? " told of" : ""));
    const FillBound within = [&c](std::span<const Point3d> points) {
      return std::vector<double>(points.size(), c.bound);
    };
    CFlatMesh mesh = folded;
    std::vector<FillOff> off;
    const Mesh::SolidFaults faults =
        mendSolidFaults(mesh, 4, drawnIn, nullptr, within, c.told ? &off : nullptr);
    EXPECT_EQ(faults.isClosedSolid(), c.mended);
    const double drawn = test::farthestFromSurface(pointsNear(mesh, Point3d(5, 0, 0)), folded);
    // What is no mend may still have parted crossings by a hair, or been relaxed within the bound.
    if (!c.mended) {
      EXPECT_LT(drawn, c.bound);
    }
    if (c.told) {
      ASSERT_EQ(off.size(), 1u);
      EXPECT_LT((off[0].at - Point3d(5, 0, 0)).length(), 1.5);
      EXPECT_GT(off[0].off, 0.005);
      EXPECT_GT(drawn, 0.005);
    }
  }
}

// A fine triangle that no change of one edge takes out goes with rings of its neighbours, and the
// hole is closed again from its rim: on a sphere of 5 mm whose sides are 0.5 mm, under the curve by
// far more than the fitting side may move. Held to 5 µm, the filling is drawn onto the surface it
// replaces; held tighter than any filling keeps, it is no change, or is kept and told of.
TEST(RefillsOnTheSurface, AFinePatchClosedAnewIsHeldAsAFillingIs) {
  CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 5, 32);
  int polygon = 0;
  for (int p = 0; p < sphere.getNumberOfPolygons(); ++p) {
    if ((sphere.getPolygonCentroid(p) - Point3f(5, 0, 0)).length() <
        (sphere.getPolygonCentroid(polygon) - Point3f(5, 0, 0)).length())
      polygon = p;
  }
  CFlatMesh needles = sphere;
  test::splitSide(needles, polygon, 0.0003);
  ASSERT_EQ(countFineFacets(needles, test::kSide, test::kCorner), 2);
  // A change of one edge takes away the ten triangles about it at most; a patch takes more.
  const FacetChangeCheck patchesOnly = [](std::span<const std::array<Point3f, 3>> before,
                                          std::span<const std::array<Point3f, 3>>) {
    return before.size() > 10;
  };
  const auto within = [](double bound) {
    return FillBound([bound](std::span<const Point3d> points) {
      return std::vector<double>(points.size(), bound);
    });
  };
  struct Held {
    const char* name;
    FillBound bound;
    bool told;
    bool changed;
    double most;  ///< How far the surface near the needles may then lie off the sphere's.
  };
  const std::vector<Held> cases{{"unbounded", {}, false, true, 1},
                                {"within 5 um", within(0.005), false, true, 0.005},
                                {"within none", within(0), false, false, 1e-6},
                                {"within none, told of", within(0), true, true, 1}};
  double unbounded = 0;
  for (const Held& c : cases) {
    SCOPED_TRACE(c.name);
    CFlatMesh mesh = needles;
    std::vector<FillOff> off;
    const FineFacets done = removeFineFacets(mesh, test::kSide, test::kCorner, patchesOnly, c.bound,
                                             c.told ? &off : nullptr);
    EXPECT_EQ(done.replaced, c.changed ? 1 : 0);
    EXPECT_EQ(done.left, c.changed ? 0 : 2);
    EXPECT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
    const double drawn = test::farthestFromSurface(pointsNear(mesh, {5, 0, 0}), sphere);
    if (!c.bound) unbounded = drawn;
    EXPECT_LE(drawn, c.most);
    EXPECT_EQ(off.size(), c.told ? 1u : 0u);
    for (const FillOff& fill : off) {
      EXPECT_LT((fill.at - Point3d(5, 0, 0)).length(), 1.5);
      EXPECT_GT(fill.off, 0);
    }
  }
  // Unbounded, the filling stands off as far as a fitting side may not.
  EXPECT_GT(unbounded, 0.005);
}

// Where the template fits the scan, the bound holds where the replaced surface lies near the scan,
// and it is asked at the surface's point nearest to each point of the filling, however far: a tent
// 0.3 mm over a flat patch 75 µm above a scan is told of as a tenth of a millimetre off or more,
// not by its foot, the part of it that stands nearer.
TEST(RefillsOnTheSurface, AFillingFarOffIsJudgedByTheSurfaceBelowIt) {
  CFlatMesh mesh;
  for (const Point3f& at : {Point3f{0, 0, 0}, Point3f{2, 0, 0}, Point3f{2, 2, 0}, Point3f{0, 2, 0},
                            Point3f{1, 1, 0.3f}}) {
    mesh.addVertex(at);
  }
  const std::vector<int> flat{mesh.addPolygon({0, 1, 2}), mesh.addPolygon({0, 2, 3})};
  const std::vector<int> tent{mesh.addPolygon({0, 1, 4}), mesh.addPolygon({1, 2, 4}),
                              mesh.addPolygon({2, 3, 4}), mesh.addPolygon({3, 0, 4})};
  const ReplacedSurface surface(mesh, flat);
  const FillBound nearTheScan = [](std::span<const Point3d> points) {
    std::vector<double> bounds;
    for (const Point3d& at : points) {
      bounds.push_back(at[2] + 0.075 < 0.15 ? 0.005 : std::numeric_limits<double>::infinity());
    }
    return bounds;
  };
  const auto beyond = surface.farthestBeyond(mesh, tent, 0.1, nearTheScan);
  ASSERT_TRUE(beyond);
  EXPECT_DOUBLE_EQ(beyond->second, 0.1);
  EXPECT_NEAR(beyond->first[2], 0, 1e-6);
}

// Rounding to floats leaves facets of a few micrometres that cross their neighbours by a hair at an
// edge of the surface, where no patch keeps to the surface: spanned across the rim, the filling
// stood 11 to 20 µm off it at the oral wire of the joined crowns. A corner moved across the other's
// plane by as little parts them where they lay. Here a side of the cylinder's rim is split 2 µm
// from its end and the new corner dragged 0.5 µm past it, folding two facets onto their neighbours.
TEST(RefillsOnTheSurface, FacetsThatCrossByAHairAtAnEdgeArePartedWhereTheyLie) {
  CFlatMesh rim = test::revolvedMesh({{0, 0}, {5, 0}, {5, 3}, {4.6, 3}, {3, 3}, {0, 3}}, 96);
  rim.mergeIdenticalVertices();
  rim.buildDerivedData();
  const auto nearestTo = [&](const Point3f& at, int other) {
    int nearest = -1;
    for (int v = 0; v < rim.getNumberOfVertices(); ++v) {
      if (v == other || std::abs(rim.getVertex(v)[2] - 3) > 1e-4f ||
          std::abs(std::hypot(rim.getVertex(v)[0], rim.getVertex(v)[1]) - 5) > 1e-4)
        continue;
      if (nearest < 0 || (rim.getVertex(v) - at).length() < (rim.getVertex(nearest) - at).length())
        nearest = v;
    }
    return nearest;
  };
  const int v = nearestTo({5, 0, 3}, -1), w = nearestTo(rim.getVertex(v), v);
  const Vec3d along = (Point3d(rim.getVertex(w)) - Point3d(rim.getVertex(v))).normalized();
  const int m = rim.addVertex(Point3f(Point3d(rim.getVertex(v)) + 0.002 * along));
  const std::vector<int> around(rim.getVertexNeighbours(v).begin(),
                                rim.getVertexNeighbours(v).end());
  for (const int polygon : around) {
    const auto corners = rim.getPolygonVertices(polygon);
    for (int k = 0; k < 3; ++k) {
      const int p = corners[k], q = corners[(k + 1) % 3], x = corners[(k + 2) % 3];
      if ((p == v && q == w) || (p == w && q == v)) {
        rim.setPolygonVertex(polygon, (k + 1) % 3, m);
        rim.addPolygon({m, q, x});
        break;
      }
    }
  }
  const CFlatMesh unfolded = rim;
  ASSERT_TRUE(Mesh::findSolidFaults(unfolded).isClosedSolid());
  rim.setVertex(m, Point3f(Point3d(rim.getVertex(v)) - 0.0005 * along));
  ASSERT_GT(Mesh::findSolidFaults(rim).intersectingPairs, 0);
  const FillBound fiveMicrometres = [](std::span<const Point3d> points) {
    return std::vector<double>(points.size(), 0.005);
  };
  const MendCheck any = [](const CFlatMesh&, std::span<const int>) { return true; };
  std::vector<FillOff> off;
  CFlatMesh mended = rim;
  EXPECT_TRUE(mendSolidFaults(mended, 4, any, nullptr, fiveMicrometres, &off).isClosedSolid());
  EXPECT_THAT(off, testing::IsEmpty());
  EXPECT_EQ(mended.getNumberOfPolygons(), rim.getNumberOfPolygons());
  EXPECT_LT(test::farthestFromSurface(pointsNear(mended, Point3d(5, 0, 3)), unfolded), 0.0015);
}

// Where a template's knife edge folded, one move parts a pair and leaves a corner of another where
// a move would part it too, or makes a pair of its own: after one round of moves 3 of its 21 pairs
// still crossed, no patch about them kept to the edge, and the cut beyond them moved the fitting
// side 17 µm. The pairs left are taken again, and the edge stays where it lay.
TEST(RefillsOnTheSurface, CrossingsThatOneRoundOfMovesLeavesAreTakenAgain) {
  const CFlatMesh folded = test::foldedKnifeEdge();
  ASSERT_EQ(Mesh::findSolidFaults(folded).intersectingPairs, 21);
  const FillBound fiveMicrometres = [](std::span<const Point3d> points) {
    return std::vector<double>(points.size(), 0.005);
  };
  const MendCheck any = [](const CFlatMesh&, std::span<const int>) { return true; };
  CFlatMesh mended = folded;
  std::vector<FillOff> off;
  EXPECT_TRUE(mendSolidFaults(mended, 4, any, nullptr, fiveMicrometres, &off).isClosedSolid());
  EXPECT_THAT(off, testing::IsEmpty());
  EXPECT_EQ(mended.getNumberOfPolygons(), folded.getNumberOfPolygons());
  EXPECT_LT(test::farthestVertexFrom(mended, folded), 0.0001);
}

}  // namespace
