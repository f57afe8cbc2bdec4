#include <gmock/gmock.h>

#include <algorithm>

#include "guide/compute/element_geometry.h"
#include "guide/compute/template_file.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/surface_distance.h"

namespace {

using namespace test;

// The pairs of facets of `mesh` that cross, where that is its only fault; -1 where it has others.
int crossingPairsAlone(const CFlatMesh& mesh) {
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(mesh);
  return faults.openEdges + faults.overfullEdges + faults.pinchedVertices == 0
             ? faults.intersectingPairs
             : -1;
}

// How far apart two surfaces lie at their vertices, farthest either way.
double apart(const CFlatMesh& a, const CFlatMesh& b) {
  return std::max(farthestVertexFrom(a, b), farthestVertexFrom(b, a));
}

// A piece 0.7 mm across of an arch's tube parts as united where they meet, 0.08 to 0.15 mm from
// the model scan, as rounding left them in one placement of a cast: four pairs of facets cross. A
// cone behind closes it. The relax that took the crossings out drew a corner 9.6 µm off the
// surface, and the fitting side of the template kept it.
CFlatMesh crossingTubeParts() {
  static constexpr float kCorners[][3] = {
      {18.4823856f, -11.1852093f, -6.81639528f}, {18.4100914f, -11.1185656f, -7.03062057f},
      {18.4051132f, -11.116518f, -7.02716064f},  {18.5796337f, -11.2598343f, -6.81491137f},
      {18.5431614f, -11.2195854f, -6.84759903f}, {18.5559082f, -11.2526789f, -6.78631163f},
      {18.6077213f, -11.2683067f, -6.84876251f}, {18.5735474f, -11.2367735f, -6.86320066f},
      {18.582798f, -11.2607889f, -6.81872606f},  {18.4746876f, -11.1353445f, -7.25662231f},
      {18.4392109f, -11.1129332f, -7.26128197f}, {18.449131f, -11.1220779f, -7.23188734f},
      {18.6358089f, -11.2767792f, -6.88261557f}, {18.6039352f, -11.2539616f, -6.8788023f},
      {18.6096897f, -11.2689009f, -6.85113621f}, {18.502285f, -11.1496706f, -7.28332996f},
      {18.4695969f, -11.1301212f, -7.2768836f},  {18.4760036f, -11.1360283f, -7.25789595f},
      {18.4999847f, -11.1473103f, -7.29248571f}, {18.4927883f, -11.1456757f, -7.30830288f},
      {18.4804535f, -11.1396303f, -7.30943298f}, {18.7081871f, -11.2488689f, -7.20168161f},
      {18.3942776f, -11.0918283f, -7.11393738f}, {18.470747f, -11.1592779f, -6.99924946f},
      {18.524929f, -11.1614189f, -7.30529261f},  {18.5028801f, -11.1499796f, -7.28390551f},
      {18.7931385f, -11.3898506f, -6.78756857f}, {18.7938442f, -11.3899603f, -6.78842926f},
      {18.7939034f, -11.3896646f, -6.78909826f}, {18.7411423f, -11.2694397f, -7.21164942f},
      {18.7364273f, -11.2697144f, -7.19405842f}, {18.7368851f, -11.2678194f, -7.22907066f},
      {18.3729191f, -11.0926332f, -7.08106661f}, {18.5890465f, -11.2386866f, -6.9380517f},
      {18.5828609f, -11.2345333f, -6.94125271f}, {18.6365814f, -11.2770128f, -6.88354683f},
      {18.7609482f, -11.3690929f, -6.77913046f}, {18.6539536f, -11.2822533f, -6.90448284f},
      {18.6284809f, -11.2651548f, -6.9176569f},  {18.6260529f, -11.263525f, -6.91891241f},
      {18.551548f, -11.2513638f, -6.78105497f},  {18.5747662f, -11.2291002f, -6.94543934f},
      {18.4313126f, -11.1328096f, -7.01964474f}, {18.4964752f, -11.176548f, -6.98594189f},
      {18.5101795f, -11.1857462f, -6.97885418f}, {18.549614f, -11.2122173f, -6.95844793f},
      {18.4532833f, -11.1475563f, -7.00828123f}, {18.539669f, -11.2055416f, -6.96359444f},
      {18.5127735f, -11.2023973f, -6.83199739f}, {18.3953762f, -11.0941734f, -7.17988014f},
      {18.3918953f, -11.0923672f, -7.1765132f},  {18.4441433f, -11.1194887f, -7.22706223f},
      {18.4222527f, -11.1081257f, -7.2058835f},  {18.4194946f, -11.1066933f, -7.20321417f},
      {18.4470921f, -11.1210203f, -7.22991514f}, {18.6343231f, -11.2711496f, -6.89440441f},
      {18.4943676f, -11.14645f, -7.3081584f},    {18.6909809f, -11.2951508f, -6.94105482f},
      {18.7281914f, -11.3250923f, -6.89867258f}, {18.750021f, -11.3113766f, -6.98040915f},
      {18.6903305f, -11.2861156f, -6.97080326f}, {18.7339592f, -11.2695246f, -7.1779542f},
      {18.7073956f, -11.2453899f, -7.37110281f}, {18.6479511f, -11.2205095f, -7.35924196f},
      {18.6528225f, -11.2249355f, -7.32381916f}, {18.8081894f, -11.3382359f, -6.99034643f},
      {18.7525043f, -11.3458242f, -6.8669939f},  {18.7920513f, -11.2961893f, -7.18881035f},
      {18.7653656f, -11.2719421f, -7.3828578f},  {18.7410393f, -11.2700691f, -7.22414446f},
      {18.7249889f, -11.2613754f, -7.24317408f}, {18.8647823f, -11.3665972f, -7.00058651f},
      {18.8125629f, -11.3989115f, -6.79057693f}, {18.848587f, -11.3244019f, -7.19975471f},
      {18.9197559f, -11.3963623f, -7.0111022f},  {18.9035206f, -11.3540611f, -7.21076536f},
      {18.973074f, -11.4274321f, -7.0218668f},   {18.9568157f, -11.3850689f, -7.22182131f},
      {18.7938957f, -11.3899689f, -6.78849411f}, {18.7686863f, -11.3628521f, -6.83708954f},
      {18.7936764f, -11.3891478f, -6.79091406f}, {18.7945538f, -11.39007f, -6.78929472f},
      {18.7938328f, -11.3893127f, -6.79062414f}, {18.7422218f, -11.2719011f, -7.20300007f},
      {18.7415829f, -11.2716599f, -7.20201397f}, {18.7573338f, -11.3509045f, -6.8580718f},
      {18.7494564f, -11.2746296f, -7.21416426f}, {18.7325649f, -11.2682571f, -7.188097f},
      {18.7489796f, -11.3418188f, -6.87498999f}, {18.7196522f, -11.2749939f, -7.10986042f},
      {18.7264996f, -11.2663927f, -7.17660904f}, {18.6864624f, -11.2760363f, -7.01837873f},
      {18.6946259f, -11.2453756f, -7.28728628f}, {18.6939697f, -11.2450304f, -7.28823948f},
      {18.7387295f, -11.2688179f, -7.22688389f}, {18.6832142f, -11.2393627f, -7.30386639f},
      {18.6742706f, -11.2799273f, -6.96837473f}, {18.6848679f, -11.2895803f, -6.95105124f},
      {18.622633f, -11.2108955f, -7.35427141f},  {18.6435032f, -11.220602f, -7.33321905f},
  };
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {15, 16, 17},
      {18, 19, 20}, {21, 22, 23}, {21, 24, 25}, {26, 27, 28}, {29, 21, 30}, {21, 29, 31},
      {2, 22, 32},  {33, 21, 34}, {35, 36, 37}, {36, 6, 8},   {38, 21, 39}, {36, 12, 14},
      {21, 33, 39}, {40, 36, 5},  {36, 3, 5},   {3, 36, 8},   {14, 6, 36},  {21, 41, 34},
      {12, 36, 35}, {21, 38, 37}, {42, 22, 1},  {43, 44, 21}, {21, 45, 41}, {23, 22, 46},
      {21, 44, 47}, {21, 23, 43}, {22, 2, 1},   {22, 42, 46}, {47, 45, 21}, {46, 42, 0},
      {0, 48, 46},  {22, 49, 50}, {22, 51, 52}, {53, 49, 22}, {52, 53, 22}, {1, 0, 42},
      {5, 4, 40},   {4, 48, 40},  {43, 23, 48}, {48, 4, 43},  {46, 48, 23}, {8, 7, 3},
      {7, 4, 3},    {11, 10, 54}, {47, 44, 4},  {4, 7, 47},   {21, 17, 9},  {11, 22, 21},
      {21, 25, 15}, {22, 11, 54}, {51, 22, 54}, {9, 11, 21},  {15, 17, 21}, {51, 54, 10},
      {43, 4, 44},  {14, 13, 6},  {13, 7, 6},   {17, 16, 9},  {7, 13, 34},  {45, 7, 41},
      {7, 34, 41},  {16, 10, 9},  {47, 7, 45},  {35, 55, 12}, {55, 13, 12}, {25, 18, 15},
      {39, 33, 13}, {13, 55, 39}, {18, 16, 15}, {34, 13, 33}, {20, 16, 18}, {37, 55, 35},
      {38, 55, 37}, {24, 18, 25}, {39, 55, 38}, {56, 18, 24}, {18, 56, 19}, {57, 58, 59},
      {60, 59, 61}, {62, 63, 64}, {65, 59, 66}, {59, 65, 67}, {67, 61, 59}, {67, 68, 69},
      {68, 62, 70}, {71, 65, 72}, {65, 71, 73}, {73, 67, 65}, {71, 74, 75}, {75, 73, 71},
      {74, 76, 77}, {77, 75, 74}, {28, 27, 78}, {72, 65, 79}, {79, 80, 72}, {72, 81, 78},
      {72, 78, 27}, {27, 26, 72}, {72, 80, 82}, {82, 81, 72}, {28, 36, 26}, {83, 29, 84},
      {36, 28, 80}, {85, 36, 79}, {36, 80, 79}, {65, 66, 85}, {65, 85, 79}, {67, 83, 84},
      {30, 61, 84}, {84, 61, 67}, {69, 86, 67}, {83, 67, 86}, {30, 21, 87}, {29, 30, 84},
      {66, 36, 85}, {36, 66, 88}, {21, 89, 90}, {21, 90, 87}, {59, 58, 88}, {59, 88, 66},
      {60, 61, 89}, {89, 61, 90}, {91, 60, 89}, {92, 62, 93}, {61, 87, 90}, {62, 92, 70},
      {68, 70, 31}, {68, 94, 69}, {31, 94, 68}, {87, 61, 30}, {21, 31, 70}, {92, 21, 70},
      {21, 92, 93}, {93, 95, 21}, {62, 64, 95}, {62, 95, 93}, {81, 28, 78}, {82, 28, 81},
      {86, 29, 83}, {80, 28, 82}, {94, 29, 69}, {29, 86, 69}, {31, 29, 94}, {37, 96, 91},
      {37, 36, 88}, {91, 21, 37}, {88, 58, 37}, {96, 37, 97}, {37, 58, 57}, {97, 37, 57},
      {89, 21, 91}, {57, 60, 97}, {60, 96, 97}, {60, 91, 96}, {59, 60, 57}, {21, 95, 64},
      {98, 24, 99}, {24, 21, 64}, {64, 99, 24}, {64, 63, 99}, {63, 98, 99},
  };
  return closedByACone(kCorners, kTriangles);
}

