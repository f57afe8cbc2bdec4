/*
 * Presents a VTK spline as a kernel curve, so that kernel code such as the arc-length table can
 * work on it. CvtkCurveInterface supplies points and estimated derivatives, ciCurve wraps it, and
 * on request a composite curve adds a straight run at either end. Every evaluation asks the spline
 * again.
 */
#include "slicing/vtk_spline_curves.h"

#include "kernel/nurbs/chains/composite_curve.h"
#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/spline/polylines.h"
#include "slicing/slice_curve.h"

namespace {

// The spline gives points alone, so its derivatives are differences that stay inside the range.
class CvtkCurveInterface : public C3DCurveInterface {
 public:
  explicit CvtkCurveInterface(vtkParametricSpline& spline) : m_spline(spline) {}

  std::array<double, 2> getRange() const override { return {0, 1}; }

  std::array<Vec3d, 3> evaluate(int order, double t) const override {
    constexpr double kStep = 0.001;
    std::array<Vec3d, 3> values{m_spline.pointAt(t)};
    if (order > 0) {
      // Near the end the step turns back, and dividing by the negative step keeps the derivative's
      // sign: t = 0.9995 is compared with 0.9985.
      const double step = t + kStep > 1 ? -kStep : kStep;
      values[1] = (Vec3d(m_spline.pointAt(t + step)) - values[0]) / step;
    }
    if (order > 1) {
      // The second difference needs a neighbour on both sides, so at t = 0 it is taken around
      // 0.001, from the points at 0, 0.001 and 0.002.
      const double middle = std::clamp(t, kStep, 1 - kStep);
      const Point3d sum = m_spline.pointAt(middle - kStep) + m_spline.pointAt(middle + kStep);
      values[2] = (sum - 2 * m_spline.pointAt(middle)) / (kStep * kStep);
    }
    return values;
  }

 private:
  VtkSplineCurve m_spline;
};

}  // namespace

std::unique_ptr<CParametricGeometry> curveFromVtkSpline(vtkParametricSpline& spline, bool extend) {
  auto curve = std::make_unique<ciCurve>(std::make_unique<CvtkCurveInterface>(spline));
  if (!extend) return curve;

  // The ends and tangents are read first, because `curve` is moved into the composite below.
  const Vector start = curve->getStartPoint();
  const Vector end = curve->getEndPoint();
  const double run = distanceBetween(start, end);
  const Vector before = start - run * curve->getStartTangent().normalized();
  const Vector after = end + run * curve->getEndTangent().normalized();
  auto extended = std::make_unique<CCompositeCurve>();
  extended->addCurve(makeNurbsLine(before, start));
  extended->addCurve(std::move(curve));
  extended->addCurve(makeNurbsLine(end, after));
  extended->updateIntervals();
  return extended;
}

CArcLengthParametrisation arcLengthFromVtkSpline(vtkParametricSpline& spline, int intervals,
                                                 bool extend) {
  return CArcLengthParametrisation(*curveFromVtkSpline(spline, extend), intervals);
}
