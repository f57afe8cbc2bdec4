#include "kernel/archive/curves.h"
#include "kernel/nurbs/foreign/archive_curves.h"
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
    const double angle = kTurn * std::clamp(t, 0.0, 1.0);
    const Vec3d point(std::cos(angle), std::sin(angle), 0);
    return {point, kTurn * Vec3d(-point.y(), point.x(), 0), -kTurn * kTurn * point};
  }
  std::array<double, 2> ends;
};

TEST(ForeignCurve, CrossesItsSeamInBothDirections) {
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

}  // namespace
