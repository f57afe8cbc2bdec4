#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/box_cells.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/mesh/tools/vertices_apart.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;

constexpr double kSide = 0.001;
constexpr double kCorner = 0.1 * std::numbers::pi / 180;

// A sphere of 10 mm whose sides are about 1.3 mm, with needles of sides 0.3 µm and 1.5 µm, corners
// of 0.01° and 0.07°, and caps 5 nm, 10 nm and 0.5 µm high.
CFlatMesh sphereWithFineFacets() {
  CFlatMesh mesh = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(mesh, 300, 0.0003);
  splitSide(mesh, 500, 0.0015);
  capSide(mesh, 700, 5e-6);
  capSide(mesh, 900, 5e-4);
  capSide(mesh, 1100, 1e-5);
  return mesh;
}

// The mesh scaled about the origin. By a power of two, the floats and their rounding scale alike.
CFlatMesh scaled(CFlatMesh mesh, float scale) {
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    mesh.setVertex(v, Point3f(scale * Vec3f(mesh.getVertex(v))));
  }
  return mesh;
}

// No fine facet left, the volume kept, and one closed solid without crossings by CGAL's exact test.
void expectCleanSolid(const CFlatMesh& mesh, double volume, double tolerance = 1e-6) {
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, tolerance));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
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
  expectCleanSolid(mesh, volume);
}

// What the changes put in and where the rest went tell a judge of the changes alone what a judge
// of the whole finds, the crossings of an unchanged part too.
TEST(TemplateAnywhere, TheChangedFacetsTellWhatAJudgeOfTheWholeFinds) {
  CFlatMesh mesh = sphereWithFineFacets();
  mesh.appendMesh(sphereMesh({12, 0, 0}, 3, 12));
  mesh.mergeIdenticalVertices();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(mesh);
  ASSERT_GT(before.intersectingPairs, 0);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  ASSERT_EQ(done.left, 0);
  ASSERT_EQ(done.remap.size(), static_cast<std::size_t>(before.triangles));
  ASSERT_FALSE(done.changed.empty());
  const Mesh::SolidFaults whole = Mesh::findSolidFaults(mesh);
  const Mesh::SolidFaults after =
      Mesh::findSolidFaultsAfter(mesh, before, done.changed, done.remap);
  EXPECT_EQ(after.crossings, whole.crossings);
  EXPECT_EQ(after.faultyPolygons, whole.faultyPolygons);
  EXPECT_EQ(after.parts, whole.parts);
  EXPECT_EQ(after.openEdges + after.overfullEdges + after.pinchedVertices, 0);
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

// A box whose top holds a side of 0.5 µm from a to b, both joined to a corner x 4 mm away: over the
// slit (a, b, x) between them lies a wedge 0.2 µm high of seven facets with no corner of three, so
// that the collapse of a to b would leave a side of three facets unless a side to x goes first.
CFlatMesh boxWithAShortSideThatSharesAThirdCorner() {
  CFlatMesh mesh = boxMesh({-5, -5, -10}, {5, 5, 0});
  mesh.deletePolygons(std::array{2, 3});
  // The top's corners are 4, 5, 7 and 6, anticlockwise seen from above.
  const auto at = [&mesh](double x, double y, double z = 0) {
    return mesh.addVertex(Point3f(x, y, z));
  };
  const int a = at(0, 0), b = at(0.0005, 0), x = at(0, 4);
  const int c1 = at(0.1, 0.5, 1.5e-4), c2 = at(0.2, 2.5, 1e-4), c3 = at(0.1, 2, 2e-4);
  for (const std::array<int, 3>& t : {std::array{a, b, c1},
                                      {b, c2, c1},
                                      {b, x, c2},
                                      {x, c3, c2},
                                      {x, a, c3},
                                      {a, c1, c3},
                                      {c1, c2, c3},
                                      {4, 5, b},
                                      {4, b, a},
                                      {5, x, b},
                                      {5, 7, x},
                                      {7, 6, x},
                                      {6, 4, a},
                                      {6, a, x}}) {
    mesh.addPolygon(t);
  }
  return mesh;
}

// No patch is cut out where a flip lets the short side collapse.
TEST(TemplateAnywhere, ASideToASharedThirdCornerIsFlippedAwayForTheCollapse) {
  CFlatMesh mesh = boxWithAShortSideThatSharesAThirdCorner();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
  const double volume = enclosedVolume(mesh);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(done.collapsed, 1);
  EXPECT_EQ(done.replaced, 0);
  expectCleanSolid(mesh, volume);
}

// The top of a box 500 mm from the origin, where floats are 30 nm apart, holds a needle 3.6 mm long
// on a side of 4.5 µm, fine by its corner of 0.07° alone, and across that side a cap whose tip lies
// 0.15 µm from it with four facets round it: the side collapses either way, or to its middle, only
// where the tip joins one of its ends first, for each turns a facet at the tip over.
CFlatMesh boxWithANeedleAgainstACap() {
  const Vec3d far(200, -300, 500);
  CFlatMesh mesh = boxMesh(Point3f(far + Vec3d(-5, -5, -10)), Point3f(far + Vec3d(5, 5, 0)));
  mesh.deletePolygons(std::array{2, 3});
  // The top's corners are 4, 5, 7 and 6, anticlockwise seen from above.
  const auto at = [&](double x, double y) { return mesh.addVertex(Point3f(far + Vec3d(x, y, 0))); };
  const int a = at(0, 0), b = at(0.0045, 0), tip = at(0.002, 1.5e-4), end = at(0.002, -3.6);
  const int left = at(-0.1, 0.1), right = at(0.1, 0.1);
  for (const std::array<int, 3>& t : {std::array{b, a, end},
                                      {a, b, tip},
                                      {a, tip, left},
                                      {a, left, end},
                                      {b, end, right},
                                      {b, right, tip},
                                      {tip, right, left},
                                      {end, left, 4},
                                      {end, 4, 5},
                                      {right, end, 5},
                                      {right, 5, 7},
                                      {left, right, 7},
                                      {left, 7, 6},
                                      {left, 6, 4}}) {
    mesh.addPolygon(t);
  }
  return mesh;
}

// The needle goes by collapses, without a patch cut out round it, which near the scan may come
// nearer than the clearance allows.
TEST(TemplateAnywhere, ANeedleWhoseSideACapTipBlocksCollapsesAfterTheTip) {
  CFlatMesh mesh = boxWithANeedleAgainstACap();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
  const double volume = enclosedVolume(mesh);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(done.replaced, 0);
  EXPECT_EQ(done.collapsed, 1);
  expectCleanSolid(mesh, volume);
}

// The top of a box holds a needle on a side of 5 µm whose third corner has three triangles only:
// the needle and two slivers inside a needle of 0.07° on the same side, across which lies one of
// 0.14°.
CFlatMesh boxWithANeedleInASliver() {
  CFlatMesh mesh = boxMesh(Point3f(-5, -5, -10), Point3f(5, 5, 0));
  mesh.deletePolygons(std::array{2, 3});
  // The top's corners are 4, 5, 7 and 6, anticlockwise seen from above.
  const auto at = [&](double x, double y) { return mesh.addVertex(Point3f(Vec3d(x, y, 0))); };
  const int a = at(0, 0), b = at(0.005, 0), tip = at(0.0025, 3), far = at(0.0025, 4);
  const int below = at(0.0025, -2);
  for (const std::array<int, 3>& t : {std::array{a, b, tip},
                                      {b, far, tip},
                                      {far, a, tip},
                                      {b, a, below},
                                      {4, 5, below},
                                      {4, below, a},
                                      {5, b, below},
                                      {5, 7, b},
                                      {7, far, b},
                                      {7, 6, far},
                                      {6, a, far},
                                      {6, 4, a}}) {
    mesh.addPolygon(t);
  }
  return mesh;
}

// Where the check lets a corner with three triangles give way to one but refuses the collapse that
// was to follow, as a clearance may, the corner's going is a change like any other: the mesh holds
// it, and the needle in the three triangles' place is told as left. Not counted, the mesh stayed
// as it was, with its three fine triangles, and none was told as left.
TEST(TemplateAnywhere, ACornerThatGoesBeforeARefusedCollapseIsWrittenAndCounted) {
  CFlatMesh mesh = boxWithANeedleInASliver();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 3);
  const auto oneForAny = [](std::span<const std::array<Point3f, 3>>,
                            std::span<const std::array<Point3f, 3>> after) {
    return after.size() == 1;
  };
  const FineFacets done = changeFineFacets(mesh, kSide, kCorner, oneForAny);
  EXPECT_EQ(done.left, 1);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
  EXPECT_EQ(mesh.getNumberOfPolygons(), 20);
  EXPECT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
}

