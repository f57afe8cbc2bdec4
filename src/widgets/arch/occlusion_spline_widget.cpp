/*
 * Builds the spline widget and keeps its curve, handles, disc and tension consistent. The sphere
 * centres are the master data: buildRepresentation copies them into the spline's points, which
 * feed one function source shared by three line actors, and tells the host. Code that moves a
 * handle must therefore follow with buildRepresentation, placeDisk and sizeDisk. Tension is stored
 * both as a number and as the distance of the tension handle from the middle handle, with
 * placeTensionHandle and tensionFromHandle converting each way. The state travels as text through
 * toString and fromString.
 */
#include "widgets/arch/occlusion_spline_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkKochanekSpline.h>
#include <vtkMapper.h>
#include <vtkObjectFactory.h>
#include <vtkParametricFunctionSource.h>
#include <vtkParametricSpline.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "widgets/handles/disk_source.h"
#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaSplineWidgetOcclusion);

namespace {

void setSphere(vtkSphereSource* source) {
  source->SetThetaResolution(16);
  source->SetPhiResolution(8);
}

void setProperty(vtkProperty* property, double r, double g, double b, double opacity) {
  property->SetColor(r, g, b);
  property->SetOpacity(opacity);
}

Vec3d unitOrZero(const Vec3d& v) {
  const double length = v.length();
  return length > 0 ? v / length : v;
}

}  // namespace

