/*
 * Tests build curves and surfaces, then judge them by measurement rather than by their control
 * points alone. Solids pass through tessellation, a merge of equal vertices and a VTK verdict on
 * closedness and volume. Tubes are sampled on a grid, and each sample is projected back onto the
 * centre curve, so that the smallest and largest distance stand in for the radius. Arcs, seams and
 * poles are compared with points worked out by hand. The last tests cover distances between curves
 * and the way a surface is split into a grid.
 */
#include <gmock/gmock.h>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/projection/curve_distance.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "tests/support/splines.h"
#include "tests/support/vtk_verdict.h"

using iTorv::NurbsSurf;
using std::numbers::pi;

namespace {

// Patches that meet at a seam, pole or cap give vertices of their own, so the mesh counts as
// closed only after those within 1e-8 are merged. The check for closedness does not stop the test:
// the verdict is returned either way.
test::Verdict judgeTessellated(const NurbsSurf* surface, int density) {
  CFlatMesh mesh;
  meshFromNurbsSurf(surface, mesh, density, density);
  mesh.mergeDuplicateVertices(1e-8);
  EXPECT_TRUE(mesh.isClosed());
  return test::judgeWithVtk(mesh);
}

std::unique_ptr<NurbsSurf> curveThrough(CDataPointList& points, bool cyclic = false) {
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, cyclic);
}

CDataPointList pointsAt(std::initializer_list<Vector> positions) {
  return {positions.begin(), positions.end()};
}

// How far the points of a surface are from a curve.
Interval distancesFrom(const NurbsSurf& curve, const NurbsSurf& surface) {
  Interval distances;
  const GridParameters grid = surfaceSampleParameters(surface, 60, 17);
  for (const double u : grid.u) {
    for (const double v : grid.v) {
      const Vector point = surface.pointAt(u, v);
      // The closest parameter found here is the start value for the projection, which gives the
      // distance that is recorded.
      double t = closestCurveParam(curve, point, 0.01);
      distances.include(projectPointOnCurve(curve, point, t));
    }
  }
  return distances;
}

// The volumes follow from the dimensions. The capsule's axis has length √(6² + 8²) = 10, so 10π +
// 4π/3 ≈ 35.605; the torus has 2π² · 10 · 1² ≈ 197.39; the frustum has π · 6/3 · (3² + 3 · 1 + 1²)
// = 26π. The multi-part profiles are pairs of radius and height: the drill is π · 2² · 5 + π · 1²
// · 3 = 23π, the sleeve π · (3² - 2²) · 4 = 20π.
TEST(Shapes, SolidsAreClosedFaceOutwardsAndConvergeToTheirVolumes) {
  const Vector far(120, -80, 60);
  const auto axis = makeNurbsLine(far, far + Vector(0, 6, 8));
  const NurbsSurf ring = test::circle(10);
  const std::shared_ptr flagged = sphereSurface({0, 0, 0}, 2);
  // One reversal turns the normals inwards and the second turns them out again, so this sphere
  // must give the same positive volume as the plain one.
  flagged->reverseU();
  flagged->reverseV();
  const struct {
    const char* name;
    std::shared_ptr<const NurbsSurf> surface;
    double volume;
  } cases[] = {
      {"capsule", tubeSurface(axis.get(), 1, true, false), 35.605},
      {"torus", tubeSurface(&ring, 1, true, false), 197.39},
      {"frustum", coneSurface(3, 1, 0, 6, true, true), 26 * pi},
      {"frustum downwards", coneSurface(3, 1, 0, -6, true, true), 26 * pi},
      {"cone with a cap on its tip", coneSurface(3, 0, 0, 6, true, true), 18 * pi},
      {"sphere", sphereSurface(far, 2), 32 * pi / 3},
      {"sphere reversed twice", flagged, 32 * pi / 3},
      {"drill with a repeated corner",
       coneSurfaceMulti(std::array{0., 0., 2., 0., 2., 5., 2., 5., 1., 5., 1., 8.}, true, true,
                        false),
       23 * pi},
      {"sleeve",
       coneSurfaceMulti(std::array{3., 0., 3., 4., 2., 4., 2., 0., 3., 0.}, false, false, true),
       20 * pi}};
  for (const auto& [name, surface, volume] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(surface);
    const test::Verdict coarse = judgeTessellated(surface.get(), 24);
    const test::Verdict fine = judgeTessellated(surface.get(), 144);
    EXPECT_TRUE(coarse.isSolid() && fine.isSolid()) << coarse << "; " << fine;
    EXPECT_NEAR(fine.volume, volume, 1e-3 * volume);
    // The density grows sixfold from 24 to 144. An error that falls with the square of the step
    // shrinks about 36 times, so a factor of 15 leaves room but still fails a surface that
    // converges only linearly, at about 6.
    EXPECT_LT(std::abs(fine.volume - volume), std::abs(coarse.volume - volume) / 15);
  }
}

