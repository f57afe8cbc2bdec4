#include <gmock/gmock.h>

#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/surface_distance.h"

namespace {

using namespace test;

// A piece of a template 0.2 mm across at the fold where the cut to the clearance meets the fitting
// side, 4 mm below the tips of the teeth, as rounding left it: four corners lie within 0.13 µm of
// each other, with needles 27 to 476 µm long and 0.06 to 0.13 µm wide among them, some of which
// cross their neighbours. A cone below closes it.
CFlatMesh knotOfCrossingNeedles() {
  static constexpr float kCorners[][3] = {
      {-1.58957565f, -14.4867573f, -12.6867571f}, {-1.58555901f, -14.4800005f, -12.689085f},
      {-1.58567178f, -14.4800005f, -12.6854038f}, {-1.58308494f, -14.4750795f, -12.6918097f},
      {-1.58000004f, -14.4700327f, -12.6933556f}, {-1.58000004f, -14.4693756f, -12.6890717f},
      {-1.61492503f, -14.5300398f, -12.670969f},  {-1.60797763f, -14.5200005f, -12.6722012f},
      {-1.6086129f, -14.5200005f, -12.662302f},   {-1.60767591f, -14.5171976f, -12.6599998f},
      {-1.60600674f, -14.5154467f, -12.6754465f}, {-1.60101938f, -14.5f, -12.6599998f},
      {-1.60542774f, -14.5145187f, -12.675704f},  {-1.60000002f, -14.5f, -12.6643257f},
      {-1.60000002f, -14.4980917f, -12.6599998f}, {-1.59646773f, -14.4997139f, -12.6770029f},
      {-1.58152592f, -14.4652281f, -12.6685505f}, {-1.58104634f, -14.46f, -12.6599998f},
      {-1.58306265f, -14.4684172f, -12.668417f},  {-1.58000004f, -14.46f, -12.6644983f},
      {-1.58000004f, -14.4579954f, -12.6599998f}, {-1.57881117f, -14.4586096f, -12.666131f},
      {-1.58000004f, -14.4565754f, -12.6535301f}, {-1.58066106f, -14.4576464f, -12.6526356f},
      {-1.59328771f, -14.494709f, -12.6817045f},  {-1.59690738f, -14.5012817f, -12.6787844f},
      {-1.60000002f, -14.5061073f, -12.6776304f}, {-1.57891524f, -14.4679604f, -12.6944046f},
      {-1.56114364f, -14.4363079f, -12.7076941f}, {-1.57572699f, -14.4628229f, -12.6958694f},
      {-1.54254758f, -14.4025984f, -12.722599f},  {-1.55467451f, -14.4245968f, -12.7128525f},
      {-1.55714309f, -14.4286451f, -12.7115974f}, {-1.56140137f, -14.4368114f, -12.7074261f},
      {-1.56068981f, -14.4355192f, -12.7080002f}, {-1.5595516f, -14.4334526f, -12.7089176f},
      {-1.54259145f, -14.4026575f, -12.722599f},  {-1.54258192f, -14.4026594f, -12.7226601f},
      {-1.54252648f, -14.4025393f, -12.7226515f}, {-1.56112075f, -14.4362621f, -12.7075405f},
      {-1.55642426f, -14.4270697f, -12.7094831f}, {-1.58751917f, -14.4830399f, -12.6830397f},
      {-1.58158267f, -14.4716234f, -12.686059f},  {-1.5779717f, -14.465271f, -12.689539f},
      {-1.59653795f, -14.5f, -12.6773863f},       {-1.59284675f, -14.4859638f, -12.6599998f},
      {-1.57801783f, -14.4525995f, -12.6540022f}, {-1.57719743f, -14.4530029f, -12.6599998f},
      {-1.59501421f, -14.485528f, -12.6461105f},  {-1.58473825f, -14.468915f, -12.6599998f},
      {-1.57921124f, -14.46f, -12.6676512f},      {-1.58000004f, -14.4617491f, -12.6678934f},
      {-1.58184397f, -14.46f, -12.6522532f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {12, 11, 10}, {13, 14, 11},
      {13, 15, 14}, {16, 17, 18}, {19, 20, 17}, {19, 21, 20}, {22, 23, 17}, {24, 25, 26},
      {0, 12, 10},  {26, 0, 24},  {3, 27, 4},   {0, 3, 1},    {28, 29, 27}, {30, 31, 32},
      {29, 28, 33}, {34, 28, 35}, {30, 36, 31}, {32, 35, 28}, {6, 10, 7},   {26, 12, 0},
      {30, 37, 36}, {38, 37, 30}, {28, 39, 33}, {34, 39, 28}, {40, 35, 32}, {31, 40, 32},
      {0, 41, 24},  {0, 2, 41},   {3, 2, 1},    {2, 3, 42},   {42, 3, 5},   {27, 5, 4},
      {5, 27, 43},  {29, 43, 27}, {10, 9, 7},   {8, 7, 9},    {11, 12, 13}, {13, 12, 26},
      {44, 26, 25}, {26, 44, 13}, {43, 42, 5},  {24, 41, 45}, {46, 47, 40}, {33, 39, 47},
      {39, 34, 35}, {29, 33, 21}, {45, 15, 24}, {48, 45, 49}, {36, 37, 40}, {2, 42, 18},
      {16, 42, 43}, {43, 29, 21}, {43, 50, 51}, {45, 41, 18}, {18, 41, 2},  {39, 35, 40},
      {38, 46, 37}, {25, 24, 44}, {37, 46, 40}, {40, 31, 36}, {40, 47, 39}, {24, 15, 44},
      {51, 16, 43}, {18, 42, 16}, {21, 50, 43}, {33, 47, 21}, {45, 18, 49}, {46, 23, 22},
      {13, 44, 15}, {14, 15, 45}, {49, 18, 17}, {17, 16, 19}, {19, 16, 51}, {19, 51, 50},
      {19, 50, 21}, {20, 21, 47}, {14, 45, 48}, {52, 49, 17}, {23, 52, 17}, {20, 22, 17},
      {46, 22, 20}, {20, 47, 46}};
  return closedByACone(kCorners, kTriangles);
}

// Every change of a crossing needle left a crossing beside it, and was refused: the knot went to
// a patch, 7 µm off the fitting side, where the same knot rounded another way went by the changes.
// The fine triangles go first, by changes that may keep a crossing that the triangles they take
// away had, and the knot goes with them.
TEST(TemplateAnywhere, AKnotOfCrossingNeedlesGoesByTheChangesOfItsFineFacets) {
  CFlatMesh mesh = knotOfCrossingNeedles();
  const CFlatMesh given(mesh);
  const Mesh::SolidFaults folded = Mesh::findSolidFaults(mesh);
  ASSERT_GT(folded.intersectingPairs, 0);
  ASSERT_EQ(folded.openEdges + folded.overfullEdges + folded.pinchedVertices, 0);
  EXPECT_TRUE(removeFoldedFacets(mesh, kSide, kCorner).isClosedSolid());
  expectCleanSolid(mesh, enclosedVolume(given), 1e-3);
  // The needles go by changes about as large as they are wide.
  EXPECT_LT(farthestVertexFrom(mesh, given), kSide);
  EXPECT_LT(farthestVertexFrom(given, mesh), kSide);
}

// A piece of a template's fitting side on a coarse scan of the joined crowns, as the cut to the
// clearance left it at the origin: a corner is the apex of a fan of needles 400-530 µm long with
// corners of 0.01-0.25 degrees there, and a corner 22 µm away is the apex of another. The same
// piece 0.3 µm away kept the apex; at the origin it went along the 22 µm side, and the surface
// there moved 8 µm.
CFlatMesh fanOfNeedles() {
  static constexpr float kCorners[][3] = {
      {16.9610176f, -10.7734375f, -9.70189667f}, {16.9449348f, -10.7610378f, -9.69275665f},
      {16.6990929f, -10.9394646f, -10.0713558f}, {16.6984272f, -10.9399996f, -10.0724535f},
      {16.6939621f, -10.943716f, -10.0799999f},  {16.6896305f, -10.9473238f, -10.0873241f},
      {16.6832809f, -10.95261f, -10.0980558f},   {17.1800003f, -10.6197319f, -9.40114689f},
      {17.1809216f, -10.619175f, -9.39999962f},  {17.179388f, -10.6199999f, -9.40177345f},
      {17.1534424f, -10.6318293f, -9.42899418f}, {17.2124996f, -10.5991793f, -9.35948944f},
      {17.212738f, -10.5995436f, -9.35957336f},  {17.2222786f, -10.6127625f, -9.36186314f},
      {16.6821384f, -10.9535246f, -10.1000004f}, {17.2345963f, -10.6249743f, -9.36129379f},
      {17.2534771f, -10.6164894f, -9.34090614f}, {16.6811371f, -10.9543247f, -10.1017017f},
      {16.6800003f, -10.9552326f, -10.1036329f}, {16.6779346f, -10.9568844f, -10.1071444f},
      {17.2310295f, -10.6214476f, -9.36144733f}, {17.2295666f, -10.6199999f, -9.36151695f},
      {16.7000008f, -10.9326763f, -10.0713768f}, {16.7002697f, -10.9307823f, -10.0713921f},
      {16.6944752f, -10.9399996f, -10.0799999f}, {16.7000008f, -10.9200001f, -10.0747194f},
      {16.6840038f, -10.9399996f, -10.1000004f}};
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},   {0, 2, 3},   {0, 4, 5},    {6, 0, 5},    {3, 4, 0},   {7, 0, 8},   {0, 7, 9},
      {10, 1, 0},  {9, 10, 0},  {0, 11, 8},   {11, 0, 12},  {0, 13, 12}, {0, 6, 14},  {15, 0, 16},
      {0, 17, 18}, {19, 16, 0}, {19, 0, 18},  {14, 17, 0},  {0, 15, 20}, {0, 21, 13}, {20, 21, 0},
      {2, 1, 22},  {1, 23, 22}, {24, 22, 25}, {22, 23, 25}, {22, 3, 2},  {22, 24, 3}, {4, 3, 24},
      {26, 5, 24}, {24, 5, 4},  {6, 5, 26}};
  return meshOf(kCorners, kTriangles);
}

// The needles go by changes that keep the surface where it was, whichever goes first: no change
// moves it by as much as the fitting sides of two placements may stand apart.
TEST(TemplateAnywhere, TheApexOfAFanOfNeedlesStaysOnTheSurface) {
  CFlatMesh mesh = fanOfNeedles();
  const CFlatMesh given(mesh);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 9);
  changeFineFacets(mesh, kSide, kCorner, {});
  EXPECT_LT(countFineFacets(mesh, kSide, kCorner), 9);
  EXPECT_LT(farthestVertexFrom(given, mesh), 0.003);
  EXPECT_LT(farthestVertexFrom(mesh, given), 0.003);
}

}  // namespace
