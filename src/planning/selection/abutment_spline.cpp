/*
 * Relates an implant to the occlusion spline of its arch. One helper takes the top centre and axis
 * from a box widget of the implant, finds the matching point on the spline and orients ends and
 * tangent the same way for every arch. The update functions turn that into two attributes stored
 * on the implant, while the frame function hands back directions and stores nothing. Without a
 * widget or a spline, nothing is written.
 */
#include "planning/selection/abutment_spline.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/rotation.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "slicing/vtk_spline_curves.h"
#include "widgets/objects/box_widget.h"
#include "widgets/sleeve/abutment_widget.h"

namespace {

constexpr double kSmallestLength = 2.2e-16;

/// The spline near the implant's top, with its ends and tangent as they run from the patient's
/// right to the left whichever end its points start from: the turn and the frame then name the
/// same side of the patient for an arch that a partner sent, or one drawn from the left.
struct SplineAtImplant {
  double parameter = 0;
  Point3d start, middle, end;
  Vec3d tangent;
  Vec3d axis;
};

// The first view in the list with an abutment widget for the implant supplies the box, so the 3-D
// view takes precedence over the slices.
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
  const std::unique_ptr<CParametricGeometry> arch = curveFromVtkSpline(*spline, false);
  if (!arch) return std::nullopt;
  const CParametricGeometry& curve = *arch;
  SplineAtImplant found;
  const Vector top(box->getTopCenter());
  found.parameter = closestCurveParam(curve, top, 1.0);
  projectPointOnCurve(curve, top, found.parameter);
  found.start = curve.getStartPoint().toVertex();
  found.middle = curve.pointAt((curve.getStartU() + curve.getEndU()) / 2).toVertex();
  found.end = curve.getEndPoint().toVertex();
  found.tangent = curve.getDerivU(found.parameter, 0).toVertex();
  // Only the ends and the tangent turn round; `parameter` still counts in the curve's own
  // direction, and the middle point is the same either way.
  if (runsFromPatientsLeft(curve)) {
    std::swap(found.start, found.end);
    found.tangent = -found.tangent;
  }
  found.axis = box->getZAxis();
  return found;
}

// The lower bound on the divisor makes a zero vector come back as zero instead of dividing by
// zero.
Vec3d unit(const Vec3d& vector) { return vector / std::max(vector.length(), kSmallestLength); }

}  // namespace

void updateAbutmentSplineRelation(CTarveluneDoc& doc, oxaImplant* implant) {
  const auto at = implant ? splineAtImplant(doc, implant) : std::nullopt;
  if (!at) return;
  const Vec3d normal = unit(cross(at->start - at->middle, at->end - at->middle));
  // Takes out the axis's share along the normal, so that the angle is measured within the arch's
  // plane: with normal (0, 0, 1), an axis (1, 0, 5) becomes (1, 0, 0).
  const Vec3d inPlane = at->axis - dot(at->axis, normal) / dot(normal, normal) * normal;
  const double degrees = angleAroundAxis(inPlane, at->tangent, normal) * 180 / std::numbers::pi;
  // Rounding takes 359.5 degrees and more to 360, which is the 0 of the turn.
  const double whole = std::fmod(std::floor(degrees + 0.5), 360.0);
  setDoubleAttribute(implant, whole, "angleBetweenAbutmentRotAndSplineTangent");
  setDoubleAttribute(implant, at->parameter, "nearestPointExtendedSplineParam");
  doc.ui().request(Refresh::MiddleToolbars);
}

void updateAbutmentSplineRelations(CTarveluneDoc& doc) {
  const bool lowerJaw = doc.session().isLowerJaw();
  for (oxaImplant* implant : getImplants(doc.session().model(), Scope::CurrentVersion)) {
    // Quadrants 3 and 4 lie in the lower jaw: an implant in quadrant 2 is skipped while the lower
    // jaw is planned.
    if ((implant->quadrant >= 3) == lowerJaw) updateAbutmentSplineRelation(doc, implant);
  }
}

// On false, `tangent` and `side` are left untouched.
bool getSplineFrameAtImplant(CTarveluneDoc& doc, const oxaImplant* implant, Vec3d& tangent,
                             Vec3d& side) {
  const auto at = implant ? splineAtImplant(doc, implant) : std::nullopt;
  if (!at) return false;
  tangent = unit(at->tangent);
  // The factors stand in the opposite order to those in `updateAbutmentSplineRelation`, so this
  // normal points the other way; swapping them would flip `side`.
  const Vec3d normal = unit(cross(at->middle - at->end, at->middle - at->start));
  side = cross(normal, tangent);
  return true;
}
