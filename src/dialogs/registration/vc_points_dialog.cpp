/*
 * Turns the clicks in the point dialog into commands for its host and shows what the present mode
 * allows. The mode selects a row of one table with the texts, the least number of points and the
 * commands; updateForMode builds the display from that row, the picked points and the current
 * point list. showForMode opens the groups the mode starts with and loads the numbers kept in the
 * case, and closeDialog clears the picks and reports the end of the mode. Changes to the colour
 * range are stored through the host and recolour the distances at once. The host may be null, and
 * the methods then skip what needs it.
 */
#include "dialogs/registration/vc_points_dialog.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSpacerItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "casefile/objects/points.h"
#include "controls/dialog_placement.h"
#include "dialogs/registration/vc_points_host.h"
#include "kernel/base/log.h"
#include "support/prompts/user_prompts.h"
#include "ui_vc_points_dialog.h"

namespace {

using enum oxaGuiCommand;

QString vcText(const char* text) { return QCoreApplication::translate("Dlg_VCPoints", text); }

// What a mode shows and sends.
struct ModeRow {
  // Both texts are stored untranslated: QT_TRANSLATE_NOOP only marks them for translation, and
  // vcText translates them when they are shown.
  const char* actionText;
  const char* title;
  // With fewer picks than this, updateForMode keeps the action, save and delete buttons off.
  int minimumPoints;
  // clickAction sends these in order; an entry of NoGuiCommand sends nothing.
  std::array<oxaGuiCommand, 1> action;
  oxaGuiCommand clear;
  oxaGuiCommand undo;
  // NoGuiCommand marks a mode without an automatic fit, for which clickTryAutoFit shows a message.
  oxaGuiCommand autoFit;
};

// Gives null for a mode that has no row, so callers must test the result. The table is built at
// the first call and lives as long as the program, which keeps the returned pointer valid.
const ModeRow* rowOf(int mode) {
  static const std::map<oxaGuiCommand, ModeRow> rows = {
      {VCSurfacesFitRough,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Rough Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Surface Rough Fit"),
        6,
        {VCSurfacesFitRoughDoFit},
        VCSurfacesFitRoughClearSelection,
        VCSurfacesFitRoughUndoSelPoint,
        NoGuiCommand}},
      {VCSurfacesFitFine,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Fine Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Surface Fine Fit"),
        3,
        {VCSurfacesFitFineDoFit},
        VCSurfacesFitFineClearSelection,
        VCSurfacesFitFineUndoSelPoint,
        NoGuiCommand}},
      {VCAnalyseDefineRegion,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Analyse"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Analyse Region"),
        3,
        {VCAnalyseDefineRegionDoAnalyse},
        VCAnalyseDefineRegionClearSelection,
        VCAnalyseDefineRegionUndoSelPoint,
        NoGuiCommand}},
      {PRWaxupFit,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Fine Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Wax up Fine Fit"),
        3,
        {PRWaxupFitDoFit},
        PRWaxupFitClearSelection,
        PRWaxupFitUndoSelPoint,
        PRWaxupFitDoFit}},
      {PRTemplateFit,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Fine Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Template Fine Fit"),
        3,
        {PRTemplateFitDoFit},
        PRTemplateFitClearSelection,
        PRTemplateFitUndoSelPoint,
        PRTemplateFitDoFit}},
      {PRCommonFit,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Fine Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Common Fine Fit"),
        3,
        {PRCommonFitDoFit},
        PRCommonFitClearSelection,
        PRCommonFitUndoSelPoint,
        PRCommonFitDoFit}},
      // The plus button's fits run from the main window; the dialog only collects their points.
      {PlusButtonCoarseFit,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Rough Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Surface Rough Fit"),
        6,
        {NoGuiCommand},
        VCSurfacesFitRoughClearSelection,
        VCSurfacesFitRoughUndoSelPoint,
        NoGuiCommand}},
      {PlusButtonFineFit,
       {QT_TRANSLATE_NOOP("Dlg_VCPoints", "Fine Fit"),
        QT_TRANSLATE_NOOP("Dlg_VCPoints", "Surface Fine Fit"),
        3,
        {NoGuiCommand},
        VCSurfacesFitFineClearSelection,
        VCSurfacesFitFineUndoSelPoint,
        NoGuiCommand}},
  };
  const auto found = rows.find(static_cast<oxaGuiCommand>(mode));
  return found == rows.end() ? nullptr : &found->second;
}

