#pragma once

#include <QDialog>

#include "dialogs/implants/implant_selection.h"
#include "support/edition.h"

class QListWidget;
class UserPrompts;
namespace db {
class IDatabase;
}

/// The implant of the middle diameter and length of a series, which a click on a free tooth places.
/// Not complete if the catalogue does not offer the series.
ImplantSelection computeDefaults(const db::IDatabase& database, const QString& company,
                                 const QString& series);

/// Chooses the preferred series, starting on that of `preset`.
class PredefinedImplantDialog : public QDialog {
  Q_OBJECT

 public:
  PredefinedImplantDialog(const db::IDatabase& database, Edition edition,
                          const ImplantSelection& preset, UserPrompts& prompts, QWidget* parent);

  /// Complete once the dialog is accepted.
  ImplantSelection selection() const;
  void accept() override;

 private:
  void loadSeries(const QString& wanted);

  const db::IDatabase& m_database;
  UserPrompts& m_prompts;
  QListWidget* m_companies;
  QListWidget* m_series;
};
