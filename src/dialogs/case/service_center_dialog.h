#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class PlanningSettingsSmall;
}

/// What the case's owner asks the service centre to prepare, and remarks for it. The caller fills
/// the four flags and the remarks, calls `updateControls`, and reads `optionCode` and `remarks`
/// after an accepted run.
class QDlgPlanningSettingSmall final : public QDialog {
  Q_OBJECT

 public:
  explicit QDlgPlanningSettingSmall(QWidget* parent = nullptr);
  ~QDlgPlanningSettingSmall() override;

  void updateControls();
  /// The button box stays usable either way, so that a reader can close the dialog.
  void setEditable(bool editable);

  /// The letters R, O, U and N of the ticked options, in this order, and "Z".
  static QString optionCodeOf(bool reference, bool occlusion, bool segmentation, bool nerve);

  bool bReference = false;
  bool bOcclusion = false;
  bool bSegmentation = false;
  bool bNerve = false;
  QString remarks;
  /// Empty until the dialog was accepted.
  QString optionCode;

 public slots:
  void accept() override;

 private:
  std::unique_ptr<Ui::PlanningSettingsSmall> m_ui;
};
