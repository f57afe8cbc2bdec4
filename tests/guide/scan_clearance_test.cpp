#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

#include "guide/compute/clearance_cut.h"
#include "guide/compute/facet_clearance.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/scan_checks.h"
#include "guide/compute/scan_preparation.h"
#include "guide/compute/template_file.h"
#include "guide/compute/template_parts.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_clearance.h"
#include "tests/support/vtk_verdict.h"

// Scans with what real scans have and the phantom lacks: slits between crowns, undercuts, a patch
// of facets that face into the jaw, a sharp cusp and an open rim across a tooth. The template is
// judged by VTK's distance to the scan's facets, from its vertices and from points over its
// facets.

namespace {

using testing::HasSubstr;

constexpr double kLength = 8;  // Along y, the row of teeth.

using Profile = std::vector<std::array<double, 2>>;

/// The crowns seen from the side, in x and z, carried along y from 0 to `kLength`; the facets face
/// up and out.
std::shared_ptr<CFlatMesh> extruded(const Profile& profile, double step = 0.2) {
  std::vector<Point3f> points;
  std::vector<std::array<int, 3>> triangles;
  const int rows = static_cast<int>(kLength / step);
  const int n = static_cast<int>(profile.size());
  for (int j = 0; j <= rows; ++j) {
    for (const auto& [x, z] : profile) points.emplace_back(x, j * step, z);
  }
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      const int a = j * n + i, b = a + 1, c = b + n, d = a + n;
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  }
  return std::make_shared<CFlatMesh>(points, triangles);
}

void addGum(Profile& profile, double from, double to, double step = 0.25) {
  const int count = std::max(1, static_cast<int>(std::abs(to - from) / step));
  for (int k = 0; k <= count; ++k) profile.push_back({from + (to - from) * k / count, 0.0});
}

/// A crown 5 high and 5 wide whose sides stand nearly upright, from its left foot to its right.
void addCrown(Profile& profile, double left) {
  constexpr int kSteps = 80;
  for (int k = 0; k <= kSteps; ++k) {
    const double t = std::numbers::pi * (1 - double(k) / kSteps);
    const double c = std::cos(t), s = std::sin(t);
    profile.push_back(
        {left + 2.5 + 2.5 * std::copysign(std::sqrt(std::abs(c)), c), 5 * std::sqrt(std::abs(s))});
  }
}

/// Two crowns whose sides stand `gap` apart from the gum up to about half their height.
std::shared_ptr<CFlatMesh> crownsApart(double gap) {
  Profile profile;
  addGum(profile, -8, -5 - gap / 2);
  profile.pop_back();
  addCrown(profile, -5 - gap / 2);
  profile.pop_back();
  addGum(profile, -gap / 2, gap / 2, gap / 2);
  profile.pop_back();
  addCrown(profile, gap / 2);
  profile.pop_back();
  addGum(profile, 5 + gap / 2, 8);
  return extruded(profile, 0.1);
}

/// A round crown, 3 in radius about a centre 2 above the gum: below its equator it faces down.
std::shared_ptr<CFlatMesh> undercutCrown() {
  Profile profile;
  const double foot = std::sqrt(9.0 - 4.0);
  addGum(profile, -7, -foot);
  profile.pop_back();
  const double start = std::numbers::pi + std::asin(2.0 / 3), end = -std::asin(2.0 / 3);
  constexpr int kSteps = 120;
  for (int k = 0; k <= kSteps; ++k) {
    const double t = start + (end - start) * k / kSteps;
    profile.push_back({3 * std::cos(t), 2 + 3 * std::sin(t)});
  }
  profile.pop_back();
  addGum(profile, foot, 7);
  return extruded(profile);
}

/// A cone 4 high on the gum, 26.6° from upright at its tip.
std::shared_ptr<CFlatMesh> sharpCusp() {
  std::vector<Point3f> points;
  std::vector<std::array<int, 3>> triangles;
  constexpr int kCells = 40;
  constexpr double kStep = 0.2;
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      const double x = (i - kCells / 2) * kStep, y = (j - kCells / 2) * kStep;
      points.emplace_back(x, y, std::max(0.0, 4 - 2 * std::hypot(x, y)));
    }
  }
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = b + kCells + 1, d = a + kCells + 1;
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  }
  return std::make_shared<CFlatMesh>(points, triangles);
}

/// The crowns 0.4 apart, with the facets on top of the left crown facing into it.
std::shared_ptr<CFlatMesh> turnedPatch() {
  auto scan = crownsApart(0.4);
  std::vector<int> patch;
  for (int polygon = 0; polygon < scan->getNumberOfPolygons(); ++polygon) {
    const Point3f centre = scan->getPolygonCentroid(polygon);
    if (std::abs(centre[0] + 2.7) < 1 && std::abs(centre[1] - 4) < 1.5) patch.push_back(polygon);
  }
  scan->flipPolygons(patch);
  return scan;
}

/// The crowns 0.4 apart as a scanner sees them: each vertex up to 0.05 off in a seeded direction,
/// so that neighbouring facets fold against each other.
std::shared_ptr<CFlatMesh> noisyCrowns() {
  auto scan = crownsApart(0.4);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> offset(-0.05, 0.05);
  for (int vertex = 0; vertex < scan->getNumberOfVertices(); ++vertex) {
    const Point3f at = scan->getVertex(vertex);
    scan->setVertex(vertex,
                    Point3f(Point3d(at) + Vec3d(offset(random), offset(random), offset(random))));
  }
  return scan;
}

/// The template of a block over the scan: the block less the scan moved out by its clearance.
std::unique_ptr<CFlatMesh> templateOver(const CFlatMesh& scan, const Box3f& block) {
  const auto body = makeBoxMeshFromBounds(block.min[0], block.max[0], block.min[1], block.max[1],
                                          block.min[2], block.max[2]);
  const PreparedScan prepared =
      prepareScanForDifference(scan, *body, Vec3d{0, 0, 1}, kScanClearance);
  std::string failure;
  auto guide = meshBoolean(body.get(), prepared.mesh.get(), kDifference, nullptr, 1.75, kKeepStrays,
                           &failure);
  EXPECT_TRUE(guide) << failure;
  if (guide) cleanMesh(guide.get());
  if (guide) cutBackToClearance(guide, *prepared.surface, kScanClearance);
  return guide;
}

Box3f block(double x0, double x1, double y0, double y1, double z0, double z1) {
  return Box3f(Point3f(x0, y0, z0), Point3f(x1, y1, z1));
}

struct Fixture {
  const char* name;
  std::shared_ptr<CFlatMesh> scan;
  Box3f block;
};

