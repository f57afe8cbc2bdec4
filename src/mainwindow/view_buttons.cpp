/*
 * Ties the buttons inside the views to document commands and keeps their icons up to date. Clicks
 * and the slice lock box send commands, while icons are redrawn separately, whenever
 * `Refresh::ViewButtons` comes round. The object is a child of the grid, so it does not outlive
 * the views it refers to.
 */
#include "mainwindow/view_buttons.h"

#include "controls/popup_boxes.h"
#include "mainwindow/view_grid.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "support/gui/waiting.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"

using enum oxaGuiCommand;

namespace {

// The state of `SetOPGView` that also aligns the slices and widens the view.
constexpr int kPanoramaWithSetUp = 1;

}  // namespace

ViewButtons::ViewButtons(CTarveluneDoc& doc, ViewGrid& grid)
    : QObject(&grid), m_doc(doc), m_grid(grid) {
  connect(&grid.coronalView(), &vtkView_2::btnPanoramaViewClicked, this,
          &ViewButtons::panoramaButtonClicked);
  connect(&grid.axialView(), &vtkView_3::btnSplineModificationClicked, this,
          &ViewButtons::panoramaSplineButtonClicked);
  connectSliceLockBox();
  doc.ui().subscribe(Refresh::ViewButtons, this, [this] { updateViewsForState(); });
}

void ViewButtons::connectSliceLockBox() {
  // Both boxes belong to the grid's parent, not to a view, and start hidden; `placeSliceLockBox`
  // gets them when the pointer enters the lock button.
  auto* box = new radioBox(m_grid.parentWidget(), ":/images/radioBox/radioBox_vtk3.png");
  box->hide();
  auto* elementBox = new elementsControlBox(m_grid.parentWidget());
  elementBox->hide();
  connect(&m_grid.axialView(), &vtkView_3::lockButtonEntered, this,
          [box, elementBox](QWidget* button) { placeSliceLockBox(*box, *button, *elementBox); });
  connect(box, &radioBox::radioBtn1_clicked, this,
          [this] { m_doc.executeCommand(FreezeAxialView, kCommandOff); });
  connect(box, &radioBox::radioBtn2_clicked, this,
          [this] { m_doc.executeCommand(FreezeAxialView, kCommandOn); });
}

void ViewButtons::updateViewsForState() {
  vtkView_1& volume = m_grid.volumeView();
  volume.showButtonsBar();
  for (const auto command : {VRShortCut1, VRShortCut2, VRBoneLevel, VRAutoClipping, VRSettings}) {
    volume.updateButtonIconsForCommand(command);
    volume.updateButtonToolTips(command);
  }
  // Availability is asked of the command router at each refresh, so a button follows commands that
  // come and go.
  m_grid.coronalView().updatePanoramaButton(m_doc.commands().has(SetOPGView));
  m_grid.coronalView().updatePanoramaButtonIcon();
  m_grid.axialView().updateSplineButtons(m_doc.commands().has(FreezeAxialView));
  m_grid.axialView().updateSplineButtonIcon();
}

void ViewButtons::panoramaButtonClicked() {
  const CWaitCursor wait;
  // Read before any command runs, since the commands below may change it.
  const bool leaving = m_grid.coronalView().isPanorama();
  // Spline editing is switched off first, while the panorama it belongs to is still shown.
  if (leaving) m_doc.runGuiCommand(OPGEditSpline, kCommandOff);
  m_doc.runGuiCommand(SetOPGView, leaving ? kCommandOff : kPanoramaWithSetUp);
}

void ViewButtons::panoramaSplineButtonClicked() {
  const CWaitCursor wait;
  m_doc.runGuiCommand(OPGEditSpline,
                      m_grid.axialView().isSplineEditingShown() ? kCommandOff : kCommandOn);
}
