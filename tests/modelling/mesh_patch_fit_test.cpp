/*
 * Fits a surface patch to a mesh inside a loop of four boundary curves and checks its closeness,
 * its side, its control point count and the points sampled for it. The curved cases use a segment
 * of a cylinder of radius 10, where outwards is simply away from the axis; the flat ones use a
 * grid whose triangle numbering is known. The loops own their curves and the fitting calls receive
 * raw pointers from pointersTo, so a loop has to outlive the calls that use it.
 */
#include "kernel/modelling/mesh_patch_fit.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/patch_sampling.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kRadius = 10;

Vector onCylinder(double degrees, double z) {
  const double a = degrees * std::numbers::pi / 180;
  return Vector(kRadius * std::cos(a), kRadius * std::sin(a), z);
}

// The polyline of 13 points from one place of the cylinder to another.
std::unique_ptr<NurbsSurf> pathOnCylinder(double a0, double z0, double a1, double z1) {
  // knots(12, 1, 0, 1) goes with the control point indices 0 to 12. Round the arc from -30° to 30°
  // that is a point every 5°, and the chords between them stay within 10 · (1 - cos 2.5°), about
  // 0.01, of the cylinder, well under the tolerance of 0.05 used below.
  auto curve = std::make_unique<NurbsSurf>(knots(12, 1, 0, 1));
  for (int k = 0; k <= 12; ++k) {
    curve->setCtrlPt(k, 0, onCylinder(a0 + (a1 - a0) * k / 12, z0 + (z1 - z0) * k / 12));
  }
  return curve;
}

// The loop round the segment from -30° to 30° and from z = 5 to 15, either way round.
OwnedNurbsList segmentLoop(bool reversed) {
  // Each curve starts where the one before it ends, and the last returns to the first corner. Seen
  // from outside the cylinder the plain loop runs anticlockwise and the reversed one clockwise,
  // both from the corner at -30° and z = 5.
  OwnedNurbsList loop;
  if (!reversed) {
    loop.push_back(pathOnCylinder(-30, 5, 30, 5));
    loop.push_back(pathOnCylinder(30, 5, 30, 15));
    loop.push_back(pathOnCylinder(30, 15, -30, 15));
    loop.push_back(pathOnCylinder(-30, 15, -30, 5));
  } else {
    loop.push_back(pathOnCylinder(-30, 5, -30, 15));
    loop.push_back(pathOnCylinder(-30, 15, 30, 15));
    loop.push_back(pathOnCylinder(30, 15, 30, 5));
    loop.push_back(pathOnCylinder(30, 5, -30, 5));
  }
  return loop;
}

// Whether the surface faces out of the cylinder at its middle.
bool facesOut(const NurbsSurf& patch) {
  const double u = patch.getRange(kDirU).at(0.5), v = patch.getRange(kDirV).at(0.5);
  const Vector at = patch.pointAt(u, v);
  return dot(patch.getNormal(u, v), Vector(at[0], at[1], 0)) > 0;
}

TEST(SurfaceCorrection, FourCurvesOnACylinderGiveAPatchOnItFacingOut) {
  const test::CapturedDiagnostics quiet;
  CFlatMesh cylinder = test::cylinderMesh(kRadius, 0, 20, 96);
  cylinder.buildDerivedData();
  const OwnedNurbsList loop = segmentLoop(false);
  PatchFitOptions options;
  options.controlPoints = 4;
  options.tolerance = 0.05;
  const auto patch = fitPatchToMesh(cylinder, pointersTo(loop), options);
  ASSERT_TRUE(patch);
  EXPECT_LT(test::farthestFromMesh(*patch, cylinder), 0.05);
  EXPECT_TRUE(facesOut(*patch));

  for (const bool reversed : {false, true}) {
    const OwnedNurbsList either = segmentLoop(reversed);
    auto start = coonsPatchFromCurves(pointersTo(either), 1, 1);
    ASSERT_TRUE(start);
    EXPECT_EQ(facesOut(*start), !reversed) << "the loop sets the start's side";
    // True comes back for both loops, though the first start already faces out: the result doesn't
    // tell whether the surface was turned. Without a mesh it is false.
    EXPECT_TRUE(orientToMesh(*start, &cylinder));
    EXPECT_TRUE(facesOut(*start)) << reversed;
  }
  EXPECT_FALSE(orientToMesh(*patch, nullptr));
}

