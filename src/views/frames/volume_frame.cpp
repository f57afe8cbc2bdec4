#include "views/frames/volume_frame.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkLightKit.h>
#include <vtkPiecewiseFunction.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkVolume.h>
#include <vtkVolumePicker.h>
#include <vtkVolumeProperty.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "anatomy/jaw_split.h"
#include "controls/volume_buttons_bar.h"
#include "kernel/base/log.h"
#include "support/commands/command_sink.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/window_settings.h"
#include "views/render_widget.h"
#include "views/view_host.h"
#include "widgets/camera/arcball_style.h"
#include "widgets/viewport.h"

namespace {

QString translate(const char* text) { return QCoreApplication::translate("VTK-VolumeView", text); }

/// Notes the driver's names in the settings. True when it can peel, which takes OpenGL 3.2.
bool probeGraphicsDriver() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return false;

  for (const auto& [key, name] : {std::pair{"GL_VENDOR", GL_VENDOR},
                                  {"GL_RENDERER", GL_RENDERER},
                                  {"GL_VERSION", GL_VERSION}}) {
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(name));
    if (text) writeSettingText(kWindowSettingsGroup, key, QString::fromLatin1(text));
  }
  context.doneCurrent();
  return !context.isOpenGLES() && context.format().version() >= qMakePair(3, 2);
}

/// Where a line of sight that meets the bone's surface at `reach` reaches the bone level first,
/// walking the CT from where the line enters the region that the surface spans: on the CT's cut
/// end where the line enters through it. None where the CT shows no bone in front.
std::optional<LevelHit> cutEndInSight(vtkImageData& ct, vtkActor& surface, const Point3d& nearest,
                                      const Vec3d& along, double reach, int level) {
  const double* bounds = surface.GetBounds();
  double enter = 0, leave = reach;
  for (int axis = 0; axis < 3; ++axis) {
    const double low = bounds[2 * axis], high = bounds[2 * axis + 1];
    if (std::abs(along[axis]) < 1e-12) {
      if (nearest[axis] < low || nearest[axis] > high) return std::nullopt;
      continue;
    }
    const double first = (low - nearest[axis]) / along[axis];
    const double second = (high - nearest[axis]) / along[axis];
    enter = std::max(enter, std::min(first, second));
    leave = std::min(leave, std::max(first, second));
  }
  if (enter > leave) return std::nullopt;
  // The surface lies within about a voxel of where the CT crosses the level.
  double spacing[3];
  ct.GetSpacing(spacing);
  const double slack = std::max({spacing[0], spacing[1], spacing[2]});
  return firstReaching(ct, nearest + along * enter, along, level, leave - enter + slack);
}

}  // namespace

vtkView_1::vtkView_1(ViewGroup& group, QWidget* parent)
    : ViewFrame(group,
                {ViewType::Volume, "vtk_frame_1",
                 "border: 2px solid #999999; background-color:#6191e6; color: #444444;", 65, 18, 4,
                 "VTK-VolumeView", oxaGuiCommand::MaximizeVolumeView},
                parent) {
  showCrashLocation(group.prompts(), "vtkView_1:alpha");
  getRenderer()->SetBackground(kSceneBackground.data());
  showCrashLocation(group.prompts(), "vtkView_1:5da");
  setUpDepthPeeling();
  showCrashLocation(group.prompts(), "vtkView_1:8");
  installCameraStyle();
  m_cameraPreset = cameraPresetInSight();
  m_cameraObserver = getRenderer()->GetActiveCamera()->AddObserver(
      vtkCommand::ModifiedEvent, this, &vtkView_1::followCameraDirection);
  showCrashLocation(group.prompts(), "vtkView_1:12");
  createButtonsBar();
  showCrashLocation(group.prompts(), "vtkView_1:omega");
}

vtkView_1::~vtkView_1() { getRenderer()->GetActiveCamera()->RemoveObserver(m_cameraObserver); }