// The facets of the model scan under it.
CFlatMesh scanUnderTheTubeParts() {
  static constexpr float kCorners[][3] = {
      {18.242363f, -10.5106936f, -6.92244577f},  {18.5757446f, -10.9896765f, -7.00041628f},
      {18.4008198f, -10.975028f, -6.4281435f},   {18.6562653f, -11.265687f, -6.23611498f},
      {18.7773056f, -11.328537f, -6.67717552f},  {18.9644222f, -11.5367613f, -6.26654577f},
      {19.0902615f, -11.6108541f, -6.82995558f}, {18.549675f, -10.4794712f, -7.38247776f},
      {18.7570038f, -10.8977032f, -7.43094635f}, {18.8827381f, -11.2865067f, -7.2038455f},
      {19.1484985f, -11.5165939f, -7.42135f},    {18.9605846f, -11.0254955f, -7.60861635f},
  };
  static constexpr int kTriangles[][3] = {
      {0, 1, 2}, {3, 2, 4}, {4, 2, 1}, {4, 5, 3},  {6, 5, 4},  {0, 7, 1},   {7, 8, 1},
      {1, 8, 9}, {1, 9, 4}, {9, 6, 4}, {10, 6, 9}, {8, 11, 9}, {11, 10, 9},
  };
  return meshOf(kCorners, kTriangles);
}

