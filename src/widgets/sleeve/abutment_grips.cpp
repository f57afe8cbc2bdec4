#include <vtkActor.h>
#include <vtkAlgorithmOutput.h>
#include <vtkCommand.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <cmath>

#include "implants/implant.h"
#include "kernel/base/lines.h"
#include "support/commands/command_sink.h"
#include "widgets/handles/disk_handle.h"
#include "widgets/handles/disk_source.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/sleeve/abutment_widget.h"
#include "widgets/sleeve/sleeve_source.h"
#include "widgets/widget_view.h"

namespace {

using Grip = oxaAbutmentWidget::Grip;

/// What a drag on each grip sends: the command that shrinks and the one that grows the size, and
/// the size of one step of the mouse's way, in millimetres or, for the disk, degrees. The implant's
/// length and diameter step through the catalogue's sizes instead, and have no such step.
///
/// The handlers of these commands step the implant: the abutment's lengths and angle, the sleeve's
/// length, inner radius and distance and the safety cylinder by the given number of steps (-1 for
/// one step of a kit's distances), the implant to the catalogue's next length or diameter for
/// `kCommandToggle`.
struct GripRule {
  oxaGuiCommand shrink;
  oxaGuiCommand grow;
  double step;
  const char* context;
  const char* hoverHint;
  const char* dragHint;
};

constexpr char kAbutmentContext[] = "VTK-AbutmentWidget";
constexpr char kObjectContext[] = "VTK-ObjectWidget";

constexpr GripRule kRules[] = {
    {oxaGuiCommand::AbutmentPrevLength1, oxaGuiCommand::AbutmentNextLength1, 0.1, kAbutmentContext,
     "Modify abutment length segment 1:", "L: "},
    {oxaGuiCommand::AbutmentPrevLength2, oxaGuiCommand::AbutmentNextLength2, 0.1, kAbutmentContext,
     "Modify abutment length segment 2:", "L: "},
    {oxaGuiCommand::SleevePrevLength, oxaGuiCommand::SleeveNextLength, 0.1, kAbutmentContext,
     "Modify sleeve length:", "L: "},
    {oxaGuiCommand::SleevePrevRadius, oxaGuiCommand::SleeveNextRadius, 0.05, kAbutmentContext,
     "Modify inner diameter of sleeve:", "D: "},
    {oxaGuiCommand::SafetyCylinderPrevRadius, oxaGuiCommand::SafetyCylinderNextRadius, 0.1,
     kAbutmentContext, "Modify thickness safety cylinder:", "T: "},
    {oxaGuiCommand::ImplPrevLength, oxaGuiCommand::ImplNextLength, 0, kObjectContext,
     "Modify implant length", "L: "},
    {oxaGuiCommand::ImplPrevDiameter, oxaGuiCommand::ImplNextDiameter, 0, kObjectContext,
     "Modify implant diameter:", "D: "},
    // The angle goes in whole degrees, as its command counts them.
    {oxaGuiCommand::AbutmentPrevAngle, oxaGuiCommand::AbutmentNextAngle, 1, kAbutmentContext,
     "Modify abutment angle:", "A: "},
    {oxaGuiCommand::SleevePrevDist, oxaGuiCommand::SleeveNextDist, 0.1, kAbutmentContext,
     "Modify sleeve dist.:", "D: "},
    {oxaGuiCommand::NoGuiCommand, oxaGuiCommand::NoGuiCommand, 0, kAbutmentContext,
     "Abutment rotation axis", ""},
};

/// The kits whose sleeve may stand at any distance; the others allow only a few.
constexpr int kFreeDistanceKits[] = {0, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 44, 47, 52, 55};

/// Where the implant's length and diameter grips lie beyond the apex and the implant's side.
constexpr double kImplantGripMargin = 0.5;

const GripRule& ruleOf(Grip grip) { return kRules[static_cast<int>(grip)]; }
static_assert(std::size(kRules) == static_cast<size_t>(Grip::None));

constexpr double kHandleOpacity = 0.3;
constexpr double kTiltAxisColor[]{0, 0.6, 0};
constexpr double kLitTiltAxisColor[]{1, 0.6, 0};
constexpr double kMaxHandleRadius = 0.75;
constexpr double kMaxDiskRadius = 4;
/// The kind of tooltip that the view keeps for hints.
constexpr int kHintTooltip = 3;

QString translated(const GripRule& rule, const char* text) {
  return QCoreApplication::translate(rule.context, text);
}

void highlight(vtkActor& actor, bool on) {
  actor.GetProperty()->SetOpacity(on ? 1 : kHandleOpacity);
}

}  // namespace

