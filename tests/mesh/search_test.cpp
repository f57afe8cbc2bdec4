/*
 * Checks the searches on meshes, points and boxes, and the A* path finder under them. Where a slow
 * but plain method exists, such as trying every triangle, sweeping over sorted boxes or drawing
 * from a single heap, the result must equal that method's exactly or within a small tolerance. The
 * remaining tests use small shapes whose answers can be worked out by hand. Random input comes
 * from fixed seeds, so a failure can be repeated.
 */
#include <algorithm>
#include <numeric>
#include <queue>
#include <random>
#include <thread>
#include <tuple>

#include "kernel/mesh/search/a_star.h"
#include "kernel/mesh/search/outline_selection.h"
#include "kernel/mesh/search/polygon_tree.h"
#include "kernel/mesh/search/spatial_hash.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"

namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// GoogleTest makes a new fixture for each test, so each starts from the same seed. An added call
// of randomPoint changes the points that follow it in that test only.
class MeshSearch : public testing::Test {
 protected:
  Point3f randomPoint(float extent) {
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    // Braces evaluate their elements from left to right, which ties x, y and z to successive
    // draws; parentheses would leave the order open.
    return {coordinate(m_random), coordinate(m_random), coordinate(m_random)};
  }

 private:
  std::mt19937 m_random{3};
};

// By Cramer's rule over all triangles: the distance and the polygon of each hit.
std::vector<std::pair<double, int>> bruteForceHits(const CFlatMesh& mesh, const Point3d& origin,
                                                   const Vec3d& direction) {
  // Solves origin + t * direction = a + u * ab + v * ac for each triangle. The point lies inside
  // when u and v are not negative and their sum is at most 1. The direction must have length 1 for
  // t to be a distance.
  std::vector<std::pair<double, int>> hits;
  for (const int polygon : mesh.allPolygons()) {
    const auto [a, b, c] = mesh.getTriangleCorners(polygon);
    const Vec3d ab = Point3d(b) - Point3d(a), ac = Point3d(c) - Point3d(a),
                ao = origin - Point3d(a);
    const double determinant = dot(ab, cross(direction, ac));
    const double u = dot(ao, cross(direction, ac)) / determinant;
    const double v = dot(direction, cross(ao, ab)) / determinant;
    if (u < 0 || v < 0 || u + v > 1) continue;
    // The line runs both ways from the origin, so the distance loses its sign; sorting then puts
    // the nearest hit first, as the mesh does.
    hits.emplace_back(std::abs(dot(ac, cross(ao, ab)) / determinant), polygon);
  }
  std::ranges::sort(hits);
  return hits;
}

TEST_F(MeshSearch, LineHitsEqualBruteForce) {
  CFlatMesh mesh = sphereMesh({1, -2, 0}, 6);
  // Long triangles, with two corners up to 30 out on each axis and one near the middle, add hits
  // beyond the sphere's.
  for (int i = 0; i < 40; ++i) mesh.addTriangle(randomPoint(30), randomPoint(30), randomPoint(3));
  for (int i = 0; i < 500; ++i) {
    const Point3f origin = randomPoint(12);
    // Every fifth line is parallel to an axis. Its direction has length 3, and t must still be
    // measured in units of length, not in multiples of the direction.
    const Vec3f direction = i % 5 == 0 ? Point3f(0, -3, 0) : randomPoint(2);
    const auto expected = bruteForceHits(mesh, Point3d(origin), Vec3d(direction).normalized());
    const Mesh::HitList hits = mesh.findLineHits(origin, direction);
    // Both lists are indexed below, so the test has to stop here if their lengths differ.
    ASSERT_EQ(hits.size(), expected.size());
    for (int k = 0; k < hits.count(); ++k) {
      EXPECT_NEAR(hits[k].t, expected[k].first, 1e-7);
      EXPECT_EQ(hits[k].polygon, expected[k].second);
      EXPECT_THAT(hits[k].position(),
                  IsNear(origin + hits[k].signedT * direction.normalized(), 1e-4));
    }
  }
}

