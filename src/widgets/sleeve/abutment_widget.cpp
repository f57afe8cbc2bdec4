/*
 * Draws what goes with an implant, the abutment's two segments, the guide sleeve, the safety
 * cylinder and the axes, as actors in the volume view and as cut contours in the slices. A refresh
 * reads the sizes and the pose, decides what to show, updates the sources and then hands over to
 * the routine for the kind of view. The bodies are built in the implant's own coordinates, and one
 * pose places them for actors, contours and picking alike. Getters, picks and mouse grips rely on
 * the sizes, pose and flags kept here, so they need a refresh first.
 */
#include "widgets/sleeve/abutment_widget.h"

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QCoreApplication>
#include <algorithm>

#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "support/dental/dental.h"
#include "support/dental/surgical_kits.h"
#include "widgets/handles/disk_handle.h"
#include "widgets/handles/disk_source.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_picker.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/sleeve/sleeve_source.h"
#include "widgets/widget_view.h"

namespace {

constexpr std::array<double, 3> kSafetyColor{0.96, 0.6, 0.1};
constexpr double kSafetyLineWidth = 2;
constexpr double kAbutmentLineWidth = 3;
// For the contour while the mouse is over the sleeve's grip.
constexpr std::array<double, 3> kLitColor{1, 1, 0};
constexpr std::array<double, 3> kNavy{0, 0, 0.5};
constexpr double kImplantAxisColor[]{1, 0.83, 0.58};
constexpr double kAbutmentAxisColor[]{0.58, 1, 0.52};

/// In the implant's own coordinates: the shoulder at the origin, the axis along +z.
const ImplantFrame kOwnFrame{};

// Lists what feeds input port 0, so that buildBodies can tell whether the sleeve's present port is
// among the inputs.
std::vector<vtkAlgorithmOutput*> connectionsOf(vtkAlgorithm& algorithm) {
  std::vector<vtkAlgorithmOutput*> connections;
  for (int i = 0; i < algorithm.GetNumberOfInputConnections(0); ++i) {
    connections.push_back(algorithm.GetInputConnection(0, i));
  }
  return connections;
}

QString translated(const char* text) {
  return QCoreApplication::translate("ToolbarMid_Button", text);
}

}  // namespace

// TakeReference adopts the reference that `new` hands out, without adding one. The local pointer
// drops it on return, so the caller's plain reference is good only while the widget is held
// elsewhere, as the box's companion.
oxaAbutmentWidget& oxaAbutmentWidget::attach(oxaBoxWidget& box, oxaImplant& implant,
                                             IWidgetHost& host) {
  vtkSmartPointer<oxaAbutmentWidget> widget;
  widget.TakeReference(new oxaAbutmentWidget(box, implant, host));
  box.setCompanion(widget);
  return *widget;
}

