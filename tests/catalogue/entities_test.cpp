/*
 * Checks the objects that the catalogue hands out for its rows, and the distance arithmetic for
 * sleeves. The fixture tests put any special rows into the scratch database with SQL before they
 * call open(), then follow the references from implants to sleeves, kits and scan bodies. The
 * SleeveParameters tests need no database: they build rows with distances() and pass them straight
 * to SleeveParametersAlgorithm.
 */
#include <gmock/gmock.h>

#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/comma_locale.h"

namespace {

using testing::IsEmpty;
using zarn::ImplantSleeveRow;
using zarn::SleeveParametersAlgorithm;
using Entities = ScratchCatalogue;

// Contains, Each and EXPECT_EQ compare pointers here, not fields, so the test holds only if a row
// reached by different paths is the same object.
TEST_F(Entities, OneRowIsOneObjectThatOutlivesTheCatalogue) {
  open();
  const auto implant = catalogue.implants->getByOrderCode("SMP-ST-40-100", kSample);
  const auto sleeve = implant->getDefaultSleeve();
  EXPECT_THAT(implant->getSleeves(), testing::Contains(sleeve));
  EXPECT_THAT(sleeve->getSurgicalKit()->getSleeves(), testing::Contains(sleeve));
  EXPECT_THAT(implant->getSurgicalKits(), testing::Each(catalogue.surgicalKits->get(900)));
  EXPECT_EQ(catalogue.implants->get(implant->getId()), catalogue.implants->get(implant->getId()));
  EXPECT_FALSE(catalogue.implants->getByOrderCode("SMP-ST-40-100", "Another company"));
  // Both this relation and model 9999 below are dereferenced at once, so the lookups have to
  // return an object even when there is nothing behind it; the absence shows in the null algorithm
  // and the empty data.
  EXPECT_FALSE(implant->getImplantSleeve(35)->getParametersAlgorithm(6));
  EXPECT_THAT(catalogue.implantModels->get(9999)->getData(), IsEmpty());
  const auto relation = implant->getImplantSleeve(sleeve->getId());

  // The test still holds the implant and the relation when the catalogue goes. Values of the row
  // itself, such as the diameter, stay readable, while whatever has to be looked up in the
  // catalogue comes back null or empty.
  catalogue = {};
  EXPECT_EQ(implant->getDiameter(), 4);
  EXPECT_FALSE(implant->getDefaultSurgicalKit());
  EXPECT_FALSE(implant->getModel());
  EXPECT_THAT(implant->getSleeves(), IsEmpty());
  EXPECT_FALSE(relation->getParametersAlgorithm(6));
}

// A default needs exactly one fitting sleeve from the implant's own maker. Kit 901 belongs to
// company 2, Lab, and takes over sleeves 14 and 15. So "one" gets 14 although 25 fits too, "two"
// has two candidates and gets none, and "foreign" has just the other maker's 25.
TEST_F(Entities, OnlySleeveOfTheOwnMakerIsTheDefault) {
  for (const char* code : {"one", "two", "foreign"}) addImplant("Lab", "A", code, 4, 10);
  sql("INSERT INTO surgical_kit VALUES (901, 2, '', '', '');"
      "UPDATE sleeve SET surgical_kit_id = 901 WHERE id IN (14, 15);"
      "WITH fit (code, sleeve) AS"
      " (VALUES ('one', 14), ('one', 25), ('two', 14), ('two', 15), ('foreign', 25))"
      " INSERT INTO implant_sleeve SELECT id, sleeve, 6, 6, 0, 24 FROM implant, fit"
      " WHERE order_code = code");
  open();

  const auto one = catalogue.implants->getByOrderCode("one", "Lab");
  EXPECT_EQ(one->getDefaultSurgicalKit(), catalogue.surgicalKits->get(901));
  EXPECT_EQ(one->getImplantSleeve(14)->getParametersAlgorithm(6)->getDrillLength(), 24);
  EXPECT_FALSE(catalogue.implants->getByOrderCode("two", "Lab")->getDefaultSleeve());
  EXPECT_FALSE(catalogue.implants->getByOrderCode("foreign", "Lab")->getDefaultSleeve());
}

// The same scan body has three placements: its own, one for an implant and one for an abutment.
// Implant 1 has a row and gets "on implant", implant 2 has none and falls back to "own", and the
// body asked for with abutment AB answers "on abutment". SB-2 is marked deleted and must appear
// nowhere, even though implant 1 refers to it.
TEST_F(Entities, ScanbodyPlacementDoesNotDependOnWhatWasAskedBefore) {
  sql("DELETE FROM implant_scanbody WHERE implant_id = 1;"
      "INSERT INTO scanbody_series VALUES (1, 'Posts');"
      "INSERT INTO scanbody (id, series_id, order_code, transformation, deleted) VALUES"
      " (1, 1, 'SB-1', 'own', 0), (2, 1, 'SB-2', 'own', 1);"
      "INSERT INTO abutment (id, company_id, series, order_code) VALUES (4, 1, 'S', 'AB');"
      "INSERT INTO implant_scanbody VALUES (1, 1, 'on implant'), (1, 2, 'on implant');"
      "INSERT INTO scanbody_abutment VALUES (1, 4, 'on abutment');"
      "UPDATE implant SET default_scanbody_id = 1 WHERE id = 1");
  open();

  const auto plain = catalogue.implants->get(1)->getDefaultScanbody();
  EXPECT_EQ(plain->getSeries(), "Posts");
  EXPECT_EQ(plain->getTransformationForAbutment(1, ""), "on implant");
  EXPECT_EQ(plain->getTransformationForAbutment(2, ""), "own");
  EXPECT_THAT(catalogue.implants->get(1)->getScanbodies(), testing::ElementsAre(plain));

  const auto mounted = catalogue.scanbodies->getByOrderCode("SB-1", "AB");
  EXPECT_EQ(mounted->getTransformationForAbutment(1, "AB"), "on abutment");
  EXPECT_THAT(catalogue.scanbodies->getForAbutment("AB"), testing::ElementsAre(mounted));
  EXPECT_FALSE(catalogue.scanbodies->get(2, "AB"));
  // An abutment that has no scan body rows leads back to the plain object, not to the mounted one
  // that was asked for in between.
  EXPECT_EQ(catalogue.scanbodies->get(1, "an abutment without scan bodies"), plain);
}

// A row for one implant and sleeve pair. The default drill length of -1 means that the formula
// names no fixed drill.
ImplantSleeveRow distances(double min, double max, double increment = 0, double drillLength = -1) {
  return {1, 1, min, max, increment, drillLength};
}

// The three rows are given out of order as 6, 2, 4 and must be sorted first. A current distance of
// 4.0005 counts as 4, with neighbours 2 and 6; 3 lies between rows, so the table distance is 4 and
// the steps lead to 2 and 4. Values beyond the ends, -1 and 9, are drawn to 2 and 6. A row with a
// range is walked in tenths: from 0.5 to 0.4 or 0.6.
TEST(SleeveParameters, StepsGoToTheNeighbouringDistances) {
  const std::vector three{distances(6, 6), distances(2, 2), distances(4, 4)};
  const struct {
    std::vector<ImplantSleeveRow> rows;
    double current, down, onTable, up;
    bool canGoDown, canGoUp;
  } cases[] = {
      {three, 4.0005, 2, 4, 6, true, true},
      {three, 3, 2, 4, 4, true, true},
      {three, 2, 2, 2, 4, false, true},
      {three, 6, 4, 6, 6, true, false},
      {three, -1, 2, 2, 4, false, true},
      {three, 9, 4, 6, 6, true, false},
      {{distances(2, 2)}, 2, 2, 2, 2, false, false},
      {{distances(0, 1)}, 0.5, 0.4, 0.5, 0.6, true, true},
      {{distances(0, 1)}, 1, 0.9, 1, 1, true, false},
      {{distances(0, 4)}, 4, 3.8, 3.9, 3.9, true, false},
      {{distances(5, 3)}, 3, 3, 3, 3, false, false},
  };
  for (const auto& expected : cases) {
    // The index of the case is the distance from the array's start, which works because the loop
    // variable is a reference into the array and not a copy.
    SCOPED_TRACE(&expected - cases);
    const SleeveParametersAlgorithm algorithm(expected.rows, expected.current, 10, 5);
    EXPECT_NEAR(algorithm.getMinDistance(), expected.down, 1e-9);
    EXPECT_NEAR(algorithm.getTableDistance(), expected.onTable, 1e-9);
    EXPECT_NEAR(algorithm.getMaxDistance(), expected.up, 1e-9);
    EXPECT_EQ(algorithm.canDecreaseDistance(), expected.canGoDown);
    EXPECT_EQ(algorithm.canIncreaseDistance(), expected.canGoUp);
  }
}

TEST(SleeveParameters, FormulaAddsUpToItsSum) {
  // With a decimal comma in force, the formula must still be written with points.
  const CommaLocale commas;
  const auto formula = [](const std::vector<ImplantSleeveRow>& rows, double distance) {
    return SleeveParametersAlgorithm(rows, distance, 11.5, 5).getDrillLengthFormula();
  };
  EXPECT_EQ(formula({distances(4, 4)}, 4), "11.5 + 5 + 4 = 20.5");
  EXPECT_EQ(formula({distances(0, 4)}, 4), "11.5 + 5 + 4 = 20.5");
  // The sum uses the distance that was asked for, 4.5, and not the row's 6: 11.5 + 5 + 1 + 4.5 =
  // 22.
  EXPECT_EQ(formula({distances(6, 6, 1)}, 4.5), "11.5 + 5 (+1) + 4.5 = 22");
  // Distance 1 lies in both rows. The first one applies, so the second row's increment of 1 stays
  // out of the sum.
  EXPECT_EQ(formula({distances(0, 1), distances(1, 2, 1)}, 1), "11.5 + 5 + 1 = 17.5");
  // A kit's fixed drill is named after the sum, unless it is the sum.
  EXPECT_EQ(formula({distances(4, 4, 0, 24)}, 4), "11.5 + 5 + 4 = 20.5, fixed drill 24");
  EXPECT_EQ(formula({distances(6.5, 6.5, 0, 23)}, 6.5), "11.5 + 5 + 6.5 = 23");
  EXPECT_EQ(formula({distances(6, 6, 0.5, 24)}, 6), "11.5 + 5 (+0.5) + 6 = 23, fixed drill 24");
  EXPECT_EQ(formula({distances(0, 1, 0, 17)}, 0.3), "11.5 + 5 + 0.3 = 16.8, fixed drill 17");
  // Without a row for the pair there is no drill, and nothing to name.
  EXPECT_EQ(formula({}, 3), "11.5 + 5 + 3 = 19.5");
}

}  // namespace
