#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "support/texts/strings.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/sample_implant.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

/// A copy of the sample catalogue that a test changes with the `sqlite3` tool, and then opens.
class ScratchCatalogue : public testing::Test {
 protected:
  ScratchCatalogue() { EXPECT_TRUE(QFile::copy(sampleCataloguePath(), path)); }

  QString scratch(const char* name) const { return (folder / name).c_str(); }

  /// The lines that `tool` prints for the statements.
  std::vector<std::string> runSql(const char* tool, const QString& file, const std::string& sql) {
    test::writeBytes(folder / "script.sql", sql + ";");
    const auto result = test::runCommand(
        QString("%1 -bail '%2' < '%3'").arg(tool, file, scratch("script.sql")).toStdString());
    EXPECT_EQ(result.exitCode, 0) << sql;
    auto lines = splitString(result.output, "\n");
    std::erase(lines, "");
    return lines;
  }
  std::vector<std::string> sql(const std::string& text) { return runSql("sqlite3", path, text); }

  /// Adds an implant without a surface text, with a copy of the model of the sample's 4 by 10.
  void addImplant(const std::string& company, const std::string& series, const std::string& code,
                  double diameter, double length) {
    const auto quoted = [](const std::string& text) {
      return QString::fromStdString(text).replace('\'', "''");
    };
    sql(QString("INSERT OR IGNORE INTO company (company) VALUES ('%1');"
                "INSERT INTO implant_series (series) VALUES ('%2');"
                "INSERT INTO implant (company_id, series_id, order_code, diameter, length, color)"
                " SELECT id, last_insert_rowid(), '%3', %4, %5, '1;2 3' FROM company"
                " WHERE company = '%1';"
                "INSERT INTO implant_model SELECT last_insert_rowid(), polfile FROM implant_view"
                " WHERE order_code = 'SMP-ST-40-100'")
            .arg(quoted(company), quoted(series), quoted(code), QString::number(diameter),
                 QString::number(length))
            .toStdString());
  }

  /// Opens the file and waits for the check for damage and its warning.
  db::IDatabase& open(const QString& file, CataloguePolicy policy = {}) {
    catalogue = {};
    catalogue = buildRepositories(std::move(policy), prompts, file);
    if (catalogue.survey) catalogue.survey->wait();
    QCoreApplication::processEvents();
    return *catalogue.database;
  }
  db::IDatabase& open(CataloguePolicy policy = {}) { return open(path, std::move(policy)); }

  test::CapturedDiagnostics diagnostics;
  test::ScratchFolder folder;
  QString path = scratch("catalogue.db");
  ScriptedPrompts prompts;
  Catalogue catalogue;
};
