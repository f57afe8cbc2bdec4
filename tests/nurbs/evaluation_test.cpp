/*
 * Checks points, derivatives, normals, curvatures and lengths of splines and of the curves that
 * lie on surfaces. Expected values come from shapes with known answers, such as circles and
 * spheres, or from finite differences where the spline is random. The difference check works
 * through the common geometry interface, so splines, curves on surfaces and iso curves share it.
 * Circles here run over the parameters 0 to 4, a quarter turn per unit, and many of the expected
 * numbers rest on that. Further tests cover sampling counts and the text record through which a
 * curve on a surface finds its parts again.
 */
#include <sstream>

#include "kernel/base/geo_object.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/spline/sampling.h"
#include "tests/nurbs/knot_cases.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using iTorv::NurbsSurf;
using std::numbers::pi;
using namespace test;

// Each derivative against the central difference of the one below it.
void expectDerivativesMatchDifferences(const CParametricGeometry& geometry, int order) {
  // The rounding error of such a difference is about 1e-16 / 1e-6 = 1e-10 for values near 1, well
  // below the tolerance of 1e-5.
  constexpr double kStep = 1e-6;
  for (const double fraction : {0.037, 0.451, 0.983}) {
    const double u = geometry.getRange(kDirU).at(fraction);
    const double v = geometry.getRange(kDirV).at(1 - fraction);
    const DerivTable at = geometry.evalDerivatives(order, u, v);
    // Ties the table to the real geometry; the loops below compare its entries merely with one
    // another.
    EXPECT_THAT(at[0][0], IsNear(geometry.pointAt(u, v)));
    for (const int dir : {kDirU, kDirV}) {
      // For kDirU the step goes into u and kStep - du is 0; for kDirV du is 0 and the whole step
      // goes into v.
      const double du = dir == kDirU ? kStep : 0;
      const DerivTable ahead = geometry.evalDerivatives(order, u + du, v + kStep - du);
      const DerivTable behind = geometry.evalDerivatives(order, u - du, v - kStep + du);
      for (int k = 0; k < order; ++k) {
        // The entry compared is one order higher than k + l, so the sum has to stay below order to
        // remain inside the table.
        for (int l = 0; k + l < order; ++l) {
          const Vec3d& exact = dir == kDirU ? at[k + 1][l] : at[k][l + 1];
          // The bound is absolute for small derivatives and relative for large ones.
          EXPECT_THAT((ahead[k][l] - behind[k][l]) / (2 * kStep),
                      IsNear(exact, 1e-5 * (1 + exact.length())));
        }
      }
    }
  }
}

TEST(NurbsEvaluation, CircleIsExactAcrossItsSeam) {
  const NurbsSurf ring = circle(3);
  // Steps of 0.125 are exact in binary, so t hits the seam at -4, 0, 4 and 8 exactly, and the run
  // covers more than three turns.
  for (double t = -4.5; t < 8.5; t += 0.125) {
    const DerivTable at = ring.evalDerivatives(2, t, 0);
    EXPECT_NEAR(ring.evalPoint(t).norm(), 3, 1e-12);
    EXPECT_NEAR(curvatureFromDerivatives(at[1][0], at[2][0]), 1.0 / 3, 1e-12);
    // On a counter-clockwise circle the tangent is the z axis crossed with the position, whose
    // length is the radius 3.
    EXPECT_THAT(ring.getUnitTangent(t), IsNear(cross(Vector(0, 0, 1), at[0][0]) / 3, 1e-8));
  }
  EXPECT_THAT(ring.pointAt(-1), IsNear({0, -3, 0}));
  EXPECT_NEAR(ring.approxLength(), 6 * pi, 1e-8);
  // The limits are given in descending order and the length is still positive: 3.5 of 4 units is
  // 7/8 of the circumference.
  EXPECT_NEAR(arcLengthBetween(ring, 4, 0.5), 6 * pi * 7 / 8, 1e-12);
  EXPECT_EQ(ring.boundingBox(), Box3f({-3, -3, 0}, {3, 3, 0}));
  EXPECT_TRUE(ring.isClosed());
}