// Near the scan the element's mending keeps to the surface that it replaces as the template's own
// does: these folds go by the changes of their fine facets, within the bound of a patch.
TEST(TemplateSolid, AnElementsPatchKeepsToItsSurfaceWhereTheTemplateFitsTheScan) {
  const CFlatMesh given = crossingTubeParts();
  ASSERT_EQ(crossingPairsAlone(given), 4);

  const CFlatMesh scan = scanUnderTheTubeParts();
  CFlatMesh nearTheFit(given);
  const Mesh::SolidFaults left = mendUnitedElement(nearTheFit, &scan);
  EXPECT_EQ(left.openEdges + left.overfullEdges, 0);
  EXPECT_LT(apart(nearTheFit, given), kMostOffTheFit);

  CFlatMesh alone(given);
  EXPECT_TRUE(mendUnitedElement(alone, nullptr).isClosedSolid());
}

// A piece 0.5 mm across of a wire's tube and its first foot as united, away from the scan, as
// rounding left them in one placement of a cast: a cap whose corner lies 66 nm from its long side
// folds over its neighbour, and six pairs of facets cross. In the other placements no pair
// crossed; in the whole wire the patch that closed it, four rings round it, lay 130 µm off, and in
// this piece none closes it.
CFlatMesh foldedCapOfAWiresUnion() {
  static constexpr float kCorners[][3] = {
      {-17.4595604f, 12.0423613f, -17.6660824f}, {-17.5058784f, 11.9941711f, -17.7387848f},
      {-17.4780293f, 12.0657377f, -17.6601181f}, {-17.5127201f, 12.3036242f, -17.4915829f},
      {-17.4711399f, 12.2693319f, -17.5017681f}, {-17.6872978f, 12.105545f, -17.7340469f},
      {-17.7254677f, 12.1424208f, -17.7201996f}, {-17.4305038f, 12.234086f, -17.5107193f},
      {-17.6498222f, 12.0679064f, -17.7463951f}, {-17.6814098f, 12.0758266f, -17.7493896f},
      {-17.6768951f, 12.0490618f, -17.7633934f}, {-17.3908615f, 12.1979628f, -17.5184498f},
      {-17.6130848f, 12.0295811f, -17.757246f},  {-17.6475945f, 12.0055599f, -17.7789135f},
      {-17.6738052f, 12.0444736f, -17.7650299f}, {-17.601326f, 12.0385723f, -17.7445507f},
      {-17.5771351f, 11.9906425f, -17.7666168f}, {-17.5990772f, 11.9753695f, -17.7803936f},
      {-17.3147316f, 12.1233845f, -17.5302868f}, {-17.4453716f, 12.0243959f, -17.6706715f},
      {-17.2783203f, 12.085083f, -17.5344276f},  {-17.4042854f, 11.9896383f, -17.6697865f},
      {-17.5696335f, 11.9963264f, -17.7585564f}, {-17.5596046f, 11.9764576f, -17.7667503f},
      {-17.5707226f, 11.9977789f, -17.7580757f}, {-17.702177f, 12.0909414f, -17.745779f},
      {-17.3522568f, 12.1610365f, -17.5249653f}, {-17.4822311f, 12.0741463f, -17.6562252f},
      {-17.5094032f, 12.0660276f, -17.6763802f}, {-17.6416111f, 12.0018387f, -17.7790947f},
      {-17.5531654f, 11.9637041f, -17.7720089f}, {-17.5786495f, 11.9701786f, -17.7766628f},
      {-17.5941944f, 11.9741287f, -17.7795029f}, {-17.3550415f, 11.9613552f, -17.6577492f},
      {-17.3790016f, 11.9751139f, -17.6636086f}, {-17.7051601f, 12.093112f, -17.7452621f},
      {-17.4410133f, 12.0207081f, -17.6705761f}, {-17.4224434f, 12.0050011f, -17.6701775f},
  };
  static constexpr int kTriangles[][3] = {
      {0, 1, 2},    {3, 4, 5},    {5, 6, 3},    {4, 7, 8},    {8, 5, 4},    {9, 8, 10},
      {7, 11, 12},  {12, 8, 7},   {12, 13, 14}, {12, 11, 15}, {12, 16, 17}, {18, 19, 0},
      {18, 20, 21}, {22, 1, 23},  {15, 1, 24},  {1, 22, 24},  {5, 8, 9},    {9, 25, 5},
      {14, 8, 12},  {8, 14, 10},  {22, 16, 24}, {11, 26, 27}, {27, 26, 2},  {11, 27, 28},
      {16, 12, 24}, {15, 11, 28}, {24, 12, 15}, {12, 17, 29}, {12, 29, 13}, {2, 26, 0},
      {23, 16, 22}, {30, 16, 23}, {31, 16, 30}, {32, 16, 31}, {16, 32, 17}, {23, 1, 30},
      {20, 33, 34}, {20, 34, 21}, {27, 1, 28},  {1, 15, 28},  {5, 25, 35},  {1, 0, 19},
      {1, 27, 2},   {36, 1, 19},  {0, 26, 18},  {36, 18, 37}, {19, 18, 36}, {1, 21, 34},
      {1, 36, 37},  {37, 21, 1},  {33, 1, 34},  {18, 21, 37},
  };
  return closedByACone(kCorners, kTriangles);
}

