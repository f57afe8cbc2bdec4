#include <gmock/gmock.h>

#include <algorithm>

#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/geometry/triangle.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/boolean/fine_facet_strip.h"

namespace {

using namespace test;

CFlatMesh strip() {
  CFlatMesh mesh;
  for (const auto& p : kStripPoints) mesh.addVertex(Point3f(p[0], p[1], p[2]));
  for (const auto& t : kStripTriangles) mesh.addPolygon({t[0], t[1], t[2]});
  return mesh;
}

// How far the vertices of one mesh lie from the triangles of the other at most.
double farthestFrom(const CFlatMesh& mesh, const CFlatMesh& surface) {
  double farthest = 0;
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    const Point3d at(mesh.getVertex(v));
    double nearest = 1e9;
    for (int polygon = 0; polygon < surface.getNumberOfPolygons(); ++polygon) {
      const auto c = surface.getTriangleCorners(polygon);
      nearest = std::min(
          nearest,
          (at - closestOnTriangle(at, Point3d(c[0]), Point3d(c[1]), Point3d(c[2]))).length());
    }
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

// The needle can neither collapse, its ends sharing a third corner, nor flip away from that
// corner, and its neighbours are caps only a little wider than the least corner: taken at their
// measure alone, the needle stayed, and the template was refused as the program's fault. The
// corner beside it goes with the corner of three triangles beyond it, and the triangles near it
// that are fine by a few times the measure go with it.
TEST(TemplateAnywhere, ANeedleAmongCapsALittleWiderThanTheLeastCornerGoesWithThem) {
  CFlatMesh mesh = strip();
  const CFlatMesh given = changedWithNoneLeft(mesh, 2);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_EQ(Mesh::findSolidFaults(mesh).intersectingPairs, 0);
  // A fitting side may move by 5 µm without changing how the template seats.
  EXPECT_LT(farthestFrom(mesh, given), 0.005);
  EXPECT_LT(farthestFrom(given, mesh), 0.005);
}

// A piece of a template's fitting side at the oral wire's fold on the joined crowns, as the first
// changes of its fine facets left it: a cap 115 µm long, its tip 0.05 µm off its long side, that
// no change takes out, among triangles fine by a few times the measure. The wider changes that took
// it out collapsed a side of 6.4 µm across the fold and moved the surface 5.5 µm there, where the
// same design in another placement took the cap out otherwise.
CFlatMesh capAmongNearlyFineFacets() {
  static constexpr float kCorners[][3] = {
      {-21.5447369f, 9.49771404f, -17.3634453f}, {-21.5416412f, 9.49700069f, -17.3547478f},
      {-21.5304737f, 9.49697304f, -17.3230267f}, {-21.5301704f, 9.49689388f, -17.3220253f},
      {-21.5200005f, 9.51410389f, -17.3327942f}, {-21.5200005f, 9.51545525f, -17.3372326f},
      {-21.5147114f, 9.51481152f, -17.3199997f}, {-21.510334f, 9.51539516f, -17.3094044f},
      {-21.5098743f, 9.51902008f, -17.3199921f}, {-21.5031185f, 9.51926708f, -17.3014965f},
      {-21.4880428f, 9.51504707f, -17.2480431f}, {-21.4879837f, 9.51595879f, -17.2503929f},
      {-21.4867001f, 9.51567459f, -17.2467003f}, {-21.4844875f, 9.51577282f, -17.2399998f},
      {-21.4830379f, 9.51449299f, -17.2405128f}, {-21.4799995f, 9.51721096f, -17.2297821f},
      {-21.4799995f, 9.51753998f, -17.2317543f}, {-21.4762058f, 9.51943398f, -17.2256603f},
      {-21.4754887f, 9.51936531f, -17.2235603f}};
  static constexpr int kTriangles[][3] = {
      {3, 7, 6},    {6, 4, 3},    {10, 3, 13},  {8, 6, 7},    {8, 7, 9},    {8, 9, 1},
      {8, 4, 6},    {8, 5, 4},    {14, 13, 16}, {3, 14, 16},  {13, 15, 16}, {3, 15, 13},
      {10, 13, 12}, {12, 13, 14}, {14, 3, 12},  {16, 15, 17}, {8, 1, 0},    {8, 0, 5},
      {2, 11, 12},  {18, 3, 16},  {17, 18, 16}};
  return meshOf(kCorners, kTriangles);
}

// The cap goes, and the changes round it keep to the surface: whichever of the wider measures
// takes it out, the fitting side stays well within the 5 µm that one placement may stand from
// another.
TEST(TemplateAnywhere, TheWiderChangesRoundACapLeftKeepToTheSurface) {
  CFlatMesh mesh = capAmongNearlyFineFacets();
  const CFlatMesh given = changedWithNoneLeft(mesh, 1);
  EXPECT_LT(farthestFrom(mesh, given), 0.0025);
  EXPECT_LT(farthestFrom(given, mesh), 0.0025);
}

// Beside the cap, 0.15 mm from it on the same fitting side, a patch whose triangles are fine by a
// few times the measure, joined to the cap's strip only through coarser ones.
CFlatMesh nearlyFinePatchBesideTheCap() {
  static constexpr float kCorners[][3] = {
      {-21.4400005f, 9.59540653f, -17.3999996f}, {-21.4400005f, 9.59011555f, -17.3799992f},
      {-21.4272366f, 9.60000038f, -17.3799992f}, {-21.4530659f, 9.57999992f, -17.3799992f},
      {-21.4400005f, 9.58482552f, -17.3600006f}, {-21.4462337f, 9.57999992f, -17.3600006f},
      {-21.4200001f, 9.60000038f, -17.3637486f}, {-21.4200001f, 9.59880352f, -17.3600006f},
      {-21.4184875f, 9.60000038f, -17.3600006f}, {-21.4200001f, 9.60560322f, -17.3799992f},
      {-21.3999996f, 9.61580086f, -17.3600006f}, {-21.4400005f, 9.57999992f, -17.3417568f},
      {-21.4200001f, 9.5950222f, -17.3400002f},  {-21.4135723f, 9.60000038f, -17.3400002f},
      {-21.3999996f, 9.61050987f, -17.3400002f}, {-21.4067402f, 9.60000038f, -17.3199997f},
      {-21.4200001f, 9.58973217f, -17.3199997f}, {-21.3999996f, 9.60521889f, -17.3199997f},
      {-21.4393997f, 9.57999992f, -17.3400002f}, {-21.460001f, 9.57992077f, -17.3999996f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},   {3, 4, 1},    {3, 5, 4},    {1, 6, 2},    {1, 7, 6},
      {1, 4, 7},   {6, 7, 8},    {2, 6, 9},    {9, 8, 10},   {9, 6, 8},
      {5, 11, 4},  {4, 12, 7},   {7, 13, 8},   {7, 12, 13},  {8, 14, 10},
      {8, 13, 14}, {12, 15, 13}, {12, 16, 15}, {13, 17, 14}, {13, 15, 17},
      {4, 18, 12}, {4, 11, 18},  {18, 16, 12}, {19, 1, 0},   {19, 3, 1}};
  return meshOf(kCorners, kTriangles);
}

bool hasTriangle(const CFlatMesh& mesh, const std::array<Point3f, 3>& corners) {
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto c = mesh.getTriangleCorners(polygon);
    for (int k = 0; k < 3; ++k) {
      if (c[k] == corners[0] && c[(k + 1) % 3] == corners[1] && c[(k + 2) % 3] == corners[2])
        return true;
    }
  }
  return false;
}

// Which placement of a design leaves the cap is rounding's. The changes that take it out there
// change what is joined to it, not every triangle as fine nearby: collapses in patches like this
// one over a few millimetres left the same design with 1.6 % fewer facets in that placement alone.
TEST(TemplateAnywhere, TheWiderChangesRoundACapLeftKeepToItsStrip) {
  CFlatMesh mesh = capAmongNearlyFineFacets();
  const CFlatMesh patch = nearlyFinePatchBesideTheCap();
  mesh.appendMesh(patch, true);
  changedWithNoneLeft(mesh, 1);
  int kept = 0;
  for (int polygon = 0; polygon < patch.getNumberOfPolygons(); ++polygon)
    kept += hasTriangle(mesh, patch.getTriangleCorners(polygon));
  EXPECT_EQ(kept, patch.getNumberOfPolygons());
}

}  // namespace
