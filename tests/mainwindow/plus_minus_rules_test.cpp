/*
 * Checks two rules of the plus/minus box on plain values, without a window: whether a situation
 * gets the box, and where it then goes.
 */
#include "mainwindow/panel/plus_minus_rules.h"

#include <gmock/gmock.h>

namespace {

// Which flags count depends on the leading number: 4 follows the third field, while 30 and 62 pass
// with every flag false and 5 does not.
TEST(PlusMinusBox, OpensWhereTheActiveObjectLetsTheLabelStep) {
  const struct {
    const char* name;
    PlusMinusSituation situation;
    bool offered;
  } cases[] = {
      {"a diameter of a movable implant", {4, true, true, false}, true},
      {"a diameter of a locked implant", {4, true, false, false}, false},
      {"a value without an active object", {5, false, false, false}, false},
      {"the second abutment angle", {16, true, true, false}, false},
      {"the next of two implants", {2, true, false, false}, true},
      {"the next of one implant", {2, true, true, true}, false},
      {"a template value without an object", {30, false, false, false}, true},
      {"the glue diameter", {62, false, false, false}, true},
  };
  for (const auto& [name, situation, offered] : cases)
    EXPECT_EQ(offersPlusMinusBox(situation), offered) << name;
}

TEST(PlusMinusBox, StandsAboveItsLabelInsideTheScreens) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize box(52, 28);
  // Centred on the label's middle, a fifth of its height above its top edge.
  EXPECT_EQ(placePlusMinusBox(box, {500, 400, 60, 20}, screen, screen), QPoint(504, 382));
  // Unclamped, this would be (-46, -13).
  EXPECT_EQ(placePlusMinusBox(box, {-30, 5, 20, 20}, screen, screen), QPoint(0, 0));
  // Unclamped (1894, 1057), pulled back to 1920 - 52 and 1080 - 28.
  EXPECT_EQ(placePlusMinusBox(box, {1900, 1075, 40, 20}, screen, screen), QPoint(1868, 1052));
  // The right and bottom edges are those of the window's screen.
  const QRect left(-1280, 0, 1280, 1024);
  // The left limit is the third argument's -1280, so x stays -10 - 26 = -36 and the box may
  // straddle both screens.
  EXPECT_EQ(placePlusMinusBox(box, {-40, 500, 60, 20}, left, screen), QPoint(-36, 482));
}

}  // namespace
