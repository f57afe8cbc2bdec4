#include <gmock/gmock.h>

#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/surface_distance.h"

namespace {

using namespace test;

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
  return meshOf(kCorners, kTriangles);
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
  return meshOf(kCorners, kTriangles);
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

// A piece of a template's oral wire, as the computation left it for the joined crowns moved far
// away: a cap 0.39 mm long whose short side rounding made 1.07 µm, and across its long side a
// corner 1.6 mm from its tip. A flip of the long side leaves needles as fine, and the side it makes
// from the tip to that corner then collapsed, moving the surface 6.8 µm, within what a change may
// move it; placed at the origin, the same short side was 0.99 µm, a needle's, and it collapsed,
// moving the surface by that. The piece is open: its rim stays.
CFlatMesh capAcrossFromAFarCorner() {
  static constexpr float kCorners[][3] = {
      {-19.8270588f, -1.85713899f, -14.5143127f}, {-19.8329315f, -1.99892831f, -14.4465704f},
      {-19.5787449f, -2.34894371f, -14.3927965f}, {-18.4847279f, -3.17394996f, -14.6072102f},
      {-18.9309673f, -3.15252447f, -14.2964497f}, {-18.6113911f, -3.2911129f, -14.4361506f},
      {-18.4796524f, -3.15707254f, -14.6222534f}, {-19.4100571f, -2.92640162f, -14.4016514f},
      {-18.9317322f, -3.15177846f, -14.2964706f}, {-19.1916122f, -2.86352229f, -14.3194141f},
      {-19.9364166f, -1.81196165f, -14.4925137f}, {-19.9504185f, -1.74591565f, -14.5194607f},
      {-19.9016018f, -1.89640749f, -14.464879f},  {-19.8998203f, -1.89885771f, -14.4643879f},
      {-19.9690838f, -1.65786946f, -14.5553827f}, {-19.7808323f, -1.53988922f, -14.7727804f},
      {-19.4944134f, -1.69012749f, -14.8689642f}, {-19.4937344f, -2.46552825f, -14.3750315f},
      {-19.5275364f, -2.42101145f, -14.3812485f}, {-18.928278f, -3.2816937f, -14.3221741f},
      {-18.8448772f, -3.24627995f, -14.296154f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},   {3, 4, 5},   {6, 0, 3},   {7, 8, 9},   {10, 0, 11}, {0, 10, 12},
      {12, 13, 0}, {0, 14, 11}, {15, 0, 16}, {15, 14, 0}, {1, 0, 13},  {0, 9, 4},
      {4, 9, 8},   {9, 0, 17},  {0, 18, 17}, {18, 0, 2},  {4, 8, 19},  {20, 4, 19},
      {8, 7, 19},  {7, 9, 17},  {3, 0, 4},   {4, 20, 5},  {16, 0, 6}};
  return meshOf(kCorners, kTriangles);
}

// A flip that helps nothing by itself goes on to a collapse only of the short side of the needles
// it leaves: the cap goes by its short side wherever rounding puts that side's length against the
// finest side's, and the surface moves by no more than that side.
TEST(TemplateAnywhere, ACapWhoseShortSideIsNearlyFineGoesByThatSide) {
  CFlatMesh mesh = capAcrossFromAFarCorner();
  const CFlatMesh given(mesh);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 1);
  EXPECT_EQ(changeFineFacets(mesh, kSide, kCorner, {}).left, 0);
  EXPECT_EQ(countFineFacets(mesh, kSide, kCorner), 0);
  EXPECT_LT(farthestVertexFrom(mesh, given), 1.1 * kSide);
  EXPECT_LT(farthestVertexFrom(given, mesh), 1.1 * kSide);
  EXPECT_EQ(judgeWithCgal(mesh).crossingPairs, 0u);
}

}  // namespace
