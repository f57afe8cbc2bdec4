/*
 * Checks the help texts that getHelpText and getStepHelpText build from a HelpSituation, with no
 * window involved. Two tests sweep a grid of situations through whole ranges of ids, looking for
 * pictures that cannot be shown and for sentences that run together. The others set a few fields
 * on a default situation and look for the fragment that those fields should bring in or keep out.
 * Several change one field and ask again, so a later expectation in a test depends on what was set
 * above it.
 */
#include "mainwindow/help/help_texts.h"

#include <gmock/gmock.h>

#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::Not;

const Edition kFaltrum{8};

// Turns the QString into a std::string, which the gmock string matchers take and print readably
// when they fail.
std::string text(oxaGuiCommand command, const HelpSituation& situation) {
  return getStepHelpText(command, situation).toStdString();
}

// Situations that between them take every branch of the texts.
std::vector<HelpSituation> situations() {
  // Two editions, two pixel ratios, four process types and four variants give 2 x 2 x 4 x 4 = 64
  // situations.
  std::vector<HelpSituation> all;
  for (const Edition edition : {Edition{}, kFaltrum}) {
    for (const double ratio : {1.0, 1.25}) {
      for (int type : {0, 1, 5, 6}) {
        // One number drives many fields at once instead of multiplying them out. Variant 0 has no
        // active object, 1 a brick together with an active implant, 2 a locked scan with the
        // dental notation shown, 3 a safety pin with an active implant. A new branch that needs
        // another combination of these fields needs a variant of its own.
        for (int variant = 0; variant < 4; ++variant) {
          HelpSituation s;
          s.processType = type;
          s.edition = edition;
          s.devicePixelRatio = ratio;
          s.active.exists = variant > 0;
          s.active.kindName = "model";
          s.active.positionLocked = variant == 2;
          s.active.safetyPin = variant == 3;
          s.active.brick = variant == 1;
          s.active.scan = variant == 2;
          s.hasActiveImplant = variant % 2 == 1;
          s.implantModification = true;
          s.dentalNotationShown = variant > 1;
          // The remainder runs 0, 1, 2, 0 over the four variants, so the cast stays within three
          // values.
          s.jawBrick = static_cast<HelpSituation::Brick>(variant % 3);
          s.leftNervePoints = variant;
          s.hasModel = true;
          for (int step = 1; step <= 12; ++step) s.visibleSteps.insert(step);
          s.offeredEntries = {{6, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {10, {1, 2}}};
          // Variants 0 and 3 leave no step done, 1 has two done and 2 has seven, which gives the
          // progress texts an empty, a partial and a long list to work from.
          if (variant == 1) s.doneSteps = {Occlusion, NerveLeftDetection};
          if (variant == 2) {
            s.doneSteps = {Occlusion,           PRWaxup, PRCommon, Reference, NerveLeftDetection,
                           NerveRightDetection, Implants};
          }
          all.push_back(s);
        }
      }
    }
  }
  return all;
}

TEST(HelpTexts, EveryPictureThatATextShowsCanBeShown) {
  // Takes the path between either kind of quote, since the texts write their attributes with both.
  const QRegularExpression source(R"(src=["']([^"']+)["'])");
  std::set<QString> paths;
  for (const HelpSituation& s : situations()) {
    QStringList texts;
    // The ranges run through every number, so a help added within them is covered without a change
    // here; one added beyond 16 or 355 needs the bound raised.
    for (int id = 0; id <= 16; ++id) texts << getHelpText(id, s);
    for (int id = 0; id <= 355; ++id) texts << getStepHelpText(static_cast<oxaGuiCommand>(id), s);
    for (const QString& text : texts) {
      for (auto found = source.globalMatch(text); found.hasNext();)
        paths.insert(found.next().captured(1));
    }
  }
  // Guards the loop below: if the pattern stopped matching, the set would be empty and the test
  // would pass without having looked at a picture.
  EXPECT_GT(paths.size(), 40u);
  for (const QString& path : paths) {
    // A path fails only when neither a pixmap nor an icon can be made of it; one of the two is
    // enough.
    EXPECT_FALSE(QPixmap(path).isNull() && QIcon(path).pixmap(16).isNull()) << path.toStdString();
  }
}

