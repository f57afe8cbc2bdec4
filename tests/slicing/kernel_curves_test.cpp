#include <gmock/gmock.h>
#include <vtkNew.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>

#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "slicing/panorama_curve.h"
#include "slicing/vtk_spline_curves.h"
#include "tests/support/near.h"
#include "tests/support/splines.h"

namespace {

using std::numbers::pi;
using test::IsNear;

TEST(KernelCurve, AHalfCircleOnItsOwnRangeUnrollsByItsAngle) {
  const auto arch = subCurve(test::circle(25), 2, 4);
  const auto panorama = PanoramaCurve::fit(KernelCurve(*arch));
  EXPECT_NEAR(panorama->length(), 25 * pi, 0.01);
  EXPECT_THAT(panorama->toPanorama({0, -22, 1}), IsNear({12.5 * pi, 3, 1}, 0.01));
  EXPECT_THAT(panorama->toVolume({25 * pi / 6, 0, 0}),
              IsNear({-25 * std::sqrt(0.75), -12.5, 0}, 0.01));
  EXPECT_THAT(KernelCurve(*arch).directionAt(0.5), IsNear({1, 0, 0}));
}

TEST(VtkSplineCurves, AHalfCircleKeepsItsShapeAndRunsOutAlongItsTangents) {
  vtkNew<vtkPoints> points;
  for (int i = 0; i <= 40; ++i) {
    points->InsertNextPoint(20 * std::cos(pi * i / 40), 20 * std::sin(pi * i / 40), 0);
  }
  vtkNew<vtkParametricSpline> spline;
  spline->SetPoints(points);

  const auto plain = curveFromVtkSpline(*spline, false);
  const DerivTable middle = plain->evalDerivatives(2, 0.5, 0);
  EXPECT_NEAR(curvatureFromDerivatives(middle[1][0], middle[2][0]), 0.05, 1e-3);
  const auto nurbs = dynamic_cast<const ciCurve&>(*plain).toNurbs(3, 50);
  EXPECT_NEAR(nurbs->approxLength(), 20 * pi, 0.01);

  const auto extended = curveFromVtkSpline(*spline, true);
  EXPECT_THAT(extended->pointAt(0), IsNear({20, -40, 0}, 2));
  EXPECT_THAT(extended->pointAt(3), IsNear({-20, -40, 0}, 2));
  for (const auto& [point, foot] :
       {std::pair(Vector(0, 15, 1), 1.5), {Vector(-21, -10, 0), 2.25}, {Vector(20, -20, 3), 0.5}}) {
    double t = 1.3;
    projectPointOnCurve(*extended, point, t);
    EXPECT_NEAR(t, foot, 2e-3);
  }
  EXPECT_NEAR(arcLengthFromVtkSpline(*spline, 0, true).getLengthFraction(1), 40 / (80 + 20 * pi),
              1e-3);
}

}  // namespace
