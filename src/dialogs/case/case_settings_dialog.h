#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "support/commands/command_sink.h"

class UserPrompts;

namespace Ui {
class DlgSettingsClass;
}

/// What the case settings dialog shows of the open case.
struct CaseSettingsState {
  // The case's identity. `patientHidden` where the case is another user's.
  QString firstName;
  QString secondName;
  bool patientHidden = false;
  QString patientId;
  QString birthday;
  QString systemId;
  QString creationDate;
  /// 0 upper, 1 lower, 2 none chosen.
  int jaw = 2;
  /// The case's "DateOfSurgery", "dd.MM.yyyy HH:mm"; empty if it has none.
  QString surgeryDate;
  /// 1 FDI, 2 American, 0 not chosen.
  int notationScheme = 0;

  bool helpWindow = false;
  bool toolTips = false;
  bool axialPlane = false;
  bool coronalPlane = false;
  bool sagittalPlane = false;
  /// Axial, coronal, sagittal.
  std::array<bool, 3> reversed = {};
  bool planesFollow = false;
  bool objectsFollow = false;
  bool labels = false;
  bool dentalSpline = false;
  bool autoToggleViews = false;
  bool stlInPanorama = false;
  bool synchronizedZooming = false;
  bool autoSave = false;
  bool faltrumEdition = false;
  bool universalNest = false;
  int maxSafetyPins = 4;

  /// 0 to 7; see `ProcessType`.
  int processType = 1;
  /// The names of the eight process types, as the list shows them.
  std::array<QString, 8> processNames = {};
  /// Those that the list offers, in its order.
  std::vector<int> offeredProcesses = {};
  bool occlusionStepOpen = false;

  /// 2 while the case may be edited.
  int accessMode = 2;
  /// The program's open mode; 0 opens cases for viewing only.
  int openMode = 1;
};

/// What the dialog asks of the open case, besides sending its commands.
class ICaseSettingsHost : public ICommandSink {
 public:
  virtual CaseSettingsState caseSettings() const = 0;
  virtual void setCaseText(const QString& key, const QString& value) = 0;
  virtual void setCaseInt(const QString& key, int value) = 0;
  /// A control whose command the program lacks is not shown.
  virtual bool hasCommand(oxaGuiCommand id) const = 0;
  /// Those of the last key that the user pressed or released.
  virtual Qt::KeyboardModifiers lastKeyModifiers() const = 0;
  virtual UserPrompts& prompts() const = 0;

 protected:
  ~ICaseSettingsHost() = default;
};

/// The non-modal "Case Settings" of the open case. It keeps no setting: it shows what the host
/// tells and hands every change to it at once, nearly always as a command.
class DlgSettings : public QDialog {
  Q_OBJECT

 public:
  DlgSettings(ICaseSettingsHost& host, QWidget* parent = nullptr);
  ~DlgSettings() override;

  /// Shows the host's state. A refresh never writes back what it shows.
  void updateFromDocument();
  bool isThickSliceLines() const;
  /// Runs the box's handler, as a click would.
  void setThickSliceLines(bool checked);
  Ui::DlgSettingsClass& form() const { return *m_ui; }

 public slots:
  /// For other code to connect.
  void clickEnableViewRotation(bool checked = false);

 private slots:
  void on_checkBoxTooltips_clicked(bool checked);
  void on_checkBoxHelpWindow_clicked(bool checked);
  void on_checkBoxGreenSlice_clicked(bool checked);
  void on_checkBoxBlueSlice_clicked(bool checked);
  void on_checkBoxRedSlice_clicked(bool checked);
  void on_checkBox_ShowDentalSpline_clicked(bool checked);
  void on_checkBox_ShowSTL_clicked(bool checked);
  void on_checkBox_AutoSave_clicked(bool checked);
  void on_checkBox_ToggleGreenSlice_clicked(bool checked);
  void on_checkBox_ToggleBlueSlice_clicked(bool checked);
  void on_checkBox_ToggleRedSlice_clicked(bool checked);
  void on_checkBoxActuSlices_clicked(bool checked);
  void on_checkBoxActuObjects_clicked(bool checked);
  void on_checkBoxLabels_clicked(bool checked);
  void on_checkBox_AutoToggleViews_clicked(bool checked);
  void on_checkBox_SyncronizeZooming_clicked(bool checked);
  void on_checkBox_UseFQUniversalNest_clicked(bool checked);
  void on_radioButton_FDI_clicked();
  void on_radioButton_AM_clicked();
  void on_safetySpinBox_valueChanged(int nNum);
  void on_comboBox_Language_currentIndexChanged(int index);
  void dateChangedSurgery(const QDateTime& date);
  void on_pComboBox_Processes_currentIndexChanged(const QString& text);
  void handleThicknessSliceLinesClicked(int state);

 private:
  void fillProcessList(const CaseSettingsState& state);
  bool selectCurrentProcess(const CaseSettingsState& state);
  void applyOpenModeRestrictions(int openMode);
  void showSurgeryDate(const QString& stored);
  void send(oxaGuiCommand command, int state);
  void sendSwitch(oxaGuiCommand command, bool on) { send(command, on ? 2 : 0); }

  ICaseSettingsHost& m_host;
  std::unique_ptr<Ui::DlgSettingsClass> m_ui;
  /// The names of the process types, as the list was filled with them.
  std::array<QString, 8> m_processNames;
};
