/*
 * Lays sixteen tooth rings along an occlusion spline and turns mouse moves and presses on them
 * into hover colours, tooltips and requests to the host. Each ring's state is kept nowhere but in
 * the property its actor points to, so painting a ring and changing its state are one act. A move
 * finds the ring under the cursor and sets its hover state; a press then reads that state to tell
 * choosing from undoing. After a change of `jaw`, `applyJaw` has to run before
 * `placeButtonsAlongArch` and `updateTeeth`, since both go by the quadrants stored in the buttons.
 */
#include "widgets/arch/dental_notation_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkObjectFactory.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <limits>

#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "slicing/vtk_spline_curves.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/handles/disk_source.h"
#include "widgets/widget_mouse.h"
#include "widgets/widget_view.h"

vtkStandardNewMacro(oxaDentalNotationWidget);

namespace {

using State = oxaDentalNotationWidget::ButtonState;

/// Arc fraction and outer diameter of slots 1 to 16, upper jaw first.
constexpr std::pair<double, double> kDefaultPositions[32] = {
    {0.04, 8.13}, {0.12, 8.13}, {0.19, 8.43}, {0.26, 5.13}, {0.31, 5.37}, {0.36, 5.93},
    {0.41, 5.2},  {0.47, 6.83}, {0.53, 6.83}, {0.59, 5.2},  {0.64, 5.93}, {0.69, 5.37},
    {0.74, 5.13}, {0.81, 8.43}, {0.88, 8.13}, {0.96, 8.13}, {0.04, 9.47}, {0.13, 9.47},
    {0.22, 9.87}, {0.30, 5.6},  {0.35, 5.43}, {0.40, 5.37}, {0.44, 4.33}, {0.48, 4.1},
    {0.52, 4.1},  {0.56, 4.33}, {0.60, 5.37}, {0.65, 5.43}, {0.70, 5.6},  {0.78, 9.87},
    {0.87, 9.47}, {0.96, 9.47},
};

// Qt finds a translation by context and exact source text, trailing space included, so a change to
// either one loses the translation.
QString text(const char* source) {
  return QCoreApplication::translate("VTK-DentalNotationWidget", source);
}

// Numbers run from the upper right third molar, 1, across to the upper left, 16, then from the
// lower left, 17, back to the lower right, 32. Tooth 11 gives 9 - 1 = 8 and tooth 38 gives 25 - 8
// = 17. The default case serves quadrant 4: tooth 48 gives 8 + 24 = 32.
int universalNumber(ToothPosition tooth) {
  switch (tooth.quadrant) {
    case 1:
      return 9 - tooth.position;
    case 2:
      return tooth.position + 8;
    case 3:
      return 25 - tooth.position;
    default:
      return tooth.position + 24;
  }
}

}  // namespace

oxaDentalNotationWidget::oxaDentalNotationWidget() {
  EventCallbackCommand->SetCallback(onEvent);
  // One look per `ButtonState`, in the order of the enum, because `setState` and `stateOf` convert
  // between state and index by a cast. A new state needs its row here, a longer `m_properties` and
  // a higher loop limit in both places.
  const struct {
    double r, g, b, opacity;
  } looks[6] = {
      {232, 124, 170, 0.8}, {255, 255, 0, 1.0},   {255, 0, 0, 0.7},
      {255, 0, 0, 1.0},     {232, 124, 170, 1.0}, {148, 0, 211, 1.0},
  };
  for (int i = 0; i < 6; ++i) {
    m_properties[i]->SetColor(looks[i].r / 255, looks[i].g / 255, looks[i].b / 255);
    m_properties[i]->SetOpacity(looks[i].opacity);
  }
  buildButtons();
}

oxaDentalNotationWidget::~oxaDentalNotationWidget() {
  if (Enabled && Interactor) SetEnabled(0, false);
}

// Fills the list in slot order: positions 8 down to 1 of the first quadrant, then 1 up to 8 of the
// second, so button i stands for slot i + 1. The third molars are thus the first and last buttons,
// which the loops from 1 to `buttonCount()` - 2 leave out.
void oxaDentalNotationWidget::buildButtons() {
  m_buttons.clear();
  const int first = jaw == 0 ? 1 : 4;
  const int second = jaw == 0 ? 2 : 3;
  const auto add = [&](int quadrant, int position) {
    auto button = std::make_unique<Button>();
    button->disk.source()->SetCircumferentialResolution(20);
    button->disk.setInnerRadius(0.1);
    button->disk.setOuterRadius(3.0);
    button->tooth = {quadrant, position};
    m_buttons.push_back(std::move(button));
  };
  for (int position = 8; position >= 1; --position) add(first, position);
  for (int position = 1; position <= 8; ++position) add(second, position);
  for (int i = 0; i < buttonCount(); ++i) setState(i, m_frozen ? State::Frozen : State::Free);
}

