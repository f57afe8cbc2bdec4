#pragma once

#include <QSqlDatabase>
#include <QString>

/// True for every file that is not a readable, plain SQLite file.
bool isEncryptedDatabaseFile(const QString& path);

/// The setting with which encrypted catalogues are read and written.
QString getDatabasePassword();

namespace db {

/// A named Qt SQL connection that is registered for as long as this object lives.
class NamedConnection {
 public:
  enum class Mode {
    Existing,      ///< A plain or an encrypted file; nothing is created when it is missing.
    NewEncrypted,  ///< An encrypted file that is missing or empty so far.
  };

  /// Opens the file at once. A plain one needs no password.
  NamedConnection(QString name, const QString& path, const QString& password, Mode mode);
  ~NamedConnection();
  NamedConnection(const NamedConnection&) = delete;
  NamedConnection& operator=(const NamedConnection&) = delete;

  const QSqlDatabase& database() const { return m_database; }
  /// Why the file did not open; empty when it did.
  const QString& error() const { return m_error; }

 private:
  QString m_name;
  QSqlDatabase m_database;
  QString m_error;
};

}  // namespace db
