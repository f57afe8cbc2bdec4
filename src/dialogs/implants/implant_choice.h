#pragma once

#include <QColor>
#include <array>
#include <functional>
#include <vector>

#include "dialogs/implants/implant_selection.h"
#include "support/settings/edition.h"
#include "support/settings/user_counters.h"

namespace db {
class IDatabase;
}

/// Narrows the catalogue down to one implant, column by column. A choice refills the columns to its
/// right, and each of those keeps what comes nearest to its last value.
class ImplantChoice {
 public:
  enum Column { Company, Series, Diameter, Length, Surface, Abutment, ColumnCount };

  struct Row {
    QString text;
    QColor color = {};
    /// Of an abutment, whose `text` is its order code.
    QString description = {};

    friend bool operator==(const Row&, const Row&) = default;
  };

  struct Options {
    Edition edition = {};
    UserCounters counters = {};
    /// The implant's surgical kit, which rules out some lengths and abutments.
    int kit = 0;
    /// The makers' lists: the text of a field for an order code, or none.
    std::function<QString(const QString& orderCode, const QString& field)> catalogText = {};
  };

  /// Starts on what comes nearest to `preset`.
  ImplantChoice(const db::IDatabase& database, Options options, const ImplantSelection& preset);

  const std::vector<Row>& rows(Column column) const { return m_rows[column]; }
  /// -1 for an empty column. Row 0 of the abutments stands for none.
  int current(Column column) const { return m_current[column]; }
  void choose(Column column, int row);

  /// Its order code is empty while no implant of the catalogue is chosen.
  const ImplantSelection& selection() const { return m_selection; }
  QString implantDescription() const;
  QString region() const { return catalogText(m_selection.orderCode, "regions"); }
  bool isGuideNumberMode() const { return m_options.edition.isFaltrumEdition(); }
  bool isCompanyFixed() const { return isGuideNumberMode() || m_options.edition.isTravexEdition(); }

  /// Moves the chosen company up the list for the next time.
  void countUse() const;

 private:
  void refillFrom(int first);
  std::vector<Row> list(Column column) const;
  std::vector<Row> companies() const;
  std::vector<Row> abutments() const;
  int nearestRow(Column column) const;
  void take(Column column);
  QString findOrderCode() const;
  QString catalogText(const QString& orderCode, const QString& field) const;

  const db::IDatabase& m_database;
  Options m_options;
  std::array<std::vector<Row>, ColumnCount> m_rows;
  std::array<int, ColumnCount> m_current{};
  std::array<QString, ColumnCount> m_wanted;
  QString m_presetOrderCode;
  ImplantSelection m_selection;
};
