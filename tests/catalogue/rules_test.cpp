/*
 * Pins down the rules by which the catalogue offers, refuses or looks up items, with literal
 * inputs and no catalogue database. Most cases hand a small JSON text or a few plain values to the
 * code and compare the answer, so a changed rule shows up as one failed row. Tables that come from
 * Qt resources are the exception: they depend on what is registered in the process, so the case
 * that registers a resource must take it out again. Unusable input is expected to leave empty
 * tables or skipped entries, not to throw.
 */
#include <gmock/gmock.h>

#include <QResource>
#include <nlohmann/json.hpp>

#include "catalogue/black_listed_items.h"
#include "catalogue/edit_distance.h"
#include "catalogue/makers/navigator_params.h"
#include "catalogue/makers/offered_implants.h"
#include "catalogue/makers/pif_abutments.h"
#include "catalogue/makers/straumann_drills.h"
#include "catalogue/resource_catalogues.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_files.h"

namespace {

TEST(MakersRules, SomeSeriesAndLengthsAreNotOffered) {
  // A series is judged together with its company: the same series name is refused for one company
  // and offered for "Other". The third row shows that a longer name starting with a refused one is
  // still offered. Lower-case and upper-case company names are refused as well, one of them inside
  // a longer text.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Southern Implants", "Co-Axis 24D", false},
      {"Southern Implants", "ZYGAN", false},
      {"Southern Implants", "ZYGAN 2", true},
      {"Other", "ZYGAN", true},
      {"the dentium co", "nrline", false},
      {"VORTAL", "Screw guide", false},
      {"Vortal", "Guide Plus", true},
      {"Vortal", "Line Guide/screw-mounted", true},
      {"Other", "Fixation pin", true},
  };
  for (const auto& [company, series, offered] : cases) {
    EXPECT_EQ(catalogue::isSeriesOffered(company, series, {}), offered) << series;
  }
  // The policy works in both directions. The callback that returns true lets a series through, and
  // the reached limit withdraws the fixation pin that the default policy offers in the table
  // above.
  const CataloguePolicy policy{.fixationPinLimitReached = true,
                               .hasAllDentiumSeries = [] { return true; }};
  EXPECT_TRUE(catalogue::isSeriesOffered("Dentium", "Slim Line", policy));
  EXPECT_FALSE(catalogue::isSeriesOffered("Other", "Fixation pin", policy));

  // One series at length 16 is refused with 95 as the third argument and offered with 20, so the
  // length alone does not decide. The next line shows that 95 does not refuse each series.
  EXPECT_FALSE(catalogue::isLengthOffered("K7", 16, 95));
  EXPECT_TRUE(catalogue::isLengthOffered("K7", 16, 20));
  EXPECT_TRUE(catalogue::isLengthOffered("Fixation", 16, 95));
  EXPECT_FALSE(catalogue::isLengthOffered("OsseoSpeed EV", 17, 0));
}

TEST(MakersRules, StraumannDrillFollowsFromLengthPlusDistance) {
  using Drill = std::pair<QString, QString>;
  // The grid reaches past each limit on purpose. Both numbers must be even: 4 + 4 = 8 gives the
  // short drill, 10 + 4 = 14 the medium and 10 + 6 = 16 the long one. 2 + 6 = 8 gives nothing, as
  // the length is below 4.
  for (int length = 2; length <= 18; ++length) {
    for (int distance = 1; distance <= 7; ++distance) {
      const int depth = length + distance;
      // Stays a pair of empty texts for combinations without a drill, which is also what the
      // function must return for them.
      Drill expected;
      if (length % 2 == 0 && distance % 2 == 0 && length >= 4 && depth >= 8 && depth <= 18) {
        expected = depth <= 10   ? Drill("Short drill", "&ndash;")
                   : depth <= 14 ? Drill("Medium drill", "&equals;")
                                 : Drill("Long drill", "&#x02261;");
      }
      EXPECT_EQ(getStraumannDrillNameAndSymbol(length, distance), expected)
          << length << " + " << distance;
    }
  }
  // A distance just short of 6, as floating-point arithmetic leaves it, has to count as 6.
  // Otherwise it would not be an even whole number and the drill would be lost.
  EXPECT_EQ(getStraumannDrillNameAndSymbol(10, 5.999999999999995).first, "Long drill");
}

TEST(MakersRules, MissingResourcesAreEmptyTables) {
  EXPECT_FALSE(hasNavigatorParams(loadNavigatorParams(), "X1"));
  EXPECT_FALSE(ResourceCatalogues().loadResourceCatalogues());

  // The second entry is a number where an object belongs. Looking into it must give null, just as
  // a missing member does.
  const auto table = nlohmann::json::parse(R"({"X1": {"Short": 1}, "X2": 5})");
  EXPECT_EQ(getNavigatorParam(table, "X1", "Short"), 1);
  EXPECT_TRUE(getNavigatorParam(table, "X1", "Long").is_null());
  EXPECT_TRUE(getNavigatorParam(table, "X2", "Short").is_null());
}