void oxaDentalNotationWidget::setView(IWidgetView* view) {
  attachView(view);
  if (view) {
    SetInteractor(view->getInteractor());
    m_viewRenderer = view->getRenderer();
  }
}

bool oxaDentalNotationWidget::setArchWidget(oxaSplineWidgetOcclusion* arch) {
  m_arch = arch;
  return false;
}

// Only the quadrants change. Position and order stay, so button 2 is tooth 16 in the upper jaw and
// tooth 46 in the lower. Centres, diameters and states are left as they were. A second call for
// the same jaw returns 0.
int oxaDentalNotationWidget::applyJaw() {
  int changed = 0;
  for (auto& button : m_buttons) {
    int& quadrant = button->tooth.quadrant;
    const int before = quadrant;
    if (jaw == 0) {
      if (quadrant == 4) quadrant = 1;
      if (quadrant == 3) quadrant = 2;
    } else {
      if (quadrant == 1) quadrant = 4;
      if (quadrant == 2) quadrant = 3;
    }
    changed += quadrant != before;
  }
  return changed;
}

// Quadrants 1 and 4 hold slots 1 to 8, the other two slots 9 to 16, and the lower jaw starts 16
// entries further on. Tooth 36 has slot 8 + 6 = 14 and index 16 + 14 - 1 = 29, which gives
// fraction 0.78 and diameter 9.87. The position must lie in 1 to 8; nothing checks it.
std::pair<double, double> oxaDentalNotationWidget::defaultToothPositionOf(ToothPosition tooth) {
  const bool firstHalf = tooth.quadrant == 1 || tooth.quadrant == 4;
  const int slot = firstHalf ? 9 - tooth.position : 8 + tooth.position;
  const int jawOfTooth = tooth.quadrant >= 3 ? 1 : 0;
  return kDefaultPositions[16 * jawOfTooth + slot - 1];
}

// An arch drawn from the patient's left has its fractions mirrored: tooth 16 lies at 0.19 from the
// right end, so at 0.81 from the start of such a curve.
double oxaDentalNotationWidget::archFractionOf(ToothPosition tooth,
                                               const CParametricGeometry& arch) {
  const double fromRight = defaultToothPositionOf(tooth).first;
  return runsFromPatientsLeft(arch) ? 1 - fromRight : fromRight;
}

// The host's jaw takes precedence over the `jaw` field, which counts only without a host. The slot
// is not checked against 1 to 16.
std::pair<double, double> oxaDentalNotationWidget::defaultToothPosition(int slot) const {
  const int currentJaw = m_host ? m_host->currentJaw() : jaw;
  return kDefaultPositions[16 * (currentJaw == 1 ? 1 : 0) + slot - 1];
}

// VTK's view plane normal points from the focal point towards the camera, so adding a multiple of
// it moves a point towards the viewer. Without a renderer or camera the z axis stands in.
Vec3d oxaDentalNotationWidget::viewPlaneNormal() const {
  if (!m_viewRenderer || !m_viewRenderer->GetActiveCamera()) return {0, 0, 1};
  return Vec3d(m_viewRenderer->GetActiveCamera()->GetViewPlaneNormal());
}

bool oxaDentalNotationWidget::placeButtonsAlongArch() {
  if (!m_arch || m_buttons.empty()) return false;
  const Vec3d n = viewPlaneNormal();
  const Vec3d offset = surfaceOffset * n;
  const auto curve = curveFromVtkSpline(*m_arch->GetParametricSpline(), false);
  // The table holds fractions of arc length, not spline parameters. They have to be converted
  // through this object, or the rings would shift wherever the curve's parameter runs unevenly.
  const CArcLengthParametrisation lengths(*curve, 25);
  for (auto& button : m_buttons) {
    const double diameter = defaultToothPositionOf(button->tooth).second;
    const double fraction = archFractionOf(button->tooth, *curve);
    const Point3d p(curve->pointAt(lengths.getParameter(fraction)).data());
    button->disk.setCenter(p + offset);
    button->disk.setNormal(n);
    // The table gives diameters, the disk takes radii. Each ring is 1 mm wide: 8.13 gives an outer
    // radius of 4.065 and an inner one of 3.065. The smallest entry, 4.1, still leaves an inner
    // radius of 1.05; a diameter of 2 or less would leave no hole.
    button->disk.setOuterRadius(diameter * 0.5);
    button->disk.setInnerRadius(diameter * 0.5 - 1.0);
  }
  return true;
}