TEST_F(MeshSearch, EquallyFarHitsBothCountButSharedEdgesAndCornersCountOnce) {
  const CFlatMesh cube = boxMesh({-1, -1, -1}, {1, 1, 1});
  // From the centre, (1, 1, 0) leaves through the middle of an edge and (1, 1, 1) through a
  // corner, where several triangles meet in one point. The two ends of the line are equally far
  // away, so duplicates cannot be told by t alone: only signedT separates the ends.
  for (const Vec3f direction : {Vec3f(0, 0, 1), Vec3f(1, 1, 0), Vec3f(1, 1, 1), Vec3f(3, 1, 1)}) {
    for (const auto& hits :
         {cube.findLineHits({}, direction), cube.intersectLine({}, direction, 9)}) {
      ASSERT_THAT(hits, SizeIs(2)) << direction;
      EXPECT_NEAR(hits[0].signedT, -hits[1].signedT, 1e-9);
    }
  }
  // bothSides = false keeps the faces whose normal points against the direction, not those ahead
  // of the origin. The hit is the bottom at z = -1, 1.5 behind the origin, while the top, 0.5
  // ahead, is left out.
  const auto front = cube.findLineHits({0.2, 0, 0.5}, {0, 0, 1}, {.bothSides = false});
  ASSERT_THAT(front, SizeIs(1));
  EXPECT_THAT(front[0].normal, IsNear({0, 0, -1}));
  // A line without a direction hits nothing.
  EXPECT_THAT(cube.findLineHits({}, {}), IsEmpty());
}

// Cells of 1e-8 over a hundred millimetres are billions an axis, more than 32 bits can key.
class RadiusQueries : public MeshSearch,
                      public testing::WithParamInterface<std::pair<double, float>> {};

TEST_P(RadiusQueries, EqualBruteForce) {
  const auto [cellSize, extent] = GetParam();
  std::vector<Mesh::IndexedPoint<float>> points;
  for (int i = 0; i < 3000; ++i) points.push_back({randomPoint(extent), i});
  const Mesh::C3DHash<Mesh::IndexedPoint<float>> hash(cellSize, points);
  // With the tiny cells each point has a cell to itself. With cells of 1 the points spread over 10
  // units an axis, at most 11 * 11 * 11 = 1331 cells, so many must share.
  EXPECT_EQ(hash.cellCount() == 3000, cellSize < extent / 1000);
  for (int i = 0; i < 400; ++i) {
    // Centres reach beyond the points' cube, so queries also start where no cell is filled.
    const Point3f centre = randomPoint(1.6f * extent);
    // For an extent of 5 the radii are 0.3, 1.05, 2.1 and 5e9: within a cell, about a cell,
    // several cells, and everything.
    const double radius = extent * std::array{0.06, 0.21, 0.42, 1e9}[i % 4];
    const auto distance = [&](const Point3f& p) {
      return distanceBetween(Point3d(p), Point3d(centre));
    };
    std::vector<int> expected, found;
    for (const auto& point : points) {
      // A point at exactly the radius does not count.
      if (distance(point) < radius) expected.push_back(point.index);
    }
    for (const auto* point : hash.findWithinRadius(centre, radius)) found.push_back(point->index);
    std::ranges::sort(found);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(hash.isFree(centre, radius), expected.empty());
    EXPECT_EQ(hash.closestElement(centre)->index, std::ranges::min(points, {}, distance).index);
  }
}

INSTANTIATE_TEST_SUITE_P(CellSizes, RadiusQueries,
                         testing::Values(std::pair(1.0, 5.f), std::pair(1e-8, 50.f)));

