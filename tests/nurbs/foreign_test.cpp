/*
 * Tests that curves, surfaces and trims held in the archive's own classes can be used as kernel
 * geometry, either through a view that calls the foreign evaluator or by conversion to NURBS.
 * Small shapes with known formulas, a circle, a cylinder and a helix on it, supply exact values;
 * scattered rational data is compared with the kernel's evaluation or with finite differences. The
 * later tests join a parameter curve to a surface in CCONS and check which of its parts are
 * shared, what a trim needs to yield a curve, and which part and direction of its curve it uses.
 */
#include <numbers>
#include <random>

#include "kernel/archive/brep.h"
#include "kernel/archive/curves.h"
#include "kernel/archive/nurbs_form.h"
#include "kernel/nurbs/foreign/archive_breps.h"
#include "kernel/nurbs/foreign/archive_curves.h"
#include "kernel/nurbs/foreign/ci_surface.h"
#include "kernel/nurbs/knots/parameters.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "tests/nurbs/knot_cases.h"
#include "tests/support/near.h"

namespace {

using iTorv::NurbsSurf;
using test::IsNear;

// The archive has an evaluator of its own, which the view calls.
TEST(ArchiveCurves, KeepTheShapeAsItIsTraversedThereAndBack) {
  for (const auto& [name, k] : knotCases()) {
    NurbsSurf curve = test::randomSpline(k);
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(testing::Message() << name << " pass " << pass);
      // The passes build on each other: the second trims the curve, the third reverses the trimmed
      // one. k keeps the full range, and its point at 33.17% lies inside the trim from 10% to 70%,
      // so t is valid in each pass.
      if (pass == 1) curve.trimRange(kDirU, {k.range().at(0.1), k.range().at(0.7)});
      if (pass == 2) curve.reverseU();
      const auto stored = nurbsCurveToOnCurve(&curve, true);
      ASSERT_TRUE(stored->IsValid());
      const auto view = onTrimToCons(*stored);
      EXPECT_TRUE(test::HasShapeOf(*view, curve));
      const double t = k.range().at(0.3317);
      EXPECT_THAT(view->getTangent(t), IsNear(curve.getTangent(t), 1e-8));
      EXPECT_TRUE(test::HasShapeOf(*onNurbsCurveToNurbsCurve(stored.get()), curve));
    }
  }
  const ON_NurbsCurve withoutKnots(3, false, 4, 5);
  EXPECT_EQ(onNurbsCurveToNurbsCurve(&withoutKnots), nullptr);
}

// The unit circle over [0, 1], which it does not leave.
struct Arc : C3DCurveInterface {
  explicit Arc(std::array<double, 2> ends) : ends(ends) {}
  std::array<double, 2> getRange() const override { return ends; }
  std::array<Vec3d, 3> evaluate(int, double t) const override {
    constexpr double kTurn = 2 * std::numbers::pi;
    // Clamping means that a parameter beyond 1 gives the point at 1 and does not go round. A
    // caller crossing the seam has to bring 1.25 back to 0.25 itself, or the tests below see the
    // wrong point.
    const double angle = kTurn * std::clamp(t, 0.0, 1.0);
    const Vec3d point(std::cos(angle), std::sin(angle), 0);
    return {point, kTurn * Vec3d(-point.y(), point.x(), 0), -kTurn * kTurn * point};
  }
  std::array<double, 2> ends;
};

TEST(ForeignCurve, CrossesItsSeamInBothDirections) {
  // An end below the start means that the arc passes the seam, so the range becomes 0.5 to 0.25 +
  // 1 = 1.25. The end is the point at a quarter turn, (0, 1, 0). There the circle runs towards -x,
  // and after the reversal the start tangent points to +x.
  ciCurve half(std::make_unique<Arc>(std::array{0.5, 0.25}));
  EXPECT_EQ(half.getRange(kDirU), Interval(0.5, 1.25));
  EXPECT_THAT(half.getEndPoint(), IsNear({0, 1, 0}));
  half.reverseU();
  EXPECT_THAT(half.getStartPoint(), IsNear({0, 1, 0}));
  EXPECT_THAT(half.getEndPoint(), IsNear({-1, 0, 0}));
  EXPECT_THAT(half.getStartTangent().normalized(), IsNear({1, 0, 0}));

  const auto whole = ciCurve(std::make_unique<Arc>(std::array{0.0, 1.0})).toNurbs(3, 40);
  EXPECT_TRUE(whole->uKnots().isCyclic());
  EXPECT_NEAR(whole->approxLength(), 2 * std::numbers::pi, 1e-4);
}

