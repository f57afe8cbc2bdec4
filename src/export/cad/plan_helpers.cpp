/*
 * Derives a drilling machine's angles for an implant, splits a rotation matrix into three angles,
 * and rebuilds the bite spline from points stored in the case. The machine part carries the
 * implant's apex and top from its placement into the reference frame, then turns them about Z and
 * Y until the axis stands upright, logging checks on the way. The spline and its box read their
 * points through one lookup with a fallback name. No state is kept between calls.
 */
#include "export/cad/plan_helpers.h"

#include <vtkKochanekSpline.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/base/vector.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "slicing/vtk_spline_curves.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180 / kPi;
/// Added before the machine's rotations and taken off after them: they turn about -offset.
const Vec3d kMachineOffset(0, -30.9245, 165.9852);

Vec3d aboutZ(double a, const Vec3d& v) {
  return {std::cos(a) * v.x() - std::sin(a) * v.y(), std::sin(a) * v.x() + std::cos(a) * v.y(),
          v.z()};
}

// A positive quarter turn takes +Z to +X and +X to -Z; a half turn negates x and z and leaves y.
Vec3d aboutY(double a, const Vec3d& v) {
  return {std::cos(a) * v.x() + std::sin(a) * v.z(), v.y(),
          -std::sin(a) * v.x() + std::cos(a) * v.z()};
}

Vec3d point(const ON_Xform& xform, double x, double y, double z) {
  const ON_3dPoint p = xform * ON_3dPoint(x, y, z);
  return {p.x, p.y, p.z};
}

// Goes through ON_3dVector so that the transform's translation is left out, unlike in `point`.
Vec3d direction(const ON_Xform& xform, const Vec3d& v) {
  const ON_3dVector d = xform * ON_3dVector(v.x(), v.y(), v.z());
  return {d.x, d.y, d.z};
}

const char* verdict(bool bad) { return bad ? " -> KO " : " -> OK "; }

// Keeps an angle of [0, 2 pi) within (-pi, pi].
double signedAngle(double angle) { return angle > kPi ? angle - 2 * kPi : angle; }

// A stored point, under its own name or else under the upper jaw's.
std::optional<Vec3d> storedPoint(const oxaDocument& model, const std::string& name) {
  for (const std::string& key : {name, name + "_Upper"}) {
    double values[3];
    int count = 0;
    // An array of another length counts as not stored, so the next key is tried.
    if (model.getDoubleArrayAttribute(values, count, key.c_str()) && count == 3)
      return Vec3d(values[0], values[1], values[2]);
  }
  return std::nullopt;
}

}  // namespace

bool getNestMachineParameters(const oxaImplant& implant, const ON_Xform& reference, Vector& top,
                              Vector& angles, Vector& apexInReference, Vector& topInReference) {
  auto log = logfile::diagnostics();
  const ON_Xform toReference = reference.Inverse();
  const ON_Xform placement = implant.getPlacement();
  Vec3d apex = point(placement, 0, 0, -implant.getLengthRounded());
  Vec3d tip = point(placement, 0, 0, implant.getGuideNumber());
  const Vec3d yRef = direction(toReference, direction(placement, {0, 1, 0}));
  log << "y-axis in ref-system=" << Vector(yRef) << '\n';

  apex = point(toReference, apex.x(), apex.y(), apex.z());
  tip = point(toReference, tip.x(), tip.y(), tip.z());
  Vec3d axis = tip - apex;
  if (axis.length() > 0) axis = axis.normalized();
  if (implant.quadrant == 1 || implant.quadrant == 2) {
    apex = aboutY(kPi, apex);
    tip = aboutY(kPi, tip);
    axis = aboutY(kPi, axis);
  }
  // Taken before the machine offset but after the half turn, so in quadrants 1 and 2 x and z are
  // negated against the plain reference frame.
  apexInReference = Vector(apex);
  topInReference = Vector(tip);
  apex = apex + kMachineOffset;
  tip = tip + kMachineOffset;

  const double dx = apex.x() - tip.x(), dy = apex.y() - tip.y();
  // Both branches give the heading of the apex-top line in the XY plane, kept within a quarter
  // turn either way: dx = -1, dy = 1 gives -45 degrees rather than 135. Turning by -c then levels
  // the y of both points.
  const double c = dx < 0 ? -kPi / 2 - std::atan2(dx, dy) : std::atan2(dy, dx);
  const Vec3d vz = aboutZ(-c, axis);
  log << "vzDir=" << Vector(vz) << verdict(std::abs(vz.y()) > 1e-12) << '\n';
  apex = aboutZ(-c, apex);
  tip = aboutZ(-c, tip);
  log << "y-diff=" << apex.y() - tip.y() << " =!= 0\n";

  // Relies on the y difference being gone already. An upright axis gives 0, one leaning 10 degrees
  // towards +X gives 10, and turning by -b puts the top straight above the apex.
  const double b = kPi / 2 - std::atan2(tip.z() - apex.z(), tip.x() - apex.x());
  apex = aboutY(-b, apex);
  tip = aboutY(-b, tip);
  const Vec3d f = aboutY(-b, vz);
  log << "final Axis Orientation: " << Vector(f)
      << verdict(std::abs(f.x()) > 1e-12 || std::abs(f.y()) > 1e-12 || std::abs(f.z()) - 1 > 1e-12)
      << '\n';
  top = Vector(tip - kMachineOffset);

  Vec3d yF = aboutY(-b, aboutZ(-c, yRef));
  log << "final yAxis Orientation: " << Vector(yF) << verdict(std::abs(yF.z()) > 1e-12) << '\n';
  const Vector z(0, 0, 1);
  const double k = signedAngle(angleAroundAxis(Vector(0, 1, 0), Vector(yF), z));
  const double n = signedAngle(angleAroundAxis(Vector(0, -1, 0), Vector(yF), z));
  // The two angles lie half a turn apart, so the numerically smaller one is never positive: 30 and
  // -150 give -150. The nest's Y may therefore end on either +Y or -Y, which the check below
  // accepts.
  const double delta = n < k ? n : k;
  yF = aboutZ(-delta, yF);
  log << "final Axis Orientation (should align with Machine-Y: " << Vector(yF)
      << verdict(std::abs(yF.x()) > 1e-12 || std::abs(yF.y()) - 1 > 1e-12 ||
                 std::abs(yF.z()) > 1e-12)
      << '\n';
  angles = Vector(c * kDegrees, b * kDegrees, delta * kDegrees);
  log << "angle between machine Y and Y-direction of Nest after rotations " << angles[2] << '\n';
  // A KO verdict reaches only the log; it alters neither the outputs nor this result.
  return true;
}