// Texts joined from pieces keep a space or a break between the sentences of two pieces: the
// wax up's of the prosthetic planning, which shows no picture between them, ran "the next process
// step1. To import", and the template's of a locked version ran its picture into "The version".
TEST(HelpTexts, NoTextRunsTwoSentencesTogether) {
  const QRegularExpression picture("<img[^>]*>"), lineBreak("<br ?/?>");
  // A sentence that ends where the next begins, a list's number run into the word before it, or
  // a picture into the word after it.
  const QRegularExpression runTogether(R"([a-z][.!?][A-Z]|[a-z][0-9]+\. |@[A-Z])");
  // Taken by value, because the loops below overwrite the process type and the lock.
  for (HelpSituation s : situations()) {
    // Type 3 is not among those of situations(), so it is added here. The list copies
    // s.processType before the body assigns to it, so both values stand for the whole loop.
    for (const int type : {s.processType, 3}) {
      for (const bool locked : {false, true}) {
        s.processType = type;
        s.versionLocked = locked;
        QStringList texts;
        for (int id = 0; id <= 16; ++id) texts << getHelpText(id, s);
        for (int id = 0; id <= 355; ++id)
          texts << getStepHelpText(static_cast<oxaGuiCommand>(id), s);
        for (QString text : texts) {
          // A tag becomes a single @, so the dots in its file name cannot pass for the end of a
          // sentence, while a capital right after the picture is still caught. A break becomes a
          // newline, which no alternative of the pattern accepts: "done.<br>Next" passes and
          // "done.Next" fails.
          text.replace(picture, "@").replace(lineBreak, "\n");
          const auto found = runTogether.match(text);
          EXPECT_FALSE(found.hasMatch())
              << text.mid(std::max<qsizetype>(0, found.capturedStart() - 40), 80).toStdString();
        }
      }
    }
  }
}

TEST(HelpTexts, PicturesFollowTheScreensPixelRatio) {
  HelpSituation s;
  EXPECT_THAT(getHelpText(10, s).toStdString(), HasSubstr("modell-symbol-plus-inactive-jpg-x1"));
  EXPECT_THAT(text(PRCommon, s), HasSubstr("-x1\" />"));
  // At 1.25 the x2 picture is named, and a width goes with it that fixes the size at which it is
  // laid out; at 1 the tag ends without one.
  s.devicePixelRatio = 1.25;
  EXPECT_THAT(getHelpText(10, s).toStdString(), HasSubstr("-jpg-x2\" width='28' />"));
  EXPECT_THAT(getHelpText(15, s).toStdString(),
              HasSubstr("tooth-symbol-whitegrey-plus-inactive-jpg-x2"));
  EXPECT_THAT(text(PlusButton, s), HasSubstr("small' width='28'"));
}

TEST(HelpTexts, TheFaltrumEditionSpeaksOfCylindersAndThePyramid) {
  HelpSituation s;
  s.edition = kFaltrum;
  EXPECT_THAT(text(ImplantInsert, s), HasSubstr("Guide Number Cylinders"));
  EXPECT_THAT(text(ImplantInsert, s), HasSubstr("Button_P5_1_FQ_off.png"));
  EXPECT_THAT(text(ReferenceFit, s), HasSubstr("pyramid"));
  EXPECT_THAT(text(ImplantLock, s), HasSubstr("Guide Number Cylinder"));
  // The default edition is the counterpart: without it, a text that spoke of the pyramid in every
  // edition would pass.
  EXPECT_THAT(text(ReferenceFit, {}), Not(HasSubstr("pyramid")));
}