std::vector<Fixture> fixtures() {
  return {
      {"crowns 0.1 apart", crownsApart(0.1), block(-6, 6, 1, 7, 1.5, 7)},
      {"crowns 0.2 apart", crownsApart(0.2), block(-6, 6, 1, 7, 1.5, 7)},
      {"crowns 0.4 apart", crownsApart(0.4), block(-6, 6, 1, 7, 1.5, 7)},
      {"undercut below the equator", undercutCrown(), block(-4, 4, 1, 7, 0.5, 6)},
      {"turned facets", turnedPatch(), block(-6, 6, 1, 7, 2.5, 7)},
      {"sharp cusp", sharpCusp(), block(-2.5, 2.5, -2.5, 2.5, 2, 5)},
      {"open rim across the tooth", undercutCrown(), block(-4, 4, -2, 5, 0.5, 6)},
      {"scanner noise", noisyCrowns(), block(-6, 6, 1, 7, 1.5, 7)},
  };
}

TEST(ScanClearance, TemplatesOverScansUnlikeThePhantomKeepTheirClearance) {
  for (const Fixture& fixture : fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto guide = templateOver(*fixture.scan, fixture.block);
    ASSERT_TRUE(guide);
    EXPECT_TRUE(test::judgeWithVtk(*guide).isSolid());
    test::ClearanceJudge judge(*fixture.scan, kScanClearance);
    const test::ClearanceReport report = judge.judge(*guide, 0.05);
    EXPECT_TRUE(report.keeps()) << report;
    EXPECT_GT(report.nearestAwayFromRim, kScanClearance - 0.002) << report;
  }
}

// A flat scan at z = 0: `cells` squares of 0.2 mm along x and y, about the origin.
CFlatMesh flatScan(int cells) {
  std::vector<Point3f> points;
  std::vector<std::array<int, 3>> triangles;
  const double half = cells / 10.0;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) points.emplace_back(-half + 0.2 * i, -half + 0.2 * j, 0);
  }
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const int a = j * (cells + 1) + i, b = a + 1, c = b + cells + 1, d = a + cells + 1;
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  }
  return {points, triangles};
}

// A template that dips into the clearance over a flat scan: its bottom rises to the clearance, 3 µm
// beyond, as a whole, and it stays one closed solid.
TEST(ScanClearance, WhatComesTooNearIsCutBackToTheClearance) {
  const CFlatMesh scan = flatScan(30);
  std::unique_ptr<CFlatMesh> guide = makeBoxMeshFromBounds(-1, 1, -1, 1, 0.03, 1);
  const ClearanceCut cut = cutBackToClearance(guide, scan, kScanClearance);
  EXPECT_EQ(cut.failure, "");
  EXPECT_EQ(cut.regions, 1);
  const test::Verdict verdict = test::judgeWithVtk(*guide);
  EXPECT_TRUE(verdict.isSolid());
  EXPECT_NEAR(verdict.volume, 4 * (1 - kScanClearance - 0.003), 0.002);
  const test::ClearanceReport report = test::ClearanceJudge(scan, kScanClearance).judge(*guide);
  EXPECT_TRUE(report.keeps()) << report;
}

// A slab seated at its clearance over a flat scan, 2 mm square, and beside it pegs that dip into
// the clearance, their corners as given (x0, y0, x1, y1), each 0.05 above the scan, shifted by
// `shift`: the cut about the pegs reaches over the slab's fitting side.
std::unique_ptr<CFlatMesh> slabBesidePegs(const std::vector<std::array<float, 4>>& pegs,
                                          const Vec3f& shift) {
  auto guide = std::make_unique<CFlatMesh>(
      test::boxMesh(Point3f(-1, -1, kScanClearance), Point3f(1, 1, 0.5)));
  for (const auto& [x0, y0, x1, y1] : pegs)
    guide->appendMesh(test::boxMesh(Point3f(x0, y0, 0.05f), Point3f(x1, y1, 0.5f)));
  for (int vertex = 0; vertex < guide->getNumberOfVertices(); ++vertex)
    guide->setVertex(vertex, guide->getVertex(vertex) + shift);
  return guide;
}

// Where a cut ends on the fitting side, the fitting side is the same whichever way rounding puts
// the cut's places: a cut whose edge lay on a plane of the grid of distances ended a step of the
// grid farther in one placement than in another, and where two places' reaches touched in one
// placement and not in another, the cut took the box round both in one alone; the fitting side
// stepped from the cut, 3 µm beyond the clearance, to the clearance there. The joined crowns'
// designs 5, 7 and 11 stood 4.6 µm apart so, moved far off or turned, with 0.43 % of the facets.
TEST(ScanClearance, ACutMeetsTheFittingSideAlikeWhereverRoundingPutsItsPlaces) {
  const CFlatMesh scan = flatScan(40);
  constexpr float kHair = 1e-5f;
  // The first peg's cut goes to its full depth 0.25 mm from it, to x = 0.8, on a plane of the
  // grid. The second's reach, the box its cut fades out in, touches the first's at y = 0.45, off
  // the slab: cut to its full depth over their box together, the slab's bottom would be cut as far
  // as y = 1.15 in one placement alone.
  const std::array<float, 4> first{1.05f, 0, 1.15f, 0.1f};
  const struct {
    const char* name;
    std::vector<std::array<float, 4>> below, above;
    Vec3f shiftBelow, shiftAbove;
  } cases[] = {
      {"the cut's edge on a plane of the grid", {first}, {first}, {-kHair, 0, 0}, {kHair, 0, 0}},
      {"two places' reaches touching",
       {first, {1.55f, 0.8f - kHair, 1.65f, 0.9f}},
       {first, {1.55f, 0.8f + kHair, 1.65f, 0.9f}},
       {},
       {}},
  };
  const auto scanCells = test::cellLocatorOf(scan);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CFlatMesh> below = slabBesidePegs(c.below, c.shiftBelow);
    std::unique_ptr<CFlatMesh> above = slabBesidePegs(c.above, c.shiftAbove);
    for (std::unique_ptr<CFlatMesh>* guide : {&below, &above}) {
      EXPECT_EQ(cutBackToClearance(*guide, scan, kScanClearance).failure, "");
      const test::ClearanceReport report =
          test::ClearanceJudge(scan, kScanClearance).judge(**guide);
      EXPECT_TRUE(report.keeps()) << report;
    }
    EXPECT_LT(test::fittingSideApart(*below, *scanCells, *above).first, 0.0003);
    EXPECT_LT(test::fittingSideApart(*above, *scanCells, *below).first, 0.0003);
  }
}