std::optional<Point3d> oxaAbutmentWidget::gripPosition(Grip grip) const {
  if (grip == Grip::None || grip == Grip::Sleeve) return std::nullopt;
  vtkActor& actor = grip == Grip::Disk ? *m_disk->actor() : *m_handles[static_cast<int>(grip)];
  if (!actor.GetVisibility() || actor.GetNumberOfConsumers() == 0) return std::nullopt;
  if (grip == Grip::Disk) return m_disk->getCenter();
  return Point3d(m_handleSources[static_cast<int>(grip)]->GetCenter());
}

void oxaAbutmentWidget::hideGrips() {
  for (auto& handle : m_handles) removeFromRenderers(*handle);
  removeFromRenderers(*m_disk->actor());
  m_claimed = Grip::None;
  m_gripsShown = false;
}

// Across the shoulder, along the box's x axis, twice the disk's radius either way.
void oxaAbutmentWidget::placeTiltAxis(const SliceSpace& space, const BoxState& state,
                                      const Shown& shown) {
  const bool wanted = m_implant && state.editable && shown.segments &&
                      (state.cut || hasSliceContour()) &&
                      space.view().getViewType() == ViewType::Axial;
  if (!wanted) return removeFromRenderers(*m_tiltAxisActor);
  const double reach = 2 * std::min(0.08 * space.diagonal(), kMaxDiskRadius);
  const Point3d shoulder = placePoint(m_pose, {});
  const Vec3d across = placeDirection(m_pose, {1, 0, 0});
  m_tiltAxis->SetPoint1(space.lifted(space.toSlice(shoulder + reach * across)).data());
  m_tiltAxis->SetPoint2(space.lifted(space.toSlice(shoulder - reach * across)).data());
  const double* color = m_lit == Grip::TiltAxis ? kLitTiltAxisColor : kTiltAxisColor;
  m_tiltAxisActor->GetProperty()->SetColor(color[0], color[1], color[2]);
  showProp(*renderer(), *m_tiltAxisActor, true);
}

bool oxaAbutmentWidget::isOverTiltAxis(const SliceSpace& space) const {
  if (!m_tiltAxisActor->GetVisibility() || m_tiltAxisActor->GetNumberOfConsumers() == 0) {
    return false;
  }
  const double reach = SliceSpace::kHandleTolerance * space.diagonal();
  return projectedSegmentDistanceSquared(
             Point3d(m_tiltAxis->GetPoint1()), Point3d(m_tiltAxis->GetPoint2()),
             space.lifted(space.mouse()), space.normal()) <= reach * reach;
}

void oxaAbutmentWidget::placeGrips(const SliceSpace& space, const BoxState& state,
                                   const Shown& shown) {
  const ViewType type = space.view().getViewType();
  const bool grips = m_implant && state.editable && state.cut &&
                     (type == ViewType::Coronal || type == ViewType::Sagittal);
  placeTiltAxis(space, state, shown);
  if (!grips) {
    if (m_dragged == Grip::None) hideGrips();
    return;
  }
  m_gripsShown = true;
  const AxisBody second = secondAbutmentSegment({}, m_sizes);
  const AxisBody sleeve = guideSleeve({}, m_sizes);
  const auto onSlice = [&](const Point3d& own) {
    return space.lifted(space.toSlice(placePoint(m_pose, own)));
  };
  const Vec3d outwards = growthDirection(Grip::SleeveRadius, space);
  const Point3d sleeveTop = placePoint(m_pose, sleeve.start + sleeve.height * sleeve.direction);
  const Point3d shoulder = placePoint(m_pose, {});
  const Point3d beyondApex =
      placePoint(m_pose, {0, 0, -m_implant->getLength() - kImplantGripMargin});
  const double safetyRadius = m_sizes.safetyThickness + m_sizes.implantDiameter / 2;
  const auto canChange = [&](ImplantParameter parameter) {
    return m_implant->canChangeParameter(parameter, 0);
  };
  const bool implantSizes = !m_implant->isPifFixationPin();

  struct Placed {
    bool shown;
    Point3d at;
  };
  const std::array<Placed, kSpheres> handles{{
      {shown.segments, onSlice(second.start)},
      {shown.segments, onSlice(second.start + second.height * second.direction)},
      {shown.sleeve && canChange(ImplantParameter::SleeveLength),
       space.lifted(space.toSlice(sleeveTop))},
      {shown.sleeve && canChange(ImplantParameter::SleeveInnerRadius),
       space.lifted(space.toSlice(sleeveTop + m_sizes.sleeveInnerRadius * outwards))},
      // As the abutment's, only on an implant that takes the abutment of two segments.
      {shown.safety && m_sizes.safetyThickness > 0 && m_sizes.segments,
       space.lifted(space.toSlice(shoulder + safetyRadius * growthDirection(Grip::Safety, space)))},
      {implantSizes && canChange(ImplantParameter::Length),
       space.lifted(space.toSlice(beyondApex))},
      {implantSizes && canChange(ImplantParameter::Diameter),
       space.lifted(space.toSlice(beyondApex +
                                  (m_implant->getDiameter() / 2 + kImplantGripMargin) * outwards))},
  }};
  vtkRenderer& target = *renderer();
  const double radius = std::min(0.01 * space.diagonal(), kMaxHandleRadius);
  for (int i = 0; i < kSpheres; ++i) {
    m_handleSources[i]->SetCenter(handles[i].at.data());
    m_handleSources[i]->SetRadius(radius);
    showProp(target, *m_handles[i], handles[i].shown);
  }

  // An arc around the second segment's top, which it passes through.
  const double inner = std::min(0.08 * space.diagonal(), kMaxDiskRadius);
  const Point3d top = onSlice(second.start + second.height * second.direction);
  const Vec3d along = top - onSlice(second.start);
  const Vec3d up = along.length() > 0 ? along.normalized() : space.across(Vec3d(0, 0, 0));
  m_disk->setInnerRadius(inner);
  m_disk->setOuterRadius(1.1 * inner);
  m_disk->setNormal(space.normal());
  m_disk->setCenter(top - inner * up);
  m_disk->setShape(0.4, top);
  showProp(target, *m_disk->actor(), shown.segments);
}

