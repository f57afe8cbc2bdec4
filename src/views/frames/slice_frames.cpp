/*
 * Builds the frames of the three slice views on a common frame class, each with its own view type,
 * style and maximize command. The coronal frame adds a button for the panorama, the axial frame a
 * lock button, a spline button and a push button that leads to implant insertion, and the sagittal
 * frame a context menu. The viewed case decides which corner buttons are visible, while an option
 * of the frame sets the panorama and spline icons. Changes to the push button are followed by a
 * new placing of the panels.
 */
#include "views/frames/slice_frames.h"

#include <QCoreApplication>
#include <QMenu>

#include "controls/picture_button.h"
#include "support/prompts/user_prompts.h"
#include "views/render_widget.h"
#include "views/view_host.h"

namespace {

/// Surface extraction and the design on scans alone have no arch, and its own step is editing it.
bool offersPanorama(const ViewedCase& viewed) {
  return viewed.processType != 5 && viewed.processType != 6 &&
         viewed.activeCommand != oxaGuiCommand::Occlusion;
}

}  // namespace

vtkView_2::vtkView_2(ViewGroup& group, QWidget* parent)
    : ViewFrame(group,
                {ViewType::Coronal, "vtk_frame_2",
                 "border: 2px solid #33a7c2; background-color:#000000; color: #0000ff;", 29, 18, 6,
                 "VTK-BlueSlice", oxaGuiCommand::MaximizeBlueSlice},
                parent),
      m_panoramaButton(new vtkButton(this, ":/images/radioBox/ButtonCoronalOn.png",
                                     ":/images/radioBox/ButtonCoronalOff.png")) {
  connect(m_panoramaButton, &vtkButton::clicked, this, &vtkView_2::btnPanoramaViewClicked);
}

void vtkView_2::placeButtons() { placeBottomRight(*m_panoramaButton, rect()); }

std::vector<const QWidget*> vtkView_2::cornerButtons() const { return {m_panoramaButton}; }

// The button needs a process with a panorama and either a real volume or an `openMode` other than
// 0. A dummy volume in mode 0 hides it, the same volume in mode 1 does not. The tool tip is
// renewed even while the button is hidden.
void vtkView_2::updatePanoramaButton(bool wanted) {
  const ViewedCase viewed = group().host().viewedCase();
  const bool hasRealVolume = viewed.hasVolume && !viewed.hasDummyVolume;
  m_panoramaButton->setVisible(wanted && offersPanorama(viewed) &&
                               (hasRealVolume || viewed.openMode != 0));
  updatePanoramaToolTip(oxaGuiCommand::SetOPGView);
}

// The result tells whether the command was the one this tool tip belongs to; for another command
// the tool tip stays as it is.
bool vtkView_2::updatePanoramaToolTip(oxaGuiCommand command) {
  if (command != oxaGuiCommand::SetOPGView) return false;
  m_panoramaButton->setToolTip(
      isPanorama() ? QCoreApplication::translate("VTK-OPGView", "Switch to linear slice view")
                   : QCoreApplication::translate("VTK-OPGView", "Switch to panorama view"));
  return true;
}

// Follows the same option as the spline button of the axial frame, so a change of it concerns both
// icons.
void vtkView_2::updatePanoramaButtonIcon() {
  m_panoramaButton->updateIcon(options().showOcclusionSpline);
}

QRect vtkView_2::getButtonGeometry() const { return m_panoramaButton->geometry(); }

// The push button is a child of the render widget, while the two corner buttons are given the
// frame itself.
vtkView_3::vtkView_3(ViewGroup& group, QWidget* parent)
    : ViewFrame(group,
                {ViewType::Axial, "vtk_frame_3",
                 "border: 2px solid #71ab57; background-color:#000000; color: #00ff00;", 29, 15, 6,
                 "VTK-GreenSlice", oxaGuiCommand::MaximizeGreenSlice},
                parent),
      m_lockButton(new vtkButton(this, ":/images/vtk_buttons/vtk_3a.png",
                                 ":/images/vtk_buttons/vtk_3b.png")),
      m_splineButton(new vtkButton(this, ":/images/radioBox/ButtonEditSplineOff.png",
                                   ":/images/radioBox/ButtonEditSplineOn.png")),
      m_insertImplantsButton(new QPushButton(getRenderWidget())) {
  m_lockButton->installEventFilter(this);
  m_lockButton->hide();
  connect(m_splineButton, &vtkButton::clicked, this, &vtkView_3::btnSplineModificationClicked);

  m_insertImplantsButton->setObjectName("switchToInsertImplantDlgPushButton_");
  // The selector is the object name set above; under a different name the button would lose this
  // style.
  m_insertImplantsButton->setStyleSheet(
      "#switchToInsertImplantDlgPushButton_ { border: 3px solid white; padding: 0 6px; "
      "background-color : #d5d4c2; color : #4f4d4e;}");
  m_insertImplantsButton->setMinimumHeight(25);
  m_insertImplantsButton->hide();
  connect(m_insertImplantsButton, &QPushButton::clicked, this,
          &vtkView_3::on_switchToInsertImplantDlg_clicked);
  // Named with its class because a virtual call in a constructor does not reach a derived
  // override. It gives the push button its first text, size and place.
  vtkView_3::retranslate();
}