bool getRollPitchYaw(const Matrix& m, Vector& angles) {
  if (m.rows() != 3 || m.cols() != 3) return false;
  const double yaw = std::atan2(m(1, 0), m(0, 0));
  // The hypotenuse is never negative, which keeps pitch within a quarter turn either way.
  const double pitch = std::atan2(-m(2, 0), std::hypot(m(2, 1), m(2, 2)));
  const double roll = std::atan2(m(2, 1), m(2, 2));
  angles = Vector(roll, pitch, yaw);
  return true;
}

std::shared_ptr<const CParametricGeometry> getBiteSplineCurve(const oxaDocument& model,
                                                              bool composite) {
  const std::optional<Vec3d> p0 = storedPoint(model, "BiteSplineP0");
  if (!p0) return nullptr;
  double tension = -2.0;
  if (!model.getDoubleAttribute(tension, "BiteSplineTension"))
    model.getDoubleAttribute(tension, "BiteSplineTension_Upper");

  auto spline = vtkSmartPointer<vtkParametricSpline>::New();
  vtkNew<vtkPoints> points;
  // vtkPoints holds floats by default, which would round the stored doubles.
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(3);
  // A point that is not stored stays where its neighbour is, so that the curve has no stray end.
  const std::optional<Vec3d> p1 = storedPoint(model, "BiteSplineP1");
  const std::optional<Vec3d> p2 = storedPoint(model, "BiteSplineP2");
  const Vec3d stored[3] = {*p0, p1.value_or(*p0), p2.value_or(p1.value_or(*p0))};
  for (int i = 0; i < 3; ++i) points->SetPoint(i, stored[i].data());
  spline->SetPoints(points);
  for (const auto setter : {&vtkParametricSpline::SetXSpline, &vtkParametricSpline::SetYSpline,
                            &vtkParametricSpline::SetZSpline}) {
    // Each coordinate needs an interpolator of its own, as it holds that coordinate's values; the
    // spline's reference keeps it alive after this scope.
    vtkNew<vtkKochanekSpline> axis;
    axis->SetDefaultTension(tension);
    (spline->*setter)(axis);
  }
  spline->Modified();
  CParametricGeometry* curve = curveFromVtkSpline(*spline, composite).release();
  // The deleter's copy of the smart pointer keeps the VTK spline alive until the curve is gone.
  return std::shared_ptr<const CParametricGeometry>(
      curve, [spline](CParametricGeometry* owned) { delete owned; });
}

ON_BoundingBox getBiteSplineBoundingBox(const oxaDocument& model) {
  ON_BoundingBox box;
  for (const char* name : {"BiteSplineP0", "BiteSplineP1", "BiteSplineP2"}) {
    const std::optional<Vec3d> p = storedPoint(model, name);
    // With P0 and P2 stored but not P1, the box holds P0 alone, while the curve still runs to P2.
    if (!p) break;
    box.Include(ON_3dPoint(p->x(), p->y(), p->z()));
  }
  return box;
}