oxaAbutmentWidget::oxaAbutmentWidget(oxaBoxWidget& box, oxaImplant& implant, IWidgetHost& host)
    : m_box(&box),
      m_implant(&implant),
      m_host(host),
      m_abutmentContour(std::make_unique<SliceContour>()),
      m_safetyContour(std::make_unique<SliceContour>()),
      m_picker(std::make_unique<MeshPicker>()),
      m_sleevePicker(std::make_unique<MeshPicker>()),
      m_disk(std::make_unique<DiskHandle>()) {
  m_sleeve->SetCapping(true);
  for (int i = 0; i < kSpheres; ++i) {
    m_handleSources[i]->SetThetaResolution(16);
    m_handleSources[i]->SetPhiResolution(8);
    connectActor(*m_handles[i], m_handleSources[i]->GetOutputPort());
    m_handles[i]->GetProperty()->SetColor(1, 1, 0);
    // Dimmed as highlight() leaves an unlit grip. hoverGrip compares the opacity with 1 to learn
    // whether a grip was lit, so the resting value must differ from 1.
    m_handles[i]->GetProperty()->SetOpacity(0.3);
    // Kept out of VTK's own picking: claimMouse finds the grips by their distance from the mouse.
    m_handles[i]->PickableOff();
  }
  m_disk->source()->SetCircumferentialResolution(100);
  m_disk->source()->SetRadialResolution(3);
  m_disk->actor()->GetProperty()->SetColor(1, 1, 0);
  m_disk->actor()->GetProperty()->SetOpacity(0.3);
  m_disk->actor()->PickableOff();
  m_tiltAxis->SetResolution(1);
  connectActor(*m_tiltAxisActor, m_tiltAxis->GetOutputPort());
  makeOverlay(*m_tiltAxisActor);
  m_tiltAxisActor->GetProperty()->SetLineWidth(3);
  connectActor(*m_segmentActor1, m_segment1->GetOutputPort());
  connectActor(*m_segmentActor2, m_segment2->GetOutputPort());
  connectActor(*m_sleeveActor, m_sleeve->GetOutputPort());
  connectActor(*m_implantAxisActor, m_implantAxis->GetOutputPort());
  connectActor(*m_abutmentAxisActor, m_abutmentAxis->GetOutputPort());
  m_implantAxisActor->GetProperty()->SetColor(kImplantAxisColor[0], kImplantAxisColor[1],
                                              kImplantAxisColor[2]);
  m_abutmentAxisActor->GetProperty()->SetColor(kAbutmentAxisColor[0], kAbutmentAxisColor[1],
                                               kAbutmentAxisColor[2]);
  // All five share one transform, so a single setMatrix in buildBodies moves them together while
  // their points stay in the implant's coordinates.
  for (vtkActor* actor : bodyActors()) {
    actor->SetUserTransform(m_placement);
    actor->PickableOff();
  }
  // Only a starting look: refreshSliceView sets the abutment contour's colour and width again
  // whenever it shows it.
  m_abutmentContour->setLook(kSafetyColor, kAbutmentLineWidth);
  m_safetyContour->setLook(kSafetyColor, kSafetyLineWidth);
}

oxaAbutmentWidget::~oxaAbutmentWidget() { detachFromRenderer(); }

// Null once the box or its view is gone; callers that dereference it must have checked, as refresh
// does before it goes on.
vtkRenderer* oxaAbutmentWidget::renderer() const {
  return m_box && m_box->view() ? m_box->view()->getRenderer() : nullptr;
}

// The actors that m_placement moves. Handles, disk and tilt axis are left out because placeGrips
// and placeTiltAxis give them positions already on the slice.
std::array<vtkActor*, 5> oxaAbutmentWidget::bodyActors() const {
  return {m_segmentActor1, m_segmentActor2, m_sleeveActor, m_implantAxisActor, m_abutmentAxisActor};
}

// Ends the widget's work for good: with m_implant cleared, refresh returns at once and the mouse
// handlers run no more commands. The tilt axis is removed separately because hideGrips leaves it
// alone.
void oxaAbutmentWidget::detachFromRenderer() {
  for (vtkActor* actor : bodyActors()) removeFromRenderers(*actor);
  m_abutmentContour->hide();
  m_safetyContour->hide();
  hideGrips();
  removeFromRenderers(*m_tiltAxisActor);
  m_dragged = Grip::None;
  m_shown = {};
  m_implant = nullptr;
}

// Thommen's guides are navy: the sleeve unless the implant has a colour of its own, the cut in the
// slices always.
oxaAbutmentWidget::Colors oxaAbutmentWidget::sleeveColors(const BoxState& state) const {
  const int kit = m_implant ? m_implant->getSurgicalKitEnum() : 0;
  if (kit != oxaSurgicalKit::Thommen_Outer && kit != oxaSurgicalKit::Thommen_Inner) {
    return {state.color, state.color};
  }
  return {m_implant->mesh.isColorSet() ? state.color : kNavy, kNavy};
}

// Reads m_sizes, so the sizes must be up to date before the call. The safety cylinder is for
// slices only, and the abutment's axis needs two segments or an axis from the catalogue.
oxaAbutmentWidget::Shown oxaAbutmentWidget::wanted(const BoxState& state) const {
  if (!m_implant || !state.shown || !state.options.showImplants) return {};
  const bool volume = m_box && m_box->view() && m_box->view()->isVolumeView();
  const bool abutments = state.options.showAbutments && !state.options.edition.isFaltrumEdition();
  return {.segments = abutments && m_sizes.segments,
          .sleeve = state.options.showSleeves && m_sizes.sleeve,
          .safety = !volume && state.options.showSafetyCylinders,
          .implantAxis = state.options.showImplantAxis,
          .abutmentAxis = state.options.showImplantAxis && abutments &&
                          (m_sizes.segments || m_sizes.catalogueAxis)};
}