// A piece of a surface closed by a cone from its open sides to a point 0.05 mm behind its middle.
template <std::size_t Corners, std::size_t Triangles>
CFlatMesh closedByACone(const float (&corners)[Corners][3], const int (&triangles)[Triangles][3]) {
  CFlatMesh mesh;
  for (const auto& [x, y, z] : corners) mesh.addVertex(Point3f(x, y, z));
  std::map<std::pair<int, int>, int> sides;
  Vec3d normal, centre;
  for (const auto& [a, b, c] : triangles) {
    mesh.addPolygon(std::array{a, b, c});
    for (const auto& side : {std::pair{a, b}, {b, c}, {c, a}}) ++sides[side];
    const Point3d p(mesh.getVertex(a)), q(mesh.getVertex(b)), r(mesh.getVertex(c));
    normal += cross(q - p, r - p);
  }
  for (const Point3f& corner : mesh.vertices()) centre += Vec3d(Point3d(corner));
  centre /= static_cast<double>(mesh.getNumberOfVertices());
  const int apex = mesh.addVertex(Point3f(Point3d(centre - 0.05 * normal.normalized())));
  for (const auto& [side, count] : sides) {
    if (!sides.contains({side.second, side.first})) {
      mesh.addPolygon(std::array{side.second, side.first, apex});
    }
  }
  return mesh;
}

// A piece of a template 0.2 mm across, as the computation left it where it cut a scan with holes:
// the two ends of a side 0.46 µm long are joined to each other's neighbours, so that neither a
// collapse nor a flip leaves the surface manifold, nor a patch of rings round them closed in one
// part. A cone below closes it.
CFlatMesh knotOfFineFacets() {
  static constexpr float kCorners[][3] = {
      {-19.4955711f, -5.11704779f, 13.1632233f}, {-19.4487724f, -5.06843138f, 13.0780611f},
      {-19.4440937f, -5.06314039f, 13.0684834f}, {-19.4930191f, -5.113029f, 13.1551991f},
      {-19.5302792f, -5.12433767f, 13.1552963f}, {-19.5216827f, -5.12249231f, 13.1571608f},
      {-19.4978104f, -5.1271081f, 13.1620283f},  {-19.4569931f, -5.08047915f, 13.0974178f},
      {-19.4498272f, -5.0724535f, 13.0828199f},  {-19.4571915f, -5.07795238f, 13.0952969f},
      {-19.4771099f, -5.10047913f, 13.1360779f}, {-19.4784012f, -5.10445452f, 13.1410303f},
      {-19.4748516f, -5.10047913f, 13.1337986f}, {-19.4423828f, -5.06411409f, 13.0676498f},
      {-19.4687729f, -5.09105015f, 13.1190081f}, {-19.4613113f, -5.0853157f, 13.1062155f},
      {-19.4628315f, -5.08433056f, 13.1068439f}, {-19.4795284f, -5.10321522f, 13.1410303f},
      {-19.4725342f, -5.09530497f, 13.1267109f}, {-19.4880428f, -5.11484766f, 13.1603003f},
      {-19.4887733f, -5.11366892f, 13.159955f},  {-19.4887733f, -5.11484051f, 13.1610308f},
      {-19.4803333f, -5.10661983f, 13.144969f},  {-19.4816761f, -5.10564327f, 13.1454258f},
      {-19.4945984f, -5.12047911f, 13.172431f},  {-19.4932098f, -5.11715269f, 13.1652479f},
      {-19.4965458f, -5.12470531f, 13.1794453f}, {-19.4933338f, -5.12047911f, 13.171134f},
      {-19.5790844f, -5.08524799f, 13.022213f},  {-19.5788631f, -5.08198833f, 13.0143232f},
      {-19.434454f, -5.0522213f, 13.0487051f},   {-19.4996758f, -5.12819195f, 13.1861868f},
      {-19.5048485f, -5.13165712f, 13.1923933f}, {-19.5793648f, -5.08876228f, 13.0304384f},
      {-19.4887733f, -5.11561537f, 13.1617756f}, {-19.4872169f, -5.11400986f, 13.158699f},
      {-19.498764f, -5.12659597f, 13.184433f},   {-19.4391327f, -5.06047487f, 13.0610304f},
      {-19.4298382f, -5.05006552f, 13.0420952f}, {-19.4599915f, -5.08111954f, 13.1010303f},
      {-19.4587669f, -5.08246517f, 13.1010303f}, {-19.4707031f, -5.09323406f, 13.122962f},
      {-19.4700165f, -5.0922451f, 13.1210308f},  {-19.4897232f, -5.11415815f, 13.1604548f},
      {-19.4404545f, -5.05902386f, 13.0610304f}, {-19.4978046f, -5.12492847f, 13.1810303f},
      {-19.4932175f, -5.11737776f, 13.1656466f}, {-19.4856415f, -5.11241055f, 13.1556396f},
      {-19.4487724f, -5.07127142f, 13.0806694f}, {-19.4684029f, -5.093256f, 13.1206598f},
      {-19.4516068f, -5.07163811f, 13.0838661f}, {-19.4314194f, -5.04880619f, 13.0425339f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 4, 5},    {6, 3, 5},    {7, 8, 9},    {10, 11, 12}, {1, 13, 2},
      {14, 15, 16}, {11, 10, 17}, {10, 12, 18}, {19, 20, 21}, {17, 22, 11}, {22, 17, 23},
      {0, 17, 10},  {18, 0, 10},  {23, 17, 0},  {0, 24, 25},  {26, 27, 24}, {28, 3, 29},
      {3, 0, 30},   {26, 31, 32}, {32, 0, 26},  {27, 26, 0},  {3, 28, 33},  {33, 4, 3},
      {21, 34, 19}, {0, 19, 34},  {20, 19, 35}, {0, 35, 19},  {0, 3, 35},   {36, 32, 31},
      {37, 38, 30}, {39, 40, 7},  {39, 7, 9},   {39, 9, 0},   {39, 15, 40}, {15, 39, 16},
      {16, 39, 0},  {18, 41, 42}, {18, 42, 0},  {14, 16, 42}, {16, 0, 42},  {43, 0, 25},
      {34, 43, 25}, {43, 34, 21}, {0, 43, 23},  {20, 23, 43}, {20, 43, 21}, {13, 44, 2},
      {0, 2, 44},   {13, 37, 44}, {0, 44, 30},  {30, 44, 37}, {45, 31, 26}, {31, 45, 36},
      {45, 0, 32},  {24, 0, 45},  {24, 45, 26}, {32, 36, 45}, {0, 46, 27},  {25, 46, 34},
      {0, 34, 46},  {27, 46, 24}, {46, 25, 24}, {22, 23, 47}, {3, 6, 47},   {23, 20, 47},
      {47, 20, 35}, {35, 3, 47},  {1, 48, 13},  {12, 49, 18}, {41, 18, 49}, {49, 42, 41},
      {49, 14, 42}, {1, 0, 50},   {50, 48, 1},  {9, 8, 50},   {9, 50, 0},   {8, 48, 50},
      {38, 51, 30}, {51, 3, 30},  {29, 3, 51}};
  return closedByACone(kCorners, kTriangles);
}

