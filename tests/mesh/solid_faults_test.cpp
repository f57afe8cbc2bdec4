#include <gtest/gtest.h>

#include <random>

#include "kernel/mesh/geometry/exact_predicates.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;

CFlatMesh twoBoxes(const Point3f& secondLow, const Point3f& secondHigh) {
  CFlatMesh mesh = boxMesh({0, 0, 0}, {1, 1, 1});
  mesh.appendMesh(boxMesh(secondLow, secondHigh));
  return mesh;
}

struct Counts {
  int open, misoriented, parts, pinched, degenerate, intersecting;
};

Counts countsOf(const Mesh::SolidFaults& f) {
  return {f.openEdges,       f.misorientedEdges, f.parts,
          f.pinchedVertices, f.degenerateFacets, f.intersectingPairs};
}

void expectCounts(const CFlatMesh& mesh, Counts want, const char* what) {
  const Counts got = countsOf(Mesh::findSolidFaults(mesh));
  EXPECT_EQ(got.open, want.open) << what;
  EXPECT_EQ(got.misoriented, want.misoriented) << what;
  EXPECT_EQ(got.parts, want.parts) << what;
  EXPECT_EQ(got.pinched, want.pinched) << what;
  EXPECT_EQ(got.degenerate, want.degenerate) << what;
  EXPECT_EQ(got.intersecting, want.intersecting) << what;
}

TEST(TemplateFileChecks, EachFaultOfASolidIsCounted) {
  const CFlatMesh box = boxMesh({0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(Mesh::findSolidFaults(box).isClosedSolid());
  expectCounts(box, {0, 0, 1, 0, 0, 0}, "a box");

  CFlatMesh open = box;
  open.deletePolygons(std::vector{0});
  expectCounts(open, {3, 0, 1, 0, 0, 0}, "a box less a triangle");

  CFlatMesh turned = box;
  turned.flipPolygon(0);
  expectCounts(turned, {0, 3, 1, 0, 0, 0}, "a box with a triangle turned");

  // Corners at one place are one vertex, as a reader of the file welds them.
  expectCounts(twoBoxes({1, 1, 1}, {2, 2, 2}), {0, 0, 2, 1, 0, 0}, "boxes on one corner");
  expectCounts(twoBoxes({2, 0, 0}, {3, 1, 1}), {0, 0, 2, 0, 0, 0}, "boxes apart");
  // Boxes on one face: each triangle of the shared face meets the two across, and its neighbours
  // on the face's edges touch the other box's triangles along them.
  EXPECT_GT(Mesh::findSolidFaults(twoBoxes({1, 0, 0}, {2, 1, 1})).intersectingPairs, 0);
  EXPECT_GT(Mesh::findSolidFaults(twoBoxes({0.5f, 0.5f, 0.5f}, {2, 2, 2})).intersectingPairs, 0);

  CFlatMesh sliver = box;
  sliver.addTriangle({0, 0, 5}, {1, 1, 5}, {2, 2, 5});
  EXPECT_EQ(Mesh::findSolidFaults(sliver).degenerateFacets, 1);
}

TEST(TemplateFileChecks, TrianglesThatOnlyTouchMeetAndThoseAUlpApartDoNot) {
  const std::array<Point3d, 3> floor{Point3d(0, 0, 0), Point3d(4, 0, 0), Point3d(0, 4, 0)};
  const auto tent = [](double tip) {
    return std::array<Point3d, 3>{Point3d(1, 1, tip), Point3d(1, 2, 1), Point3d(2, 1, 1)};
  };
  EXPECT_TRUE(Mesh::trianglesMeet(floor, tent(0)));
  EXPECT_TRUE(Mesh::trianglesMeet(floor, tent(-1e-300)));
  EXPECT_FALSE(Mesh::trianglesMeet(floor, tent(1e-300)));
  EXPECT_FALSE(Mesh::trianglesMeet(floor, tent(std::nextafter(0.0, 1.0))));

  // Two triangles on one side, in one plane: folded onto each other they cross, spread they do not.
  CFlatMesh folded;
  folded.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  folded.addTriangle({1, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0});
  EXPECT_EQ(Mesh::findSolidFaults(folded).intersectingPairs, 1);
  CFlatMesh spread;
  spread.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  spread.addTriangle({1, 0, 0}, {0, 0, 0}, {0.5f, -0.5f, 0});
  EXPECT_EQ(Mesh::findSolidFaults(spread).intersectingPairs, 0);
}

// Points on a grid of 2^-20 mm make the volume an integer that __int128 holds exactly.
TEST(TemplateFileChecks, OrientationIsExactForPointsNearlyInAPlane) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> coordinate(-(1 << 22), 1 << 22);
  const auto grid = [&] {
    return std::array<std::int64_t, 3>{coordinate(random), coordinate(random), coordinate(random)};
  };
  const auto point = [](const std::array<std::int64_t, 3>& g) {
    return Point3d(std::ldexp(double(g[0]), -20), std::ldexp(double(g[1]), -20),
                   std::ldexp(double(g[2]), -20));
  };
  int flat = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const auto a = grid(), b = grid(), c = grid();
    // A point on the line through a and b, nudged by at most a step: nearly in the plane.
    auto d = a;
    const int t = trial % 7 - 3;
    for (int i = 0; i < 3; ++i)
      d[i] = a[i] + t * (b[i] - a[i]) + (trial % 3 == 0 ? 0 : trial % 5 - 2) * (i == trial % 3);
    __int128 u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = b[i] - a[i];
      v[i] = c[i] - a[i];
      w[i] = d[i] - a[i];
    }
    const __int128 volume = u[0] * (v[1] * w[2] - v[2] * w[1]) +
                            u[1] * (v[2] * w[0] - v[0] * w[2]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
    const int expected = (volume > 0) - (volume < 0);
    flat += expected == 0;
    ASSERT_EQ(Mesh::orient3d(point(a), point(b), point(c), point(d)), expected) << trial;
  }
  EXPECT_GT(flat, 1000);
}

}  // namespace