// Enough boxes for the tree to be built in many pieces on the cores: some empty, some sharing
// their centre, the rest scattered. Every meeting pair is met once, and a query finds every box it
// meets, as a sweep along x finds them.
TEST_F(MeshSearch, ATreeOfManyBoxesFindsWhatASweepFinds) {
  std::vector<Box3f> boxes;
  for (int i = 0; i < 40000; ++i) {
    // The boxes with their corner at (3, 3, 3) are identical, 381 of them once the empty ones are
    // taken out. No split by centre can part them, and they alone make 381 * 380 / 2 = 72390
    // pairs.
    const Point3f corner = i % 97 == 0 ? Point3f(3, 3, 3) : randomPoint(40);
    boxes.push_back(i % 13 == 0 ? Box3f() : Box3f(corner, corner + Vec3f(0.6f, 0.4f, 0.5f)));
  }
  std::vector<int> byMin(boxes.size());
  std::iota(byMin.begin(), byMin.end(), 0);
  std::erase_if(byMin, [&](int box) { return boxes[box].isEmpty(); });
  std::ranges::sort(byMin, {}, [&](int box) { return boxes[box].min[0]; });
  std::vector<std::pair<int, int>> expected;
  for (std::size_t i = 0; i < byMin.size(); ++i) {
    for (std::size_t j = i + 1; j < byMin.size(); ++j) {
      // The boxes are sorted by their lower x, so once one starts beyond the end of box i, all
      // later ones do too. Without this the loop would try some 680 million pairs.
      if (boxes[byMin[j]].min[0] > boxes[byMin[i]].max[0]) break;
      if (boxes[byMin[i]].intersects(boxes[byMin[j]]))
        expected.push_back(std::minmax(byMin[i], byMin[j]));
    }
  }
  std::ranges::sort(expected);

  const Mesh::PolygonTree tree(boxes);
  std::vector<std::pair<int, int>> pairs;
  for (int leaf = 0; leaf < tree.leafCount(); ++leaf)
    tree.forEachMeetingPair(leaf, [&](int a, int b) { pairs.push_back(std::minmax(a, b)); });
  // The tree may give the pairs in any order and either way round. Sorted and with the smaller
  // index first they must equal the sweep's, duplicates included, so a pair met twice fails as
  // well.
  std::ranges::sort(pairs);
  EXPECT_EQ(pairs, expected);

  for (int i = 0; i < 50; ++i) {
    // The first query starts in the pile of identical boxes.
    const Point3f corner = i == 0 ? Point3f(3, 3, 3) : randomPoint(40);
    const Box3f query(corner, corner + Vec3f(3, 2, 4));
    std::vector<int> found, sweep;
    tree.forEachAccepted([&](const Box3f& box) { return box.intersects(query); },
                         [&](int box) { found.push_back(box); });
    for (int box = 0; box < std::ssize(boxes); ++box) {
      if (!boxes[box].isEmpty() && boxes[box].intersects(query)) sweep.push_back(box);
    }
    std::ranges::sort(found);
    EXPECT_EQ(found, sweep);
  }
}

// The first queries build the edges, the hash and the tree while the others wait for them.
TEST_F(MeshSearch, AFreshMeshCanBeAskedFromSeveralThreadsAtOnce) {
  const CFlatMesh sphere = sphereMesh({1, 2, 3}, 5, 40);
  // Copied before the first query, and asked by one thread only, after the others have ended.
  const CFlatMesh alone = sphere;
  const auto ask = [](const CFlatMesh& mesh, int i) {
    const Vec3f direction(std::sin(i), std::cos(i), 0.3f);
    return std::tuple(mesh.findLineHits({1, 2, 3}, direction).count(),
                      mesh.findClosestHits(Point3f(1, 2, 3) + 5.2f * direction, 1).count(),
                      mesh.countBoundaryEdges(), mesh.computeComponents().count(),
                      mesh.getVertexNeighbours(i).size());
  };
  // The slots exist before the threads start and each thread writes its own, so the vector needs
  // no lock and never moves.
  std::vector<decltype(ask(sphere, 0))> answers(8);
  std::vector<std::thread> threads;
  // The loop variable is captured by value, since it changes while the threads run.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { answers[i] = ask(sphere, i); });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[i], ask(alone, i));
}