// Where no side collapses, an end of the short side moves a few micrometres away from the other.
TEST(TemplateAnywhere, AShortSideThatCannotCollapseIsStretched) {
  CFlatMesh mesh = knotOfFineFacets();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
  const double volume = enclosedVolume(mesh);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(done.stretched, 1);
  // The cone holds 0.00025 mm³; the end moves by 2 µm among facets a few micrometres across.
  expectCleanSolid(mesh, volume, 1e-5);
}

// A piece of a template 1.8 mm across where two sheets meet at a crease of 49°, as the computation
// left it near the origin: a cap there with a side of 1.05 µm and a corner of 0.05°. The flip of
// its long side leaves a needle whose side of 0.16 mm collapses best at its middle, and that lays
// a facet of the one sheet back onto the other sheet beside it, turned by less than 0.001°. A
// cone below closes it.
CFlatMesh capAtACrease() {
  static constexpr float kCorners[][3] = {
      {-3.08178043f, -27.4069729f, -34.7273788f}, {-3.08033705f, -27.4046288f, -34.7223854f},
      {-3.07944751f, -27.403183f, -34.7193069f},  {-3.07258821f, -27.3920364f, -34.6955872f},
      {-3.06024313f, -27.3719769f, -34.6528969f}, {-3.05558062f, -27.3644009f, -34.636776f},
      {-3.04633045f, -27.3506508f, -34.6126022f}, {-3.03562856f, -27.3347435f, -34.5846367f},
      {-3.03451133f, -27.3330803f, -34.5817146f}, {-3.02128434f, -27.3134193f, -34.5471535f},
      {-3.00657415f, -27.2856064f, -34.497509f},  {-2.98416758f, -27.2432423f, -34.4218903f},
      {-2.98027396f, -27.2358799f, -34.4087524f}, {-2.97977257f, -27.2349339f, -34.4070625f},
      {-2.95577836f, -27.1895657f, -34.3260841f}, {-2.95406342f, -27.1852226f, -34.318222f},
      {-2.94233227f, -27.1555176f, -34.2644463f}, {-2.93339205f, -27.1328793f, -34.2234688f},
      {-2.93319535f, -27.1323795f, -34.2225647f}, {-2.90276909f, -27.056982f, -34.0895653f},
      {-2.90183783f, -27.0540123f, -34.0847778f}, {-2.89061689f, -27.0153465f, -34.0179482f},
      {-2.83281851f, -27.3336544f, -34.6207657f}, {-2.77114654f, -26.911335f, -33.8729401f},
      {-2.70283318f, -27.481163f, -34.9882317f},  {-2.56616378f, -26.9920864f, -35.6385841f},
      {-2.54170442f, -26.955452f, -35.6258163f},  {-2.50116324f, -27.3825035f, -34.7335358f},
      {-2.4687407f, -26.8461704f, -35.5877342f},  {-2.4594965f, -26.832304f, -35.5829048f},
      {-2.40378284f, -26.7350903f, -35.5517578f}, {-2.33276415f, -27.5154247f, -35.054245f},
      {-2.25672126f, -27.3390255f, -34.6824532f}, {-2.14811802f, -27.0668335f, -34.2837143f},
      {-2.06224298f, -26.8901367f, -34.0166893f}, {-2.03077435f, -27.3953209f, -34.7908287f},
      {-1.85694158f, -26.9861546f, -34.1779823f}, {-1.82743716f, -27.1032143f, -34.4244308f},
      {-1.8020891f, -27.2707481f, -34.6599464f},  {-1.69995153f, -27.8068962f, -35.5040245f},
      {-1.69053769f, -27.8042145f, -35.5008278f}, {-1.50708413f, -27.7414722f, -35.4369507f},
      {-1.34957087f, -27.6214466f, -35.3721619f}, {-1.34832227f, -27.6204929f, -35.3716469f},
  };
  static constexpr int kTriangles[][3] = {
      {22, 18, 17}, {18, 22, 19}, {33, 20, 19}, {32, 33, 19}, {27, 32, 19}, {22, 27, 19},
      {18, 19, 29}, {29, 19, 20}, {16, 22, 17}, {26, 16, 17}, {17, 18, 26}, {15, 22, 16},
      {25, 15, 16}, {16, 26, 25}, {26, 18, 28}, {18, 29, 28}, {20, 23, 21}, {33, 23, 20},
      {29, 20, 21}, {2, 22, 3},   {24, 27, 22}, {22, 2, 1},   {0, 24, 22},  {0, 22, 1},
      {12, 11, 22}, {12, 22, 13}, {5, 22, 6},   {22, 11, 10}, {6, 22, 7},   {22, 8, 7},
      {3, 22, 4},   {22, 5, 4},   {22, 15, 14}, {22, 14, 13}, {10, 9, 22},  {8, 22, 9},
      {39, 26, 40}, {26, 39, 25}, {28, 41, 26}, {41, 40, 26}, {31, 27, 24}, {32, 27, 31},
      {21, 30, 29}, {29, 42, 28}, {29, 43, 42}, {30, 43, 29}, {35, 32, 31}, {35, 38, 32},
      {32, 37, 33}, {38, 37, 32}, {36, 34, 33}, {37, 36, 33}, {33, 34, 23},
  };
  return closedByACone(kCorners, kTriangles);
}

// The least angle by which the facets on the two sides of a side turn away from lying on each
// other, in radians.
double sharpestFold(const CFlatMesh& mesh) {
  std::map<std::pair<int, int>, Vec3d> normals;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto c = mesh.getPolygonVertices(polygon);
    const Point3d p(mesh.getVertex(c[0])), q(mesh.getVertex(c[1])), r(mesh.getVertex(c[2]));
    const Vec3d normal = cross(q - p, r - p).normalized();
    for (int k = 0; k < 3; ++k) normals[{c[k], c[(k + 1) % 3]}] = normal;
  }
  double sharpest = std::numbers::pi;
  for (const auto& [side, normal] : normals) {
    const auto other = normals.find({side.second, side.first});
    if (other == normals.end()) continue;
    sharpest = std::min(sharpest, std::acos(std::clamp(-dot(normal, other->second), -1.0, 1.0)));
  }
  return sharpest;
}

