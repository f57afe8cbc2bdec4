#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <cmath>
#include <numeric>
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

// A mender changes a patch and asks again only there: what it is told must be what the whole census
// says, as the mesh changes from one attempt to the next.
TEST(TemplateFileChecks, ACensusAfterAChangeAgreesWithTheWholeCensus) {
  CFlatMesh mesh = test::sphereMesh({0, 0, 0}, 10, 24);
  const int first = mesh.getNumberOfVertices();
  const int firstPolygon = mesh.getNumberOfPolygons();
  mesh.appendMesh(test::sphereMesh({25, 0, 0}, 3, 12));
  std::vector<int> small(mesh.getNumberOfPolygons() - firstPolygon);
  std::iota(small.begin(), small.end(), firstPolygon);
  const auto moveSmall = [&](float x) {
    for (int v = first; v < mesh.getNumberOfVertices(); ++v) {
      Point3f p = mesh.getVertex(v);
      p[0] += x;
      mesh.setVertex(v, p);
    }
  };
  const auto expectAgreement = [](const Mesh::SolidFaults& after, const CFlatMesh& now,
                                  const char* what) {
    const Mesh::SolidFaults whole = Mesh::findSolidFaults(now);
    EXPECT_EQ(after.crossings, whole.crossings) << what;
    EXPECT_EQ(after.intersectingPairs, whole.intersectingPairs) << what;
    EXPECT_EQ(after.faultyPolygons, whole.faultyPolygons) << what;
    EXPECT_EQ(after.parts, whole.parts) << what;
    EXPECT_EQ(after.openEdges, whole.openEdges) << what;
  };
  Mesh::SolidFaults faults = Mesh::findSolidFaults(mesh);
  ASSERT_EQ(faults.intersectingPairs, 0);
  // Into the large sphere's surface, across it, and out again.
  for (const float x : {-12.f, -1.f, -3.f, 16.f}) {
    moveSmall(x);
    const Mesh::SolidFaults after = Mesh::findSolidFaultsAfter(mesh, faults, small);
    expectAgreement(after, mesh, "moved");
    faults = after;
  }
  // One corner of the small sphere pushed through it: its facets cross others that changed too.
  const Point3f corner = mesh.getVertex(first);
  mesh.setVertex(first, {25, 0, -4});
  faults = Mesh::findSolidFaultsAfter(mesh, faults, small);
  expectAgreement(faults, mesh, "pushed through");
  EXPECT_GT(faults.intersectingPairs, 0);
  mesh.setVertex(first, corner);
  moveSmall(-16);
  faults = Mesh::findSolidFaults(mesh);
  ASSERT_GT(faults.intersectingPairs, 10);
  // A dent of the large sphere that reaches into the small one.
  std::vector<int> dented;
  const int tip =
      static_cast<int>(std::ranges::min_element(mesh.vertices().subspan(0, first), {},
                                                [](const Point3f& p) { return -p[0]; }) -
                       mesh.vertices().begin());
  mesh.buildDerivedData();
  for (const int polygon : mesh.getVertexNeighbours(tip)) dented.push_back(polygon);
  mesh.setVertex(tip, {14, 0, 0});
  faults = Mesh::findSolidFaultsAfter(mesh, faults, dented);
  expectAgreement(faults, mesh, "dented");
  // Some of the small sphere's polygons taken out and put back at the end: they are renumbered.
  const std::vector<int> redone(small.begin(), small.begin() + small.size() / 2);
  std::vector<std::array<int, 3>> corners;
  for (const int polygon : redone) {
    const auto c = mesh.getPolygonVertices(polygon);
    corners.push_back({c[0], c[1], c[2]});
  }
  std::vector<int> remap;
  mesh.deletePolygons(redone, false, &remap);
  std::vector<int> added;
  for (const auto& c : corners) added.push_back(mesh.addPolygon({c[0], c[1], c[2]}));
  expectAgreement(Mesh::findSolidFaultsAfter(mesh, faults, added, remap), mesh, "renumbered");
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

// Points of floats as the meshes hold them: in a plane through a slanted normal, rounded, a few
// on a tiny triangle, far from the origin, or beside coordinates far smaller, whose differences
// doubles do not hold exactly. The orientation must be CGAL's, and the plane's filter in doubles
// must never tell a side that is not it.
TEST(TemplateFileChecks, OrientationAndThePlaneFilterAgreeWithCgal) {
  using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
  const auto cgal = [](const Point3d& p) { return Kernel::Point_3(p[0], p[1], p[2]); };
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::array<int, 3> seen{};
  int decided = 0;
  for (int trial = 0; trial < 60000; ++trial) {
    const int kind = trial % 5;
    const double origin = trial % 2 == 0 ? 0.0 : -200.0;
    const double size = kind == 1 ? 1e-6 : 10.0;
    const Vec3d normal(0.3 + 0.1 * unit(random), -0.5, 0.8);
    // In the plane through the origin point normal to `normal`, before rounding to floats.
    const auto inPlane = [&] {
      const double x = size * unit(random), y = size * unit(random);
      const double z = -(normal[0] * x + normal[1] * y) / normal[2];
      return Point3d(Point3f(Point3d(origin + x, origin + y, origin + z)));
    };
    std::array<Point3d, 4> p{inPlane(), inPlane(), inPlane(), inPlane()};
    if (kind == 2) p[3] = p[trial % 3];  // a shared corner
    if (kind == 3) p[3] = Point3d(Point3f(p[3] + 1e-5 * unit(random) * normal));
    if (kind == 4) {
      // Beside 1e-30 the differences from 200 are rounded.
      for (int k = 0; k < 4; ++k) {
        if ((trial >> k) & 1) p[k] = Point3d(1e-30 * unit(random), p[k][1], p[k][2]);
      }
    }
    // Far under and far over a unit's size, where products of three differences leave the range
    // of doubles.
    const int power = std::array{0, -340, 340}[trial / 5 % 3];
    for (Point3d& point : p)
      point = Point3d(std::ldexp(point[0], power), std::ldexp(point[1], power),
                      std::ldexp(point[2], power));
    const int expected =
        static_cast<int>(CGAL::orientation(cgal(p[0]), cgal(p[1]), cgal(p[2]), cgal(p[3])));
    ASSERT_EQ(Mesh::orient3d(p[0], p[1], p[2], p[3]), expected) << "trial " << trial;
    const int filtered = Mesh::PlaneFilter({p[0], p[1], p[2]}).sideOf(p[3]);
    if (filtered != 0) {
      ASSERT_EQ(filtered, expected) << "trial " << trial;
      ++decided;
    }
    ++seen[expected + 1];
  }
  EXPECT_GT(seen[1], 2000);  // in one plane
  EXPECT_GT(seen[0], 2000);
  EXPECT_GT(seen[2], 2000);
  EXPECT_GT(decided, 10000);
}

}  // namespace

