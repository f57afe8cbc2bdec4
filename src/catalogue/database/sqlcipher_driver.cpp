// The only source that may call sqlite3_*: here the names mean SQLCipher's private copy of SQLite,
// everywhere else in the process the system's (see CMakeLists.txt).
#include "catalogue/database/sqlcipher_driver.h"

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <vector>

namespace db {
namespace {

using Connection = std::shared_ptr<sqlite3>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

QSqlError errorOf(sqlite3* connection, QSqlError::ErrorType type, const QString& context = {}) {
  return QSqlError(context, QString::fromUtf8(sqlite3_errmsg(connection)), type,
                   QString::number(sqlite3_errcode(connection)));
}

int bind(sqlite3_stmt* statement, int index, const QVariant& value) {
  // SQLite hands out an empty blob as a null pointer, which Qt takes for a null byte array.
  if (value.isNull() && value.type() != QVariant::ByteArray) {
    return sqlite3_bind_null(statement, index);
  }
  switch (value.type()) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
      return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QVariant::Double:
      return sqlite3_bind_double(statement, index, value.toDouble());
    case QVariant::ByteArray: {
      const QByteArray blob = value.toByteArray();
      return sqlite3_bind_blob(statement, index, blob.constData(), blob.size(), SQLITE_TRANSIENT);
    }
    default: {
      const QByteArray text = value.toString().toUtf8();
      return sqlite3_bind_text(statement, index, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
  }
}

QVariant columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<qlonglong>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_BLOB: {
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
      return QByteArray(blob, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    default:
      return {};
  }
}

/// Reads all rows when it is executed, so that it can be walked in any order and holds no lock.
class SqlCipherResult final : public QSqlResult {
 public:
  SqlCipherResult(const QSqlDriver* driver, Connection connection)
      : QSqlResult(driver), m_connection(std::move(connection)) {}

 protected:
  bool reset(const QString& query) override { return prepare(query) && exec(); }

  bool prepare(const QString& query) override {
    const QByteArray text = query.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* rest = nullptr;
    const int code =
        sqlite3_prepare_v2(m_connection.get(), text.constData(), -1, &statement, &rest);
    m_statement.reset(statement);
    if (code != SQLITE_OK) return fail(errorOf(m_connection.get(), QSqlError::StatementError));
    if (!statement || !QByteArray(rest).trimmed().isEmpty()) {
      m_statement.reset();
      return fail(QSqlError("Expected exactly one statement", {}, QSqlError::StatementError));
    }
    return true;
  }

  bool exec() override {
    m_rows.clear();
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    if (!m_statement || !bindAll()) return false;
    readColumnNames();
    if (!readRows()) return false;
    setSelect(!m_columns.isEmpty());
    setActive(true);
    return true;
  }

  bool fetch(int row) override {
    if (row < 0 || row >= size()) return false;
    setAt(row);
    return true;
  }
  bool fetchFirst() override { return fetch(0); }
  bool fetchLast() override { return fetch(size() - 1); }
  QVariant data(int column) override { return m_rows.at(at()).value(column); }
  bool isNull(int column) override { return data(column).isNull(); }
  int size() override { return static_cast<int>(m_rows.size()); }
  int numRowsAffected() override { return m_rowsAffected; }
  QSqlRecord record() const override { return m_columns; }

 private:
  bool fail(const QSqlError& error) {
    setLastError(error);
    return false;
  }

  bool bindAll() {
    const QVector<QVariant>& values = boundValues();
    if (values.size() != sqlite3_bind_parameter_count(m_statement.get())) {
      return fail(QSqlError("Parameter count mismatch", {}, QSqlError::StatementError));
    }
    for (int i = 0; i < values.size(); ++i) {
      if (bind(m_statement.get(), i + 1, values[i]) != SQLITE_OK) {
        return fail(errorOf(m_connection.get(), QSqlError::StatementError));
      }
    }
    return true;
  }

  void readColumnNames() {
    m_columns.clear();
    for (int i = 0; i < sqlite3_column_count(m_statement.get()); ++i) {
      m_columns.append(QSqlField(QString::fromUtf8(sqlite3_column_name(m_statement.get(), i))));
    }
  }

  bool readRows() {
    int code = SQLITE_OK;
    while ((code = sqlite3_step(m_statement.get())) == SQLITE_ROW) {
      QVector<QVariant>& row = m_rows.emplace_back();
      for (int i = 0; i < m_columns.count(); ++i) row.append(columnValue(m_statement.get(), i));
    }
    if (code != SQLITE_DONE) fail(errorOf(m_connection.get(), QSqlError::StatementError));
    m_rowsAffected = sqlite3_changes(m_connection.get());
    sqlite3_reset(m_statement.get());
    return code == SQLITE_DONE;
  }

  Connection m_connection;  // Shared, since a statement has to go before its connection.
  Statement m_statement{nullptr, sqlite3_finalize};
  QSqlRecord m_columns;
  std::vector<QVector<QVariant>> m_rows;
  int m_rowsAffected = 0;
};

class SqlCipherDriver final : public QSqlDriver {
 public:
  // Without `NamedPlaceholders`, Qt turns names into positions for us.
  bool hasFeature(DriverFeature feature) const override {
    return feature == Transactions || feature == QuerySize || feature == BLOB ||
           feature == Unicode || feature == PreparedQueries || feature == PositionalPlaceholders;
  }

  bool open(const QString& path, const QString& /*user*/, const QString& password,
            const QString& /*host*/, int /*port*/, const QString& options) override {
    close();
    const QSqlError error = connect(path, password.toUtf8(), options == kCreateFileOption);
    if (error.isValid()) m_connection.reset();
    setLastError(error);
    setOpen(!error.isValid());
    setOpenError(error.isValid());
    return !error.isValid();
  }

  void close() override {
    m_connection.reset();
    setOpen(false);
  }

  QSqlResult* createResult() const override { return new SqlCipherResult(this, m_connection); }

  bool beginTransaction() override { return runTransactionStep("BEGIN"); }
  bool commitTransaction() override { return runTransactionStep("COMMIT"); }
  bool rollbackTransaction() override { return runTransactionStep("ROLLBACK"); }

 private:
  bool run(const char* statement) {
    return sqlite3_exec(m_connection.get(), statement, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  bool runTransactionStep(const char* statement) {
    if (run(statement)) return true;
    setLastError(errorOf(m_connection.get(), QSqlError::TransactionError));
    return false;
  }

  QSqlError connect(const QString& path, const QByteArray& password, bool create) {
    // SQLCipher takes an empty key to mean no encryption.
    if (password.isEmpty())
      return QSqlError("The password is empty.", {}, QSqlError::ConnectionError);

    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &connection, flags, nullptr);
    m_connection = Connection(connection, sqlite3_close);
    if (code != SQLITE_OK) return errorOf(connection, QSqlError::ConnectionError);

    // A key is only tried when the first page is read.
    if (sqlite3_key(connection, password.constData(), password.size()) != SQLITE_OK ||
        !run("SELECT count(*) FROM sqlite_master")) {
      return errorOf(connection, QSqlError::ConnectionError, "(wrong password or damaged file)");
    }
    return {};
  }

  Connection m_connection;
};

}  // namespace

std::unique_ptr<QSqlDriver> makeSqlCipherDriver() { return std::make_unique<SqlCipherDriver>(); }

}  // namespace db