// The changes fold no facet back onto its neighbour: written where the scan lay, 256 mm along z
// from the origin, where floats are 15 nm apart, the two would cross. At a 32nd of its size, and
// with the finest side a 32nd as long, the changes that fold it keep within the 10 µm that a
// change may move the surface: the fold alone refuses them.
TEST(TemplateAnywhere, ACapAtACreaseGoesWithoutAFacetFoldedOntoItsNeighbour) {
  for (const float scale : {1.0f, 1.0f / 32}) {
    SCOPED_TRACE(scale);
    CFlatMesh mesh = scaled(capAtACrease(), scale);
    const double side = kSide * scale;
    ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
    ASSERT_GT(countFineFacets(mesh, side, kCorner), 0);
    ASSERT_GT(sharpestFold(mesh), kCorner);
    const double volume = enclosedVolume(mesh);
    const FineFacets done = removeFineFacets(mesh, side, kCorner);
    EXPECT_EQ(done.left, 0);
    EXPECT_GT(sharpestFold(mesh), kCorner);
    C3DTransformation back;
    back.translation = Vec3d(0, 0, 256 * scale);
    transformMesh(mesh, back);
    EXPECT_EQ(countFineFacets(mesh, side, kCorner), 0);
    // The needle's side of 0.16 mm goes where the piece holds 0.2 mm³.
    EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, 5e-3));
    const CgalVerdict cgal = judgeWithCgal(mesh);
    EXPECT_TRUE(cgal.closed);
    EXPECT_EQ(cgal.crossingPairs, 0u);
  }
}

// A piece of a template along a wire's lower edge, as the computation left it: a cap 20 µm long,
// whose tip lies 3 µm from one end of its long side and 22 nm off it, faces across that side a
// needle 4 mm long. A flip of the side leaves needles as fine; the new side of 4 mm from the tip to
// the needle's far corner collapsed, and cut a wedge of 0.21 mm³ off the edge. The piece is open:
// its rim stays where it is, so the volume under it shows how far the changes moved the surface.
CFlatMesh capAcrossFromALongNeedle() {
  static constexpr float kCorners[][3] = {
      {-4.67010546f, -23.1818733f, 24.6888199f}, {-4.66862869f, -22.8665352f, 24.8394508f},
      {-4.65466785f, -23.191637f, 24.6843548f},  {-4.63544321f, -23.2018318f, 24.6800365f},
      {-4.63289833f, -23.2031651f, 24.6794739f}, {-4.61847162f, -23.210804f, 24.6761436f},
      {-4.50334311f, -23.2716351f, 24.6496372f}, {-3.49029112f, -22.5974979f, 20.7478752f},
      {-3.41083169f, -22.6506443f, 20.7634659f}, {-3.35353088f, -22.6889782f, 20.7747078f},
      {-3.13175845f, -21.9649429f, 20.9493771f}, {-2.9337728f, -22.0958786f, 20.9884472f}};
  static constexpr int kTriangles[][3] = {{3, 5, 4}, {11, 8, 10}, {1, 0, 4}, {1, 4, 5},  {5, 3, 8},
                                          {0, 2, 3}, {4, 0, 3},   {5, 6, 1}, {7, 10, 8}, {7, 3, 2},
                                          {3, 7, 8}, {9, 8, 11},  {9, 5, 8}, {6, 5, 9}};
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) mesh.addVertex(Point3f(x, y, z));
  for (const auto& [a, b, c] : kTriangles) mesh.addPolygon(std::array{a, b, c});
  return mesh;
}

// The signed volume of the cones from `apex` to the facets: for two surfaces with one rim, it
// differs by the volume between them.
double volumeUnder(const CFlatMesh& mesh, const Point3d& apex = {}) {
  double volume = 0;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto c = mesh.getPolygonVertices(polygon);
    const Vec3d p = Point3d(mesh.getVertex(c[0])) - apex, q = Point3d(mesh.getVertex(c[1])) - apex,
                r = Point3d(mesh.getVertex(c[2])) - apex;
    volume += dot(p, cross(q, r)) / 6;
  }
  return volume;
}

// The fine facets go by changes that keep the surface where it was, within micrometres. At a 32nd
// of its size, with the finest side a 32nd as long, the wedge is 27 µm deep: still more than a
// change may move the surface.
TEST(TemplateAnywhere, ACapAcrossFromALongNeedleGoesWithoutCuttingTheSurface) {
  for (const float scale : {1.0f, 1.0f / 32}) {
    SCOPED_TRACE(scale);
    CFlatMesh mesh = scaled(capAcrossFromALongNeedle(), scale);
    const double side = kSide * scale;
    ASSERT_GT(countFineFacets(mesh, side, kCorner), 0);
    const double volume = volumeUnder(mesh);
    const FineFacets done = changeFineFacets(mesh, side, kCorner, {});
    EXPECT_EQ(done.left, 0);
    EXPECT_EQ(countFineFacets(mesh, side, kCorner), 0);
    EXPECT_NEAR(volumeUnder(mesh), volume, 1e-6 * scale * scale * scale);
    EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
  }
}

// A disc 1 mm high with a blade round its middle that stands 0.15 mm out, its two sheets meeting at
// 0.05°, as a template's fin: at one place the blade's edge is a rim 0.16 µm wide, two needles back
// to back across it. Every change that takes the rim out lays the two sheets onto each other there
// as they meet along the rest of the edge.
CFlatMesh bladeWithARim() {
  constexpr double kRoot = 131e-6;
  const CFlatMesh blade = revolvedMesh(
      {{0, 0}, {1, 0}, {1, 0.5}, {1.15, 0.5 + kRoot / 2}, {1, 0.5 + kRoot}, {1, 1}, {0, 1}}, 48);
  // The edge's corner on the x axis parts into one on the lower sheet and one on the upper.
  int lower = 0;
  for (int v = 0; v < blade.getNumberOfVertices(); ++v) {
    const Point3f p = blade.getVertex(v);
    if (p.x() > 1.1f && std::abs(p.y()) < 1e-6f) lower = v;
  }
  const Point3f edge = blade.getVertex(lower);
  constexpr float kRim = 0.16e-3f;
  CFlatMesh mesh;
  for (const Point3f& corner : blade.vertices()) mesh.addVertex(corner);
  mesh.setVertex(lower, edge - Vec3f(0, 0, kRim / 2));
  const int upper = mesh.addVertex(edge + Vec3f(0, 0, kRim / 2));
  std::map<std::pair<int, int>, int> sides;
  for (int polygon = 0; polygon < blade.getNumberOfPolygons(); ++polygon) {
    const auto c = blade.getPolygonVertices(polygon);
    std::array t{c[0], c[1], c[2]};
    if (std::ranges::any_of(t, [&](int v) { return blade.getVertex(v).z() > edge.z() + 1e-5f; })) {
      std::ranges::replace(t, lower, upper);
    }
    mesh.addPolygon(t);
    for (int k = 0; k < 3; ++k) ++sides[{t[k], t[(k + 1) % 3]}];
  }
  // The two needles fill the gap between the parted corners and their neighbours on the edge.
  for (const auto& [side, count] : sides) {
    if (sides.contains({side.second, side.first})) continue;
    if (side.second == lower && side.first != upper) {
      mesh.addPolygon(std::array{lower, side.first, upper});
    }
    if (side.first == lower && side.second != upper) {
      mesh.addPolygon(std::array{side.second, lower, upper});
    }
  }
  return mesh;
}