// A fold of a few fine facets goes by their changes, which move the surface by less than the
// facets are fine, as the template's own folds go: a patch would lie far off what rounding decided
// in one placement alone.
TEST(TemplateSolid, AFoldOfAnElementsUnionGoesByItsFineFacetsChanges) {
  const CFlatMesh given = foldedCapOfAWiresUnion();
  ASSERT_GT(crossingPairsAlone(given), 0);

  CFlatMesh mended(given);
  EXPECT_TRUE(mendUnitedElement(mended, nullptr).isClosedSolid());
  EXPECT_LT(apart(mended, given), 0.0001);
}

// The mesh with the vertex nearest to `fold` dragged across its neighbour at the same height,
// which folds the facets about it over the others.
CFlatMesh foldedAt(CFlatMesh mesh, const Point3f& fold) {
  mesh.mergeIdenticalVertices();
  int vertex = 0;
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    if ((mesh.getVertex(v) - fold).length() < (mesh.getVertex(vertex) - fold).length()) vertex = v;
  }
  mesh.buildDerivedData();
  int neighbour = -1;
  for (const int polygon : mesh.getVertexNeighbours(vertex)) {
    for (const int corner : mesh.getPolygonVertices(polygon)) {
      if (corner != vertex && std::abs(mesh.getVertex(corner)[2] - fold[2]) < 1e-4f)
        neighbour = corner;
    }
  }
  if (neighbour < 0) return mesh;
  const Point3f across = mesh.getVertex(neighbour);
  mesh.setVertex(vertex, across + 0.6f * (across - mesh.getVertex(vertex)));
  return mesh;
}