// The order matters: the sizes decide what is wanted, and buildBodies compares the new flags with
// the old ones in m_shown. Only then may m_shown change, and it must do so before the slice view
// is refreshed, since hasSliceContour reads it.
void oxaAbutmentWidget::refresh(const BoxState& state) {
  vtkRenderer* target = renderer();
  if (!m_implant || !target) return;
  m_sizes = readAbutmentSizes(*m_implant);
  m_pose = state.pose;
  const Shown shown = wanted(state);
  buildBodies(shown, state.options.edition.isFaltrumEdition());
  m_shown = shown;
  if (m_box->view()->isVolumeView()) {
    refreshVolumeView(state, shown);
  } else {
    refreshSliceView(state, shown);
  }
}

void oxaAbutmentWidget::buildBodies(const Shown& shown, bool faltrum) {
  // The sources keep their time stamps while the sizes stay, so nothing is built or cut anew.
  placeCylinder(*m_segment1, firstAbutmentSegment(kOwnFrame, m_sizes));
  placeCylinder(*m_segment2, secondAbutmentSegment(kOwnFrame, m_sizes));
  placeSleeve(*m_sleeve, guideSleeve(kOwnFrame, m_sizes), m_sizes.sleeveThickness);
  placeCylinder(*m_safety, safetyCylinder(kOwnFrame, m_sizes));
  placeCylinder(*m_implantAxis, implantAxisMarker(kOwnFrame, m_sizes, faltrum));
  placeCylinder(*m_abutmentAxis, abutmentAxisMarker(kOwnFrame, m_sizes));

  // Must come before sleevePort, whose choice depends on the flag that this call sets.
  if (shown.sleeve) readSleeveModel();
  vtkAlgorithmOutput* sleeve = sleevePort();
  if (m_sleeveActor->GetMapper()->GetInputConnection(0, 0) != sleeve) {
    m_sleeveActor->GetMapper()->SetInputConnection(sleeve);
  }
  // The bodies that are cut and picked as one mesh. The safety cylinder is missing because it has
  // a contour of its own.
  const auto inputs = std::to_array<std::pair<bool, vtkAlgorithmOutput*>>({
      {shown.segments, m_segment1->GetOutputPort()},
      {shown.segments, m_segment2->GetOutputPort()},
      {shown.sleeve, sleeve},
      {shown.implantAxis, m_implantAxis->GetOutputPort()},
      {shown.abutmentAxis, m_abutmentAxis->GetOutputPort()},
  });
  const auto count = std::ranges::count_if(inputs, [](const auto& input) { return input.first; });
  // The count alone would miss a swap: with the sleeve switched off and the implant's axis
  // switched on together, it stays 1. The sleeve's port is looked up as well, since it can change
  // between model and plain sleeve while every flag stays the same.
  const bool same = m_shown.segments == shown.segments && m_shown.sleeve == shown.sleeve &&
                    m_shown.implantAxis == shown.implantAxis &&
                    m_shown.abutmentAxis == shown.abutmentAxis;
  if (m_abutmentBodies->GetNumberOfInputConnections(0) != count || !same ||
      (shown.sleeve && !std::ranges::count(connectionsOf(*m_abutmentBodies), sleeve))) {
    m_abutmentBodies->RemoveAllInputConnections(0);
    for (const auto& [wanted, port] : inputs) {
      if (wanted) m_abutmentBodies->AddInputConnection(port);
    }
  }
  // A moved implant changes just this matrix for the actors; the contours and pickers are handed
  // m_pose directly.
  setMatrix(*m_placement, m_pose);
}

// The implant's own sleeve model if there is a usable one, otherwise the sleeve built from the
// sizes. The answer can change after readSleeveModel, so the port should be asked for again rather
// than kept.
vtkAlgorithmOutput* oxaAbutmentWidget::sleevePort() {
  return m_hasSleeveModel ? m_sleeveModelSource->GetOutputPort() : m_sleeve->GetOutputPort();
}

