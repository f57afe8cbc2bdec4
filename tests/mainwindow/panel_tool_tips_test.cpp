/*
 * MiddleToolbarTexts answers for one PanelTipSituation: which command a control stands for, what
 * the tip of a command says and what the tip of a label says; it also writes tips onto the labels
 * of a panel. The tests describe a situation, build the object from it and compare the texts word
 * for word. After changing the situation they build a new object instead of asking the old one.
 */
#include "mainwindow/panel/panel_tool_tips.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/panel/object_panel.h"

namespace {

using enum oxaGuiCommand;
using enum PanelObject;

constexpr char kLockedImplant[] =
    "The active implant is locked. If you want to modify it, please unlock.";

// The help for a locked version is filled in although versionLocked is not set, so a test that
// needs it just switches the flag on. The count is a parameter because the tips of the next and
// previous implant depend on it.
PanelTipSituation implantActive(int implants = 1) {
  return {
      .commands = {.active = kImplant, .activeIsActiveImplant = true, .activeCommand = Implants},
      .versionLockedHelp = "The version is locked.",
      .implantCount = implants};
}

TEST(MiddleToolbarTexts, ControlsStandForTheCommandsOfTheirDirection) {
  const MiddleToolbarTexts texts(implantActive());
  struct Case {
    unsigned type;
    double direction;
    oxaGuiCommand expected;
  };
  // The sign of the direction counts, not its size: 0.5 is enough to step label 38 forward. Zero
  // depends on the control: 4 takes it as next, 38 as nothing. NaN is neither above nor below zero
  // and gives no command even for 4, so it must not be treated as zero.
  for (const Case& c :
       {Case{4, 0, ImplNextDiameter}, Case{4, -1, ImplPrevDiameter}, Case{38, 0, NoGuiCommand},
        Case{38, 0.5, StentSleeveSupportTopThicknessNext},
        Case{38, -0.5, StentSleeveSupportTopThicknessPrev}, Case{4, std::nan(""), NoGuiCommand},
        Case{2, 1, ImplActivateNext}, Case{21, 0, ImplantLock}, Case{28, 0, ImplantDelete},
        Case{41, 0, NoGuiCommand}, Case{49, 0, VolumeEditNewVolume}})
    EXPECT_EQ(texts.commandForControl(c.type, c.direction), c.expected)
        << c.type << " " << c.direction;
}

TEST(MiddleToolbarTexts, ANoteOutranksTheImplantAndTheTemplateStepOnlyStopsTheNextObject) {
  PanelTipSituation note = implantActive();
  note.commands.active = kNoteMarker;
  EXPECT_EQ(MiddleToolbarTexts(note).commandForControl(2, 0), NoteActivateNext);

  PanelTipSituation design = implantActive();
  design.commands.activeCommand = StentDesign;
  EXPECT_EQ(MiddleToolbarTexts(design).commandForControl(2, 1), NoGuiCommand);
  EXPECT_EQ(MiddleToolbarTexts(design).commandForControl(2, -1), ImplActivatePrev);
}

TEST(MiddleToolbarTexts, CountsDecideTheTipsOfTheNextAndPreviousObject) {
  const MiddleToolbarTexts one(implantActive(1)), two(implantActive(2));
  // With one implant the two directions differ: previous says that there is no other, next gives a
  // general text.
  EXPECT_EQ(one.tooltipForCommand(ImplActivatePrev, false), "There is only one implant");
  EXPECT_EQ(one.tooltipForCommand(ImplActivateNext, false), "Implant label");
  for (const auto command : {ImplActivateNext, ImplActivatePrev})
    EXPECT_EQ(two.tooltipForCommand(command, false),
              "Click on +/- to activate the previous/next implant");
  EXPECT_EQ(one.tooltipForCommand(RefMarkerActivateNext, false), "There is only one safety pin");
  EXPECT_EQ(one.tooltipForCommand(VCSurfaceActivatePrev, false),
            "There is only one volume-compare-surface");
}

TEST(MiddleToolbarTexts, ALockedImplantAnswersEveryCommandButTheListedOnesWithTheLock) {
  PanelTipSituation s = implantActive(2);
  s.implantLocked = true;
  const MiddleToolbarTexts texts(s);
  // The loop runs over command numbers, so it relies on NoGuiCommand being the last one, and a
  // command inserted among them shifts the numbers listed below.
  for (int id = 0; id <= static_cast<int>(NoGuiCommand); ++id) {
    const auto command = static_cast<oxaGuiCommand>(id);
    const QString tip = texts.tooltipForCommand(command, false);
    // This condition leaves five numbers, 331 to 333, 338 and 339; 334 to 337 fall through to the
    // last branch and must give the lock text.
    if (id >= 331 && id <= 339 && id != 334 && id != 335 && id != 336 && id != 337) {
      EXPECT_TRUE(tip.startsWith("Volume designer: ")) << id;
    } else if (id == 183 || id == 184 || id == 185 || id == 187 || id == 199 || id == 355) {
      EXPECT_NE(tip, kLockedImplant) << id;
    } else {
      EXPECT_EQ(tip, kLockedImplant) << id;
    }
  }
  EXPECT_EQ(texts.tooltipForCommand(SleeveNextLength, true),
            "Click on +/- to modify sleeve length");
  // While a template element is designed, the implant's lock is not the question.
  s.commands.elementType = 6;
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(SleeveNextLength, false),
            "Click on +/- to modify sleeve length");
}