// Compares property pointers, not colours, so each actor must keep one of the six shared
// properties. An actor with any other property reads as free.
oxaDentalNotationWidget::ButtonState oxaDentalNotationWidget::stateOf(int button) const {
  vtkProperty* property = m_buttons[button]->disk.actor()->GetProperty();
  for (int i = 0; i < 6; ++i) {
    if (m_properties[i].Get() == property) return static_cast<State>(i);
  }
  return State::Free;
}

void oxaDentalNotationWidget::setState(int button, ButtonState state) {
  m_buttons[button]->disk.actor()->SetProperty(m_properties[static_cast<int>(state)]);
}

// A plain `Taken` does not count, because a ring under the mouse has normally become `TakenHover`
// by the time it is pressed. A ring just chosen is `Taken` until the mouse moves, so a second
// press on the spot does not undo the choice.
bool oxaDentalNotationWidget::isOccupied(int button) const {
  const State state = stateOf(button);
  return state == State::TakenHover || state == State::FixationPin;
}

// Overwrites hover colours, pins and choices that the host does not confirm. The pin colour comes
// back through `SetEnabled`, `setHover` or `clearHover`, which ask the host about pins. Without a
// host every ring of the jaw becomes free.
int oxaDentalNotationWidget::updateTeeth() {
  int taken = 0;
  const int first = jaw == 0 ? 1 : 4;
  const int second = jaw == 0 ? 2 : 3;
  for (int i = 0; i < buttonCount(); ++i) {
    const ToothPosition tooth = m_buttons[i]->tooth;
    if (tooth.quadrant != first && tooth.quadrant != second) continue;
    bool has = false;
    if (m_host)
      has = insertMode == 1 ? m_host->hasWaxupToothAt(tooth) : m_host->hasImplantAt(tooth);
    setState(i, has ? State::Taken : State::Free);
    taken += has;
  }
  return taken;
}

// Freezing replaces the state of each ring, so thawing cannot restore it and asks the host again.
// Positions that were chosen but have no implant come back free.
void oxaDentalNotationWidget::setFrozen(bool frozen) {
  if (frozen == m_frozen) return;
  m_frozen = frozen;
  if (frozen) {
    for (int i = 0; i < buttonCount(); ++i) setState(i, State::Frozen);
  } else {
    updateTeeth();
  }
}

int oxaDentalNotationWidget::countTaken() const {
  int count = 0;
  for (int i = 0; i < buttonCount(); ++i) count += stateOf(i) == State::Taken;
  return count;
}

// Compares with ring centres, which lie `surfaceOffset` in front of the arch. On equal distances
// the earlier button wins.
std::optional<ToothPosition> oxaDentalNotationWidget::nearestTooth(const Point3d& point) const {
  std::optional<ToothPosition> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& button : m_buttons) {
    if (m_host && m_host->hasImplantAt(button->tooth)) continue;
    const double distance = distanceBetween(button->disk.getCenter(), point);
    if (distance < best) {
      best = distance;
      nearest = button->tooth;
    }
  }
  return nearest;
}

std::vector<std::pair<ToothPosition, Point3d>> oxaDentalNotationWidget::markedTeeth() const {
  std::vector<std::pair<ToothPosition, Point3d>> marked;
  const Vec3d n = viewPlaneNormal();
  for (int i = 0; i < buttonCount(); ++i) {
    const State state = stateOf(i);
    const ToothPosition tooth = m_buttons[i]->tooth;
    if ((state != State::Taken && state != State::TakenHover) ||
        (m_host && m_host->hasImplantAt(tooth))) {
      continue;
    }
    // Takes off the offset that `placeButtonsAlongArch` added. The point lies on the arch only
    // while the camera still has the normal it had at that placement.
    marked.emplace_back(tooth, centreOf(i) - surfaceOffset * n);
  }
  return marked;
}