bool isMode(int mode, std::initializer_list<oxaGuiCommand> modes) {
  for (const oxaGuiCommand candidate : modes)
    if (mode == static_cast<int>(candidate)) return true;
  return false;
}

bool isProstheticMode(int mode) { return isMode(mode, {PRWaxupFit, PRTemplateFit, PRCommonFit}); }
// Takes in the plus button's rough fit as well; the places that compare with VCSurfacesFitRough
// alone leave that mode out.
bool isRoughMode(int mode) { return isMode(mode, {VCSurfacesFitRough, PlusButtonCoarseFit}); }

// Names under which the case keeps the three numbers. showForMode reads them and the valueChanged
// slots write them, so a changed name would no longer find values stored under the old one.
constexpr const char* kMaxDistanceKey = "VCSurfaceAnalyseMaxDist";
constexpr const char* kMinDistanceKey = "VCSurfaceAnalyseMinDist";
constexpr const char* kOffsetKey = "VCSurfaceAnalyseOffset";

}  // namespace

// A mode without a row needs 3 points; the rough fits need 6, which is three pairs.
int DlgVCPoints::minimumPoints(int mode) {
  const ModeRow* row = rowOf(mode);
  return row ? row->minimumPoints : 3;
}

DlgVCPoints::DlgVCPoints(IPointListHost* host, int mode, QWidget* parent)
    : QDialog(parent), m_host(host), m_mode(mode), m_ui(std::make_unique<Ui::DlgVCPointsClass>()) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  // Creates the widgets, so nothing in the form can be used before this call.
  ui.setupUi(this);
  // The window takes the size its visible groups need, growing and shrinking with them.
  if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
  m_currentName = vcText("No Name");

  ui.colRef->setChecked(true);
  for (QPushButton* button : {ui.pushButton_CreateNewPointList, ui.pushButton_UseExistingPointList,
                              ui.pushButton_SavePointList}) {
    button->setCheckable(true);
    button->setChecked(false);
  }
  // These start hidden and are opened by the mode or by a click. showForMode relies on it for the
  // point group, because the method it calls would close a group that is open.
  for (QWidget* widget : std::initializer_list<QWidget*>{
           ui.groupBox_HeadLine, ui.groupBox_CreatePointList, ui.pushButton_Extend,
           ui.groupBox_SavePointList, ui.groupBox_SelectPointList, ui.groupBox_Results,
           ui.groupBox_TryAutoFit, ui.groupBox_ColorScaling, ui.Offsettoboundary,
           ui.rectangular_ROI, ui.Point_list_usage_shape}) {
    widget->hide();
  }
  ui.lineEdit_CurrentNamePointList->setEnabled(false);

  connect(ui.pushButton_TryAutoFit, &QPushButton::clicked, this, &DlgVCPoints::clickTryAutoFit);
  connect(ui.pushButton_ManuallyDefinePoints, &QPushButton::clicked, this,
          &DlgVCPoints::clickManuallyDefinePoints);
  connect(ui.pushButton_UseExistingPointList, &QPushButton::clicked, this,
          &DlgVCPoints::clickUseExistingPointList);
  connect(ui.pushButton_CreateNewPointList, &QPushButton::clicked, this,
          &DlgVCPoints::clickCreateNewPointList);
  connect(ui.pushButton_Close, &ClickLabel::clicked, this, [this] { clickClose(); });
  // This signal comes only from a choice by the user, also when the current entry is chosen again,
  // so refilling the combo from code loads no list.
  connect(ui.comboBox_PointLists, qOverload<int>(&QComboBox::activated), this,
          &DlgVCPoints::clickSelectItem);
  connect(ui.pushButton_ClearSelection, &QPushButton::clicked, this,
          &DlgVCPoints::clickClearSelection);
  connect(ui.pushButton_Action, &QPushButton::clicked, this, &DlgVCPoints::clickAction);
  connect(ui.pushButton_Extend, &QPushButton::clicked, this, &DlgVCPoints::clickExtend);
  connect(ui.pushButton_SavePointList, &QPushButton::clicked, this,
          &DlgVCPoints::clickSavePointList);
  connect(ui.pushButton_SaveWithName, &QPushButton::clicked, this, &DlgVCPoints::clickSaveWithName);
  connect(ui.pushButton_DeletePointList, &QPushButton::clicked, this,
          &DlgVCPoints::clickDeletePointList);
  connect(ui.doubleSpinBox_Offset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
          &DlgVCPoints::valueChangedOffset);
  connect(ui.doubleSpinBox_MinDist, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
          &DlgVCPoints::valueChangedColorMin);
  connect(ui.doubleSpinBox_MaxDist, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
          &DlgVCPoints::valueChangedColorMax);

  setWindowFlags(windowFlags() | Qt::Tool);
  setWindowTitle(vcText("Fitting"));
  // Must follow the title, whose width it measures.
  leaveRoomForTheTitle();
  fillPointListCombo();
  ui.pushButton_TryAutoFit->hide();
}

