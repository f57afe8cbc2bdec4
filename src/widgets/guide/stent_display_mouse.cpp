// What the mouse does to the template design in the 3-D view: picks by the design's state, the
// drag of the current point and the marker of the point under the mouse.

#include <tinyxml2.h>
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkConeSource.h>
#include <vtkInteractorObserver.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QtCore/qnamespace.h>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/volume_poly_data.h"
#include "widgets/widget_view.h"

namespace {

// VTK takes this as a fraction of the render window's diagonal, so the catch around a marker grows
// with the window and not with the zoom.
constexpr double kMarkerPickTolerance = 0.01;
constexpr double kMarkerColour[3] = {1, 0.9254902, 0.0745098};
constexpr double kBoundMarkerColour[3] = {1, 0.6588, 0.0706};
constexpr double kFreeMarkerColour[3] = {0, 1, 0};
// Raises the marker's tip off its point by this share of the point's normal, which is 0.02 for a
// normal of unit length.
constexpr double kMarkerLift = 0.02;
/// How far behind the model's surface a marker may lie and still be taken: it is drawn there, but
/// the user sees and clicks the surface in front of it.
constexpr double kHiddenMarkerDepth = 0.5;

// Without a renderer or camera the origin stands in, and distances to the eye are then measured
// from there.
Point3d cameraPosition(vtkRenderer* renderer) {
  vtkCamera* camera = renderer ? renderer->GetActiveCamera() : nullptr;
  return camera ? Point3d(camera->GetPosition()) : Point3d{0, 0, 0};
}

// Squared, which is enough to find the nearest of several hits and saves the root.
double distance2(const Point3d& a, const Point3d& b) { return dot(a - b, a - b); }

// The arch at work takes a click where it passes through or close behind what else the click
// meets, such as the wire or support it ends on. Seen through the jaw or past an element well in
// front of it, the arch is out of sight, and the click is meant for what is seen there.
bool hiddenBehind(const DesignHit& onArch, const std::optional<DesignHit>& seen, const Point3d& eye,
                  double tubeRadius) {
  if (!seen) return false;
  // The reach is the tube's diameter, and a negative radius counts as zero. With a radius of 1.5,
  // an element seen 100 from the eye leaves an arch hit at 102.9 in reach, while one at 103.5 is
  // hidden. The roots are needed because a length cannot be added to squared distances.
  const double reach = 2 * std::max(tubeRadius, 0.0);
  return std::sqrt(distance2(seen->point, eye)) + reach < std::sqrt(distance2(onArch.point, eye));
}

// The viewport holds fractions of the window: left, bottom, right, top. The lower bounds belong to
// it and the upper ones do not, so renderers side by side never share a pixel. In a window 800
// wide, a viewport from 0.5 to 1 takes x from 400 to 799.
bool insideRenderer(vtkRenderer* renderer, int x, int y) {
  if (!renderer || !renderer->GetRenderWindow()) return false;
  const int* window = renderer->GetRenderWindow()->GetSize();
  const double* viewport = renderer->GetViewport();
  return x >= viewport[0] * window[0] && x < viewport[2] * window[0] &&
         y >= viewport[1] * window[1] && y < viewport[3] * window[1];
}

void addOnce(vtkRenderer* renderer, vtkActor* actor) {
  if (renderer && actor && !renderer->HasViewProp(actor)) renderer->AddActor(actor);
}

// Any unit vector across the direction.
Vec3d across(const Vec3d& direction) {
  // The helper must not be nearly parallel to the direction, or the cross product shrinks towards
  // zero and cannot be normalised. For a unit direction along x the helper becomes y, which gives
  // (0, 0, 1).
  const Vec3d helper = std::abs(direction[0]) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
  return cross(direction, helper).normalized();
}

}  // namespace

// The hit's object stays null here; nearestPick fills in the implant where the element has one to
// follow.
std::optional<DesignHit> StentDisplay::pickElement(const oxaVolumePolyData& object, int x,
                                                   int y) const {
  const auto hit = object.pick(renderer(), x, y);
  if (!hit) return std::nullopt;
  return DesignHit{nullptr, hit->first, hit->second};
}

// Stops at the first element hit in the design's order, which need not be the nearest one. It only
// writes to the log and leaves the design as it is.
void StentDisplay::logPickedElement(int x, int y) const {
  for (const StentElement& element : m_stent->elements()) {
    const oxaVolumePolyData* object = findElementByType(element.type);
    if (object && pickElement(*object, x, y)) {
      logfile::diagnostics() << "NoProcess::picked " << element.type.toStdString() << '\n';
      break;
    }
  }
}

