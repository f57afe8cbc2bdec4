/*
 * The tests fill a PanelSituation, have updateInfoPanel write it into a PanelModel and then ask
 * the model which labels it shows, which are enabled and whether it was cleared. Cases built on
 * implantSelected or scanSelected change a few fields, so a difference in the label set comes from
 * those fields. updateInfoPanel works on the model it is given and may leave entries as they were;
 * panelFor therefore starts from a fresh one, while the refresh test updates the same model
 * repeatedly.
 */
#include "mainwindow/panel/panel_model.h"

#include <gmock/gmock.h>

#include <set>

#include "tests/mainwindow/panel_situations.h"

namespace {

using enum oxaGuiCommand;

// Keeps the entries that are switched on and numbered below kMinMaxButton, so the expected sets
// list labels alone; controls such as the opacity slider are asked for through isShown. The sets
// are compared whole: an extra label fails a test just as a missing one does.
std::set<int> shownLabels(const PanelModel& panel) {
  std::set<int> ids;
  for (const auto& [id, on] : panel.shown)
    if (on && id < kMinMaxButton) ids.insert(id);
  return ids;
}

PanelModel panelFor(const PanelSituation& situation) {
  PanelModel panel;
  updateInfoPanel(situation, panel);
  return panel;
}

using test::implantSelected;
using test::scanSelected;

// A request of -1 clears the panel even with the step button on, but not with processType 2. With
// no step on and nothing selected, either forceRefresh or hasImplant is enough to keep it from
// being cleared.
TEST(PanelModel, EmptiesWhenAskedOrWithNothingToShowButNeverInVolumeCompare) {
  const struct {
    const char* name;
    PanelSituation situation;
    bool cleared;
  } cases[] = {
      {"clear request", {.request = -1, .stepOn = true}, true},
      {"surface extraction, fill request", {.stepOn = true, .processType = 5}, true},
      {"volume compare, clear request", {.request = -1, .processType = 2}, false},
      {"volume compare, nothing on", {.processType = 2}, false},
      {"step button on, nothing selected", {.stepOn = true}, false},
      {"all off", {}, true},
      {"all off, refresh forced", {.forceRefresh = true}, false},
      {"all off, an implant", {.hasImplant = true}, false},
      {"design step with a saved state",
       {.lastStep = StentDesign, .stepOn = true, .designStepState = 2},
       true},
  };
  for (const auto& c : cases) {
    const PanelModel panel = panelFor(c.situation);
    EXPECT_EQ(panel.cleared, c.cleared) << c.name;
    if (c.cleared) {
      EXPECT_THAT(shownLabels(panel), testing::IsEmpty()) << c.name;
    }
  }
}

TEST(PanelModel, AnImplantShowsItsValuesSleeveLockAndDelete) {
  const PanelModel panel = panelFor(implantSelected());
  EXPECT_FALSE(panel.cleared);
  EXPECT_EQ(shownLabels(panel), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 21, 28, 45}));
  EXPECT_TRUE(panel.isEnabled(28));
  EXPECT_FALSE(panel.isShown(kOpacitySlider));
  EXPECT_TRUE(panel.isShown(kMinMaxButton));
}

// Where the user places implants, whatever the panel shows besides, and nowhere else.
TEST(PanelModel, TheAddImplantButtonStandsInTheImplantStepOfAnEditablePlanning) {
  const PanelSituation nothingSelected{.lastStep = Implants, .stepOn = true, .editable = true};
  // A clear request takes the labels away but leaves the add button, so the two have to be decided
  // apart from each other.
  PanelSituation cleared = nothingSelected;
  cleared.request = -1;
  PanelSituation readOnly = implantSelected();
  readOnly.editable = false;
  PanelSituation stepClosed = implantSelected();
  stepClosed.stepOn = false;
  const struct {
    const char* name;
    PanelSituation situation;
    bool shown;
  } cases[] = {
      {"an implant selected", implantSelected(), true},
      {"nothing selected", nothingSelected, true},
      {"the panel cleared", cleared, true},
      {"read only", readOnly, false},
      {"the step closed", stepClosed, false},
      {"another step", scanSelected(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(panelFor(c.situation).isShown(kAddImplantButton), c.shown) << c.name;
}

TEST(PanelModel, SleeveAndAbutmentLabelsFollowTheImplantAndTheCase) {
  PanelSituation own = implantSelected();
  // These fields are set together, so the larger set proves their joint effect: 10, 13 and 15 to
  // 19 join the labels of a plain implant.
  own.sleeveDefinitionFlag = true;
  own.implantCount = 2;
  own.abutmentValid = true;
  own.abutmentsShown = true;
  EXPECT_EQ(shownLabels(panelFor(own)), (std::set<int>{1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                                       12, 13, 15, 16, 17, 18, 19, 21, 28, 45}));

  // Without editing, 9, 11, 12 and 45 go. Label 12 is absent because this model is fresh; one that
  // already showed it keeps it, as the refresh test checks.
  PanelSituation readOnly = implantSelected();
  readOnly.editable = false;
  const PanelModel panel = panelFor(readOnly);
  // Lock and delete stay, for the implant as such; a click on them is refused.
  EXPECT_EQ(shownLabels(panel), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 21, 28}));

  // Both flags together take away 7, 9, 11 and 45 and bring 54.
  PanelSituation faltrum = implantSelected();
  faltrum.faltrum = faltrum.faltrumImplant = true;
  EXPECT_EQ(shownLabels(panelFor(faltrum)), (std::set<int>{1, 2, 3, 4, 5, 6, 12, 21, 28, 54}));

  // The partner's fixation pins keep no sleeve distance.
  PanelSituation pin = implantSelected();
  pin.pifFixationPin = true;
  EXPECT_EQ(shownLabels(panelFor(pin)), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 9, 11, 21, 28, 45}));

  PanelSituation sleevesHidden = implantSelected();
  sleevesHidden.sleevesShown = false;
  EXPECT_EQ(shownLabels(panelFor(sleevesHidden)), (std::set<int>{1, 2, 3, 4, 5, 21, 28}));
}

