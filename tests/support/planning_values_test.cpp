#include "support/settings/planning_values.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

TEST(PlanningValues, OnlyAStoredNumberReplacesTheValue) {
  QSettings().clear();
  double value = 7;
  EXPECT_FALSE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_EQ(value, 7);

  EXPECT_TRUE(writePlanningValueNumber("RoduriMesialDistalExtension", 0.1234567));
  QString text;
  EXPECT_TRUE(readPlanningValue("RoduriMesialDistalExtension", text));
  EXPECT_EQ(text, "0.123457");
  EXPECT_TRUE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_DOUBLE_EQ(value, 0.123457);
  EXPECT_EQ(QSettings().value("ZarnImplantPlanningValues/RoduriMesialDistalExtension").toString(),
            "0.123457");

  EXPECT_TRUE(writePlanningValue("RoduriMesialDistalExtension", "abc"));
  EXPECT_FALSE(readPlanningValueNumber("RoduriMesialDistalExtension", value));
  EXPECT_DOUBLE_EQ(value, 0.123457);
}

}  // namespace
