/*
 * Checks the captions of the template panel's labels. One set of values goes through
 * templatePanelTexts, which returns the texts by label number; a few values are then reset to show
 * which parts of a caption disappear.
 */
#include "mainwindow/panel/template_panel_texts.h"

#include <gmock/gmock.h>

namespace {

using testing::Pair;

TEST(TemplatePanelTexts, ShowTheElementsValuesWithDiametersAsTwiceTheRadii) {
  TemplatePanelValues v;
  // Radii are doubled for display, so 1.25 reads 2.5 and 0.6 reads 1.2. The glue diameter below is
  // already a diameter and appears unchanged.
  v.footRadius = 1.25;
  v.tubeRadius = 0.6;
  v.height = 1.5;
  v.topThickness = 2;
  v.bottomThickness = 0.75;
  v.footDistance = 3;
  v.ovality = 0.25;
  v.labelDepth = 0.4;
  v.glueCount = 3;
  v.glueDiameter = 1.2;
  // One flag drives two captions: label 59 reads ON and label 60 OFF.
  v.glueVertical = true;
  v.trimWithModel = true;
  v.catchSleeveBelow = true;
  v.trimDistal = true;
  v.cutOutBuccal = true;
  v.sleeveRotation = -15;
  const std::map<int, QString> texts = templatePanelTexts(v);
  // A superset match lets the function return further labels without failing here. Labels 30 and
  // 35 share the foot value, 31 and 37 the tube value.
  EXPECT_THAT(texts, testing::IsSupersetOf({
                         Pair(30, QString("Foot Ø\n2.5")),
                         Pair(35, QString("Foot Ø\n2.5")),
                         Pair(31, QString("Tube Ø\n1.2")),
                         Pair(37, QString("Tube Ø\n1.2")),
                         Pair(32, QString("Thickness\n1.5")),
                         Pair(38, QString("Thickness top\n2")),
                         Pair(39, QString("Thickness bottom\n0.75")),
                         Pair(40, QString("Depth\n0.4")),
                         Pair(43, QString("Trim Sleeve\nYes, stop rim:yes")),
                         Pair(44, QString("Ovality\n0.25, -15 deg")),
                         Pair(46, QString("Trim mesial\nNo")),
                         Pair(47, QString("Trim distal\nYes")),
                         Pair(48, QString("Foot Distance\n3")),
                         Pair(57, QString("insert from oral\nNo")),
                         Pair(58, QString("insert from buccal\nYes")),
                         Pair(59, QString("Vertical glue channel ON")),
                         Pair(60, QString("Horizontal glue channel OFF")),
                         Pair(61, QString("Glue channels\n3")),
                         Pair(62, QString("Glue channel diameter\n1.2")),
                     }));

  // A rotation of zero is dropped from the ovality caption instead of being shown as "0 deg".
  v.sleeveRotation = 0;
  v.catchSleeveBelow = false;
  v.trimWithModel = false;
  const std::map<int, QString> plain = templatePanelTexts(v);
  EXPECT_EQ(plain.at(44), "Ovality\n0.25");
  EXPECT_EQ(plain.at(43), "Trim Sleeve\nNo");
}

}  // namespace
