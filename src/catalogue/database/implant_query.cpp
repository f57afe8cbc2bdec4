#include "catalogue/database/implant_query.h"

namespace db {

ImplantQuery& ImplantQuery::near(const char* column, double size, double window) {
  m_conditions << QString("%1 BETWEEN :%1_low AND :%1_high").arg(column);
  m_bindings.emplace_back(QString(":%1_low").arg(column), size - window);
  m_bindings.emplace_back(QString(":%1_high").arg(column), size + window);
  return *this;
}

ImplantQuery& ImplantQuery::notDeleted() {
  m_conditions << "deleted = 0";
  return *this;
}

std::vector<Row> ImplantQuery::select(const QSqlDatabase& database, const char* columns,
                                      const char* orderBy) const {
  QString statement = QString("SELECT %1 FROM implant_view").arg(columns);
  if (!m_conditions.isEmpty()) statement += " WHERE " + m_conditions.join(" AND ");
  if (orderBy) statement += QString(" ORDER BY %1").arg(orderBy);
  return db::select(database, statement, m_bindings);
}

}  // namespace db