// Defined here because deleting the form through its unique_ptr needs the complete type of the
// form.
DlgVCPoints::~DlgVCPoints() = default;

// Widens the window to its title with an empty spacer in the layout. If the title needs 300 pixels
// and the margins take 9 on each side, the spacer becomes 282 wide. Call it again after each
// change of title.
void DlgVCPoints::leaveRoomForTheTitle() {
  QLayout* layout = this->layout();
  if (!layout) return;
  if (!m_titleRoom) {
    // Made once and resized afterwards; from addItem on, the layout owns it.
    m_titleRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(m_titleRoom);
  }
  // The layout fixes the window's size to what its items need: a narrow window cut its title.
  const QMargins margins = layout->contentsMargins();
  m_titleRoom->changeSize(widthForWholeTitle(*this) - margins.left() - margins.right(), 0,
                          QSizePolicy::Fixed, QSizePolicy::Minimum);
  // The layout does not take up a spacer's changed size until it is invalidated.
  layout->invalidate();
}

// Refuses a mode outside these six and then leaves the present one as it is. The two plus button
// modes have rows in the table but are refused here too.
bool DlgVCPoints::setMode(int mode) {
  if (!isMode(mode, {VCSurfacesFitRough, VCSurfacesFitFine, VCAnalyseDefineRegion, PRWaxupFit,
                     PRTemplateFit, PRCommonFit})) {
    return false;
  }
  m_mode = mode;
  updateForMode();
  return true;
}

// Drops NoGuiCommand, so callers can pass on a table entry without testing it. The id is always
// nil; a command about one object, such as deleting a point list, goes to the host directly.
void DlgVCPoints::send(oxaGuiCommand command, int state) {
  if (m_host && command != NoGuiCommand) m_host->sendCommand(command, state, ON_nil_uuid);
}

// --- What the dialog shows ---

void DlgVCPoints::updateForMode() {
  // Derives the texts, groups and buttons afresh from the mode, the picks and the current list.
  // Code that changes one of these calls it afterwards to bring the display up to date.
  Ui::DlgVCPointsClass& ui = *m_ui;
  const ModeRow* row = rowOf(m_mode);
  ui.pushButton_DeletePointList->show();
  ui.pushButton_Action->setText(row ? vcText(row->actionText) : QString());
  ui.pushButton_ClearSelection->setText(row ? vcText("Remove Points") : QString());
  setWindowTitle(row ? vcText(row->title) : QString());
  leaveRoomForTheTitle();
  if (isRoughMode(m_mode)) ui.pushButton_DeletePointList->hide();

  const bool region = m_mode == static_cast<int>(VCAnalyseDefineRegion);
  for (QWidget* group : std::initializer_list<QWidget*>{
           ui.groupBox_ColorScaling, ui.rectangular_ROI, ui.Point_list_usage_shape}) {
    group->setVisible(region);
  }
  // The region's analysis does not move its boundary: an offset typed there would change nothing.
  ui.Offsettoboundary->hide();

  const int count = static_cast<int>(m_pickedPoints.size());
  // In a rough fit five points still leave all three buttons off; the sixth leads to the other
  // branch.
  if (count < minimumPoints(m_mode)) {
    ui.pushButton_Action->setEnabled(false);
    ui.pushButton_SavePointList->setEnabled(false);
    ui.pushButton_DeletePointList->setEnabled(false);
  } else {
    const bool locked = m_host && m_host->isFitSurfaceLocked();
    const bool analysing = m_host && m_host->activeCommand() == VCAnalyse;
    const bool pairs = m_mode == static_cast<int>(VCSurfacesFitRough) && hasEqualPairsOnTwoMeshes();
    // A locked fit surface holds back the enabling here, except while VCAnalyse is the active
    // command or when the rough fit has its points in equal numbers on two meshes.
    if (!locked || analysing || pairs) ui.pushButton_Action->setEnabled(true);
    ui.pushButton_SavePointList->setEnabled(true);
    // Deleting needs a list that was chosen or saved, not just enough points.
    if (m_currentPointList) ui.pushButton_DeletePointList->setEnabled(true);
  }
  ui.pushButton_ClearSelection->setEnabled(count >= 1);
  ui.pushButton_UseExistingPointList->setEnabled(!getPointListsForMode().empty());
  // The name stays the same; the call renews the number of points shown beside it.
  setPointListName(m_currentName);
}

