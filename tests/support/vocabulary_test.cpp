/*
 * Pins the tables that turn command ids, tooth numbers, message ids, template elements, colours
 * and kit numbers into names or values and back. Expected values are written out as literals, so
 * renumbering or rewording an entry fails here even if both directions of a lookup still agree.
 * Several cases pass values that no table covers and fix the fallback that callers get. The kit
 * lookups read from a small list held in memory, and the crash prompts go to a scripted recorder,
 * so no dialog is needed.
 */
#include <gmock/gmock.h>

#include "support/commands/gui_command.h"
#include "support/dental/dental.h"
#include "support/dental/surgical_kits.h"
#include "support/dental/template_elements.h"
#include "support/gui/colors.h"
#include "support/texts/texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_prompts.h"

namespace {

// Two commands that shared one name would fail here, since the name can lead back to only one of
// them. The loop includes the last value, and the id is streamed because a failed comparison of
// names alone would not tell which number it was.
TEST(GuiCommand, EveryNameRoundTrips) {
  for (int id = 0; id <= static_cast<int>(oxaGuiCommand::oxaGuiCommand_Max); ++id) {
    const auto command = static_cast<oxaGuiCommand>(id);
    EXPECT_EQ(guiCommandFromName(guiCommandToStdString(command)), command) << id;
  }
}

TEST(GuiCommand, StoredIdsAndNamesStayWhatTheyAre) {
  // A new command put in the middle of the enum would shift the ids behind it and break these
  // pairs. Names that match no command give 355, the number of NoGuiCommand. Case counts: "Undo"
  // is 250, but "undo" is 355.
  const std::pair<const char*, int> cases[] = {{"CreateCase", 0},
                                               {"eImplantSetParallelMaster", 16},
                                               {"Start template design", 47},
                                               {"StentFootDistancePrev", 57},
                                               {"StentFootDistanceNext", 60},
                                               {"DeleteObject_GUI", 222},
                                               {"eDeleteObject", 223},
                                               {"Delete Active Object", 227},
                                               {"Undo", 250},
                                               {"ProcessButtonChecked", 263},
                                               {"UseFQUniversalNest", 340},
                                               {"setThicknessSliceLines", 342},
                                               {"ShowAbutmentsAddOn", 354},
                                               {"undo", 355},
                                               {"StentDesign", 355},
                                               {"guiop", 355},
                                               {"NoGuiCommand", 355},
                                               {"oxaGuiCommand_Max = NoGuiCommand", 355},
                                               {"", 355}};
  for (const auto& [name, id] : cases)
    EXPECT_EQ(static_cast<int>(guiCommandFromName(name)), id) << name;
  // Numbers past the last command still yield a text, but not one that leads back: 356 gives the
  // text that the table above reads as 355.
  EXPECT_EQ(guiCommandToQString(oxaGuiCommand{356}), "oxaGuiCommand_Max = NoGuiCommand");
  EXPECT_EQ(guiCommandToStdString(oxaGuiCommand{357}), "oxaGuiCommand_Min = CreateCase");
  EXPECT_EQ(guiCommandToStdString(oxaGuiCommand{-1}), "NoGuiCommand");
}

TEST(Teeth, UniversalNumbersRunRoundTheMouth) {
  // The tens digit is the quadrant and the ones digit the tooth, so 48 is passed as 4 and 8. The
  // cases are both ends of each quadrant, where the counting turns: 18 to 11 become 1 to 8, then
  // 21 to 28 become 9 to 16. Quadrant 5 is not covered and gives -99.
  const std::pair<int, int> cases[] = {{18, 1},  {11, 8},  {21, 9},  {28, 16}, {38, 17},
                                       {31, 24}, {41, 25}, {48, 32}, {51, -99}};
  for (const auto& [fdi, universal] : cases) {
    EXPECT_EQ(fdiToUniversalToothNumber(fdi / 10, fdi % 10), universal) << fdi;
  }
}

TEST(Texts, NumbersOutsideTheTablesAreHarmless) {
  EXPECT_EQ(getMessageText(MessageId::msg_ObjectDelete_title), "Delete object");
  EXPECT_EQ(getMessageText(MessageId{23}), "unknown msg id:23");
  EXPECT_EQ(getViewName(0) + getViewName(7) + getMonthName(13), "");
  EXPECT_STREQ(getTemplateElementKey(TemplateElement{40}), "ComputeStent");
  EXPECT_EQ(getUndoInsertElementText(TemplateElement{40}), "");
  EXPECT_EQ(getUndoDeleteElementText(TemplateElement::Label, 1), "");
  EXPECT_EQ(abutmentTypeFromName(abutmentTypeName(4)), 4);
  EXPECT_EQ(abutmentTypeFromName("straumann_abutment"), 0);
}

TEST(Texts, ANumberInTheNameMeansTheWholeElement) {
  // Only the part before the dash reaches the text: "Clamp 12-3" speaks of clamp '12'. Without a
  // number the same element is described as a contact point instead.
  EXPECT_EQ(getUndoDeleteElementTextFromName(TemplateElement::Clamp, "Clamp 12-3"),
            "the deletion of the clamp '12'.");
  EXPECT_EQ(getUndoDeleteElementTextFromName(TemplateElement::Clamp, "Clamp"),
            "the deletion of the clamp contact point.");
  EXPECT_EQ(getUndoDeleteElementText(TemplateElement::BuccalWire, 2),
            "the deletion of the buccal wire.");
}

TEST(Tables, CycleAndLeaveGapsAlone) {
  EXPECT_EQ(contourPaletteColor(30), QColor(0, 255, 255));
  // A missing colour is nullopt, so a caller can tell it from a real one and must check before
  // using it.
  EXPECT_EQ(templateElementColor(TemplateElement::Waxup), std::nullopt);
  EXPECT_EQ(getStecoSleeveModelName(oxaSurgicalKit::Vortal_pilot_sleeve), "");
  EXPECT_EQ(getStecoSleeveModelName(oxaSurgicalKit::Steco_Straumann), "M.27.15.D500L5.pol");
  EXPECT_EQ(normalizeLanguageCode("DEU"), "de");
  EXPECT_EQ(normalizeLanguageCode("pt"), "en");
}

TEST(CrashLocations, AreNumberedOnlyWhileAsked) {
  ScriptedPrompts prompts;
  // This call comes before the variable is set, so it is neither shown nor counted: the next one,
  // main:3, gets number 1.
  showCrashLocation(prompts, "main:1");
  qputenv("TL_findCrashUI", "");
  showCrashLocation(prompts, "main:3");
  showCrashLocation(prompts, "MainWindow:5");
  qunsetenv("TL_findCrashUI");
  // An ASSERT, because the lines below index the first two prompts and would read past the end if
  // fewer were shown.
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[0].text, "location=main:3");
  EXPECT_EQ(prompts.shown[0].title, "main:3 (1)");
  EXPECT_EQ(prompts.shown[1].title, "MainWindow:5 (2)");
  EXPECT_FALSE(prompts.shown[1].modal);
}

