#include "catalogue/database/sql_db.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "catalogue/database/query.h"
#include "catalogue/pol_meshes.h"
#include "kernel/base/log.h"

namespace db {
namespace {

constexpr char kUpdateFailed[] = "sql error (update icon): ";

/// The number of rows that the statement changed; none when it failed.
std::optional<int> change(const QSqlDatabase& database, const QString& statement,
                          const Bindings& bindings, const char* caller, const char* complaint) {
  QSqlQuery query(database);
  if (execute(query, statement, bindings)) return query.numRowsAffected();
  logfile::diagnostics() << caller << ' ' << complaint << query.lastError().text().toStdString()
                         << '\n'
                         << boundQueryText(query).toStdString() << '\n';
  return std::nullopt;
}

}  // namespace

SqlDB::SqlDB(const QString& path, CataloguePolicy policy)
    : m_policy(std::move(policy)),
      m_databasePath(path.isEmpty() ? QCoreApplication::applicationDirPath() + "/oxaDentalData.db"
                                    : path),
      m_connection(kConnectionName, m_databasePath, getDatabasePassword(),
                   NamedConnection::Mode::Existing) {}

QString SqlDB::getVersion() const {
  const auto rows = select(database(),
                           "SELECT version, datetime(created_at,'unixepoch') AS version_from"
                           " FROM version_history ORDER BY created_at DESC LIMIT 1");
  if (rows.empty()) return "DB: No Version Info";
  return rows.front().text("version") + " from: " + rows.front().text("version_from") + " UTC";
}

bool SqlDB::updateImplantModel(const QString& orderCode, const QString& polPath) {
  QFile file(polPath);
  const QByteArray model = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  if (!readPolMeshFromBlob(model)) {
    logfile::diagnostics() << polPath.toStdString() << " is not a readable POL mesh\n";
    return false;
  }
  return change(database(),
                "UPDATE implant_model SET polfile = :iconL"
                " WHERE implant_id = (select ID from implant where order_code = :ID)",
                {{":iconL", model}, {":ID", orderCode}}, Q_FUNC_INFO, kUpdateFailed) > 0;
}

bool SqlDB::updateScanbodyOrderCode(const QString& oldOrderCode, const QString& newOrderCode) {
  return change(database(), "UPDATE scanbody SET order_code = :newOrderCode WHERE order_code = :ID",
                {{":newOrderCode", newOrderCode}, {":ID", oldOrderCode}}, Q_FUNC_INFO,
                kUpdateFailed) > 0;
}

bool SqlDB::executeSQL(const QString& statement, const QString& placeholder, const QString& value) {
  Bindings bindings;
  if (!placeholder.isEmpty()) bindings.emplace_back(placeholder, value);
  return change(database(), statement, bindings, Q_FUNC_INFO, "sql error (executeSQL icon): ")
      .has_value();
}

}  // namespace db
