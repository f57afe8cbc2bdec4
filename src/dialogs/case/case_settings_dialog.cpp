/*
 * Shows a case's settings and passes the user's changes to the host, which keeps them. The
 * constructor prepares the surgery date and the process list; updateFromDocument() takes a fresh
 * state from the host and sets the other fields, then hides what the process, the host's commands
 * or the open mode rule out. The slots go the other way and turn a click or a new value into a
 * command or a stored case value. Since a refresh sets the same widgets that the user does, it
 * must not come back as a change: signals are blocked, or the new value is compared with the
 * case's.
 */
#include "dialogs/case/case_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "controls/dialog_placement.h"
#include "controls/fonts.h"
#include "dialogs/case/case_settings_form.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

// Used both to write the surgery date and to read it back, so a change here would make dates
// already stored unreadable to showSurgeryDate(). It has no seconds, and they are lost on writing.
constexpr char kDateFormat[] = "dd.MM.yyyy HH:mm";

/// The command that makes each process type current; type 7 has none.
constexpr oxaGuiCommand kSetProcess[] = {
    SetProcessImplantPlanningWithBrick,
    SetProcessImplantPlanningWithoutBrick,
    SetProcessVolumeCompare,
    SetProcessProsthodontics,
    SetProcessTemplateDesign,
    SetProcessSurfaceExtraction,
    SetProcessSTLBasedDesign,
};

// The context must be the one given to QT_TRANSLATE_NOOP in the constructor, or the languages'
// names are not found.
QString caseText(const char* text) { return QCoreApplication::translate("Dlg_SettingsCase", text); }

void setShown(QWidget* widget, bool shown) { widget->setVisible(shown); }

// Who the patient is and what case this is; a hidden patient's name and birthday show as stars.
void showIdentity(Ui::DlgSettingsClass& ui, const CaseSettingsState& state) {
  const QString hidden = "****";
  QStringList names{state.firstName, state.secondName};
  // Empty parts go before the join, so a patient with only one name gets no stray comma.
  names.removeAll(QString());
  // The stars have a fixed length, so they do not tell how long the name is.
  ui.lineEdit_PatientName->setText(state.patientHidden ? hidden : names.join(", "));
  ui.lineEdit_OwnersID->setText(state.patientId);
  ui.lineEdit_Birthday->setText(state.patientHidden ? hidden : state.birthday);
  // The state is constant and remove() changes its string, so it works on a copy: "ID: 77" is
  // shown as "77".
  ui.lineEdit_SystemID->setText(QString(state.systemId).remove("ID: "));
  ui.lineEdit_CaseCreationDate->setText(state.creationDate);
}

// What a process type, by its number, has no use for.
void hideWhatTheProcessDoesNotUse(Ui::DlgSettingsClass& ui, int processType) {
  // The position in the table is the process type, so the empty entries for 0, 3, 4 and 7 must
  // stay. Type 6 hides the jaw, which type 5 keeps, and type 5 hides checkBoxActuObjects, which
  // type 6 keeps.
  const std::vector<QWidget*> unused[] = {
      {},
      {ui.label_MaxNumSaftyPins, ui.safetySpinBox},
      {ui.label_4, ui.dateTimeEdit_Surgery, ui.label_MaxNumSaftyPins, ui.safetySpinBox,
       ui.checkBox_ShowDentalSpline, ui.checkBox_ShowSTL, ui.groupBox_2},
      {},
      {},
      {ui.label_4, ui.dateTimeEdit_Surgery, ui.checkBoxActuObjects, ui.checkBox_AutoToggleViews,
       ui.checkBoxLabels, ui.checkBox_ShowDentalSpline, ui.label_MaxNumSaftyPins, ui.safetySpinBox,
       ui.checkBox_ShowSTL, ui.groupBox_2},
      {ui.label_4, ui.dateTimeEdit_Surgery, ui.lineEdit_Jaw, ui.checkBox_AutoToggleViews,
       ui.checkBoxLabels, ui.checkBox_ShowDentalSpline, ui.label_MaxNumSaftyPins, ui.safetySpinBox,
       ui.checkBox_ShowSTL, ui.groupBox_2},
      {},
  };
  // A type outside 0 to 7 hides nothing. Widgets are only hidden here, so the caller has to show
  // them all first.
  if (processType >= 0 && processType < std::ssize(unused)) {
    for (QWidget* widget : unused[processType]) widget->hide();
  }
}

}  // namespace

