#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

#include "kernel/mesh/files/stl_report.h"
#include "kernel/mesh/repair/point_table.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"

namespace {

using namespace test;
using testing::HasSubstr;

struct StlRead {
  bool read = false;
  CFlatMesh mesh;
  std::string reason;
  Mesh::StlReadReport report;
};

StlRead readStlBytes(const std::string& bytes) {
  StlRead result;
  std::istringstream stream(bytes);
  result.read =
      result.mesh.readStlStream(stream, std::ssize(bytes), true, &result.reason, &result.report);
  return result;
}

std::string cubeStl(const ScratchFolder& folder) {
  EXPECT_TRUE(boxMesh({-103, -52, -21}, {-100, -50, -20}).writeBinaryStl(folder / "cube.stl"));
  return readBytes(folder / "cube.stl");
}

// The phantom's fine scan, whose edges are a few tenths of a millimetre, with one corner damaged:
// every triangle stays, however far out the corner lies.
TEST(WeldTolerance, OneFarCornerWeldsNothingElse) {
  const ScratchFolder folder;
  const phantom::Scan intact = phantom::makeScan({.triangles = 250'000});
  const std::int64_t triangles = std::ssize(intact.triangles);
  for (const float far : {1e8f, 1e10f, 1e20f}) {
    SCOPED_TRACE(far);
    phantom::Scan damaged = intact;
    damaged.vertices[intact.triangles.front()[0]][0] = far;
    phantom::writeStl(damaged, folder / "scan.stl");
    const StlRead read = readStlBytes(readBytes(folder / "scan.stl"));
    ASSERT_TRUE(read.read) << read.reason;
    EXPECT_EQ(read.mesh.getNumberOfPolygons(), triangles);
    EXPECT_EQ(read.mesh.getNumberOfVertices(), std::ssize(intact.vertices));
    EXPECT_EQ(read.report.facets, triangles);
    EXPECT_EQ(read.report.dropped(), 0);
    EXPECT_FALSE(read.report.sizeDisagrees());
    EXPECT_LT(read.mesh.getCoordinateTolerance(), 1e-6);
  }
}

TEST(WeldTolerance, BinarySizeThatDisagreesWithTheCountIsReported) {
  const ScratchFolder folder;
  const std::string cube = cubeStl(folder);
  ASSERT_EQ(cube.size(), 84u + 12 * 50);
  const struct {
    const char* what;
    std::string bytes;
    bool disagrees;
    std::int64_t records, tail;
  } cases[] = {
      {"intact", cube, false, 12, 0},
      {"a line end after it", cube + "\r\n", true, 12, 2},
      {"a record too many", cube + cube.substr(84, 50), true, 13, 0},
      // Some writers never fill in the count.
      {"no count", std::string(cube).replace(80, 4, 4, '\0'), false, 12, 0},
  };
  for (const auto& [what, bytes, disagrees, records, tail] : cases) {
    SCOPED_TRACE(what);
    const StlRead read = readStlBytes(bytes);
    ASSERT_TRUE(read.read) << read.reason;
    EXPECT_EQ(read.report.sizeDisagrees(), disagrees);
    if (!disagrees) continue;
    EXPECT_EQ(read.report.announced, 12);
    EXPECT_EQ(read.report.records, records);
    EXPECT_EQ(read.report.tailBytes, tail);
  }

  // Bytes inserted shift every record after them: the read fails or says so.
  for (const std::size_t at : {90, 300, 600}) {
    for (const int inserted : {3, 4, 12}) {
      SCOPED_TRACE(testing::Message() << inserted << " bytes at " << at);
      const StlRead read = readStlBytes(std::string(cube).insert(at, inserted, '\x41'));
      EXPECT_TRUE(!read.read || read.report.sizeDisagrees()) << read.reason;
    }
  }
  // A count that the size cannot hold fails, with both counts.
  const StlRead cut = readStlBytes(cube.substr(0, cube.size() - 50));
  EXPECT_FALSE(cut.read);
  EXPECT_THAT(cut.reason, HasSubstr("it announces 12 facets, and its size holds 11 facets"));
}

TEST(WeldTolerance, TrianglesThatWeldingDropsAreCounted) {
  const ScratchFolder folder;
  const std::string cube = cubeStl(folder);
  // Each facet twice, and one whose corners fall together.
  std::string twice = cube + cube.substr(84);
  std::string collapsed = cube.substr(84, 50);
  std::memcpy(&collapsed[24], &collapsed[12], 12);
  twice += collapsed;
  const std::uint32_t count = 25;
  std::memcpy(&twice[80], &count, 4);
  const StlRead read = readStlBytes(twice);
  ASSERT_TRUE(read.read) << read.reason;
  EXPECT_EQ(read.report.facets, 25);
  EXPECT_EQ(read.report.kept, 12);
  EXPECT_EQ(read.report.dropped(), 13);
  EXPECT_THAT(read.mesh, IsClosedSolidOfVolume(6));
}

// A file whose every corner is one of one or two points welds to nothing, as one of more points
// whose facets all collapse does; welding a file into a mesh of its own or onto another agrees.
TEST(WeldTolerance, AFileOfOneOrTwoPointsWeldsToNoTriangle) {
  const auto facet = [](const char* a, const char* b, const char* c) {
    return std::string("facet normal 0 0 1\nouter loop\nvertex ") + a + "\nvertex " + b +
           "\nvertex " + c + "\nendloop\nendfacet\n";
  };
  const std::string point = facet("1 1 1", "1 1 1", "1 1 1");
  const std::string edge = facet("0 0 0", "0 0 0", "1 0 0");
  for (const std::string& facets : {point, edge, point + edge + point}) {
    SCOPED_TRACE(facets);
    const std::string text = "solid t\n" + facets + "endsolid t\n";
    const StlRead read = readStlBytes(text);
    ASSERT_TRUE(read.read) << read.reason;
    EXPECT_EQ(read.mesh.getNumberOfPolygons(), 0);
    EXPECT_EQ(read.report.dropped(), read.report.facets);

    CFlatMesh onto;
    onto.addVertex({1, 1, 1});
    std::istringstream stream(text);
    ASSERT_TRUE(onto.readStlStream(stream, std::ssize(text)));
    EXPECT_EQ(onto.getNumberOfPolygons(), 0);
  }
}

}  // namespace

namespace {

// The points come in a shuffled order from a small pool, so that equal points lie in different
// stretches of the list, which are numbered on separate threads before they are joined. A list
// that repeats nothing in its first stretch, the pool followed by some of its points again, is
// numbered by another path.
TEST(WeldTolerance, DistinctPointsAreNumberedInTheOrderTheyFirstCome) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-50, 50);
  std::vector<Point3f> pool(100'000);
  for (Point3f& point : pool) point = {coordinate(random), coordinate(random), coordinate(random)};
  pool[1] = {0.f, -0.f, 1.f};
  pool[2] = {-0.f, 0.f, 1.f};
  std::uniform_int_distribution<std::size_t> pick(0, 29'999);
  std::vector<Point3f> shuffled(200'000);
  for (Point3f& point : shuffled) point = pool[pick(random)];
  std::vector<Point3f> repeatedLate = pool;
  repeatedLate[2] = {7.f, 7.f, 7.f};
  repeatedLate.insert(repeatedLate.end(), pool.begin(), pool.begin() + 1000);
  repeatedLate.push_back({-0.f, 0.f, 1.f});

  for (const auto& points : {shuffled, repeatedLate}) {
    const Mesh::DistinctPoints distinct = Mesh::numberDistinctPoints(points);
    std::map<std::array<float, 3>, int> numbers;
    std::vector<Point3f> expected;
    ASSERT_EQ(distinct.indices.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point3f& p = points[i];
      const auto [at, added] = numbers.try_emplace({p[0] + 0.f, p[1] + 0.f, p[2] + 0.f},
                                                   static_cast<int>(expected.size()));
      if (added) expected.push_back(p);
      ASSERT_EQ(distinct.indices[i], at->second) << i;
    }
    EXPECT_EQ(distinct.points, expected);
  }
}

}  // namespace

namespace {

// The tolerance follows the magnitude below which nine tenths of the finite vertices lie.
TEST(WeldTolerance, CoordinateToleranceFollowsTheBulkOfTheVertices) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-80, 80);
  const auto bulk = [](std::vector<Point3f> points) {
    std::vector<float> magnitudes;
    for (const Point3f& point : points) {
      if (point.isFinite()) magnitudes.push_back(point.maxAbsComponent());
    }
    const auto at = magnitudes.begin() + (magnitudes.size() - 1) * 9 / 10;
    std::ranges::nth_element(magnitudes, at);
    return 5 * 0x1p-31 * *at;
  };
  std::vector<std::vector<Point3f>> cases(3);
  for (int i = 0; i < 100'000; ++i) {
    cases[0].emplace_back(coordinate(random), coordinate(random), coordinate(random));
  }
  // Many equal magnitudes, in the share that holds the one sought.
  cases[1].assign(cases[0].begin(), cases[0].begin() + 50'000);
  cases[1].insert(cases[1].end(), 50'000, Point3f(76.5f, -76.5f, 3));
  cases[1].emplace_back(NAN, 0, 0);
  cases[1].emplace_back(0, INFINITY, 0);
  cases[2] = {{0, 0, 0}, {-0.f, 0, 0}, {1e-30f, 0, 0}, {3, 4, 5}};
  for (const auto& points : cases) {
    CFlatMesh mesh;
    for (const Point3f& point : points) mesh.addVertex(point);
    EXPECT_EQ(mesh.getCoordinateTolerance(), bulk(points)) << points.size() << " points";
  }
}

}  // namespace

namespace {

// Far more points than the threads' search is used for, nearly all alone; among them rows of
// points 0.6 tolerances apart, in the list's order and against it, and a pair on either side of a
// corner of the search's cells. Each point of a row joins the earliest kept point within reach, so
// every other one is kept.
TEST(WeldTolerance, RowsOfClosePointsAmongManyWeldInTheListsOrder) {
  constexpr double kTolerance = 1e-4;
  constexpr float kStep = 0.6 * kTolerance;
  std::vector<Point3f> points;
  for (int i = 0; i < 100'000; ++i) points.emplace_back(i % 400, i / 400, 0);
  const std::vector<int> forward = {1'000, 20'000, 40'000, 60'000, 99'999};
  const std::vector<int> backward = {5'000, 30'000, 70'000};
  for (std::size_t k = 0; k < forward.size(); ++k) points[forward[k]] = {0.5f + k * kStep, 7, 1};
  for (std::size_t k = 0; k < backward.size(); ++k) points[backward[k]] = {3.5f - k * kStep, 7, 1};
  constexpr float kAside = 0.25 * kTolerance;
  points[80'000] = {5 + kAside, 9 + kAside, 1 + kAside};
  points[50'000] = {5 - kAside, 9 - kAside, 1 - kAside};

  const std::vector<int> targets = Mesh::findKeptPoints(points, kTolerance);
  std::vector<int> expected(points.size());
  std::iota(expected.begin(), expected.end(), 0);
  for (const auto& row : {forward, backward}) {
    for (std::size_t k = 1; k < row.size(); k += 2) expected[row[k]] = row[k - 1];
  }
  expected[80'000] = 50'000;
  EXPECT_EQ(targets, expected);
}

// A read into an empty mesh welds its distinct points once; the result is the one that welding
// the unwelded triangles gives, with corners moved within the tolerance and facets that collapse
// or repeat.
TEST(WeldTolerance, AFreshReadWeldsLikeTheMeshsOwnWelding) {
  const ScratchFolder folder;
  CFlatMesh shape = sphereMesh({1, 2, 3}, 20, 200);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> small(-1e-3f, 1e-3f);
  const double tolerance = shape.getCoordinateTolerance();
  // Near the origin floats are far finer than the tolerance, which the bulk of the vertices sets.
  for (int k = 0; k < 2'000; ++k) {
    const Point3f corner(small(random), small(random), small(random));
    const Point3f other(small(random), small(random), small(random));
    shape.addTriangle(corner, other, Point3f(small(random), small(random), small(random)));
    shape.addTriangle(corner + Vec3f(0.4 * tolerance, 0, 0), Point3f(0, 0, 5e-4f), other);
  }
  shape.addTriangle(shape.getVertex(0), shape.getVertex(0), shape.getVertex(1));
  const auto [a, b, c] = shape.getTriangleCorners(5);
  shape.addTriangle(b, c, a);
  ASSERT_TRUE(shape.writeBinaryStl(folder / "shape.stl"));

  CFlatMesh read;
  ASSERT_TRUE(read.readStl(folder / "shape.stl"));
  CFlatMesh welded;
  ASSERT_TRUE(welded.readStl(folder / "shape.stl", false));
  welded.mergeDuplicateVertices(welded.getCoordinateTolerance());
  welded.computePolygonEdges();

  ASSERT_EQ(read.getNumberOfVertices(), welded.getNumberOfVertices());
  ASSERT_EQ(read.getNumberOfPolygons(), welded.getNumberOfPolygons());
  EXPECT_LT(read.getNumberOfPolygons(), shape.getNumberOfPolygons());
  for (int v = 0; v < read.getNumberOfVertices(); ++v) {
    ASSERT_EQ(read.getVertex(v), welded.getVertex(v)) << v;
  }
  for (int p = 0; p < read.getNumberOfPolygons(); ++p) {
    ASSERT_TRUE(std::ranges::equal(read.getPolygonVertices(p), welded.getPolygonVertices(p))) << p;
  }
}

}  // namespace
