// The widgets of the bite plane and the occlusion spline: made, restored from the case, kept equal
// and stored.

#include <vtkKochanekSpline.h>
#include <vtkParametricSpline.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkProperty.h>

#include "implants/implant_environment.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/arch/jaw_widgets.h"
#include "planning/case/array_attributes.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_spline_curves.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/image/image_viewer.h"

namespace {

/// The lower jaw's keys are the plain ones.
AttributeKey keyOf(const char* name, int jaw) {
  // "BiteSplineP1" stays as it is for jaw 1 and becomes "BiteSplineP1_Upper" for any other value.
  // Reading and storing both get their names here, so a changed suffix would leave the arches of
  // saved cases unfound.
  return AttributeKey(jaw == 1 ? QString(name) : QString(name) + "_Upper");
}

std::optional<double> doubleAttribute(const CaseSession& session, const char* name, int jaw) {
  return session.caseDouble(keyOf(name, jaw));
}

/// Of the plane through the handles; zero for handles on a line.
Vec3d archNormal(const Point3d& h0, const Point3d& h1, const Point3d& h2) {
  // The order of the factors fixes the side. For handles at (-40, 5, 0), (0, -45, 0) and (40, 5,
  // 0) it is (40, 50, 0) x (-40, 50, 0) = (0, 0, 4000), hence +z; with the two ends exchanged it
  // would be -z.
  return cross(h2 - h1, h0 - h1).normalized();
}

/// 200 by 200 by 20 around the origin of the bite plane.
void placeAround(oxaSplineWidgetOcclusion& spline, const Point3d& o) {
  double bounds[6] = {o.x() - 100, o.x() + 100, o.y() - 100, o.y() + 100, o.z() - 10, o.z() + 10};
  spline.PlaceWidget(bounds);
}

// The points and the three axis splines are new objects, so that later edits of the widget's
// spline do not reach the copy.
vtkSmartPointer<vtkParametricSpline> copyOf(vtkParametricSpline& spline) {
  auto copy = vtkSmartPointer<vtkParametricSpline>::New();
  vtkNew<vtkPoints> points;
  // `vtkPoints` holds floats unless told otherwise, so the type is set before the coordinates are
  // copied in.
  points->SetDataTypeToDouble();
  points->DeepCopy(spline.GetPoints());
  copy->SetPoints(points);
  copy->SetParameterizeByLength(spline.GetParameterizeByLength());
  copy->SetClosed(spline.GetClosed());
  vtkSpline* axes[] = {spline.GetXSpline(), spline.GetYSpline(), spline.GetZSpline()};
  for (int axis = 0; axis < 3; ++axis) {
    // An axis whose spline is of another kind gets a Kochanek spline with VTK's default settings.
    vtkNew<vtkKochanekSpline> kochanek;
    if (auto* source = vtkKochanekSpline::SafeDownCast(axes[axis])) {
      kochanek->SetDefaultTension(source->GetDefaultTension());
      kochanek->SetDefaultBias(source->GetDefaultBias());
      kochanek->SetDefaultContinuity(source->GetDefaultContinuity());
    }
    axis == 0 ? copy->SetXSpline(kochanek)
              : (axis == 1 ? copy->SetYSpline(kochanek) : copy->SetZSpline(kochanek));
  }
  return copy;
}

}  // namespace

// The plane comes first, as the spline's set-up reads its origin and its plane source. Without
// views nothing is made. What exists is not restored again; for that there is `restoreArch`.
bool JawAnatomy::createOcclusionSplineWidgets(int jaw, bool enable) {
  SliceViews& views = m_doc.sliceViews();
  if (!views.hasViews()) return false;
  JawWidgets& widgets = widgetsOf(jaw);
  bool made = false;

  if (!widgets.plane) {
    widgets.plane = vtkSmartPointer<oxaImplicitPlaneWidget>::New();
    setUpBitePlane(*widgets.plane);
    made = true;
  } else if (m_doc.session().options().m_nProcessType != 2) {
    // An enabled plane is switched off here even when `enable` is true, and the block further down
    // switches it on again. So a call without `enable` hides an existing plane, except under
    // process type 2, where it stays as it is.
    if (widgets.plane->GetEnabled()) {
      widgets.plane->SetEnabled(0, false);
    } else if (enable) {
      widgets.plane->SetEnabled(1, false);
    }
  }

  if (!widgets.spline) {
    widgets.spline = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
    setUpBiteSpline(*widgets.spline, jaw);
  }

  if (enable) {
    widgets.plane->SetEnabled(1, false);
    widgets.spline->SetEnabled(1, false);
  }
  // Written on every call that gets this far, whether or not anything was made. A caller that must
  // keep the option saves it first, as the load stage does.
  m_doc.session().options().m_bShowDentalSpline = enable;
  return made;
}