TEST(SurfaceCorrection, ControlPointsFollowTheSectionsAndAreFewestWithoutAny) {
  const test::CapturedDiagnostics diagnostics;
  const CFlatMesh cylinder = test::cylinderMesh(kRadius, 0, 20, 48);
  const OwnedNurbsList loop = segmentLoop(false);
  const int count = chooseControlPointCount(pointersTo(loop), cylinder, 0.05, {1, 0, 0}, nullptr);
  EXPECT_GT(count, 2);
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("#ctrlPts = " + std::to_string(count)));
  // This cylinder spans z = 100 to 120 and the loop only 5 to 15, so the sections find no mesh and
  // the count drops to 2. A cancel gives 0 instead, which a caller can tell from a real count.
  const CFlatMesh far = test::cylinderMesh(kRadius, 100, 120, 48);
  EXPECT_EQ(chooseControlPointCount(pointersTo(loop), far, 0.05, {1, 0, 0}, nullptr), 2);
  CSimpleProgress cancelled(false);
  cancelled.setCancelled(true);
  EXPECT_EQ(chooseControlPointCount(pointersTo(loop), cylinder, 0.05, {1, 0, 0}, &cancelled), 0);
}

// A scan four times as fine of the same cylinder asks for no more control points: counted by the
// mesh's vertices rather than by the chords that its sections need, a scan of a quarter of a
// millimetre gave patches of hundreds of thousands of control points that never came out.
TEST(SurfaceCorrection, TheCountOfControlPointsFollowsTheShapeAndNotTheMeshsResolution) {
  const test::CapturedDiagnostics quiet;
  const OwnedNurbsList loop = segmentLoop(false);
  std::vector<int> counts;
  // The 60° segment spans 128 sides of the first mesh and 512 of the second, so a count tied to
  // vertices would grow fourfold, far past the 10 % allowed here.
  for (const int sides : {768, 3072}) {
    const CFlatMesh cylinder = test::cylinderMesh(kRadius, 0, 20, sides);
    counts.push_back(chooseControlPointCount(pointersTo(loop), cylinder, 0.05, {1, 0, 0}, nullptr));
  }
  EXPECT_NEAR(counts[1], counts[0], 0.1 * counts[0]);
  EXPECT_LT(counts[0], 100);
}

TEST(SurfaceCorrection, OnlyFourCurvesMakeAPatch) {
  const CFlatMesh cylinder = test::cylinderMesh(kRadius, 0, 20, 48);
  OwnedNurbsList loop = segmentLoop(false);
  MK::List<NurbsSurf*> curves = pointersTo(loop);
  curves.pop_back();
  EXPECT_EQ(fitPatchToMesh(cylinder, curves, {}), nullptr);
  curves.push_back(loop[3].get());
  curves.push_back(loop[0].get());
  EXPECT_EQ(fitPatchToMesh(cylinder, curves, {}), nullptr);
}

// The bicubic plane over [0.3, 4.7]² at height 1, facing +z.
NurbsSurf planeOver() {
  NurbsSurf surface(knots(4, 3, 0, 1), knots(4, 3, 0, 1));
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) surface.setCtrlPt(i, j, Vector(0.3 + 1.1 * i, 0.3 + 1.1 * j, 1));
  }
  return surface;
}

