#include "catalogue/database/query.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "kernel/base/log.h"

QString boundQueryText(const QSqlQuery& query) {
  QString text = query.lastQuery();
  const QMap<QString, QVariant> values = query.boundValues();
  for (auto bound = values.begin(); bound != values.end(); ++bound) {
    const QRegularExpression wholeName(QRegularExpression::escape(bound.key()) + "\\b");
    text = text.split(wholeName).join('\'' + bound.value().toString() + '\'');
  }
  return text;
}

namespace db {

// Qt binds a null string as NULL, which equals nothing, not even an empty text.
Binding::Binding(QString placeholder, const QString& text)
    : placeholder(std::move(placeholder)), value(text.isNull() ? QStringLiteral("") : text) {}

Binding::Binding(QString placeholder, const std::string& utf8)
    : Binding(std::move(placeholder), QString::fromStdString(utf8)) {}

Binding::Binding(QString placeholder, const QByteArray& blob)
    : placeholder(std::move(placeholder)), value(blob) {}

Binding::Binding(QString placeholder, double number)
    : placeholder(std::move(placeholder)), value(number) {}

Binding::Binding(QString placeholder, std::uint64_t id)
    : placeholder(std::move(placeholder)), value(static_cast<qlonglong>(id)) {}

bool execute(QSqlQuery& query, const QString& statement, const Bindings& bindings) {
  if (!query.prepare(statement)) return false;
  for (const Binding& binding : bindings) query.bindValue(binding.placeholder, binding.value);
  return query.exec();
}

std::vector<Row> select(const QSqlDatabase& database, const QString& statement,
                        const Bindings& bindings) {
  if (!database.isOpen()) return {};
  QSqlQuery query(database);
  query.setForwardOnly(true);
  std::vector<Row> rows;
  if (execute(query, statement, bindings)) {
    while (query.next()) rows.emplace_back(query.record());
  }
  if (query.lastError().isValid()) {
    logfile::diagnostics() << "query failed: " << query.lastError().text().toStdString()
                           << " on query: " << statement.toStdString() << '\n';
    return {};
  }
  return rows;
}

}  // namespace db