// The bite plane in the 3-D view, placed in the case's box, or the CT's for a case of a CT alone.
void JawAnatomy::setUpBitePlane(oxaImplicitPlaneWidget& plane) {
  SliceViews& views = m_doc.sliceViews();
  const oxaDocument& model = m_doc.session().model();
  // The callback captures this object, which is why `removeWidgets` lets go of the plane before
  // the object ends.
  plane.originBounds = [this] { return originBounds(); };
  plane.SetNormal(0, 0, 1);
  plane.setView(views.getVolumeView());
  const oxaVolumeData* volume = getVolumeData(model);
  plane.SetInputData(volume ? volume->getImageData() : nullptr);
  plane.SetPlaceFactor(0.8);
  plane.SetTubing(0);
  plane.SetOutlineTranslation(0);
  plane.SetScaleEnabled(0);
  plane.SetOriginTranslation(0);
  plane.SetOutsideBounds(1);
  plane.BoundsMargin = 0.1;
  plane.GetPlaneProperty()->SetColor(kSplineColor[0], kSplineColor[1], kSplineColor[2]);
  plane.GetPlaneProperty()->SetOpacity(1.0);
  // A case of a CT alone is placed in the CT's box.
  Box3d box = getCaseBoundingBox(model, Scope::AllVersions);
  // The boxes are tried in turn until one is not empty: the case's objects, then the CT, then a
  // cube of 100 around the zero point. `PlaceWidget` is thus never given an empty box.
  if (box.isEmpty()) box = originBounds();
  if (box.isEmpty()) box = Box3d(Point3d(-50, -50, -50), Point3d(50, 50, 50));
  double bounds[6] = {box.min.x(), box.max.x(), box.min.y(), box.max.y(), box.min.z(), box.max.z()};
  plane.PlaceWidget(bounds);
  // The plane starts at the middle of the box; a stored origin replaces this later, when
  // `setUpBiteSpline` calls `restoreBitePlane`.
  plane.SetOrigin(box.centre().x(), box.centre().y(), box.centre().z());
}

// The arch on the bite plane: three handles across the case's box at the jaw's height, or round
// the plane's origin, unless the case stores its own.
void JawAnatomy::setUpBiteSpline(oxaSplineWidgetOcclusion& spline, int jaw) {
  SliceViews& views = m_doc.sliceViews();
  const oxaDocument& model = m_doc.session().model();
  JawWidgets& widgets = widgetsOf(jaw);
  spline.Jaw = jaw == 0 ? 0 : 1;
  spline.SetPriority(1.0);
  spline.setHost(this);
  spline.setView(views.getVolumeView());
  spline.SetNumberOfHandles(3);
  spline.KeyPressActivationOff();

  const Box3d b = getCaseBoundingBox(model, Scope::CurrentVersion);
  // A box that is empty or next to a point would put the three handles on top of each other, so
  // the arch is then laid round the plane's origin instead.
  if (!b.isEmpty() && b.diagonal() > 0.1) {
    // The part of the box's height at which the arch lies. In a box from z = 0 to 100, jaw 1 gets
    // 35 and the other jaw 65. The ends lie at 15 and 85 percent of the width and 80 percent of
    // the depth, the middle handle at half the width and 25 percent of the depth.
    const double m = jaw == 1 ? 0.35 : 0.65;
    const double z = (1 - m) * b.min.z() + m * b.max.z();
    spline.SetHandlePosition(0, 0.85 * b.min.x() + 0.15 * b.max.x(),
                             0.2 * b.min.y() + 0.8 * b.max.y(), z);
    spline.SetHandlePosition(1, b.centre().x(), 0.75 * b.min.y() + 0.25 * b.max.y(), z);
    spline.SetHandlePosition(2, 0.15 * b.min.x() + 0.85 * b.max.x(),
                             0.2 * b.min.y() + 0.8 * b.max.y(), z);
  } else {
    // An arch 80 wide and 50 deep. For an origin of (0, 0, 0) the handles are (-40, 5, 0), (0,
    // -45, 0) and (40, 5, 0).
    const Point3d o = widgets.plane->origin();
    spline.SetHandlePosition(0, o.x() - 40, o.y() + 5, o.z());
    spline.SetHandlePosition(1, o.x(), o.y() - 45, o.z());
    spline.SetHandlePosition(2, o.x() + 40, o.y() + 5, o.z());
  }
  // What is stored replaces the guess handle by handle, and a handle that is not stored keeps its
  // guess. The plane comes after the spline, since it takes its normal from the handles as they
  // then stand.
  restoreBiteSpline(&spline, jaw);
  restoreBitePlane(widgets.plane, &spline, jaw);

  spline.SetResolution(200);
  // Projection is turned on after the plane has taken its tilt from the handles; earlier, they
  // could be pressed onto a plane that is not yet theirs.
  spline.SetProjectToPlane(true);
  spline.SetProjectionNormal(3);
  spline.SetPlaneSource(widgets.plane->getPlaneSource());
  placeAround(spline, widgets.plane->origin());
  // The observer belongs to `widgets` and is shared with any later spline of this jaw. It copies
  // to the axial spline while the user drags in the 3-D view.
  spline.AddObserver(vtkCommand::InteractionEvent, widgets.volumeObserver, 1.0);
}