// Two walls of a slit that meet along y at the apex, z = lift ± (c + slope · x), where c puts the
// middle line at x = 0 `beyond` farther from them than the clearance's cut. Their facets face into
// it.
CFlatMesh wedgeSlit(double slope, double beyond, double lift) {
  const double rise = std::sqrt(1 + slope * slope);
  const double c = (static_cast<float>(kScanClearance + 0.003) + beyond) * rise;
  const float apex = static_cast<float>(-c / slope), end = 1.5f;
  const float up = static_cast<float>(lift + c + slope * end);
  const float down = static_cast<float>(lift - c - slope * end);
  const float middle = static_cast<float>(lift);
  const std::vector<Point3f> points{{apex, -1, middle}, {apex, 1, middle}, {end, -1, up},
                                    {end, 1, up},       {end, -1, down},   {end, 1, down}};
  const std::vector<std::array<int, 3>> triangles{{0, 1, 3}, {0, 3, 2}, {0, 4, 5}, {0, 5, 1}};
  return CFlatMesh(points, triangles);
}

// A template in a slit that narrows to nothing keeps a sheet down to where the slit is twice its
// clearance wide, however near the middle line lies to a sample of the cut. A sample that would
// leave the sheet thinner than a micrometre is taken just within, which moves the edge by no more
// than that sample's distance over the slit's narrowing: a rule that took every sample within
// 1 µm beyond as 1 µm within moved it 8.4 µm between a middle line 0.99 and 1.01 µm beyond, as
// rounding did in two placements of the joined crowns (7.6 µm apart). With the middle line a
// quarter of a step above the samples, the shell crosses nearer the sample on one side than on the
// other: the sheet is 1 µm thick where the sample lies 0.33 µm beyond, which the crossing on
// either side alone would put at 0.25 or 0.49 µm.
TEST(TemplateOnCasts, ASheetInASlitEndsWhereTheSlitIsTwiceTheClearanceWide) {
  constexpr double slope = 0.2;
  const double rise = std::sqrt(1 + slope * slope), narrowing = slope / rise;
  const struct {
    double beyond;  // µm, how far the sample at x = z = 0 lies beyond the cut's surface
    double moved;   // How far the edge may lie from where z = 0 meets the cut's surface.
    bool sheet;     // Whether that sample keeps a sheet.
    double lift;    // How far the middle line lies above z = 0, mm.
  } cases[] = {{3.0, 0.5, true, 0},
               {1.01, 0.5, true, 0},
               {0.99, 0.5, true, 0},
               {0.51, 0.5, true, 0},
               {0.49, 0.52 / narrowing, false, 0},
               {0.01, 0.2, false, 0},
               {0.4, 0.5, true, 0.005},
               {0.28, 0.5 / narrowing, false, 0.005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beyond << " µm beyond, lifted " << c.lift);
    const CFlatMesh scan = wedgeSlit(slope, c.beyond * 1e-3 + c.lift / rise, c.lift);
    std::unique_ptr<CFlatMesh> guide = makeBoxMeshFromBounds(-0.2, 0.4, -0.3, 0.3, -0.3, 0.3);
    const ClearanceCut cut = cutBackToClearance(guide, scan, kScanClearance);
    ASSERT_EQ(cut.failure, "");
    // The sheet's vertices, away from the template's ends, and its sides at x = 0.
    float edge = 1, low = 1, high = -1;
    for (const Point3f& v : guide->vertices()) {
      if (std::abs(v[2] - c.lift) > 0.01f || std::abs(v[1]) > 0.25f) continue;
      edge = std::min(edge, v[0]);
      if (std::abs(v[0]) < 1e-6f) {
        low = std::min(low, v[2]);
        high = std::max(high, v[2]);
      }
    }
    EXPECT_NEAR(edge * 1e3, -c.beyond / narrowing, c.moved);
    EXPECT_EQ(high > low, c.sheet);
    if (c.sheet) {
      EXPECT_GT((high - low) * 1e3, 0.9);
    }
  }
}

// The lowest of the template's vertices above the square about (x, y).
float lowestAbove(const CFlatMesh& guide, float x, float y, float half) {
  float lowest = 1e9f;
  for (int vertex = 0; vertex < guide.getNumberOfVertices(); ++vertex) {
    const Point3f& p = guide.getVertex(vertex);
    if (std::abs(p[0] - x) < half && std::abs(p[1] - y) < half) lowest = std::min(lowest, p[2]);
  }
  return lowest;
}

// A block that seats at its clearance over a flat scan, with a fold under one corner just beyond
// the clearance and one under the opposite corner well inside the block: each is cut back beyond
// its own depth, and the block seats at its clearance elsewhere.
TEST(ScanClearance, EachFoldIsCutBackBeyondItsOwnDepth) {
  const CFlatMesh scan = flatScan(40);
  std::unique_ptr<CFlatMesh> guide = makeBoxMesh(Vec3d(4, 4, 2));
  for (int vertex = 0; vertex < guide->getNumberOfVertices(); ++vertex) {
    guide->setVertex(vertex, guide->getVertex(vertex) + Vec3f(0, 0, 1 + kScanClearance));
  }
  const auto under = [](float x, float y, float depth) {
    FoldPlace fold{{}, depth};
    fold.box.include(Point3f(x - 0.5f, y - 0.5f, kScanClearance));
    fold.box.include(Point3f(x + 0.5f, y + 0.5f, depth));
    return fold;
  };
  const std::vector<Box3f> cut =
      cutFoldsBack(guide, scan, {under(-1.5f, -1.5f, 0.08f), under(1.5f, 1.5f, 0.17f)}, 0.01);
  EXPECT_EQ(cut.size(), 2u);
  EXPECT_NEAR(lowestAbove(*guide, -1.5f, -1.5f, 0.3f), 0.08 + 0.01, 0.005);
  EXPECT_NEAR(lowestAbove(*guide, 1.5f, 1.5f, 0.3f), 0.17 + 0.01, 0.005);
  EXPECT_NEAR(lowestAbove(*guide, -1.5f, 1.5f, 0.55f), kScanClearance, 1e-4);
  EXPECT_TRUE(test::judgeWithVtk(*guide).isSolid());
}

