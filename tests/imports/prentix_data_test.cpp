/*
 * Checks what is drawn from a partner's JSON order: screw radii from kit names, the jaw from tooth
 * numbers, an object's turn to that jaw, and the mesh of screw axes. It also checks that the
 * order's text survives being stored in a record. Most tests parse a small literal order and then
 * ask the resulting object, which keeps the whole order as JSON.
 */
#include "imports/partner/prentix_data.h"

#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include <sstream>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/archive/archive_storage.h"
#include "tests/imports/record_fixture.h"

namespace {

// A failed read is recorded with EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that
// returns a value; the test then goes on with whatever was read.
oxaPrentixData orderOf(const std::string& json) {
  oxaPrentixData data;
  std::istringstream in(json);
  EXPECT_TRUE(data.readJson(in));
  return data;
}

TEST(PartnerOrderImport, KitNamesGiveTheirScrewRadius) {
  // Some names contain others, so the more specific match has to win: "Certain" changes 1.325 to
  // 1.075, and "Bonding" changes a bar abutment's 1.1 to 1.3. A name that matches nothing gives
  // 1.2.
  const std::pair<const char*, double> cases[] = {{"Vortal 5.0", 1.325},
                                                  {"Bruntex 3.8", 1.2},
                                                  {"Straumann NC", 1.15},
                                                  {"Nobel Active 4.3 RP", 1.325},
                                                  {"Biomet OSSEOTITE Certain 4.1", 1.075},
                                                  {"Biomet OSSEOTITE 4.1", 1.325},
                                                  {"Dentsply Osseospeed Astra", 1.225},
                                                  {"Dentsply 4.1", 1.1},
                                                  {"Bar Abutment 4.3", 1.1},
                                                  {"Bonding Bar Abutment 6.0", 1.3},
                                                  {"nothing known", 1.2}};
  for (const auto& [name, radius] : cases) EXPECT_DOUBLE_EQ(screwAxisRadius(name), radius) << name;
}

TEST(PartnerOrderImport, ToothNumbersGiveTheJawAndLookupsChangeNothing) {
  const std::string json =
      R"({"a.3ox":{"O":{"ModelElements":{"ModelElement":[{"TypeIDs":{"@uNN":"11"}},)"
      R"({"TypeIDs":{"@uNN":"12"}},{"TypeIDs":{"@uNN":"36"}},{"TypeIDs":{"@uNN":"abc"}}]}}}})";
  oxaPrentixData data = orderOf(json);
  int upper = 0, lower = 0;
  data.countUnn(upper, lower);
  // 11 and 12 are upper teeth and 36 is a lower one; "abc" counts for neither jaw.
  EXPECT_EQ(std::pair(upper, lower), std::pair(2, 1));
  EXPECT_TRUE(data.hasMixedUnn());
  EXPECT_EQ(data.getJawType(), 0);
  std::string a, b, c, d, e, f;
  EXPECT_FALSE(readPrentixOrderInfo(data, a, b, c, d, e, f));
  EXPECT_EQ(data.getElementDisplayName("x.stl"), "");
  EXPECT_EQ(data.getSection("Missing", false, false, false).size(), 0u);
  // A lookup that created the key it missed, as nlohmann's operator[] does on a mutable object,
  // would show up here. The ordered type also makes a change in the order of keys visible.
  EXPECT_EQ(data.order().dump(), nlohmann::ordered_json::parse(json).dump());

  EXPECT_TRUE(data.setJawTypeUserString(1));
  // Setting the same jaw again reports no change. The jaw set by hand then outranks the tooth
  // numbers, which gave 0 above.
  EXPECT_FALSE(data.setJawTypeUserString(1));
  EXPECT_EQ(data.getJawType(), 1);
  EXPECT_EQ(oxaPrentixData().getJawType(), 1);
}

TEST(PartnerOrderImport, TurningToTheJawKeepsTheGivenPointInPlace) {
  const oxaPrentixData order;  // No tooth numbers: the lower jaw.
  oxaPolyData object;
  getOxaUserData(&object);
  ON_3dPoint origin(0, 0, 0);
  ASSERT_TRUE(order.applyJawOrientation(&object, origin, false));
  EXPECT_EQ(getObjectUserDataXform(&object), jawTransform(1));

  const ON_Xform placed = ON_Xform::Translation({4, -2, 7}) * ON_Xform::Rotation(0.3, {0, 1, 0});
  setObjectUserDataXform(&object, placed);
  const ON_3dPoint fixed(10, 20, 30);
  ON_3dPoint point = fixed;
  // With `true` the lower-jaw order turns the object to the other jaw's orientation,
  // jawTransform(0). The point goes in as a world position and comes back in the object's own
  // coordinates, so the new transform must send it to `fixed` again.
  ASSERT_TRUE(order.applyJawOrientation(&object, point, true));
  EXPECT_LT(point.DistanceTo(placed.Inverse() * fixed), 1e-12);
  const ON_Xform turned = getObjectUserDataXform(&object);
  EXPECT_LT((turned * point).DistanceTo(fixed), 1e-9);
  // Only the rotation part is compared: the translation differs from the jaw's own, because it is
  // what holds the point in place.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned[r][c], jawTransform(0)[r][c], 1e-12);
  }
  EXPECT_FALSE(order.applyJawOrientation(nullptr, point, false));
}

