/*
 * Checks the label font size against a table of window sizes, each set on a widget that is never
 * shown.
 */
#include <gmock/gmock.h>

#include <QWidget>

#include "widgets/view_label_set.h"

namespace {

TEST(ViewLabels, TheFontShrinksWithTheWindowButNeverBelowLegibility) {
  const struct {
    int width, height, size;
  } cases[] = {{1920, 1080, 17}, {3840, 2160, 17}, {720, 405, 14}, {480, 270, 17}};
  for (const auto& row : cases) {
    QWidget window;
    window.resize(row.width, row.height);
    EXPECT_EQ(labelFontSize(&window), row.size) << row.width;
  }
}

}  // namespace