Vec3d oxaAbutmentWidget::growthDirection(Grip grip, const SliceSpace& space) const {
  const Vec3d axis = placeDirection(m_pose, {0, 0, 1});
  switch (grip) {
    case Grip::Length1:
    case Grip::SleeveLength:
    case Grip::Sleeve:
      return axis;
    case Grip::Length2:
      return placeDirection(m_pose, secondAbutmentSegment({}, m_sizes).direction);
    // Across the axis as the view shows it, on the side where the handles lie.
    case Grip::SleeveRadius:
    case Grip::Safety:
    case Grip::ImplantDiameter:
      return cross(axis, space.normal()).normalized();
    case Grip::ImplantLength:
      return -axis;
    default:
      return {};
  }
}

// Where the grips are, the sleeve is dragged along the axis.
bool oxaAbutmentWidget::isOverSleeve(const SliceSpace& space) {
  if (!m_gripsShown || !m_shown.sleeve) return false;
  vtkAlgorithmOutput* sleeve = sleevePort();
  vtkAlgorithm* producer = sleeve->GetProducer();
  producer->Update(sleeve->GetIndex());
  auto* mesh = vtkPolyData::SafeDownCast(producer->GetOutputDataObject(sleeve->GetIndex()));
  return m_sleevePicker->pick(mesh, m_pose, space.sightThroughMouse()).has_value();
}

BoxCompanion::Claim oxaAbutmentWidget::claimMouse(const SliceSpace& space,
                                                  const std::optional<Point3d>& onContour) {
  if (m_dragged != Grip::None) return Claim::Grip;
  m_claimed = Grip::None;
  const Point3d mouse = space.lifted(space.mouse());
  const double tolerance = SliceSpace::kHandleTolerance * space.diagonal();
  const auto onSphere = [&](Grip grip) {
    const auto at = gripPosition(grip);
    const double radius = m_handleSources[static_cast<int>(grip)]->GetRadius();
    return at && (*at - mouse).length() <= radius + tolerance;
  };
  for (const Grip grip :
       {Grip::Length1, Grip::Length2, Grip::SleeveLength, Grip::SleeveRadius, Grip::Safety}) {
    if (onSphere(grip)) {
      m_claimed = grip;
      return Claim::Grip;
    }
  }
  if (gripPosition(Grip::Disk) && m_disk->covers(mouse, tolerance)) {
    m_claimed = Grip::Disk;
    return Claim::Grip;
  }
  if (isOverTiltAxis(space)) {
    m_claimed = Grip::TiltAxis;
    return Claim::Body;
  }
  // The implant's own contour comes next: a press on it moves the implant.
  if (onContour) return Claim::None;
  for (const Grip grip : {Grip::ImplantLength, Grip::ImplantDiameter}) {
    if (onSphere(grip)) {
      m_claimed = grip;
      return Claim::Grip;
    }
  }
  if (isOverSleeve(space)) {
    m_claimed = Grip::Sleeve;
    return Claim::Grip;
  }
  if (!hasSliceContour()) return Claim::None;
  return m_abutmentContour->pick(space) ? Claim::Body : Claim::None;
}

