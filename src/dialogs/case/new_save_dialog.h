#pragma once

#include <QDialog>

/// Tells that someone else has saved the case. `exec` gives `QMessageBox::Save` or `Discard` if the
/// user has changes, otherwise `Open`; and 0 if the dialog is closed without a choice.
class CDlgHandleNewSave final : public QDialog {
 public:
  CDlgHandleNewSave(const QString& owner, const QString& saveDate, bool hasChanges);
};
