#include <gmock/gmock.h>

#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/boolean/fine_facet_cases.h"

namespace {

using namespace test;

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

}  // namespace
