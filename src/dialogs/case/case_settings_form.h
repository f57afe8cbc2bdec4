#pragma once

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QWidget;

namespace Ui {

/// The form of the case settings dialog. Its texts are translated in the context
/// "DlgSettingsClass"; the dialog addresses the widgets by these names.
class DlgSettingsClass {
 public:
  QLabel* label_3;
  QLineEdit* lineEdit_PatientName;
  QLabel* dataOfBirthLabel;
  QLineEdit* lineEdit_Birthday;
  QLabel* label_2;
  QLineEdit* lineEdit_OwnersID;
  QLabel* systemIDLabel;
  QLineEdit* lineEdit_SystemID;
  QLabel* label;
  QLineEdit* lineEdit_CaseCreationDate;
  QLabel* jawTypeLabel;
  QLineEdit* lineEdit_Jaw;
  QLabel* label_4;
  QDateTimeEdit* dateTimeEdit_Surgery;
  QPlainTextEdit* plainTextEdit;
  QGroupBox* groupBox_3;
  QCheckBox* checkBoxActuSlices;
  QCheckBox* checkBoxActuObjects;
  QGroupBox* groupBox_4;
  QCheckBox* checkBoxBlueSlice;
  QCheckBox* checkBoxGreenSlice;
  QCheckBox* checkBoxRedSlice;
  QCheckBox* checkBoxHelpWindow;
  QCheckBox* checkBoxTooltips;
  QCheckBox* checkBoxLabels;
  QGroupBox* groupBox_6;
  QCheckBox* checkBox_AutoSave;
  QCheckBox* checkBox_ShowDentalSpline;
  QCheckBox* checkBox_UseFQUniversalNest;
  QLabel* label_MaxNumSaftyPins;
  QSpinBox* safetySpinBox;
  QGroupBox* groupBox_7;
  QComboBox* comboBox_Language;
  QGroupBox* groupBox_5;
  QCheckBox* checkBox_ToggleGreenSlice;
  QCheckBox* checkBox_ToggleBlueSlice;
  QCheckBox* checkBox_ToggleRedSlice;
  QCheckBox* checkBox_ThickSliceLines;
  QCheckBox* checkBox_AutoToggleViews;
  QCheckBox* checkBox_SyncronizeZooming;
  QCheckBox* checkBox_ShowSTL;
  QGroupBox* groupBox;
  QComboBox* pComboBox_Processes;
  QGroupBox* groupBox_2;
  QRadioButton* radioButton_FDI;
  QRadioButton* radioButton_AM;
  QDialogButtonBox* buttonBox;
  /// Holds everything above the Close button, which stays in sight below it.
  QScrollArea* scrollArea;
  QWidget* scrollAreaWidgetContents;

  /// Builds the widgets on `dialog`, sets their texts and has the Close button close it. The
  /// dialog's own slots are connected by name.
  void setupUi(QDialog* dialog);
  void retranslateUi(QDialog* dialog);

 private:
  void createIdentityFields(QWidget* page);
  /// The 3-D view's, the slices' and the miscellaneous settings.
  void createViewGroups(QWidget* page);
  /// The language, the slice views' behaviour, the process and the tooth notation.
  void createCaseGroups(QWidget* page);
  /// On the scrolled page, the case's identity above the groups in two columns; the Close button
  /// below the page.
  void layOut(QDialog* dialog);
};

}  // namespace Ui