// Only when the sleeve, the kit or the implant's placement changed: the implant builds the model in
// the case's coordinates, anew at every request.
void oxaAbutmentWidget::readSleeveModel() {
  const ON_Xform placement = getObjectUserDataXform(&m_implant->mesh);
  std::string key =
      m_implant->getSleeveResourceName() + "\n" + std::to_string(m_implant->getSurgicalKitEnum());
  for (const double value : {m_sizes.sleeveDistance, m_sizes.sleeveLength,
                             m_sizes.sleeveInnerRadius, m_sizes.sleeveThickness}) {
    // Written with six decimals, so sizes of 5 and 5.0000001 give the same key and cause no
    // rebuild.
    key += "\n" + std::to_string(value);
  }
  // Row by row: i = 6 reads row 1, column 2.
  for (int i = 0; i < 16; ++i) key += " " + std::to_string(placement[i / 4][i % 4]);
  // The new key is stored before the model is built, so an implant that yields no model is not
  // asked again until something in the key changes.
  if (std::exchange(m_sleeveModelKey, key) == key) return;

  ON_Xform toOwn = placement;
  // A placement that can't be inverted offers no way back to the implant's coordinates, so the
  // model is not even requested.
  vtkPolyData* model = toOwn.Invert() ? m_implant->getSleeveDisplayMesh() : nullptr;
  // A mesh without polygons counts as no model, and sleevePort then falls back to the plain
  // sleeve.
  m_hasSleeveModel = model && model->GetNumberOfPolys() > 0;
  if (!m_hasSleeveModel) return;
  vtkNew<vtkTransform> transform;
  // Takes the placement out of the model's points. The actor and the contour apply the pose
  // themselves, and would otherwise place the sleeve twice.
  setMatrix(*transform, toOwn);
  vtkNew<vtkTransformPolyDataFilter> own;
  own->SetTransform(transform);
  own->SetInputData(model);
  own->Update();
  // A copy of our own, since the filter and its output go at the end of this function.
  m_sleeveModel->DeepCopy(own->GetOutput());
  m_sleeveModelSource->SetOutput(m_sleeveModel);
}

void oxaAbutmentWidget::refreshVolumeView(const BoxState& state, const Shown& shown) {
  vtkRenderer& target = *renderer();
  const auto [red, green, blue] = state.color;
  for (vtkActor* actor : {m_segmentActor1.Get(), m_segmentActor2.Get()}) {
    actor->GetProperty()->SetColor(red, green, blue);
    showProp(target, *actor, shown.segments);
  }
  const auto [sleeveRed, sleeveGreen, sleeveBlue] = sleeveColors(state).sleeve;
  m_sleeveActor->GetProperty()->SetColor(sleeveRed, sleeveGreen, sleeveBlue);
  showProp(target, *m_sleeveActor, shown.sleeve);
  showProp(target, *m_implantAxisActor, shown.implantAxis);
  showProp(target, *m_abutmentAxisActor, shown.abutmentAxis);
  // The grips belong to the slices, where placeGrips puts them.
  hideGrips();
}

void oxaAbutmentWidget::refreshSliceView(const BoxState& state, const Shown& shown) {
  const SliceSpace space(*m_box->view());
  if (hasBodies(shown)) {
    // GetOutput does not run the pipeline by itself; without the update the contour would be cut
    // from old bodies.
    m_abutmentBodies->Update();
    m_abutmentContour->show(space, m_abutmentBodies->GetOutput(), m_pose, state.dragged);
    const bool lit = m_lit == Grip::Sleeve;
    // Hovering over the sleeve only records m_lit, and this is where it shows: the contour turns
    // yellow and its width goes from 3 to 4.
    m_abutmentContour->setLook(lit ? kLitColor : sleeveColors(state).contour,
                               kAbutmentLineWidth + (lit ? 1 : 0));
  } else {
    m_abutmentContour->hide();
  }
  if (shown.safety) {
    m_safety->Update();
    m_safetyContour->show(space, m_safety->GetOutput(), m_pose, state.dragged);
  } else {
    m_safetyContour->hide();
  }
  // Comes after the contours, because placeTiltAxis may ask whether the abutment's contour is
  // empty. It is called even when nothing is shown, as it also takes the grips away.
  placeGrips(space, state, shown);
}