// Needs the plane and the 3-D spline, so `createOcclusionSplineWidgets` goes first. An axial
// spline that exists already keeps its handles, and only its enabled state is matched.
bool JawAnatomy::createAxialOcclusionSplineWidget(int jaw, bool enable) {
  JawWidgets& widgets = widgetsOf(jaw);
  CTarveluneView* axial = m_doc.sliceViews().getAxialView();
  if (!widgets.axial && widgets.plane && widgets.spline && axial) {
    widgets.axial = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
    oxaSplineWidgetOcclusion& spline = *widgets.axial;
    const oxaSplineWidgetOcclusion& source = *widgets.spline;
    spline.Jaw = source.Jaw;
    spline.SetPriority(widgets.spline->GetPriority());
    spline.setHost(this);
    spline.setView(axial);
    spline.SetNumberOfHandles(source.GetNumberOfHandles());
    // The number of handles is set before this, as `copySpline` stops at the smaller number of the
    // two. Projection is set up afterwards, with the same plane source as the 3-D spline's.
    copySpline(*widgets.spline, spline);
    spline.SetResolution(widgets.spline->GetResolution());
    spline.SetKeyPressActivation(widgets.spline->GetKeyPressActivation());
    spline.SetProjectionNormal(widgets.spline->GetProjectionNormal());
    spline.SetProjectToPlane(source.GetProjectToPlane());
    spline.SetPlaneSource(widgets.plane->getPlaneSource());
    placeAround(spline, widgets.plane->origin());
    spline.SetTension(source.Tension, true);
    spline.AddObserver(vtkCommand::EndInteractionEvent, widgets.axialObserver, 0.0);
    spline.AddObserver(vtkCommand::StartInteractionEvent, widgets.axialObserver, 0.0);
  }
  if (!widgets.axial) return false;
  // The enabled state comes from the 3-D spline, not from `enable`, so the two agree whatever the
  // caller asks for. `widgets.spline` is not null here: an axial spline is made from it, and the
  // two are removed together.
  widgets.axial->SetEnabled(widgets.spline->GetEnabled(), enable);
  return true;
}

void JawAnatomy::copySpline(oxaSplineWidgetOcclusion& from, oxaSplineWidgetOcclusion& to) {
  for (int i = 0; i < from.GetNumberOfHandles() && i < to.GetNumberOfHandles(); ++i) {
    to.SetHandlePosition(i, from.GetHandlePosition(i));
  }
  to.SetTension(from.Tension);
}

