/*
 * Runs two tables of cases through the Travex lookups for kits and sleeves. Each case builds an
 * implant's facts, hands the lookup a description that already holds text, and compares both the
 * returned article code and what the description holds afterwards. A combination without an
 * article has to give an empty code and an empty description.
 */
#include "export/report/travex_articles.h"

#include <gtest/gtest.h>

namespace {

// The defaults suit the kit table, where sizes play no part in what a case shows; the sleeve table
// overrides them. With kit 270 they give TX-H441.
TravexImplantFacts implant(int kit, const char* series, double length = 4.5, double radius = 2.75,
                           bool pin = false) {
  return {.kit = kit,
          .series = series,
          .fixationPin = pin,
          .sleeveLength = length,
          .sleeveOuterRadius = radius};
}

// The order of the tests shows in kit 20 with "FENWA CCN", which holds both names and gets the
// Fenwa set TX-P101. Case counts: "Fenwa 4.1" finds nothing where "FENWA 4.1" does.
TEST(TravexPlan, EachKitRowTakesTheFirstMatchingSeriesTest) {
  const struct {
    TravexImplantFacts implant;
    const char* code;
    const char* description;
  } cases[] = {
      {implant(62, "anything"), "TX-P103", "Travex kit for universal pilot drills"},
      {implant(20, "FENWA 4.1"), "TX-P101", "Travex set for Fenwa implant procedure"},
      {implant(20, "CCS 4.1"), "TX-P104", "Travex set for coni. con. implant procedure"},
      {implant(20, "FENWA CCN"), "TX-P101", "Travex set for Fenwa implant procedure"},
      {implant(270, "x"), "TX-PD16", "Travex 16 mm drills kit for coni. con. implant procedure"},
      {implant(54, "FENWA"), "TX-P102", "Travex kit for Fenwa implant procedure, narrow sleeve"},
      {implant(54, "CCN 3.5"), "TX-P105",
       "Travex kit for coni. con. implant procedure, narrow sleeve"},
      {implant(20, "Fenwa 4.1"), "", ""},
      {implant(54, "fenwa"), "", ""},
      {implant(54, "Straight"), "", ""},
      {implant(20, "FENWA", 4.5, 2.75, /*pin=*/true), "TX-P101",
       "Travex set for Fenwa implant procedure"},
      {implant(53, "FENWA"), "", ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that a lookup without a match has to clear it; from an empty start, one
    // that left the argument alone would pass too.
    QString description = "stale";
    EXPECT_EQ(getTravexKit(c.implant, description), c.code) << c.implant.series.toStdString();
    EXPECT_EQ(description, c.description) << c.implant.kit;
  }
}

// A length of 4.4996 rounds to 4500 micrometres and equals 4.5, while 4.4994 rounds to 4499 and
// finds no sleeve. With kit 270 the radius decides as well: 2.5 gives the narrow sleeve, 2.75 the
// one of 5.5 mm.
TEST(TravexPlan, SleevesAreChosenByLengthAndDiameterInWholeMicrometres) {
  const struct {
    TravexImplantFacts implant;
    const char* code;
    const char* description;
  } cases[] = {
      {implant(95, "x", 9, 1, /*pin=*/true), "TX-H120", "Travex fixation sleeve dia.2mm"},
      {implant(62, "x", 9), "TX-H224", "Travex universal pilot sleeve dia.2.40 H 4mm"},
      {implant(270, "x", 4.5, 2.5), "TX-H340", "Travex narrow sleeve dia.4 H 4mm"},
      {implant(270, "x", 4.5, 2.75), "TX-H441", "Travex sleeve dia.5.5 H 4mm"},
      {implant(270, "x", 6, 2.5), "TX-H370", "Travex narrow sleeve dia.4 H 7mm"},
      {implant(270, "x", 6, 2.75), "TX-H471", "Travex sleeve dia.5.5 H 7mm"},
      {implant(20, "Straight", 4.4996), "TX-H441", "Travex sleeve dia.5.5 H 4mm"},
      {implant(20, "x", 7.5), "TX-H471", "Travex sleeve dia.5.5 H 7mm"},
      {implant(54, "x", 4.5), "TX-H340", "Travex narrow sleeve dia.4 H 4mm"},
      {implant(54, "x", 7.5), "TX-H370", "Travex narrow sleeve dia.4 H 7mm"},
      {implant(20, "x", 4.4994), "", ""},
      {implant(54, "x", 4.4994), "", ""},
      {implant(54, "x", 6), "", ""},
      {implant(53, "x", 4.5), "", ""},
  };
  for (const auto& c : cases) {
    QString description = "stale";
    EXPECT_EQ(getTravexSleeve(c.implant, description), c.code)
        << c.implant.kit << ' ' << c.implant.sleeveLength;
    EXPECT_EQ(description, c.description) << c.implant.kit << ' ' << c.implant.sleeveLength;
  }
}

}  // namespace