// True for six or more points that lie on exactly two meshes, the same number on each. Three and
// three pass; four and two do not, nor do two on each of three meshes. Points belong to the same
// mesh when their poly data is the same object.
bool DlgVCPoints::hasEqualPairsOnTwoMeshes() const {
  if (m_pickedPoints.size() <= 5) return false;
  std::map<const vtkPolyData*, int> perMesh;
  for (const CPointOnMesh& point : m_pickedPoints) ++perMesh[point.getPolyData()];
  // The size is tested first, since the second entry may be read only when there are two.
  return perMesh.size() == 2 && perMesh.begin()->second == std::next(perMesh.begin())->second;
}

// Remembers the name and rewrites the line with the number of picks: name A with four points gives
// "Active Point List: A, #4". Modes outside the set below show the number without the name.
// Passing m_currentName itself is fine and only refreshes the line.
void DlgVCPoints::setPointListName(const QString& name) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  m_currentName = name;
  ui.groupBox_CreatePointList->setTitle(m_mode == static_cast<int>(VCSurfacesFitRough)
                                            ? vcText("Click in the 3D-view to add point pairs")
                                            : vcText("Click in the 3D-view to add points"));
  QString line = vcText("Active Point List: ");
  if (isMode(m_mode,
             {VCSurfacesFitFine, VCAnalyseDefineRegion, PRWaxupFit, PRTemplateFit, PRCommonFit})) {
    line += name;
  }
  line += ", #" + QString::number(m_pickedPoints.size());
  ui.lineEdit_CurrentNamePointList->setText(line);
}

// The prosthetic modes begin with the offer of an automatic fit, the others with the point lists.
void DlgVCPoints::showForMode() {
  Ui::DlgVCPointsClass& ui = *m_ui;
  if (isProstheticMode(m_mode)) {
    ui.groupBox_TryAutoFit->show();
    ui.pushButton_TryAutoFit->setDefault(true);
  } else {
    // This call is a switch, so it opens something only because the point group is hidden at this
    // moment, as the constructor and closeDialog leave it.
    clickManuallyDefinePoints();
  }
  if (!m_host) return;
  // Each box that changes stores its value back and recolours.
  ui.doubleSpinBox_MaxDist->setValue(m_host->caseNumber(kMaxDistanceKey, 1));
  ui.doubleSpinBox_MinDist->setValue(m_host->caseNumber(kMinDistanceKey, -1));
  ui.doubleSpinBox_Offset->setValue(m_host->caseNumber(kOffsetKey, 0));
  setPointListName(vcText("No Name"));
}

// --- The commands ---

void DlgVCPoints::clickClearSelection(bool) {
  // The picks are not removed here: the mode's clear command asks the host for that, and the
  // buttons are then set from the picks that remain.
  if (const ModeRow* row = rowOf(m_mode)) send(row->clear);
  updateForMode();
  if (m_host) m_host->renderVolumeView();
}

// Only sends the command. Taking a point out of m_pickedPoints is the work of undoPickPointOnMesh.
void DlgVCPoints::clickUndoLastPoint(bool) {
  const ModeRow* row = rowOf(m_mode);
  if (!m_host || !row) return;
  send(row->undo);
}

// Starts the mode's fit or analysis. In the plus button modes the table holds NoGuiCommand, so a
// click sends nothing.
void DlgVCPoints::clickAction(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  if (const ModeRow* row = rowOf(m_mode)) {
    for (const oxaGuiCommand command : row->action) send(command);
  }
  // Has to come after the loop, or the host would be told to clear the points before it gets the
  // command to fit them.
  if (m_mode == static_cast<int>(VCSurfacesFitRough)) clickClearSelection();
  if (m_mode == static_cast<int>(VCAnalyseDefineRegion)) {
    // The arrows match open results; clickExtend turns them round when it hides the group.
    ui.pushButton_Extend->setText("<<");
    // As narrow as its arrows allow, and no narrower.
    ui.pushButton_Extend->setMaximumWidth(ui.pushButton_Extend->minimumSizeHint().width());
    ui.pushButton_Extend->show();
    ui.groupBox_Results->setTitle(vcText("Results of Analyse"));
    ui.groupBox_Results->show();
    ui.groupBox_ColorScaling->show();
  }
}

