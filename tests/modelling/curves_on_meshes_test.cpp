/*
 * Checks four ways between NURBS and meshes: projecting a line onto a flat grid, making a curve
 * from mesh vertices, sampling one triangle, and moving a control net by a scattered-data
 * interpolant. The shapes are flat and evenly spaced, so that the expected coordinates and knots
 * follow by hand. Refused input is tested beside the successes: a line beside the mesh, a path of
 * one vertex, an empty corner and an interpolant that was not computed.
 */
#include "kernel/modelling/curves_on_meshes.h"

#include <gmock/gmock.h>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"

using iTorv::NurbsSurf;

namespace {

NurbsSurf lineAbove(double z, double y = 5) {
  // The first argument of knots is the index of the last control point, the second the degree: 1
  // and 1 give a straight line of two points.
  NurbsSurf line(knots(1, 1, 0, 1));
  line.setCtrlPt(0, 0, Vector{1, y, z});
  line.setCtrlPt(1, 0, Vector{9, y, z});
  return line;
}

TEST(CurvesOnMeshes, CurveProjectedAlongADirectionOrTheNormalLiesOnTheMesh) {
  const CFlatMesh mesh = test::gridMesh(10);
  const Vector down{0, 0, -1};
  for (const bool withDirection : {true, false}) {
    SCOPED_TRACE(withDirection);
    CurveProjectionOptions options;
    options.direction = withDirection ? &down : nullptr;
    // Without a direction the line starts only 0.2 above the mesh instead of 3; both ways must
    // land on z = 0 with y still 5.
    const auto curve = projectCurveOntoMesh(mesh, lineAbove(withDirection ? 3 : 0.2), options);
    ASSERT_TRUE(curve);
    for (int k = 0; k <= 10; ++k) {
      const Vector p = curve->pointAt(curve->getRange(kDirU).at(k / 10.0));
      EXPECT_NEAR(p[2], 0, 1e-6);
      EXPECT_NEAR(p[1], 5, 1e-6);
    }
    EXPECT_NEAR(curve->getStartPoint()[0], 1, 1e-6);
  }
  CurveProjectionOptions beside;
  EXPECT_FALSE(projectCurveOntoMesh(mesh, lineAbove(0.2, 400), beside));

  CurveProjectionOptions ribbon;
  ribbon.direction = &down;
  ribbon.makeRibbon = true;
  const auto strip = projectCurveOntoMesh(mesh, lineAbove(3), ribbon);
  ASSERT_TRUE(strip);
  EXPECT_TRUE(strip->isSurface());
  EXPECT_GT(strip->getNormal(0, 0)[2], 0.99);
}

TEST(CurvesOnMeshes, VertexPathsTrianglesAndCorners) {
  const test::CapturedDiagnostics diagnostics;
  const CFlatMesh mesh = test::gridMesh(2);
  EXPECT_FALSE(makeNurbsFromVertexPath(mesh, std::vector<int>{0}));
  const auto path = makeNurbsFromVertexPath(mesh, std::vector<int>{0, 4});
  ASSERT_TRUE(path);
  // A clamped line of degree 1 has the knots 0, 0, 1, 1.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(path->uKnots().knotAt(k), k < 2 ? 0 : 1);
  EXPECT_EQ(path->getEndPoint(), (Vector{1, 1, 0}));

  std::vector<Point3f> points;
  EXPECT_TRUE(sampleTrianglePoints(mesh, 0, 5, points));
  EXPECT_EQ(points.size(), 3u);
  points.clear();
  // Steps of 0.1 along legs of length 1 would give 11 * 12 / 2 = 66 lattice points, so the bound
  // of 40 leaves the exact pattern open.
  sampleTrianglePoints(mesh, 0, 0.1, points);
  EXPECT_GT(points.size(), 40u);
  for (const Point3f& p : points) EXPECT_LE(p.y(), p.x() + 1e-6);  // inside the lower triangle

  OuterAngleCorner corner;
  EXPECT_FALSE(corner.update(mesh));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("triangle is not complete."));
}

TEST(CurvesOnMeshes, InterpolantMovesTheNetAsItSaysAtTheMiddleLine) {
  NurbsSurf surface(knots(3, 3, 0, 1), knots(3, 3, 0, 1));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) surface.setCtrlPt(i, j, Vector{double(i), double(j), 0});
  }
  iPolScatteredDataRBF unsolved;
  EXPECT_FALSE(deformByInterpolant(surface, unsolved));
  iPolScatteredDataRBF lift;
  lift.setKernelType(iPolScatteredDataRBF::kLinear);
  // All four sites carry the same shift (0, 0, 2), so every control point has to rise by 2. The
  // last site stands at height 1 because four sites in one plane would not determine a part linear
  // in x, y and z.
  for (const auto& at : {Vector{0, 0, 0}, Vector{3, 0, 0}, Vector{0, 3, 0}, Vector{3, 3, 1}}) {
    lift.addPoint(at, Vector{0, 0, 2});
  }
  ASSERT_TRUE(lift.compute());
  const NurbsSurf before = surface;
  ASSERT_TRUE(deformByInterpolant(surface, lift));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(surface.getCtrlPt(i, j)[2] - before.getCtrlPt(i, j)[2], 2, 1e-9);
    }
  }
  std::vector<PointAndNormal> samples;
  ASSERT_TRUE(sampleMiddleIsoLine(surface, samples));
  EXPECT_EQ(samples.size(), 7u);
  EXPECT_NEAR(samples[0].normal[2], 1, 1e-9);
}

}  // namespace