double oxaAbutmentWidget::gripValue(Grip grip) const {
  switch (grip) {
    case Grip::Length1:
      return m_sizes.length1;
    case Grip::Length2:
      return m_sizes.length2;
    case Grip::SleeveLength:
      return m_sizes.sleeveLength;
    case Grip::SleeveRadius:
      return 2 * m_sizes.sleeveInnerRadius;
    case Grip::Safety:
      return m_sizes.safetyThickness;
    case Grip::ImplantLength:
      return m_implant ? m_implant->getLength() : 0;
    case Grip::ImplantDiameter:
      return m_implant ? m_implant->getDiameter() : 0;
    case Grip::Disk:
      return m_sizes.angle;
    case Grip::Sleeve:
      // Faltrum's sleeves stand on numbered guides.
      if (m_implant && m_implant->getCompany() == "Faltrum") {
        return m_implant->getFaltrumSleeveCode();
      }
      return m_implant ? m_implant->getDistSleeve() : 0;
    default:
      return 0;
  }
}

bool oxaAbutmentWidget::showHint(const QString& text, std::optional<double> value) {
  IWidgetView* view = m_box ? m_box->view() : nullptr;
  if (!view) return false;
  if (text.isEmpty()) {
    if (m_hint.isEmpty()) return false;
    view->showTooltip(kHintTooltip, false, std::exchange(m_hint, {}));
    return true;
  }
  const int* at = view->getInteractor()->GetEventPosition();
  m_hint = text;
  view->showTooltip(kHintTooltip, true, text, at[0], at[1], value);
  return true;
}

bool oxaAbutmentWidget::hoverGrip(bool on) {
  bool changed = false;
  for (int i = 0; i < kSpheres; ++i) {
    const bool lit = on && static_cast<int>(m_claimed) == i;
    changed |= (m_handles[i]->GetProperty()->GetOpacity() == 1) != lit;
    highlight(*m_handles[i], lit);
  }
  const bool diskLit = on && m_claimed == Grip::Disk;
  changed |= (m_disk->actor()->GetProperty()->GetOpacity() == 1) != diskLit;
  highlight(*m_disk->actor(), diskLit);
  // The sleeve and the tilt's axis are lit where they are drawn, at the next render.
  const bool drawnLit = m_claimed == Grip::Sleeve || m_claimed == Grip::TiltAxis;
  const Grip lit = on && drawnLit ? m_claimed : Grip::None;
  changed |= std::exchange(m_lit, lit) != lit;
  if (on && m_claimed != Grip::None) {
    const GripRule& rule = ruleOf(m_claimed);
    const bool valued = m_claimed != Grip::TiltAxis;
    showHint(translated(rule, rule.hoverHint),
             valued ? std::optional(gripValue(m_claimed)) : std::nullopt);
  } else {
    changed |= showHint({}, std::nullopt);
  }
  return changed;
}

bool oxaAbutmentWidget::OnLeftButtonDown() {
  if (m_claimed == Grip::None || !m_box || !m_box->view()) return false;
  m_dragged = m_claimed;
  m_pending = 0;
  m_stepped = false;
  const int* at = m_box->view()->getInteractor()->GetEventPosition();
  m_lastPosition = {at[0], at[1]};
  if (m_implant) m_implant->mesh.touch();
  InvokeEvent(vtkCommand::LeftButtonPressEvent);
  return true;
}

void oxaAbutmentWidget::OnMouseMove() {
  if (m_dragged == Grip::None || !m_box || !m_box->view()) return;
  const vtkSmartPointer<oxaAbutmentWidget> kept = this;
  IWidgetView& view = *m_box->view();
  const SliceSpace space(view);
  const Grip grip = m_dragged;
  const double gain = view.getInteractor()->GetAltKey() ? 0.1 : 1;
  double way = 0;
  if (grip == Grip::Disk) {
    // The disk turns the way the mouse goes around the tilt's pivot, as seen from the camera; the
    // tilt is right-handed about the box's x axis.
    const Point3d pivot = placePoint(m_pose, secondAbutmentSegment({}, m_sizes).start);
    const double seen = space.draggedAngle(m_lastPosition.data(), space.toSlice(pivot));
    way = dot(placeDirection(m_pose, {1, 0, 0}), space.normal()) > 0 ? seen : -seen;
  } else {
    way = gain *
          dot(space.mouse() - space.pointAt(m_lastPosition.data()), growthDirection(grip, space));
  }
  const int* at = view.getInteractor()->GetEventPosition();
  m_lastPosition = {at[0], at[1]};
  if (grip == Grip::ImplantLength) {
    stepImplantLength(space);
  } else if (grip == Grip::ImplantDiameter) {
    stepImplantDiameter(way);
  } else if (grip == Grip::Sleeve && m_implant &&
             !std::ranges::count(kFreeDistanceKits, m_implant->getSurgicalKitEnum())) {
    stepSleeveDistance(way);
  } else {
    runSteps(grip, way);
  }
  if (!m_implant || m_dragged == Grip::None) return;
  showHint(ruleOf(grip).dragHint, gripValue(grip));
  InvokeEvent(vtkCommand::MouseMoveEvent);
}

