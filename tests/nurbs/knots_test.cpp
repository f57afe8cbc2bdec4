/*
 * Checks knot vectors by evaluating their basis functions against values worked out by hand, and
 * by turning them into text and back. The text form is also how changes to a vector are compared,
 * since it shows degree, range and multiplicities at once. A vector that cannot be built is marked
 * unhealthy and reports why, rather than throwing.
 */
#include "kernel/nurbs/knots/knots.h"

#include "tests/nurbs/knot_cases.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using test::IsNear;
using test::knotsFromText;
using testing::HasSubstr;

// Yields an empty string for an unhealthy vector, which the fault test relies on.
std::string textOf(const knots& vector) {
  std::ostringstream out;
  vector.write(out);
  return out.str();
}

TEST(Knots, UniformCubicHasTheTextbookBasis) {
  const knots cubic(6, 3, 0, 4, knots::OpenEnd);
  // Knots are 1 apart and span 4 is [1, 2], so 1.5 is its middle. Row k holds the k-th
  // derivatives: row 0 sums to 1, the others to 0.
  const knots::BasisDerivs rows = cubic.basisFunctionDerivs(4, 3, 1.5);
  EXPECT_THAT(Vector(rows[0].data(), 4), IsNear(Vector(1, 23, 23, 1) / 48));
  EXPECT_THAT(Vector(rows[1].data(), 4), IsNear(Vector(-1, -5, 5, 1) / 8));
  EXPECT_THAT(Vector(rows[3].data(), 4), IsNear({-1, 3, -3, 1}));
}

TEST(Knots, BernsteinPolynomialsPeakAtTheirAbscissae) {
  const knots bezier(3, 3, 0, 3);
  EXPECT_THAT(bezier.getGrevilleAbscissae(), IsNear({0, 1, 2, 3}));
  EXPECT_THAT(bezier.getBasisMaxima(), IsNear({0, 1, 2, 3}, 1e-9));
  // On the range [0, 3], 0.75 is t = 0.25, and the last two Bernstein cubics add up to 3t² - 2t³ =
  // 0.15625.
  EXPECT_NEAR(bezier.blendingSums(1, 0.75)[1], 3 * 0.0625 - 2 * 0.015625, 1e-15);
}

TEST(Knots, ParametersWrapOnlyWhenCyclic) {
  const knots cyclic = test::circle(1).uKnots();
  EXPECT_EQ(cyclic.wrapParam(5), 1);
  EXPECT_EQ(cyclic.wrapParam(-1), 3);
  // Compared exactly: a parameter just past the end must land on the start itself, not 1e-9 after
  // it.
  EXPECT_EQ(cyclic.wrapParam(4 + 1e-9), 0);
  EXPECT_EQ(cyclic.getMultiplicityOf(4), 2);

  double beyond = 7;
  // The parameter is passed by reference and pulled back into the range; the end value belongs to
  // the last span, index 5.
  EXPECT_EQ(knots(5, 3, 0, 1).findSpan(beyond), 5);
  EXPECT_EQ(beyond, 1);
}

TEST(Knots, SidesOfACornerHaveTheirOwnSlopes) {
  const knots polyline = knots::clamped(std::array{0.0, 1.0, 3.0}, 1);
  // The knots are 0, 0, 1, 3, 3, and index 2 is the corner at 1. The span before it has length 1
  // and the one after it length 2, hence slopes of 1 and 0.5.
  const knots::OneSided slopes = polyline.oneSidedBasisDerivs(2, 1);
  EXPECT_THAT(Vector(slopes.left.data(), 2), IsNear({-1, 1}));
  EXPECT_THAT(Vector(slopes.right.data(), 2), IsNear({-0.5, 0.5}));

  // The rising function is x / U[2] on the first span.
  int span = 0;
  // The derivative of x / U[2] by U[2] is -x / U[2]², here -0.5 / 1.
  EXPECT_NEAR(polyline.basisKnotSensitivities(0.5, span)[(1 * 3 + 0) * 4 + 2], -0.5, 1e-5);
}