bool JawAnatomy::syncOcclusionSplineWidgets(bool fromAxial, int jaw) {
  JawWidgets& widgets = widgetsOf(jaw);
  // A disabled axial spline is neither read nor written; the two may then differ until something
  // else makes them equal.
  if (!widgets.spline || !widgets.axial || !widgets.axial->GetEnabled()) return false;
  oxaSplineWidgetOcclusion& source = fromAxial ? *widgets.axial : *widgets.spline;
  oxaSplineWidgetOcclusion& target = fromAxial ? *widgets.spline : *widgets.axial;
  bool changed = false, moved = false;
  // Both splines have the same number of handles, because the axial one was made with the 3-D
  // one's.
  for (int i = 0; i < widgets.spline->GetNumberOfHandles(); ++i) {
    const double shift = squaredDistance(source.handle(i), target.handle(i));
    // The distance is squared, so the limit is about 0.032: a shift of 0.03 gives 0.0009 and
    // counts as moved but not changed, one of 0.04 gives 0.0016 and counts as both.
    changed |= shift > 0.001;
    moved |= shift > 0;
    // Copied even below the limit, so that small shifts do not add up between the two splines.
    target.SetHandlePosition(i, source.GetHandlePosition(i));
  }
  changed |= std::abs(source.Tension - target.Tension) > 0.001;
  moved |= source.Tension != target.Tension;
  target.SetTension(source.Tension);
  if (changed && widgets.notation) widgets.notation->placeButtonsAlongArch();
  // The notation's buttons follow the arch in every view; a target that did not move is drawn as
  // it was.
  if (changed) {
    m_doc.ui().request(Refresh::RenderAll);
  } else if (moved) {
    // After a small shift only the view of the target spline is drawn anew, as the source was
    // drawn while it moved. The result is false all the same.
    m_doc.ui().request(fromAxial ? Refresh::Render3D : Refresh::RenderSlices);
  }
  return changed;
}

bool JawAnatomy::restoreBiteSpline(oxaSplineWidgetOcclusion* spline, int jaw) {
  if (!spline) return false;
  const bool projected = spline->GetProjectToPlane();
  // With projection on, the stored handles would be pressed onto the plane as it stands now,
  // before it has been fitted to them. The former setting is put back at the end.
  spline->SetProjectToPlane(false);
  const oxaDocument& model = m_doc.session().model();
  std::optional<Point3d> points[3];
  bool applied = false;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "BiteSplineP" + std::to_string(i);
    points[i] = getCaseTriple(model, keyOf(name.c_str(), jaw));
    if (points[i]) {
      spline->SetHandlePosition(i, points[i]->data());
      applied = true;
    }
  }
  if (const auto tension = doubleAttribute(m_doc.session(), "BiteSplineTension", jaw)) {
    // A stored tension alone also counts as applied, so the result does not prove that handles
    // were found.
    spline->SetTension(*tension);
    applied = true;
  }
  // Handle 0 is the end with the smaller x.
  const double x0 = points[0] ? points[0]->x() : 0;
  const double x2 = points[2] ? points[2]->x() : 0;
  if (x0 > x2) {
    if (points[0]) spline->SetHandlePosition(2, points[0]->data());
    if (points[2]) spline->SetHandlePosition(0, points[2]->data());
  }
  // The length of the cross product is twice the area of the handles' triangle, so it is near zero
  // for handles on a line and for handles that coincide. A guess is not tested, as nothing was
  // applied then.
  if (applied && spline->view() &&
      cross(spline->handle(0) - spline->handle(1), spline->handle(2) - spline->handle(1)).length() <
          0.001) {
    // Handles on one line draw no arch: a guess takes their place, and a guess is not placed,
    // whatever the case says.
    setArchPlaced(jaw, false);
    const Point3d c = getCaseBoundingBox(model, Scope::AllVersions).centre();
    spline->SetHandlePosition(0, c.x() - 25, c.y() + 20, c.z());
    spline->SetHandlePosition(1, c.x(), c.y() - 30, c.z());
    spline->SetHandlePosition(2, c.x() + 25, c.y() + 20, c.z());
  }
  spline->SetProjectToPlane(projected);
  return applied;
}

void JawAnatomy::restoreArch(int jaw) {
  JawWidgets& widgets = widgetsOf(jaw);
  // The splines go before the plane, which takes its normal from the restored 3-D handles. A
  // widget that is missing is passed on as null and skipped.
  for (oxaSplineWidgetOcclusion* spline : {widgets.spline.Get(), widgets.axial.Get()}) {
    restoreBiteSpline(spline, jaw);
  }
  restoreBitePlane(widgets.plane, widgets.spline, jaw);
}