TEST(MakersRules, DamagedResourcesAreEmptyTablesAndSaySo) {
  const QString damaged = test::buildPath("tests/catalogue/damaged.rcc").c_str();
  // Registration holds for the whole process, so it is undone at the end. Otherwise later cases
  // would find the damaged tables instead of none.
  ASSERT_TRUE(QResource::registerResource(damaged));
  const test::CapturedDiagnostics diagnostics;
  EXPECT_TRUE(loadNavigatorParams().is_null());
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("navigator parameters are damaged"));
  EXPECT_TRUE(GI::PifAbutments().getAbutmentsForKit("I-1", 95).isEmpty());
  QResource::unregisterResource(damaged);
}

TEST(MakersRules, PifListsTakeTheFirstKeyOfEachObject) {
  // The first key is the first in sorted order, not as written: "I-1" wins in the first object, so
  // "B" is never listed. The number 7 becomes text, repeated entries stay, and the bare "I-3" adds
  // nothing. The first text answers for 20, the second for 95.
  const GI::PifAbutments lists(R"([{"I-2": ["B"], "I-1": ["A", 7]}, {"I-1": ["A"]}, "I-3"])",
                               R"([{"I-2": ["T"]}])");
  EXPECT_EQ(lists.getAbutmentsForKit("I-1", 20), QStringList({"A", "7", "A"}));
  EXPECT_EQ(lists.getAbutmentsForKit("I-2", 20), QStringList());
  EXPECT_EQ(lists.getAbutmentsForKit("I-2", 95), QStringList({"T"}));
  EXPECT_EQ(lists.getAbutmentsForKit("I-1", 95), QStringList());
}

TEST(BlackListedItems, OnlyArraysUnderTheirExactNamesBlock) {
  CBlackListedItems blocked;
  EXPECT_FALSE(blocked.load(""));
  // Loading succeeds although nothing here blocks a company: one member is a text instead of an
  // array, the other has a different spelling.
  EXPECT_TRUE(blocked.load(R"({"Companys": "Pif", "Companies": ["Yot"], "Series": ["K7", 5]})"));
  for (const char* company : {"Pif", "Yot", "K7"}) {
    EXPECT_FALSE(blocked.isCompanyBlackListed(company)) << company;
  }
  EXPECT_TRUE(blocked.isSeriesBlackListed("K7"));
  EXPECT_TRUE(blocked.isSeriesBlackListed(""));
  EXPECT_FALSE(blocked.isSeriesBlackListed("k7"));

  // Each load replaces the lists of the one before, so the series blocked above is free again. An
  // array at the top level also loads and leaves nothing blocked.
  EXPECT_TRUE(blocked.load(R"({"Companys": ["Pif"], "Kits": ["95"], "OrderCodes": ["P-1"]})"));
  EXPECT_TRUE(blocked.isCompanyBlackListed("Pif"));
  EXPECT_FALSE(blocked.isSeriesBlackListed("K7"));
  EXPECT_EQ(blocked.getKits(), CBlackListedItems::Names{"95"});
  EXPECT_TRUE(blocked.load("[1]"));
  EXPECT_FALSE(blocked.isCompanyBlackListed("Pif"));
}

TEST(ResourceCatalogues, ListsMergeByKeyAndObjectsStayJson) {
  ResourceCatalogues texts;
  const char* list = R"([{"id": "a", "Description": "old", "SleeveDefinition": {"L": 5}},
                         {"id": 7, "Description": "bad key"}, {"id": "a", "Description": "new"}])";
  EXPECT_TRUE(texts.loadLookupTable(list, "id", "Description"));
  // The second pass adds another column under the same keys. The last entry "a" replaces the
  // description but has no sleeve definition, and the one from the first entry stays.
  EXPECT_TRUE(texts.loadLookupTable(list, "id", "SleeveDefinition"));
  EXPECT_EQ(texts.getImplantDescription("a"), "new");
  EXPECT_EQ(texts.getCatalogText("a", "SleeveDefinition"), R"({"L":5})");
  EXPECT_EQ(texts.getCatalogText("a", "tubeName"), "");
  EXPECT_FALSE(texts.hasCatalog(""));
}

TEST(EditDistance, CountsBytesInEitherDirection) {
  // The last row counts bytes: the accented letter takes two in UTF-8, so one is replaced and one
  // removed. "kitten" needs two replacements and one addition.
  for (const auto& [a, b, distance] : {std::tuple{"", "Superline", 9U},
                                       {"Superline", "superline", 1U},
                                       {"kitten", "sitting", 3U},
                                       {"é", "e", 2U}}) {
    EXPECT_EQ(editDistance(a, b), distance);
    EXPECT_EQ(editDistance(b, a), distance);
  }
}

}  // namespace