TEST(MiddleToolbarTexts, ALockedVersionGivesItsHelpWhereACommandHasNoTextOfItsOwn) {
  PanelTipSituation s = implantActive();
  s.versionLocked = true;
  const MiddleToolbarTexts texts(s);
  // Implants has no text of its own, so the lock help fills in; with true as second argument the
  // lock is not reported and the tip is empty. SleeveNextDist has a text and keeps it under the
  // lock.
  EXPECT_EQ(texts.tooltipForCommand(Implants, false), "The version is locked.");
  EXPECT_EQ(texts.tooltipForCommand(Implants, true), "");
  EXPECT_EQ(texts.tooltipForCommand(SleeveNextDist, false),
            "Click on +/- to modify the distance between sleeve and implant");
}

TEST(MiddleToolbarTexts, TheAbutmentTipNamesTheAbutmentAndAsksToUnlockFirst) {
  PanelTipSituation s = implantActive();
  s.abutmentText = "AB-12;Straight";
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(ChangeAbutmentType, false),
            "Click to change abutment type\nAB-12; Straight");
  s.versionLocked = true;
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(ChangeAbutmentType, false),
            "Unlock, then Click to change abutment type\nAB-12; Straight");
}

TEST(MiddleToolbarTexts, TheImplantTypeTipDependsOnTheStepAndTheActiveImplant) {
  PanelTipSituation s = implantActive();
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(ChangeImplant, false),
            "Please click to change the implant type");
  // The implant is still active here; the nerve step alone turns the tip into the general one,
  // which an empty situation gives as well.
  s.commands.activeCommand = NerveLeftDetection;
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(ChangeImplant, false), "Active object");
  EXPECT_EQ(MiddleToolbarTexts({}).tooltipForCommand(ChangeImplant, true), "Active object");
}

TEST(MiddleToolbarTexts, TheCurveTipFollowsTheCurrentPointCloud) {
  PanelTipSituation s;
  // The tip names what a click would do, not the present state: Show while there is no point
  // cloud, Hide once there is one.
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(VolumeEditHideShowCurve, false),
            "Volume designer: Show Curve");
  s.hasPointCloud = true;
  EXPECT_EQ(MiddleToolbarTexts(s).tooltipForCommand(VolumeEditHideShowCurve, false),
            "Volume designer: Hide Curve");
}

TEST(MiddleToolbarTexts, TheDeleteTipNamesWhatAClickWouldTake) {
  PanelTipSituation s{.commands = {.active = kUserStl, .activeCommand = PlusButton},
                      .versionLockedHelp = "The version is locked.",
                      .kindName = "scan",
                      .elementName = "Clamp"};
  // Captures the situation by reference and builds a new object on every call, so a change to s
  // counts from the next call on. The star takes the text out of the result, which is empty for a
  // label without a tip.
  const auto tip = [&s] { return *MiddleToolbarTexts(s).labelTooltip(28, true, false); };
  EXPECT_EQ(tip(), "Delete scan");
  s.versionLocked = true;
  EXPECT_EQ(tip(), "The version is locked.");
  s.commands.activeCommand = NerveRightDetection;
  s.versionLocked = false;
  EXPECT_EQ(tip(), "Delete nerve marker point");

  s.commands.activeCommand = StentDesign;
  EXPECT_EQ(tip(), "Delete Template design");
  struct Case {
    int element;
    bool points;
    const char* expected;
  };
  // Points matter for type 1, which has nothing to delete without them. Types 6 and 11 have
  // nothing to delete even with points, and type 8 offers the last modified point instead of the
  // element.
  for (const Case& c :
       {Case{1, true, "Delete Clamp"}, Case{1, false, "nothing"}, Case{7, true, "Delete Clamp"},
        Case{6, true, "nothing to delete"}, Case{11, true, "nothing to delete"},
        Case{8, true, "Delete last modified design point"}}) {
    s.commands.elementType = c.element;
    s.elementHasPoints = c.points;
    EXPECT_EQ(tip(), c.expected) << c.element;
  }
}