void oxaDentalNotationWidget::SetEnabled(int enabling, bool render) {
  if (!Interactor) {
    vtkErrorMacro(<< "The interactor must be set prior to enabling/disabling widget");
    return;
  }
  if (enabling) {
    if (Enabled) return;
    constexpr std::array<unsigned long, 2> events{vtkCommand::MouseMoveEvent,
                                                  vtkCommand::LeftButtonPressEvent};
    // `Enabled` is set only once the mouse is observed, so a failure here leaves the widget
    // disabled and no ring is added.
    if (!observeMouse(*this, *EventCallbackCommand, events)) return;
    Enabled = 1;
    if (m_viewRenderer) {
      for (int i = 1; i + 1 < buttonCount(); ++i) {
        if (m_host && m_host->isFixationPinAt(m_buttons[i]->tooth)) {
          setState(i, State::FixationPin);
        }
        m_buttons[i]->disk.addToRenderer(CurrentRenderer);
      }
    }
    InvokeEvent(vtkCommand::EnableEvent, nullptr);
  } else {
    // Stands before the `Enabled` check, so that disabling a widget that is already off also ends
    // wax-up mode.
    insertMode = 0;
    if (!Enabled) return;
    Enabled = 0;
    Interactor->RemoveObserver(EventCallbackCommand);
    // No mouse move reaches the widget now that could take its tooltip away with the rings.
    showToothTooltip({});
    if (m_viewRenderer && CurrentRenderer) {
      for (auto& button : m_buttons) button->disk.removeFromRenderer(CurrentRenderer);
    }
  }
  if (render) Interactor->Render();
}

void oxaDentalNotationWidget::onEvent(vtkObject*, unsigned long event, void* clientData, void*) {
  auto* self = static_cast<oxaDentalNotationWidget*>(clientData);
  if (event == vtkCommand::MouseMoveEvent) self->onMouseMove();
  if (event == vtkCommand::LeftButtonPressEvent) self->onLeftButtonDown();
}

bool oxaDentalNotationWidget::widgetOfViewTakesEvent() const {
  return view() && (view()->isWidgetActive() || view()->measureLineHandleHit());
}

// Takes the cursor into the world at the depth of each ring's centre and compares the distance
// there with the outer radius. The hole therefore counts as part of the ring. Where rings overlap,
// the lower index wins.
int oxaDentalNotationWidget::buttonAtCursor() const {
  if (!CurrentRenderer || !Interactor) return -1;
  const int* position = Interactor->GetEventPosition();
  if (!CurrentRenderer->IsInViewport(position[0], position[1])) return -1;
  for (int i = 1; i + 1 < buttonCount(); ++i) {
    const Point3d c = centreOf(i);
    double display[4];
    ComputeWorldToDisplay(CurrentRenderer, c.x(), c.y(), c.z(), display);
    double world[4];
    ComputeDisplayToWorld(CurrentRenderer, position[0], position[1], display[2], world);
    if (outerRadiusOf(i) > distanceBetween(c, Point3d(world[0], world[1], world[2]))) return i;
  }
  return -1;
}

bool oxaDentalNotationWidget::setHover(int button, bool entering) {
  if (button < 0 || button >= buttonCount()) return false;
  const State before = stateOf(button);
  State after = before;
  switch (before) {
    case State::Free:
    case State::FreeHover:
      after = entering ? State::FreeHover : State::Free;
      break;
    case State::Taken:
    case State::TakenHover:
      after = entering ? State::TakenHover : State::Taken;
      break;
    case State::Frozen:
    case State::FixationPin:
      after = entering ? State::FreeHover : State::Free;
      break;
  }
  // A pin passes through the free states of the switch, so the check that follows has to paint it
  // back as a pin.
  setState(button, after);
  if (m_host && m_host->isFixationPinAt(m_buttons[button]->tooth)) {
    setState(button, State::FixationPin);
  }
  return after != before;
}

int oxaDentalNotationWidget::clearHover() {
  int count = 0;
  for (int i = 0; i < buttonCount(); ++i) {
    if (stateOf(i) == State::FreeHover) {
      setState(i, State::Free);
      ++count;
    }
    if (m_host && m_host->isFixationPinAt(m_buttons[i]->tooth)) setState(i, State::FixationPin);
  }
  return count;
}

QString oxaDentalNotationWidget::tooltipFor(int button) const {
  const ToothPosition tooth = m_buttons[button]->tooth;
  QString result;
  // For tooth 11 without an implant, the text ends in 11 under scheme 1 and in 8 under scheme 2.
  // An occupied ring shows the bare number while an implant is active, unless it is a pin.
  if (isOccupied(button)) {
    if (!m_host || !m_host->hasActiveImplant()) {
      result = insertMode == 1 ? text("Undo the insertion of a virtual wax up tooth ")
                               : text("Undo insert implant ");
    }
    if (m_host && m_host->isFixationPinAt(tooth)) result = text("Fixation pin ");
  } else {
    result = insertMode == 1 ? text("Insert virtual wax up ") : text("Insert implant ");
  }
  const int scheme = m_host ? m_host->notationScheme() : 1;
  if (scheme == 1) result += QString::number(tooth.quadrant) + QString::number(tooth.position);
  if (scheme == 2) result += QString::number(universalNumber(tooth));
  return result;
}