// A curve counts as closed when its ends are closer than 5e-4 of its length: 0.0017 on a circle of
// radius 1 that stops 0.1° short, against 0.0175 at 1° short.
TEST(NurbsEvaluation, ClosureAllowsOnlyATinyGap) {
  for (const auto& [degrees, closed] : {std::pair(360.0, true), {359.9, true}, {359.0, false}}) {
    NurbsSurf arc = circle(1);
    const double angle = degrees * pi / 180;
    // The projection gets 3.9 as the parameter and overwrites it with the one it finds, which then
    // serves as the trim limit. At 360° the point is the seam, which both 0 and 4 name, so the
    // full circle is left untrimmed.
    double end = 3.9;
    projectPointOnCurve(arc, Vector(std::cos(angle), std::sin(angle), 0), end);
    if (degrees < 360) arc.trimRange(kDirU, {0, end});
    EXPECT_NEAR(arc.approxLength(), angle, 1e-8) << degrees;
    EXPECT_EQ(arc.isClosed(), closed) << degrees;
  }
  // The quadrature is exact at constant speed.
  const auto segment = makeNurbsLine({1, 2, 3}, {4, 6, 3});
  EXPECT_NEAR(segment->approxLength(), 5, 1e-14);
  EXPECT_FALSE(segment->isClosed());
}

TEST(NurbsEvaluation, DerivativesMatchDifferences) {
  for (const auto& [name, vector] : knotCases()) {
    SCOPED_TRACE(name);
    for (const bool rational : {false, true}) {
      expectDerivativesMatchDifferences(randomSpline(vector, knots(), rational), 3);
      NurbsSurf surface = randomSpline(knots(3, 2, 0, 1), vector, rational);
      expectDerivativesMatchDifferences(surface, 3);
      // Reversal has to turn the sign of the odd derivatives along with the points; if one were
      // turned without the other, the differences would disagree.
      surface.reverseU();
      surface.reverseV();
      expectDerivativesMatchDifferences(surface, 3);
    }
  }
}

TEST(NurbsEvaluation, EqualWeightsDoNotScaleDerivatives) {
  NurbsSurf line(knots(1, 1, 0, 1));
  line.setWeightedCtrlPt(0, 0, {1, 1, 1, 2});
  line.setWeightedCtrlPt(1, 0, {4, 5, 1, 2});
  // The expected tangent is the plain difference (4, 5, 1) - (1, 1, 1), with no trace of the
  // common weight 2.
  EXPECT_THAT(line.getTangent(0.3), IsNear({3, 4, 0}));
  EXPECT_EQ(line.evalDerivatives(2, 0.3, 0)[2][0], Vec3d());
}

TEST(NurbsEvaluation, SphereHasOutwardNormalsOnItsSeamAndAtItsPoles) {
  NurbsSurf ball = sphere(2);
  // At v = 0 and v = 2 the sphere shrinks to a pole, where the derivative around it vanishes and
  // the cross product of the partials gives no normal.
  ball.markSpecialBoundaries();
  for (int turn = 0; turn < 2; ++turn) {
    for (const double around : {0.0, 0.7, 3.2, 4.0}) {
      for (const double up : {0.0, 0.1, 1.0, 2.0}) {
        const auto [u, v] = turn == 0 ? std::pair(around, up) : std::pair(up, around);
        // The sphere is centred on the origin, so the outward unit normal is the point divided by
        // the radius. That holds at whichever point the parameters land on, also after the swap.
        EXPECT_THAT(ball.computeNormal(u, v), IsNear(ball.pointAt(u, v) / 2)) << u << ' ' << v;
      }
    }
    // Swapping u and v turns the normal inward and reversing one direction turns it out again, so
    // the second round expects outward normals too.
    ball.swapUV();
    ball.reverseDir(kDirU);
  }
  EXPECT_TRUE(isClosedU(sphere(2)));
  // In v the sphere runs from one pole to the other, which are different points.
  EXPECT_FALSE(isClosedV(sphere(2)));
}