// Cubic by quadratic, rational, with a double knot in u and uneven knots in v.
ON_NurbsSurface scatteredSurface() {
  ON_NurbsSurface surface(3, true, 4, 3, 6, 5);
  // The archive stores order + count - 2 knots, without the extra one at each end: 4 + 6 - 2 = 8
  // in u and 3 + 5 - 2 = 6 in v.
  surface.m_knot[0] = {0, 0, 0, 1, 1, 3, 3, 3};
  surface.m_knot[1] = {-1, -1, 0.5, 2, 4, 4};
  std::mt19937 generator(11);
  const auto between = [&](double a, double b) { return std::lerp(a, b, generator() / 0x1p32); };
  for (ON_4dPoint& cv : surface.m_cv) {
    const double w = between(0.5, 2);
    // Control points are homogeneous, so the coordinates are multiplied by the weight. Weights
    // stay between 0.5 and 2, which keeps the denominator away from zero.
    cv = {w * between(-10, 10), w * between(-10, 10), w * between(-10, 10), w};
  }
  return surface;
}

// A cylinder of radius 2 about z, from 0 to 5 high, turned a whole turn.
ON_RevSurface cylinder() {
  return {std::make_unique<ON_LineCurve>(ON_3dPoint(2, 0, 0), ON_3dPoint(2, 0, 5)),
          {0, 0, 0},
          {0, 0, 1}};
}

constexpr std::array<std::array<int, 2>, 6> kEntries{
    {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}}};

// The kernel's own evaluation of the surface's NURBS data, at knots and ends too.
TEST(ForeignSurface, ANurbsSurfaceHasTheDerivativesOfTheKernels) {
  const ON_NurbsSurface stored = scatteredSurface();
  ASSERT_TRUE(stored.IsValid());
  const ciSurface view(stored, false);
  const auto kernel = onNurbsSurfaceToNurbsSurf(&stored);
  ASSERT_NE(kernel, nullptr);
  // u = 1 is the double knot and v = 0.5 a simple one. In a cubic and a quadratic direction the
  // second derivatives may jump there, so both evaluators must take the same side.
  for (const double u : {0.0, 0.4, 1.0, 2.2, 3.0}) {
    for (const double v : {-1.0, 0.5, 1.3, 4.0}) {
      const DerivTable expected = kernel->evalDerivatives(2, u, v);
      const DerivTable actual = view.evalDerivatives(2, u, v);
      for (const auto [k, l] : kEntries) {
        const Vector e = expected[k][l];
        EXPECT_THAT(Vector(actual[k][l]), IsNear(e, 1e-10 * (1 + e.norm())))
            << "(" << k << ", " << l << ") at (" << u << ", " << v << ")";
      }
    }
  }
}