DlgSettings::DlgSettings(ICaseSettingsHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::DlgSettingsClass>()) {
  m_ui->setupUi(this);
  const CaseSettingsState state = m_host.caseSettings();

  // Nothing before this moment can be chosen; a date that the case has already is shown as it is.
  QDateTimeEdit& surgery = *m_ui->dateTimeEdit_Surgery;
  surgery.setCalendarPopup(true);
  surgery.setTimeSpec(Qt::LocalTime);
  const QDateTime now = QDateTime::currentDateTime();
  const QDate today = now.date();
  // The same day a year ahead is the latest choice. On 29 February that day does not exist, the
  // date is invalid, and the field keeps the maximum that it had.
  if (const QDate latest(today.year() + 1, today.month(), today.day()); latest.isValid()) {
    surgery.setMaximumDate(latest);
  }
  surgery.setMinimumDateTime(now);
  // Comes after both limits are set, because it widens them where the case's date lies outside.
  showSurgeryDate(state.surgeryDate);

  m_ui->comboBox_Language->hide();
  m_ui->groupBox_7->hide();
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  {
    // The program's language is not chosen here, and filling the list is no choice.
    const QSignalBlocker quiet(m_ui->comboBox_Language);
    // The order matters: on_comboBox_Language_currentIndexChanged() sends the row's index, so
    // German is 0 and Hebrew 4.
    for (const char* language : {QT_TRANSLATE_NOOP("Dlg_SettingsCase", "German (GER)"),
                                 QT_TRANSLATE_NOOP("Dlg_SettingsCase", "English (ENG)"),
                                 QT_TRANSLATE_NOOP("Dlg_SettingsCase", "Italian (ITA)"),
                                 QT_TRANSLATE_NOOP("Dlg_SettingsCase", "Spanish (SPA)"),
                                 QT_TRANSLATE_NOOP("Dlg_SettingsCase", "Hebrew (HEB)")}) {
      m_ui->comboBox_Language->addItem(caseText(language));
    }
  }
  // Nothing in updateFromDocument() enables the field again, so it stays locked for the life of
  // the dialog.
  if (state.accessMode != 2) surgery.setEnabled(false);

  // This stores the process names that selectCurrentProcess() looks up, so it has to run first.
  fillProcessList(state);
  selectCurrentProcess(state);
  // Follows the selection, because open mode 0 replaces the selected entry with one of its own.
  applyOpenModeRestrictions(state.openMode);
  FontController().applyFonts(this, false);
  // Connected last: setting the minimum above can move the field's starting date, and with the
  // connection in place that would be written to the case as its surgery date.
  connect(&surgery, &QDateTimeEdit::dateTimeChanged, this, &DlgSettings::dateChangedSurgery);
}

DlgSettings::~DlgSettings() = default;

// Sends a command with a number as its state; the other arguments are the same for each caller.
void DlgSettings::send(oxaGuiCommand command, int state) {
  m_host.executeCommand(command, state, {}, NoGuiCommand, true, {});
}

void DlgSettings::showSurgeryDate(const QString& stored) {
  const QDateTime date = QDateTime::fromString(stored, kDateFormat);
  // An empty or malformed text does not parse, and the field keeps the date that it shows.
  if (!date.isValid()) return;
  QDateTimeEdit& surgery = *m_ui->dateTimeEdit_Surgery;
  // A planned date that has passed stays as the case has it: the range widens to take it, and
  // showing it writes nothing back.
  if (date < surgery.minimumDateTime()) surgery.setMinimumDateTime(date);
  // Likewise for a date more than a year ahead, which the field would otherwise cut to its
  // maximum.
  if (date > surgery.maximumDateTime()) surgery.setMaximumDateTime(date);
  // On a refresh dateChangedSurgery() is already connected and would write the date back. The
  // limits need no blocking, since widening them leaves the current value as it is.
  const QSignalBlocker quiet(&surgery);
  surgery.setDateTime(date);
}