// The result tells whether a stored origin was found. The normal is not stored at all: it is
// computed from the handles, and is set even when the result is false.
bool JawAnatomy::restoreBitePlane(oxaImplicitPlaneWidget* plane, oxaSplineWidgetOcclusion* spline,
                                  int jaw) {
  bool result = false;
  if (plane) {
    if (auto origin = getCaseTriple(m_doc.session().model(), keyOf("BitePlaneOrigin", jaw))) {
      plane->SetOrigin(origin->data());
      result = true;
    }
  }
  if (!spline || !plane) return result;
  const Vec3d normal = archNormal(spline->handle(0), spline->handle(1), spline->handle(2));
  plane->SetNormal(normal.data());

  SliceViews& views = m_doc.sliceViews();
  CTarveluneView* axial = views.getAxialView();
  // Handles on a line have the normal zero, which gives the slice no direction, so the slice then
  // stays where it is.
  if (axial && normal.squaredLength() > 0) {
    if (const auto crossing = views.group().getSliceCrossing()) {
      // The slice keeps facing the side that it faced: with an axial normal of (0, 0, 1), an arch
      // normal of (0, 0, -1) has the dot product -1 and is taken as (0, 0, 1).
      const Vec3d along = dot(normal, crossing->axialNormal) < 0 ? -normal : normal;
      axial->setSlicePlane(crossing->point, along);
      axial->getImageViewer()->GetSlice();
      views.planesMoved();
    }
  }
  return result;
}

// A case saved before the mark was kept stores a spline for every jaw that had widgets, placed or
// not: the case's own jaw counts as placed where its arch's step was approved.
void JawAnatomy::readArchPlaced() {
  for (const int jaw : {kUpperJaw, kLowerJaw}) {
    const CaseSession& session = m_doc.session();
    // A stored mark decides alone; the stored handle and the approval are asked only where there
    // is none. For the jaw that is not current, a missing mark thus means not placed.
    if (const auto mark = session.caseInt(keyOf("BiteSplinePlaced", jaw))) {
      setArchPlaced(jaw, *mark != 0);
    } else {
      const bool stored = getCaseTriple(session.model(), keyOf("BiteSplineP1", jaw)).has_value();
      setArchPlaced(jaw, stored && jaw == currentJaw() &&
                             m_doc.workflow().isApproved(oxaGuiCommand::Occlusion));
    }
  }
}

void JawAnatomy::storeBiteSplines() {
  oxaDocument& model = m_doc.session().model();
  for (const int jaw : {1, 0}) {
    const JawWidgets& widgets = widgetsOf(jaw);
    // A jaw without a spline keeps the attributes it has; nothing is cleared for it.
    if (!widgets.spline) continue;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "BiteSplineP" + std::to_string(i);
      const Point3d p = widgets.spline->handle(i);
      setCaseDoubleArrayAttribute(model, std::span(p.data(), 3), keyOf(name.c_str(), jaw));
    }
    m_doc.session().setCaseDoubleAttribute(widgets.spline->Tension,
                                           keyOf("BiteSplineTension", jaw));
    // A guessed arch is stored like a placed one, and this mark is what tells them apart when the
    // case is read again.
    m_doc.session().setCaseIntAttribute(isArchPlaced(jaw) ? 1 : 0, keyOf("BiteSplinePlaced", jaw));
    if (widgets.plane) {
      const Point3d o = widgets.plane->origin();
      setCaseDoubleArrayAttribute(model, std::span(o.data(), 3), keyOf("BitePlaneOrigin", jaw));
    }
  }
}

bool JawAnatomy::alignBitePlaneToSliceCrossing(bool render) {
  oxaImplicitPlaneWidget* plane = getBitePlaneWidget();
  if (!plane || !plane->GetEnabled()) return false;
  // Without a crossing the plane keeps its origin, but the splines are still brought onto it and
  // the result is true.
  if (const auto crossing = m_doc.sliceViews().group().getSliceCrossing()) {
    Point3d point = crossing->point;
    plane->SetOrigin(point.data());
  }
  updateJawWidgetsToBitePlane(false);
  if (render) m_doc.ui().request(Refresh::Render3D);
  return true;
}