void StentDisplay::chooseSleeveSupport(int x, int y, const Point3d& eye) {
  auto& elements = m_stent->elements();
  int chosen = -1;
  double nearest = std::numeric_limits<double>::max();
  for (int position = 0; position < std::ssize(elements); ++position) {
    const StentElement& element = elements[position];
    const oxaVolumePolyData* object = findElementByType(element.type);
    if (!object || !element.type.contains("SleeveSupport-")) continue;
    const auto hit = pickElement(*object, x, y);
    if (!hit) continue;
    logfile::diagnostics() << "SleeveSupport::picked " << element.type.toStdString() << '\n';
    // Strictly nearer, so of two hits at the same distance the earlier element stays chosen.
    if (const double d = distance2(hit->point, eye); d < nearest) nearest = d, chosen = position;
  }
  if (chosen >= 0) {
    // The design is changed before the host is told and the colours are refreshed, since both go
    // by the current element. When no support is hit, the current element and point stay as they
    // were.
    m_stent->setCurrentElement(chosen);
    m_stent->setCurrentPoint(-1);
    m_host.elementChosen();
    refreshElementColours(true);
  }
}

std::optional<DesignHit> StentDisplay::nearestPick(int x, int y, const Point3d& eye) const {
  const int kind = m_stent->currentKind;
  std::optional<DesignHit> best;
  double nearest = std::numeric_limits<double>::max();
  // Keeps the nearest hit so far. The model is offered last and must be strictly nearer, so an
  // element at the same distance wins over it.
  const auto consider = [&](const DesignHit& hit) {
    if (const double d = distance2(hit.point, eye); d < nearest) nearest = d, best = hit;
  };
  const StentElement* current = m_stent->getCurrentElement();
  const bool wire = kind == BuccalWire || kind == LingualWire;
  for (const StentElement& element : m_stent->elements()) {
    const QString& type = element.type;
    const bool support = type.contains("SleeveSupport-");
    // Wires may start on sleeve supports; an arch may also start on mucosal supports, wires and
    // other arches. The arch being designed is left out, because picked() tests it separately with
    // its own rule for what hides it. For the remaining kinds no element is a candidate and only
    // the model can be hit.
    const bool candidate = (wire && support) ||
                           (kind == Bridge && &element != current &&
                            (support || type.contains("MucosaSupport-") || type.contains("Wire-") ||
                             type.contains(QString::fromStdString(getKindName(Bridge)))));
    const oxaVolumePolyData* object = candidate ? findElementByType(type) : nullptr;
    if (!object) continue;
    if (auto hit = pickElement(*object, x, y)) {
      // A point on a sleeve support follows its implant.
      hit->object = element.implant;
      consider(*hit);
    }
  }
  if (const auto hit = m_host.pickModel(renderer(), x, y)) consider(*hit);
  return best;
}

// Needs a renderer and a current point. The point's own display depth is combined with the mouse
// position and turned back into world coordinates, so the point slides sideways without coming
// nearer or going away. The normal lies across the line of sight, which shows the marker cone from
// its side.
DesignHit StentDisplay::heldPointInViewPlane(double x, double y) const {
  vtkRenderer* view = renderer();
  const Point3d& world = m_stent->getCurrentPoints()[m_stent->currentPointPosition()].worldPosition;
  double display[3];
  vtkInteractorObserver::ComputeWorldToDisplay(view, world[0], world[1], world[2], display);
  double moved[4];
  vtkInteractorObserver::ComputeDisplayToWorld(view, x, y, display[2], moved);
  const Vec3d sight(view->GetActiveCamera()->GetDirectionOfProjection());
  return DesignHit{nullptr, Point3d(moved[0], moved[1], moved[2]), across(sight)};
}

