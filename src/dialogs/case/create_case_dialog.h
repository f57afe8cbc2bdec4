#pragma once

#include <QDialog>
#include <memory>

#include "storage/new_case.h"

class QDateEdit;
class Ui_DlgPlanningSettings_big;
class UserPrompts;

/// Asks what a new case is for, whose it is and where it goes.
class QDlgPlanningSettings_Big final : public QDialog {
  Q_OBJECT

 public:
  QDlgPlanningSettings_Big(NewCaseForm presets, UserPrompts& prompts, QWidget* parent = nullptr);
  ~QDlgPlanningSettings_Big() override;

  /// The answers, once the dialog is accepted.
  const NewCaseForm& form() const { return m_form; }

  /// Stays open, and says why, while something is missing.
  void accept() override;

 private:
  void restoreFields();
  void applyRules();
  void useBirthdayPicker();
  void connectFields();

  void setProcessType(int type);
  int getJawType() const;
  bool asksForJaw() const;
  void updateSectionTitles();
  void updateCaseIdentification();
  /// Frames in red what the edition requires and is missing.
  bool checkRequiredFields();

  NewCaseForm m_form;
  UserPrompts& m_prompts;
  std::unique_ptr<Ui_DlgPlanningSettings_big> m_ui;
  /// Only in the edition that makes the patient's id from the date of birth.
  QDateEdit* m_birthdayDateEdit = nullptr;
};