// Taken from the mapper's input, so it is whichever sleeve is drawn, model or plain. The points
// are in the implant's own coordinates, before the actor's transform.
vtkPolyData* oxaAbutmentWidget::shownSleeve() const {
  if (!m_shown.sleeve) return nullptr;
  m_sleeveActor->GetMapper()->Update();
  return vtkPolyData::SafeDownCast(m_sleeveActor->GetMapper()->GetInput());
}

// Needs no update here: the flag is set only in slice views, where refreshSliceView has brought
// the cylinder up to date.
vtkPolyData* oxaAbutmentWidget::shownSafetyCylinder() const {
  return m_shown.safety ? m_safety->GetOutput() : nullptr;
}

// The comma runs the update first and then yields the output; null when the axis is not shown.
vtkPolyData* oxaAbutmentWidget::shownImplantAxis() const {
  return m_shown.implantAxis ? (m_implantAxis->Update(), m_implantAxis->GetOutput()) : nullptr;
}

vtkPolyData* oxaAbutmentWidget::shownAbutmentAxis() const {
  return m_shown.abutmentAxis ? (m_abutmentAxis->Update(), m_abutmentAxis->GetOutput()) : nullptr;
}

vtkPolyData* oxaAbutmentWidget::abutmentContour() const { return m_abutmentContour->lines(); }
vtkPolyData* oxaAbutmentWidget::safetyContour() const { return m_safetyContour->lines(); }

// False also when bodies are shown but the slice misses them all.
bool oxaAbutmentWidget::hasSliceContour() const {
  return hasBodies(m_shown) && !m_abutmentContour->isEmpty();
}

// Tests the uncut bodies, in the implant's coordinates together with the pose, and hits only what
// the last refresh showed.
std::optional<SurfaceHit> oxaAbutmentWidget::pickBodies(const LineSegment& sight) {
  if (!hasBodies(m_shown)) return std::nullopt;
  m_abutmentBodies->Update();
  return m_picker->pick(m_abutmentBodies->GetOutput(), m_pose, sight);
}

// The end lies one direction vector from the start, whatever the marker's height: the segment
// gives the axis's place and direction, not its drawn length. It works while the axis is hidden
// too.
LineSegment oxaAbutmentWidget::getAbutmentAxis() const {
  const AxisBody axis = abutmentAxisMarker(kOwnFrame, m_sizes);
  const Point3d start = placePoint(m_pose, axis.start);
  return {start, start + placeDirection(m_pose, axis.direction)};
}

// For an implant 4 mm wide and a sleeve of inner radius 2.5 and thickness 0.5, this is max(2, 3) =
// 3. The sleeve's sizes count whether or not it is shown.
double oxaAbutmentWidget::getOuterRadius() const {
  return std::max(m_sizes.implantDiameter / 2, m_sizes.sleeveInnerRadius + m_sizes.sleeveThickness);
}

// Scheme 1 is FDI and 2 is Universal, in which the upper right central incisor is 11 and 8. Any
// other scheme gives no number, and neither do fixation pins and minis.
QString oxaAbutmentWidget::toothNumber() const {
  if (!m_implant || m_implant->isFixationPinOrMini()) return {};
  switch (m_host.widgetOptions().dentalNotationScheme) {
    case 1:
      return QString::number(m_implant->getFdiNumber());
    case 2:
      return QString::number(fdiToUniversalToothNumber(m_implant->quadrant, m_implant->position));
    default:
      return {};
  }
}

QString oxaAbutmentWidget::labelText() const {
  if (!m_implant) return {};
  if (m_implant->isPifFixationPin()) {
    return translated("FP:") + QString::number(m_host.getFixationPinNumber(*m_implant));
  }
  if (m_implant->isFaltrumFixationScrew()) {
    // 64 is the code just before "A", so number 1 gives "A" and 3 gives "C".
    return translated("Fix: ") + QChar(64 + m_host.getFixationPinNumber(*m_implant));
  }
  return toothNumber();
}