// A scan just beside the rim lets no corner move further than 1 µm.
bool movesNoCornerFar(std::span<const std::array<Point3f, 3>> was,
                      std::span<const std::array<Point3f, 3>> will) {
  return std::ranges::all_of(will, [&](const std::array<Point3f, 3>& triangle) {
    return std::ranges::all_of(triangle, [&](const Point3f& corner) {
      return std::ranges::any_of(was, [&](const std::array<Point3f, 3>& before) {
        return std::ranges::any_of(before, [&](const Point3f& other) {
          return (Point3d(corner) - Point3d(other)).length() < kSide;
        });
      });
    });
  });
}

// A piece of a template along its buccal wire, as the computation left it: a cap 0.53 mm long,
// its tip 0.43 µm off its long side, and across that side a sliver whose far corner, 1.2 µm from
// the tip, is joined to it, so that the two fold onto each other. The side cannot flip, nor the
// tip snap onto it: both would give the tip a second side to that corner. Left so, the template
// was refused as the program's fault.
CFlatMesh foldOfTwoSlivers() {
  static constexpr float kCorners[][3] = {
      {0.232014f, -20.7578678f, 7.10279512f},    {0.312969685f, -20.2787361f, 7.30476379f},
      {0.311583996f, -20.2895031f, 7.30034113f}, {0.313521862f, -20.3020763f, 7.29751158f},
      {0.312580496f, -20.2895031f, 7.3010478f},  {0.30985418f, -20.307703f, 7.29302931f},
      {0.313122243f, -20.2815342f, 7.30375195f}, {0.313326389f, -20.2805214f, 7.3041873f},
      {0.314716995f, -20.280901f, 7.30506706f}};
  static constexpr int kTriangles[][3] = {{0, 1, 2}, {3, 2, 4}, {0, 2, 5}, {2, 1, 6},
                                          {1, 7, 6}, {5, 2, 3}, {6, 4, 2}, {1, 0, 4},
                                          {4, 0, 3}, {7, 1, 8}, {8, 4, 6}, {8, 1, 4}};
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) mesh.addVertex(Point3f(x, y, z));
  for (const auto& [a, b, c] : kTriangles) mesh.addPolygon(std::array{a, b, c});
  return mesh;
}

// The tip moves off the side, square to the cap, by about a micrometre, and stays clear of the
// sliver: written 200 mm away, where floats are 15 nm apart, nothing is fine and nothing crosses.
TEST(TemplateAnywhere, ACapFoldedOntoASliverJoinedToItsTipGoes) {
  CFlatMesh mesh = foldOfTwoSlivers();
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
  const CFlatMesh given(mesh);
  const FineFacets done = changeFineFacets(mesh, kSide, kCorner, {});
  EXPECT_EQ(done.left, 0);
  // Each corner lies where one of the piece's lay, but the tip.
  double farthest = 0;
  for (const Point3f& corner : mesh.vertices()) {
    double nearest = 1e9;
    for (const Point3f& was : given.vertices()) {
      nearest = std::min(nearest, (Point3d(corner) - Point3d(was)).length());
    }
    farthest = std::max(farthest, nearest);
  }
  EXPECT_GT(farthest, 0);
  EXPECT_LT(farthest, 0.002);
  C3DTransformation away;
  away.translation = Vec3d(200, 0, 0);
  transformMesh(mesh, away);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
}

// Where no change that folds nothing takes a fine facet out, a change that folds the sheets as
// they fold beside it does, and the solid written 200 mm away, where floats are 15 nm apart, stays
// clean: the sheets lie 131 nm apart at the blade's root.
TEST(TemplateAnywhere, TheRimOfAFinAsSharpAsItsEdgeGoes) {
  CFlatMesh mesh = bladeWithARim();
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
  const double fold = sharpestFold(mesh);
  ASSERT_LT(fold, kCorner);
  const double volume = enclosedVolume(mesh);
  const FineFacets done = changeFineFacets(mesh, kSide, kCorner, movesNoCornerFar);
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(done.collapsed, 1);
  EXPECT_NEAR(sharpestFold(mesh), fold, 1e-6);
  C3DTransformation back;
  back.translation = Vec3d(200, 0, 0);
  transformMesh(mesh, back);
  // Rounding 200 mm away moves the disc's surface of 13 mm² by up to 8 nm.
  expectCleanSolid(mesh, volume, 1e-4);
}

// A piece of a template at the rim of a fin, as the computation left it with the scan 200 mm from
// the origin: the rim's two ends lie 0.16 µm apart, two needles back to back across them, and both
// are joined to a third corner 2 µm away, the three bounding no facet where the fin is pinched at
// its root. No side there collapses with the surface manifold, and an end moved along the side or
// off the surface crosses the fin's other sheet. The triangles round the two ends, turned inside
// out where asked; the piece is open, so that its rim stays where it is.
CFlatMesh rimOfAPinchedFin(bool insideOut) {
  static constexpr float kCorners[][3] = {
      {-0.510147929f, -27.1322231f, 21.7384319f}, {-0.461830884f, -27.3327541f, 21.8492718f},
      {-0.45852223f, -27.3230877f, 21.8466225f},  {-0.451465905f, -27.3014832f, 21.8405418f},
      {-0.453310043f, -27.307085f, 21.8421116f},  {-0.467184424f, -27.3482723f, 21.8535023f},
      {-0.462692082f, -27.3354034f, 21.8500195f}, {-0.445260614f, -27.2855072f, 21.8365173f},
      {-0.47252509f, -27.3630543f, 21.8574181f},  {-0.456276715f, -27.3163109f, 21.8447304f},
      {-0.457553804f, -27.3200836f, 21.8457718f}, {-0.462301612f, -27.3342133f, 21.8496857f},
      {-0.439122766f, -27.2722759f, 21.8333931f}, {-0.437897325f, -27.2684975f, 21.8325939f},
      {-0.510040104f, -27.1321507f, 21.738533f},  {-0.354924321f, -27.0342312f, 21.769743f},
      {-0.409719735f, -27.0116062f, 21.7603531f}, {-0.521621764f, -27.0862026f, 21.6561947f},
      {-0.479395747f, -27.0957699f, 21.7457809f}, {-0.457207054f, -27.2185898f, 21.8477364f},
      {-0.518028378f, -27.2250118f, 21.8479652f}, {-0.435443372f, -27.2615833f, 21.8307285f},
      {-0.510554612f, -27.133707f, 21.7397099f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 0, 4},    {0, 5, 6},    {7, 0, 3},    {5, 0, 8},    {9, 0, 10},
      {0, 2, 10},   {0, 9, 4},    {0, 6, 11},   {11, 1, 0},   {0, 7, 12},   {12, 13, 0},
      {14, 15, 16}, {17, 14, 16}, {18, 19, 14}, {19, 0, 14},  {18, 14, 20}, {13, 21, 0},
      {0, 21, 14},  {21, 15, 14}, {19, 22, 0},  {17, 22, 14}, {14, 22, 20}, {8, 0, 22}};
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) mesh.addVertex(Point3f(x, y, z));
  for (const auto& [a, b, c] : kTriangles) {
    mesh.addPolygon(insideOut ? std::array{a, c, b} : std::array{a, b, c});
  }
  return mesh;
}