TEST(PartnerOrderImport, OrderSurvivesSaveAndReopenByteForByteAndALaterVersionIsRefused) {
  // A value that scrambles to zero bytes.
  oxaPrentixData data = orderOf(R"({"info.xml":{"x":"0123456789012345678901234567890123"}})");
  // The scrambler works by position, so a first order with 34 digits tells where the value starts.
  // The filler has the same length and takes its place.
  const auto at = data.toText().find("0123");
  const std::string filler = test::scramblesToZeros(at, 34);
  data = orderOf(R"({"info.xml":{"x":")" + filler + R"("}})");
  // If JSON had escaped a character of the filler, or the text had moved, the stored value would
  // no longer scramble to zeros.
  ASSERT_EQ(data.toText().find(filler), at);

  const auto read = test::writtenAndReadBack(data);
  const auto* back = oxaPrentixData::Cast(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->toText(), data.toText());
  EXPECT_FALSE(test::readsALaterVersion<oxaPrentixData>());
}

}  // namespace

namespace {

// One incomplete implant position must not take the others' screw axes with it.
TEST(PartnerOrderImport, AnImplantPositionWithoutItsKitOrPositionIsNamedAndTheOthersKeepTheirAxes) {
  // The first implant is complete, the second has no kit and the third no position.
  const oxaPrentixData data = orderOf(R"({"a.3ox":{"O":{"Implants":{"ToothIndex":[
    {"Position":{"@x":"0","@y":"0","@z":"0"},"Direction":{"@x":"0","@y":"0","@z":"1"},
     "Kit":{"ID":{"@value":"1"},"Name":{"@value":"Fubo 4.3"},"System":{"@value":"Fubo"}}},
    {"Position":{"@x":"9","@y":"0","@z":"0"},"Direction":{"@x":"0","@y":"0","@z":"1"}},
    {"Direction":{"@x":"0","@y":"0","@z":"1"},
     "Kit":{"ID":{"@value":"3"},"Name":{"@value":"Fubo 4.3"},"System":{"@value":"Fubo"}}}]}}}})");
  QStringList problems;
  const auto axes = data.buildScrewAxisMesh(problems);
  ASSERT_NE(axes, nullptr);
  double bounds[6];
  axes->GetBounds(bounds);
  // Only the first tube, 1.2 mm round the z axis and capped at both ends.
  EXPECT_NEAR(bounds[1], 1.2, 0.01);
  // The axis runs 15 mm from the implant's position along +z, and the cap adds the tube's radius.
  EXPECT_NEAR(bounds[5], 15 + 1.2, 0.01);
  ASSERT_EQ(problems.size(), 2);
  // Problems number the implants from 1, in the order of the list.
  EXPECT_TRUE(problems[0].contains("2") && problems[1].contains("3"))
      << problems.join("\n").toStdString();
}

}  // namespace