void vtkView_1::setUpDepthPeeling() {
  m_depthPeeling = probeGraphicsDriver();
  if (!m_depthPeeling) return;
  getRenderWindow()->SetAlphaBitPlanes(1);
  getRenderer()->SetUseDepthPeeling(1);
  // Translucent scans lie inside the CT: without this the volume covers them.
  getRenderer()->SetUseDepthPeelingForVolumes(true);
  getRenderer()->SetMaximumNumberOfPeels(6);
  getRenderer()->SetOcclusionRatio(0.1);
}

void vtkView_1::installCameraStyle() {
  vtkNew<oxaInteractorStyleArcballCamera> style;
  style->isZoomInverted = [this] { return options().invertZoom; };
  style->cameraMoved = [this](bool dragging) { emit group().cameraMoved(this, dragging); };
  style->renderRequested = [this] { group().requestRender(*this); };
  getInteractor()->SetInteractorStyle(style);
  style->SetDefaultRenderer(getRenderer());
  style->SetCurrentRenderer(getRenderer());
  getRenderer()->GetActiveCamera()->ParallelProjectionOn();
  style->applyRotation();
}

vtkActor* vtkView_1::getVolumePointActor() const { return m_volumePointActor; }

bool vtkView_1::pickOnVolume(int x, int y) {
  vtkVolume* volume = findVolumeProp();
  if (volume && !volume->GetVisibility()) volume = nullptr;
  const BoneDisplay bone = volume ? BoneDisplay{} : group().host().boneDisplay();
  vtkProp* shown = volume;
  if (!shown) shown = bone.surfaceActor;
  if (!shown) return false;

  // A scan in front of the bone would give its own point for one of the bone.
  vtkNew<vtkVolumePicker> picker;
  picker->PickFromListOn();
  picker->AddPickList(shown);
  picker->PickClippingPlanesOff();
  picker->PickCroppingPlanesOff();
  picker->SetTolerance(0.001);
  if (volume) {
    picker->SetVolumeOpacityIsovalue(
        volume->GetProperty()->GetScalarOpacity(0)->GetValue(options().boneLevel));
  }
  if (!picker->Pick(x, y, 0, getRenderer())) {
    if (!volume) logfile::diagnostics() << "no global hit at: " << x << ' ' << y << '\n';
    return volume != nullptr;
  }
  CPointOnMesh::Vec position, normal;
  picker->GetPickPosition(position.data());
  picker->GetPickNormal(normal.data());
  if (!volume) {
    const Point3d nearest = displayToWorld(*getRenderer(), {double(x), double(y), 0});
    const Vec3d along =
        (displayToWorld(*getRenderer(), {double(x), double(y), 1}) - nearest).normalized();
    // The surface ends open where the CT or its region ends: a line of sight through such an
    // opening meets the surface far behind where the user sees the bone's cut end. From inside,
    // mostly; but a line that runs down a leaning crown beside its pulp grazes the pulp's wall,
    // which the smoothed surface crosses to and fro, and the first face met may face either way.
    // Where the line enters the bone, the CT tells.
    const auto cut = bone.voxels ? cutEndInSight(*bone.voxels, *bone.surfaceActor, nearest, along,
                                                 distanceBetween(nearest, Point3d(position.data())),
                                                 options().boneLevel)
                                 : std::nullopt;
    if (dot(Vec3d(normal.data()), along) > 0 || (cut && cut->atStart)) {
      if (!cut) {
        logfile::diagnostics() << "no bone in sight at: " << x << ' ' << y << '\n';
        return false;
      }
      position = {cut->point[0], cut->point[1], cut->point[2]};
      normal = {cut->normal[0], cut->normal[1], cut->normal[2]};
    }
  }
  // Whoever keeps the point asks for the render that shows its marker.
  emit doVolumePicked(CPointOnMesh(&position, &normal, m_volumePointActor, nullptr));
  return volume != nullptr;
}