// The names are kept by process type, but the list holds only the offered ones. With types 0 and 3
// offered, type 3 stands in row 1, so the other methods find a process by its name and not by its
// row.
void DlgSettings::fillProcessList(const CaseSettingsState& state) {
  m_processNames = state.processNames;
  QComboBox& list = *m_ui->pComboBox_Processes;
  // Clearing the list and adding its first entry both change the current row, which is no choice
  // of the user's.
  const QSignalBlocker quiet(&list);
  list.clear();
  for (const int type : state.offeredProcesses) list.addItem(m_processNames.at(type));
}

// Returns whether the list had to move to another entry; false means that it showed the current
// process already.
bool DlgSettings::selectCurrentProcess(const CaseSettingsState& state) {
  // A type out of range is taken as the nearest one, -1 as 0 and 9 as 7, so there must be names
  // for all of 0 to 7.
  const QString name = m_processNames.at(std::clamp(state.processType, 0, 7));
  QComboBox& list = *m_ui->pComboBox_Processes;
  if (name == list.currentText()) return false;
  // Where the process is not among the offered ones, findText() gives -1 and the list shows no
  // selection.
  list.setCurrentIndex(list.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
  return true;
}

// Only open mode 0 restricts anything. What is locked here is not unlocked again by this method in
// another mode.
void DlgSettings::applyOpenModeRestrictions(int openMode) {
  if (openMode != 0) return;
  m_ui->label_4->setEnabled(false);
  m_ui->dateTimeEdit_Surgery->setEnabled(false);
  m_ui->checkBox_AutoSave->hide();
  m_ui->pComboBox_Processes->setEnabled(false);
  m_ui->pComboBox_Processes->setCurrentIndex(1);
}

// The order of the steps carries the result. Widgets are first filled and shown, which undoes the
// hiding of an earlier refresh; the steps after that only hide or lock, so a widget stays in sight
// only if none of them objects.
void DlgSettings::updateFromDocument() {
  const CaseSettingsState state = m_host.caseSettings();
  Ui::DlgSettingsClass& ui = *m_ui;
  showIdentity(ui, state);
  showSurgeryDate(state.surgeryDate);
  // A jaw other than 0 or 1 leaves the text as it was.
  if (state.jaw == 0) ui.lineEdit_Jaw->setText(caseText("Upper jaw"));
  if (state.jaw == 1) ui.lineEdit_Jaw->setText(caseText("Lower jaw"));
  ui.lineEdit_Jaw->show();
  // 1 and 2 are the numbers that the radio buttons' own slots send. Another number leaves the
  // choice alone.
  if (state.notationScheme == 1) ui.radioButton_FDI->setChecked(true);
  if (state.notationScheme == 2) ui.radioButton_AM->setChecked(true);

  // The three reversed flags come in the order axial, coronal, sagittal, which are the green, blue
  // and red boxes.
  const std::pair<QCheckBox*, bool> boxes[] = {
      {ui.checkBoxHelpWindow, state.helpWindow},
      {ui.checkBoxTooltips, state.toolTips},
      {ui.checkBoxGreenSlice, state.axialPlane},
      {ui.checkBoxBlueSlice, state.coronalPlane},
      {ui.checkBoxRedSlice, state.sagittalPlane},
      {ui.checkBox_ToggleGreenSlice, state.reversed[0]},
      {ui.checkBox_ToggleBlueSlice, state.reversed[1]},
      {ui.checkBox_ToggleRedSlice, state.reversed[2]},
      {ui.checkBoxActuSlices, state.planesFollow},
      {ui.checkBoxActuObjects, state.objectsFollow},
      {ui.checkBoxLabels, state.labels},
      {ui.checkBox_ShowDentalSpline, state.dentalSpline},
      {ui.checkBox_AutoToggleViews, state.autoToggleViews},
      {ui.checkBox_ShowSTL, state.stlInPanorama},
      {ui.checkBox_SyncronizeZooming, state.synchronizedZooming},
      {ui.checkBox_AutoSave, state.autoSave},
  };
  for (const auto& [box, checked] : boxes) {
    // setChecked() does not emit clicked, the signal that the boxes' slots are named for, so a
    // refresh sends no command for them.
    box->setChecked(checked);
    box->show();
  }

  ui.checkBox_UseFQUniversalNest->setChecked(state.universalNest);
  // The universal nest and the safety pins exclude each other: the Faltrum edition shows the
  // first, other editions the second.
  setShown(ui.checkBox_UseFQUniversalNest, state.faltrumEdition);
  setShown(ui.label_MaxNumSaftyPins, !state.faltrumEdition);
  setShown(ui.safetySpinBox, !state.faltrumEdition);
  // This can raise valueChanged, which on_safetySpinBox_valueChanged() recognises as no change.
  if (!state.faltrumEdition) ui.safetySpinBox->setValue(state.maxSafetyPins);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{ui.label_4, ui.dateTimeEdit_Surgery, ui.groupBox_2}) {
    widget->show();
  }
  setShown(ui.groupBox, !state.faltrumEdition);

  // Must follow all the showing above, which would bring the hidden widgets back.
  hideWhatTheProcessDoesNotUse(ui, state.processType);

  // Pairs each widget with the command that it depends on. The label of the safety pins is listed
  // beside its box so that both go together.
  const std::pair<QWidget*, oxaGuiCommand> commands[] = {
      {ui.checkBoxActuSlices, PerformanceUpdatePlanes},
      {ui.checkBoxActuObjects, AdjustObjects},
      {ui.checkBoxBlueSlice, ShowCoronalPlane},
      {ui.checkBoxGreenSlice, ShowAxialPlane},
      {ui.checkBoxRedSlice, ShowSagittalPlane},
      {ui.checkBoxHelpWindow, ShowHelpWindow},
      {ui.checkBoxTooltips, ShowToolTips},
      {ui.checkBoxLabels, ShowImplantLabels},
      {ui.checkBox_AutoSave, AutoSave},
      {ui.checkBox_ShowDentalSpline, ShowDentalSpline},
      {ui.checkBox_UseFQUniversalNest, UseFQUniversalNest},
      {ui.safetySpinBox, SafetyPinMaxNum},
      {ui.label_MaxNumSaftyPins, SafetyPinMaxNum},
      {ui.checkBox_AutoToggleViews, AutoToggleViews},
      {ui.checkBox_SyncronizeZooming, SynchronizeZooming},
      {ui.checkBox_ShowSTL, ShowSTLInPanoramaView},
      {ui.checkBox_ToggleGreenSlice, ToggleAxialView},
      {ui.checkBox_ToggleBlueSlice, ToggleCoronalView},
      {ui.checkBox_ToggleRedSlice, ToggleSagittalView},
      {ui.checkBox_ThickSliceLines, setThicknessSliceLines},
      {ui.groupBox_2, DentalNotationScheme},
  };
  for (const auto& [widget, command] : commands) {
    // A known command does not show its widget, since the process type may have hidden it just
    // before.
    if (!m_host.hasCommand(command)) widget->hide();
  }
  // Runs after the loop that shows the boxes, because it hides the one for automatic saving again.
  applyOpenModeRestrictions(state.openMode);
  // The rows shown or hidden and the fonts change the room that the page asks for.
  measureAnew(*this);
}

