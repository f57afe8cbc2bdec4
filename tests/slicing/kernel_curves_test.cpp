/*
 * Checks the adapters that let the kernel's curve code work on VTK splines and transforms, and the
 * unrolling of a kernel curve into a panorama. Half circles and straight lines serve as input
 * because their lengths, curvatures and nearest points are known exactly. An extended spline has
 * parameters from 0 to 3: a straight run, the spline itself from 1 to 2, and another straight run.
 */
#include <gmock/gmock.h>
#include <vtkNew.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>
#include <vtkTransform.h>

#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "slicing/panorama_curve.h"
#include "slicing/vtk_spline_curves.h"
#include "slicing/vtk_transforms.h"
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
  // An arc of 25 * pi / 6 on radius 25 is an angle of 30 degrees from the start at (-25, 0, 0).
  EXPECT_THAT(panorama->toVolume({25 * pi / 6, 0, 0}),
              IsNear({-25 * std::sqrt(0.75), -12.5, 0}, 0.01));
  // The curve's own range is 2 to 4, so 0.5 is a fraction of that range and means the bottom of
  // the arch.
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
  // Curvature is one over the radius, 1 / 20.
  EXPECT_NEAR(curvatureFromDerivatives(middle[1][0], middle[2][0]), 0.05, 1e-3);
  const auto nurbs = dynamic_cast<const ciCurve&>(*plain).toNurbs(3, 50);
  EXPECT_NEAR(nurbs->approxLength(), 20 * pi, 0.01);

  const auto extended = curveFromVtkSpline(*spline, true);
  // Each straight run is as long as the distance between the spline's ends, here 40, not as long
  // as its arc.
  EXPECT_THAT(extended->pointAt(0), IsNear({20, -40, 0}, 2));
  EXPECT_THAT(extended->pointAt(3), IsNear({-20, -40, 0}, 2));
  for (const auto& [point, foot] :
       {std::pair(Vector(0, 15, 1), 1.5), {Vector(-21, -10, 0), 2.25}, {Vector(20, -20, 3), 0.5}}) {
    // The search starts on the arc, while two of the three feet lie on the straight runs. The
    // point (-21, -10, 0) is 10 of 40 along the last run, which gives 2.25.
    double t = 1.3;
    projectPointOnCurve(*extended, point, t);
    EXPECT_NEAR(t, foot, 2e-3);
  }
  EXPECT_NEAR(arcLengthFromVtkSpline(*spline, 0, true).getLengthFraction(1), 40 / (80 + 20 * pi),
              1e-3);
}

// The spline has points alone; the difference at its end must look back and still point forward.
TEST(VtkSplineCurves, AStraightSplineRunsOnByItsOwnLengthAndPointsForwardAtItsEnd) {
  vtkNew<vtkPoints> points;
  for (const double x : {0.0, 2.5, 5.0, 7.5, 10.0}) points->InsertNextPoint(x, 3, -1);
  vtkNew<vtkParametricSpline> spline;
  spline->SetPoints(points);

  const auto plain = curveFromVtkSpline(*spline, false);
  // The last two values lie at and just before the end, where a forward step would leave the
  // spline.
  for (const double t : {0.0, 0.5, 0.9995, 1.0}) {
    EXPECT_THAT(plain->getTangent(t).normalized(), IsNear({1, 0, 0}, 1e-6)) << t;
  }
  const auto extended = curveFromVtkSpline(*spline, true);
  EXPECT_THAT(extended->getStartPoint(), IsNear({-10, 3, -1}, 1e-6));
  EXPECT_THAT(extended->getEndPoint(), IsNear({20, 3, -1}, 1e-6));
  EXPECT_NEAR(CArcLengthParametrisation(*extended, 0).total(), 30, 1e-6);
}

TEST(VtkTransforms, ComeBackElementForElementAndNullIsNotTheIdentity) {
  const ON_Xform none = matrixFromVtkTransform(nullptr);
  // A null transform gives zeros with a 1 in the last corner, whereas a null matrix gives the
  // identity transform.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(none.data()[k], k == 15 ? 1 : 0) << k;
  EXPECT_TRUE(matrixFromVtkTransform(vtkTransformFromMatrix(nullptr)).IsIdentity());

  vtkNew<vtkTransform> motion;
  motion->Translate(4, -2, 7);
  motion->RotateWXYZ(33, 1, 2, -0.5);
  // VTK puts each new step before the earlier ones, so a point is scaled first and translated
  // last. The uneven scale and the translation make a transposed matrix show.
  motion->Scale(1, 1.5, 0.5);
  const ON_Xform matrix = matrixFromVtkTransform(motion);
  double moved[3];
  motion->TransformPoint(std::array{1.0, -3.0, 2.0}.data(), moved);
  const ON_3dPoint same = matrix * ON_3dPoint{1, -3, 2};
  EXPECT_THAT(Vector(same.x, same.y, same.z), IsNear(Vector(moved[0], moved[1], moved[2]), 1e-12));

  const auto back = vtkTransformFromMatrix(matrix.data());
  EXPECT_EQ(matrixFromVtkTransform(back), matrix);
}

}  // namespace