// Serves both a press and each step of a drag; whether the design has a current point decides
// which. A held point is moved directly in the design, otherwise the hit goes to the host, which
// makes the change on the undo stack. The elements on display belong to m_stent, so nothing is
// done when the host now has another design.
bool StentDisplay::picked(double x, double y) {
  oxaStent* stent = m_host.findStent();
  vtkRenderer* view = renderer();
  if (stent != m_stent || !stent || !view) return false;
  const bool holding = stent->hasCurrentPoint();
  const Point3d eye = cameraPosition(view);
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const int kind = stent->currentKind;

  if (kind == NoProcess) {
    logPickedElement(ix, iy);
    return false;
  }
  if (kind == SleeveSupport) {
    chooseSleeveSupport(ix, iy, eye);
    return false;
  }
  // Relies on the order of the kinds: those that take points must lie between Clamp and
  // MucosaSupport.
  if (kind < Clamp || kind > MucosaSupport) return false;

  std::optional<DesignHit> best;
  // Shift leaves out the model and the other elements, so a held point moves freely in the view
  // plane even with a surface under the mouse.
  if (!m_host.isKeyHeld(Qt::Key_Shift)) best = nearestPick(ix, iy, eye);
  // The held point moves in the plane of the view, at its depth.
  if (!best && holding) best = heldPointInViewPlane(x, y);
  bool onCurrentArch = false;
  const StentElement* current = stent->getCurrentElement();
  // Only a fresh press may land on the current arch; while a point is held, the arch follows that
  // point and must not catch it. An accepted hit replaces `best` even when that was slightly
  // nearer, and tells the host to put the point into an existing segment.
  if (!holding && kind == Bridge && current) {
    if (const oxaVolumePolyData* object = findElementByType(current->type)) {
      const auto hit = pickElement(*object, ix, iy);
      if (hit && !hiddenBehind(*hit, best, eye, stent->getTubeRadius())) {
        best = hit;
        onCurrentArch = true;
      }
    }
  }
  if (!best) return false;
  // Written in place, without an undo step for each mouse move; the widget makes one step of the
  // whole drag when the button is released. The marker is placed from the stored point, so that it
  // shows what the design now holds.
  if (holding) {
    std::vector<DesignPoint>& points = stent->getCurrentPoints();
    points[stent->currentPointPosition()] =
        makeDesignPoint(best->object, best->point, best->normal);
    updateCurrentElementDisplay();
    placePointMarker(points[stent->currentPointPosition()]);
    return true;
  }
  return m_host.placePick(*best, onCurrentArch);
}

// A drag step is a pick at the new position: picked() finds the current point held and moves it.
bool StentDisplay::dragTo(double x, double y) { return picked(x, y); }

// The coordinates are dropped; what lasts is the current element and point that pickPointMarker
// sets in the design.
bool StentDisplay::hover(double x, double y) {
  double point[3], normal[3];
  return pickPointMarker(point, normal, static_cast<int>(x), static_cast<int>(y));
}

void StentDisplay::ensureMarker() {
  if (m_markerActor) return;
  m_markerPicker = vtkSmartPointer<vtkCellPicker>::New();
  m_markerPicker->SetTolerance(kMarkerPickTolerance);
  m_markerActor = vtkSmartPointer<vtkActor>::New();
  vtkNew<vtkPolyDataMapper> mapper;
  m_markerActor->SetMapper(mapper);
  m_markerActor->GetProperty()->SetColor(kMarkerColour[0], kMarkerColour[1], kMarkerColour[2]);
  m_markerSource = vtkSmartPointer<vtkConeSource>::New();
  // The tip lies at the origin, and the cone opens along +z.
  m_markerSource->SetHeight(2.75);
  m_markerSource->SetRadius(0.65);
  m_markerSource->SetResolution(22);
  m_markerSource->CappingOn();
  m_markerSource->SetDirection(0, 0, -1);
  // Half the height of 2.75, as VTK places a cone by the middle of its axis. Pointing along -z,
  // the tip falls at 1.375 - 1.375 = 0 and the base at 2.75. A new height needs a new centre, or
  // the marker no longer turns about its tip.
  m_markerSource->SetCenter(0, 0, 1.375);
  m_markerFilter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  m_markerFilter->SetInputConnection(m_markerSource->GetOutputPort());
  m_markerTransform = vtkSmartPointer<vtkTransform>::New();
  // With a pick list the picker tests this actor alone, and does so even while the actor is not in
  // the renderer. pickPointMarker depends on that to try out positions unseen.
  m_markerPicker->AddPickList(m_markerActor);
  m_markerPicker->PickFromListOn();
}

bool StentDisplay::markerShown() const {
  return m_markerActor && renderer() && renderer()->HasViewProp(m_markerActor);
}