TEST_F(MeshSearch, HashedElementsStayWhereTheyAre) {
  Mesh::C3DHash<Point3f> hash;
  const Point3f* first = &hash.insert({1, 2, 3});
  // With true, an element equal to the point is passed over, and there is no other yet.
  EXPECT_EQ(hash.closestElement({1, 2, 3}, true), nullptr);
  for (int i = 0; i < 1000; ++i) hash.insert(randomPoint(100));
  // The address survives a thousand insertions, and inserting an equal element returns the one
  // already there.
  EXPECT_EQ(&hash.insert({1, 2, 3}), first);
  // Equality is exact: the next float after 3 is a different point.
  EXPECT_EQ(hash.findEqualElement({1, 2, std::nextafter(3.f, 4.f)}), nullptr);
}

TEST_F(MeshSearch, PointsNearTheSurfaceFindTheirFootAndVertex) {
  const CFlatMesh sphere = sphereMesh({}, 10, 60);
  for (int i = 0; i < 200; ++i) {
    const Vec3f outward = Vec3f(randomPoint(1)).normalized();
    // Points lie 0.3 outside and inside in turn.
    const Point3f point = (i % 2 ? 10.3 : 9.7) * outward;
    const auto hits = sphere.findClosestHits(point, 1.2);
    ASSERT_THAT(hits, SizeIs(1));
    EXPECT_THAT(hits[0].position(), IsNear(10 * outward, 0.03));
    const auto distance = [&](const Point3f& vertex) { return distanceBetween(vertex, point); };
    EXPECT_EQ(sphere.getVertex(sphere.findClosestVertex(point)),
              std::ranges::min(sphere.vertices(), {}, distance));
  }
  // The nearest vertex is about 89 away; the search has a limited reach and answers -1 instead.
  EXPECT_EQ(sphere.findClosestVertex({99, 0, 0}), -1);
}

TEST_F(MeshSearch, ALongPolygonIsFoundFarFromItsCentroid) {
  CFlatMesh mesh = gridMesh(40);
  // The centroid is at x = 33.3, far from the point asked about at x = 90. There the triangle is 8
  // * (1 - 0.9) = 0.8 wide in y, so y = 0.3 is inside it.
  const int spike = mesh.addTriangle({0, 0, 9}, {100, 0, 9}, {0, 8, 9});
  EXPECT_LT(mesh.getHashCellSize(), 3);
  EXPECT_THAT(mesh.getFacetsNear({90, 0.3, 9}, 0.6), ElementsAre(spike));
  // The triangle lies 9 above the start though the direction is only 2 long: it gives a line, not
  // a segment.
  EXPECT_THAT(mesh.facetsAlongLine({90, 0.3, 0}, {0, 0, 2}, 1), ElementsAre(spike));
}

TEST_F(MeshSearch, AMissGetsASubstituteOnlyOnRequest) {
  const CFlatMesh mesh = gridMesh(10);
  // Half a unit beside the grid and 1 above its plane. The rim is about 1.12 away, within the
  // reach of 1.2, but the foot of the perpendicular falls outside the facets, which makes it a
  // miss.
  const Point3f beside(10.5, 4, 1);
  EXPECT_THAT(mesh.findClosestHits(beside, 1.2), IsEmpty());
  EXPECT_THAT(mesh.findLineHits(beside, {0, 0, 1}), IsEmpty());
  // Even with a substitute allowed, a line parallel to the plane has no point to offer.
  EXPECT_THAT(mesh.intersectLine(beside, {0, 1, 0}, 1.2, true), IsEmpty());
  EXPECT_FALSE(mesh.findBoundaryHit(beside, {0, 1, 0}));
  for (const auto& hits :
       {mesh.findClosestHits(beside, 1.2, true), mesh.intersectLine(beside, {0, 0, 3}, 1.2, true),
        mesh.findLineHits(beside, {0, 0, 1}, {.fallback = true})}) {
    ASSERT_THAT(hits, SizeIs(1));
    EXPECT_TRUE(hits[0].substitute);
    // The substitute lies in the extended plane of a facet, off the mesh itself.
    EXPECT_THAT(hits[0].position(), IsNear({10.5, 4, 0}, 1e-6));
  }
}

