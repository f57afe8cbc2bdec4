#include "planning/selection/abutment_spline.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "kernel/base/rotation.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "slicing/vtk_spline_curves.h"
#include "widgets/objects/box_widget.h"
#include "widgets/sleeve/abutment_widget.h"

namespace {

constexpr double kSmallestLength = 2.2e-16;

struct SplineAtImplant {
  std::unique_ptr<CParametricGeometry> curve;
  double parameter = 0;
  Vec3d tangent;
  Vec3d axis;
};

std::optional<SplineAtImplant> splineAtImplant(CTarveluneDoc& doc, const oxaImplant* implant) {
  oxaBoxWidget* box = nullptr;
  for (const ViewType type :
       {ViewType::Volume, ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
    if (doc.selection().findAbutmentWidget(implant, type)) {
      box = doc.selection().getObjectWidgets(type, &implant->mesh).front();
      break;
    }
  }
  vtkParametricSpline* spline = doc.sliceViews().arch().occlusionSpline();
  if (!box || !spline) return std::nullopt;
  SplineAtImplant found;
  found.curve = curveFromVtkSpline(*spline, false);
  if (!found.curve) return std::nullopt;
  const Vector top(box->getTopCenter());
  found.parameter = closestCurveParam(*found.curve, top, 1.0);
  projectPointOnCurve(*found.curve, top, found.parameter);
  found.tangent = found.curve->getDerivU(found.parameter, 0).toVertex();
  found.axis = box->getZAxis();
  return found;
}

Vec3d unit(const Vec3d& vector) { return vector / std::max(vector.length(), kSmallestLength); }

}  // namespace

void updateAbutmentSplineRelation(CTarveluneDoc& doc, oxaImplant* implant) {
  const auto at = implant ? splineAtImplant(doc, implant) : std::nullopt;
  if (!at) return;
  const CParametricGeometry& curve = *at->curve;
  const Point3d start = curve.getStartPoint().toVertex();
  const Point3d end = curve.getEndPoint().toVertex();
  const Point3d middle = curve.pointAt((curve.getStartU() + curve.getEndU()) / 2).toVertex();
  const Vec3d normal = unit(cross(start - middle, end - middle));
  const Vec3d inPlane = at->axis - dot(at->axis, normal) / dot(normal, normal) * normal;
  const double degrees = angleAroundAxis(inPlane, at->tangent, normal) * 180 / std::numbers::pi;
  // Rounding takes 359.5 degrees and more to 360, which is the 0 of the turn.
  const double whole = std::fmod(std::floor(degrees + 0.5), 360.0);
  setDoubleAttribute(implant, whole, "angleBetweenAbutmentRotAndSplineTangent");
  setDoubleAttribute(implant, at->parameter, "nearestPointExtendedSplineParam");
  doc.ui().request(Refresh::MiddleToolbars);
}

bool getSplineFrameAtImplant(CTarveluneDoc& doc, const oxaImplant* implant, Vec3d& tangent,
                             Vec3d& side) {
  const auto at = implant ? splineAtImplant(doc, implant) : std::nullopt;
  if (!at) return false;
  const CParametricGeometry& curve = *at->curve;
  const Point3d start = curve.getStartPoint().toVertex();
  const Point3d end = curve.getEndPoint().toVertex();
  const Point3d middle = curve.pointAt((curve.getStartU() + curve.getEndU()) / 2).toVertex();
  tangent = unit(at->tangent);
  const Vec3d normal = unit(cross(middle - end, middle - start));
  side = cross(normal, tangent);
  return true;
}
