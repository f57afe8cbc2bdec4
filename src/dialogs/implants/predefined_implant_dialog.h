#pragma once

#include <QDialog>
#include <set>

#include "dialogs/implants/implant_selection.h"
#include "support/settings/edition.h"

class QListWidget;
class UserPrompts;
namespace db {
class IDatabase;
}

/// The implant of the middle diameter and length of a series, which a click on a free tooth places.
/// Not complete if the catalogue does not offer the series.
ImplantSelection computeDefaults(const db::IDatabase& database, const QString& company,
                                 const QString& series);

/// Chooses the preferred series, starting on that of `preset`. It may be kept and run again: a run
/// that is not accepted leaves the implant as it was before.
class PredefinedImplantDialog : public QDialog {
  Q_OBJECT

 public:
  PredefinedImplantDialog(const db::IDatabase& database, Edition edition,
                          const ImplantSelection& preset, UserPrompts& prompts, QWidget* parent);

  /// Complete once the dialog is accepted.
  ImplantSelection selection() const;
  bool isComplete() const { return selection().isComplete(); }
  /// Chooses the company or the series, or failing that the first one offered.
  void setCompany(const QString& company);
  void setSeries(const QString& series);
  /// Companies whose names contain one of these, literally, are not offered.
  void setExcludedCompanies(std::set<QString> names);

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void loadCompanies(const QString& wanted);
  void loadSeries(const QString& wanted);
  bool isOffered(const QString& company) const;

  const db::IDatabase& m_database;
  const Edition m_edition;
  UserPrompts& m_prompts;
  std::set<QString> m_excluded;
  QListWidget* m_companies;
  QListWidget* m_series;
  /// Company and series when the dialog was last shown.
  std::pair<QString, QString> m_saved;
};