TEST_F(MeshSearch, AConcaveOutlineSelectsWholePolygons) {
  // An L whose notch starts at 1.2. The heights differ, but seen along z they do not matter. Three
  // unit squares lie wholly inside; the square from (1, 1) to (2, 2) is cut by the notch and left
  // out.
  const std::vector<Point3f> corner{{-1, -1, 5},   {2.5, -1, 5},  {2.5, 1.2, 5},
                                    {1.2, 1.2, 7}, {1.2, 2.5, 5}, {-1, 2.5, 5}};
  EXPECT_THAT(selectPolygonsInOutline(gridMesh(4), {0, 0, -1}, corner),
              ElementsAre(0, 1, 2, 3, 8, 9));
}

TEST_F(MeshSearch, PathsAreShortestAtAnyScale) {
  for (const float scale : {0.01f, 1.f, 300.f}) {
    CFlatMesh mesh = gridMesh(8);
    for (int vertex = 0; vertex < 81; ++vertex)
      mesh.setVertex(vertex, scale * mesh.getVertex(vertex));
    const auto path = mesh.getShortestPathBetweenPoints({}, scale * Point3f(8, 5, 0));
    // Five diagonal and three straight edges, eight steps over nine vertices. The goal is vertex 5
    // * 9 + 8 = 53.
    ASSERT_THAT(path, SizeIs(9));
    EXPECT_EQ(path.front(), 0);
    EXPECT_EQ(path.back(), 53);
    // The new vertex has the position of vertex 0 but belongs to no polygon, so no edge leads to
    // it.
    EXPECT_THAT(mesh.getShortestPath(0, mesh.addVertex({})), IsEmpty());
  }
}

TEST(AStar, ACheaperWayReplacesTheFirstOneFound) {
  // The direct step from 0 to 3 is found first, but the way over 1 and 2 is cheaper.
  struct Ring : IMap, AStarListener {
    void getSuccessors(int node, std::vector<int>& out) override {
      out = {(node + 1) % 4, (node + 3) % 4};
    }
    // The direct step between 0 and 3 costs 10, the way over 1 and 2 costs 3.
    int getCost(int from, int to) override { return std::abs(from - to) == 3 ? 10 : 1; }
    int getHeuristic(int, int) override { return 0; }
    void pathFound(const std::vector<int>& path) override { told.push_back(path); }
    std::vector<std::vector<int>> told;
  } ring;
  AStarPathfinder finder(&ring);
  finder.start(ring, 0, 3);
  EXPECT_TRUE(finder.step());
  finder.setReparent(false);
  // Without reparenting node 3 keeps node 0, which met it first, although the way over 2 is
  // cheaper. Paths run from the goal back to the start.
  EXPECT_THAT(finder.findPath(ring, 0, 3), ElementsAre(3, 0));
  EXPECT_THAT(ring.told, ElementsAre(ElementsAre(3, 2, 1, 0)));
}