// A cut beyond a fold deeper than the clearance moves the fitting side round it out to the cut, as
// a patch off the surface would, and the template then seats looser there: on a lower cast four
// such cuts, one deeper than the last, left one spot 52 µm off with no word. Such a cut is named
// with how far it moved the fitting side; one that stays within the clearance, under a fold
// nearer than it, moves nothing that seats and is not.
TEST(RefillsOnTheSurface, ACutBeyondAFoldThatMovesTheFittingSideIsNamed) {
  const CFlatMesh scan = flatScan(40);
  const struct {
    float depth;
    bool named;
  } cases[] = {{0.06f, false}, {0.08f, true}, {0.17f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::unique_ptr<CFlatMesh> guide = makeBoxMesh(Vec3d(4, 4, 2));
    for (int vertex = 0; vertex < guide->getNumberOfVertices(); ++vertex) {
      guide->setVertex(vertex, guide->getVertex(vertex) + Vec3f(0, 0, 1 + kScanClearance));
    }
    FoldPlace fold{{}, c.depth};
    fold.box.include(Point3f(0.5f, 0.5f, kScanClearance));
    fold.box.include(Point3f(1.5f, 1.5f, c.depth));
    std::vector<FoldCutOff> moved;
    cutFoldsBack(guide, scan, {fold}, 0.01, &moved, kScanClearance, kMostOffTheFit);
    ASSERT_EQ(moved.size(), c.named ? 1u : 0u);
    if (!c.named) continue;
    // The cut lies 3 µm beyond its depth.
    EXPECT_NEAR(moved[0].off, c.depth + 0.013 - kScanClearance, 0.001);
    EXPECT_LT(std::abs(moved[0].at.z() - kScanClearance), 0.001);
    EXPECT_LT(std::abs(moved[0].at.x() - 1), 0.8);
    EXPECT_LT(std::abs(moved[0].at.y() - 1), 0.8);
  }
}

// Where the scan is smooth the offset lies at the clearance, not beyond it.
TEST(ScanClearance, ThePhantomsTemplateSeatsAtItsClearance) {
  const auto scan = test::phantomScan();
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(test::phantomDesign(scan), quiet);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  test::ClearanceJudge judge(*scan, kScanClearance);
  const test::ClearanceReport report = judge.judge(*result.templateMesh);
  EXPECT_TRUE(report.keeps()) << report;
  EXPECT_NEAR(report.nearest, kScanClearance, 0.0005) << report;
}

PlaceNaming clampOver(const Box3f& box) { return {{{box, 1.0, "Clamp-1"}}, Vec3d{0, 0, 1}}; }

std::string joined(const std::vector<QString>& warnings) {
  std::string text;
  for (const QString& warning : warnings) text += warning.toStdString() + "\n";
  return text;
}

TEST(ClearanceWarnings, ASlitNarrowerThanTwiceTheClearanceIsNamedWithItsPlace) {
  for (const double gap : {0.1, 0.2}) {
    SCOPED_TRACE(gap);
    const auto scan = crownsApart(gap);
    const Box3f box = block(-6, 6, 1, 7, 1.5, 7);
    const auto body = makeBoxMeshFromBounds(-6, 6, 1, 7, 1.5, 7);
    const PreparedScan prepared =
        prepareScanForDifference(*scan, *body, Vec3d{0, 0, 1}, kScanClearance);
    const auto guide = templateOver(*scan, box);
    ASSERT_TRUE(guide);
    std::vector<QString> warnings;
    warnWhereSlitsAreBridged(*guide, *scan, prepared.slits, clampOver(box), warnings);
    warnWhereTooNear(*guide, *scan, prepared.slits, clampOver(box), "The template", warnings);
    if (gap < 2 * kScanClearance) {
      ASSERT_EQ(warnings.size(), 1u) << joined(warnings);
      EXPECT_THAT(joined(warnings),
                  testing::ContainsRegex("The template bridges [0-9]+ slit\\(s\\) of the model "
                                         "scan narrower than twice its clearance of 0.075 mm, "
                                         "where it cannot follow the teeth: 0.1[0-9] mm wide at "
                                         "Clamp-1, [0-9.]+ mm below the tips of the teeth"));
    } else {
      EXPECT_THAT(warnings, testing::IsEmpty()) << joined(warnings);
    }
  }
}

// A block 0.03 beside the crown's equator, 3 below its top: nearer than the clearance.
TEST(ClearanceWarnings, APlaceTooNearIsNamedByItsElementDepthAndDistance) {
  const auto scan = undercutCrown();
  const Box3f box = block(3.03, 4, 3.5, 4.5, 1.5, 2.5);
  const auto guide = makeBoxMeshFromBounds(3.03, 4, 3.5, 4.5, 1.5, 2.5);
  std::vector<QString> warnings;
  warnWhereTooNear(*guide, *scan, {}, clampOver(box), "The template", warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(joined(warnings),
              HasSubstr("The template comes nearer to the model scan than its clearance of "
                        "0.075 mm: 0.030 mm at Clamp-1, 3.0 mm below the tips of the teeth, "
                        "where the scan folds or has a sharp edge. Check that it seats there."));
}

// The refusal is judged facet against facet, by the clearance of the element there: a mucosal
// plate keeps less, an untrimmed sleeve support none. Blocks beside the crown's equator, 3 below
// its top.
TEST(TemplateSolid, ATemplateNearerThanItsClearanceIsRefusedWithThePlace) {
  const auto scan = undercutCrown();
  struct Case {
    double gap;
    double clearance;
    bool refused;
  };
  for (const Case& c :
       {Case{0.03, kScanClearance, true}, Case{0.0735, kScanClearance, true},
        Case{0.0748, kScanClearance, false}, Case{0.06, 0.055, false}, Case{0.05, 0.055, true}}) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << ", clearance " << c.clearance);
    const double x = 3 + c.gap;
    const Box3f box = block(x, 4, 3.5, 4.5, 1.5, 2.5);
    const auto guide = makeBoxMeshFromBounds(x, 4, 3.5, 4.5, 1.5, 2.5);
    PlaceNaming naming = clampOver(box);
    naming.pieces.front().clearance = c.clearance;
    const QString places = placesTooNear(*guide, *scan, {}, naming).places;
    if (c.refused) {
      EXPECT_THAT(places.toStdString(),
                  testing::MatchesRegex("0\\.0[3-7][0-9] mm at Clamp-1, 3\\.0 mm below the tips of "
                                        "the teeth, where the scan folds or has a sharp edge"));
    } else {
      EXPECT_TRUE(places.isEmpty()) << places.toStdString();
    }
  }
  // A sleeve support that the user keeps from being trimmed by the model may sit nearer.
  const Box3f support = block(3.03, 4, 3.5, 4.5, 1.5, 2.5);
  const auto untrimmed = makeBoxMeshFromBounds(3.03, 4, 3.5, 4.5, 1.5, 2.5);
  EXPECT_TRUE(placesTooNear(*untrimmed, *scan, {}, clampOver(support), {support}).isEmpty());
}

