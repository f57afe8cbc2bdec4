#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QSqlQuery;

/// The query's statement with each placeholder replaced by its quoted value. For messages only:
/// nothing is escaped.
QString boundQueryText(const QSqlQuery& query);

namespace db {

/// Of the Qt SQL connection that `SqlDB` holds open.
inline constexpr char kConnectionName[] = "implant_sql_database";

/// The value of a named placeholder. Values reach SQL in no other way.
struct Binding {
  Binding(QString placeholder, const QString& text);
  Binding(QString placeholder, const std::string& utf8);
  Binding(QString placeholder, const QByteArray& blob);
  Binding(QString placeholder, double number);
  Binding(QString placeholder, std::uint64_t id);

  QString placeholder;
  QVariant value;
};
using Bindings = std::vector<Binding>;

/// One row of a result. A column that the result lacks reads as 0 or empty; of two columns with one
/// name the first counts.
class Row {
 public:
  explicit Row(QSqlRecord record) : m_record(std::move(record)) {}

  QString text(const char* column) const { return value(column).toString(); }
  std::string utf8(const char* column) const { return text(column).toStdString(); }
  QByteArray bytes(const char* column) const { return value(column).toByteArray(); }
  double real(const char* column) const { return value(column).toDouble(); }
  int integer(const char* column) const { return value(column).toInt(); }
  std::uint64_t id(const char* column) const { return value(column).toULongLong(); }
  bool flag(const char* column) const { return value(column).toBool(); }

 private:
  QVariant value(const char* column) const { return m_record.value(QLatin1String(column)); }

  QSqlRecord m_record;
};

/// Prepares, binds and executes. On failure the query holds the error.
bool execute(QSqlQuery& query, const QString& statement, const Bindings& bindings = {});

/// All rows of a statement. One that fails is logged and gives none.
std::vector<Row> select(const QSqlDatabase& database, const QString& statement,
                        const Bindings& bindings = {});

/// What `read` makes of each row.
template <class Read>
auto readEach(const std::vector<Row>& rows, Read read) {
  std::vector<std::invoke_result_t<Read, const Row&>> values;
  values.reserve(rows.size());
  for (const Row& row : rows) values.push_back(read(row));
  return values;
}

}  // namespace db
