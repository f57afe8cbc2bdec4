#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;

constexpr double kSide = 0.001;
constexpr double kCorner = 0.1 * std::numbers::pi / 180;

// The corners of the polygon, `first` first.
std::array<int, 3> turnedTo(const CFlatMesh& mesh, int polygon, int first) {
  const auto c = mesh.getPolygonVertices(polygon);
  const int at = static_cast<int>(std::ranges::find(c, first) - c.begin());
  return {c[at], c[(at + 1) % 3], c[(at + 2) % 3]};
}

// The side from a to b of the polygon split at `fraction` of its length: needles on both sides.
void splitSide(CFlatMesh& mesh, int polygon, double fraction) {
  const auto [a, b, x] = turnedTo(mesh, polygon, mesh.getPolygonVertices(polygon)[0]);
  const int other = mesh.findPolygonWithSide(b, a);
  const auto [b2, a2, y] = turnedTo(mesh, other, b);
  const Vec3d from(Point3d(mesh.getVertex(a))), to(Point3d(mesh.getVertex(b)));
  const int p = mesh.addVertex(Point3f(from + fraction * (to - from)));
  const int polygons[] = {polygon, other};
  mesh.deletePolygons(polygons);
  for (const std::array<int, 3>& t : {std::array{a, p, x}, {p, b, x}, {b, p, y}, {p, a, y}}) {
    mesh.addPolygon(t);
  }
}

// A corner put into the polygon `height` from the middle of its side from a to b: a cap there.
void capSide(CFlatMesh& mesh, int polygon, double height) {
  const auto [a, b, c] = turnedTo(mesh, polygon, mesh.getPolygonVertices(polygon)[0]);
  const Vec3d pa(Point3d(mesh.getVertex(a))), pb(Point3d(mesh.getVertex(b))),
      pc(Point3d(mesh.getVertex(c)));
  const Vec3d middle = 0.5 * (pa + pb);
  const int v = mesh.addVertex(Point3f(middle + height * (pc - middle).normalized()));
  mesh.deletePolygons(std::array{polygon});
  for (const std::array<int, 3>& t : {std::array{a, b, v}, {b, c, v}, {c, a, v}}) {
    mesh.addPolygon(t);
  }
}

// A sphere of 10 mm whose sides are about 1.3 mm, with needles of sides 0.3 µm and 1.5 µm, corners
// of 0.01° and 0.07°, and caps 5 nm, 10 nm and 0.5 µm high.
CFlatMesh sphereWithFineFacets() {
  CFlatMesh mesh = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(mesh, 300, 0.0003 / 1.3);
  splitSide(mesh, 500, 0.0015 / 1.3);
  capSide(mesh, 700, 5e-6);
  capSide(mesh, 900, 5e-4);
  capSide(mesh, 1100, 1e-5);
  return mesh;
}

TEST(TemplateAnywhere, FineFacetsGoAndTheSolidStaysWhole) {
  CFlatMesh mesh = sphereWithFineFacets();
  const double volume = enclosedVolume(mesh);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 7);
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_GT(done.collapsed, 0);
  EXPECT_GT(done.flipped, 0);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, 1e-6));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

TEST(TemplateAnywhere, AFineFacetStaysWhereTheCheckRefusesTheChange) {
  CFlatMesh mesh = sphereWithFineFacets();
  const int fine = countFineFacets(mesh, kSide, kCorner);
  const int polygons = mesh.getNumberOfPolygons();
  int asked = 0;
  const FineFacets done = removeFineFacets(
      mesh, kSide, kCorner,
      [&asked](std::span<const std::array<Point3f, 3>>, std::span<const std::array<Point3f, 3>>) {
        ++asked;
        return false;
      });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(done.collapsed + done.flipped + done.replaced, 0);
  EXPECT_EQ(done.left, fine);
  EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
}

}  // namespace
