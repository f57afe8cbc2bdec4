#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <tuple>

#include "kernel/boolean/curtain.h"
#include "kernel/boolean/engine/conversion.h"
#include "kernel/boolean/engine/polygon_cut.h"
#include "kernel/boolean/engine/scene.h"
#include "kernel/boolean/engine/triangle_mesh.h"
#include "kernel/boolean/engine/triangle_sets.h"
#include "kernel/boolean/engine/triangulation.h"
#include "kernel/boolean/intersection.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/planar_polygon.h"
#include "kernel/boolean/plane_cut.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/thread_starts.h"

namespace {

using namespace test;
using namespace MeshFunctions;
using Corners = std::array<Point3f, 3>;

TEST(IntersectTriangles, FindsCrossingsAndTouches) {
  const Corners floor{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
  const struct {
    Corners other;
    Point3f low, high;
  } cases[] = {
      {{{{1, 1, -1}, {1, 1, 1}, {9, 1, 1}}}, {1, 1, 0}, {3, 1, 0}},
      {{{{1, 1, 0}, {1, 1, 1}, {2, 1, 1}}}, {1, 1, 0}, {1, 1, 0}},
      {{{{-1, 1, 0}, {9, 1, 0}, {2, 1, 1}}}, {0, 1, 0}, {3, 1, 0}},
      {{{{1, 2, -1}, {1, 2, 1}, {1, 2, 1}}}, {1, 2, 0}, {1, 2, 0}},
  };
  for (const auto& [other, low, high] : cases) {
    for (const auto& contact :
         {intersectTriangles(floor, other), intersectTriangles(other, floor)}) {
      ASSERT_TRUE(contact && !contact->coplanar);
      EXPECT_LT(distanceBetween(std::min(contact->start, contact->end), low), 1e-6);
      EXPECT_LT(distanceBetween(std::max(contact->start, contact->end), high), 1e-6);
    }
  }
  EXPECT_TRUE(intersectTriangles(floor, {{{4, 0, 0}, {0, 4, 0}, {4, 4, 0}}}).value().coplanar);
  EXPECT_FALSE(intersectTriangles(floor, {{{4, 1, 0}, {1, 4, 0}, {4, 4, 0}}}));
  EXPECT_FALSE(intersectTriangles(floor, {{{1, 1, 1e-7}, {1, 1, 1}, {2, 1, 1}}}));
  EXPECT_FALSE(intersectTriangles(floor, {{{3, 3, -1}, {3, 3, 1}, {9, 3, 1}}}));
}

TEST(MeshesIntersect, CountsTouchingButNotEnclosing) {
  const CFlatMesh box = boxMesh({0, 0, 0}, {3, 3, 3}, true);
  const CFlatMesh corner = boxMesh({3, 3, 3}, {4, 4, 4}), inner = boxMesh({1, 1, 1}, {2, 2, 2});
  EXPECT_TRUE(meshesIntersect(&box, &corner));
  EXPECT_FALSE(meshesIntersect(&box, &inner));
  EXPECT_FALSE(meshesIntersect(&box, nullptr));
}

// Each later point of a cluster goes to the earliest candidate of it, also across the blocks that
// the search runs in; points that are no candidates are left alone.
TEST(CoincidentPoints, PairEachLaterPointWithTheEarliestNearOne) {
  const std::vector<Point3f> points{{0, 0, 0},     {5, 0, 0}, {1e-7f, 0, 0}, {5, 1e-7f, 0},
                                    {2e-7f, 0, 0}, {9, 9, 9}, {5, 0, 1e-7f}};
  using Pairs = std::vector<csg::Edge>;
  const std::vector<std::pair<std::vector<int>, Pairs>> cases{
      {{0, 1, 2, 3, 4, 5, 6}, {{2, 0}, {3, 1}, {4, 0}, {6, 1}}},
      {{1, 2, 3, 5}, {{3, 1}}},
      {{2, 4, 5}, {{4, 2}}},
      {{5}, {}},
  };
  for (const auto& [candidates, expected] : cases) {
    EXPECT_EQ(csg::findCoincidentPoints(points, candidates, 1e-6), expected);
  }

  // A row of points twice over; the second count fills the search's blocks exactly.
  for (const int count : {50'000, 1 << 15}) {
    std::vector<Point3f> row;
    std::vector<int> all;
    for (int i = 0; i < 2 * count; ++i) {
      row.emplace_back(float(i % count), 0.f, 0.f);
      all.push_back(i);
    }
    const Pairs pairs = csg::findCoincidentPoints(row, all, 1e-3);
    ASSERT_EQ(pairs.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(pairs[i], csg::Edge(count + i, i)) << count;
  }
}

// Clusters of points far from the origin, some of their points closer than the tolerance and
// some not, across several blocks, against a plain search along x; also with a stray point so far
// off that the search's slabs are much wider than the tolerance.
TEST(CoincidentPoints, FindWhatASearchAlongAnAxisFinds) {
  constexpr double kTolerance = 1e-3;
  std::mt19937 dice(3);
  std::uniform_real_distribution<float> inCube(300, 340), jitter(-6e-4f, 6e-4f);
  std::vector<Point3f> points;
  while (points.size() < 60'000) {
    const Point3f centre(inCube(dice), inCube(dice), inCube(dice));
    for (int k = dice() % 4; k >= 0; --k)
      points.push_back(centre + Vec3f(jitter(dice), jitter(dice), jitter(dice)));
  }
  points[17] = Point3f(std::nanf(""), 0, 0);
  for (const auto& [step, stray] : {std::pair{1, false}, {3, false}, {1, true}}) {
    if (stray) points[29] = Point3f(1e30f, 1e30f, 1e30f);
    std::vector<int> candidates;
    for (int point = 0; point < std::ssize(points); point += step) candidates.push_back(point);
    std::vector<int> byX = candidates;
    std::erase_if(byX, [&](int point) { return !points[point].isFinite(); });
    std::ranges::sort(byX, {}, [&](int point) { return points[point].x(); });
    std::map<int, int> earliest;
    for (auto a = byX.begin(); a != byX.end(); ++a) {
      for (auto b = a + 1; b != byX.end() && points[*b].x() - points[*a].x() <= kTolerance; ++b) {
        if (distanceBetween(Point3d(points[*a]), Point3d(points[*b])) > kTolerance) continue;
        const auto [low, high] = std::minmax(*a, *b);
        const auto [entry, isNew] = earliest.emplace(high, low);
        if (!isNew) entry->second = std::min(entry->second, low);
      }
    }
    const std::vector<csg::Edge> expected(earliest.begin(), earliest.end());
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(csg::findCoincidentPoints(points, candidates, kTolerance), expected)
        << "every " << step << " point" << (stray ? ", one far off" : "");
  }
}

// Faces in a shuffled order, as contouring leaves them, would make runs of faces that span the
// sphere, so that most runs meet: the runs are taken where the faces lie, so that those of the
// shuffled faces meet fewer than twice as many others as those of the faces in order.
TEST(BroadPhase, RunsOfFacesGiveThePairsThatASearchOfAllBoxesGives) {
  std::mt19937 dice(7);
  std::vector<std::size_t> metRuns;
  for (const bool shuffled : {false, true}) {
    csg::TriangleMesh first = csg::trianglesOf(sphereMesh({0, 0, 0}, 10, 60));
    const csg::TriangleMesh second = csg::trianglesOf(sphereMesh({4, 3, 2}, 8, 45));
    if (shuffled) std::ranges::shuffle(first.triangles, dice);
    const csg::Operand a = csg::prepareMeshForIntersection(first);
    const csg::Operand b = csg::prepareMeshForIntersection(second);
    const csg::Scene scene(a, b, true, 0);
    const auto pair = [](int face, int other) { return std::optional(std::pair{face, other}); };
    const csg::NearFaces near = scene.nearFaces(csg::kA, csg::kB);
    metRuns.push_back(near.met.size());
    auto byRuns = csg::collectOverlappingTriangles(near, pair);
    auto byBoxes =
        csg::collectOverlappingTriangles(scene.faceBoxes(csg::kA), scene.faceBoxes(csg::kB), pair);
    std::ranges::sort(byRuns);
    std::ranges::sort(byBoxes);
    ASSERT_GT(byBoxes.size(), 500u);
    EXPECT_EQ(byRuns, byBoxes) << (shuffled ? "shuffled" : "in order");
  }
  EXPECT_LT(metRuns[1], 2 * metRuns[0]);
}

// A grid whose triangles also use points from its end here and there, as those that a cut adds
// are, against a table made point by point on one thread; with all edges, and with those between
// few or most points. Walked whole and by ranges of points. Large enough for bands of points, and
// small enough for one band, which blocks of triangles fill.
// Where the system can start no thread, a large operand's parts and runs are taken on this thread,
// and come out as beside it.
TEST(BroadPhase, ALargeOperandIsPreparedWhereNoThreadCanStart) {
  const csg::TriangleMesh shuffled = [] {
    csg::TriangleMesh mesh = csg::trianglesOf(sphereMesh({0, 0, 0}, 10, 240));
    std::mt19937 dice(7);
    std::ranges::shuffle(mesh.triangles, dice);
    return mesh;
  }();
  ASSERT_GE(shuffled.triangles.size(), 100'000u);
  const csg::Operand beside = csg::prepareMeshForIntersection(shuffled);
  ASSERT_FALSE(beside.runOrder.empty());
  csg::Operand here;
  {
    const NoThreadStarts none;
    ASSERT_NO_THROW(here = csg::prepareMeshForIntersection(shuffled));
    EXPECT_GT(none.refused(), 0);
  }
  EXPECT_EQ(here.partCount, beside.partCount);
  EXPECT_EQ(here.runOrder, beside.runOrder);
  EXPECT_EQ(here.growth, beside.growth);
}

TEST(EdgeTable, ListsEachEdgesTrianglesAsAPlainTableDoes) {
  for (const int side : {650, 120}) {
    SCOPED_TRACE(side);
    const int added = 5 * side;
    csg::TriangleMesh mesh;
    mesh.points.resize(side * side + added);
    std::mt19937 dice(5);
    for (int row = 0; row + 1 < side; ++row) {
      for (int column = 0; column + 1 < side; ++column) {
        const int corner = row * side + column;
        mesh.triangles.push_back({corner, corner + 1, corner + side});
        mesh.triangles.push_back({corner + 1, corner + side + 1, corner + side});
        if (dice() % 40 == 0) mesh.triangles.back()[2] = side * side + int(dice() % added);
      }
    }
    // Few marked points, whose edges are listed alone, and most, for which a table of every point
    // is built. Those of the last rows share edges.
    std::vector<char> few(mesh.points.size()), most(mesh.points.size());
    for (std::size_t point = 0; point < few.size(); ++point) {
      few[point] = point % 7 == 0 || point >= std::size_t(side) * (side - 10);
      most[point] = point % 7 != 3;
    }
    for (const std::vector<char>* among : {static_cast<std::vector<char>*>(nullptr), &few, &most}) {
      using Use = csg::EdgeTable::Use;
      std::vector<std::vector<Use>> atPoint(mesh.points.size());
      for (int index = static_cast<int>(mesh.triangles.size()) - 1; index >= 0; --index) {
        const csg::Triangle& triangle = mesh.triangles[index];
        for (int k = 0; k < 3; ++k) {
          const int from = triangle[k], to = triangle[(k + 1) % 3];
          if (among && !((*among)[from] && (*among)[to])) continue;
          atPoint[std::min(from, to)].push_back({std::max(from, to), index, from < to});
        }
      }
      std::vector<std::tuple<int, int, int, bool>> expected, listed;
      for (int low = 0; low < std::ssize(atPoint); ++low) {
        std::sort(atPoint[low].begin(), atPoint[low].end(),
                  [](Use a, Use b) { return a.high < b.high; });
        for (const Use& use : atPoint[low])
          expected.emplace_back(low, use.high, use.triangle, use.rising);
      }
      csg::EdgeTable(mesh, among).forEachEdge([&](csg::Edge edge, std::span<const Use> uses) {
        for (const Use& use : uses) {
          EXPECT_EQ(use.high, edge.second);
          listed.emplace_back(edge.first, use.high, use.triangle, use.rising);
        }
      });
      ASSERT_GT(expected.size(), among == &few ? 2000u : mesh.triangles.size());
      EXPECT_TRUE(listed == expected) << (!among ? "all edges" : among == &few ? "few" : "most");
      std::vector<std::tuple<int, int, int, bool>> byRanges;
      const csg::EdgeTable table(mesh, among);
      for (int begin = 0, count = static_cast<int>(mesh.points.size()); begin < count;
           begin += 1000) {
        const int end = std::min(begin + 1000, count);
        table.forEachEdgeFrom(begin, end, [&](csg::Edge edge, std::span<const Use> uses) {
          for (const Use& use : uses)
            byRanges.emplace_back(edge.first, use.high, use.triangle, use.rising);
        });
      }
      EXPECT_TRUE(byRanges == expected) << "by ranges";
    }
  }
}

// Chains of links that reach back over several blocks, numbered against a plain union-find that
// numbers the sets as their first members come.
TEST(TriangleSets, NumberTheSetsInTheOrderOfTheirLowestMembers) {
  constexpr int kCount = 5 * csg::TriangleSets::kBlock + 123;
  std::mt19937 dice(11);
  csg::TriangleSets sets(kCount);
  std::vector<int> parent(kCount);
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](int member) {
    while (parent[member] != member) member = parent[member];
    return member;
  };
  for (int later = 1; later < kCount; ++later) {
    if (dice() % 3 == 0) continue;
    const int reach = dice() % 2 ? 3 : 4 * csg::TriangleSets::kBlock;
    const int earlier = std::max(0, later - 1 - static_cast<int>(dice() % reach));
    sets.link(later, earlier);
    const int a = root(earlier), b = root(later);
    parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<int> expected(kCount);
  std::map<int, int> numberOfRoot;
  for (int member = 0; member < kCount; ++member) {
    expected[member] = numberOfRoot.emplace(root(member), numberOfRoot.size()).first->second;
  }
  ASSERT_GT(numberOfRoot.size(), 1000u);
  const auto numbers = sets.numbers();
  EXPECT_TRUE(std::ranges::equal(numbers, expected));
}

// Runs of members that link to the same earlier one across blocks, as the triangles at a point
// link to its first, mixed with near and random links: made on all cores, and left across blocks
// for one thread, they join the same sets as links made one by one.
TEST(TriangleSets, LinksMadeEarlierJoinTheSetsThatPlainLinksJoin) {
  constexpr int kCount = 5 * csg::TriangleSets::kBlock + 123;
  std::mt19937 dice(13);
  std::vector<std::array<int, 3>> earlier(kCount, {-1, -1, -1});
  // Runs of 8 of 97 kinds in turn; a kind's members link to its first, now and then twice, or
  // to the member of the run before, or not at all.
  constexpr int kRun = 8, kKinds = 97;
  for (int later = 1; later < kCount; ++later) {
    const int first = later / kRun % kKinds * kRun, before = later - kRun * kKinds;
    if (dice() % 5 == 0) continue;
    if (first < later) earlier[later][0] = first;
    if (dice() % 3 == 0 && before >= 0) earlier[later][1] = before;
    if (dice() % 4 == 0 && first < later) earlier[later][2] = first;
  }
  csg::TriangleSets made(kCount), plain(kCount);
  made.linkEarlier([&](int later, auto link) {
    for (const int other : earlier[later]) {
      if (other >= 0) link(other);
    }
  });
  made.linkAcross();
  for (int later = 1; later < kCount; ++later) {
    for (const int other : earlier[later]) {
      if (other >= 0) plain.link(other, later);
    }
  }
  const auto numbers = plain.numbers();
  ASSERT_GT(std::ranges::max(numbers), kKinds);
  EXPECT_TRUE(std::ranges::equal(made.numbers(), numbers));
}

// Two close rows of points on either side of a long segment: the Delaunay triangulation crosses
// it with thousands of edges, which must all be flipped out of its way.
TEST(Triangulation, ConstrainsASegmentThatThousandsOfEdgesCross) {
  constexpr std::int64_t kSize = std::int64_t{1} << 21;
  std::vector<csg::PlanePoint> points{{0, 0}, {kSize, 0}, {0, kSize}, {100, 5000}, {900'000, 5000}};
  for (std::int64_t x = 1000; x < 800'000; x += 500) {
    points.push_back({x, 5001});
    points.push_back({x + 250, 4999});
  }
  csg::Triangulation plane(points, {0, 1});
  const int before = plane.triangleCount();
  ASSERT_TRUE(plane.constrain(3, 4));
  EXPECT_GE(plane.findEdge(3, 4), 0);
  EXPECT_EQ(plane.triangleCount(), before);
  for (int index = 0; index < plane.triangleCount(); ++index) {
    const auto [p, q, r] = plane.triangle(index);
    ASSERT_GT(csg::orient2d(points[p], points[q], points[r]), 0) << "triangle " << index;
  }
}

// One cutter serves a block's faces one after the other in the same storage: a face cut after
// others, after a larger one and after one that failed, is cut as by a cutter of its own.
TEST(PolygonCutter, CutsEachFaceAsAFreshCutterDoes) {
  constexpr std::int64_t kSize = csg::kFaceSize;
  struct Face {
    std::vector<csg::FaceSegment> segments;
    std::vector<csg::Knot> knots;
  };
  // Chords from the bottom edge to the left one that all cross each other, their knots numbered on.
  const auto chords = [](int count) {
    Face face;
    for (int k = 1; k <= count; ++k) {
      const std::int64_t along = kSize / (count + 2) * k;
      face.segments.push_back(
          {100 + k, {10 + 2 * k, {along, 0}}, {11 + 2 * k, {0, kSize - along}}});
    }
    face.knots = csg::findKnots(face.segments);
    for (std::size_t k = 0; k < face.knots.size(); ++k) face.knots[k].point.index = 1000 + int(k);
    return face;
  };
  Face twoAtOnePlace;  // Two points at one place: the cut must refuse it.
  twoAtOnePlace.segments = {{7, {20, {kSize / 2, 0}}, {21, {0, kSize / 2}}},
                            {8, {22, {kSize / 2, 0}}, {23, {0, kSize / 4}}}};
  const std::vector<Face> faces{chords(40), chords(1), twoAtOnePlace, chords(3), chords(40)};
  ASSERT_EQ(faces[0].knots.size(), 40u * 39 / 2);

  const csg::Triangle corners{0, 1, 2};
  const std::array<csg::GridPoint, 3> shape{{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}};
  using Cut = std::tuple<csg::Edge, int, int, int, int>;
  const auto cutBy = [&](csg::PolygonCutter& cutter, const Face& face) {
    std::vector<csg::Triangle> triangles{{-1, -1, -1}};  // Pieces are appended to what is there.
    std::vector<csg::CutEdge> edges;
    cutter.cut(5, corners, shape, face.segments, face.knots, triangles, edges);
    std::vector<Cut> cuts;
    for (const csg::CutEdge& edge : edges)
      cuts.emplace_back(edge.edge, edge.face, edge.crossedBy, edge.front, edge.behind);
    return std::pair(triangles, cuts);
  };
  csg::PolygonCutter reused;
  for (std::size_t index = 0; index < faces.size(); ++index) {
    csg::PolygonCutter fresh;
    if (index == 2) {
      EXPECT_THROW(cutBy(fresh, faces[index]), csg::Degenerate);
      EXPECT_THROW(cutBy(reused, faces[index]), csg::Degenerate);
      continue;
    }
    const auto expected = cutBy(fresh, faces[index]);
    EXPECT_EQ(cutBy(reused, faces[index]), expected) << "face " << index;
    EXPECT_EQ(expected.second.size(), faces[index].segments.size() + 2 * faces[index].knots.size());
  }
}

TEST(MeshMeasures, MeasureVolumeAndRim) {
  CFlatMesh box = boxMesh({300, 300, 300}, {301, 302, 303}, true);
  EXPECT_NEAR(meshVolume(box), 6, 1e-6);
  EXPECT_EQ(boundaryLength(&box), 0);
  box.flipAllPolygons();
  EXPECT_NEAR(meshVolume(box), -6, 1e-6);

  const CFlatMesh grid = gridMesh(10);
  EXPECT_EQ(boundaryLength(&grid), 40) << "its edges were never asked for, yet it is open";
  const CFlatMesh atRim = sphereMesh({10, 4.5, 0}, 2), within = sphereMesh({5, 5, 0}, 2);
  EXPECT_TRUE(boundaryStripIntersects(&atRim, &grid));
  EXPECT_FALSE(boundaryStripIntersects(&within, &grid));
}

TEST(Curtain, HangsFromTheRimToItsPlaneAndFacesOutwards) {
  const CapturedDiagnostics quiet;
  CFlatMesh grid = gridMesh(10);
  addCurtainToBoundary(grid, {0, 0, -1}, 5);
  EXPECT_EQ(grid.getBoundingBox(), Box3f({0, 0, -20}, {10, 10, 0}));
  EXPECT_EQ(grid.countBoundaryEdges(), 40);
  // The missing floor lies 20 from the origin.
  EXPECT_NEAR(enclosedVolume(grid), 2000 - 100 * 20 / 3.0, 1e-3);
}

TEST(Curtain, LeavesNoGapAndNoTwistAtAFin) {
  const CapturedDiagnostics quiet;
  CFlatMesh grid = gridMesh(4);
  grid.addPolygon({1, 6, grid.addVertex({1.5, 0.5, 1})});
  addCurtainToBoundary(grid, {0, 0, -1}, 1);
  std::map<std::pair<int, int>, int> balances;
  for (const auto& side : grid.polygonEdges())
    balances[side.vertexPair()] += side.from < side.to ? 1 : -1;
  for (const auto& [edge, balance] : balances) {
    if (balance != 0) {
      EXPECT_EQ(grid.getVertex(edge.second).z(), grid.getBoundingBox().min.z());
    }
  }
}

TEST(PlanarPolygon, CoversTheRingButNotItsHoles) {
  const MK::List<Point3f> clockwiseHook{{0, 0, 0}, {0, 0, 6}, {0, 2, 6}, {0, 2, 4},
                                        {0, 6, 4}, {0, 6, 0}, {0, 3, 0}, {0, 0, 0}};
  const MK::List<Point3f> square{{0, 1, 1}, {0, 2, 1}, {0, 2, 2}, {0, 1, 2}};
  const MK::List<Point3f> touching{{0, 6, 2}, {0, 4, 1}, {0, 4, 3}};
  const MK::List<Point3f> outside{{0, 4, 5}, {0, 5, 5}, {0, 5, 6}};
  CFlatMesh mesh;
  mesh.addVertex({9, 9, 9});
  ASSERT_TRUE(
      triangulatePlanarPolygon({2, 0, 0}, clockwiseHook, {square, touching, outside}, mesh));
  EXPECT_EQ(mesh.getNumberOfVertices(), 1 + 8 + 4 + 3 + 3);
  EXPECT_NEAR(mesh.getTotalArea(), 28 - 1 - 2, 1e-6);
  for (const int polygon : mesh.allPolygons()) EXPECT_EQ(mesh.getPolygonNormal(polygon).x(), 1);
}

TEST(PlanarPolygon, RefusesRingsThatCross) {
  CFlatMesh mesh;
  EXPECT_FALSE(
      triangulatePlanarPolygon({0, 0, 1}, {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {}, mesh));
  EXPECT_FALSE(triangulatePlanarPolygon({0, 0, 1}, {{0, 0, 0}, {1, 1, 0}}, {}, mesh));
  EXPECT_EQ(mesh.getNumberOfVertices(), 0);
}

double lengthOf(const Polyline& line) {
  double length = 0;
  for (int i = 1; i < line.points.count(); ++i)
    length += distanceBetween(line.points[i - 1], line.points[i]);
  return length;
}

TEST(PlaneCut, GivesClosedRingsAlsoThroughVerticesAndAlongEdges) {
  const CFlatMesh tube = revolvedMesh({{1, 0}, {1, 1}, {1, 2}}, 6);
  const auto rings =
      chainSegments(planeCutSegments(tube, {{}, {0, 0, 1}, {0, 0, 1}, 5, 0, 2}), 0.001);
  ASSERT_EQ(rings.count(), 5);
  for (const Polyline& ring : rings) {
    EXPECT_TRUE(ring.closed && ring.points.front() == ring.points.back());
    EXPECT_NEAR(lengthOf(ring), 6, 1e-5);
  }

  // This plane runs from a corner of each triangle to the opposite edge.
  const auto lines =
      chainSegments(planeCutSegments(gridMesh(4), {{4, 0, 0}, {1, 1, 0}, {}}), 0.001);
  ASSERT_EQ(lines.count(), 1);
  EXPECT_FALSE(lines[0].closed);
  EXPECT_NEAR(lengthOf(lines[0]), 4 * std::sqrt(2), 1e-5);
}

TEST(PlaneCut, ClipsToASlabOrARadius) {
  const auto lengthLeft = [](const CutClip& clip) {
    const auto segments = planeCutSegments(gridMesh(10), {{0, 0.5, 0}, {0, 1, 0}, {}}, clip);
    return lengthOf(chainSegments(segments, 0.001).at(0));
  };
  EXPECT_EQ(lengthLeft({Vec3f(1, 0, 0), Point3f(2.2, 0, 0), Point3f(4.7, 0, 0)}), 3);
  EXPECT_EQ(lengthLeft({{}, {}, {}, 1.2}), 1.5);
}

}  // namespace