// Reversed, a direction runs backwards over the same range, and its derivatives follow the points.
TEST(ForeignSurface, ReversedDirectionsMirrorTheParametersAndTheirDerivatives) {
  const ON_NurbsSurface nurbs = scatteredSurface();
  ON_RevSurface turned = cylinder();
  // Starts the turn at 0.5 instead of 0 and swaps the two directions, so that a mix-up of angle
  // and profile parameter shows.
  turned.m_angle = {0.5, 2};
  turned.m_bTransposed = true;
  const ON_PlaneSurface plane(ON_Plane({1, 2, 3}, {0, 0.6, 0.8}), {-1, 2}, {0, 3});
  for (const ON_Surface* surface :
       std::initializer_list<const ON_Surface*>{&nurbs, &turned, &plane}) {
    const ciSurface plain(*surface, false);
    // The value is a pair of bits, 1 for u and 2 for v, so 3 reverses both.
    for (const int reversal : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message()
                   << surface->ClassId().ClassName() << " reversal " << reversal);
      ciSurface view(*surface, false);
      if (reversal & 1) view.reverseU();
      if (reversal & 2) view.reverseV();
      const Interval ur = view.getRange(kDirU), vr = view.getRange(kDirV);
      for (const double a : {0.1, 0.45, 0.9}) {
        for (const double b : {0.2, 0.65}) {  // off the knots, where a side is taken
          const double u = ur.at(a), v = vr.at(b);
          const double uu = reversal & 1 ? mirrorInRange(u, ur) : u;
          const double vv = reversal & 2 ? mirrorInRange(v, vr) : v;
          EXPECT_THAT(view.pointAt(u, v), IsNear(plain.pointAt(uu, vv), 1e-12));
          const DerivTable d = view.evalDerivatives(2, u, v);
          const double h = 1e-5;
          const auto alongU = [&](double du) { return view.getDerivU(u + du, v); };
          const auto alongV = [&](double dv) { return view.getDerivV(u, v + dv); };
          const double scale = 1 + d[2][0].length() + d[0][2].length();
          // Differences of the view's own points test the signs: reversing one direction flips its
          // first derivative and the mixed one, while the second derivative keeps its sign.
          EXPECT_THAT((view.pointAt(u + h, v) - view.pointAt(u - h, v)) / (2 * h),
                      IsNear(d[1][0], 1e-5 * scale));
          EXPECT_THAT((view.pointAt(u, v + h) - view.pointAt(u, v - h)) / (2 * h),
                      IsNear(d[0][1], 1e-5 * scale));
          EXPECT_THAT((alongU(h) - alongU(-h)) / (2 * h), IsNear(d[2][0], 1e-4 * scale));
          EXPECT_THAT((alongV(h) - alongV(-h)) / (2 * h), IsNear(d[0][2], 1e-4 * scale));
          // This is a one-sided difference, whose error shrinks with h rather than h², hence the
          // wider tolerance.
          EXPECT_THAT((alongV(0) - view.getDerivV(u - h, v)) / h, IsNear(d[1][1], 1e-3 * scale));
        }
      }
    }
  }
}

TEST(ForeignSurface, TrimmingOneDirectionKeepsTheOther) {
  const ON_RevSurface turned = cylinder();
  ciSurface view(turned, false);
  view.trimRange(kDirU, {1, 2});
  EXPECT_EQ(view.getRange(kDirU), Interval(1, 2));
  EXPECT_EQ(view.getRange(kDirV), Interval(0, 1));
  view.reverseV();
  view.trimRange(kDirV, {0, 0.25});
  // The interval [0, 0.25] is given after the reversal and reads back as its mirror in [0, 1],
  // from 1 - 0.25 to 1 - 0.
  EXPECT_EQ(view.getRange(kDirV), Interval(0.75, 1));
  EXPECT_EQ(view.getRange(kDirU), Interval(1, 2));
}

// A straight line through the parameters of a cylinder is a helix on it, which a NURBS form of
// the cylinder would put up to 2 degrees around.
TEST(CurveOnForeignSurface, ALineInTheParametersOfACylinderIsItsHelix) {
  const ON_RevSurface turned = cylinder();
  ON_LineCurve line({0.5, 0.2, 0}, {5.5, 0.8, 0});
  // Marks the line as a curve in the two surface parameters; its third coordinate is not used.
  line.m_dim = 2;
  const CCONS helix(onTrimToCons(line), std::make_shared<const ciSurface>(turned, false));
  for (const double t : {0.0, 0.3, 0.77, 1.0}) {
    // Angle and height both grow linearly, by 5 and by 5 * 0.6 = 3 over the line. With radius 2
    // the first derivative is 2 * 5 = 10 around and 3 up, and the second is 2 * 5² = 50 towards
    // the axis.
    const double angle = 0.5 + 5 * t, height = 5 * (0.2 + 0.6 * t);
    const Vector out(std::cos(angle), std::sin(angle), 0), round(-out[1], out[0], 0);
    const DerivTable d = helix.evalDerivatives(2, t, 0);
    EXPECT_THAT(Vector(d[0][0]), IsNear(2 * out + Vector(0, 0, height), 1e-12));
    EXPECT_THAT(Vector(d[1][0]), IsNear(10 * round + Vector(0, 0, 3), 1e-12));
    EXPECT_THAT(Vector(d[2][0]), IsNear(-50 * out, 1e-11));
    EXPECT_THAT(helix.computeNormal(t, 0), IsNear(out, 1e-12));
  }
  // The view of a foreign curve cannot be copied, so neither can the curve on the surface.
  EXPECT_EQ(helix.clone(), nullptr);
}