// A scan 0.055 mm over the top of a plate or disc 3 mm high, which is its fitting side.
CFlatMesh scanOverTheTop() {
  static constexpr float kOver[][3] = {
      {-8, -8, 3.055f}, {8, -8, 3.055f}, {8, 8, 3.055f}, {-8, 8, 3.055f}};
  static constexpr int kOverTriangles[][3] = {{0, 1, 2}, {0, 2, 3}};
  return meshOf(kOver, kOverTriangles);
}

// A disc 3 mm high with a rim round its top.
CFlatMesh discWithARim() {
  return revolvedMesh({{0, 0}, {5, 0}, {5, 3}, {4.6, 3}, {3, 3}, {0, 3}}, 96);
}

// Where no change of fine facets takes a fold out, an element's patch near the scan keeps to the
// surface that it replaces or is not made: one across a rim would cut its corner, and the
// crossings are left to the template's mending, which tells of any it closes off the surface.
// Away from the scan the patch is made.
TEST(TemplateSolid, AnElementsPatchAcrossARimNearTheScanIsLeftToTheTemplate) {
  const CFlatMesh folded = foldedAt(discWithARim(), {5, 0, 3});
  ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);

  const CFlatMesh scan = scanOverTheTop();
  CFlatMesh nearTheFit(folded);
  EXPECT_GT(mendUnitedElement(nearTheFit, &scan).intersectingPairs, 0);
  EXPECT_EQ(nearTheFit.getNumberOfPolygons(), folded.getNumberOfPolygons());
  EXPECT_LT(farthestVertexFrom(folded, nearTheFit), kMostOffTheFit);

  CFlatMesh alone(folded);
  EXPECT_TRUE(mendUnitedElement(alone, nullptr).isClosedSolid());
}

