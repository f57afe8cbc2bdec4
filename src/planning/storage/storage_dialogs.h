#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class CTarveluneDoc;
struct CSaveInfo;
struct NewCaseForm;

/// The questions of `CaseStorage` that are no message boxes. A test replaces them.
struct StorageDialogs {
  explicit StorageDialogs(CTarveluneDoc& doc);

  /// Fills the form in; false if the user cancels.
  std::function<bool(NewCaseForm&)> askNewCase;
  /// Save, Open or Discard; `NoButton` if the user makes no choice.
  std::function<QMessageBox::StandardButton(const CSaveInfo&, bool hasChanges)> askAboutNewerSave;
  /// These two give an empty text if the user cancels.
  std::function<QString(const QString& preset)> askVersionComment;
  std::function<QString()> askStatusComment;
};