void DlgVCPoints::clickExtend(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  const bool shown = ui.groupBox_Results->isVisible();
  ui.groupBox_Results->setVisible(!shown);
  ui.pushButton_Extend->setText(shown ? ">>" : "<<");
}

void DlgVCPoints::clickTryAutoFit(bool) {
  const ModeRow* row = rowOf(m_mode);
  // A mode without a row and one without an automatic fit both end at the message below.
  if (row && row->autoFit != NoGuiCommand) {
    // The prosthetic rows name the same command here as for the action button; this call passes
    // the state 1 with it.
    send(row->autoFit, 1);
    return;
  }
  if (!m_host) return;
  m_host->prompts().show(
      {.text = QCoreApplication::translate("dlgvcpoins", "No Autofit for this mode"),
       .title = QCoreApplication::translate("dlgvcpoins", "Fit not possible"),
       .buttons = QMessageBox::Ok});
}

void DlgVCPoints::clickClose(bool) { closeDialog(); }

// The Escape key arrives here and not at the close label, so the same clearing up has to run from
// here before Qt hides the dialog.
void DlgVCPoints::reject() {
  closeDialog();
  QDialog::reject();
}

void DlgVCPoints::closeDialog() {
  Ui::DlgVCPointsClass& ui = *m_ui;
  close();
  ui.pushButton_Extend->hide();
  ui.groupBox_Results->hide();
  ui.Offsettoboundary->hide();
  // Needs m_mode to be still the mode that is ending, because the mode decides which clear command
  // is sent.
  clickClearSelection();
  // Takes back the text that clickCreateNewPointList put on the button.
  ui.pushButton_CreateNewPointList->setText(vcText("Create Point List"));
  // Hidden again so that the next showForMode opens it instead of closing it.
  ui.groupBox_CreatePointList->hide();
  // Comes last, so the host has the clear command before it hears that the mode ended.
  if (m_host) m_host->modeEnded(static_cast<oxaGuiCommand>(m_mode));
}

// True switches the action button on and false switches it off, whatever the mode. The next
// updateForMode may set it anew from the number of points.
void DlgVCPoints::disableFineFit(bool bEnable) { m_ui->pushButton_Action->setEnabled(bEnable); }

void DlgVCPoints::enterEvent(QEvent* event) {
  // Keeps the analysis off below three points even if the button was switched on in some other
  // way. The limit matches the region's row in the mode table and has to change with it.
  if (m_mode == static_cast<int>(VCAnalyseDefineRegion) && m_pickedPoints.size() <= 2)
    m_ui->pushButton_Action->setEnabled(false);
  QDialog::enterEvent(event);
}

// --- The colour range and the options of the analysis ---

void DlgVCPoints::valueChangedColorMax(double d) {
  if (!m_host) return;
  // Keeps the lower end below the upper one. If the maximum goes to 0.2 while the minimum is 0.5,
  // the minimum becomes -0.3. That change runs valueChangedColorMin, which stores and recolours in
  // its turn but finds the maximum already higher and leaves it alone.
  if (m_ui->doubleSpinBox_MinDist->value() >= d) m_ui->doubleSpinBox_MinDist->setValue(d - 0.5);
  m_host->setCaseNumber(kMaxDistanceKey, d);
  recolour();
}

void DlgVCPoints::valueChangedColorMin(double d) {
  if (!m_host) return;
  // The mirror case: a minimum raised to 1 with the maximum also at 1 moves the maximum to 1.5.
  if (m_ui->doubleSpinBox_MaxDist->value() <= d) m_ui->doubleSpinBox_MaxDist->setValue(d + 0.5);
  m_host->setCaseNumber(kMinDistanceKey, d);
  recolour();
}

// The offset is only stored; it has no part in the colour range, so nothing is recoloured.
void DlgVCPoints::valueChangedOffset(double) {
  if (m_host) m_host->setCaseNumber(kOffsetKey, m_ui->doubleSpinBox_Offset->value());
}