bool DlgSettings::isThickSliceLines() const { return m_ui->checkBox_ThickSliceLines->isChecked(); }

// updateFromDocument() takes no value for this box from the state, so its tick is set from outside
// through this method.
void DlgSettings::setThickSliceLines(bool checked) {
  m_ui->checkBox_ThickSliceLines->setChecked(checked);
}

// Unlike the other boxes, this one also writes its value into the case, as 1 or 0, before the
// command goes out.
void DlgSettings::on_checkBoxTooltips_clicked(bool checked) {
  m_host.setCaseInt("ShowToolTips", checked ? 1 : 0);
  sendSwitch(ShowToolTips, checked);
}

void DlgSettings::on_checkBoxHelpWindow_clicked(bool checked) {
  sendSwitch(ShowHelpWindow, checked);
}
void DlgSettings::on_checkBoxGreenSlice_clicked(bool checked) {
  sendSwitch(ShowAxialPlane, checked);
}
void DlgSettings::on_checkBoxBlueSlice_clicked(bool checked) {
  sendSwitch(ShowCoronalPlane, checked);
}
void DlgSettings::on_checkBoxRedSlice_clicked(bool checked) {
  sendSwitch(ShowSagittalPlane, checked);
}
void DlgSettings::on_checkBox_ShowDentalSpline_clicked(bool checked) {
  sendSwitch(ShowDentalSpline, checked);
}
void DlgSettings::on_checkBox_ShowSTL_clicked(bool checked) {
  // This goes through runGuiCommand() and sends 2 for on, so it cannot simply be exchanged for
  // send() with 1 or 0.
  m_host.runGuiCommand(ShowSTLInPanoramaView, checked ? 2 : 0, {}, NoGuiCommand);
}
void DlgSettings::on_checkBox_AutoSave_clicked(bool checked) { sendSwitch(AutoSave, checked); }
void DlgSettings::on_checkBox_ToggleGreenSlice_clicked(bool checked) {
  sendSwitch(ToggleAxialView, checked);
}
void DlgSettings::on_checkBox_ToggleBlueSlice_clicked(bool checked) {
  sendSwitch(ToggleCoronalView, checked);
}
void DlgSettings::on_checkBox_ToggleRedSlice_clicked(bool checked) {
  sendSwitch(ToggleSagittalView, checked);
}
void DlgSettings::on_checkBoxActuSlices_clicked(bool checked) {
  // On is sent as 1 here and in the next slot.
  send(PerformanceUpdatePlanes, checked ? 1 : 0);
}
void DlgSettings::on_checkBoxActuObjects_clicked(bool checked) {
  send(AdjustObjects, checked ? 1 : 0);
}
void DlgSettings::on_checkBoxLabels_clicked(bool checked) {
  sendSwitch(ShowImplantLabels, checked);
}
void DlgSettings::on_checkBox_AutoToggleViews_clicked(bool checked) {
  sendSwitch(AutoToggleViews, checked);
}
void DlgSettings::on_checkBox_SyncronizeZooming_clicked(bool checked) {
  sendSwitch(SynchronizeZooming, checked);
}
void DlgSettings::on_checkBox_UseFQUniversalNest_clicked(bool checked) {
  sendSwitch(UseFQUniversalNest, checked);
}
// The two numbers must match those that updateFromDocument() reads from notationScheme.
void DlgSettings::on_radioButton_FDI_clicked() { send(DentalNotationScheme, 1); }
void DlgSettings::on_radioButton_AM_clicked() { send(DentalNotationScheme, 2); }