// Bits cut loose where the template kept out of the clearance are told by how much they hold and
// where, not by their polygons: a sliver of half a cubic millimetre beside the crown reads as one.
TEST(ClearanceWarnings, LooseBitsLeftOutAreToldByVolumeAndPlace) {
  const auto scan = undercutCrown();
  auto guide = makeBoxMeshFromBounds(-4, 4, 1, 7, 5.5, 7);
  guide->appendMesh(*makeBoxMeshFromBounds(3.2, 3.7, 3.5, 4.5, 1.5, 2.5));
  guide->appendMesh(*makeBoxMeshFromBounds(-3.7, -3.2, 3.5, 4, 1.5, 2.5));
  const Box3f clamp = block(-4, 4, 1, 7, 0.5, 7);
  const PlaceNaming naming{{{clamp, 56.0, "Clamp-1"}}, Vec3d{0, 0, 1}};
  std::vector<QString> warnings;
  keepLargestPart(guide, {}, *scan, naming, warnings);
  EXPECT_EQ(joined(warnings),
            "2 loose part(s) of 0.750 mm³ in all are not joined to the template and were left "
            "out, the largest at Clamp-1, 3.0 mm below the tips of the teeth.\n");
  EXPECT_NEAR(test::judgeWithVtk(*guide).volume, 8 * 6 * 1.5, 1e-4);

  // Slivers that the warning would give as 0.000 mm³ go without a word; one of 0.001 is named.
  for (const auto& [side, told] : {std::pair{0.07, false}, {0.1, true}}) {
    auto slivered = makeBoxMeshFromBounds(-4, 4, 1, 7, 5.5, 7);
    slivered->appendMesh(*makeBoxMeshFromBounds(3.2, 3.2 + side, 3.5, 3.5 + side, 1.5, 1.5 + side));
    std::vector<QString> said;
    keepLargestPart(slivered, {}, *scan, naming, said);
    EXPECT_EQ(joined(said).find("loose part") != std::string::npos, told)
        << side << ": " << joined(said);
    EXPECT_NEAR(test::judgeWithVtk(*slivered).volume, 8 * 6 * 1.5, 1e-4);
  }
}

// A bit that hangs on the template by one corner falls off in print, and its corner would pinch
// the surface: it is a part of its own, though it shares that vertex.
TEST(TemplateRefusals, ABitOnACornerOfTheTemplateIsLeftOut) {
  const auto scan = undercutCrown();
  auto guide = makeBoxMeshFromBounds(-4, 4, 1, 7, 5.5, 7);
  guide->appendMesh(*makeBoxMeshFromBounds(4, 4.5, 7, 7.5, 7, 7.5));
  guide->mergeDuplicateVertices(1e-6);
  ASSERT_EQ(guide->getNumberOfVertices(), 15);
  const PlaceNaming naming{{{block(-4, 4, 1, 7, 0.5, 7), 56.0, "Clamp-1"}}, Vec3d{0, 0, 1}};
  std::vector<QString> warnings;
  keepLargestPart(guide, {}, *scan, naming, warnings);
  EXPECT_THAT(joined(warnings), HasSubstr("1 loose part(s) of 0.125 mm³"));
  EXPECT_TRUE(Mesh::findSolidFaults(*guide).isClosedSolid());
  EXPECT_NEAR(test::judgeWithVtk(*guide).volume, 8 * 6 * 1.5, 1e-4);
}

/// The box's facets (squares) but those listed, and with those in `flipped` turned to face the
/// other way.
std::unique_ptr<CFlatMesh> boxWithFaults(double z0, double z1, std::vector<int> left,
                                         std::vector<int> flipped) {
  const auto box = makeBoxMeshFromBounds(4, 8, 4, 8, z0, z1);
  auto faulty = std::make_unique<CFlatMesh>();
  for (int vertex = 0; vertex < box->getNumberOfVertices(); ++vertex)
    faulty->addVertex(box->getVertex(vertex));
  for (int polygon = 0; polygon < box->getNumberOfPolygons(); ++polygon) {
    if (std::ranges::find(left, polygon) != left.end()) continue;
    std::vector<int> corners(box->getPolygonVertices(polygon).begin(),
                             box->getPolygonVertices(polygon).end());
    if (std::ranges::find(flipped, polygon) != flipped.end()) std::ranges::reverse(corners);
    faulty->addPolygon(corners);
  }
  return faulty;
}

/// Two boxes that cross each other and are not united, the second 2 mm over and up from the first.
std::unique_ptr<CFlatMesh> crossingBoxes(double z0) {
  auto boxes = makeBoxMeshFromBounds(4, 8, 4, 8, z0, z0 + 3);
  boxes->appendMesh(*makeBoxMeshFromBounds(6, 10, 6, 10, z0 + 1, z0 + 4));
  return boxes;
}