TEST(NurbsEvaluation, PrincipalCurvaturesOfSphereAndCylinder) {
  const NurbsSurf ball = sphere(2);
  for (double u = 0; u < 4; u += 0.3) {
    double k1 = 0;
    double k2 = 0;
    Vector normal;
    ASSERT_TRUE(ball.getCurvature(u, 0.6, k1, k2, normal));
    // The two functions are expected to give opposite signs on this sphere: -1/2 here and +1/2
    // from principalCurvatures below.
    EXPECT_THAT(Vector(k1, k2), IsNear({-0.5, -0.5}, 1e-7));
    for (const auto& principal : std::array(principalCurvatures(ball, u, 0.6).value())) {
      EXPECT_NEAR(principal.curvature, 0.5, 1e-12);
    }
  }
  const NurbsSurf ring = circle(4);
  NurbsSurf cylinder(ring.uKnots(), knots(1, 1, 0, 1));
  // Control points are homogeneous, so the height is added multiplied by the weight: a point of
  // weight 0.7 gets 0.7, and the division by the weight brings it to height 1. Adding a plain j
  // would lift such points too high.
  cylinder.rebuild(kDirU, ring.uKnots(), [&](int i, int j) {
    return ring.ctrlPt(i) + iTorv::HomPoint(0, 0, j * ring.ctrlPt(i)[3], 0);
  });
  const auto [around, along] = principalCurvatures(cylinder, 0.3, 0.5).value();
  EXPECT_THAT(Vector(along.curvature, around.curvature), IsNear({0, 0.25}));
  // A principal direction may point either way along its line, hence the absolute value.
  EXPECT_NEAR(std::abs(along.direction[2]), 1, 1e-12);
}

TEST(NurbsEvaluation, ReversedAndTrimmedCurveReportsItsOwnParameters) {
  const auto hook =
      makeNurbsPolyline(std::array<Point3d, 3>{{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}}}, false);
  // The parameter 0.5 is the corner, where the tangent is expected halfway between the two sides.
  EXPECT_THAT(hook->getUnitTangent(0.5), IsNear(Vector(1, 1, 0).normalized()));
  // Parameter 0.375 lies at x = 3, which leaves 1 of the first side and the 2 of the second,
  // together the length 3 checked below.
  hook->trimRange(kDirU, {0.375, 1});
  hook->reverseU();
  const auto copy = hook->clone();
  EXPECT_THAT(copy->getStartPoint(), IsNear({4, 2, 0}));
  EXPECT_THAT(copy->getEndTangent(), IsNear({-8, 0, 0}));
  // Reversal keeps the range from 0.375 to 1 and mirrors the corner in it: 0.375 + 1 - 0.5 =
  // 0.875. The clone has to carry both the trim and the reversal.
  EXPECT_THAT(copy->getKnotVectorU(), IsNear({0.375, 0.875, 1}));
  EXPECT_NEAR(copy->approxLength(), 3, 1e-12);
  EXPECT_FALSE(copy->isClosed());
}

TEST(NurbsSampling, CountsFollowTheKnots) {
  const NurbsSurf cubic = randomSpline(knots(5, 3, 0, 3));
  const auto outline = makeDomainOutline(sphere(1));
  // The number asked for is not a promise. The cubic has three spans and yields 154 = 3 × 51 + 1
  // points for 200, while the straight-sided outline yields just its four corners and the closing
  // point.
  for (const auto& [curve, asked, expected] :
       {std::tuple(&cubic, 200, 154), {&cubic, 3, 3}, {outline.get(), 200, 5}}) {
    CDataPointList points;
    sampleCurvePoints(points, asked, *curve);
    EXPECT_EQ(points.count(), expected);
    EXPECT_THAT(points.back().Point, IsNear(curve->getEndPoint()));
  }
  // The stretch from 0.2 to the knot 1 is halved at 0.6, and the one from 1 to 2.2 at 1.6.
  EXPECT_THAT(Vector(sampleParamsInRange(cubic, {0.2, 2.2}, 1)), IsNear({0.2, 0.6, 1, 1.6, 2.2}));
  EXPECT_NEAR(getLengthU(*outline), 12, 1e-12);
  // This is the perimeter of the control polygon, a square of side 2 round the unit circle, and
  // not the arc length 2π.
  EXPECT_NEAR(getLengthU(circle(1)), 8, 1e-12);
}