void vtkView_3::retranslate() {
  ViewFrame::retranslate();
  m_insertImplantsButton->setText(QCoreApplication::translate(
      "InsertImplantsDlg", "Switch to the selection in the Teeth List View"));
  // The size must follow the new text before the panels are placed.
  m_insertImplantsButton->adjustSize();
  placePanels();
}

void vtkView_3::placeButtons() {
  placeBottomRight(*m_lockButton, rect());
  // The spline button goes to the left of the lock button, so the lock button must have its place
  // first: its x becomes the right edge of the remaining area.
  QRect beside = rect();
  beside.setRight(m_lockButton->x());
  placeBottomRight(*m_splineButton, beside);
}

std::vector<const QWidget*> vtkView_3::cornerButtons() const {
  return {m_lockButton, m_splineButton};
}

bool vtkView_3::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_lockButton) return ViewFrame::eventFilter(watched, event);
  if (event->type() == QEvent::Enter) emit lockButtonEntered(m_lockButton);
  // Enter and Leave end here and do not reach the lock button; its other events pass through.
  return event->type() == QEvent::Enter || event->type() == QEvent::Leave;
}

// Unlike the panorama button, both buttons are hidden in `openMode` 0 whatever the volume. The
// spline button also needs a process with a panorama and a panorama view to be found.
void vtkView_3::updateSplineButtons(bool wanted) {
  const ViewedCase viewed = group().host().viewedCase();
  const bool allowed = wanted && viewed.openMode != 0;
  m_lockButton->setVisible(allowed);
  m_lockButton->updateIcon(isFrozen());
  m_splineButton->setVisible(allowed && offersPanorama(viewed) && otherView(ViewType::Panorama));
  updateSplineToolTip(oxaGuiCommand::OPGEditSpline);
}

bool vtkView_3::updateSplineToolTip(oxaGuiCommand command) {
  if (command != oxaGuiCommand::OPGEditSpline) return false;
  m_splineButton->setToolTip(
      isSplineEditingShown()
          ? QCoreApplication::translate("VTK-OPGView", "Click to disable spline modification")
          : QCoreApplication::translate(
                "VTK-OPGView", "Click to enable spline modification in the green slice view"));
  return true;
}

// When the option changes, this must run before `updateSplineToolTip`, which reads the state back
// from the button's icon.
void vtkView_3::updateSplineButtonIcon() {
  m_splineButton->updateIcon(options().showOcclusionSpline);
}

bool vtkView_3::isSplineEditingShown() const { return m_splineButton->isAlternateIcon(); }

QRect vtkView_3::getButtonGeometry() const { return m_lockButton->geometry(); }

void vtkView_3::setInsertImplantsButtonVisible(bool visible) {
  m_insertImplantsButton->setVisible(visible);
  placePanels();
}

// Shows the push button if the option asks for it, but does not hide it otherwise.
void vtkView_3::switchToAxialView() {
  if (options().useImplantInsertDialog) m_insertImplantsButton->show();
  placePanels();
}

// Receivers connected directly to the first signal run while the button is still shown; by the
// second signal it is hidden and the panels are placed anew.
void vtkView_3::on_switchToInsertImplantDlg_clicked() {
  emit group().insertImplantsStepRequested();
  m_insertImplantsButton->hide();
  placePanels();
  emit switchToInsertImplantDialog();
}

vtkView_4::vtkView_4(ViewGroup& group, QWidget* parent)
    : ViewFrame(group,
                {ViewType::Sagittal, "vtk_frame_4",
                 "border: 2px solid #f15b40; background-color:#000000;", 29, 15, 6, "VTK-RedSlice",
                 oxaGuiCommand::MaximizeRedSlice},
                parent) {}

// `exec` blocks until the menu closes, so the menu can live on the stack. `pos` is in the frame's
// own coordinates and is mapped to the screen.
void vtkView_4::ctxMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.setStyleSheet("background-color: white; margin: 2px");
  menu.addAction(QCoreApplication::translate("VTK-NerveWidget", "Insert nerve marker point."), this,
                 &vtkView_4::insertNervePoint);
  menu.exec(mapToGlobal(pos));
}

void vtkView_4::insertNervePoint() {
  group().prompts().infoSlot(
      QCoreApplication::translate("VTK-RedSlice", "Insert nerve marker point"),
      QCoreApplication::translate("VTK-RedSlice", "Nerve Marker Point"), true);
}
