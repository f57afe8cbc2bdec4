/*
 * Checks that planning values, kept as text in `QSettings`, replace a caller's number only when
 * they parse as one. Each test clears the settings and then carries a single key through its
 * writes, reads or prompts, so later steps rely on what earlier ones stored.
 */
#include "support/settings/planning_values.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "tests/support/scripted_prompts.h"

namespace {

TEST(PlanningValues, OnlyAStoredNumberReplacesTheValue) {
  QSettings().clear();
  double value = 7;
  EXPECT_FALSE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_EQ(value, 7);

  EXPECT_TRUE(writePlanningValueNumber("RoduriMesialDistalExtension", 0.1234567));
  QString text;
  EXPECT_TRUE(readPlanningValue("RoduriMesialDistalExtension", text));
  // The text keeps six significant digits, so 0.1234567 reads back as 0.123457 and not as the
  // number written.
  EXPECT_EQ(text, "0.123457");
  EXPECT_TRUE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_DOUBLE_EQ(value, 0.123457);
  EXPECT_EQ(QSettings().value("ZarnImplantPlanningValues/RoduriMesialDistalExtension").toString(),
            "0.123457");

  EXPECT_TRUE(writePlanningValue("RoduriMesialDistalExtension", "abc"));
  EXPECT_FALSE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_DOUBLE_EQ(value, 0.123457);
}

TEST(PlanningValues, AStoredNumberIsOfferedAndOnlyANumberReplacesIt) {
  QSettings().clear();
  ScriptedPrompts prompts;
  double value = 3.0;
  // The word is refused and the question put again, still proposing 3; the second answer counts
  // despite its spaces.
  prompts.texts = {QString("four"), QString(" 4.5 ")};
  EXPECT_TRUE(promptStoredNumber(prompts, "velkStudyBottomDist", "bottom?", value));
  EXPECT_DOUBLE_EQ(value, 4.5);
  ASSERT_EQ(prompts.textRequests.size(), 2u);
  EXPECT_EQ(prompts.textRequests[0].proposal, "3");
  EXPECT_EQ(prompts.textRequests[0].title, "bottom?");
  EXPECT_EQ(prompts.textRequests[1].proposal, "3");

  double later = 3.0;
  prompts.textRequests.clear();
  prompts.texts = {std::nullopt};
  EXPECT_FALSE(promptStoredNumber(prompts, "velkStudyBottomDist", "bottom?", later));
  EXPECT_EQ(prompts.textRequests.at(0).proposal, "4.5");
  // Empty text, like no answer, gives false and leaves both the caller's 3.0 and the stored 4.5
  // alone.
  prompts.texts = {QString("")};
  EXPECT_FALSE(promptStoredNumber(prompts, "velkStudyBottomDist", "bottom?", later));
  EXPECT_DOUBLE_EQ(later, 3.0);
  QString stored;
  EXPECT_TRUE(readPlanningValue("velkStudyBottomDist", stored));
  EXPECT_EQ(stored, "4.5");
}

}  // namespace
