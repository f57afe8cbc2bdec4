/*
 * Treats the catalogue as a file: which one is picked, what happens when it can't be opened, how
 * encrypted copies are made and how maintenance calls change rows. The sqlcipher command line tool
 * is the independent witness, once reading what encryptDatabaseCopy wrote and once writing a file
 * that the program has to open. Failures are checked where they surface, in the prompts and in the
 * diagnostics, together with what must stay unchanged on disk.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>

#include "catalogue/database/connections.h"
#include "catalogue/database/encrypted_copy.h"
#include "catalogue/database/sql_db.h"
#include "support/files/platform.h"
#include "tests/catalogue/scratch_catalogue.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using CatalogueFiles = ScratchCatalogue;

// With nothing installed, the sample is the answer. The parts of a version compare as numbers, so
// 1.10 beats 1.2, although it sorts lower as text. A name without a version loses to both, and the
// .txt file is ignored in spite of its 2.0.
TEST_F(CatalogueFiles, NewestInstalledFileBeatsOlderOnesAndTheSample) {
  EXPECT_EQ(findCatalogueFile(), sampleCataloguePath());

  const QDir root(getDataRoot());
  const QStringList names{"lab-1.2.db", "lab-1.10.db", "lab.db", "lab-2.0.txt"};
  for (const QString& name : names) ASSERT_TRUE(QFile::copy(path, root.filePath(name)));
  EXPECT_EQ(findCatalogueFile(), root.filePath("lab-1.10.db"));
  // Copies left in the data root would go on beating the sample for later callers of
  // findCatalogueFile.
  for (const QString& name : names) QFile::remove(root.filePath(name));
}

// The files fail in different ways: 300 bytes hold SQLite's 100-byte header but not a whole page,
// whose minimum is 512, and the foreign file is properly encrypted under another password.
TEST_F(CatalogueFiles, OneThatDoesNotOpenIsReportedAndLeftAlone) {
  test::writeBytes(folder / "empty.db", "");
  test::writeBytes(folder / "cut.db", test::readBytes(folder / "catalogue.db").substr(0, 300));
  ASSERT_TRUE(encryptDatabaseCopy("another password", path, scratch("foreign.db")));

  for (const auto& [name, reason] : {std::pair{"missing.db", "missing"},
                                     {"empty.db", "empty"},
                                     {"cut.db", "malformed"},
                                     {"foreign.db", "wrong password"}}) {
    // Each message is judged alone; text from the previous file could otherwise satisfy the
    // checks.
    prompts.shown.clear();
    const auto& db = open(scratch(name));
    EXPECT_THAT(prompts.text(), HasSubstr(name));
    EXPECT_THAT(prompts.text(), testing::ContainsRegex(std::string("offered.*") + reason));
    // The object from a failed opening stays usable: it answers with a fixed version text, empty
    // lists and null entities, so callers need no separate path.
    EXPECT_EQ(db.getVersion(), "DB: No Version Info");
    EXPECT_THAT(db.getCompanies(), IsEmpty());
    EXPECT_FALSE(catalogue.implants->get(1));
  }
  // SQLite creates a missing file when it opens one by default, which would leave an empty
  // catalogue behind.
  EXPECT_FALSE(QFile::exists(scratch("missing.db")));
  // The prompts now hold just the message about the foreign file, while the diagnostics have
  // gathered those of the whole loop.
  EXPECT_THAT(prompts.text() + diagnostics.text(),
              testing::Not(HasSubstr(getDatabasePassword().toStdString())));
}

// An empty path is resolved to a full one, which can be read even after the opening failed. The
// test relies on no such file lying beside the test program.
TEST_F(CatalogueFiles, WithoutAPathTheFileBesideTheProgramIsMeant) {
  const db::SqlDB db("");
  EXPECT_EQ(db.getDatabasePath(), QCoreApplication::applicationDirPath() + "/oxaDentalData.db");
  EXPECT_THAT(db.getOpenError().toStdString(), HasSubstr("missing"));
  EXPECT_FALSE(QFile::exists(db.getDatabasePath()));
}

// The extra table is hard to copy: its name holds a quote, a bracket and a space, one column is a
// keyword, and 9007199254740993 is 2^53 + 1, which a double can't hold. AUTOINCREMENT also brings
// in SQLite's own sqlite_sequence table. The census reads values through quote(), which tells
// NULL, '' and x'' apart.
TEST_F(CatalogueFiles, SqlcipherToolFindsEveryRowInTheEncryptedCopy) {
  // The sample has empty tables between full ones.
  sql(R"(CREATE TABLE "odd ""] name" (id INTEGER PRIMARY KEY AUTOINCREMENT, "order", "a b");
         INSERT INTO "odd ""] name" VALUES (1, NULL, ''), (2, x'', 0),
                                         (9007199254740993, 0.1, x'00ff'))");
  std::string census = R"(SELECT id, quote("order"), quote("a b") FROM "odd ""] name";)";
  // The query writes one count statement for each table and view, with %w doubling the quotes
  // inside names. The lines it returns are appended as SQL, so the same census can be run on the
  // original and on the copies.
  for (const std::string& count :
       sql(R"(SELECT printf('SELECT count(*) FROM "%w";', name) FROM sqlite_master
              WHERE type IN ('table', 'view'))")) {
    census += count;
  }
  const QString copy = scratch("copy.db");
  // A file that already exists under the target's name has to be replaced.
  test::writeBytes(folder / "copy.db", "an older file");

  ASSERT_TRUE(encryptDatabaseCopy("it's secret", path, copy));
  EXPECT_TRUE(isEncryptedDatabaseFile(copy));
  EXPECT_THAT(test::readBytes(folder / "copy.db"), testing::Not(HasSubstr("SMP-ST")));
  EXPECT_EQ(runSql("sqlcipher", copy, "PRAGMA key = 'it''s secret';" + census), sql(census));

  // The source may itself be encrypted, here under the same password as the new copy.
  ASSERT_TRUE(encryptDatabaseCopy("it's secret", copy, scratch("again.db")));
  EXPECT_EQ(runSql("sqlcipher", scratch("again.db"), "PRAGMA key = 'it''s secret';" + census),
            sql(census));
}

TEST_F(CatalogueFiles, CatalogueThatTheSqlcipherToolEncryptedOpens) {
  const std::string password = getDatabasePassword().toStdString();
  runSql("sqlcipher", path,
         "ATTACH DATABASE '" + (folder / "peer.db").string() + "' AS peer KEY '" + password +
             "'; SELECT sqlcipher_export('peer'); DETACH DATABASE peer");
  ASSERT_TRUE(isEncryptedDatabaseFile(scratch("peer.db")));

  const auto& db = open(scratch("peer.db"));
  EXPECT_EQ(prompts.text(), "");
  EXPECT_THAT(db.getCompanies(), ElementsAre(kSample));
  // The expected counts come from the plain file, so rows lost on the way through the tool would
  // show.
  EXPECT_EQ(db.getOrderCodes(kSample, "").size(),
            std::stoul(sql("SELECT count(*) FROM implant")[0]));
  EXPECT_EQ(catalogue.sleeves->getByKit(900).size(),
            std::stoul(sql("SELECT count(*) FROM sleeve WHERE surgical_kit_id = 900")[0]));
}

// An empty password, a missing source and a target in a missing folder must each fail without
// touching the file that is already there.
TEST_F(CatalogueFiles, FailedCopySaysSoAndKeepsTheTarget) {
  const QString target = scratch("target.db");
  test::writeBytes(folder / "target.db", "kept");
  EXPECT_FALSE(encryptDatabaseCopy("", path, target));
  EXPECT_FALSE(encryptDatabaseCopy("key", scratch("missing.db"), target));
  EXPECT_FALSE(encryptDatabaseCopy("key", path, scratch("no/folder.db")));
  EXPECT_THAT(diagnostics.text(), HasSubstr("DBEncryption: can't open targetDB:"));

  sql("PRAGMA ignore_check_constraints = 1; UPDATE implant SET length = -1 WHERE id = 7");
  EXPECT_FALSE(encryptDatabaseCopy("key", path, target));
  EXPECT_THAT(diagnostics.text(), HasSubstr("error -> CHECK constraint failed"));
  EXPECT_EQ(test::readBytes(folder / "target.db"), "kept");
  // The pattern also matches names such as target.db-journal, so a temporary file left beside the
  // target would be found.
  EXPECT_THAT(QDir(scratch("")).entryList({"*.db*"}), ElementsAre("catalogue.db", "target.db"));
}

TEST_F(CatalogueFiles, MaintenanceChangesARowOrSaysThatItDidNot) {
  // Exports a real mesh from the database with writefile, a function of the SQLite shell, to serve
  // as the valid model file below.
  sql("SELECT writefile('" + (folder / "tube.pol").string() +
      "', polfile) FROM sleeve_model WHERE sleeve_id = 25;"
      "INSERT INTO scanbody (id, order_code) VALUES (1, 'old')");
  test::writeBytes(folder / "text.pol", "no mesh");
  auto& db = open();
  const auto implant = catalogue.implants->getByOrderCode("SMP-ST-40-100", "");
  const zarn::ModelBytes before = implant->getModel()->getData();

  // A missing file, a file without a mesh and an unknown order code are each refused, and the
  // stored model stays byte for byte the same.
  EXPECT_FALSE(db.updateImplantModel("SMP-ST-40-100", scratch("missing.pol")));
  EXPECT_FALSE(db.updateImplantModel("SMP-ST-40-100", scratch("text.pol")));
  EXPECT_FALSE(db.updateImplantModel("no such implant", scratch("tube.pol")));
  EXPECT_EQ(implant->getModel()->getData(), before);
  EXPECT_TRUE(db.updateImplantModel("SMP-ST-40-100", scratch("tube.pol")));
  // The implant was fetched before the update and still returns the new bytes, so its model must
  // not be served from an outdated copy.
  EXPECT_EQ(implant->getModel()->getData(), catalogue.sleeves->get(25)->getModel()->getData());

  EXPECT_TRUE(db.updateScanbodyOrderCode("old", "new"));
  EXPECT_TRUE(db.executeSQL("UPDATE scanbody SET name = :name", ":name", "it's"));
  EXPECT_THAT(sql("SELECT order_code, name FROM scanbody WHERE id = 1"), ElementsAre("new|it's"));
  // Adding the sample's maker a second time fails, and the diagnostics quote the statement with
  // the bound value in place of :name.
  EXPECT_FALSE(db.executeSQL("INSERT INTO company (company) VALUES (:name)", ":name", kSample));
  EXPECT_THAT(diagnostics.text(), HasSubstr("VALUES ('Sample (not for clinical use)')"));
}

}  // namespace
