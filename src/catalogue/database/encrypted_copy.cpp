/*
 * Copies a catalogue into a new encrypted file by way of a draft. The tables and views are made
 * first, then the rows are copied table by table, all in one transaction on the draft. Only when
 * that is committed and both connections are closed does the draft take the target's name. Any
 * failure is logged and returns false before then, which leaves an earlier target as it was.
 */
#include "catalogue/database/encrypted_copy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
#include <filesystem>

#include "catalogue/database/connections.h"
#include "catalogue/database/query.h"
#include "kernel/base/log.h"

namespace {

using db::NamedConnection;

void logEncryptionMessage(const QString& text) {
  logfile::diagnostics() << "DBEncryption: " << text.toStdString() << '\n';
}

bool fail(const QString& message) {
  logEncryptionMessage(message);
  return false;
}

bool fail(const QSqlError& error) { return fail("error -> " + error.text()); }

// Doubles quotes within the name, as SQL asks: a"b becomes "a""b".
QString quotedName(QString name) { return '"' + name.replace('"', "\"\"") + '"'; }

// For 3 columns, "?,?,?," is cut to its first 5 characters, which drops the last comma.
QString makePlaceholders(int count) { return QString("?,").repeated(count).left(2 * count - 1); }

bool dbEncryptCopySchema(const QSqlDatabase& source, const QSqlDatabase& target,
                         QStringList& tables) {
  QSqlQuery schema(source);
  if (!schema.exec("select * from sqlite_master")) return fail(schema.lastError());
  while (schema.next()) {
    const db::Row entry(schema.record());
    logEncryptionMessage(entry.text("sql"));
    const bool isTable = entry.text("type") == "table";
    // SQLite makes its "sqlite_" tables itself and refuses a statement that creates one.
    const bool isInternal = entry.text("name").startsWith("sqlite_");
    if (isInternal || (!isTable && entry.text("type") != "view")) continue;

    QSqlQuery create(target);
    if (!create.exec(entry.text("sql"))) return fail(create.lastError());
    if (isTable) tables << entry.text("name");
  }
  // The loop also ends when a row cannot be read, which must not pass for a complete schema.
  return !schema.lastError().isValid() || fail(schema.lastError());
}

bool copyRows(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table) {
  QSqlQuery rows(source);
  rows.setForwardOnly(true);
  if (!rows.exec("select * from " + quotedName(table))) return fail(rows.lastError());

  // Both tables were made by one statement, so their columns are in the same order.
  const int columns = rows.record().count();
  const QString statement =
      QString("insert into %1 values (%2)").arg(quotedName(table), makePlaceholders(columns));
  logEncryptionMessage(statement);
  QSqlQuery insert(target);
  if (!insert.prepare(statement)) return fail(insert.lastError());
  while (rows.next()) {
    for (int i = 0; i < columns; ++i) insert.bindValue(i, rows.value(i));
    if (!insert.exec()) return fail(insert.lastError());
  }
  return !rows.lastError().isValid() || fail(rows.lastError());
}

// `target` is a handle to the same connection, taken by value because `transaction` and `commit`
// are not const. Without the transaction SQLite would commit each inserted row on its own, which
// is far slower.
bool dbEncryptCopyData(const QSqlDatabase& source, QSqlDatabase target) {
  if (!target.transaction()) return fail(target.lastError());
  QStringList tables;
  if (!dbEncryptCopySchema(source, target, tables)) return false;
  for (const QString& table : tables) {
    if (!copyRows(source, target, table)) return false;
  }
  return target.commit() || fail(target.lastError());
}

}  // namespace

bool encryptDatabaseCopy(const QString& password, const QString& sourcePath,
                         const QString& targetPath) {
  const QString targetFailure = "can't open targetDB:" + targetPath;
  // The draft lies in the target's folder, so the rename stays within one file system.
  // `QTemporaryFile` removes it when a step fails.
  QTemporaryFile draft(targetPath + ".XXXXXX");
  if (!draft.open()) return fail(targetFailure);
  // SQLCipher writes the draft through a handle of its own, and it is renamed once complete.
  const QString draftPath = draft.fileName();
  draft.close();
  {
    const NamedConnection source("not-encrypted-db", sourcePath, password,
                                 NamedConnection::Mode::Existing);
    if (!source.error().isEmpty())
      return fail("can't open sourceDB:" + sourcePath + "\n" + source.error());
    const NamedConnection target("encrypted-db", draftPath, password,
                                 NamedConnection::Mode::NewEncrypted);
    if (!target.error().isEmpty()) return fail(targetFailure + "\n" + target.error());
    if (!dbEncryptCopyData(source.database(), target.database())) return false;
  }
  // A temporary file is open to its owner alone, and the rename would carry that over. The copy
  // takes the source's permissions instead, but stays writable even where the source is read-only.
  draft.setPermissions(QFile::permissions(sourcePath) | QFile::WriteOwner);
  std::error_code error;
  std::filesystem::rename(draftPath.toStdString(), targetPath.toStdString(), error);
  return !error || fail(targetFailure);
}
