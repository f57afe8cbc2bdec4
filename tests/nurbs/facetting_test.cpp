/*
 * Checks how curves are cut into chords, how arc length maps to parameters, and what reaches the
 * canvas when a curve is drawn. Deviations are measured on the curve itself between the chosen
 * parameters, so the tests do not depend on how the points were found. Circles give exact lengths,
 * and a recording canvas keeps the primitives, vertices, colours and materials for comparison.
 */
#include <gmock/gmock.h>

#include "kernel/base/canvas.h"
#include "kernel/base/lines.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/facetting/render.h"
#include "kernel/nurbs/spline/bezier_arc.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/splines.h"

namespace {

using iTorv::NurbsSurf;
using std::numbers::pi;
using test::RecordingCanvas;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

// Tests 19 points inside each interval against its chord. Squared distances are compared, and the
// root is taken once at the end.
double worstDeviation(const NurbsSurf& curve, const MK::List<double>& t) {
  double worst = 0;
  for (int i = 1; i < t.count(); ++i) {
    for (int j = 1; j < 20; ++j) {
      const Vector between = curve.pointAt(std::lerp(t[i - 1], t[i], j / 20.0));
      worst = std::max(worst, pointSegmentDistanceSquared(curve.pointAt(t[i - 1]),
                                                          curve.pointAt(t[i]), between));
    }
  }
  return std::sqrt(worst);
}

TEST(Facetting, KeepsTheToleranceAlsoWhereTheCurveStandsStill) {
  NurbsSurf resting = test::randomSpline(knots(7, 3, 0, 1), knots(), false);
  // Two equal control points at the start make the first derivative vanish there, so a step
  // derived from the speed alone would have nothing to go by.
  resting.ctrlPt(1) = resting.ctrlPt(0);
  for (const NurbsSurf& curve :
       {test::circle(20), resting, test::randomSpline(knots(9, 4, 0, 1, knots::CyclicEnd))}) {
    const MK::List<double> plain = facetCurve(curve, {.dTol = 0.01});
    const MK::List<double> exact = facetCurve(curve, {.dTol = 0.01, .exactSearch = true});
    for (const MK::List<double>& params : {plain, exact}) {
      EXPECT_EQ(Interval(params.front(), params.back()), curve.getRange(kDirU));
      // Looks for a neighbour that is not larger than its predecessor; finding none means that the
      // parameters increase strictly.
      EXPECT_EQ(std::ranges::adjacent_find(params, std::greater_equal()), params.end());
      EXPECT_LT(worstDeviation(curve, params), 0.0105);
    }
    // The exact search has to earn its cost: the same tolerance with fewer than 60 % of the
    // points.
    EXPECT_LT(exact.count(), 0.6 * plain.count());
  }
}

TEST(Facetting, StopsAtCornersAndCutsLongChords) {
  const Point3d corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}};
  const auto bend = makeNurbsPolyline(corners, false, 2);
  EXPECT_THAT(facetCurve(*bend, {}), ElementsAre(0, 1, 2));
  // The first side has length 4, and 4 / 1.2 = 3.3 calls for four pieces. The second has length 1
  // and stays whole.
  EXPECT_THAT(facetCurve(*bend, {.maxChordLength = 1.2}), ElementsAre(0, 0.25, 0.5, 0.75, 1, 2));
  // Taken literally, this limit would need about 5e12 points, so the number has to be capped.
  EXPECT_LE(facetCurve(*bend, {.maxChordLength = 1e-12}).count(), 100000);
  // A line without length still gives both ends of its range.
  EXPECT_THAT(facetCurve(*makeNurbsLine({1, 1, 1}, {1, 1, 1}), {}), ElementsAre(0, 1));
  EXPECT_TRUE(facetCurve(test::sphere(1), {}).empty());

  MK::List<double> params;
  const auto polygon = facetToPolyline(test::circle(5), 0.01, &params);
  EXPECT_TRUE(polygon->uKnots().isCyclic());
  // The parameters name the seam at both ends, while a cyclic polygon stores that point once.
  EXPECT_EQ(polygon->getNumCtrlPtsU(), params.count() - 1);
}

TEST(ArcLength, OfACircleIsItsAngle) {
  const NurbsSurf ring = test::circle(20);
  // Four chords of 20√2, the inscribed square, with no correction for the arcs beyond them.
  EXPECT_NEAR(approximateArcLength(ring, 4, false), 80 * std::sqrt(2.0), 1e-10);
  // Even a regular polygon of 40 sides falls short by 0.13, so the bound of 0.02 needs the
  // correction that true switches on.
  EXPECT_NEAR(approximateArcLength(ring, 40, true), 40 * pi, 0.02);
  // An interval count of 0 is accepted as well and has to reach the same accuracy.
  for (const int intervals : {0, 400}) {
    const CArcLengthParametrisation table(ring, intervals);
    EXPECT_NEAR(table.total(), 40 * pi, 2e-3);
    for (const double fraction : {0.0, 0.03, 0.4, 0.99, 1.0}) {
      const double t = table.getParameter(fraction);
      const Vector expected(std::cos(2 * pi * fraction), std::sin(2 * pi * fraction), 0);
      EXPECT_LT(distanceBetween(ring.pointAt(t), 20 * expected), 1e-3);
      EXPECT_NEAR(table.getLengthFraction(t), fraction, 1e-12);
    }
    // Fractions outside 0 to 1 are clamped to the ends of the range.
    EXPECT_EQ(table.getParameter(-1), 0);
    EXPECT_EQ(table.getParameter(2), 4);
  }
  // On a closed curve 3 gives four parameters and leaves out the end, which is the start again.
  // arcLengthSamples below includes it.
  EXPECT_THAT(arcLengthParams(ring, 3), Pointwise(DoubleNear(1e-4), {0, 1, 2, 3}));
  EXPECT_THAT(arcLengthSamples(ring, 2), Pointwise(DoubleNear(1e-4), {0, 2, 4}));
}