TEST(Shapes, TurnedSurfacesHaveTheirSeamsAndPolesWhereCallersExpect) {
  // The point (1, √3) lies at radius 2 and 60° from the x axis: a cone's seam is there and not on
  // the axis itself.
  EXPECT_LT(distanceBetween(coneSurface(2, 2, 0, 5, false, false)->pointAt(0, 1),
                            Vector(1, std::sqrt(3), 5)),
            1e-12);
  const auto sphere = sphereSurface({0, 0, 0}, 2);
  EXPECT_LT(distanceBetween(sphere->pointAt(0, 0), Vector(0, 2, 0)), 1e-12);
  EXPECT_LT(distanceBetween(sphere->pointAt(1, 1), Vector(0, 0, 2)), 1e-12);
  // Scaling each point to length 2 gives the nearest point of the ideal sphere, so this checks the
  // radius everywhere but says nothing of the parametrization; the two points above pin that down.
  EXPECT_TRUE(test::HasShape(
      *sphere, [&](double u, double v) { return 2 * sphere->pointAt(u, v).normalized(); }, 1e-12));
  const auto ellipse = circleCurveCyclic({1, 0, 0}, {0, 0, 3}, {0, 2, 0}, 2, 5);
  // A quarter turn from +y about +z leads to -x. The half axis there is 2 · 5 = 10, which from the
  // centre at x = 1 ends at -9.
  EXPECT_LT(distanceBetween(ellipse->pointAt(1), Vector(-9, 0, 0)), 1e-12);

  // Input that defines no shape gives a null pointer: a zero radius, three numbers that make no
  // whole pairs, arc ends opposite each other so that no plane is fixed, and an axis without
  // length.
  EXPECT_FALSE(sphereSurface({0, 0, 0}, 0));
  EXPECT_FALSE(coneSurfaceMulti(std::array{1., 0., 2.}, true, true, false));
  EXPECT_FALSE(circularArc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(tubeSurface(makeNurbsLine({1, 2, 3}, {1, 2, 3}).get(), 1, true, false));
}

// The angle from `a` to `b` about `axis`, in [0, 2π).
double turnAbout(const Vector& axis, const Vector& a, const Vector& b) {
  // For vectors perpendicular to the axis both arguments carry the same factor |a||b|, which atan2
  // cancels, so neither vector needs unit length.
  const double angle = std::atan2(dot(cross(a, b), axis.normalized()), dot(a, b));
  return angle < 0 ? angle + 2 * pi : angle;
}

TEST(Arcs, AreExactAndTurnRightHandedAboutTheirAxis) {
  const Vector centre(30, -20, 10);
  const Vector axis(1, 2, 2);
  const Vector seam = orthogonalVector(axis).normalized();
  const auto clamped = circleCurve(centre, axis, 4);
  const auto cyclic = circleCurveCyclic(centre, axis, seam, 1, 4);
  for (const NurbsSurf* circle : {clamped.get(), cyclic.get()}) {
    const Interval range = circle->getRange(kDirU);
    for (int i = 0; i <= 200; ++i) {
      const Vector offset = circle->pointAt(range.at(i / 200.0)) - centre;
      EXPECT_NEAR(offset.norm(), 4, 1e-12);
      EXPECT_NEAR(dot(offset, axis), 0, 1e-12);
    }
    EXPECT_LT(distanceBetween(circle->pointAt(range.start), circle->pointAt(range.end)), 1e-12);
  }
  // Three thirds from 60° past the seam; a cyclic circle has a quarter turn a unit from the seam.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(turnAbout(axis, seam, clamped->pointAt(k) - centre), pi / 3 * (1 + 2 * k), 1e-12);
    // Counting from k + 1 keeps clear of the seam itself, where a rounding error just below zero
    // would come out of turnAbout as almost 2π.
    EXPECT_NEAR(turnAbout(axis, seam, cyclic->pointAt(k + 1) - centre), pi / 2 * (k + 1), 1e-12);
  }
  // Compared exactly and not within a tolerance: the first and the last of the seven control
  // points must be the same, weight included.
  EXPECT_EQ(clamped->ctrlPt(0), clamped->ctrlPt(6));

  const auto quarter = circularArc({1, 0, 5}, {0, 1, 5}, {0, 0, 5});
  // The middle weight of a circular arc is the cosine of half its angle, here cos 45° = √0.5. The
  // middle point is where the end tangents meet, the corner (1, 1) of the square around the
  // quarter.
  EXPECT_NEAR(quarter->ctrlPt(1)[3], std::sqrt(0.5), 1e-15);
  EXPECT_LT(distanceBetween(quarter->getCtrlPt(1), Vector(1, 1, 5)), 1e-12);
  EXPECT_NEAR(distanceBetween(quarter->pointAt(0.3), Vector(0, 0, 5)), 1, 1e-12);

  // It starts against the tangent and ends where the tangent points back to the centre's side.
  const auto rim = arcFromPoint({2, 0, 0}, {0, 0, 1}, {-1, 0, 0}, 2, 90);
  EXPECT_LT(distanceBetween(rim->getEndPoint(), Vector(0, 0, -2)), 1e-12);
  EXPECT_NEAR(cosAngle(rim->getStartTangent(), Vector(0, 0, -1)), 1, 1e-12);
  EXPECT_NEAR(distanceBetween(rim->pointAt(0.6), Vector(0, 0, 0)), 2, 1e-12);
}