// Triangles on a coarse grid touch, share corners and lie in one plane often; CGAL's exact
// construction of what two triangles have in common decides whether they meet beyond the corners
// or the side that they share. Far from the origin the grid is as fine as doubles there allow.
TEST(TemplateFileChecks, TrianglesMeetBeyondWhatTheyShareAsCgalFindsThem) {
  using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(0, 3);
  for (const double origin : {0.0, 200.0}) {
    const double step = origin == 0 ? 1 : std::ldexp(1.0, -44);
    const auto point = [&] {
      return Point3d(origin + step * coordinate(random), origin + step * coordinate(random),
                     origin + step * coordinate(random));
    };
    const auto cgal = [](const Point3d& p) { return Kernel::Point_3(p[0], p[1], p[2]); };
    std::array<int, 3> met{}, apart{};
    for (int trial = 0; trial < 9000; ++trial) {
      const int shared = trial % 3;
      std::array<Point3d, 3> a{point(), point(), point()}, b{point(), point(), point()};
      for (int k = 0; k < shared; ++k) b[(k + trial / 3) % 3] = a[(2 * k + trial / 7) % 3];
      std::array<int, 3> sharedIn{-1, -1, -1};
      for (int k = 0; k < 3; ++k) {
        if (const auto at = std::ranges::find(b, a[k]); at != b.end()) sharedIn[k] = at - b.begin();
      }
      const Kernel::Triangle_3 ta(cgal(a[0]), cgal(a[1]), cgal(a[2]));
      const Kernel::Triangle_3 tb(cgal(b[0]), cgal(b[1]), cgal(b[2]));
      if (ta.is_degenerate() || tb.is_degenerate() ||
          std::ranges::count(sharedIn, -1) != 3 - shared ||
          std::ranges::adjacent_find(b) != b.end() || b[0] == b[2]) {
        continue;
      }
      // What they have in common beyond what they share: more than the corner, or than the side.
      bool beyond = false;
      if (const auto common = CGAL::intersection(ta, tb)) {
        if (shared == 0) {
          beyond = true;
        } else if (boost::get<Kernel::Point_3>(&*common)) {
          beyond = shared != 1;
        } else if (boost::get<Kernel::Segment_3>(&*common)) {
          beyond = shared != 2;
        } else {
          beyond = true;
        }
      }
      ASSERT_EQ(Mesh::trianglesMeetBeyond(a, b, sharedIn), beyond)
          << "trial " << trial << " at " << origin << ", " << shared << " shared";
      if (shared == 0) {
        ASSERT_EQ(Mesh::trianglesMeet(a, b), beyond) << "trial " << trial;
      }
      // The census tells the pair apart by cheaper tests first where it can: it must agree.
      CFlatMesh pair;
      pair.addTriangle(Point3f(a[0]), Point3f(a[1]), Point3f(a[2]));
      pair.addTriangle(Point3f(b[0]), Point3f(b[1]), Point3f(b[2]));
      if (origin == 0) {
        ASSERT_EQ(Mesh::findSolidFaults(pair).intersectingPairs, beyond ? 1 : 0)
            << "trial " << trial << ", " << shared << " shared";
      }
      ++(beyond ? met : apart)[shared];
    }
    for (int shared = 0; shared < 3; ++shared) {
      EXPECT_GT(met[shared], 100) << shared << " shared at " << origin;
      EXPECT_GT(apart[shared], 100) << shared << " shared at " << origin;
    }
  }
}