TEST(HelpTexts, ConditionalRows) {
  HelpSituation noBrick;
  noBrick.lockCount = 0;
  EXPECT_THAT(text(Reference, noBrick), HasSubstr("The brick and all safety pins are locked"))
      << "one unlocked pin: the check counts no locked one";
  noBrick.lockCount = 2;
  EXPECT_THAT(text(Reference, noBrick), HasSubstr("The brick is locked.\nSelect"));

  HelpSituation full;
  // The limit counts as reached when both numbers are equal: 4 of 4 asks for an increase, 3 of 4
  // reports the added pin.
  full.safetyPins = full.maxSafetyPins = 4;
  EXPECT_THAT(text(SafetyPinInsert, full), HasSubstr("reached  (4). Please increase"));
  full.safetyPins = 3;
  EXPECT_EQ(text(SafetyPinInsert, full),
            "An additional safety pin has been added and can be positioned now");

  HelpSituation nerve;
  // A single point still gets the request for the first marker; the text about moving markers
  // starts at two.
  nerve.leftNervePoints = 1;
  EXPECT_THAT(text(NerveLeftDetection, nerve), HasSubstr("define the first marker point"));
  nerve.leftNervePoints = 2;
  EXPECT_THAT(text(NerveLeftDetection, nerve), HasSubstr("Move existing marker points"));
  EXPECT_THAT(text(NerveLeftDetection, nerve), HasSubstr("ringed in amber, its course is a guess"));

  // The design's tools under the import, or alone without a blank line above them.
  HelpSituation design;
  // The offered entries are keyed by step. With entries 1 and 2 of step 10 the import's row comes
  // first and a blank line parts it from the tools; with entry 2 alone the text has to begin with
  // the tools, so StartsWith is used instead of a substring.
  design.hasModel = true;
  design.offeredEntries = {{10, {1, 2}}};
  EXPECT_THAT(text(StentDesign, design), HasSubstr("P10_1_off.png\" /><br><br>Start designing"));
  design.offeredEntries = {{10, {2}}};
  EXPECT_THAT(text(StentDesign, design), testing::StartsWith("Start designing"));
}

TEST(HelpTexts, TheToothChartOfTheInsertDialogIsNotSentToMagentaCircles) {
  HelpSituation s;
  EXPECT_THAT(text(Implants, s), HasSubstr("magenta-colored circles"));
  // The chart silences this help only while no implant is active. Once one is, the text about
  // modifying it comes back, although the flag stays set.
  s.implantChartInUse = true;
  EXPECT_EQ(text(Implants, s), "");
  s.hasActiveImplant = true;
  EXPECT_THAT(text(Implants, s), HasSubstr("Implants can now be modified"));
}

// A case begun from a single picture has no slices: its first help sends the user to the picture.
// Where the chart finds no site, the step and its insert entry name the button that places an
// implant by hand.
TEST(HelpTexts, TheImplantStepAndItsInsertEntryNameThePlacementByHand) {
  HelpSituation s;
  for (const bool active : {false, true}) {
    s.hasActiveImplant = active;
    EXPECT_THAT(text(Implants, s), HasSubstr("move the crossing of the slices to the site"));
    EXPECT_THAT(text(Implants, s), HasSubstr("button-addimplants.svg"));
  }
  // The insert entry is asked without an active implant, both with and without the dental
  // notation.
  s.hasActiveImplant = false;
  EXPECT_THAT(text(ImplantInsert, s), HasSubstr("button-addimplants.svg"));
  s.dentalNotationShown = true;
  EXPECT_THAT(text(ImplantInsert, s), HasSubstr("button-addimplants.svg"));
}

TEST(HelpTexts, APictureCaseIsCheckedInTheThreeDViewNotInSlices) {
  HelpSituation s;
  EXPECT_THAT(text(CreateCase, s), HasSubstr("browse through the slices"));
  // The same command gets a different text once the flag is set, and the word "slices" must be
  // gone from all of it, not just from the sentence checked above.
  s.pictureCase = true;
  EXPECT_THAT(text(CreateCase, s), Not(HasSubstr("slices")));
  EXPECT_THAT(text(CreateCase, s), HasSubstr("check in the 3-D view that the picture"));
  EXPECT_THAT(text(CreateCase, s), HasSubstr("Button_Save_HelpWindow.png"));
}