// A template that cannot be printed is refused with the place of its faults, and with advice for
// that place: near the model scan a small change there, for the program failed to take the scan
// away from sound elements there and the same design fails alike; away from it the elements there.
// The scan is the plane z = 0.
TEST(TemplateRefusals, ARefusalAdvisesWhatToChangeWhereTheFaultLies) {
  const CFlatMesh plane = test::gridMesh(20);
  // A hole of 12 mm across under the boxes: the template is cut from the scan as it is closed.
  CFlatMesh holed = plane;
  std::vector<int> inHole;
  for (int polygon = 0; polygon < holed.getNumberOfPolygons(); ++polygon) {
    const Point3f centre = holed.getPolygonCentroid(polygon);
    if (centre.x() > 2 && centre.x() < 14 && centre.y() > 2 && centre.y() < 14)
      inHole.push_back(polygon);
  }
  holed.deletePolygons(inHole);
  holed.removeUnusedVertices();
  const PreparedScan closed = cleanScanForDifference(holed, Vec3d{0, 0, 1});
  ASSERT_EQ(closed.gaps.size(), 1u);
  const PlaceNaming naming{{{block(4, 10, 4, 10, 0, 12), 100.0, "Bridge-1"}}, Vec3d{0, 0, 1}};
  const std::string away =
      ", away from the model scan. Change the elements there: move those "
      "that cross each other apart or further into each other, and ease "
      "bends tighter than their radius.";
  // The same design gives the same template: what may help is a small change of it there.
  const std::string atTheScan =
      ". The fault is the program's, not the design's, and the same design gives the same "
      "template: a small change of the design, such as moving an element near that place by "
      "0.1 mm, gives the template other facets there, which may let it be built.";
  // A third facet on a side that ends at each corner under the boxes.
  CFlatMesh finned = plane;
  for (const auto& [x, y] : {std::pair{4, 4}, {8, 4}, {4, 8}, {8, 8}}) {
    const int corner = finned.addVertex(Point3f(x - 0.5f, y, 0.5f));
    finned.addPolygon({y * 21 + x - 1, y * 21 + x, corner});
  }
  const std::string atAFin =
      ", where the model scan has 1 edge(s) of more than two facets. Mend the model scan there, "
      "or move the elements there away from that place.";
  struct Case {
    const char* what;
    std::unique_ptr<CFlatMesh> part;
    const CFlatMesh* scan;
    std::string faults;
    std::string advice;
  };
  Case cases[] = {
      {"crossing away from the scan", crossingBoxes(5), &plane,
       "facets that cross each other, at "
       "Bridge-1, ",
       away},
      {"crossing 0.3 mm over the scan", crossingBoxes(0.3), &plane,
       "facets that cross each other, "
       "at Bridge-1, ",
       atTheScan},
      {"open away from the scan", boxWithFaults(5, 8, {0}, {}), &plane,
       "4 open edge(s), at "
       "Bridge-1, ",
       away},
      {"open on the scan", boxWithFaults(0.2, 3, {0}, {}), &plane, "4 open edge(s), at Bridge-1, ",
       atTheScan},
      {"facing two ways away from the scan", boxWithFaults(5, 8, {}, {0}), &plane,
       "4 edge(s) between facets that face opposite ways, at Bridge-1, ", away},
      {"facing two ways on the scan", boxWithFaults(0.2, 3, {}, {0}), &plane,
       "4 edge(s) between facets that face opposite ways, at Bridge-1, ", atTheScan},
      // There the scan gives the template no side to take.
      {"facing two ways on edges of the scan of three facets", boxWithFaults(0.2, 3, {}, {0}),
       &finned, "4 edge(s) between facets that face opposite ways, at Bridge-1, ", atAFin},
      {"crossing 0.3 mm over a closed hole of the scan", crossingBoxes(0.3), closed.mesh.get(),
       "facets that cross each other, at Bridge-1, ", atTheScan},
      {"without a scan", crossingBoxes(5), nullptr, "facets that cross each other",
       ". Change the design where its elements meet or bend."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(*c.part);
    ASSERT_FALSE(faults.isClosedSolids());
    const std::string reason = unprintableReason(*c.part, faults, c.scan, naming).toStdString();
    EXPECT_THAT(reason, HasSubstr(c.faults));
    EXPECT_THAT(reason, testing::EndsWith(c.advice));
  }
}

// The rim has no outside: a template across it is cut by the curtain, not by the clearance.
TEST(ClearanceWarnings, TheOpenRimIsLeftToTheCurtain) {
  const auto scan = undercutCrown();
  const Box3f box = block(-4, 4, -2, 5, 0.5, 6);
  const auto guide = templateOver(*scan, box);
  ASSERT_TRUE(guide);
  std::vector<QString> warnings;
  warnWhereTooNear(*guide, *scan, {}, clampOver(box), "The template", warnings);
  EXPECT_THAT(warnings, testing::IsEmpty()) << joined(warnings);
}

TEST(ClearanceWarnings, AnOpenPartIsToldWithTheLengthOfItsOpenEdges) {
  const struct {
    float side;
    const char* length;
  } cases[] = {{1, "3.4"}, {0.01f, "0.1"}};
  for (const auto& c : cases) {
    CFlatMesh open = test::boxMesh({0, 0, 0}, {c.side, c.side, c.side});
    const int first = 0;
    open.deletePolygons({&first, 1});
    std::vector<QString> warnings;
    warnWhereOpen(open, "The template", warnings);
    ASSERT_EQ(warnings.size(), 1u) << c.side;
    EXPECT_THAT(warnings.front().toStdString(),
                HasSubstr(std::string(": ") + c.length + " mm of its edges are open"));
  }
  std::vector<QString> warnings;
  warnWhereOpen(test::boxMesh({0, 0, 0}, {1, 1, 1}), "The template", warnings);
  EXPECT_THAT(warnings, testing::IsEmpty());
}

// Two closed boxes that share one edge have no open edge, but four faces meet at that one: a
// length of open edges would tell of a gap that is not there.
TEST(ClearanceWarnings, APartPinchedAtAnEdgeIsToldSoAndNotAsOpen) {
  CFlatMesh pinched = test::boxMesh({0, 0, 0}, {1, 1, 1});
  const CFlatMesh other = test::boxMesh({1, 1, 0}, {2, 2, 1});
  // The second box's corners 0 and 4 are the first's corners 3 and 7.
  std::vector<int> index(8);
  for (int corner = 0; corner < 8; ++corner) {
    index[corner] = corner == 0 ? 3 : corner == 4 ? 7 : pinched.addVertex(other.getVertex(corner));
  }
  for (int polygon = 0; polygon < other.getNumberOfPolygons(); ++polygon) {
    const auto corners = other.getPolygonVertices(polygon);
    pinched.addPolygon({index[corners[0]], index[corners[1]], index[corners[2]]});
  }
  ASSERT_FALSE(pinched.isClosed());
  std::vector<QString> warnings;
  warnWhereOpen(pinched, "The template", warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings.front().toStdString(),
              HasSubstr("The template is not a closed body: at 1 of its edges more than two faces "
                        "meet."));
  EXPECT_THAT(warnings.front().toStdString(), testing::Not(HasSubstr("open")));
}

// Too near over a whole jaw is a wrong design, not a fold of the scan: the cut would take more
// samples than it may, so it says so and leaves the template as it was.
TEST(ScanClearance, ACutTooLargeToMakeLeavesTheTemplateAsItWas) {
  const std::vector<Point3f> corners{
      {-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
  const std::vector<std::array<int, 3>> halves{{0, 1, 2}, {0, 2, 3}};
  const CFlatMesh scan(corners, halves);
  std::unique_ptr<CFlatMesh> guide = makeBoxMeshFromBounds(-90, 90, -90, 90, 0.03, 1);
  const CFlatMesh* before = guide.get();
  const ClearanceCut cut = cutBackToClearance(guide, scan, kScanClearance);
  EXPECT_EQ(cut.failure, "it comes too near the scan over too wide a part of it");
  EXPECT_EQ(cut.regions, 0);
  EXPECT_EQ(guide.get(), before);
}

// Each place too near is sampled in a box round the template's facets there, which a coarse scan's
// template has wide. Three blocks of 6 mm dipping into the clearance, apart, take 1.6e7 samples
// together and no more than 5.3e6 each: a bound on their sum refused them.
TEST(ScanClearance, PlacesTooNearWithWideFacetsAreCutEach) {
  const std::vector<Point3f> corners{{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
  const std::vector<std::array<int, 3>> halves{{0, 1, 2}, {0, 2, 3}};
  const CFlatMesh scan(corners, halves);
  auto guide = std::make_unique<CFlatMesh>();
  for (const double x : {-13.0, -3.0, 7.0})
    guide->appendMesh(*makeBoxMeshFromBounds(x, x + 6, -3, 3, 0.03, 0.5));
  const ClearanceCut cut = cutBackToClearance(guide, scan, kScanClearance);
  EXPECT_EQ(cut.failure, "");
  EXPECT_EQ(cut.regions, 3);
  const test::Verdict verdict = test::judgeWithVtk(*guide);
  EXPECT_NEAR(verdict.volume, 3 * 36 * (0.5 - kScanClearance - 0.003), 0.01);
  const test::ClearanceReport report = test::ClearanceJudge(scan, kScanClearance).judge(*guide);
  EXPECT_TRUE(report.keeps()) << report;
}

// A wire that goes down into a gap between two crowns of a coarse scan comes too near at its foot,
// and the box of samples there reaches as far up as the facets of its sides, which are long: a
// post of 2 mm by 20 mm takes 1.6e7 samples, and was refused as too near over too wide a part,
// which left the template where the offset of the scan folded in such a gap.
TEST(ScanClearance, APlaceTooNearOnLongFacetsIsCut) {
  const std::vector<Point3f> corners{{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
  const std::vector<std::array<int, 3>> halves{{0, 1, 2}, {0, 2, 3}};
  const CFlatMesh scan(corners, halves);
  std::unique_ptr<CFlatMesh> guide = makeBoxMeshFromBounds(-1, 1, -1, 1, 0.03, 20);
  const ClearanceCut cut = cutBackToClearance(guide, scan, kScanClearance);
  EXPECT_EQ(cut.failure, "");
  EXPECT_EQ(cut.regions, 1);
  const test::Verdict verdict = test::judgeWithVtk(*guide);
  EXPECT_NEAR(verdict.volume, 4 * (20 - kScanClearance - 0.003), 0.005);
  const test::ClearanceReport report = test::ClearanceJudge(scan, kScanClearance).judge(*guide);
  EXPECT_TRUE(report.keeps()) << report;
}

// Every way a closed part faces, another part of it faces back: its facets face out, so that it
// encloses the crown it bounds, however it came and whatever the working direction.
TEST(ScanClearance, AClosedPartOfTheScanFacesOut) {
  const auto body = makeBoxMeshFromBounds(-3, 3, -3, 3, 0, 5);
  for (const bool insideOut : {false, true}) {
    SCOPED_TRACE(insideOut);
    auto crown = makeBoxMesh(Vec3d(2, 3, 2));
    std::vector<int> all(crown->getNumberOfPolygons());
    std::iota(all.begin(), all.end(), 0);
    if (insideOut) crown->flipPolygons(all);
    const PreparedScan prepared =
        prepareScanForDifference(*crown, *body, Vec3d{0, 0, 1}, kScanClearance);
    double volume = 0;
    const CFlatMesh& surface = *prepared.surface;
    for (int polygon = 0; polygon < surface.getNumberOfPolygons(); ++polygon) {
      surface.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
        volume += dot(Vec3d(Point3d(a)), cross(Vec3d(Point3d(b)), Vec3d(Point3d(c)))) / 6;
      });
    }
    EXPECT_NEAR(volume, 12.0, 1e-4);
    EXPECT_EQ(prepared.notes.size(), insideOut ? 1u : 0u) << joined(prepared.notes);
  }
}

// Whether a slit is named at the scan's vertex.
bool namedAt(const std::vector<ScanSlit>& slits, const Point3f& vertex) {
  return std::ranges::any_of(
      slits, [&](const ScanSlit& slit) { return (slit.at - Point3d(vertex)).length() < 1e-9; });
}

// Crowns side by side, their walls `gap` apart from the gum up: the offset of each wall and of the
// gum's corners between them moves towards the crown across, a corner as far as three clearances
// along a normal that leans to the wall. Where the walls stand more than twice the clearance apart,
// the offset keeps the clearance from both, out of the crown across. Where they stand nearer, each
// vertex that went into the crown across lies in a slit that is named at its place on the scan,
// none counted clear however deep it went; and the template over them, from the gum up, bridges the
// slit and keeps its clearance everywhere. Away from the open ends of the crowns, by VTK's signed
// distance.
TEST(ScanClearance, AnOffsetThatEntersTheCrownAcrossLiesInANamedSlit) {
  const struct {
    double gap;
    bool slit;
  } cases[] = {{0.05, true}, {0.1, true}, {0.2, false}};
  vtkNew<vtkImplicitPolyDataDistance> distance;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crowns " << c.gap << " apart");
    const auto scan = crownsApart(c.gap);
    distance->SetInput(test::toVtkTriangles(*scan));
    const auto signedAt = [&](const Point3f& p) {
      double at[3] = {p[0], p[1], p[2]};
      return p[1] < 0.5 || p[1] > kLength - 0.5 ? 1e9 : distance->EvaluateFunction(at);
    };
    CFlatMesh offset = *scan;
    const std::vector<ScanSlit> slits = offsetKeepingClearance(offset, kScanClearance).slits;
    int inside = 0, unnamed = 0;
    double least = 1e9;
    for (int vertex = 0; vertex < offset.getNumberOfVertices(); ++vertex) {
      const double signedDistance = signedAt(offset.getVertex(vertex));
      least = std::min(least, signedDistance);
      if (signedDistance >= 0) continue;
      ++inside;
      if (vertex >= scan->getNumberOfVertices() || !namedAt(slits, scan->getVertex(vertex))) {
        ++unnamed;
      }
    }
    if (c.slit) {
      EXPECT_FALSE(slits.empty());
      EXPECT_EQ(unnamed, 0) << "of " << inside;
    } else {
      EXPECT_GE(least, kScanClearance - 0.002);
    }
    const auto guide = templateOver(*scan, block(-6, 6, 1, 7, 0.3, 7));
    ASSERT_TRUE(guide);
    EXPECT_TRUE(test::judgeWithVtk(*guide).isSolid());
    double guideLeast = 1e9;
    for (const Point3f& p : guide->vertices()) guideLeast = std::min(guideLeast, signedAt(p));
    EXPECT_GE(guideLeast, kScanClearance - 0.002);
  }
}

// The cleaned scan is welded: welding it again changes nothing, whether it is one part whose hole
// was closed, parts apart, or far from the origin, where rounding sets how near vertices are one.
TEST(ScanClearance, ACleanedScanIsWelded) {
  const auto holed = [](const Vec3f& shift) {
    CFlatMesh grid = test::gridMesh(12);
    grid.deletePolygons(std::vector{60, 61, 62, 63});
    for (int vertex = 0; vertex < grid.getNumberOfVertices(); ++vertex)
      grid.setVertex(vertex, grid.getVertex(vertex) + shift);
    return grid;
  };
  CFlatMesh apart = holed(Vec3f(0, 0, 0));
  apart.appendMesh(holed(Vec3f(20, 0, 0)));
  for (const CFlatMesh& scan : {holed(Vec3f(0, 0, 0)), apart, holed(Vec3f(3e5f, -2e5f, 1e5f))}) {
    const PreparedScan cleaned = cleanScanForDifference(scan, Vec3d(0, 0, 1));
    EXPECT_FALSE(cleaned.gaps.empty());
    CFlatMesh again(*cleaned.mesh);
    again.mergeDuplicateVertices(1e-8);
    EXPECT_EQ(again.getNumberOfVertices(), cleaned.mesh->getNumberOfVertices());
    EXPECT_EQ(again.getNumberOfPolygons(), cleaned.mesh->getNumberOfPolygons());
    EXPECT_EQ(cleaned.mesh->getBoundaryLoops().count(), scan.getBoundaryLoops().count() / 2);
  }
}

// A scan that comes as loose triangles whose corners lie a little apart, by up to a tenth of
// the first weld, some astride the coordinate beyond which the weld takes neighbouring floats to
// lie too far apart to merge: the cleaned scan is what welding it once more gives, to the last
// vertex and corner.
TEST(ScanClearance, ACleanedScanOfLooseCornersIsWhatAnotherWeldGives) {
  std::mt19937 random(7);
  const float apart[] = {0, 1e-9f, 1e-7f, 1e-6f};
  for (const Vec3f& shift :
       {Vec3f(0, 0, 0), Vec3f(161.77f, 161.77f, 167.772f), Vec3f(3e5f, -2e5f, 1e5f)}) {
    CFlatMesh grid = test::gridMesh(12);
    grid.deletePolygons(std::vector{60, 61, 62, 63});
    CFlatMesh loose;
    for (int polygon = 0; polygon < grid.getNumberOfPolygons(); ++polygon) {
      std::vector<int> corners;
      for (const int vertex : grid.getPolygonVertices(polygon)) {
        Vec3f jitter;
        for (int k = 0; k < 3; ++k) {
          jitter[k] = apart[random() % 4] * (random() % 2 ? 1.f : -1.f);
        }
        corners.push_back(loose.addVertex(grid.getVertex(vertex) + shift + jitter));
      }
      loose.addPolygon(corners);
    }
    const PreparedScan cleaned = cleanScanForDifference(loose, Vec3d(0, 0, 1));
    CFlatMesh again(*cleaned.mesh);
    again.mergeDuplicateVertices(1e-8);
    ASSERT_EQ(again.getNumberOfVertices(), cleaned.mesh->getNumberOfVertices()) << shift;
    ASSERT_EQ(again.getNumberOfPolygons(), cleaned.mesh->getNumberOfPolygons()) << shift;
    EXPECT_EQ(cleaned.mesh->getNumberOfVertices(), grid.getNumberOfVertices()) << shift;
    for (int vertex = 0; vertex < again.getNumberOfVertices(); ++vertex) {
      ASSERT_EQ(again.getVertex(vertex), cleaned.mesh->getVertex(vertex)) << shift;
    }
    for (int polygon = 0; polygon < again.getNumberOfPolygons(); ++polygon) {
      ASSERT_THAT(again.getPolygonVertices(polygon),
                  testing::ElementsAreArray(cleaned.mesh->getPolygonVertices(polygon)))
          << shift;
    }
  }
}

// Where facets are finer than the clearance at a sharp edge or tip, the offset's facets are split
// round after round onto its round; each split keeps the facets that share its sides joined to
// it, so that the offset has no hole that the scan has not.
TEST(ScanClearance, AnOffsetSplitInRoundsOpensNoHole) {
  const auto scan = sharpCusp();
  for (const double clearance : {0.3, 0.5, 0.8}) {
    CFlatMesh offset(*scan);
    const CFlatMesh* const bodies[] = {scan.get()};
    offsetKeepingClearance(offset, clearance, bodies);
    EXPECT_GT(offset.getNumberOfVertices(), scan->getNumberOfVertices() + 30) << clearance;
    EXPECT_EQ(offset.getBoundaryLoops().count(), 1) << clearance;
  }
}

// The offset is held only within reach of the bodies: none, or none with a vertex, reach nowhere.
TEST(ScanClearance, AnOffsetIsHeldWithinReachOfItsBodiesAlone) {
  const auto box = makeBoxMeshFromBounds(0, 1, 0, 1, 0, 1);
  const CFlatMesh empty;
  const CFlatMesh* const one[] = {box.get()};
  const CFlatMesh* const hollow[] = {&empty};
  EXPECT_TRUE(OffsetReach(one).contains(Point3f(2.4f, 0.5f, 0.5f)));
  EXPECT_FALSE(OffsetReach(one).contains(Point3f(5, 0.5f, 0.5f)));
  for (const OffsetReach& reach : {OffsetReach({}), OffsetReach(hollow)}) {
    for (const Point3f& at : {Point3f(0, 0, 0), Point3f(0.5f, 0.5f, 0.5f), Point3f(-1e6f, 0, 1e6f)})
      EXPECT_FALSE(reach.contains(at));
  }
}

// Two facets, each with a side across the other's, that neither's plane keeps apart: they come
// nearest between those sides, and are measured there, near the origin and far from it.
TEST(ScanClearance, FacetsThatNoPlanePartsAreMeasuredSideToSide) {
  constexpr double kApart = 0.0625;
  for (const float z : {0.f, -200.f}) {
    CFlatMesh facet, scan;
    facet.addTriangle({-1, 0, z}, {1, 0, z}, {0, -1, z - 1});
    scan.addTriangle({0, -1, z + float(kApart)}, {0, 1, z + float(kApart)},
                     {1, 0, z + float(kApart) + 1});
    const std::vector<FacetApproach> near = facetsNearerThan(facet, scan, kApart + 1e-6, 0);
    ASSERT_EQ(near.size(), 1u) << z;
    EXPECT_NEAR(near[0].place.distance, kApart, 1e-9) << z;
    EXPECT_NEAR((near[0].place.at - Point3d(0, 0, z)).length(), 0, 1e-9) << z;
    EXPECT_TRUE(facetsNearerThan(facet, scan, kApart - 1e-6, 0).empty()) << z;
  }
}

// A change of the template's facets may not bring them nearer to the scan than the clearance, nor
// than the facets that it replaces came; what comes near at the scan's open rim is left to the
// curtain there.
TEST(ScanClearance, AChangeOfFacetsComesNoNearerToTheScanThanWhatItReplaces) {
  const CFlatMesh scan = test::gridMesh(10);
  const FacetChangeCheck keeps = keepsTheClearance(scan);
  using Triangles = std::vector<std::array<Point3f, 3>>;
  const auto over = [](float x, float height, float size = 1) {
    return std::array<Point3f, 3>{
        {{x, 4.5f, height}, {x + size, 4.5f, height}, {x, 4.5f + size, height}}};
  };
  const std::array<Point3f, 3> was = over(4.5f, 0.07f);
  const struct {
    const char* change;
    Triangles before, after;
    bool kept;
  } cases[] = {
      {"nearer than what it replaces", {was}, {over(4.5f, 0.05f)}, false},
      {"nearer, one of two", {was}, {over(4.5f, 0.08f), over(4.5f, 0.05f)}, false},
      {"nearer, taken twice", {was, was}, {over(4.5f, 0.05f), over(4.5f, 0.05f)}, false},
      {"nearer, where nothing was", {}, {over(4.5f, 0.05f)}, false},
      {"as near as what it replaces", {was}, {over(4.5f, 0.07f), over(4.5f, 0.071f)}, true},
      {"at the clearance", {over(4.5f, 0.02f)}, {over(4.5f, 0.08f)}, true},
      {"nearer, at the open rim", {was}, {over(0.1f, 0.05f, 0.2f)}, true},
      {"nothing", {was}, {}, true},
  };
  for (const auto& [change, before, after, kept] : cases) {
    EXPECT_EQ(keeps(before, after), kept) << change;
  }
}

}  // namespace