void DlgSettings::on_safetySpinBox_valueChanged(int nNum) {
  // A refresh sets the box to the case's number, which is no change.
  if (nNum != m_host.caseSettings().maxSafetyPins) send(SafetyPinMaxNum, nNum);
}

void DlgSettings::on_comboBox_Language_currentIndexChanged(int index) { send(SetLanguage, index); }

// Runs for the user's changes only, as showSurgeryDate() blocks the signal while it sets the
// field.
void DlgSettings::dateChangedSurgery(const QDateTime& date) {
  m_host.setCaseText("DateOfSurgery", date.toString(kDateFormat));
}

// Finds the process type by its name, because the row in the list does not tell it. The name of
// type 7 matches no entry in kSetProcess, so choosing it sends nothing and only refreshes the
// page.
void DlgSettings::on_pComboBox_Processes_currentIndexChanged(const QString& text) {
  for (int type = 0; type < std::ssize(kSetProcess); ++type) {
    // The text is empty when the list has no selection, and must not match a process whose name is
    // empty.
    if (!text.isEmpty() && text == m_processNames.at(type)) send(kSetProcess[type], 2);
  }
  // Comes after the command, so that the state is read once the choice has been sent and the page
  // can show what the process uses.
  updateFromDocument();
}

void DlgSettings::handleThicknessSliceLinesClicked(int state) {
  // Ctrl asks for extra thick lines.
  const bool extra = m_host.lastKeyModifiers().testFlag(Qt::ControlModifier) && state != 0;
  send(setThicknessSliceLines, extra ? 4 : state);
}

// The switch is sent in any case, and the message does not hold it back. It appears only when
// rotation is switched on while the occlusion step is open.
void DlgSettings::clickEnableViewRotation(bool checked) {
  sendSwitch(EnableViewRotation, checked);
  if (!checked || !m_host.caseSettings().occlusionStepOpen) return;
  m_host.prompts().show(
      {.text = QCoreApplication::translate("Message",
                                           "Slice views can not be rotateted while process step "
                                           "'Occlusion' is active.\n Please close process step "
                                           "'Occlusion' to rotate slice views."),
       .title = QCoreApplication::translate("Message", "Attention"),
       .icon = QMessageBox::Information,
       .buttons = QMessageBox::Ok});
}