// The working direction is taken from the 3-D view at the click, before its help shows: the help
// asks for nothing more and tells how to take another.
TEST(HelpTexts, TheWorkingDirectionsHelpTellsWhatWasTakenAndHowToTakeItAnew) {
  const std::string said = text(StentWorkingDir, HelpSituation{});
  EXPECT_THAT(said, Not(HasSubstr("confirm")));
  EXPECT_THAT(said, HasSubstr("at the click; turning the view now does not change it"));
  EXPECT_THAT(said, HasSubstr("Button_P10_2_off.png\" /><br />again"));
}

TEST(HelpTexts, EmptyTextsShowNothingAndUnknownCommandsSaySo) {
  const HelpSituation s;
  // Three outcomes are kept apart: an empty text for a command with nothing to say, a message for
  // one that has no help, and another message for a function that is not implemented. getHelpText
  // has no such message: the unknown id 99 gives an empty text.
  for (const auto command : {NerveDeletePoint, ImplantDelete, SurfAlongImplant, eUnLockReference}) {
    EXPECT_EQ(text(command, s), "") << static_cast<int>(command);
  }
  EXPECT_EQ(getHelpText(6, s), "");
  EXPECT_EQ(getHelpText(99, s), "");
  EXPECT_EQ(text(Undo, s), "No text available for this command!");
  EXPECT_EQ(text(StentImport, s), "This function is not implemented");
  // Every command that has a help of its own, even where the situation leaves it empty.
  constexpr int kWithHelp[] = {0,   2,   4,   5,   6,   7,   8,   10,  11,  12,  13,  14,  15,  17,
                               20,  23,  24,  29,  30,  32,  33,  34,  36,  37,  38,  40,  41,  42,
                               43,  44,  45,  46,  47,  48,  52,  53,  62,  69,  76,  80,  84,  86,
                               90,  108, 109, 110, 148, 220, 221, 293, 294, 295, 296, 301, 308, 309,
                               310, 315, 316, 317, 318, 327, 344, 345, 346, 352};
  // An empty text passes; only the fallback message fails. Leaving a command out of the list drops
  // it from this check without a sign.
  for (const int command : kWithHelp) {
    EXPECT_THAT(text(static_cast<oxaGuiCommand>(command), s), Not(HasSubstr("No text available")))
        << command;
  }
}

TEST(HelpTexts, ProgressNamesTheStepsThatAreLeft) {
  HelpSituation s;
  s.processType = 0;
  EXPECT_EQ(getHelpText(8, s), "") << "no step to click, so no call to click one";
  // With steps to click but none done, the text calls for a start.
  s.visibleSteps = {1, 2, 4, 5, 6};
  EXPECT_THAT(getHelpText(8, s).toStdString(), HasSubstr("Start your diagnosis and planning now"));

  // Partial progress: the picture of P2 must be gone from the list of what is left, while P4_3 is
  // still named.
  s.doneSteps = {Occlusion, NerveRightDetection};
  const std::string left = getHelpText(8, s).toStdString();
  EXPECT_THAT(left, HasSubstr("not approved process steps"));
  EXPECT_THAT(left, Not(HasSubstr("Button_P2_off")));
  EXPECT_THAT(left, HasSubstr("with/<img src=\":/images/Toolbar-oben/Button_P4_3_off.png\""));

  s.doneSteps = {Occlusion, Reference, NerveLeftDetection, NerveRightDetection, Implants};
  EXPECT_THAT(getHelpText(8, s).toStdString(),
              HasSubstr("Your case and also the template are fully approved"));
  // Nothing more is approved here; one more visible step alone turns the message about case and
  // template into the one about the planning steps.
  s.visibleSteps.insert(7);
  EXPECT_THAT(getHelpText(8, s).toStdString(), HasSubstr("All planning steps have been approved"));
  s.processType = 2;
  EXPECT_EQ(getHelpText(8, s), "");
}

}  // namespace