// The callback can fire at times when the widget is switched off, hence its test of GetEnabled.
oxaSplineWidgetOcclusion::oxaSplineWidgetOcclusion()
    : moveObserver([this] {
        if (GetEnabled()) finishMove(true);
      }) {
  EventCallbackCommand->SetCallback(onInteractorEvent);

  double bounds[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  for (int i = 0; i < NumberOfHandles; ++i) {
    auto sphere = std::make_unique<Sphere>();
    setSphere(sphere->source);
    // Spreads the handles evenly along the diagonal of the box: with three handles u is 0, 0.5 and
    // 1, which puts the middle one at the origin.
    const double u = i / (NumberOfHandles - 1.0);
    const Point3d centre = interpolatePoint(u, Point3d(bounds[0], bounds[2], bounds[4]),
                                            Point3d(bounds[1], bounds[3], bounds[5]));
    sphere->source->SetCenter(centre.data());
    sphere->mapper->SetInputConnection(sphere->source->GetOutputPort());
    sphere->actor->SetMapper(sphere->mapper);
    points->InsertNextPoint(centre.data());
    m_handles.push_back(std::move(sphere));
  }
  setSphere(m_tensionHandle.source);
  m_tensionHandle.source->SetCenter(m_handles[1]->source->GetCenter());
  m_tensionHandle.mapper->SetInputConnection(m_tensionHandle.source->GetOutputPort());
  m_tensionHandle.actor->SetMapper(m_tensionHandle.mapper);

  m_spline = vtkSmartPointer<vtkParametricSpline>::New();
  m_spline->SetPoints(points);
  // Without length parameterization the handles lie at even parameter steps, however far apart
  // they are. SetNumberOfHandles samples the curve on the same scale.
  m_spline->ParameterizeByLengthOff();
  m_spline->ClosedOff();
  for (int axis = 0; axis < 3; ++axis) {
    // Each axis gets its own Kochanek spline, because tensionFromHandle changes the tension on all
    // three and skips splines of another type.
    vtkNew<vtkKochanekSpline> spline;
    spline->SetDefaultTension(-1.0);
    axis == 0 ? m_spline->SetXSpline(spline)
              : (axis == 1 ? m_spline->SetYSpline(spline) : m_spline->SetZSpline(spline));
  }

  m_functionSource->SetParametricFunction(m_spline);
  m_functionSource->SetUResolution(Resolution);
  m_functionSource->SetScalarModeToNone();
  m_functionSource->GenerateTextureCoordinatesOff();
  m_functionSource->Update();

  // A static VTK setting: it applies to all mappers in the process, not just to the ones here.
  vtkMapper::SetResolveCoincidentTopologyToPolygonOffset();
  // One curve, three actors: the first is for the widget's own view, the second for the sagittal
  // and the third for the coronal view. They share a property, so a change of colour or width
  // shows in all of them.
  for (int i = 0; i < 3; ++i) {
    m_lineMappers[i]->SetInputConnection(m_functionSource->GetOutputPort());
    m_lineActors[i]->SetMapper(m_lineMappers[i]);
    m_lineActors[i]->SetProperty(m_lineProperty);
  }

  m_disk.source()->SetRadialResolution(3);
  m_disk.source()->SetCircumferentialResolution(50);

  PlaceFactor = 1.0;
  // Needs the handles, the spline and its points to exist already, since it moves the spheres and
  // writes their centres into the spline.
  PlaceWidget(bounds);

  for (const auto& sphere : m_handles) m_handlePicker->AddPickList(sphere->actor);
  m_handlePicker->SetTolerance(0.005);
  m_linePicker->AddPickList(m_lineActors[0]);
  m_linePicker->SetTolerance(0.01);
  m_tensionPicker->AddPickList(m_tensionHandle.actor);
  m_tensionPicker->SetTolerance(0.005);
  m_diskPicker->AddPickList(m_disk.actor());
  m_diskPicker->SetTolerance(0.005);
  // Limits each picker to its own list, so a hit tells which kind of part is under the mouse and
  // other props in the scene are ignored.
  for (vtkCellPicker* picker :
       {m_handlePicker.Get(), m_linePicker.Get(), m_tensionPicker.Get(), m_diskPicker.Get()}) {
    picker->PickFromListOn();
  }

  // Normal and selected parts have the same yellow and differ in opacity alone, 0.6 against 1.0.
  setProperty(m_handleProperty, 1, 1, 0, 0.6);
  setProperty(m_selectedHandleProperty, 1, 1, 0, 1.0);
  setProperty(m_tensionHandleProperty, 1, 1, 0, 0.6);
  setProperty(m_selectedTensionHandleProperty, 1, 1, 0, 1.0);
  setProperty(m_diskProperty, 1, 1, 0, 0.6);
  setProperty(m_selectedDiskProperty, 1, 1, 0, 1.0);
  for (const auto& sphere : m_handles) sphere->actor->SetProperty(m_handleProperty);
  m_tensionHandle.actor->SetProperty(m_tensionHandleProperty);
  m_disk.actor()->SetProperty(m_diskProperty);
  applyLineLook();
}

// Disabling takes the callback off the interactor and the actors out of the renderer while the
// members still exist.
oxaSplineWidgetOcclusion::~oxaSplineWidgetOcclusion() {
  if (Enabled && Interactor) SetEnabled(0, true);
}

bool oxaSplineWidgetOcclusion::isVolumeView() const {
  return view() && view()->getViewType() == ViewType::Volume;
}

// The line look depends on the type of the view, so it is applied again once the new view is
// attached.
void oxaSplineWidgetOcclusion::setView(IWidgetView* view) {
  attachView(view);
  if (view && view->getInteractor()) SetInteractor(view->getInteractor());
  applyLineLook();
}

// In a volume view the line is 5 wide and turns red when selected; elsewhere it is 3 wide and
// turns yellow.
void oxaSplineWidgetOcclusion::applyLineLook() {
  const bool volume = isVolumeView();
  const double width = volume ? 5 : 3;
  m_lineProperty->SetColor(1, 0.5, 1);
  m_selectedLineProperty->SetColor(1, volume ? 0 : 1, 0);
  for (vtkProperty* property : {m_lineProperty.Get(), m_selectedLineProperty.Get()}) {
    property->SetRepresentationToWireframe();
    property->SetOpacity(1.0);
    property->SetLineWidth(width);
  }
}

Point3d oxaSplineWidgetOcclusion::centreOf(const Sphere& sphere) const {
  return Point3d(sphere.source->GetCenter());
}

Point3d oxaSplineWidgetOcclusion::handle(int index) const { return centreOf(*m_handles[index]); }

void oxaSplineWidgetOcclusion::moveSphere(Sphere& sphere, const Point3d& centre) {
  sphere.source->SetCenter(centre.data());
  sphere.source->Update();
}

// Mean of the spline handles; the tension handle does not count.
Point3d oxaSplineWidgetOcclusion::centroid() const {
  Point3d sum;
  for (const auto& sphere : m_handles) sum += centreOf(*sphere);
  return sum / static_cast<double>(m_handles.size());
}

// Returns -1 for null and for any prop that is not a spline handle, which the release code relies
// on.
int oxaSplineWidgetOcclusion::handleIndexOf(vtkProp* prop) const {
  for (int i = 0; i < NumberOfHandles; ++i) {
    if (m_handles[i]->actor.Get() == prop) return i;
  }
  return -1;
}

// Copies the sphere centres into the spline and reports a running change to the host; the release
// of the button reports with false instead.
void oxaSplineWidgetOcclusion::buildRepresentation() {
  vtkPoints* points = m_spline->GetPoints();
  if (points->GetNumberOfPoints() != NumberOfHandles) points->SetNumberOfPoints(NumberOfHandles);
  for (int i = 0; i < NumberOfHandles; ++i) points->SetPoint(i, m_handles[i]->source->GetCenter());
  // Setting single points does not mark vtkPoints as changed. Without these two calls the function
  // source could keep serving the old curve.
  points->Modified();
  m_spline->Modified();
  if (m_host) m_host->splineChanged(*this, true);
}

// Puts the tension handle beside the middle one along world x. The highest tension lies nearest,
// at TensionHandleOffset, and the lowest lies farther out by TensionHandleTravel. A tension a
// quarter of the way up its range gives u = 0.75, so the offset is TensionHandleOffset + 0.75 *
// TensionHandleTravel.
void oxaSplineWidgetOcclusion::placeTensionHandle() {
  const double u = 1 - (Tension - TensionMin) / TensionSpan;
  const double offset = TensionHandleOffset + TensionHandleTravel * u;
  moveSphere(m_tensionHandle, handle(1) + Point3d(offset, 0, 0));
}

// Inverse of placeTensionHandle, using distance alone, so the handle may lie in any direction. At
// an offset of TensionHandleOffset + 0.75 * TensionHandleTravel, v is 0.25 and t lies a quarter of
// the way up the range. Returns true when at least one axis spline took the value.
bool oxaSplineWidgetOcclusion::tensionFromHandle() {
  const double d = distanceBetween(handle(1), centreOf(m_tensionHandle));
  const double v = 1 - (d - TensionHandleOffset) / TensionHandleTravel;
  const double t = v * (TensionMin + TensionSpan) + (1 - v) * TensionMin;
  // Written as a negated range test so that NaN is rejected too; Tension and the splines then stay
  // unchanged.
  if (!(TensionMin <= t && t <= TensionMin + TensionSpan)) return false;
  Tension = t;
  bool taken = false;
  for (vtkSpline* spline :
       {m_spline->GetXSpline(), m_spline->GetYSpline(), m_spline->GetZSpline()}) {
    if (auto* kochanek = vtkKochanekSpline::SafeDownCast(spline)) {
      kochanek->SetDefaultTension(t);
      kochanek->Modified();
      taken = true;
    }
  }
  if (taken) {
    buildRepresentation();
    SizeHandles();
    placeDisk();
    sizeDisk();
  }
  return taken;
}

// An equal value is skipped unless force is set. The handle is placed first because
// tensionFromHandle reads the tension back from its position and hands it to the axis splines.
void oxaSplineWidgetOcclusion::SetTension(double tension, bool force) {
  if (tension == Tension && !force) return;
  Tension = tension;
  placeTensionHandle();
  tensionFromHandle();
  buildRepresentation();
  SizeHandles();
  placeDisk();
  sizeDisk();
}

// Centres the disc on the middle handle, moved 2 world units along the view plane normal, which
// points towards the camera. Without a renderer or camera it sits on the handle itself, and
// without a plane source it keeps its previous normal.
void oxaSplineWidgetOcclusion::placeDisk() {
  Point3d c(m_handles[1]->actor->GetCenter());
  if (CurrentRenderer && CurrentRenderer->GetActiveCamera()) {
    c += 2 * Vec3d(CurrentRenderer->GetActiveCamera()->GetViewPlaneNormal());
  }
  m_disk.setCenter(c);
  if (m_planeSource) m_disk.setNormal(Vec3d(m_planeSource->GetNormal()));
}

// The inner radius is 0.4 of the distance from the centroid to the first handle, and the ring is 1
// unit wide. Handles at (25, -50, 0), (0, 0, 0) and (-25, -50, 0) have their centroid at about (0,
// -33.3, 0), 30.05 from the first, so the radii are about 12.02 and 13.02.
void oxaSplineWidgetOcclusion::sizeDisk() {
  const double r = 0.4 * distanceBetween(centroid(), Point3d(m_handles[0]->actor->GetCenter()));
  m_disk.setInnerRadius(r);
  m_disk.setOuterRadius(r + 1);
}

// Gives all spheres, the tension handle included, the one radius worked out by the base class.
void oxaSplineWidgetOcclusion::SizeHandles() {
  const double radius = vtk3DWidget::SizeHandles(1.0);
  for (const auto& sphere : m_handles) sphere->source->SetRadius(radius);
  m_tensionHandle.source->SetRadius(radius);
}

bool oxaSplineWidgetOcclusion::updatePlacement() {
  SizeHandles();
  return true;
}

void oxaSplineWidgetOcclusion::SetHandlePosition(int index, double x, double y, double z) {
  if (index < 0 || index >= NumberOfHandles) {
    vtkErrorMacro(<< "oxaSplineWidgetOcclusion: handle index out of range.");
    return;
  }
  moveSphere(*m_handles[index], Point3d(x, y, z));
  // The tension handle is placed relative to the middle one, so it must follow. This happens
  // before the projection, which moves both onto the plane.
  if (index == 1) placeTensionHandle();
  if (ProjectToPlane) ProjectPointsToPlane();
  buildRepresentation();
  placeDisk();
  sizeDisk();
}

// One NaN coordinate is enough to discard the whole position and use a default around the case
// centre: the middle handle on the centre, the outer ones 50 lower in y and 25 to either side in
// x. With no view, host or case centre the handle stays where it is.
void oxaSplineWidgetOcclusion::SetHandlePosition(int index, const double xyz[3]) {
  if (!std::isnan(xyz[0]) && !std::isnan(xyz[1]) && !std::isnan(xyz[2])) {
    SetHandlePosition(index, xyz[0], xyz[1], xyz[2]);
    return;
  }
  if (!view() || !m_host) return;
  const auto centre = m_host->caseCentre();
  if (!centre) return;
  const Point3d c = *centre;
  if (index == 0) SetHandlePosition(0, c.x() + 25, c.y() - 50, c.z());
  if (index == 1) SetHandlePosition(1, c.x(), c.y(), c.z());
  if (index == 2) SetHandlePosition(2, c.x() - 25, c.y() - 50, c.z());
}

// The pointer leads into the sphere source's own storage, so its values change when the handle
// moves. The overload with an array copies them instead. A bad index gives null.
double* oxaSplineWidgetOcclusion::GetHandlePosition(int index) {
  if (index < 0 || index >= NumberOfHandles) {
    vtkErrorMacro(<< "oxaSplineWidgetOcclusion: handle index out of range.");
    return nullptr;
  }
  return m_handles[index]->source->GetCenter();
}

void oxaSplineWidgetOcclusion::GetHandlePosition(int index, double xyz[3]) {
  if (index < 0 || index >= NumberOfHandles) {
    vtkErrorMacro(<< "oxaSplineWidgetOcclusion: handle index out of range.");
    return;
  }
  m_handles[index]->source->GetCenter(xyz);
}

double* oxaSplineWidgetOcclusion::GetTensionHandlePosition() {
  return m_tensionHandle.source->GetCenter();
}

// Replaces the handles with a new set sampled from the present curve, keeping their radius. Two is
// the minimum, as the parameter step divides by count - 1.
void oxaSplineWidgetOcclusion::SetNumberOfHandles(int count) {
  if (count == NumberOfHandles) return;
  if (count < 2) {
    vtkGenericWarningMacro(<< "oxaSplineWidgetOcclusion: minimum of 2 points required.");
    return;
  }
  const double radius = m_handles[0]->source->GetRadius();
  if (Interactor && CurrentRenderer) {
    vtkRenderer* renderer = Interactor->FindPokedRenderer(Interactor->GetLastEventPosition()[0],
                                                          Interactor->GetLastEventPosition()[1]);
    if (renderer) SetCurrentRenderer(renderer);
    for (const auto& sphere : m_handles) CurrentRenderer->RemoveViewProp(sphere->actor);
    CurrentRenderer->RemoveViewProp(m_tensionHandle.actor);
  }
  // The old actors are about to go, so the picker must forget them before the new ones are listed.
  m_handlePicker->InitializePickList();

  std::vector<std::unique_ptr<Sphere>> handles;
  for (int i = 0; i < count; ++i) {
    auto sphere = std::make_unique<Sphere>();
    setSphere(sphere->source);
    double u[3] = {i / (count - 1.0), 0, 0};
    double point[3];
    // Evaluated while the spline still holds the old points; buildRepresentation overwrites them
    // only after the loop. Going from 3 to 5 handles samples at 0, 0.25, 0.5, 0.75 and 1.
    m_spline->Evaluate(u, point, nullptr);
    sphere->source->SetCenter(point);
    sphere->source->SetRadius(radius);
    sphere->mapper->SetInputConnection(sphere->source->GetOutputPort());
    sphere->actor->SetMapper(sphere->mapper);
    sphere->actor->SetProperty(m_handleProperty);
    m_handlePicker->AddPickList(sphere->actor);
    handles.push_back(std::move(sphere));
  }
  // It may point to one of the actors destroyed by the next assignment.
  CurrentHandle = nullptr;
  m_handles = std::move(handles);
  NumberOfHandles = count;
  buildRepresentation();
}

// Silently refuses fewer segments than there are spans between handles; with three handles the
// least is 2.
void oxaSplineWidgetOcclusion::SetResolution(int resolution) {
  if (resolution == Resolution || resolution < NumberOfHandles - 1) return;
  Resolution = resolution;
  m_functionSource->SetUResolution(resolution);
  m_functionSource->Modified();
}

// Values 0 to 2 select a coordinate axis and 3 selects the plane source. Others are clamped, so 7
// becomes 3.
void oxaSplineWidgetOcclusion::SetProjectionNormal(int normal) {
  normal = std::clamp(normal, 0, 3);
  if (normal == ProjectionNormal) return;
  ProjectionNormal = normal;
  Modified();
}

void oxaSplineWidgetOcclusion::SetPlaneSource(vtkPlaneSource* source) {
  if (source != m_planeSource) m_planeSource = source;
}

vtkPlaneSource* oxaSplineWidgetOcclusion::GetPlaneSource() const { return m_planeSource; }

vtkParametricSpline* oxaSplineWidgetOcclusion::GetParametricSpline() { return m_spline; }

// Spreads the handles along the diagonal of the adjusted box. With projection on, the box does not
// move them; they are just projected from where they are.
void oxaSplineWidgetOcclusion::PlaceWidget(double bds[6]) {
  double bounds[6];
  double centre[3];
  AdjustBounds(bds, bounds, centre);
  if (ProjectToPlane) {
    ProjectPointsToPlane();
  } else {
    for (int i = 0; i < NumberOfHandles; ++i) {
      const double u = i / (NumberOfHandles - 1.0);
      moveSphere(*m_handles[i], interpolatePoint(u, Point3d(bounds[0], bounds[2], bounds[4]),
                                                 Point3d(bounds[1], bounds[3], bounds[5])));
    }
  }
  // Kept for the base class, and set before SizeHandles because its radius can depend on
  // InitialLength.
  for (int i = 0; i < 6; ++i) InitialBounds[i] = bounds[i];
  InitialLength = distanceBetween(Point3d(bounds[0], bounds[2], bounds[4]),
                                  Point3d(bounds[1], bounds[3], bounds[5]));
  buildRepresentation();
  SizeHandles();
  placeDisk();
  sizeDisk();
}

// Moves the spline handles and the tension handle onto the projection plane, but does not rebuild
// the curve; that is left to the caller.
void oxaSplineWidgetOcclusion::ProjectPointsToPlane() {
  std::vector<Sphere*> spheres;
  for (const auto& sphere : m_handles) spheres.push_back(sphere.get());
  spheres.push_back(&m_tensionHandle);

  // For an axis plane one coordinate is overwritten and the other two stay.
  if (ProjectionNormal < 3) {
    for (Sphere* sphere : spheres) {
      Point3d centre = centreOf(*sphere);
      centre[ProjectionNormal] = ProjectionPosition;
      moveSphere(*sphere, centre);
    }
    return;
  }
  if (!m_planeSource) {
    vtkGenericWarningMacro(<< "Set the plane source for oblique projections...");
    return;
  }
  const Point3d o(m_planeSource->GetOrigin());
  const Vec3d a = unitOrZero(Point3d(m_planeSource->GetPoint1()) - o);
  const Vec3d b = unitOrZero(Point3d(m_planeSource->GetPoint2()) - o);
  for (Sphere* sphere : spheres) {
    const Point3d p = centreOf(*sphere);
    // Keeps the parts of p - o along the two edges and drops the rest; this is a perpendicular
    // projection when the edges are at right angles. With o = (0, 0, 5) and edges along x and y,
    // (3, 4, 9) goes to (3, 4, 5). An edge of zero length contributes nothing.
    moveSphere(*sphere, o + (dot(p, a) - dot(o, a)) * a + (dot(p, b) - dot(o, b)) * b);
  }
}

// Brings everything drawn in line with the present handle centres, for instance after a change of
// the projection settings.
void oxaSplineWidgetOcclusion::update(bool render) {
  if (ProjectToPlane) ProjectPointsToPlane();
  buildRepresentation();
  placeDisk();
  sizeDisk();
  if (render && Interactor) Interactor->Render();
}

// CurrentRenderer must be set. Every part starts with its normal property, so a highlight from an
// earlier edit does not come back.
void oxaSplineWidgetOcclusion::addEditParts() {
  CurrentRenderer->AddViewProp(m_tensionHandle.actor);
  m_tensionHandle.actor->SetProperty(m_tensionHandleProperty);
  placeDisk();
  m_disk.addToRenderer(CurrentRenderer);
  m_disk.actor()->SetProperty(m_diskProperty);
  for (const auto& sphere : m_handles) {
    CurrentRenderer->AddViewProp(sphere->actor);
    sphere->actor->SetProperty(m_handleProperty);
  }
}

void oxaSplineWidgetOcclusion::removeEditParts() {
  CurrentRenderer->RemoveViewProp(m_tensionHandle.actor);
  m_disk.removeFromRenderer(CurrentRenderer);
  for (const auto& sphere : m_handles) CurrentRenderer->RemoveViewProp(sphere->actor);
  // A handle that is no longer shown must not stay the current one, or hover would keep returning
  // early.
  CurrentHandle = nullptr;
}

void oxaSplineWidgetOcclusion::SetEnabled(int enabling, bool render) {
  if (!Interactor) {
    vtkErrorMacro(<< "The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if (enabling) {
    if (Enabled) return;
    // If the mouse cannot be observed the widget stays disabled, with nothing added to the
    // renderer.
    if (!observeMouse(*this, *EventCallbackCommand, kEveryButtonEvents)) return;
    Enabled = 1;
    CurrentRenderer->AddViewProp(m_lineActors[0]);
    for (auto& actor : m_lineActors) actor->SetProperty(m_lineProperty);
    // Handles, tension handle and disc appear only in edit mode and outside the volume view; the
    // line is shown in either case.
    if (!isVolumeView() && EditMode) {
      addEditParts();
    } else {
      for (const auto& sphere : m_handles) CurrentRenderer->RemoveViewProp(sphere->actor);
      CurrentHandle = nullptr;
    }
    // The geometry is brought up to date before EnableEvent goes out, so its observers see the
    // finished curve.
    placeTensionHandle();
    buildRepresentation();
    SizeHandles();
    placeDisk();
    sizeDisk();
    InvokeEvent(vtkCommand::EnableEvent, nullptr);
  } else {
    if (!Enabled) return;
    Enabled = 0;
    // No hover reaches it any more to take its hint away.
    showHint({});
    Interactor->RemoveObserver(EventCallbackCommand);
    if (CurrentRenderer) {
      CurrentRenderer->RemoveViewProp(m_lineActors[0]);
      removeEditParts();
    }
    CurrentHandle = nullptr;
    InvokeEvent(vtkCommand::DisableEvent, nullptr);
    // Comes last because the removals above still need CurrentRenderer, and observers of
    // DisableEvent can still read it.
    SetCurrentRenderer(nullptr);
  }
  if (render) Interactor->Render();
}

// Without a renderer the request is dropped and EditMode keeps its value. In a volume view the
// mode is recorded, but no edit parts are shown.
void oxaSplineWidgetOcclusion::setEditMode(bool on, bool render) {
  if (on == EditMode || !CurrentRenderer) return;
  EditMode = on;
  if (!on) showHint({});
  if (isVolumeView()) return;
  on ? addEditParts() : removeEditParts();
  if (render && Interactor) Interactor->Render();
}

// The source is updated first so that pending changes are included. The shallow copy shares its
// data arrays with the source, so callers should not edit them in place.
void oxaSplineWidgetOcclusion::GetPolyData(vtkPolyData* polyData) {
  m_functionSource->Update();
  polyData->ShallowCopy(m_functionSource->GetOutput());
}

// Vector from the middle handle to the midpoint of the outer two, not normalized. Handles at (25,
// -50, 0), (0, 0, 0) and (-25, -50, 0) give (0, -50, 0); a middle handle exactly halfway gives
// zero.
void oxaSplineWidgetOcclusion::getSymmetryAxis(double out[3]) const {
  const Vec3d axis = 0.5 * (handle(0) + handle(2)) - handle(1);
  for (int i = 0; i < 3; ++i) out[i] = axis[i];
}

// Without a plane source it returns false and leaves the three outputs untouched.
bool oxaSplineWidgetOcclusion::getProjectionPlaneNormal(double& nx, double& ny, double& nz) const {
  if (!m_planeSource) return false;
  const double* normal = m_planeSource->GetNormal();
  nx = normal[0];
  ny = normal[1];
  nz = normal[2];
  return true;
}

// Affects the line in all views; handles and disc keep their visibility.
void oxaSplineWidgetOcclusion::setActorsVisible(bool visible) {
  for (auto& actor : m_lineActors) actor->SetVisibility(visible);
}

// Adds the actor to the other view's renderer or removes it there. The width belongs to the shared
// line properties, so the widget's own line also becomes 7 wide while shown and 3 afterwards.
// Returns false when there is no such view.
bool oxaSplineWidgetOcclusion::setLineShown(IWidgetView* other, vtkActor* actor, bool show) {
  if (!other) return false;
  for (vtkProperty* property : {m_lineProperty.Get(), m_selectedLineProperty.Get()}) {
    property->SetLineWidth(show ? 7 : 3);
  }
  show ? other->getRenderer()->AddViewProp(actor) : other->getRenderer()->RemoveViewProp(actor);
  other->requestRender();
  return true;
}

bool oxaSplineWidgetOcclusion::showLineInCoronalView(bool show) {
  return setLineShown(view() ? view()->otherView(ViewType::Coronal) : nullptr, m_lineActors[2],
                      show);
}

bool oxaSplineWidgetOcclusion::showLineInSagittalView(bool show) {
  return setLineShown(view() ? view()->otherView(ViewType::Sagittal) : nullptr, m_lineActors[1],
                      show);
}

// Writes the jaw, nine coordinates and the tension, separated by spaces, in the order fromString
// reads them. Jaw 1 with tension -1 could read "1 25 -50 0 0 0 0 -25 -50 0 -1 ".
std::string oxaSplineWidgetOcclusion::toString() const {
  std::ostringstream stream;
  // The classic locale keeps the decimal point and leaves out digit grouping whatever the user's
  // settings are, so the text reads the same everywhere.
  stream.imbue(std::locale::classic());
  stream.precision(16);
  stream << Jaw << ' ';
  // Always three handles; a widget with fewer writes the origin for the missing ones.
  for (int i = 0; i < 3; ++i) {
    const Point3d xyz = i < NumberOfHandles ? handle(i) : Point3d();
    stream << xyz[0] << ' ' << xyz[1] << ' ' << xyz[2] << ' ';
  }
  stream << Tension << ' ';
  return std::move(stream).str();
}

// Returns false, with nothing changed, unless the jaw and nine finite coordinates can be read. The
// tension is optional: if it is missing or not finite, the present one stays and the result is
// still true.
bool oxaSplineWidgetOcclusion::fromString(const std::string& text) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  int jaw = 0;
  const bool hasJaw = static_cast<bool>(stream >> jaw);
  // A text cut short would put the arch in a place that nobody chose: it changes nothing.
  double xyz[3][3];
  // All values go into a local array first, so that a failure at the last number cannot leave some
  // handles already moved.
  for (auto& handle : xyz) {
    for (double& value : handle) {
      if (!hasJaw || !(stream >> value) || !std::isfinite(value)) return false;
    }
  }
  Jaw = jaw;
  // Handles go before the tension: moving the middle one places the tension handle by the old
  // tension, and SetTension then corrects it.
  for (int i = 0; i < 3; ++i) SetHandlePosition(i, xyz[i]);
  double tension = 0;
  if (stream >> tension && std::isfinite(tension)) SetTension(tension);
  buildRepresentation();
  return true;
}

void oxaSplineWidgetOcclusion::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  const auto property = [&](const char* label, vtkProperty* value) {
    os << indent << label;
    if (value) {
      os << value << "\n";
    } else {
      os << "(none)\n";
    }
  };
  property("Handle Property: ", m_handleProperty);
  property("Selected Handle Property: ", m_selectedHandleProperty);
  property("Line Property: ", m_lineProperty);
  property("Selected Line Property: ", m_selectedLineProperty);
  os << indent << "ParametricSpline: ";
  if (m_spline) {
    os << m_spline << "\n";
  } else {
    os << "(none)\n";
  }
  os << indent << "Project To Plane: " << (ProjectToPlane ? "On" : "Off") << "\n";
  os << indent << "Projection Normal: " << ProjectionNormal << "\n";
  os << indent << "Projection Position: " << ProjectionPosition << "\n";
  os << indent << "Resolution: " << Resolution << "\n";
  os << indent << "Number Of Handles: " << NumberOfHandles << "\n";
  os << indent << "Closed: Off\n";
}