TEST(Knots, ExtensionAddsOneSpan) {
  knots vector(3, 3, 0, 1);
  ASSERT_TRUE(vector.extend(knots::Side::End, 1.5, 3));
  // The old end drops from fourfold to threefold and becomes an inner knot, so three control
  // points are added: 4 + 3 + 4 = 11 = n + p + 2 with n = 6.
  EXPECT_EQ(textOf(vector), "p=3 n=6 ClampedEnd NonUniform\n[0,1.5]\n0 4\n1 3\n1.5 4");
}

TEST(KnotsText, KeepsItsForm) {
  EXPECT_EQ(textOf(knotsFromText("p=3 n=3 clampedend uniform")), "p=3 n=3 ClampedEnd Uniform");
  EXPECT_EQ(textOf(knotsFromText("p=2 n=4 ClampedEnd Uniform")),
            "p=2 n=4 ClampedEnd NonUniform\n[0,3]\n0 3\n1 1\n2 1\n3 3");
  // Knots are given as pairs of value and multiplicity; two values 5e-10 apart are merged into one
  // double knot.
  EXPECT_EQ(textOf(knotsFromText("p=2 n=4 ClampedEnd NonUniform 0 3 1 1 1.0000000005 1 2 3")),
            "p=2 n=4 ClampedEnd NonUniform\n[0,2]\n0 3\n1 2\n2 3");
  EXPECT_EQ(textOf(test::circle(1).uKnots()),
            "p=2 n=7 CyclicEnd NonUniform\n[0,4]\n0 3\n1 2\n2 2\n3 2\n4 2");
}

TEST(KnotsText, FaultsLeaveItUnhealthyAndSayWhy) {
  // Each text breaks one rule. In the last ones, an inner knot is more than p-fold, the values
  // fall from 5 to 2, and two control points are too few for degree 3.
  const std::pair<std::string, const char*> cases[] = {
      {"hello", "unhealthy 'p=' not present in file, s='hello'"},
      {std::string(5000, 'p') + "=1", "unhealthy cause 3"},
      {"q=1", "unhealthy cause 2"},
      {"p=-1 n=3 ClampedEnd Uniform", "unhealthy cause 4"},
      {"p=3 n=2000000000 ClampedEnd Uniform", "unhealthy cause 7"},
      {"p=3 n=3", "unhealthy cause 8"},
      {"p=1 n=1000000 ClampedEnd NonUniform 0 2", "unhealthy cause 9"},
      {"p=1 n=1 ClampedEnd NonUniform 0 -2 1 2", "unhealthy cause 9"},
      {"p=1 n=3 ClampedEnd NonUniform 0 2 1 2 2 2", "Multiplicity too high mult=2 p=1 Knot=1"},
      {"p=1 n=2 ClampedEnd NonUniform 0 2 5 1 2 2", "corrupt knot-vector"},
      {"p=3 n=1 ClampedEnd Uniform", "corrupt knot-vector"},
  };
  for (const auto& [text, reason] : cases) {
    // Created anew for each case, so a message from an earlier text cannot satisfy a later one.
    const test::CapturedDiagnostics diagnostics;
    const knots vector = knotsFromText(text);
    EXPECT_FALSE(vector.healthy()) << reason;
    EXPECT_EQ(textOf(vector), "");
    EXPECT_THAT(diagnostics.text(), HasSubstr(reason));
  }
}

TEST(Knots, UnknownEndConditionDoesNotEndTheProcess) {
  const test::CapturedDiagnostics diagnostics;
  EXPECT_FALSE(knots(3, 3, 0, 1, static_cast<knots::EndCondition>(3)).healthy());
  EXPECT_THAT(diagnostics.text(), HasSubstr("end Conditions not implemented"));
}

}  // namespace
