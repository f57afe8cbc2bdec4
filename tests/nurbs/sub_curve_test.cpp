/*
 * Cuts random splines and checks the result against the curve it came from, over the knot layouts
 * of knotCases(). cutsOf() supplies parameters at the awkward places, and Traces() maps a result's
 * own parameters back onto the curve, both for the pieces of subCurve() and for closed curves
 * whose start setCyclicStart() has moved. Traces() evaluates the source curve again, so that curve
 * must not change between the cut and the check.
 */
#include "kernel/nurbs/reshape/sub_curve.h"

#include "tests/nurbs/knot_cases.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using iTorv::NurbsSurf;

// Whether `piece` is what `curve` traces from the parameter `from` on, for `length`.
testing::AssertionResult Traces(const NurbsSurf* piece, const NurbsSurf& curve, double from,
                                double length) {
  if (!piece) return testing::AssertionFailure() << "no piece";
  // Leaves room for both ends to land on a knot that they lie 4e-9 beside.
  if (std::abs(piece->getRange(kDirU).length() - length) > 2e-8) {
    return testing::AssertionFailure() << "another length";
  }
  // The piece may start its own parameters anywhere; the shift lines its start up with `from`.
  const double shift = from - piece->getStartU();
  return test::HasShape(
      *piece, [&](double u, double v) { return curve.pointAt(u + shift, v); }, 1e-5);
}

// On knots, just beside them, and between them.
std::vector<double> cutsOf(const knots& k) {
  std::vector<double> cuts{k.range().at(0.13), k.range().at(0.81)};
  for (const double knot : k.getDistinctKnots()) {
    cuts.insert(cuts.end(), {knot, k.wrapParam(knot - 4e-9)});
  }
  return cuts;
}

TEST(SubCurve, IsThePieceBetweenTheCutsAlsoThroughTheSeamAndReversed) {
  for (const auto& [name, k] : knotCases()) {
    NurbsSurf curve = test::randomSpline(k, knots(1, 1, 0, 1));
    for (int pass = 0; pass < 2; ++pass, curve.reverseU()) {
      for (const double a : cutsOf(k)) {
        for (const double b : cutsOf(k)) {
          // A closed curve is followed forwards from a: over a range of length 1, the cuts 0.81
          // and 0.13 leave 0.13 - 0.81 + 1 = 0.32. An open one gives the 0.68 between them,
          // whichever comes first.
          const double length =
              k.isCyclic() && b < a ? b - a + k.range().length() : std::abs(b - a);
          // Skips cuts that practically coincide, also across the seam, where going from the end
          // to the start has length 0.
          if (std::abs(b - a) < 1e-7 || length < 1e-7) continue;
          const auto piece = subCurve(curve, a, b);
          ASSERT_TRUE(Traces(piece.get(), curve, k.isCyclic() ? a : std::min(a, b), length))
              << name << ' ' << a << ' ' << b << " pass " << pass;
          EXPECT_EQ(piece->uKnots().endCondition(), knots::ClampedEnd);
        }
        EXPECT_EQ(subCurve(curve, a, a), nullptr) << name;
      }
    }
  }
}

TEST(SubCurve, MovingTheSeamKeepsTheShape) {
  test::CapturedDiagnostics diagnostics;
  for (const auto& [name, k] : knotCases()) {
    const NurbsSurf curve = test::randomSpline(k);
    for (const double x : cutsOf(k)) {
      for (const bool simplifyAfter : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << ' ' << x << ' ' << simplifyAfter);
        NurbsSurf moved = curve;
        ASSERT_EQ(setCyclicStart(moved, x, simplifyAfter), k.isCyclic());
        EXPECT_TRUE(test::HasShape(moved, [&](double u, double) { return curve.pointAt(u); }));
        if (!k.isCyclic()) continue;
        EXPECT_TRUE(Traces(&moved, curve, x, k.range().length()));
        // A start on an existing knot may add no control point, one between knots at most one.
        EXPECT_LE(moved.getNumCtrlPtsU(), k.getNumCtrlPts() + (k.findKnot(x) < 0 ? 1 : 0));
      }
    }
  }
  NurbsSurf ring = test::circle(1);
  ring.reverseU();
  const Vector wanted = ring.pointAt(0.7);
  setCyclicStart(ring, 0.7);
  EXPECT_LT(distanceBetween(ring.getStartPoint(), wanted), 1e-12);
}

}  // namespace
