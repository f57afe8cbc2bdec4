/*
 * Checks generated dental casts as meshes, first in memory and then through the written STL file.
 * The facets are joined over shared edges to find the pieces and the open edges, and the vertices
 * are moved back from the scanner's frame to the cast's own, where the base is level and heights
 * can be compared. ADMesh then gives a second opinion on a cast written by the command-line tool.
 */
#include "tools/phantom/cast.h"

#include <gmock/gmock.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <set>

#include "tests/support/test_files.h"
#include "tools/phantom/shaping.h"

namespace phantom {
namespace {

struct Edges {
  bool oriented = true;  ///< No directed edge twice: facing one way, no edge of three facets.
  int parts = 0;         ///< By shared edges.
  std::vector<std::pair<int, int>> open;
};

// Finds the facet that stands for i's group; a root is its own parent. Each step hangs i on its
// grandparent, which shortens later walks: with 3 -> 2 -> 1 -> 0, a call for 3 visits 1 and then
// 0.
int rootOf(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Neighbours that face the same way run along their common edge in opposite directions, so an edge
// without its reverse is open. Two such triangles have six directed edges, four of them open, and
// form one part.
Edges edgesOf(const Scan& scan) {
  Edges result;
  std::map<std::pair<int, int>, int> facetOf;
  for (int f = 0; f < std::ssize(scan.triangles); ++f) {
    const auto& t = scan.triangles[f];
    for (int i = 0; i < 3; ++i)
      result.oriented &= facetOf.emplace(std::pair(t[i], t[(i + 1) % 3]), f).second;
  }
  std::vector<int> parent(scan.triangles.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (const auto& [edge, facet] : facetOf) {
    const auto back = facetOf.find({edge.second, edge.first});
    if (back == facetOf.end()) {
      result.open.push_back(edge);
    } else {
      // A shared edge comes up once from either side; the second time both roots are already the
      // same and nothing changes.
      parent[rootOf(parent, facet)] = rootOf(parent, back->second);
    }
  }
  for (int f = 0; f < std::ssize(parent); ++f) result.parts += rootOf(parent, f) == f;
  return result;
}

// Keeps the order of the vertices, so the scan's triangle and edge indices also fit the returned
// points.
std::vector<Vec3> inCastFrame(const Scan& scan, const Pose& placement) {
  const Pose back = placement.inverse();
  std::vector<Vec3> points;
  for (const auto& [x, y, z] : scan.vertices) points.push_back(toVec(back.apply({x, y, z})));
  return points;
}

// A lab's cast as its scanner leaves it: one piece on a flat base whose bottom it never saw, a few
// spots missed on the arch, about 200 mm from the scanner's origin and turned.
TEST(CastFixtures, EachStandsOnAFlatBaseWithTheOpenEdgesOfACastScanFarFromTheOrigin) {
  std::vector<Pose> placements;
  for (const CastKind kind : {CastKind::lower, CastKind::upper, CastKind::crowns}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Scan scan = makeCast({.kind = kind, .triangles = 20'000, .holes = 4});
    EXPECT_NEAR(static_cast<double>(scan.triangles.size()), 20'000, 4'000);
    const Edges edges = edgesOf(scan);
    EXPECT_TRUE(edges.oriented);
    EXPECT_EQ(edges.parts, 1);
    EXPECT_THAT(edges.open.size(), testing::AllOf(testing::Gt(100u), testing::Lt(1000u)));

    const Pose placement = scannerPlacement(kind);
    const std::vector<Vec3> points = inCastFrame(scan, placement);
    int onBottom = 0, onTheArch = 0;
    Vec3 low = Vec3::Constant(kFar * 10), high = -low;
    for (const auto& [from, to] : edges.open) {
      const Vec3 &a = points[from], &b = points[to];
      if (std::abs(a.z() - kCastBottom) < 0.01 && std::abs(b.z() - kCastBottom) < 0.01) {
        ++onBottom;
        // Taking only the start of each edge is enough, since on a closed rim each vertex starts
        // one.
        low = low.cwiseMin(a);
        high = high.cwiseMax(a);
      } else {
        onTheArch += std::min(a.z(), b.z()) > kCastBottom + 15;
      }
    }
    EXPECT_GT(onBottom, 100) << "the rim of the bottom";
    EXPECT_GT((high - low).head<2>().minCoeff(), 40) << "as wide as the arch";
    // No open edge may lie in between, on the sides of the base.
    EXPECT_EQ(onBottom + onTheArch, std::ssize(edges.open)) << "the holes lie on the arch";
    EXPECT_GT(onTheArch, 4 * 3) << "four holes";
    double top = -kFar, upward = 0;
    for (const Vec3& point : points) top = std::max(top, point.z());
    for (const auto& t : scan.triangles) {
      // The facet's signed area seen from above. Over a closed surface these cancel, so with the
      // bottom missing the sum is about the area of the bottom, and negative if the cast is inside
      // out.
      upward += (points[t[1]] - points[t[0]]).cross(points[t[2]] - points[t[0]]).z() / 2;
    }
    EXPECT_GT(top - kCastBottom, 28) << "the teeth stand above the base";
    EXPECT_GT(upward, 1000) << "facing outward, the bottom left open (mm²)";

    Vec3 centre = Vec3::Zero();
    for (const auto& [x, y, z] : scan.vertices) centre += Vec3(x, y, z) / std::ssize(scan.vertices);
    EXPECT_THAT(centre.norm(), testing::AllOf(testing::Gt(180.0), testing::Lt(220.0)));
    const auto& r = placement.rotation;
    // The trace of a rotation is 1 + 2 cos(angle): a trace of 1 gives acos(0), 90 degrees.
    const double turned = std::acos((r[0][0] + r[1][1] + r[2][2] - 1) / 2) * 180 / std::numbers::pi;
    EXPECT_GT(turned, 60);
    for (const Pose& other : placements) EXPECT_NE(other.rotation, placement.rotation);
    placements.push_back(placement);
  }
}

// Reads the first whole number after the colon that follows the label, so digits within the label
// do no harm. A missing label gives -1, which cannot pass for a count of 0.
int admeshFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stoi(report.substr(report.find(':', at) + 1));
}

TEST(CastFixtures, AdmeshReadsTheWrittenCastAsOnePartOfSoundFacets) {
  const test::ScratchFolder folder;
  ASSERT_EQ(test::runCommand(test::buildPath("bin/phantom").string() + " " +
                             folder.path().string() + " --cast crowns --triangles 8000 --holes 2")
                .exitCode,
            0);
  EXPECT_FALSE(std::filesystem::exists(folder / "dicom"));
  test::keepOutput(folder / "cast.stl", "CastFixtures/crowns cast.stl");
  const std::string report =
      test::runCommand("admesh --exact --normal-directions --normal-values " +
                       (folder / "cast.stl").string())
          .output;
  EXPECT_NEAR(admeshFigure(report, "Number of facets"), 8000, 1600);
  EXPECT_EQ(admeshFigure(report, "Number of parts"), 1);
  EXPECT_EQ(admeshFigure(report, "Degenerate facets"), 0);
  EXPECT_EQ(admeshFigure(report, "Facets reversed"), 0);
  // The open bottom must show up here, as facets along its rim lack a neighbour.
  EXPECT_GT(admeshFigure(report, "Facets with 1 disconnected edge"), 100);
}

}  // namespace
}  // namespace phantom
