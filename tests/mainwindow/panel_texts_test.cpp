#include "mainwindow/panel/panel_texts.h"

#include <gmock/gmock.h>

#include "casefile/user_strings.h"
#include "implants/implant.h"
#include "tests/support/qt_printers.h"

namespace {

ImplantPanelValues implantAt36() {
  return {.company = "Acme",
          .series = "Conical",
          .diameterText = "4.1",
          .lengthText = "10",
          .kitName = "VELSA_Kit",
          .quadrant = 3,
          .position = 6,
          .innerRadius = 1.125,
          .outerRadius = 2.5,
          .sleeveLength = 5,
          .distance = 8.5,
          .drillOffset = 0.34,
          .drillingLength = 15.7};
}

TEST(PanelTexts, ImplantValuesAreCaptionedAndNumbered) {
  const auto texts = implantPanelTexts(implantAt36(), 1);
  EXPECT_EQ(texts.at(2), "36");
  EXPECT_EQ(texts.at(3), "Acme Conical");
  EXPECT_EQ(texts.at(4), "4.1");
  EXPECT_EQ(texts.at(7), "2VELSA_Kit");
  EXPECT_EQ(texts.at(9), "Inner Ø\n2.25");
  EXPECT_EQ(texts.at(10), "Outer Ø\n5");
  EXPECT_EQ(texts.at(11), "Length\n5 (+0.3)");
  EXPECT_EQ(texts.at(12), "Distance\n8.5");
  EXPECT_EQ(texts.at(45), "Drilling\n15.7");
  EXPECT_EQ(implantPanelTexts(implantAt36(), 2).at(2), "19");
  EXPECT_EQ(implantPanelTexts(implantAt36(), 0).at(2), "0");

  ImplantPanelValues plain = implantAt36();
  plain.drillOffset = 0;
  plain.drillingLength.reset();
  const auto plainTexts = implantPanelTexts(plain, 1);
  EXPECT_EQ(plainTexts.at(11), "Length\n5");
  EXPECT_FALSE(plainTexts.contains(45));
}

TEST(PanelTexts, AreReadFromTheImplant) {
  oxaImplant implant(1, 4);
  setIntAttribute(&implant.mesh, 1, "LockPosition");
  const ImplantPanelValues values = implantPanelValues(implant, "Kit");
  EXPECT_EQ(values.quadrant, 1);
  EXPECT_EQ(values.position, 4);
  EXPECT_EQ(values.kitName, "Kit");
  EXPECT_NEAR(values.outerRadius, implant.getSleeveOuterRadius(), 1e-12);
  EXPECT_NEAR(values.sleeveLength, implant.getLengthSleeve(), 1e-12);
  EXPECT_TRUE(values.locked);
}

}  // namespace