// The rim goes by one end moving along the fin's edge, by a few shortest sides: the surface stays
// where it was, and the pinch stays as it is where the scan lies at the origin.
TEST(TemplateAnywhere, TheRimOfAFinPinchedAtItsRootGoesAlongTheFinsEdge) {
  // Inside out, the other end is tried first, and the first way it moves crosses the other sheet.
  for (const bool insideOut : {false, true}) {
    SCOPED_TRACE(insideOut ? "inside out" : "as it lies");
    CFlatMesh mesh = rimOfAPinchedFin(insideOut);
    ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
    const CFlatMesh given(mesh);
    const double volume = volumeUnder(mesh);
    const FineFacets done = changeFineFacets(mesh, kSide, kCorner, {});
    EXPECT_EQ(done.left, 0);
    EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
    double farthest = 0;
    for (const Point3f& corner : mesh.vertices()) {
      double nearest = std::numeric_limits<double>::max();
      for (const Point3f& was : given.vertices()) {
        nearest = std::min(nearest, (Point3d(corner) - Point3d(was)).length());
      }
      farthest = std::max(farthest, nearest);
    }
    EXPECT_LE(farthest, 4 * kSide);
    EXPECT_NEAR(volumeUnder(mesh), volume, 1e-6);
    EXPECT_EQ(Mesh::findSolidFaults(mesh).intersectingPairs, 0);
  }
}

// A piece of a template near the origin, as the computation left it where the file lies 192 mm
// along y: a strip of needles 0.2 to 1 µm wide and 1 to 1.5 mm long between long facets. The
// piece is open; its fine triangles lie away from its rim.
CFlatMesh stripOfNeedles() {
  static constexpr float kCorners[][3] = {
      {-19.7169342f, 5.22820187f, 18.635376f},  {-19.5576019f, 5.57572317f, 18.5412407f},
      {-19.7302189f, 5.65928698f, 18.3533363f}, {-19.8068047f, 5.36974096f, 18.4886131f},
      {-19.8071804f, 5.37280989f, 18.4864273f}, {-19.4359207f, 5.37153721f, 18.7904167f},
      {-19.7493877f, 4.74326658f, 19.0010872f}, {-19.7908726f, 5.14683819f, 18.6492233f},
      {-19.7886181f, 5.10500383f, 18.6804886f}, {-19.7948513f, 5.22073889f, 18.5939922f},
      {-19.7948589f, 5.22088146f, 18.5938854f}, {-19.7907276f, 4.95974874f, 18.7950172f},
      {-19.7906818f, 4.96289015f, 18.7925224f}, {-19.8003731f, 5.31700897f, 18.5261574f},
      {-19.7217617f, 5.38086653f, 17.4459553f}, {-19.800354f, 5.31686068f, 18.5262642f},
      {-19.6980438f, 5.17861414f, 17.4356995f}, {-19.7886105f, 5.10485649f, 18.6805992f},
      {-19.7247944f, 5.39723682f, 17.4467049f}, {-19.7248859f, 5.39773083f, 17.4467278f},
      {-18.2366161f, 5.62587833f, 17.5685177f}, {-19.7081718f, 5.26497793f, 17.4400787f},
      {-19.7081909f, 5.26515198f, 17.4400883f}, {-18.2079563f, 5.42765331f, 17.5588589f},
      {-19.6957436f, 5.13172865f, 17.4330883f}, {-19.6957645f, 5.13214302f, 17.4331112f},
      {-18.1919174f, 5.2280612f, 17.5482006f},  {-19.6890182f, 4.99466133f, 17.425457f},
      {-19.6890697f, 4.99571705f, 17.4255142f}, {-18.1886101f, 5.02350426f, 17.5363216f},
      {-19.7217941f, 5.38104248f, 17.4459648f}, {-19.8067551f, 5.36933136f, 18.488905f},
      {-19.6980648f, 5.17879534f, 17.4357071f}, {-19.7937584f, 5.20044184f, 18.6091614f},
      {-19.6879044f, 4.97195101f, 17.4241924f}, {-18.1988316f, 4.81472445f, 17.5232067f},
      {-19.790741f, 4.95893478f, 18.7956638f},  {-19.7891159f, 5.06722212f, 18.7096863f},
      {-19.7891216f, 5.06688833f, 18.7099514f}, {-19.7970676f, 5.26188469f, 18.5632401f},
      {-19.8051205f, 5.35592985f, 18.4984455f}, {-19.7886925f, 5.0954299f, 18.6872902f},
      {-19.7911053f, 5.15118074f, 18.6459789f}, {-19.7910023f, 4.94149256f, 18.8095112f},
      {-19.7918167f, 4.8872757f, 18.8525562f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 0, 4},    {0, 5, 1},    {6, 5, 0},    {0, 7, 8},    {9, 0, 10},
      {11, 0, 12},  {13, 14, 15}, {8, 16, 17},  {18, 19, 20}, {21, 22, 23}, {24, 25, 26},
      {27, 28, 29}, {30, 18, 23}, {22, 14, 23}, {14, 30, 23}, {30, 31, 18}, {3, 18, 31},
      {23, 18, 20}, {32, 21, 26}, {25, 16, 26}, {16, 32, 26}, {9, 32, 33},  {10, 21, 9},
      {22, 15, 14}, {26, 21, 23}, {34, 27, 35}, {34, 36, 27}, {11, 27, 36}, {37, 24, 38},
      {25, 17, 16}, {28, 38, 24}, {28, 24, 29}, {29, 24, 26}, {35, 27, 29}, {0, 3, 31},
      {39, 0, 15},  {13, 0, 40},  {40, 0, 31},  {0, 13, 15},  {14, 13, 30}, {13, 40, 30},
      {18, 3, 19},  {19, 3, 4},   {0, 2, 4},    {0, 17, 41},  {8, 17, 0},   {16, 8, 32},
      {32, 8, 7},   {25, 37, 41}, {7, 0, 42},   {0, 33, 42},  {32, 9, 21},  {0, 9, 33},
      {0, 39, 10},  {21, 10, 22}, {0, 11, 36},  {43, 6, 0},   {43, 44, 6},  {36, 43, 0},
      {44, 43, 34}, {34, 43, 36}, {27, 11, 28}, {28, 12, 38}, {28, 11, 12}, {0, 41, 37},
      {37, 38, 0},  {24, 37, 25}};
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) mesh.addVertex(Point3f(x, y, z));
  for (const auto& [a, b, c] : kTriangles) mesh.addPolygon(std::array{a, b, c});
  return mesh;
}