// Works on the current jaw while its plane is enabled, and otherwise changes nothing.
bool JawAnatomy::updateJawWidgetsToBitePlane(bool render) {
  JawWidgets& widgets = widgetsOf(currentJaw());
  if (!widgets.plane || !widgets.plane->GetEnabled()) return false;
  // The splines project onto the plane source, so it has to follow the moved plane before they are
  // updated. The buttons come last, as they are placed along the updated arch.
  widgets.plane->updatePlaneSource();
  for (oxaSplineWidgetOcclusion* spline : {widgets.spline.Get(), widgets.axial.Get()}) {
    if (spline) spline->update(false);
  }
  if (widgets.notation) widgets.notation->placeButtonsAlongArch();
  m_doc.ui().request(Refresh::RenderSlices);
  if (render) m_doc.ui().request(Refresh::RenderAll);
  return true;
}

bool JawAnatomy::getBitePlane(vtkPlane* plane, int jaw) const {
  if (!plane) return false;
  if (const oxaImplicitPlaneWidget* widget = getBitePlaneWidget(currentJaw())) {
    widget->GetPlane(plane);
    return true;
  }
  const oxaDocument& model = m_doc.session().model();
  std::optional<Point3d> p[3];
  for (int i = 0; i < 3; ++i) {
    const std::string name = "BiteSplineP" + std::to_string(i);
    p[i] = getCaseTriple(model, keyOf(name.c_str(), jaw));
  }
  const auto origin = getCaseTriple(model, keyOf("BitePlaneOrigin", jaw));
  // All three handles and the origin have to be stored; if one is missing, the caller's plane is
  // left as it was.
  if (!p[0] || !p[1] || !p[2] || !origin) return false;
  plane->SetNormal(archNormal(*p[0], *p[1], *p[2]).data());
  plane->SetOrigin(origin->data());
  return true;
}

std::shared_ptr<const CParametricGeometry> JawAnatomy::getBiteSplineCurve(bool composite) const {
  oxaSplineWidgetOcclusion* spline = getOcclusionSplineWidget();
  if (!spline) return nullptr;
  // The curve reads the spline whenever it is evaluated, so it gets a copy of its own that lives
  // as long as the curve.
  vtkSmartPointer<vtkParametricSpline> copy = copyOf(*spline->GetParametricSpline());
  CParametricGeometry* curve = curveFromVtkSpline(*copy, composite).release();
  // The deleter holds the copied spline, so the copy lives until the last owner lets go. The curve
  // is deleted first, and the copy is released after it.
  return std::shared_ptr<const CParametricGeometry>(
      curve, [copy](CParametricGeometry* owned) { delete owned; });
}

std::optional<Vec3d> JawAnatomy::getBiteSplineNormal() const {
  const auto curve = getBiteSplineCurve(false);
  if (!curve) return std::nullopt;
  const double start = curve->getStartU();
  const double end = curve->getEndU();
  const Point3d s(curve->pointAt(start).data());
  const Point3d m(curve->pointAt(0.5 * (start + end)).data());
  const Point3d e(curve->pointAt(end).data());
  // The factors stand the other way round than in `archNormal`. For an arch with ends at (-40, 5,
  // 0) and (40, 5, 0) and its middle at (0, -45, 0) the result is -z, where `archNormal` gives +z.
  return cross(s - m, e - m).normalized();
}

std::optional<ArchFrame> JawAnatomy::archFrameAt(const ON_3dPoint& point) const {
  // A new copy of the spline is made on each call, so a caller with many points pays for it each
  // time; `archDirectionsAt` does too, as it comes through here.
  const auto curve = getBiteSplineCurve(false);
  if (!curve) return std::nullopt;
  return getArchFrameAtPoint(*curve, m_doc.session().isLowerJaw(),
                             Vector(point.x, point.y, point.z));
}

std::optional<ArchDirections> JawAnatomy::archDirectionsAt(const ON_3dPoint& point) const {
  const std::optional<ArchFrame> found = archFrameAt(point);
  if (!found) return std::nullopt;
  const ArchFrame& frame = *found;
  // The frame's side points into the arch; the implants want the way out of it.
  return ArchDirections{.buccal = {-frame.side[0], -frame.side[1], -frame.side[2]},
                        .mesial = {frame.tangent[0], frame.tangent[1], frame.tangent[2]}};
}