TEST(NurbsSampling, PlaneThroughCurves) {
  const auto first = makeNurbsLine({0, 0, 2}, {2, 0, 2});
  const auto second = makeNurbsLine({0, 4, 2}, {2, 4, 2});
  const Ray3D plane = planeThroughSurfaces(std::array{first.get(), second.get()});
  EXPECT_THAT(plane.origin, IsNear({1, 2, 2}));
  EXPECT_THAT(plane.direction, IsNear({0, 0, 1}));
}

TEST(CurveOnSurface, FollowsTheChainRule) {
  const NurbsSurf surface = randomSpline(knots(4, 4, -10, 10), knots(3, 3, -10, 10));
  NurbsSurf uvCurve = randomSpline(knots(3, 3, 0, 1));
  CCONS curve(&uvCurve, &surface);
  curve.reverseU();
  expectDerivativesMatchDifferences(*curve.clone(), 2);
  // The reversal belongs to the curve on the surface; the uv curve keeps its direction, so its
  // last control point is now the start.
  EXPECT_THAT(curve.getStartUV(), IsNear(uvCurve.getCtrlPt(-1)));
  EXPECT_THAT(curve.getSideVector(0.4, true),
              IsNear(cross(curve.getTangent(0.4), curve.computeNormal(0.4, 0)).normalized()));
}

// The record names the uv curve and the surface by their ids, which the reader finds again in its
// registry; it holds none of their geometry.
TEST(CurveOnSurface, ItsTextRecordNamesItsCurveAndSurfaceForTheRegistry) {
  CapturedDiagnostics diagnostics;
  NurbsSurf surface = randomSpline(knots(4, 4, -10, 10), knots(3, 3, -10, 10));
  NurbsSurf uvCurve = randomSpline(knots(3, 3, 0, 1));
  CCONS written(&uvCurve, &surface);
  written.setName("rim");
  std::ostringstream out;
  ASSERT_TRUE(written.writeText(out));
  // Ids are written as their length, an H and the text, as in 7Hunknown.
  const auto named = [](const CGeoObject& object) {
    return std::to_string(object.id().size()) + "H" + object.id() + "\n";
  };
  const std::string record = out.str();
  EXPECT_TRUE(record.starts_with("CONS Begin\nGeoObject Begin\n" + named(written))) << record;
  EXPECT_TRUE(record.ends_with("GeoObject End\n" + named(uvCurve) + named(surface) + "CONS End\n"))
      << record;

  // The surface is left out at first, so that the reader meets one id it can resolve and one it
  // cannot.
  CGeoRef registry;
  registry.add(&uvCurve);
  const auto read = [&](const std::string& text, bool expected) {
    std::istringstream in(text);
    auto cons = std::make_unique<CCONS>(nullptr, nullptr);
    EXPECT_EQ(cons->readText(in, registry), expected) << text;
    return cons;
  };
  // The surface is not registered yet; the uv curve is taken all the same.
  auto partial = read(record, false);
  EXPECT_EQ(partial->getUVCurve(), &uvCurve);
  EXPECT_EQ(partial->getBaseSurface(), nullptr);
  EXPECT_NE(diagnostics.text().find("relocation failure for CONS surface"), std::string::npos);

  registry.add(&surface);
  std::string longer = record;
  // Both markers are accepted when they merely begin with the expected word. The first replacement
  // lengthens the string before rfind searches it, an order that C++17 guarantees for chained
  // calls.
  longer.replace(0, 4, "CONSX").replace(longer.rfind("End"), 3, "Ended");
  for (const std::string& text : {record, longer}) {
    auto whole = read(text, true);
    EXPECT_EQ(whole->getUVCurve(), &uvCurve);
    EXPECT_EQ(whole->getBaseSurface(), &surface);
    EXPECT_EQ(whole->name(), "rim");
  }

  // An object that is no geometry leaves its pointer empty, and the record good.
  CGeoObject plain;
  registry.add(&plain);
  std::string onPlain = record;
  // The surface is named last in the record, so the search from the end finds its line.
  onPlain.replace(onPlain.rfind(named(surface)), named(surface).size(), named(plain));
  EXPECT_EQ(read(onPlain, true)->getBaseSurface(), nullptr);

  // Without both references the record says so, and cannot be read back.
  std::ostringstream bare;
  // One missing reference is enough for both to be written as unknown, although the surface is
  // there.
  ASSERT_TRUE(CCONS(nullptr, &surface).writeText(bare));
  EXPECT_NE(bare.str().find("7Hunknown\n7Hunknown\nCONS End\n"), std::string::npos);
  EXPECT_NE(diagnostics.text().find("warning: CONS without refs !"), std::string::npos);
  auto unknown = read(bare.str(), false);
  EXPECT_EQ(unknown->getUVCurve(), nullptr);
  EXPECT_EQ(unknown->getBaseSurface(), nullptr);
  EXPECT_FALSE(read("CONS", false)->getUVCurve());
}