// Stands in for the source of kit names. Each test fills the list itself, and a default one knows
// no kits.
struct Kits : ISurgicalKitNames {
  std::vector<SurgicalKitName> names;
  std::vector<SurgicalKitName> kitNames() const override { return names; }
};

TEST(KitNames, AnExactNameBeatsAnEarlierOneThatContainsIt) {
  Kits kits;
  // The order matters: kit 201 comes first and its name contains the whole name of 202, so a
  // search that took the first containing name would answer 201. Containment still serves as the
  // second choice, which is how "spoon" finds 201.
  kits.names = {{201, "", "Straumann T-sleeve Ø5mm (for spoon)"},
                {202, "T5", "Straumann T-sleeve Ø5mm"}};
  EXPECT_EQ(getSurgicalKitNumber(kits, "Straumann T-sleeve Ø5mm"), 202);
  EXPECT_EQ(getSurgicalKitNumber(kits, "spoon"), 201);
  EXPECT_EQ(getSurgicalKitNumber(kits, ""), 0);
  EXPECT_TRUE(isTSleeveKit(kits, 201) && isTSleeveKit(kits, 202));
}

TEST(KitNames, AFailedLookUpIsNoTSleeveKit) {
  EXPECT_FALSE(isTSleeveKit(Kits(), oxaSurgicalKit::NoKit));
  // Kit 4 counts as a T-sleeve kit by its number alone: the list is empty, and its name reads
  // "NoKit", the same as for a failed lookup.
  EXPECT_TRUE(isTSleeveKit(Kits(), 4));
  EXPECT_EQ(getSurgicalKitName(Kits(), 4), "NoKit");
}

}  // namespace
