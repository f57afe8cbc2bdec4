/*
 * Controls how the 3-D view shows the CT: as a rendered volume, as a bone surface or not at all.
 * Settings live in the case's options and attributes, and most setters store a value and then call
 * reExecutePipeline(), which brings voxels, clipping, colours and visibility in line with them.
 * The volume passes through a resampling filter that feeds both the volume mapper and the surface
 * extraction. Session hooks drop the prop before a reset and rerun the pipeline when the jaw
 * changes. The dialog is fed with snapshots from settings() and answers through signals.
 */
#include "planning/volume_view/volume_rendering.h"

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkImageResample.h>
#include <vtkPlane.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>

#include <QCoreApplication>

#include "dialogs/views/volume_view_dialog.h"
#include "planning/account_settings.h"
#include "planning/case/array_attributes.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_preset.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/picture_planes.h"
#include "planning/volume_view/volume_clipping.h"
#include "planning/volume_view/volume_commands.h"
#include "planning/window_interfaces.h"
#include "support/files/platform.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "views/view_host.h"
#include "volume/volume_data.h"

namespace {

using O = CaseOptions;

// Exists for its name, which is the translation context of the texts below.
struct Dlg_SettingsVolumeRendering {
  Q_DECLARE_TR_FUNCTIONS(Dlg_SettingsVolumeRendering)
};
using Texts = Dlg_SettingsVolumeRendering;

// Unlike the other settings, these three are attributes of the case model and not members of
// CaseOptions.
constexpr char kBackgroundKey[] = "VolumeViewColorBackground";
constexpr char kSurfaceColorKey[] = "VolumeViewColorSurface";
constexpr char kDistanceKey[] = "VolumeViewAutoClippingDist";

Point3d rgbOf(const QColor& color) { return {color.redF(), color.greenF(), color.blueF()}; }

QColor colorOf(Point3d rgb) {
  // Colours from a command or a stored case are not limited, while QColor expects fractions from 0
  // to 1. A red of 1.2 becomes 1.
  for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0, 1.0);
  return QColor::fromRgbF(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

VolumeRendering::VolumeRendering(CTarveluneDoc& doc)
    : m_doc(doc),
      m_surface(std::make_unique<BoneSurface>(doc)),
      m_pictures(std::make_unique<PicturePlanes>(doc)) {
  doc.sliceViews().subjects.volume = this;
  addVolumeCommands(doc, *this);
  m_surface->onCalculated.add([this](bool found) { surfaceCalculated(found); });
  // The outlines of the surface are drawn with the same line width as the slice lines, so they
  // have to follow it.
  doc.sliceViews().onSliceLineWidth.add([this](float) { m_surface->updateLook(); });
  connect(&doc.sliceViews().group(), &ViewGroup::volumeVisibilityRequested, this,
          [this](bool shown) { shown ? showVolume() : hideVolume(); });
  doc.ui().subscribe(Refresh::VolumeDialog, this, [this] {
    if (m_dialog) m_dialog->UpdateData(settings());
  });

  CaseSession& session = doc.session();
  // Runs while the old volume is still there, because removeVolumeProp() has to release the mapper
  // that this volume holds.
  session.beforeReset.add([this] { removeVolumeProp(); });
  session.afterJawChange.add([this] { reExecutePipeline(); });
  session.onRefreshTools.add([this] { reExecutePipeline(); });
  // The state is a copy beside the option, so it has to be set again when options have been read.
  session.afterSettingsRead.add([this] {
    m_state =
        m_doc.session().options().m_bVolumeViewIsoSurface ? BoneView::Surface : BoneView::Volume;
  });
  session.beforeSettingsWrite.add([this] {
    // Writes out the colour in use even if it is only the default, so the saved case keeps it
    // should the default ever differ.
    const Point3d background = getVolumeViewBackground();
    setCaseDoubleArrayAttribute(m_doc.session().model(), {background.data(), 3}, kBackgroundKey);
  });
  doc.loading().add(LoadStage::Account, [this] {
    if (!isVMWareRenderer()) return;
    m_doc.prompts().infoSlot(
        QCoreApplication::translate(
            "Message",
            "A VMware based graphics system has been detected. Volume rendering in the 3D view has "
            "been disabled to ensure the stability of our software. Please use the 'Show as "
            "Surface' option to visualize the radiologic data in the 3D view."),
        QCoreApplication::translate("Message", "Information message"));
  });
}

VolumeRendering::~VolumeRendering() {
  // Another object may have registered itself in the meantime; its entry is left alone.
  if (m_doc.sliceViews().subjects.volume == this) m_doc.sliceViews().subjects.volume = nullptr;
  // The dialog has the main window as its parent and would otherwise live on after this object.
  delete m_dialog.data();
}

// The volume that the 3-D view may render, or null if there is none, if it has no voxels or if it
// belongs to a picture. Callers have to expect null at any time.
oxaVolumeData* VolumeRendering::shownVolume() const {
  const oxaDocument& model = m_doc.session().model();
  // Around a picture, rendered voxels would hide it.
  oxaVolumeData* volume = hasPictureVolume(model) ? nullptr : getVolumeData(model);
  return volume && volume->getImageData() ? volume : nullptr;
}

// Builds the prop and mapper for the volume of the current case. It starts by removing the old
// ones, so it can be called again for the same case.
void VolumeRendering::setUpVolumeView() {
  removeVolumeProp();
  CaseOptions& options = m_doc.session().options();
  if (hasDummyVolume(m_doc.session().model())) options.m_nVolumeViewOpacity = 0;
  m_state = options.m_bVolumeViewIsoSurface ? BoneView::Surface : BoneView::Volume;

  const CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (oxaVolumeData* volume = shownVolume(); volume && view) {
    vtkSmartVolumeMapper* mapper = volume->getVolumeMapper();
    mapper->SetBlendModeToComposite();
    mapper->SetInteractiveUpdateRate(5);
    // The mapper hangs on the output of the resampling filter, so a new resolution reaches it
    // without another connection.
    mapper->SetInputConnection(volume->getResampleFilter()->GetOutputPort());
    m_pVolume = std::make_unique<ViewProp<vtkVolume>>(*view->getRenderer());
    (*m_pVolume)->SetMapper(mapper);
    // Finds the mapper through the prop, so the prop must already hold it.
    chooseRenderMode();
  }
  reExecutePipeline();
  // This snapshot is what resetSettings() goes back to. It is taken last, when the options have
  // been adjusted.
  m_resetPoint = settings();
}

// The surface goes too, along with any calculation under way. The prop is destroyed before the
// volume gives up the mapper that the prop refers to.
void VolumeRendering::removeVolumeProp() {
  m_surface->clear();
  m_pVolume.reset();
  if (oxaVolumeData* volume = shownVolume()) volume->releaseVolumeMapper();
}

vtkVolumeMapper* VolumeRendering::getVolumeMapper() const {
  return m_pVolume ? vtkVolumeMapper::SafeDownCast((*m_pVolume)->GetMapper()) : nullptr;
}

void VolumeRendering::chooseRenderMode() {
  auto* mapper = vtkSmartVolumeMapper::SafeDownCast(getVolumeMapper());
  if (!mapper) return;
  // Any one of these three reasons forces ray casting on the processor. Otherwise VTK chooses the
  // mode itself.
  const bool software = m_doc.account().useSoftwareRendering() || isVMWareRenderer() ||
                        !m_doc.window().settings().useGPURender;
  software ? mapper->SetRequestedRenderModeToRayCast() : mapper->SetRequestedRenderModeToDefault();
}

void VolumeRendering::setUseGPURender(bool on) {
  m_doc.window().settings().useGPURender = on;
  // Switches the mapper that is already there; the volume need not be set up again.
  chooseRenderMode();
  m_doc.ui().request(Refresh::Render3D);
}

// Brings the 3-D view in line with the options and can be called after any change. The resampling
// and the surface key keep unchanged parts from being calculated again. Without a volume only the
// background and the refresh requests take effect.
void VolumeRendering::reExecutePipeline() {
  m_doc.ui().request(Refresh::VolumeDialog | Refresh::ViewButtons | Refresh::Render3D);
  if (const CTarveluneView* view = m_doc.sliceViews().getVolumeView()) {
    view->getRenderer()->SetBackground(getVolumeViewBackground().data());
  }
  oxaVolumeData* volume = shownVolume();
  if (!m_pVolume || !volume) return;

  reducedVoxels(*volume);
  // Depends on the check above, as it uses the mapper of the prop without testing for null.
  updateClipping();
  applyBonePreset(*(*m_pVolume)->GetProperty(), m_doc.session().options(),
                  volume->getSignificantRange());
  (*m_pVolume)->SetVisibility(m_state == BoneView::Volume);
  // Every state but Surface hides the mesh, which also abandons a calculation. The mesh itself is
  // kept for a quick return.
  m_state == BoneView::Surface ? updateSurface(*volume) : m_surface->hide();
}

int VolumeRendering::maxResolution() const {
  // The adapter does not change while the program runs, and asking it is slow.
  static const auto mebibytes =
      static_cast<int>(zarn::HardwareInfoWin().getDedicatedVideoMemory() / 1024);
  oxaVolumeData* volume = shownVolume();
  // Without a volume nothing limits the resolution, so a stored value is shown unchanged.
  return volume ? volume->getViewReduction(mebibytes) : 100;
}

vtkImageData* VolumeRendering::shownVoxels() const {
  oxaVolumeData* volume = shownVolume();
  return volume && volume->getImageData() ? &reducedVoxels(*volume) : nullptr;
}

// The stage runs again only when the voxels or the factor have changed.
vtkImageData& VolumeRendering::reducedVoxels(oxaVolumeData& volume) const {
  // The lower bound of 5 keeps the factor above zero, even though the setter accepts 0.
  const int wanted = std::clamp(m_doc.session().options().m_nVolumeViewReduction, 5, 100);
  // With 80 wanted and 50 possible the factor is 0.5: 512 voxels along an axis become 256, and an
  // eighth of all voxels is left. The stored wish stays, so a volume that allows more gets more.
  const double factor = std::min(wanted, maxResolution()) / 100.0;
  vtkImageResample& stage = *volume.getResampleFilter();
  if (stage.GetInput() != volume.getImageData()) stage.SetInputData(volume.getImageData());
  for (int axis = 0; axis < 3; ++axis) stage.SetAxisMagnificationFactor(axis, factor);
  stage.Update();
  return *stage.GetOutput();
}

// The planes need a jaw to go by, and viewing mode excludes them. The option itself may stay on
// meanwhile.
bool VolumeRendering::canClip() const {
  return m_doc.session().currentJaw() != kNoJaw && m_doc.session().activeMode() != kViewingMode;
}

void VolumeRendering::updateClipping() {
  const CaseOptions& options = m_doc.session().options();
  vtkVolumeMapper& mapper = *getVolumeMapper();
  // Adding only appends, so the old planes go first. This also ends the clipping when the option
  // is off.
  mapper.RemoveAllClippingPlanes();
  if (!options.m_bVolumeViewAutoClipping || !canClip()) return;
  // VTK keeps the side into which a clipping plane's normal points, just as ClippingPlane does, so
  // the normals are passed on unchanged.
  for (const auto& [origin, normal] :
       jawClippingPlanes(m_doc, getVolumeViewAutoClippingDist(), options.m_bVolumeViewUseModel)) {
    vtkNew<vtkPlane> plane;
    plane->SetOrigin(origin.data());
    plane->SetNormal(normal.data());
    mapper.AddClippingPlane(plane);
  }
}

void VolumeRendering::updateSurface(oxaVolumeData& volume) {
  const CaseSession& session = m_doc.session();
  Box3d box = toBox(volume.GetBBox());
  if (session.options().m_bVolumeViewAutoClipping && canClip()) {
    // The extraction is limited by an upright box and not by planes, so the surface is cut by the
    // jaw's box and ignores the model scan. The lower jaw gets more room behind the spline, 20
    // instead of 10.
    box = jawBox(m_doc, box, getVolumeViewAutoClippingDist(), session.isLowerJaw() ? 20 : 10);
  }
  m_surface->calculateSurface(reducedVoxels(volume), session.options().m_nVolumeViewBoneLevel, box);
}

// Called for a calculated surface, for one read from the file and for a run without a result. The
// refresh is requested in each case, as the dialog and the buttons depend on whether a calculation
// is running.
void VolumeRendering::surfaceCalculated(bool found) {
  m_doc.ui().request(Refresh::VolumeDialog | Refresh::ViewButtons | Refresh::RenderAll);
  if (found) return;
  // An older surface would pass for the one at the level that is set now.
  showVolume();
  // The explanation is given only to someone who has the dialog open; otherwise the return to the
  // volume has to do.
  if (!isDialogVisible()) return;
  m_doc.prompts().infoSlot(
      Texts::tr("Surface") + '\n' +
      Texts::tr("a: Surface calculation was canceled by the user or b: surface could not be "
                "calculated. In case of b, please reduce the resolution and try again."));
}

void VolumeRendering::setViewState(BoneView state) {
  // Set before the option, because setOption() runs the pipeline and that reads the state.
  m_state = state;
  const bool surface = state == BoneView::Surface;
  m_doc.sliceViews().setSlicePlaneWidgetsOpacity(surface ? 0.7 : 1);
  // The option knows only surface or not. A hidden bone is therefore stored like the volume and
  // comes back as the volume when the options are read again.
  setOption(&O::m_bVolumeViewIsoSurface, surface);
}

// Changes only the visibility and leaves the state alone, so a second call with false brings back
// what was shown before.
void VolumeRendering::setHiddenForPicture(bool hidden) {
  if (m_pVolume) (*m_pVolume)->SetVisibility(!hidden && m_state == BoneView::Volume);
  if (vtkActor* surface = m_surface->getSurfaceActor())
    surface->SetVisibility(!hidden && m_state == BoneView::Surface);
}

BoneDisplay VolumeRendering::boneDisplay() const {
  const bool surface = m_state == BoneView::Surface;
  const bool viewing = m_doc.session().activeMode() == kViewingMode;
  // The number of the state is passed on as it is, so the values of the two enumerations have to
  // correspond.
  return {static_cast<BoneDisplay::State>(m_state),
          isDialogVisible(),
          {m_state == BoneView::Volume ? Texts::tr("Switch to: Hide")
                                       : Texts::tr("Switch to: Show as volume"),
           viewing ? Texts::tr("Auto clipping is not available in viewing mode!")
                   : Texts::tr("Use auto clipping"),
           Texts::tr("3D view settings")},
          surface ? m_surface->getSurfaceActor() : nullptr,
          surface && shownVolume() ? shownVolume()->getImageData() : nullptr};
}

// Stores the value and runs the whole pipeline, also when the value is the same as before.
template <class T>
void VolumeRendering::setOption(T CaseOptions::*option, T value) {
  m_doc.session().options().*option = value;
  reExecutePipeline();
}

void VolumeRendering::setVolumeViewBoneLevel(int level) {
  setOption(&O::m_nVolumeViewBoneLevel, level);
}

void VolumeRendering::setVolumeViewBoneLevelRangeMin(int level) {
  setOption(&O::m_nVolumeViewBoneLevelRangeMin, level);
}

void VolumeRendering::setVolumeViewBoneLevelRangeMax(int level) {
  setOption(&O::m_nVolumeViewBoneLevelRangeMax, level);
}

void VolumeRendering::setVolumeViewOpacity(int opacity) {
  setOption(&O::m_nVolumeViewOpacity, std::clamp(opacity, 0, 100));
}

void VolumeRendering::setVolumeReduction(int resolution) {
  // The voxels are resampled before setOption() returns, so the wait cursor covers that work.
  const CWaitCursor busy;
  setOption(&O::m_nVolumeViewReduction, std::clamp(resolution, 0, maxResolution()));
}

void VolumeRendering::setVolumeViewMips(bool on) { setOption(&O::m_bVolumeViewMips, on); }

void VolumeRendering::setVolumeViewUseModel(bool on) { setOption(&O::m_bVolumeViewUseModel, on); }

void VolumeRendering::setVolumeAutoClipping(bool on) {
  setOption(&O::m_bVolumeViewAutoClipping, on);
}

void VolumeRendering::setVolumeViewShowSurfInSliceViews(bool on) {
  m_doc.session().options().m_bVolumeViewShowSurfInSliceViews = on;
  // Only the outlines depend on this option, so the pipeline and with it the resampling are left
  // out.
  m_surface->updateLook();
}

double VolumeRendering::getVolumeViewAutoClippingDist() const {
  // A case that has never stored a distance uses 10.
  return m_doc.session().caseDouble(kDistanceKey).value_or(10);
}

void VolumeRendering::setVolumeViewAutoClippingDist(double distance) {
  // An unchanged distance is not written, so merely repeating the default does not put an
  // attribute into the case.
  if (distance == getVolumeViewAutoClippingDist()) return;
  m_doc.session().setCaseDoubleAttribute(distance, kDistanceKey);
  reExecutePipeline();
}

Point3d VolumeRendering::getVolumeViewBackground() const {
  return getCaseTriple(m_doc.session().model(), kBackgroundKey).value_or(rgbOf(kDefaultBackground));
}

Point3d VolumeRendering::getVolumeViewColorSurface() const {
  return getCaseTriple(m_doc.session().model(), kSurfaceColorKey)
      .value_or(rgbOf(kDefaultBoneColor));
}

void VolumeRendering::setVolumeViewColorBackground(const Point3d& color) {
  setCaseDoubleArrayAttribute(m_doc.session().model(), {color.data(), 3}, kBackgroundKey);
  reExecutePipeline();
}

void VolumeRendering::setVolumeViewColorSurface(const Point3d& color) {
  setCaseDoubleArrayAttribute(m_doc.session().model(), {color.data(), 3}, kSurfaceColorKey);
  // The colour belongs to the actor and its outlines, not to the mesh, so nothing is calculated
  // again.
  m_surface->updateLook();
}

// One snapshot for the dialog and for the reset point. The resolution is the one in effect: a
// stored 80 with a maximum of 50 is given as 50. Flipping is offered only while the case has no
// ID.
VolumeViewSettings VolumeRendering::settings() const {
  const CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  return {
      .view = m_state,
      .boneLevel = options.m_nVolumeViewBoneLevel,
      .lowestBoneLevel = options.m_nVolumeViewBoneLevelRangeMin,
      .highestBoneLevel = options.m_nVolumeViewBoneLevelRangeMax,
      .opacity = options.m_nVolumeViewOpacity,
      .resolution = std::min(options.m_nVolumeViewReduction, maxResolution()),
      .maxResolution = maxResolution(),
      .hardSurface = options.m_bVolumeViewMips,
      .canClip = canClip(),
      .autoClipping = options.m_bVolumeViewAutoClipping,
      .clippingDistance = getVolumeViewAutoClippingDist(),
      .hasModel = hasJawModel(session),
      .useModel = options.m_bVolumeViewUseModel,
      .calculating = m_surface->isCalculating(),
      .hasSurface = m_surface->getSurfaceActor() != nullptr,
      .surfaceInSlices = options.m_bVolumeViewShowSurfInSliceViews,
      .surfaceColor = colorOf(getVolumeViewColorSurface()),
      .background = colorOf(getVolumeViewBackground()),
      .canFlip = session.getCaseID().isEmpty(),
  };
}

void VolumeRendering::resetSettings() {
  // Comes first, so that the settings compared with the reset point are those after the return to
  // the volume.
  showVolume();
  sendVolumeViewSettings(m_doc, settings(), m_resetPoint);
}

// Creates the dialog on first use and fills it at once; later calls return the same one.
DlgVolumeView& VolumeRendering::getVolumeViewDialog() {
  if (!m_dialog) {
    m_dialog = new DlgVolumeView(m_doc, m_doc.window().widget());
    connect(m_dialog, &DlgVolumeView::viewChosen, this, &VolumeRendering::setViewState);
    connect(m_dialog, &DlgVolumeView::resetClicked, this, &VolumeRendering::resetSettings);
    connect(m_dialog, &DlgVolumeView::flipClicked, this, &VolumeRendering::handleInvertZ);
    // The buttons show whether the dialog is open, so they have to be refreshed when it closes.
    connect(m_dialog, &QDialog::finished, this,
            [this] { m_doc.ui().request(Refresh::ViewButtons); });
    m_dialog->UpdateData(settings());
  }
  return *m_dialog;
}

void VolumeRendering::toggleVolumeViewDialog() {
  DlgVolumeView& dialog = getVolumeViewDialog();
  if (dialog.isVisible()) return dialog.hide();
  // The settings may have changed while the dialog was hidden, so it is filled before it appears.
  dialog.UpdateData(settings());
  dialog.moveBesideHelpWindow();
  dialog.show();
}

bool VolumeRendering::isDialogVisible() const { return m_dialog && m_dialog->isVisible(); }

// Reverses the order of the slices in the volume itself, after a confirmation. It changes the case
// data and not just the view, so the case is marked as modified.
void VolumeRendering::handleInvertZ() {
  oxaVolumeData* volume = shownVolume();
  if (!volume) return;
  const PromptAnswer answer = m_doc.prompts().show(
      {.text = QCoreApplication::translate(
           "ToolBar",
           "This function will reorder the images in inverted order in Z (cranial-caudal), and as "
           "a side effect exchange (mirror) left and right patient side. Are you sure you want to "
           "perform this action?"),
       .title = m_doc.account().edition.isTravexEdition() ? "Haldo implant planning"
                                                          : "Tarvelune implant planning",
       .icon = QMessageBox::Critical,
       .buttons = QMessageBox::Yes | QMessageBox::No,
       .defaultButton = QMessageBox::Yes});
  if (answer.button != QMessageBox::Yes) return;

  try {
    const CWaitCursor busy;
    volume->invertZ();
    m_doc.session().SetModifiedFlag(true);
    // The prop and the surface are renewed from the flipped voxels first; then the slice planes
    // are centred and rebuilt, and the views are reset last.
    reExecutePipeline();
    m_doc.sliceViews().recentreSlicePlanesOnVolume();
    m_doc.sliceViews().rebuildSlicePlaneWidgets();
    m_doc.executeCommand(oxaGuiCommand::ResetViews);
  } catch (const std::bad_alloc&) {
    m_doc.prompts().infoSlot("flipping encountered problems", "not enough memory/dicom too large?");
  }
}