TEST(MiddleToolbarTexts, LabelTipsOfLocksNotesAndImplantValues) {
  PanelTipSituation s = implantActive();
  s.kindName = "implant";
  // Labels listed here can be stepped. Diameter 4 and sleeve length 11 therefore get the +/- text,
  // while 5 and 12, which are not listed, say that no other value is available.
  s.steppableLabels = {4, 11};
  MiddleToolbarTexts texts(s);
  EXPECT_EQ(*texts.labelTooltip(21, true, false), "Lock implant");
  EXPECT_EQ(*texts.labelTooltip(1, true, false), "Change implant numbering");
  EXPECT_EQ(*texts.labelTooltip(4, false, false), "Click on +/- to modify implant diameter");
  EXPECT_EQ(*texts.labelTooltip(5, false, false), "No other implant length available");
  EXPECT_EQ(*texts.labelTooltip(11, false, false), "Click on +/- to modify sleeve length");
  EXPECT_EQ(*texts.labelTooltip(12, false, false), "No other sleeve position available");
  EXPECT_EQ(*texts.labelTooltip(22, false, false), "Change the color of the object implant");
  EXPECT_EQ(*texts.labelTooltip(53, false, false), "Click to select abutment cap");
  // No tip at all, which differs from the empty text that label 1 has for a note further down.
  EXPECT_FALSE(texts.labelTooltip(6, true, false));

  s.versionLocked = true;
  EXPECT_EQ(*MiddleToolbarTexts(s).labelTooltip(21, true, false), "The version is locked.");

  PanelTipSituation note{.commands = {.active = kNoteMarker}, .noteStatusName = "open"};
  EXPECT_EQ(*MiddleToolbarTexts(note).labelTooltip(26, false, false),
            "Status of the note: 'open'<br /> Click for details");
  EXPECT_EQ(*MiddleToolbarTexts(note).labelTooltip(24, false, false),
            "Creator of the note <br /> Click for details");
  EXPECT_EQ(*MiddleToolbarTexts(note).labelTooltip(1, true, false), "");

  PanelTipSituation glued{.commands = {.active = kModel, .activeCommand = PRCommon},
                          .modelGluedToWaxup = true};
  EXPECT_EQ(*MiddleToolbarTexts(glued).labelTooltip(3, false, false),
            "Switch off simultaneous movement with Model/Wax up");
}

TEST(MiddleToolbarTexts, SetsTheControlsTipsAndForgetsThoseOfTheLastObject) {
  ObjectPanel panel;
  MiddleToolbarTexts(implantActive()).setControlTooltips(panel.labels());
  EXPECT_EQ(panel.findLabel(1)->toolTip(), "Change implant numbering");
  EXPECT_EQ(panel.findLabel(2)->toolTip(), "Change implant numbering");
  EXPECT_EQ(panel.findLabel(10)->toolTip(), "Change outer sleeve radius");
  EXPECT_EQ(panel.findLabel(12)->toolTip(), "Change sleeve height");
  EXPECT_EQ(panel.findLabel(56)->toolTip(), "Click to select the scan indicator geometry");
  EXPECT_EQ(panel.findLabel(7)->toolTip(), "Click to change surgical kit type");

  MiddleToolbarTexts(implantActive()).updateLabelTooltips(true, panel.labels());
  EXPECT_EQ(panel.findLabel(3)->toolTip(), "Please click to change the implant type");
  // The labels keep their tips between calls, so the title's tip from the implant must be
  // overwritten with an empty one. The delete tip ends in a space because kindName is not set.
  MiddleToolbarTexts({.commands = {.active = kUserStl, .activeCommand = PlusButton}})
      .updateLabelTooltips(true, panel.labels());
  EXPECT_EQ(panel.findLabel(3)->toolTip(), "");
  EXPECT_EQ(panel.findLabel(28)->toolTip(), "Delete ");
}

}  // namespace
