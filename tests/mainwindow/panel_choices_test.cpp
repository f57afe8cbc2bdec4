/*
 * Covers both sides of a choice in the panel: the lists that are offered, and what a chosen text
 * does. The tooth and value tests call plain functions on small inputs. The ImplantEdits tests
 * change an implant in a session, where an edit answers whether it was carried out and marks the
 * case as modified, so the flag is cleared before an edit whose mark is to be checked.
 */
#include "mainwindow/panel/panel_choices.h"

#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "mainwindow/panel/implant_edits.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/qt_printers.h"

namespace {

using testing::ElementsAre;

// The predicate answers true for a position to be left out, so this one leaves the whole arch on
// offer.
bool noneTaken(ToothPosition) { return false; }

TEST(ToothChoices, RunAlongTheArchOfTheJawWithoutTheTakenOnes) {
  EXPECT_EQ(freeToothNumbers({.lowerJaw = true}, noneTaken).join(' '),
            "38 37 36 35 34 33 32 31 41 42 43 44 45 46 47 48");
  EXPECT_EQ(freeToothNumbers({}, noneTaken).join(' '),
            "18 17 16 15 14 13 12 11 21 22 23 24 25 26 27 28");
  EXPECT_EQ(freeToothNumbers({.bothJaws = true}, noneTaken).size(), 32);
  const auto taken = [](ToothPosition p) { return p == ToothPosition{1, 2} || p.quadrant == 2; };
  EXPECT_EQ(freeToothNumbers({}, taken).join(' '), "18 17 16 15 14 13 11");
  // Position 2 of quadrant 1 is number 7 in this scheme, hence the gap between 6 and 8; quadrant 2
  // would be 9 to 16.
  EXPECT_EQ(freeToothNumbers({.universal = true}, taken).join(' '), "1 2 3 4 5 6 8");
}

TEST(ToothChoices, AChosenNumberIsReadInTheCasesScheme) {
  EXPECT_EQ(toothFromChoice("12", false), (ToothPosition{1, 2}));
  // The universal count reaches 8 at the midline, so 12 is the fourth tooth of quadrant 2, while
  // the two-digit scheme reads the same text as quadrant 1, position 2.
  EXPECT_EQ(toothFromChoice("12", true), (ToothPosition{2, 4}));
  EXPECT_EQ(toothFromChoice("17", true), (ToothPosition{3, 8}));
  EXPECT_EQ(toothFromChoice("32", true), (ToothPosition{4, 8}));
  for (const char* nonsense : {"", "x", "19", "50", "0", "40"})
    EXPECT_EQ(toothFromChoice(nonsense, false).has_value(), false) << nonsense;
  EXPECT_FALSE(toothFromChoice("33", true));
}

TEST(ValueChoices, StepFromTheLowerBoundToBelowTheUpperOne) {
  const QStringList inner = valueChoices(1, 12, 0.05, 2);
  // The span of 11 holds 220 steps of 0.05, and the upper bound is left out. Rounding that let 12
  // slip in would make it 221.
  EXPECT_EQ(inner.size(), 220);
  EXPECT_EQ(inner.front(), "1.00");
  EXPECT_EQ(inner.back(), "11.95");
  EXPECT_THAT(valueChoices(0.2, 0.6, 0.1, 1), ElementsAre("0.2", "0.3", "0.4", "0.5"));
  // A step of zero would never reach the upper bound, so it has to give an empty list.
  EXPECT_TRUE(valueChoices(1, 2, 0, 1).isEmpty());
  EXPECT_TRUE(inner.contains(currentValueChoice(4.25)));
  // The list does hold "4.00", so a whole number is written in another form by currentValueChoice
  // and matches no entry.
  EXPECT_FALSE(inner.contains(currentValueChoice(4)));
  const QStringList groups = valueChoiceGroups();
  EXPECT_EQ(groups.size(), 46);
  EXPECT_EQ(groups.back(), "45.");
}

class ImplantEdits : public PlanningTest {
 protected:
  ImplantEdits() {
    session.setCurrentJaw(kUpperJaw);
    session.setMode(kEditingMode, false, false);
    session.SetModifiedFlag(false);
  }

  // The local pointer ends with the call, so the reference is good only while the model holds the
  // implant.
  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    session.model().addObject(implant);
    return *implant;
  }

  // Initialised before the constructor body runs, so the flag cleared there also covers any mark
  // left by adding the implant.
  oxaImplant& implant = addImplant(1, 4);
};

TEST_F(ImplantEdits, SleeveAndAddOnChoicesModifyTheCase) {
  const double outer = implant.getSleeveOuterRadius();
  // The new inner radius, half of 2.4, must lie inside the sleeve for the outer radius to have no
  // cause to move.
  ASSERT_GT(outer, 1.2);
  EXPECT_TRUE(implant_edits::setSleeveInnerDiameter(session, implant, 2.4));
  EXPECT_NEAR(implant.getInnerRadiusSleeve(), 1.2, 1e-9);
  EXPECT_NEAR(implant.getSleeveOuterRadius(), outer, 1e-9);
  EXPECT_TRUE(session.isModified());

  session.SetModifiedFlag(false);
  EXPECT_TRUE(implant_edits::setSleeveLength(session, implant, 6.5));
  EXPECT_NEAR(implant.getLengthSleeve(), 6.5, 1e-9);
  EXPECT_TRUE(session.isModified());

  session.SetModifiedFlag(false);
  EXPECT_TRUE(implant_edits::setAbutmentAddOn(session, implant, "A-2041;Cap 4 mm"));
  // Only the part before the semicolon is stored as the order code; a choice without one, as
  // below, is stored whole.
  EXPECT_EQ(implant.getOrderCodeAbutmentAddOn(), "A-2041");
  EXPECT_TRUE(implant_edits::setAbutmentAddOn(session, implant, "No Abutment Cap"));
  EXPECT_EQ(implant.getOrderCodeAbutmentAddOn(), "No Abutment Cap");
  EXPECT_TRUE(session.isModified());
}

TEST_F(ImplantEdits, NoChoiceReachesALockedImplantOrAReadOnlyCase) {
  const double length = implant.getLengthSleeve();
  setIntAttribute(&implant.mesh, 1, "LockPosition");
  EXPECT_FALSE(implant_edits::setSleeveLength(session, implant, length + 1));
  EXPECT_FALSE(implant_edits::setAbutmentAddOn(session, implant, "A-2041;Cap"));
  // Unlocked again, so that the refusals below come from the read-only mode alone.
  setIntAttribute(&implant.mesh, 0, "LockPosition");
  session.setMode(kReadOnlyMode, false, false);
  EXPECT_FALSE(implant_edits::setSleeveInnerDiameter(session, implant, 2.4));
  EXPECT_FALSE(implant_edits::setSleeveLength(session, implant, length + 1));
  EXPECT_NEAR(implant.getLengthSleeve(), length, 1e-9);
  EXPECT_FALSE(session.isModified());
}

}  // namespace