// An empty text hides the tooltip shown last, which is why that text is remembered. It returns
// false when none was showing, so moves over empty space cause no needless rendering.
bool oxaDentalNotationWidget::showToothTooltip(const QString& tip) {
  if (!view() || !Interactor) return false;
  const int* position = Interactor->GetEventPosition();
  if (tip.isEmpty()) {
    if (m_tooltipText.isEmpty()) return false;
    view()->showTooltip(6, false, m_tooltipText, position[0], position[1]);
    m_tooltipText.clear();
    return true;
  }
  m_tooltipText = tip;
  return view()->showTooltip(6, true, tip, position[0], position[1]);
}

void oxaDentalNotationWidget::onMouseMove() {
  if (m_frozen) return;
  if (widgetOfViewTakesEvent()) {
    clearHover();
    return;
  }
  const int button = buttonAtCursor();
  bool changed = false;
  if (button >= 0) {
    // Clearing has to come first; afterwards it would wipe the hover just set on the new ring.
    const bool cleared = clearHover() > 0;
    const bool entered = setHover(button, true);
    changed = cleared || entered;
    changed |= showToothTooltip(tooltipFor(button));
  } else {
    for (int i = 0; i < buttonCount(); ++i) changed |= setHover(i, false);
    if (showToothTooltip({})) {
      Interactor->Render();
      return;
    }
  }
  if (changed) Interactor->Render();
}

void oxaDentalNotationWidget::onLeftButtonDown() {
  if (m_frozen || widgetOfViewTakesEvent()) return;
  const int* position = Interactor->GetEventPosition();
  if (!CurrentRenderer || !CurrentRenderer->IsInViewport(position[0], position[1])) return;
  const int button = buttonAtCursor();
  if (button < 0) return;
  if (isOccupied(button)) {
    chooseTooth(button, false);
  } else {
    chooseTooth(button, true);
    // Stops VTK from passing the press to the observers that come after this one. An undo leaves
    // the flag alone.
    EventCallbackCommand->SetAbortFlag(1);
  }
  InvokeEvent(vtkCommand::StartInteractionEvent, nullptr);
  Interactor->Render();
}

// Undoing only frees the ring, and only while no implant is active; the host is not told. Choosing
// marks the ring before `countTaken` runs, so the new choice is included: with no implants or
// pins, the first choice gives 0 < 1, nothing is inserted and the help appears.
void oxaDentalNotationWidget::chooseTooth(int button, bool choose) {
  if (button < 0 || button >= buttonCount()) return;
  if (!choose) {
    if (stateOf(button) != State::Free && (!m_host || !m_host->hasActiveImplant())) {
      setState(button, State::Free);
    }
    return;
  }
  if (stateOf(button) == State::Taken) return;
  setState(button, State::Taken);
  const auto [implants, pins] = m_host ? m_host->countImplants() : std::pair(0, 0);
  // A wax-up tooth is placed at once; the help on inserting the chosen implants is not for it.
  const bool placesWaxupTooth = insertMode == 1;
  // The mode was read beforehand because the host closes the chart while a wax-up tooth is
  // inserted, and disabling this widget sets `insertMode` back to 0.
  if (implants + pins > 0 || placesWaxupTooth) insertAtButton(button);
  if (m_host && !placesWaxupTooth && implants < countTaken()) m_host->showInsertHelp();
}

// An implant gets the point on the arch, a wax-up tooth the centre of the ring. After an implant,
// `updateTeeth` makes the rings match what the host reports, which also drops other choices that
// have no implant yet.
void oxaDentalNotationWidget::insertAtButton(int button) {
  if (!m_arch || !m_host) return;
  const ToothPosition tooth = m_buttons[button]->tooth;
  if (insertMode == 0) {
    if (m_host->hasImplantAt(tooth) || !m_arch->view()) return;
    EventCallbackCommand->SetAbortFlag(1);
    m_host->insertImplantAt(tooth, centreOf(button) - surfaceOffset * viewPlaneNormal());
    updateTeeth();
    return;
  }
  m_host->insertWaxupToothAt(tooth, centreOf(button));
}