// Where a fine facet is left that no change takes out, 43 mm away, the changes run again with folds
// let in; the strip's needles still go without a fold, which rounding into the file makes cross
// (a fold let in there made 5 pairs of crossing facets).
TEST(TemplateAnywhere, FacetsFoldOnlyNearAFineFacetThatNoChangeTakesOut) {
  CFlatMesh mesh = stripOfNeedles();
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 24);
  ASSERT_GT(sharpestFold(mesh), kCorner);
  // A needle with no neighbour: nothing can change it.
  const int a = mesh.addVertex(Point3f(23.2f, 2, 21)),
            b = mesh.addVertex(Point3f(23.2f, 2.0005f, 21)),
            c = mesh.addVertex(Point3f(23.3f, 2, 21));
  mesh.addPolygon(std::array{a, b, c});
  const FineFacets done = changeFineFacets(mesh, kSide, kCorner, {});
  EXPECT_EQ(done.left, 1);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
  EXPECT_GT(sharpestFold(mesh), kCorner);
  C3DTransformation back;
  back.translation = Vec3d(0, 192, 0);
  transformMesh(mesh, back);
  EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
}

// A piece of a template 200 mm from the origin, as rounding to the file's floats left it: at the
// tip of a flap whose two sheets lie back to back, 0.13 µm apart, a cap 131 µm long whose least
// corner rounding made 0.0994°. Only the collapse of its short side takes it out, and that trims
// the flap's tip by 17 µm. The piece is open: its rim stays. `scale` makes it as many times larger
// about the tip, the flap as many times thicker, with the same corners.
CFlatMesh capAtTheTipOfAFlap(double scale = 1) {
  static constexpr double kCorners[][3] = {
      {-18.9687939, -13.3115101, 221.49704},  {-18.8895054, -13.381608, 221.49147},
      {-18.8516407, -13.2887688, 221.560822}, {-18.8461609, -13.3230553, 221.543549},
      {-18.8448906, -13.2919741, 221.56192},  {-18.8421154, -13.2936907, 221.562149},
      {-18.8357773, -13.3221884, 221.541504}, {-18.8261242, -13.2956724, 221.567963}};
  static constexpr int kTriangles[][3] = {{6, 0, 3}, {1, 6, 3}, {3, 0, 2}, {1, 5, 2}, {3, 5, 7},
                                          {1, 3, 7}, {5, 1, 7}, {2, 5, 4}, {3, 2, 4}, {4, 5, 3}};
  const Vec3d tip(kCorners[7][0], kCorners[7][1], kCorners[7][2]);
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) {
    mesh.addVertex(Point3f(Point3d(tip + scale * (Vec3d(x, y, z) - tip))));
  }
  for (const auto& [a, b, c] : kTriangles) mesh.addPolygon(std::array{a, b, c});
  return mesh;
}

// A flap thinner than the shortest side loses its tip where that is what takes a fine facet out:
// the surface moves there by more than a change may move a solid's, but what goes holds no
// material. A flap 20 times larger, 2.6 µm thick, keeps its tip and the fine facet.
TEST(TemplateAnywhere, TheTipOfAFlapGoesOnlyWhereTheFlapIsThinnerThanTheShortestSide) {
  for (const double scale : {1.0, 20.0}) {
    SCOPED_TRACE(scale);
    CFlatMesh mesh = capAtTheTipOfAFlap(scale);
    ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
    // Measured from beside the piece, where doubles hold its cones to 1e-16 mm³.
    const Point3d apex(mesh.getVertex(0));
    const double volume = volumeUnder(mesh, apex);
    const FineFacets done = changeFineFacets(mesh, kSide, kCorner, movesNoCornerFar);
    EXPECT_EQ(done.left, scale == 1 ? 0 : 1);
    EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), done.left);
    // The tip held 290 µm² of the flap, 0.1 µm thick.
    EXPECT_NEAR(volumeUnder(mesh, apex), volume, 3e-8);
    EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
  }
}

// A piece of a template at a crease, as the computation cut 30 mm along the arch left it with the
// scan as given: two caps 0.43 mm long, their corners nearly on one line, lie along the crease. The
// piece is open: its rim stays.
CFlatMesh capsAlongACrease() {
  static constexpr float kCorners[][3] = {
      {-14.3262634f, -28.2315254f, 21.5314045f}, {-14.1971798f, -28.2843971f, 21.6389332f},
      {-14.4100332f, -28.3688068f, 21.5644932f}, {-14.5430393f, -28.126215f, 21.4195175f},
      {-14.1109056f, -27.8786507f, 21.4463615f}, {-13.7790852f, -28.0145359f, 21.722765f},
      {-14.0085268f, -28.3616467f, 21.7960758f}, {-13.997736f, -28.3660736f, 21.8050671f},
      {-14.0743103f, -28.4564095f, 21.8142414f}};
  static constexpr int kTriangles[][3] = {{0, 1, 2}, {2, 3, 0}, {0, 4, 5}, {4, 0, 3}, {6, 1, 0},
                                          {5, 7, 0}, {7, 6, 0}, {8, 2, 1}, {1, 6, 8}};
  CFlatMesh mesh;
  for (const auto& [x, y, z] : kCorners) mesh.addVertex(Point3f(x, y, z));
  for (const auto& [a, b, c] : kTriangles) mesh.addPolygon(std::array{a, b, c});
  return mesh;
}

// A cap faces whichever way rounding left its nearly collinear corners, so it makes no fin with a
// neighbour that faces back onto it: the caps go without the crease losing the 5e-4 mm³, 15 µm
// deep, that trimming it as a fin's edge cut.
TEST(TemplateAnywhere, CapsAlongACreaseGoWithoutTrimmingItAsAFin) {
  CFlatMesh mesh = capsAlongACrease();
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 2);
  const Point3d apex(mesh.getVertex(3));
  const double volume = volumeUnder(mesh, apex);
  const FineFacets done = changeFineFacets(mesh, kSide, kCorner, {});
  EXPECT_EQ(done.left, 0);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_NEAR(volumeUnder(mesh, apex), volume, 1e-6);
  EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
}

// Turned and moved to where floats lie 30 nm apart.
C3DTransformation turnedFarAway() {
  C3DTransformation motion;
  motion.setAxisAngleRotation(Vec3d(3, -1, 2), -61 * std::numbers::pi / 180);
  motion.translation = Vec3d(500, -300, -400);
  return motion;
}

// A disc 1 mm high with a blade round its middle that stands 5 µm out and is 50 nm thick at its
// root: no facet is fine, but turned and written 500 mm away, where floats are 30 nm apart, the
// blade's two sheets cross.
CFlatMesh bladeWrittenFarAway() {
  CFlatMesh mesh =
      revolvedMesh({{0, 0}, {1, 0}, {1, 0.5}, {1.005, 0.500025}, {1, 0.50005}, {1, 1}, {0, 1}}, 96);
  mesh.removeUnusedVertices();
  transformMesh(mesh, turnedFarAway());
  return mesh;
}