// A grid whose steps cost up to a hundred thousand, far more than the nodes' estimates differ by
// in a search over a CT's voxels, few enough costs that many nodes share an estimate, and whose
// heuristic promises up to a step's cost, so that a node met late may be estimated below the least
// waiting. Without reparenting each node keeps the way it was first met by, and which way that is
// follows from the order in which the nodes are drawn: by estimate and then by id. A search
// drawing them as from one heap of both finds the same path, with and without a bound on the
// nodes' ids.
TEST(AStar, NodesAreDrawnByEstimateThenIdAtAnyCostAndAnyHeuristic) {
  constexpr int kSide = 40;
  struct Grid : IMap {
    explicit Grid(bool promising, bool bounded) : bounded(bounded) {
      std::mt19937 random(11);
      std::uniform_int_distribution<int> pick(0, 3);
      // The costs are drawn before the promises, so the four grids built below share the same
      // costs whether promising or not.
      for (int& step : costs) step = std::array{3000, 6000, 9000, 100'000}[pick(random)];
      for (int& h : promises) h = promising ? std::array{0, 3000, 6000, 100'000}[pick(random)] : 0;
    }
    void getSuccessors(int node, std::vector<int>& out) override {
      out.clear();
      const int x = node % kSide, y = node / kSide;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}}) {
        if (x + dx >= 0 && x + dx < kSide && y + dy >= 0 && y + dy < kSide)
          out.push_back(node + dx + dy * kSide);
      }
    }
    int getCost(int from, int to) override { return (costs[from] + costs[to]) / 2; }
    int getHeuristic(int from, int) override { return promises[from]; }
    // Zero states no bound on the ids; otherwise they lie below 1600.
    int nodeCount() const override { return bounded ? kSide * kSide : 0; }
    bool bounded;
    std::array<int, kSide * kSide> costs{}, promises{};
  };
  // The same search, as from one heap: the nodes in the order drawn, and the path.
  const auto drawnFromOneHeap = [](Grid& grid, int from, int to) {
    using Waiting = std::tuple<std::int64_t, int, std::int64_t>;  // estimate, node, cost
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> open;
    std::vector<int> parent(kSide * kSide, -1);
    std::vector<bool> met(kSide * kSide);
    // The tuple orders by estimate, then by node. The cost comes last and never decides, because a
    // node enters the heap once.
    open.emplace(grid.getHeuristic(from, to), from, 0);
    met[from] = true;
    std::vector<int> successors, drawn, path;
    while (!open.empty()) {
      const auto [estimate, node, cost] = open.top();
      open.pop();
      drawn.push_back(node);
      if (node == to) {
        for (int at = to; at >= 0; at = parent[at]) path.push_back(at);
        break;
      }
      grid.getSuccessors(node, successors);
      for (const int next : successors) {
        // A node already met keeps its first parent and its first cost, as in the search without
        // reparenting.
        if (met[next]) continue;
        met[next] = true;
        parent[next] = node;
        // Only the true cost is carried on; the heuristic is added afresh for each estimate and
        // must not pile up along the way.
        const std::int64_t reached = cost + grid.getCost(next, node);
        open.emplace(reached + grid.getHeuristic(next, to), next, reached);
      }
    }
    return std::pair{drawn, path};
  };
  for (const bool promising : {false, true}) {
    for (const bool bounded : {false, true}) {
      SCOPED_TRACE(testing::Message() << "promising " << promising << ", bounded " << bounded);
      Grid grid(promising, bounded);
      // One finder runs both searches, so start must clear what the first one closed.
      AStarPathfinder finder;
      finder.setReparent(false);
      for (const auto& [from, to] :
           {std::pair{0, kSide * kSide - 1}, {kSide - 1, kSide * 30 + 3}}) {
        const auto [drawn, path] = drawnFromOneHeap(grid, from, to);
        // A step draws five nodes: after each, the search has closed those drawn first.
        finder.start(grid, from, to);
        for (std::size_t steps = 1; !finder.step(); ++steps) {
          std::vector<int> closed;
          for (int node = 0; node < kSide * kSide; ++node) {
            if (finder.isClosed(node)) closed.push_back(node);
          }
          // After the third step, say, the closed nodes must be the first 15 drawn. Both lists are
          // compared sorted by id, since isClosed tells membership and not order.
          std::vector<int> first(drawn.begin(), drawn.begin() + std::min(5 * steps, drawn.size()));
          std::ranges::sort(first);
          ASSERT_EQ(closed, first) << "after step " << steps;
        }
        EXPECT_GT(path.size(), 30u);
        EXPECT_EQ(finder.getPath(), path);
      }
    }
  }
}

}  // namespace