// One marker serves all points: it is moved to each point of the current kind in turn and tested
// against the mouse. The result says whether to render, so it is also true when a marker has just
// been removed; `point` and `normal` are written only when a point was chosen.
bool StentDisplay::pickPointMarker(double point[3], double normal[3], int x, int y) {
  oxaStent* stent = m_host.findStent();
  vtkRenderer* view = renderer();
  if (!stent || stent != m_stent || !insideRenderer(view, x, y)) return false;
  const int kind = stent->currentKind;
  if (kind == SleeveSupport || kind == Label || kind == WorkingDir || kind == ComputeStent) {
    return false;
  }
  ensureMarker();

  // Each move starts without a current point, so leaving a marker is enough to let go of its
  // point.
  stent->setCurrentPoint(-1);
  // Read before the loop, which may itself add the marker to the view.
  const bool wasShown = markerShown();
  bool selected = false;
  // While an arch has just one point, that point cannot be taken up, so the next press is a new
  // pick and not a drag.
  const bool choosing =
      kind != NoProcess && !(kind == Bridge && stent->getCurrentPoints().size() == 1);
  if (choosing) {
    const Point3d eye = cameraPosition(view);
    const Vec3d sight(view->GetActiveCamera()->GetDirectionOfProjection());
    // The model under the mouse is looked for once, when a marker is hit.
    bool lookedForModel = false;
    std::optional<DesignHit> model;
    // The depth is measured along the line of sight. A marker hit 0.8 behind the surface is
    // hidden, while one 0.3 behind or in front of it, where the value is negative, can be taken.
    const auto hidden = [&](const Point3d& at) {
      if (!std::exchange(lookedForModel, true)) model = m_host.pickModel(view, x, y);
      return model && dot(at - model->point, sight) > kHiddenMarkerDepth;
    };
    double nearest = std::numeric_limits<double>::max();
    for (tinyxml2::XMLElement* node = stent->findNextElementNode(kind, nullptr); node;
         node = stent->findNextElementNode(kind, node)) {
      StentElement* element = stent->findElementByType(QString::fromUtf8(node->Name()));
      if (!element) continue;
      // The element lies in the design's own vector, so the pointer difference is its index.
      const int position = static_cast<int>(element - stent->elements().data());
      for (int k = 0; k < std::ssize(element->points); ++k) {
        placePointMarker(element->points[k]);
        if (!m_markerPicker->Pick(x, y, 0, view) || m_markerPicker->GetActor() != m_markerActor) {
          continue;
        }
        const Point3d at(m_markerPicker->GetPickPosition());
        if (hidden(at)) continue;
        addOnce(view, m_markerActor);
        if (const double d = distance2(at, eye); d < nearest) {
          nearest = d;
          for (int c = 0; c < 3; ++c) {
            point[c] = at[c];
            normal[c] = m_markerPicker->GetPickNormal()[c];
          }
          stent->setCurrentElement(position);
          stent->setCurrentPoint(k);
          selected = true;
        }
      }
    }
  }
  if (selected) {
    m_host.elementChosen();
    // The loop leaves the marker on the last point it tried, so it has to go back to the chosen
    // one.
    placePointMarker(stent->getCurrentPoints()[stent->currentPointPosition()]);
    return true;
  }
  // True once, so that the view is drawn without the marker; the next move over empty space finds
  // it gone and asks for no render.
  if (wasShown || markerShown()) {
    view->RemoveActor(m_markerActor);
    return true;
  }
  return false;
}

bool StentDisplay::placePointMarker(const DesignPoint& point) {
  ensureMarker();
  const Point3d& p = point.worldPosition;
  const Vec3d& n = point.worldNormal;
  m_markerTransform->Identity();
  // A vtkTransform premultiplies by default, so the rotation added below acts first, about the tip
  // at the origin, and this translation then carries the tip to the point. In the other order the
  // marker would swing away from it.
  m_markerTransform->Translate((p + kMarkerLift * n).data());
  const double length = n.length();
  // The angle from +z to the normal in degrees: a normal of (1, 0, 0) gives 90 about the axis (0,
  // 1, 0). The clamp keeps rounding from pushing the cosine past 1, where acos gives NaN, and a
  // zero normal leaves the cone upright.
  const double angle =
      length > 0 ? std::acos(std::clamp(n[2] / length, -1.0, 1.0)) * 180 / std::numbers::pi : 0;
  // About an axis across +z and the normal; a normal along -z turns about any such axis.
  Vec3d axis{-n[1], n[0], 0};
  if (axis.length() < 1e-12) axis = {1, 0, 0};
  m_markerTransform->RotateWXYZ(angle, axis.data());
  m_markerFilter->SetTransform(m_markerTransform);
  if (auto* mapper = vtkPolyDataMapper::SafeDownCast(m_markerActor->GetMapper())) {
    mapper->SetInputConnection(m_markerFilter->GetOutputPort());
  }
  // Run now and not at the next render, since pickPointMarker tests the marker right after placing
  // it.
  m_markerFilter->Update();
  const bool unit = std::abs(length - 1) < 0.001;
  const double* colour = point.bound || unit ? kBoundMarkerColour : kFreeMarkerColour;
  m_markerActor->GetProperty()->SetColor(colour[0], colour[1], colour[2]);
  return true;
}
