/*
 * Checks the lists that the catalogue offers: makers, series, sizes, order codes, abutments and
 * add-ons. The first test compares them with plain SQL run on the same data, once for the plain
 * file and once for an encrypted copy. The others cover awkward names, the policies passed to
 * open() that narrow the lists, and the order and contents of abutments. Rows are changed before
 * open(), except where a test opens the same data again under another policy.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "catalogue/database/encrypted_copy.h"
#include "support/settings/settings.h"
#include "tests/catalogue/scratch_catalogue.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using Lists = ScratchCatalogue;

// Writes sizes the way the SQLite shell prints them, with one decimal and a bar between columns,
// so that a size of 4 starts its line with "4.0|". This fits sizes with no more than one decimal.
std::vector<std::string> asLines(const std::vector<db::SizeAndColor>& sizes) {
  std::vector<std::string> lines;
  for (const auto& [size, color] : sizes) {
    lines.push_back(QString("%1|%2").arg(size, 0, 'f', 1).arg(color).toStdString());
  }
  return lines;
}

// Brings Qt's text to the UTF-8 strings that sql() returns, so that whole lists can be compared.
std::vector<std::string> utf8Lines(const std::vector<QString>& texts) {
  std::vector<std::string> lines;
  for (const QString& text : texts) lines.push_back(text.toStdString());
  return lines;
}

TEST_F(Lists, EqualPlainSqlWithoutHiddenAndDeletedRowsUnderBothDrivers) {
  addImplant("Hidden", "H", "H-1", 4, 10);
  addImplant("Lab", "L", "L-1", 4, 10);
  // Each change aims at one rule: a hidden maker and one without implants must both drop out,
  // deleted rows must take their sizes with them, priority must outrank the alphabet, and the
  // version must come from the newer of two history rows.
  sql("UPDATE company SET hidden = 1 WHERE company = 'Hidden';"
      "INSERT INTO company (company) VALUES ('Without implants');"
      "UPDATE implant SET deleted = 1 WHERE diameter = 4.5 OR order_code = 'SMP-TP-40-130';"
      "UPDATE implant_series SET priority = 9 WHERE series = 'Tapered';"
      "INSERT INTO version_history VALUES ('2.3', 1800000000), ('old', 0)");
  const auto companies =
      sql("SELECT company FROM company WHERE NOT hidden AND id IN (SELECT company_id FROM implant)"
          " ORDER BY 1");
  const auto series =
      sql("SELECT series FROM implant_series WHERE id IN (SELECT series_id FROM implant"
          " WHERE company_id = 1) ORDER BY priority DESC, series");
  const auto diameters =
      sql("SELECT DISTINCT diameter, color FROM implant WHERE series_id = 2 AND NOT deleted ORDER "
          "BY 1");
  const auto lengths =
      sql("SELECT length, color FROM implant WHERE series_id = 2 AND diameter = 4 AND NOT deleted"
          " ORDER BY 1");
  // Fixed sizes guard the comparison: if the expected lists were empty, an empty answer would pass
  // as equal.
  ASSERT_THAT(companies, SizeIs(2));
  ASSERT_THAT(diameters, SizeIs(3));
  ASSERT_THAT(lengths, SizeIs(4));
  ASSERT_TRUE(encryptDatabaseCopy(kCataloguePassword.value(), path, scratch("encrypted.db")));

  for (const QString& file : {path, scratch("encrypted.db")}) {
    SCOPED_TRACE(file.toStdString());
    const auto& db = open(file);
    // The stored time is in seconds since the Unix epoch and is shown in UTC, so the text does not
    // depend on the machine's time zone.
    EXPECT_EQ(db.getVersion(), "2.3 from: 2027-01-15 08:00:00 UTC");
    EXPECT_EQ(utf8Lines(db.getCompanies()), companies);
    EXPECT_EQ(utf8Lines(db.getSeries(kSample)), series);
    EXPECT_THAT(series, ElementsAre("Tapered", "Straight"));
    EXPECT_EQ(asLines(db.getDiameters(kSample, "Tapered")), diameters);
    // A diameter matches within a small tolerance: 4.0009 still finds the rows of 4, while 4.002
    // finds none.
    EXPECT_EQ(asLines(db.getLengths(kSample, "Tapered", 4.0009, 0)), lengths);
    EXPECT_THAT(db.getLengths(kSample, "Tapered", 4.002, 0), IsEmpty());
    EXPECT_EQ(db.getSurfaceSpecs(kSample, "Tapered", 4, 11.5), QStringList{"Blasted"});
    EXPECT_THAT(db.getOrderCodesByRange(kSample, "Tapered", "Blasted", 4, 11.5),
                ElementsAre("SMP-TP-40-115"));
    // The one implant of this size is SMP-TP-40-130, which was marked deleted above.
    EXPECT_THAT(db.getOrderCodesByRange(kSample, "Tapered", "Blasted", 4, 13), IsEmpty());
    // Order codes are listed with the deleted rows included: all 42 of the sample are there.
    // Either the maker or the series may be left empty, but leaving out both gives nothing instead
    // of everything.
    EXPECT_THAT(db.getOrderCodes("", "Tapered"), SizeIs(20));
    EXPECT_THAT(db.getOrderCodes(kSample, ""), SizeIs(42));
    EXPECT_THAT(db.getOrderCodes("", ""), IsEmpty());
    EXPECT_EQ(db.getSeriesOfOrderCode("SMP-TP-40-130"), "Tapered");
    EXPECT_EQ(catalogue.implants->getByOrderCode("SMP-TP-40-115", kSample)->getLength(), 11.5);

    const auto models = db.getPolFiles(kSample, "Tapered", "Blasted", 4, 10);
    ASSERT_THAT(models, SizeIs(1));
    // Compares the model's bytes as hex. Qt writes lower-case digits and SQLite's hex() upper-case
    // ones, hence toUpper().
    EXPECT_EQ(QByteArray::fromStdString(models[0].polModel).toHex().toUpper().toStdString(),
              sql("SELECT hex(polfile) FROM implant_view WHERE order_code = 'SMP-TP-40-100'")[0]);
  }
  EXPECT_EQ(prompts.text(), "");
}

// The names contain quotes, a letter outside ASCII and things that look like placeholders, :series
// and ?. They have to reach SQL as bound values; pasted into the statement, they would change its
// meaning.
TEST_F(Lists, NamesWithQuotesAreOnlyNames) {
  const std::string company = "O'Neil \"Ø\" :series ?";
  const std::string series = "x' OR '1'='1";
  addImplant(company, series, "A'; DROP TABLE implant; --", 4, 10);
  const auto& db = open();

  EXPECT_THAT(db.getSeries(company.c_str()), ElementsAre(series.c_str()));
  // If the series were pasted in, its OR '1'='1' would match the sample's rows. As a plain name it
  // belongs to another maker, so the list is empty.
  EXPECT_THAT(db.getDiameters(kSample, series.c_str()), IsEmpty());
  // A null text has to match the empty surface, which SQL's NULL would not.
  EXPECT_THAT(db.getOrderCodesByRange(company.c_str(), series.c_str(), QString(), 4, 10),
              ElementsAre("A'; DROP TABLE implant; --"));
  EXPECT_EQ(catalogue.implants->getByOrderCode("A'; DROP TABLE implant; --", company)->getSeries(),
            series);
}

// Faltrum is absent from the ordinary list and is the sole maker in its own edition, while the
// Travex edition leaves just Pif.
TEST_F(Lists, EditionsAndTheBlackListChooseTheCompanies) {
  addImplant("Pif", "K7", "P-1", 4, 10);
  for (const char* series : {"S (3.0)", "Lp (4.5)", "Other"}) {
    addImplant("Faltrum", series, series, 4, 10);
  }
  EXPECT_THAT(open().getCompanies(), ElementsAre("Pif", kSample));
  EXPECT_THAT(open({.isTravexEdition = true}).getCompanies(), ElementsAre("Pif"));

  const auto& faltrum = open({.isFaltrumEdition = true});
  EXPECT_THAT(faltrum.getCompanies(), ElementsAre("Faltrum"));
  // In this edition the series fill fixed places in a list of ten: "S (3.0)" appears third and "Lp
  // (4.5)" sixth, under longer names. Places without a matching series stay as empty strings, and
  // "Other" has no place.
  EXPECT_THAT(
      faltrum.getSeries("Faltrum"),
      ElementsAre("", "", "Small (3.0-3.5)", "", "", "Large Posterior (4.5-6.0)", "", "", "", ""));
  EXPECT_THAT(faltrum.getSeries("Nobody"), IsEmpty());

  CataloguePolicy policy;
  // Names on the black list are compared with their case: "Tapered" removes that series, but
  // "straight" does not remove "Straight".
  policy.blackList.load(R"({"Companys": ["Pif"], "Series": ["Tapered", "straight"]})");
  const auto& blocked = open(policy);
  EXPECT_THAT(blocked.getCompanies(), ElementsAre(kSample));
  EXPECT_THAT(blocked.getSeries(kSample), ElementsAre("Straight"));
}

TEST_F(Lists, AbutmentsOfAnImplantFollowTheTandelList) {
  addImplant("Pif", "K7", "P-1", 4, 10);
  // The last statement doubles every link, so the lists must drop duplicates. Y is in the Tandel
  // list but has no row here.
  sql("INSERT INTO abutment (id, company_id, series, order_code) VALUES"
      " (1, 2, 'S', 'Z'), (2, 2, 'T', 'X'), (3, 2, 'T', 'W');"
      "INSERT INTO implant_abutment SELECT implant.id, abutment.id FROM implant, abutment"
      " WHERE implant.order_code = 'P-1' AND abutment.id <= 3;"
      "INSERT INTO implant_abutment SELECT * FROM implant_abutment");
  // The entries for P-1 are spread over two objects and have to be joined into Z, Y and X. The
  // bare 7 between them must be skipped without losing what follows.
  const auto& db = open({.pifAbutments = std::make_shared<GI::PifAbutments>(
                             "[]", R"([{"P-1": ["Z", "Y"]}, 7, {"P-1": ["X"], "Q": ["W"]}])")});

  // At 20 all three linked abutments are listed. At 95 the Tandel list decides: W drops out
  // because it stands under Q, and Z now comes before X. Without a maker that list does not narrow
  // the result, and another maker's name gives nothing.
  EXPECT_THAT(db.getAbutmentsOfImplant("Pif", "P-1", 20), ElementsAre("T;W", "T;X", "S;Z"));
  EXPECT_THAT(db.getAbutmentsOfImplant("Pif", "P-1", 95), ElementsAre("S;Z", "T;X"));
  EXPECT_THAT(db.getAbutmentsOfImplant("", "P-1", 95), SizeIs(3));
  EXPECT_THAT(db.getAbutmentsOfImplant(kSample, "P-1", 20), IsEmpty());
}

TEST_F(Lists, AbutmentGeometryAndAddOns) {
  // A stores its axis inside JSON and B as bare text, and both must come out as bare text. B has
  // no model, and C is deleted.
  sql(R"(INSERT INTO abutment (id, company_id, series, order_code, height, axis, deleted) VALUES
           (1, 1, 'S', 'A', 7, '{"Axis": "0 1 1"}', 0), (2, 1, 'S', 'B', 3, '0 0 1', 0),
           (3, 1, 'S', 'C', 3, '', 1);
         INSERT INTO abutment_model SELECT 1, polfile FROM sleeve_model LIMIT 1;
         INSERT INTO abutment_addon VALUES (5, 'Cap', 'CAP-1');
         INSERT INTO abutment_addon_model VALUES (5, x'410042', 12);
         INSERT INTO abutment_abutment_addon VALUES (1, 5, 'placed'))");
  const auto& db = open();

  const auto angled = db.getAbutmentGeometry(kSample, "A").value();
  EXPECT_EQ(angled.axis, "0 1 1");
  EXPECT_EQ(angled.height, 7);
  EXPECT_TRUE(angled.model);
  // A missing model does not make the geometry fail; the height and axis are still returned, with
  // a null mesh. The deleted C, by contrast, yields no value at all.
  const auto withoutModel = db.getAbutmentGeometry(kSample, "B").value();
  EXPECT_EQ(withoutModel.axis, "0 0 1");
  EXPECT_FALSE(withoutModel.model);
  EXPECT_FALSE(db.getAbutmentGeometry(kSample, "C"));

  // The add-on's model has a zero byte in the middle, and the explicit length of 3 keeps it in the
  // expected value. Reading it as a C string would stop after "A".
  EXPECT_THAT(db.getAbutmentAddOns("A"),
              ElementsAre(testing::FieldsAre("CAP-1", QByteArray("A\0B", 3), "Cap", "placed", 12)));
  EXPECT_THAT(db.getAbutmentAddOns("B"), IsEmpty());
}

}  // namespace
