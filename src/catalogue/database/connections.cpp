#include "catalogue/database/connections.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "catalogue/database/sqlcipher_driver.h"
#include "support/settings/settings.h"

bool isEncryptedDatabaseFile(const QString& path) {
  QFile file(path);
  return !file.open(QIODevice::ReadOnly) || file.read(6) != "SQLite";
}

QString getDatabasePassword() { return kCataloguePassword.value(); }

namespace db {
namespace {

constexpr char kCipherDriver[] = "SQLITECIPHER";

struct CipherDriverCreator final : QSqlDriverCreatorBase {
  QSqlDriver* createObject() const override { return makeSqlCipherDriver().release(); }
};

QSqlDatabase addEncrypted(const QString& name, const QString& password) {
  if (!QSqlDatabase::isDriverAvailable(kCipherDriver)) {
    QSqlDatabase::registerSqlDriver(kCipherDriver, new CipherDriverCreator);
  }
  QSqlDatabase database = QSqlDatabase::addDatabase(kCipherDriver, name);
  database.setPassword(password);
  return database;
}

/// SQLite opens any file without looking at it, so this reads from it too.
QString openAndRead(QSqlDatabase& database) {
  if (!database.open()) return database.lastError().text();
  const QSqlError error = database.exec("SELECT count(*) FROM sqlite_master").lastError();
  if (!error.isValid()) return {};
  database.close();
  return error.text();
}

}  // namespace

NamedConnection::NamedConnection(QString name, const QString& path, const QString& password,
                                 Mode mode)
    : m_name(std::move(name)) {
  // A missing file counts as encrypted, so Qt's own driver, which would create it, never sees it.
  m_database = isEncryptedDatabaseFile(path) ? addEncrypted(m_name, password)
                                             : QSqlDatabase::addDatabase("QSQLITE", m_name);
  m_database.setDatabaseName(path);
  if (mode == Mode::NewEncrypted) m_database.setConnectOptions(kCreateFileOption);

  if (mode == Mode::Existing && QFileInfo(path).size() == 0) {
    m_error = QCoreApplication::translate("Catalogue", "The file is missing or empty.");
  } else {
    m_error = openAndRead(m_database);
  }
}

NamedConnection::~NamedConnection() {
  // Qt only lets go of a connection to which no handle is left.
  m_database = {};
  QSqlDatabase::removeDatabase(m_name);
}

}  // namespace db