TEST(CurveOnForeignSurface, AClonedCurveKeepsTheSurfaceThatItShares) {
  const ON_RevSurface turned = cylinder();
  ON_LineCurve line({0.5, 0.2, 0}, {5.5, 0.8, 0});
  line.m_dim = 2;
  // Unlike a view, the NURBS form of the line can be copied, so clone gives a curve here.
  auto original = std::make_unique<CCONS>(onNurbsCurveToNurbsCurve(ON_NurbsCurveForm(line).get()),
                                          std::make_shared<const ciSurface>(turned, false));
  const Vector end = original->getEndPoint();
  const std::unique_ptr<CParametricGeometry> copy = original->clone();
  ASSERT_NE(copy, nullptr);
  // Drops the original together with its share of the surface, so the copy can be evaluated only
  // if it holds a share itself.
  original.reset();
  EXPECT_THAT(copy->getEndPoint(), IsNear(end, 1e-12));
}

TEST(CurveOnForeignSurface, ATrimWithoutItsCurveLoopOrSurfaceAndAnEdgeWithoutTrimsGiveNothing) {
  const auto whole = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  // The unbroken body must give curves first; otherwise the null results below would prove nothing
  // about the breakages.
  ASSERT_NE(onTrimToCons(*whole, whole->m_T[4]), nullptr);
  ASSERT_NE(onTrimToCons(*whole, whole->m_E[0]), nullptr);
  // Each entry cuts one link on the way from trim to surface: the parameter curve, the loop, the
  // loop's face, the face's surface index and the surface itself.
  const std::vector<std::function<void(ON_Brep&)>> breakages{
      [](ON_Brep& brep) { brep.m_T[4].m_c2i = 99; }, [](ON_Brep& brep) { brep.m_T[4].m_li = -1; },
      [](ON_Brep& brep) { brep.m_L[1].m_fi = 7; },   [](ON_Brep& brep) { brep.m_F[1].m_si = 3; },
      [](ON_Brep& brep) { brep.m_S[1] = {}; },
  };
  for (std::size_t i = 0; i < breakages.size(); ++i) {
    auto broken = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
    breakages[i](*broken);
    EXPECT_EQ(onTrimToCons(*broken, broken->m_T[4]), nullptr) << i;
  }
  auto bare = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  bare->m_E[0].m_ti.clear();
  EXPECT_EQ(onTrimToCons(*bare, bare->m_E[0]), nullptr);
}

// The seam's trims lie on lines that reach beyond the cylinder at both ends, of which they use the
// part from its foot to its top; the edge runs up as the second trim runs down.
TEST(CurveOnForeignSurface, ATrimRunsOverThePartOfItsCurveThatItUses) {
  auto brep = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  const auto line = [](double x, double y0, double y1) {
    auto curve = std::make_unique<ON_NurbsCurve>(2, false, 2, 2);
    // The line runs over [-5, 10] at unit speed. Going from -5 to 10 the height equals t, and
    // going from 10 to -5 it is 5 - t, so over [0, 5] the first climbs from foot to top and the
    // second comes down.
    curve->m_knot = {-5, 10};
    curve->m_cv = {{x, y0, 0, 1}, {x, y1, 0, 1}};
    return ON_Owned<ON_Curve>(std::move(curve));
  };
  // x = 0 and x = 2π are the two sides of the seam and meet at the same points of the cylinder,
  // which is why the expected ends are just foot and top.
  brep->m_C2[1] = line(2 * std::numbers::pi, -5, 10);
  brep->m_C2[3] = line(0, 10, -5);
  const Vector foot(2, 0, 0), top(2, 0, 5);
  const struct {
    std::unique_ptr<CCONS> curve;
    Vector start, end;
  } cases[] = {{onTrimToCons(*brep, brep->m_T[1]), foot, top},
               {onTrimToCons(*brep, brep->m_T[3]), top, foot},
               {onTrimToCons(*brep, brep->m_E[1]), foot, top}};
  for (const auto& [curve, start, end] : cases) {
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->getRange(kDirU), Interval(0, 5));
    EXPECT_THAT(curve->getStartPoint(), IsNear(start, 1e-12));
    EXPECT_THAT(curve->getEndPoint(), IsNear(end, 1e-12));
  }
}

}  // namespace