bool vtkView_1::handleBackspaceKey() {
  // Whoever keeps the points picked on the volume asks for the render when one went.
  emit group().markerRemovalRequested(m_volumePointActor);
  return false;
}

void vtkView_1::setCameraAboveBitePlane() {
  const auto origin = group().host().bitePlaneOrigin();
  if (!origin) return;
  const double side = group().host().viewedCase().lowerJaw ? 1 : -1;
  vtkCamera* camera = getRenderer()->GetActiveCamera();
  camera->SetFocalPoint(origin->data());
  camera->SetPosition((*origin + Vec3d(0, 0, 300 * side)).data());
  camera->SetViewUp(0, side, 0);
  resetCamera(false);
  getArcballStyle()->setFromCamera(camera);
}

void vtkView_1::toggleLights() {
  m_lightsOn = !m_lightsOn;
  double azimuth = 30;
  for (vtkLightKit* kit : m_lightKits) {
    kit->SetKeyLightAngle(60, std::exchange(azimuth, -azimuth));
    kit->SetKeyLightWarmth(0.6);
    kit->SetKeyLightIntensity(0.4);
    kit->SetHeadLightWarmth(0.6);
    m_lightsOn ? kit->AddLightsToRenderer(getRenderer())
               : kit->RemoveLightsFromRenderer(getRenderer());
  }
  group().requestRender(*this);
}

void vtkView_1::createButtonsBar() {
  if (m_bar) m_bar->deleteLater();
  m_bar = new VolumeViewButtonsBar(group().commands(), this);
  for (const auto& [button, slot] :
       {std::pair{m_bar->increaseBoneLevelButton(), &vtkView_1::increaseBoneLevelButtonClicked},
        {m_bar->reduceBoneLevelButton(), &vtkView_1::reduceBoneLevelButtonClicked},
        {m_bar->hideDICOMButton(), &vtkView_1::hideDICOMButtonClicked},
        {m_bar->autoClippingButton(), &vtkView_1::autoClippingButtonClicked},
        {m_bar->viewSettingsButton(), &vtkView_1::viewSettingsButtonClicked}}) {
    connect(button, &QToolButton::clicked, this, slot);
  }
  // Opened or folded, the panels beside it end anew.
  connect(m_bar, &VolumeViewButtonsBar::foldToggled, this, [this] { placePanels(); });
  m_bar->showViewDirection(m_cameraPreset);
  m_bar->show();
  placeButtons();
}

void vtkView_1::showCameraPreset(int preset) {
  m_cameraPreset = preset;
  if (m_bar) m_bar->showViewDirection(preset);
}

// Every turn ends in a change of the camera: the matching's look at the teeth, its giving the view
// back, a step's own look, a drag, a remote partner's.
void vtkView_1::followCameraDirection() {
  if (const int preset = cameraPresetInSight(); preset != m_cameraPreset) showCameraPreset(preset);
}

// Across a view lower than a few of its heights the bar would hide the picture's lower half: it
// folds there, and keeps the view wide enough to open.
void vtkView_1::placeButtons() {
  constexpr int kBarsInALowView = 4;
  m_bar->setFoldable(height() < kBarsInALowView * m_bar->sizeHint().height());
  m_bar->adjustSize();
  placeBottomRight(*m_bar, rect().adjusted(0, 0, -1, -3));
  fitMinimumToButtons();
}

int vtkView_1::reachFromRight(const QWidget& button) const {
  const int reach = ViewFrame::reachFromRight(button);
  return &button == m_bar ? reach + m_bar->unfoldedWidth() - m_bar->width() : reach;
}

std::vector<const QWidget*> vtkView_1::cornerButtons() const {
  if (!m_bar) return {};
  return {m_bar};
}

void vtkView_1::showButtonsBar() {
  const ViewedCase viewed = group().host().viewedCase();
  m_bar->updateForState(viewed.editState != 0, viewed.hasPrentixData);
  m_bar->show();
  placeButtons();
}