TEST(TemplateAnywhere, FacetsThatRoundingFoldedGoAndTheSolidStaysWhole) {
  CFlatMesh mesh = bladeWrittenFarAway();
  const Mesh::SolidFaults folded = Mesh::findSolidFaults(mesh);
  ASSERT_GT(folded.intersectingPairs, 0);
  ASSERT_EQ(folded.openEdges + folded.overfullEdges + folded.pinchedVertices, 0);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  const double volume = enclosedVolume(mesh);
  EXPECT_TRUE(removeFoldedFacets(mesh, kSide, kCorner).isClosedSolid());
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  // The surface moves by no more than the blade stands out: a few of its roots go to its edge.
  EXPECT_THAT(mesh, IsClosedSolidOfVolume(volume, 1e-4 * volume));
  const CgalVerdict cgal = judgeWithCgal(mesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

TEST(TemplateAnywhere, AFoldStaysWhereTheCheckRefusesTheChange) {
  CFlatMesh mesh = bladeWrittenFarAway();
  const int crossings = Mesh::findSolidFaults(mesh).intersectingPairs;
  const int polygons = mesh.getNumberOfPolygons();
  const Mesh::SolidFaults faults =
      removeFoldedFacets(mesh, kSide, kCorner,
                         [](std::span<const std::array<Point3f, 3>>,
                            std::span<const std::array<Point3f, 3>>) { return false; });
  EXPECT_EQ(faults.intersectingPairs, crossings);
  EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
}

// Two balls whose poles lie 5 nm apart at the origin: turned and moved 500 mm away, where floats
// are 30 nm apart, the poles round to one place, which a reader welds into a vertex where the
// surface touches itself.
TEST(TemplateAnywhere, VerticesThatRoundingWouldWeldAreKeptApart) {
  CFlatMesh balls = sphereMesh({0, 0, 0}, 1, 12);
  const CFlatMesh upper = sphereMesh({0, 0, 2.000005f}, 1, 12);
  balls.appendMesh(upper);
  const C3DTransformation motion = turnedFarAway();
  CFlatMesh welded(balls);
  transformMesh(welded, motion);
  ASSERT_GT(Mesh::findSolidFaults(welded).pinchedVertices, 0);
  const double volume = enclosedVolume(balls);
  EXPECT_EQ(transformMeshKeepingVerticesApart(balls, motion), 1);
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(balls);
  EXPECT_TRUE(faults.isClosedSolids());
  EXPECT_EQ(faults.parts, 2);
  EXPECT_NEAR(enclosedVolume(balls), volume, 1e-6 * volume);
  const CgalVerdict cgal = judgeWithCgal(balls);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

// A needle whose short side is 2 nm at the origin: turned and moved 500 mm away, where floats are
// 30 nm apart, its ends round to one place, and its facets would have no area.
TEST(TemplateAnywhere, ASideThatRoundingWouldCloseIsKeptOpen) {
  CFlatMesh sphere = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(sphere, 300, 2e-6);
  const C3DTransformation motion = turnedFarAway();
  CFlatMesh closed(sphere);
  transformMesh(closed, motion);
  ASSERT_GT(Mesh::findSolidFaults(closed).degenerateFacets, 0);
  const double volume = enclosedVolume(sphere);
  EXPECT_EQ(transformMeshKeepingVerticesApart(sphere, motion), 1);
  EXPECT_THAT(sphere, IsClosedSolidOfVolume(volume, 1e-6));
  EXPECT_EQ(Mesh::findSolidFaults(sphere).degenerateFacets, 0);
  const CgalVerdict cgal = judgeWithCgal(sphere);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

// The triangles that the changes add are found again by their boxes: small ones, slivers across
// many fine cells and a few across many coarse ones, by boxes of all those sizes, as a search of
// every box finds them.
TEST(TemplateAnywhere, TheAddedTrianglesAreFoundByTheirBoxesAsASearchOfAllFindsThem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-20, 20), small(0, 0.3f), sliver(0, 5), wide(0, 40);
  const auto boxOf = [&](std::uniform_real_distribution<float>& size) {
    const Point3f low(place(random), place(random), place(random));
    return Box3f(low, low + Vec3f(size(random), small(random), size(random)));
  };
  BoxCells cells;
  std::vector<Box3f> boxes;
  for (int item = 0; item < 3000; ++item) {
    boxes.push_back(boxOf(item % 50 == 0 ? wide : item % 3 == 0 ? sliver : small));
    cells.add(boxes.back(), item);
  }
  for (int search = 0; search < 600; ++search) {
    const Box3f box = boxOf(search % 3 == 0 ? small : search % 3 == 1 ? sliver : wide);
    std::vector<int> found = cells.meeting(box);
    std::ranges::sort(found);
    std::vector<int> all;
    for (int item = 0; item < std::ssize(boxes); ++item) {
      if (box.intersects(boxes[item])) all.push_back(item);
    }
    ASSERT_EQ(found, all) << "search " << search;
  }
}

// The least corner measured at the corners that face the shortest sides is the least of all three,
// bit for bit: for triangles of every shape, needles and caps down to a few nanometres, corners
// on a line, repeated corners, and 200 mm from the origin, where floats are 15 nm apart.
TEST(TemplateAnywhere, TheLeastCornerFacesTheShortestSide) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-9, 1);
  const auto offset = [&] {
    return Vec3f(unit(random), unit(random), unit(random)) *
           static_cast<float>(std::pow(10.0, exponent(random)));
  };
  int checked = 0;
  for (const Vec3f& at : {Vec3f(0, 0, 0), Vec3f(3, -7, 12), Vec3f(0, 0, -200)}) {
    for (int triangle = 0; triangle < 20000; ++triangle) {
      const Point3f a = Point3f(at) + offset();
      Point3f b = a + offset(), c = a + offset();
      // Needles and caps: the third corner near a side, or two corners nearly at one place.
      if (triangle % 4 == 1) c = a + 0.5f * (b - a) + 1e-4f * offset();
      if (triangle % 4 == 2) c = b + 1e-5f * offset();
      if (triangle % 50 == 3) c = a + 0.25f * (b - a);
      if (triangle % 50 == 4) c = b;
      const double least = shapeOf(a, b, c).leastAngle();
      for (const auto& [p, q, r] : {std::array{a, b, c}, {b, c, a}, {c, a, b}, {a, c, b}}) {
        ASSERT_EQ(leastAngleOf(p, q, r), least) << triangle;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 240000);
}

// Among 30,000 triangles of a strip, those with a side under 1 µm or a corner under 0.1° are found
// in their order wherever they lie, and counted.
TEST(TemplateAnywhere, FineFacetsAreFoundInTheirOrderAmongMany) {
  CFlatMesh strip;
  std::vector<int> fine;
  for (int k = 0; k < 30000; ++k) {
    const float x = 0.01f * static_cast<float>(k % 100), z = 0.1f * static_cast<float>(k / 100);
    Point3f c(x, 1, z);
    if (k % 4001 == 7) c = Point3f(x + 0.0005f, 0, z + 0.0001f);  // a side of 0.5 µm
    if (k % 5003 == 11) c = Point3f(x + 0.005f, 0.000005f, z);    // two corners of 0.06°
    if (k % 4001 == 7 || k % 5003 == 11) fine.push_back(k);
    strip.addTriangle(Point3f(x, 0, z), Point3f(x + 0.01f, 0, z), c);
  }
  ASSERT_EQ(fine.size(), 14u);
  EXPECT_EQ(findFineFacets(strip, kSide, kCorner), fine);
  EXPECT_EQ(countFineFacets(strip, kSide, kCorner), 14);
}

}  // namespace