TEST(Shapes, RevolvingASegmentGivesTheCylinderWithTheSegmentAtItsSeam) {
  const auto segment = makeNurbsLine({1, 0, 0}, {1, 0, 2});
  const auto cylinder = iTorv::revolve(*segment, {0, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(cylinder->uKnots().isCyclic());
  EXPECT_TRUE(test::HasShape(*cylinder, [&](double u, double v) {
    const Vector point = cylinder->pointAt(u, v);
    // Only the radius and the height are tied to the ideal here, with z = 2v as the segment runs
    // from 0 to 2. The angle is checked below, by the iso curve at the seam and by the quarter
    // turn at u = 1.
    return Vector(point[0], point[1], 0).normalized() + Vector(0, 0, 2 * v);
  }));
  EXPECT_TRUE(test::HasShape(*extractIsoCurve(*cylinder, 0, kAlongV),
                             [&](double t, double) { return segment->pointAt(t); }));
  EXPECT_LT(distanceBetween(cylinder->pointAt(1, 0), Vector(0, 1, 0)), 1e-12);
}

TEST(Shapes, BoxAndPlaneFaceOutwards) {
  CFlatMesh box;
  for (const auto& face : rectSurfaces(2, 4, 6)) {
    EXPECT_EQ(meshFromNurbsSurf(face.get(), box, 0, 0), 1);
  }
  // All six faces went into one mesh, so its volume of 2 · 4 · 6 = 48 also shows that they agree
  // on which side is outside.
  EXPECT_THAT(&box, test::IsPrintableSolid(48, 1e-9));
  EXPECT_EQ(box.getBoundingBox().extent(), Vec3f(2, 4, 6));
  EXPECT_NEAR(planeSurface({1, 2, 3}, {0, -2, 0}, 1)->getNormal(0.5, 0.5)[1], -1, 1e-12);
}

TEST(Tube, KeepsItsRadiusRoundANerveAndRoundATwistedLoop) {
  CDataPointList nerve =
      pointsAt({{0, 0, 0}, {8, 2, -3}, {11, 3, -4}, {25, 9, -5}, {33, 18, 0}, {36, 24, 9}});
  CDataPointList loop = pointsAt({{20, 0, 0},
                                  {10, 15, 12},
                                  {-8, 20, 20},
                                  {-20, 5, 5},
                                  {-10, -5, -15},
                                  {0, -20, -5},
                                  {15, -15, 8}});
  // The braced list owns both curves until the loop ends. They are unique pointers, so they can
  // only be looked at by reference.
  for (const auto& curve : {curveThrough(nerve), curveThrough(loop, true)}) {
    const auto tube = tubeSurface(curve.get(), 1.5, true, true);
    ASSERT_TRUE(tube);
    const Interval distances = distancesFrom(*curve, *tube);
    const double tolerance = 0.01;
    // The lower bound catches a tube that pinches or cuts across the curve, the upper one a tube
    // that bulges or swings out.
    EXPECT_NEAR(distances.start, 1.5, tolerance);
    EXPECT_NEAR(distances.end, 1.5, tolerance);
    EXPECT_TRUE(judgeTessellated(tube.get(), 30).isSolid());
  }
}

TEST(Tube, DoesNotSwingOutAtAHairpinARightAngleOrASlipOfTheMouse) {
  CDataPointList hairpin =
      pointsAt({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10.5, 0.4, 0}, {10, 0.8, 0}, {0, 4, 0}});
  CDataPointList slip = pointsAt({{0, 0, 0}, {20, 0, 0}, {19.9, 0.05, 0}, {40, 1, 0}});
  const Point3d corner[] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
  for (const auto& curve :
       {curveThrough(hairpin), curveThrough(slip), makeNurbsPolyline(corner, false)}) {
    const auto tube = tubeSurface(curve.get(), 1, true, false);
    ASSERT_TRUE(tube);
    // Only the largest distance is bounded. The hairpin's arms are as little as 0.8 apart, less
    // than the radius of 1, so points on the tube of one arm may lie much closer to the other.
    EXPECT_LT(distancesFrom(*curve, *tube).end, 1.03);
    // What overlaps counts twice, so the volume is that of a straight tube.
    const double volume = pi * (curve->approxLength() + 4.0 / 3);
    // With radius 1 the shaft counts π times the length and the two round ends together one ball.
    // The right angle is 20 long, so about 67.0 is expected, give or take 6.7.
    EXPECT_NEAR(judgeTessellated(tube.get(), 60).volume, volume, 0.1 * volume);
  }
}

TEST(Tube, ALoopTooSmallForItsRadiusIsNoTube) {
  // Of its circles, all but two come near the loop elsewhere; round those two the tube would go
  // there and back.
  CDataPointList loop = pointsAt({{-12.93, 48.28, 30.11},
                                  {-11.99, 48.62, 30.03},
                                  {-11.17, 48.62, 30.19},
                                  {-10.73, 48.86, 30.20},
                                  {-10.80, 49.28, 30.30},
                                  {-11.85, 50.47, 29.93},
                                  {-11.59, 50.08, 29.58},
                                  {-11.07, 49.20, 29.77}});
  const auto curve = curveThrough(loop, true);
  // The thin tube shows that the loop itself is usable, so that the refusal below can only come
  // from the radius.
  ASSERT_TRUE(tubeSurface(curve.get(), 0.3, false, true));
  EXPECT_FALSE(tubeSurface(curve.get(), 1.98, false, true));
}

TEST(Tube, WidensWhereItsSideIsSteep) {
  // The first pair is spelled out because the list's element type is deduced from it; the second,
  // in bare braces, is converted to that type.
  for (const auto& [normal, growth] :
       {std::pair{Vector(0, 1, 0), true}, {Vector(0, 0, 1), false}}) {
    CDataPointList points = pointsAt({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    for (CDataPoint& point : points) point.Normal = normal;
    const auto curve = curveThrough(points);
    const auto tube = tubeSurface(curve.get(), 1, false, false);
    // Both passes deform the same tube round the same line and differ only in the points' normals.
    // The deformation must come before the measurement, which would otherwise find a distance of 1
    // in both.
    ASSERT_TRUE(rbfDeformSurface(curve.get(), CDataPointSubset(points), tube.get(), 1));
    const Interval distances = distancesFrom(*curve, *tube);
    EXPECT_NEAR(distances.start, 1, 1e-3);
    EXPECT_NEAR(distances.end, growth ? 2 : 1, 1e-3);
  }
}

TEST(CurveDistance, FindsTheNearestPointsBesideASeam) {
  const NurbsSurf circle = test::circle(10);
  const auto line = makeNurbsLine({12, -0.1, -3}, {12, -0.1, 4});
  double s = 0;
  double t = 0;
  // The line passes the circle's plane at z = 0, which is 3 of its 7 units along, hence s = 3/7.
  // The nearest point of the circle lies slightly below the x axis, as y = -0.1.
  EXPECT_NEAR(curveCurveDistance(line.get(), &circle, &s, &t), std::hypot(12, 0.1) - 10, 1e-8);
  EXPECT_NEAR(s, 3.0 / 7, 1e-4);
}

// A line along x from 0 to 10 mm, and over it a path that dips to 0.3 mm above it at x = 4 and,
// after two corners at 5 mm, at x = 8. Within 1 mm of the dip the line is closer than
// √(1 - 0.3²) ≈ 0.954 mm to either side.
TEST(CurveDistance, CloseStretchesEndWhereTheCurvesPartOnBothOfThem) {
  const auto line = makeNurbsLine({0, 0, 0}, {10, 0, 0});
  const Point3d once[] = {{4, -5, 0.3}, {4, 5, 0.3}};
  const Point3d twice[] = {{4, -5, 0.3}, {4, 5, 0.3}, {8, 5, 0.3}, {8, -5, 0.3}};
  const auto crossing = makeNurbsPolyline(once, false);
  const auto zigzag = makeNurbsPolyline(twice, false);
  const auto far = makeNurbsLine({0, 3, 0}, {10, 3, 0});

  const auto stretches = findCloseCurveIntervals(*line, *crossing, 1, 2500);
  ASSERT_EQ(stretches.size(), 1u);
  // The line is 10 mm long, so millimetres become parameters by dividing by 10: the dip at x = 4
  // is 0.4 and the reach of 0.954 mm is 0.0954.
  EXPECT_NEAR(stretches[0].first.start, 0.4 - 0.0954, 2e-3);
  EXPECT_NEAR(stretches[0].first.end, 0.4 + 0.0954, 2e-3);
  EXPECT_NEAR(stretches[0].second.at(0.5), 0.5, 1e-3);
  // The path crosses at right angles, so every close point of the line has the same nearest point
  // on it, the middle. The second interval therefore shrinks to almost nothing while the first
  // does not.
  EXPECT_LT(stretches[0].second.length(), 1e-3);

  const auto both = findCloseCurveIntervals(*line, *zigzag, 1, 2500);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NEAR(both[0].first.at(0.5), 0.4, 1e-3);
  EXPECT_NEAR(both[1].first.at(0.5), 0.8, 1e-3);
  EXPECT_LT(both[0].second.end, both[1].second.start);

  EXPECT_TRUE(findCloseCurveIntervals(*line, *far, 1, 2500).empty());
  EXPECT_TRUE(findCloseCurveIntervals(*line, *crossing, 0, 2500).empty());
}

TEST(Tessellation, SplitsEachSmoothPieceAlike) {
  const NurbsSurf surface = test::randomSpline(knots(2, 1, 0, 1), knots(3, 3, 0, 1));
  const GridParameters grid = surfaceSampleParameters(surface, 3, -1);
  // The first direction has degree 1 and a knot at 0.5, where the surface may have a crease. Each
  // half is split in three, which gives steps of 1/6 and keeps 0.5 on the grid.
  EXPECT_THAT(std::vector(grid.u.begin(), grid.u.end()),
              testing::Pointwise(testing::DoubleNear(1e-15),
                                 {0.0, 1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6, 1.0}));
  CFlatMesh mesh;
  EXPECT_EQ(meshFromNurbsSurf(&surface, mesh, 3, -1), 6);
  // The mesh already holds the result of the call before, yet the count is 72 and not 78: what is
  // returned covers the one call. A null surface counts as 0.
  EXPECT_EQ(meshFromNurbsSurfPerSpan(&surface, mesh, 2, 2), 8 * 9);
  EXPECT_EQ(meshFromNurbsSurf(nullptr, mesh, 3, 3), 0);
}

}  // namespace