TEST(ArcLength, EvensOutAStraightCurveOfChangingSpeed) {
  const auto curve = cubicBezierCurve({0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {2, 0, 0}, 5, 0.05, 0.7);
  EXPECT_EQ(curve->uKnots().getDistinctKnots().size(), 4);
  const MK::List<double> params = arcLengthParams(*curve, 10);
  // The curve runs straight along x from 0 to 10, so x is the arc length, and ten equal steps must
  // land on the whole numbers.
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(curve->pointAt(params[i])[0], i, 0.01);

  const CArcLengthParametrisation ofAPoint(*makeNurbsLine({1, 1, 1}, {1, 1, 1}));
  // The total length is 0 here, so a fraction of it cannot be found by division; the start is
  // returned.
  EXPECT_EQ(ofAPoint.getParameter(0.5), 0);
}

TEST(Render, DrawsACurveAsOneStripWithinItsToleranceAndASurfaceNotAtAll) {
  const NurbsSurf ring = test::circle(5);
  RecordingCanvas canvas;
  render(ring, canvas, 0.01, true, true);
  EXPECT_THAT(canvas.primitives, ElementsAre(Canvas::Primitive::LineStrip));
  EXPECT_THAT(canvas.colours, ElementsAre(Colour{0, 1, 1}));
  ASSERT_GT(canvas.vertices.size(), 50u);
  for (std::size_t i = 1; i < canvas.vertices.size(); ++i) {
    // On a circle the middle of a chord is its farthest point from the arc, so this one point
    // tests the whole chord.
    const Point3d middle = 0.5 * (canvas.vertices[i - 1] + canvas.vertices[i]);
    EXPECT_NEAR(middle.length(), 5, 0.0101);
  }
  EXPECT_EQ(canvas.vertices.front(), canvas.vertices.back());

  NurbsSurf red = ring;
  red.setColour(1, 0, 0);
  RecordingCanvas plain;
  // With the colour switched off, even a curve that has one sets none; setGLColour then does it
  // separately.
  render(red, plain, 0.01, false, true);
  EXPECT_TRUE(plain.colours.empty());
  setGLColour(red, plain);
  EXPECT_THAT(plain.colours, ElementsAre(Colour{1, 0, 0}));
  EXPECT_TRUE(plain.materials.empty());

  test::CapturedDiagnostics diagnostics;
  NurbsSurf ball = test::sphere(5);
  RecordingCanvas none;
  // A surface leaves the canvas untouched and is reported instead, so a caller learns of it from
  // the diagnostics alone.
  render(ball, none, 0.01, true, true);
  EXPECT_TRUE(none.primitives.empty() && none.colours.empty());
  EXPECT_EQ(diagnostics.text(), "render of base surfaces not supported\n");
}

TEST(Render, ASurfaceHasItsBackColourBehindOrTheSameOnBothSides) {
  NurbsSurf ball = test::sphere(5);
  RecordingCanvas uncoloured;
  // Without a colour of its own a surface sets nothing.
  setGLColour(ball, uncoloured);
  EXPECT_TRUE(uncoloured.colours.empty() && uncoloured.materials.empty());

  ball.setColour(0, 0, 1);
  RecordingCanvas oneSided;
  setGLColour(ball, oneSided);
  ASSERT_EQ(oneSided.materials.size(), 1u);
  EXPECT_EQ(oneSided.materials[0].side, Canvas::Side::Both);
  EXPECT_EQ(oneSided.materials[0].colour, (Colour{0, 0, 1}));

  // The back colour splits the single material for both sides into two, with the front one set
  // first.
  ball.setBkColour(1, 1, 0);
  RecordingCanvas twoSided;
  setGLColour(ball, twoSided);
  ASSERT_EQ(twoSided.materials.size(), 2u);
  EXPECT_EQ(twoSided.materials[0].side, Canvas::Side::Front);
  EXPECT_EQ(twoSided.materials[0].colour, (Colour{0, 0, 1}));
  EXPECT_EQ(twoSided.materials[1].side, Canvas::Side::Back);
  EXPECT_EQ(twoSided.materials[1].colour, (Colour{1, 1, 0}));
}

}  // namespace