// A mucosal plate's fitting side lies 0.055 mm from the scan, and what its own mending closes no
// later mending sees. A fold on the sphere's curve is closed on the surface; one across the rim
// of a plate that the scan lies over, closed from its rim, cuts the corner and lies 0.1 mm or more
// off the surface it replaces: it is told of where it lies, for the template to be refused there.
TEST(TemplateSolid, AMucosalPlatesPatchKeepsToItsFittingSideOrIsToldOf) {
  struct Plate {
    const char* name;
    CFlatMesh mesh;
    CFlatMesh scan;
    Point3f fold;
    bool onTheSurface;
  };
  const std::vector<Plate> plates{
      {"on a curve",
       sphereMesh({0, 0, 0}, 5, 64),
       sphereMesh({0, 0, 0}, 5.055, 64),
       {5, 0, 0},
       true},
      {"across a rim", discWithARim(), scanOverTheTop(), {5, 0, 3}, false}};
  for (const Plate& p : plates) {
    SCOPED_TRACE(p.name);
    const CFlatMesh folded = foldedAt(p.mesh, p.fold);
    ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);
    CFlatMesh plate(folded);
    std::vector<FillOff> off;
    EXPECT_TRUE(mendMucosaPlate(plate, 4, {}, p.scan, off).isClosedSolid());
    EXPECT_EQ(off.empty(), p.onTheSurface);
    for (const FillOff& fill : off) {
      EXPECT_LT((fill.at - Point3d(p.fold)).length(), 1.5);
      EXPECT_GT(fill.off, kMostOffTheFit);
    }
    if (p.onTheSurface) {
      EXPECT_LT(farthestVertexFrom(plate, folded), kMostOffTheFit);
    }
    // Unbounded, as the plates were mended, the patch is kept where it lies and no one knows.
    CFlatMesh unbounded(folded);
    EXPECT_TRUE(mendSolidFaults(unbounded, 4).isClosedSolid());
    if (!p.onTheSurface) {
      EXPECT_GT(farthestVertexFrom(p.mesh, unbounded), kMostOffTheFit);
    }
  }
}

}  // namespace
