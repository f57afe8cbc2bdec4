/*
 * Checks how implant rows are read: stepping through sizes, building the size table, filling a
 * planned implant and matching one whose data has drifted from the catalogue. The database code
 * sees the plan through db::IPlannedImplant, reading its getters and writing its findings through
 * the setters, so that PlannedImplant can expose them as plain fields. Rows are added or altered
 * before open().
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "casefile/library/reference.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/comma_locale.h"

namespace {

using testing::ElementsAre;
using testing::Field;
using ImplantRows = ScratchCatalogue;

// A plan in memory that keeps its sizes as text. The getters convert them by the rules of the C
// locale, so "11.5" means the same whatever locale the test has set.
struct PlannedImplant final : db::IPlannedImplant {
  std::string company = "unknown", series = "unknown", surface, orderCode;
  std::string diameter = "0", length = "0";
  // setImplantModel receives a raw pointer; the smart pointer takes a reference of its own, so the
  // mesh is still there when the test measures it.
  vtkSmartPointer<vtkPolyData> model;
  ON_Color color;
  double collarHeight = 0;
  // Counts the calls, so that a test can tell a single load from none or several.
  int sizeTableLoads = 0;

  std::string getCompany() const override { return company; }
  std::string getSeries() const override { return series; }
  std::string getSurfaceType() const override { return surface; }
  std::string getOrderCode() const override { return orderCode; }
  double getDiameter() const override { return toDoubleCLocaleStd(diameter); }
  double getLength() const override { return toDoubleCLocaleStd(length); }
  bool isFixationPinOrMini() const override { return false; }
  bool isStraumannOrThommen() const override { return company == "Straumann"; }
  void setCompany(const std::string& text) override { company = text; }
  void setSeries(const std::string& text) override { series = text; }
  void setSurfaceType(const std::string& text) override { surface = text; }
  void setOrderCode(const std::string& text) override { orderCode = text; }
  void setDiameterText(const std::string& text) override { diameter = text; }
  void setLengthText(const std::string& text) override { length = text; }
  void setCollarHeight(double height) override { collarHeight = height; }
  void setImplantModel(vtkPolyData* data) override { model = data; }
  void setImplantColor(ON_Color value) override { color = value; }
  void loadSizeTable() override { ++sizeTableLoads; }
};

// Leaves the order code and the surface empty, so a lookup has to go by maker, series and sizes.
PlannedImplant planned(const char* company, const char* series, const char* diameter,
                       const char* length) {
  PlannedImplant implant;
  std::tie(implant.company, implant.series, implant.diameter, implant.length) =
      std::tuple(company, series, diameter, length);
  return implant;
}

// Turns a refused step into "none", so that it can stand in a table of cases and be read in a
// failure message.
std::string codeOf(const std::optional<SteppedImplant>& implant) {
  return implant ? implant->orderCode : "none";
}

// Length 15 has no longer neighbour, whereas diameter 5 goes on to 3.5 and 3.5 goes back to 5. The
// starting size must be on the list being stepped: 4.2 gives nothing at all, and 9.5 gives no
// length step. A diameter step does accept 9.5 and takes the nearest length of the new diameter,
// 10. Step 0 returns the implant itself.
TEST_F(ImplantRows, LengthsStopAtTheEndsAndDiametersWrap) {
  const CommaLocale commas;
  const auto& db = open();
  const struct {
    const char* diameter;
    const char* length;
    int step;
    const char* byLength;
    const char* byDiameter;
  } cases[] = {
      {"4.00", "10.00", +1, "SMP-ST-40-115", "SMP-ST-45-100"},
      {" 4.50", "11.5", -1, "SMP-ST-45-100", "SMP-ST-40-115"},
      {"4", "10", 0, "SMP-ST-40-100", "SMP-ST-40-100"},
      {"5", "15", +1, "none", "SMP-ST-35-150"},
      {"3.5", "8", -1, "none", "SMP-ST-50-080"},
      {"4.5", "6", -1, "none", "SMP-ST-40-080"},  // The narrower ones start at 8.
      {"4", "9.5", +1, "none", "SMP-ST-45-100"},
      {"4", "9", +1, "none", "SMP-ST-45-080"},  // 8 and 10 are as near: the first row wins.
      {"4.2", "10", +1, "none", "none"},
  };
  for (const auto& [diameter, length, step, byLength, byDiameter] : cases) {
    SCOPED_TRACE(testing::Message() << diameter << " by " << length << ", step " << step);
    // Length comes before diameter in these calls, the reverse of the order in the table. Both are
    // text, so swapping them would still compile.
    EXPECT_EQ(codeOf(db.stepLength(kSample, "Straight", length, diameter, "Blasted", step)),
              byLength);
    EXPECT_EQ(codeOf(db.stepDiameter(kSample, "Straight", length, diameter, "Blasted", step)),
              byDiameter);
  }

  const auto shorter = db.stepLength(kSample, "Straight", "10", "4", "Blasted", -1).value();
  // The text of the size that was stepped is padded to five characters, as in " 8.00" and " 4.50",
  // whereas the length that comes along with a diameter step is not. Code that compares these
  // texts has to allow for both.
  EXPECT_EQ(shorter.lengthText, " 8.00");
  // Bound 4 is the lowest z: the model reaches from its top at 0 down to minus its length.
  EXPECT_NEAR(shorter.model->GetBounds()[4], -8, 1e-6);
  const auto wider = db.stepDiameter(kSample, "Straight", "8", "4", "Blasted", +1).value();
  EXPECT_EQ(wider.diameterText, " 4.50");
  EXPECT_EQ(wider.lengthText, "8.00");
  EXPECT_EQ(wider.color, ON_Color(90, 150, 230));
}

// The rows go in as wide, long, short, and come out by diameter and then by length. Sizes are
// whole thousandths, so 3.3 becomes 3300 and 11.5 becomes 11500. A series without rows returns
// false.
TEST_F(ImplantRows, SizeTableIsOrderedWhateverTheRowsAre) {
  addImplant("Lab", "A", "wide", 4.1, 10);
  addImplant("Lab", "A", "long", 3.3, 11.5);
  addImplant("Lab", "A", "short", 3.3, 8);
  const auto& db = open();

  SizeTable table;
  ASSERT_TRUE(db.getImplantsOfSeries("Lab", "A", "", table));
  ASSERT_THAT(table.diameters,
              ElementsAre(Field(&CDiamList::diameter, 3300), Field(&CDiamList::diameter, 4100)));
  EXPECT_EQ(table.diameters[0].color, ON_Color(1, 2, 3));
  EXPECT_THAT(table.diameters[0].lengths,
              ElementsAre(testing::FieldsAre(8000, testing::IsTrue(), "short"),
                          testing::FieldsAre(11500, testing::IsTrue(), "long")));
  EXPECT_FALSE(db.getImplantsOfSeries("Lab", "B", "", table));
}

TEST_F(ImplantRows, OrderCodeFillsAnImplantUnlessItsRowIsDeleted) {
  // The comparison yields 1 or 0, so this marks each implant of length 13 as deleted and clears
  // the flag on the others.
  sql("UPDATE implant SET collar_height = 1.8, deleted = (length = 13)");
  const auto& db = open();
  PlannedImplant implant;
  implant.orderCode = "SMP-TP-40-130";
  EXPECT_FALSE(db.fillImplantFromCatalogue(implant, true, true));
  // A refused fill must leave the plan as it was.
  EXPECT_EQ(implant.company, "unknown");
  // The mesh of a deleted row can still be read by maker, series and sizes, although the row no
  // longer fills a plan.
  const auto withdrawn = readCatalogueMesh(db, {kSample, "Tapered", " 4.00", "13.00", "Blasted"});
  ASSERT_TRUE(withdrawn);
  EXPECT_NEAR(withdrawn->GetBounds()[4], -13, 1e-6);

  implant.orderCode = "SMP-TP-40-115";
  ASSERT_TRUE(db.fillImplantFromCatalogue(implant, true, true));
  EXPECT_THAT((std::vector{implant.company, implant.series, implant.surface, implant.diameter,
                           implant.length}),
              ElementsAre(kSample, "Tapered", "Blasted", "4.00", "11.50"));
  EXPECT_NEAR(implant.model->GetBounds()[4], -11.5, 1e-6);
  EXPECT_EQ(implant.color, ON_Color(90, 190, 130));
  EXPECT_EQ(implant.collarHeight, 1.8);
  EXPECT_EQ(implant.sizeTableLoads, 1);
  // Closes the circle: the filled plan leads back to the code it was filled from.
  EXPECT_EQ(db.getOrderCodeOfImplant(implant), "SMP-TP-40-115");
}

TEST_F(ImplantRows, MakersCorrectionsApplyToTheirOwnRowsOnly) {
  addImplant("Generic", "G", "near", 4.25, 10.5);
  addImplant("Pif", "T6", "lifted", 4.2, 16);
  addImplant("Pif", "T6", "plain", 4.5, 16);
  addImplant("Pif", "K7", "violet", 3.75, 10);
  const auto& db = open();
  // Takes the plan by value, so each call starts afresh. The result of the fill is dropped; a
  // failed one shows as an empty order code.
  const auto filled = [&db](PlannedImplant implant) {
    db.fillImplantFromCatalogue(implant, true, false);
    return implant;
  };

  EXPECT_EQ(filled(planned("Generic", "G", "4", "10")).orderCode, "near");
  EXPECT_EQ(filled(planned("Generic", "G", "3.99", "10")).orderCode, "");
  EXPECT_EQ(filled(planned("Pif", "K7", "3.7", "10")).orderCode, "");
  EXPECT_NEAR(filled(planned("Pif", "T6", "4.2", "16")).model->GetBounds()[5], 0.4, 1e-6);
  EXPECT_NEAR(filled(planned("Pif", "T6", "4.5", "16")).model->GetBounds()[5], 0, 1e-6);
  // The lift must also apply when the row is reached by stepping from 4.5 down to 4.2.
  EXPECT_NEAR(db.stepDiameter("Pif", "T6", "16", "4.5", "", -1)->model->GetBounds()[5], 0.4, 1e-6);
  EXPECT_EQ(filled(planned("Pif", "K7", "3.75", "10")).color, ON_Color(187, 17, 206));
}

// An unknown maker leaves nothing to match against, so the plan keeps even its misspelt series.
// With a known maker, "Taperd" becomes "Tapered", and 5.2 by 13.2 settles on the nearest row, 5 by
// 13.
TEST_F(ImplantRows, MatchingSaysWhenItRewroteTheImplant) {
  const auto& db = open();
  auto stranger = planned("Gone", "Taperd", "4.6", "13.2");
  EXPECT_FALSE(db.matchImplantToCatalogue(stranger));
  EXPECT_EQ(stranger.series, "Taperd");

  auto misspelt = planned(kSample, "Taperd", "5.2", "13.2");
  EXPECT_TRUE(db.matchImplantToCatalogue(misspelt));
  EXPECT_THAT((std::vector{misspelt.orderCode, misspelt.series, misspelt.surface}),
              ElementsAre("SMP-TP-50-130", "Tapered", "Blasted"));
}

}  // namespace