TEST(CurveOnSurface, ClosedCurveGoesRoundAgain) {
  const NurbsSurf ball = sphere(2);
  const CCONS equator(makeNurbsLine({0, 1}, {4, 1}), &ball);
  // The uv line has the range 0 to 1, so 1.25 wraps to 0.25, which is u = 1, a quarter turn round
  // the equator.
  EXPECT_THAT(equator.pointAt(1.25), IsNear({0, 2, 0}));

  const auto line = classifyUVIsoLine(*equator.getUVCurve(), ball).value();
  EXPECT_EQ(line.boundary, uvSouth);
  EXPECT_THAT(Vector(line.isoValue, line.first, line.last), IsNear({1, 0, 4}));
  EXPECT_EQ(classifyUVIsoLine(*makeNurbsLine({4, 0}, {4, 1}), ball).value().boundary, uvEast);
  EXPECT_FALSE(classifyUVIsoLine(*makeNurbsLine({0, 0}, {1, 1}), ball));
}

TEST(IsoCurve, IsALiveViewThatCanBeTrimmedAndReversed) {
  NurbsSurf ball = sphere(1);
  CIsoParametricCurve meridian(ball, 1, kAlongV);
  meridian.trimRange(kDirU, {0.5, 2});
  meridian.reverseU();
  // The surface is replaced after the trim and the reversal. The checks below expect radius 2, so
  // the view must read the surface anew while keeping its own range and direction.
  ball.copyFrom(sphere(2));

  expectDerivativesMatchDifferences(meridian, 2);
  EXPECT_EQ(meridian.boundary(), undefinedPosition);
  EXPECT_THAT(meridian.clone()->getStartPoint(), IsNear({0, 0, 2}));
  // The sphere's inner knot v = 1 is mirrored within 0.5 to 2 and appears at 0.5 + 2 - 1 = 1.5.
  EXPECT_THAT(meridian.getBreakParamsInRange(), IsNear({0.5, 1.5, 2}));
  EXPECT_THAT(meridian.computeNormal(1.5, 0), IsNear({0, 1, 0}));
  EXPECT_NEAR(meridian.approxLength(), 1.5 * pi, 1e-8);
}

TEST(IsoCurve, CrossDirectionPointsOffTheSurface) {
  NurbsSurf plate(knots(1, 1, 0, 1), knots(1, 1, 0, 2));
  // A sheared plate: the corner (i, j) lies at (i + j, j), so the v lines run diagonally and are
  // not perpendicular to the u lines.
  for (int k = 0; k < 4; ++k) plate.setCtrlPt(k % 2, k / 2, Vector(k % 2 + k / 2, k / 2, 0));
  const CIsoParametricCurve north(plate, uvNorth);
  EXPECT_THAT(north.pointAt(0.5), IsNear({1.5, 1, 0}));
  // With true the direction is perpendicular to the edge; the partial derivative in v would lean
  // along (1, 1, 0).
  EXPECT_THAT(north.getCrossDirection(0.5, true), IsNear({0, 1, 0}));
  const CIsoParametricCurve west(plate, 0, kAlongV);
  EXPECT_EQ(west.boundary(), uvWest);
  // With false it is the negated u derivative, which is not perpendicular to the slanted west
  // edge.
  EXPECT_THAT(west.getCrossDirection(0.5, false), IsNear({-1, 0, 0}));
}

}  // namespace