// The triangle of `test::gridMesh(n)` under (x, y), from the grid's own layout.
int gridTriangle(int n, double x, double y) {
  // For n = 6 and (2.3, 1.6) the square is 2 + 6 · 1 = 8, and as 0.6 > 0.3 the point is in its
  // upper triangle, 2 · 8 + 1 = 17. Points on the diagonal count as the lower one. The casts
  // truncate, so x and y must not be negative.
  const int square = static_cast<int>(x) + n * static_cast<int>(y);
  return 2 * square + (y - std::floor(y) > x - std::floor(x) ? 1 : 0);
}

TEST(SurfaceCorrection, SamplingAPatchOntoAMeshKeepsTheSideAndTheRegion) {
  const int n = 6;
  CFlatMesh grid = test::gridMesh(n);
  grid.buildDerivedData();
  const NurbsSurf plane = planeOver();
  CDataPointList records;
  EXPECT_EQ(sampleSurfaceOnMesh(&plane, &grid, records, {.sameSide = false}), 0);
  EXPECT_EQ(sampleSurfaceOnMesh(&plane, &grid, records, {}), 25);
  EXPECT_EQ(sampleSurfaceOnMesh(nullptr, &grid, records, {}), 0);

  // Triangle 70, the lower one of the corner square from (5, 5) to (6, 6), which the patch doesn't
  // reach as it ends at 4.7. Its three vertices are expected because of extraFacets, not because a
  // sample fell there.
  const MK::List<int> extra = {2 * (5 + n * 5)};
  std::set<int> expected = {grid.getPolygonVertices(extra[0]).begin(),
                            grid.getPolygonVertices(extra[0]).end()};
  // The set holds a vertex once however many samples fall round it, which matches what region mode
  // returns; hitCopies still gets the 25 hits.
  for (const CDataPoint& record : records) {
    const Vector at = plane.pointAt(record.uv[0], record.uv[1]);
    for (const int v : grid.getPolygonVertices(gridTriangle(n, at[0], at[1]))) expected.insert(v);
  }
  CDataPointList region, copies;
  EXPECT_EQ(
      sampleSurfaceOnMesh(
          &plane, &grid, region,
          {.extraFacets = &extra, .regionMode = true, .representatives = 0, .hitCopies = &copies}),
      static_cast<int>(expected.size()));
  EXPECT_EQ(copies.count(), 25);
  CDataPointList thinned;
  const int few =
      sampleSurfaceOnMesh(&plane, &grid, thinned, {.regionMode = true, .representatives = 4});
  EXPECT_GE(few, 2);
  EXPECT_LE(few, 8);

  const NurbsSurf away = [&] {
    NurbsSurf moved = plane;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) moved.setCtrlPt(i, j, plane.getCtrlPt(i, j) + Vector(50, 0, 0));
    }
    return moved;
  }();
  CDataPointList none;
  none.append(CDataPoint(Vector(1, 2, 3)));
  EXPECT_EQ(sampleSurfaceOnMesh(&away, &grid, none, {.regionMode = true}), 0);
}

TEST(SurfaceCorrection, FittingAPatchWritesNoDebugFileWithoutLogging) {
  const test::CapturedDiagnostics quiet;
  const test::ScratchFolder folder;
  logfile::setDebugFolder(folder.path());
  // With logging on, files in the folder could be legitimate, so the check at the end means
  // something only if it is off.
  ASSERT_FALSE(logfile::isLogging());
  CFlatMesh grid = test::gridMesh(6);
  grid.buildDerivedData();
  const auto line = [](const Vector& a, const Vector& b) { return makeNurbsLine(a, b); };
  OwnedNurbsList loop;
  loop.push_back(line({1, 1, 0}, {5, 1, 0}));
  loop.push_back(line({5, 1, 0}, {5, 5, 0}));
  loop.push_back(line({5, 5, 0}, {1, 5, 0}));
  loop.push_back(line({1, 5, 0}, {1, 1, 0}));
  PatchFitOptions options;
  options.controlPoints = 3;
  ASSERT_TRUE(fitPatchToMesh(grid, pointersTo(loop), options));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