TEST(PanelModel, AScanShowsItsSwatchSliderLockAndDelete) {
  const PanelModel panel = panelFor(scanSelected());
  EXPECT_EQ(shownLabels(panel), (std::set<int>{1, 3, 21, 22, 28}));
  EXPECT_TRUE(panel.isShown(kOpacitySlider));
  EXPECT_TRUE(panel.readOpacity);

  // Outside its step the scan is not what the panel is about.
  PanelSituation elsewhere = scanSelected();
  // Just lastStep changes; activeCommand is still PlusButton, so it is the step that takes the
  // slider, 22 and 28 away.
  elsewhere.lastStep = Implants;
  const PanelModel other = panelFor(elsewhere);
  EXPECT_FALSE(other.isShown(kOpacitySlider));
  EXPECT_FALSE(other.isShown(22));
  EXPECT_FALSE(other.isShown(28));
}

TEST(PanelModel, ARefreshKeepsWhatItDoesNotDecide) {
  PanelModel panel;
  updateInfoPanel(implantSelected(), panel);
  PanelSituation readOnly = implantSelected();
  readOnly.editable = false;
  readOnly.sleevesShown = true;
  updateInfoPanel(readOnly, panel);
  // The sleeve distance keeps its visibility in a case that may not be edited.
  EXPECT_TRUE(panel.isShown(12));
  EXPECT_FALSE(panel.isShown(9));

  PanelSituation minimised = scanSelected();
  minimised.toolbarsMinimised = true;
  // A copy, so that the comparison below sees the map as it was before the update. With minimised
  // toolbars nothing in it may change, although the situation went from an implant to a scan.
  const auto before = panel.shown;
  updateInfoPanel(minimised, panel);
  EXPECT_EQ(panel.shown, before);
}

TEST(PanelModel, StepsAndModesHaveTheirOwnLabelSets) {
  PanelSituation volumeEditor = implantSelected();
  volumeEditor.activeCommand = VolumeEdit;
  volumeEditor.volumeIndex = 1;
  PanelModel panel;
  panel.shown[4] = false;
  updateInfoPanel(volumeEditor, panel);
  EXPECT_EQ(shownLabels(panel), (std::set<int>{28, 49, 50, 51}));
  EXPECT_TRUE(panel.isEnabled(50));
  EXPECT_FALSE(panel.isEnabled(49));

  PanelSituation note = implantSelected();
  note.currentIsNote = true;
  note.implantIsCurrent = false;
  note.forceRefresh = true;
  EXPECT_EQ(shownLabels(panelFor(note)), (std::set<int>{1, 2, 23, 24, 25, 26, 27, 28}));

  PanelSituation nerve = implantSelected();
  // The last step alone is changed. Label 3 stays visible but disabled, so shown and enabled have
  // to be checked apart.
  nerve.lastStep = NerveDetection;
  const PanelModel nervePanel = panelFor(nerve);
  EXPECT_EQ(shownLabels(nervePanel), (std::set<int>{1, 3}));
  EXPECT_FALSE(nervePanel.isEnabled(3));

  // In the other steps an object keeps its title, and an implant its tooth, but nothing to edit.
  PanelSituation checked = implantSelected();
  checked.lastStep = checked.activeCommand = Check;
  EXPECT_EQ(shownLabels(panelFor(checked)), (std::set<int>{1, 2, 3}));
  const PanelSituation brick{.editState = 2,
                             .lastStep = Reference,
                             .stepOn = true,
                             .activeCommand = Reference,
                             .editable = true,
                             .hasCurrent = true,
                             .kinds = {.brick = true}};
  EXPECT_EQ(shownLabels(panelFor(brick)), (std::set<int>{1, 2, 3, 21}));

  PanelSituation sleeveSupport = implantSelected();
  // The last step moves to the design step while the implant stays current. The loop lists labels
  // that must be there and the lines after it two that must not; a label in neither list is left
  // open.
  sleeveSupport.lastStep = StentDesign;
  sleeveSupport.elementKind = 6;
  sleeveSupport.elementImplantGlue = true;
  const PanelModel support = panelFor(sleeveSupport);
  for (const int id : {38, 39, 43, 44, 46, 47, 59, 60, 61, 62, 3})
    EXPECT_TRUE(support.isShown(id)) << id;
  EXPECT_FALSE(support.isShown(57));
  EXPECT_FALSE(support.isShown(4));
  EXPECT_FALSE(support.objectNumberClickable);
}

}  // namespace