void DlgVCPoints::recolour() {
  double lowest = 0, highest = 0;
  if (m_host && getColourRange(lowest, highest)) m_host->recolourDistances(lowest, highest);
}

// On false both arguments keep what the caller put in them.
bool DlgVCPoints::getColourRange(double& lowest, double& highest) const {
  if (!m_ui->doubleSpinBox_MinDist) return false;
  lowest = m_ui->doubleSpinBox_MinDist->value();
  highest = m_ui->doubleSpinBox_MaxDist->value();
  return true;
}

bool DlgVCPoints::isColourReference() const { return m_ui->colRef->isChecked(); }
bool DlgVCPoints::isSmoothCurve() const { return m_ui->interpolate_points->isChecked(); }
bool DlgVCPoints::isExactBoundary() const {
  return m_ui->cut_mesh_with_shape_of_polygon->isChecked();
}
// Also false while the dialog itself is hidden, since Qt counts a widget as visible only together
// with its parents.
bool DlgVCPoints::isPointListGroupVisible() const {
  return m_ui->groupBox_CreatePointList->isVisible();
}

// The radius is filled in either way; the result says whether the user has chosen to limit the
// analysis by it.
bool DlgVCPoints::getAnalyseDistance(double& radius) const {
  radius = m_ui->doubleSpinBox_radius->value();
  return m_ui->useRect->isChecked() && m_ui->radioButton_1->isChecked();
}

// Counterpart of getAnalyseDistance for the second radio button: width and height are written even
// when the result is false.
bool DlgVCPoints::getAnalyseRange(double& width, double& height) const {
  width = m_ui->doubleSpinBox_width->value();
  height = m_ui->doubleSpinBox_heigth->value();
  return m_ui->useRect->isChecked() && m_ui->radioButton_2->isChecked();
}

// Replaces the earlier results. The bytes are read in the system's local encoding.
void DlgVCPoints::setInfoText(const QByteArray& text) {
  m_ui->plainTextEdit_Results->setPlainText(QString::fromLocal8Bit(text));
}

// The text is logged in every mode, but the user sees it only in the surface fine fit and only
// when it is not empty.
void DlgVCPoints::showRmsInfo(const QByteArray& text) {
  logfile::diagnostics() << "RMS info=" << text.toStdString() << '\n';
  if (m_mode != static_cast<int>(VCSurfacesFitFine) || text.isEmpty() || !m_host) return;
  m_host->prompts().infoSlot(
      QCoreApplication::translate("Dlg_VCPoints", "surface distance rms information:") +
          QString::fromLocal8Bit(text),
      QCoreApplication::translate("Dlg_VCPoints", "Volume Compare"), true);
}

// Removes the first pick at the given position and tells whether there was one. Positions count as
// equal below a distance of 1e-6, so a difference of 0.0000001 in one coordinate still matches.
// Only the position is compared, not the mesh, and of several picks at one place a single one
// goes.
bool DlgVCPoints::undoPickPointOnMesh(const CPointOnMesh& point) {
  const auto& given = point.getPoint();
  for (auto it = m_pickedPoints.begin(); it != m_pickedPoints.end(); ++it) {
    const auto& own = it->getPoint();
    const double distance = std::hypot(own[0] - given[0], own[1] - given[1], own[2] - given[2]);
    if (distance < 1e-6) {
      // Erasing invalidates the iterator, so the loop must be left right after it.
      m_pickedPoints.erase(it);
      setPointListName(m_currentName);
      return true;
    }
  }
  return false;
}

// Keeps the dialog at least 20 from the top, and holds its left edge back from the window's right
// side by one and a half dialog widths. With a window 1000 wide and a dialog 200 wide the limit is
// 700: a help window at 900 gives 700, one at 10 gives 20. Downwards there is no limit.
QPoint besideHelpWindow(QPoint help, int windowWidth, int dialogWidth) {
  const int limit = windowWidth - (3 * dialogWidth) / 2;
  const int x = help.x() < 20 ? 20 : std::min(help.x(), limit);
  const int y = help.y() < 20 ? 20 : help.y();
  return {x, y};
}

void placeBesideHelpWindow(DlgVCPoints& dialog, IPointListHost& host) {
  // The host places the help window first, because the dialog's position is worked out from the
  // point it returns.
  const QPoint help = host.placeHelpWindow();
  dialog.move(besideHelpWindow(help, host.windowWidth(), dialog.width()));
}
