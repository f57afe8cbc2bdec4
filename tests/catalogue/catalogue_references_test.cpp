// Rows that read well can still take what a catalogue offers: an implant whose maker or series is
// gone is in no list, and a flag other than 0 or 1 hides its maker. The one warning of a damaged
// catalogue names them.

#include <gmock/gmock.h>

#include "tests/catalogue/scratch_catalogue.h"

namespace {

using testing::HasSubstr;
using CatalogueReferences = ScratchCatalogue;

TEST_F(CatalogueReferences, RowsNamingNoRowAndFlagsOutsideTheirValuesAreNamedOnOpening) {
  struct Damage {
    const char* sql;
    std::vector<const char*> named;
    const char* before = nullptr;  ///< Run apart, as another program.
  };
  const Damage damages[] = {
      {"DELETE FROM company",
       {"for the maker, series or kit that they belong to is missing", "implant SMP-ST-35-080",
        // 42 implants, 9 sleeves and an abutment.
        "and 40 more"}},
      {"DELETE FROM implant_series WHERE series = 'Tapered'",
       {"for the maker, series or kit that they belong to is missing"}},
      {"UPDATE company SET hidden = 2147483648",
       {"flag other than 0 or 1", "maker Sample (not for clinical use) (hidden: 2147483648)"}},
      {"UPDATE company SET hidden = 9e999", {"maker Sample (not for clinical use) (hidden: inf)"}},
      {"UPDATE implant SET deleted = -1 WHERE order_code = 'SMP-ST-35-100'",
       {"implant SMP-ST-35-100 (deleted: -1)"}},
      {"DELETE FROM surgical_kit WHERE id = 900", {"sleeve SMP-SL-42-40"}},
      // Damage that empties a reference, past the constraint that the schema puts on it.
      {"UPDATE implant SET series_id = NULL WHERE order_code = 'SMP-ST-35-100'",
       {"for the maker, series or kit that they belong to is missing", "implant SMP-ST-35-100"},
       "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql,"
       " 'series_id           INTEGER NOT NULL', 'series_id INTEGER') WHERE name = 'implant';"},
  };
  const std::string sound = test::readBytes(path.toStdString());
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.sql);
    catalogue = {};
    test::writeBytes(path.toStdString(), sound);
    if (damage.before) sql(damage.before);
    sql(damage.sql);
    prompts.shown.clear();
    open();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_THAT(prompts.text(), HasSubstr("is damaged"));
    for (const char* named : damage.named) EXPECT_THAT(prompts.text(), HasSubstr(named));
  }
}

}  // namespace