void vtkView_1::renderWithButtonsBar() {
  renderView();
  m_bar->update();
}

void vtkView_1::retranslate() {
  ViewFrame::retranslate();
  m_bar->retranslateViewTypes();
}

void vtkView_1::increaseBoneLevelButtonClicked() {
  group().commands().executeCommand(oxaGuiCommand::VRBoneLevel,
                                    options().boneLevel + options().boneLevelStep);
}

void vtkView_1::reduceBoneLevelButtonClicked() {
  group().commands().executeCommand(oxaGuiCommand::VRBoneLevel,
                                    options().boneLevel - options().boneLevelStep);
}

void vtkView_1::hideDICOMButtonClicked() {
  const BoneDisplay::State state = group().host().boneDisplay().state;
  if (state == BoneDisplay::kUnknown) return;
  emit group().volumeVisibilityRequested(state != BoneDisplay::kVolume);
  updateButtonIcon(VolumeViewButtonsBar::kBoneIcon);
}

void vtkView_1::autoClippingButtonClicked() {
  group().commands().runGuiCommand(oxaGuiCommand::VRAutoClipping);
}

void vtkView_1::viewSettingsButtonClicked() {
  group().commands().runGuiCommand(oxaGuiCommand::VRSettings);
}

bool vtkView_1::updateButtonIcon(int type) {
  using Bar = VolumeViewButtonsBar;
  if (type == Bar::kClippingIcon) return m_bar->setViewBarButtonIcon(type, options().autoClipping);
  const BoneDisplay bone = group().host().boneDisplay();
  if (type == Bar::kSettingsIcon) return m_bar->setViewBarButtonIcon(type, bone.settingsVisible);
  if (type < 1 || type > 3) return false;
  return m_bar->setViewBarButtonIcon(Bar::kBoneIcon, std::max(bone.state, BoneDisplay::kVolume));
}

bool vtkView_1::updateButtonIconsForCommand(oxaGuiCommand command) {
  using enum oxaGuiCommand;
  constexpr std::array kByType{VRShortCut1, VRShortCut2, VRShortCut3, VRAutoClipping, VRSettings};
  const auto found = std::ranges::find(kByType, command);
  return found != kByType.end() && updateButtonIcon(static_cast<int>(found - kByType.begin()) + 1);
}

bool vtkView_1::updateButtonToolTips(oxaGuiCommand command) {
  const auto takeToolTip = [this](int button) {
    const QString text = group().host().boneDisplay().toolTips[button - 1];
    return m_bar->setButtonToolTip(
        button, text.isEmpty()
                    ? translate(QT_TRANSLATE_NOOP("VTK-VolumeView", "No tooltip available"))
                    : text);
  };
  if (command == oxaGuiCommand::VRShortCut1) return takeToolTip(1);
  if (command == oxaGuiCommand::VRShortCut2) return takeToolTip(2) && takeToolTip(3);
  if (command == oxaGuiCommand::VRShortCut3) return takeToolTip(3);
  if (command != oxaGuiCommand::VRBoneLevel) return false;

  const QString sum = QString("%1 %3 %2").arg(options().boneLevel).arg(options().boneLevelStep);
  m_bar->setReduceBoneLevelToolTip(
      translate(QT_TRANSLATE_NOOP("VTK-VolumeView", "Reduce bone level to: ")) + sum.arg('-'));
  m_bar->setIncreaseBoneLevelToolTip(
      translate(QT_TRANSLATE_NOOP("VTK-VolumeView", "Increase bone level to: ")) + sum.arg('+'));
  return true;
}

void vtkView_1::closeEvent(QCloseEvent* event) {
  if (isInGroup()) {
    group().prompts().infoSlot(
        translate(QT_TRANSLATE_NOOP("VTK-VolumeView", "Error: View was closed")), {}, true);
  }
  event->accept();
}
