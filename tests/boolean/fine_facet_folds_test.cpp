#include <gmock/gmock.h>

#include <limits>

#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/vtk_clearance.h"

namespace {

using namespace test;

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
  return meshOf(kCorners, kTriangles);
}

// The tip moves off the side, square to the cap, by about a micrometre, and stays clear of the
// sliver: written 200 mm away, where floats are 15 nm apart, nothing is fine and nothing crosses.
TEST(TemplateAnywhere, ACapFoldedOntoASliverJoinedToItsTipGoes) {
  CFlatMesh mesh = foldOfTwoSlivers();
  const CFlatMesh given = changedWithNoneLeft(mesh, 1);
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

// A piece of a template's fitting side as the removal of its fine facets left it part way, on an
// upper cast at the origin: a strip of needles along a seam has collapsed into three corners
// 1-3 µm apart (15, 16, 17), and a fourth 5.5 µm from them (18) is the tip of a cap 3.4 mm long
// to a corner far off (20). The same design 0.3 µm away collapsed the strip into the tip itself.
CFlatMesh capLeftByAStrip() {
  static constexpr float kCorners[][3] = {
      {-11.7956562f, -10.9889278f, -15.883791f},  {-11.743515f, -10.96591f, -15.8599997f},
      {-11.7385311f, -10.9637432f, -15.8573599f}, {-11.7253151f, -10.9579687f, -15.850852f},
      {-11.7200003f, -10.9568186f, -15.8635244f}, {-11.7200003f, -10.9556856f, -15.847929f},
      {-11.7197466f, -10.9562101f, -15.8429356f}, {-11.7196112f, -10.9572983f, -15.8340673f},
      {-11.7196074f, -10.9565229f, -15.8400002f}, {-11.7190285f, -10.9662304f, -15.8853159f},
      {-11.7189636f, -10.9727526f, -15.8999996f}, {-11.7189007f, -10.9814577f, -15.9195814f},
      {-11.7188368f, -10.9800005f, -15.9163532f}, {-11.647995f, -10.9188242f, -15.3446121f},
      {-11.5269957f, -10.8771839f, -15.7081232f}, {-11.5061398f, -10.8568096f, -15.7841778f},
      {-11.5055647f, -10.8567543f, -15.7857609f}, {-11.5050831f, -10.8570461f, -15.7867451f},
      {-11.503933f, -10.8577404f, -15.7890911f},  {-11.408021f, -10.9157066f, -15.984868f},
      {-10.5320473f, -10.2820129f, -18.9538174f}};
  static constexpr int kTriangles[][3] = {
      {9, 10, 18}, {18, 17, 9},  {10, 12, 18}, {18, 11, 19}, {12, 11, 18}, {18, 19, 20},
      {5, 3, 15},  {6, 5, 15},   {3, 2, 15},   {2, 1, 15},   {1, 0, 15},   {15, 0, 4},
      {4, 16, 15}, {20, 13, 15}, {15, 16, 17}, {20, 15, 18}, {15, 17, 18}, {7, 8, 15},
      {8, 6, 15},  {7, 15, 14},  {13, 14, 15}};
  return meshOf(kCorners, kTriangles);
}

// Lifting the cap's tip off its long side until no corner of it is fine would move the tip
// 8.6 µm square to the surface, farther than the fit of one placement may stand from another's.
// The cap goes by changes along the surface instead: no corner stands off the piece as it was by
// more than a lift of a short cap, measured by VTK.
TEST(TemplateAnywhere, ALongCapThatAStripLeftGoesAlongTheSurface) {
  CFlatMesh mesh = capLeftByAStrip();
  const CFlatMesh given = changedWithNoneLeft(mesh, 1);
  EXPECT_LT(fittingSideApart(mesh, *cellLocatorOf(given), given).first, 0.002);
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
  return meshOf(kCorners, kTriangles);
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

}  // namespace
