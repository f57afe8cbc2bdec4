#pragma once

#include <QStringList>

#include "catalogue/database/query.h"
#include "catalogue/sizes.h"

namespace db {

/// Puts a statement on `implant_view` together. Column names are the program's own literals; values
/// are bound.
class ImplantQuery {
 public:
  /// The implants of one series, or with the next constructor of one series and surface.
  template <class Text>
  ImplantQuery(const Text& company, const Text& series) {
    where("company", company).where("series", series);
  }
  template <class Text>
  ImplantQuery(const Text& company, const Text& series, const Text& surface)
      : ImplantQuery(company, series) {
    where("surface_spec", surface);
  }
  ImplantQuery() = default;

  template <class Text>
  ImplantQuery& where(const char* column, const Text& text) {
    m_conditions << QString("%1 = :%1").arg(column);
    m_bindings.emplace_back(QString(":%1").arg(column), text);
    return *this;
  }
  ImplantQuery& near(const char* column, double size, double window = catalogue::kSizeTolerance);
  ImplantQuery& notDeleted();

  std::vector<Row> select(const QSqlDatabase& database, const char* columns,
                          const char* orderBy = nullptr) const;

 private:
  QStringList m_conditions;
  Bindings m_bindings;
};

}  // namespace db