void oxaAbutmentWidget::runCommand(oxaGuiCommand command, int state) {
  if (!m_box || !m_implant) return;
  m_stepped = true;
  m_implant->mesh.touch();
  m_host.commands().executeCommand(command, state);
  // The command may have removed the implant, and with it this widget's hold on it.
  if (!m_implant || !m_box) return;
  m_sizes = readAbutmentSizes(*m_implant);
  if (MeshDisplay* display = MeshDisplay::of(&m_implant->mesh)) {
    display->widgets().syncAbutmentWidgets(*m_box, m_host.widgetOptions().performanceMouseUpdate);
  }
}

void oxaAbutmentWidget::runSteps(Grip grip, double way) {
  const GripRule& rule = ruleOf(grip);
  m_pending += way;
  // A little more than a whole step, so that ten tenths make one.
  const auto steps =
      static_cast<int>(std::trunc(m_pending / rule.step + 1e-9 * (m_pending > 0 ? 1 : -1)));
  if (steps == 0) return;
  m_pending -= steps * rule.step;
  runCommand(steps < 0 ? rule.shrink : rule.grow, std::abs(steps));
}

void oxaAbutmentWidget::stepSleeveDistance(double way) {
  m_pending += way;
  const double distance = m_implant->getDistSleeve();
  const double previous = m_implant->stepSleeveDistance(-1, false);
  const double next = m_implant->stepSleeveDistance(1, false);
  const GripRule& rule = ruleOf(Grip::Sleeve);
  // One step of the kit's distances each.
  if (m_pending < 0 && distance > previous && m_pending < previous - distance) {
    m_pending = 0;
    runCommand(rule.shrink, -1);
  } else if (m_pending >= 0 && distance < next && m_pending > next - distance) {
    m_pending = 0;
    runCommand(rule.grow, -1);
  }
}

// Beyond the apex by more than the next length makes it longer, above it by more than the one
// before makes it shorter: one catalogue size for each move.
void oxaAbutmentWidget::stepImplantLength(const SliceSpace& space) {
  const double depth =
      dot(space.mouse() - placePoint(m_pose, {}), -placeDirection(m_pose, {0, 0, 1}));
  const double length = m_implant->getLength();
  const int direction = depth > length ? 1 : -1;
  const double step = m_implant->getLengthStep(direction);
  if (step == 0 || (direction > 0 ? depth <= length + step : depth >= length + step)) return;
  const GripRule& rule = ruleOf(Grip::ImplantLength);
  runCommand(direction > 0 ? rule.grow : rule.shrink, kCommandToggle);
}

// The way across the axis is gathered until it passes the next diameter's step. A step that
// leaves the diameter as it was ends the drag.
void oxaAbutmentWidget::stepImplantDiameter(double way) {
  m_pending += way;
  const int direction = m_pending < 0 ? -1 : 1;
  const double step = m_implant->getDiameterStep(direction);
  if (step == 0 || (direction > 0 ? step >= m_pending : step <= m_pending)) return;
  const double before = m_implant->getDiameter();
  const GripRule& rule = ruleOf(Grip::ImplantDiameter);
  runCommand(direction > 0 ? rule.grow : rule.shrink, kCommandToggle);
  if (!m_implant) return;
  if (std::abs(m_implant->getDiameter() - before) > 0.01) {
    m_pending -= step;
  } else {
    OnLeftButtonUp();
  }
}

void oxaAbutmentWidget::OnLeftButtonUp() {
  if (m_dragged == Grip::None) return;
  const vtkSmartPointer<oxaAbutmentWidget> kept = this;
  m_dragged = Grip::None;
  m_pending = 0;
  showHint({}, std::nullopt);
  InvokeEvent(vtkCommand::LeftButtonReleaseEvent);
  if (m_stepped && m_implant) m_host.objectEdited(m_implant->mesh);
}

void oxaAbutmentWidget::cancelDrag() {
  m_dragged = Grip::None;
  m_pending = 0;
}
