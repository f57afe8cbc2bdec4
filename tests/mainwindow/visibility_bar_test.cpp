/*
 * Checks which buttons the visibility bar shows and how they are worded, coloured and bound to
 * objects. The first tests call free functions that need no window: a record of what the case
 * holds goes in, and button numbers, styles or texts come out. The later tests use the bar of a
 * real main window, where a change to the case reaches the buttons by way of a requested bottom
 * toolbar refresh. They therefore request it and settle before they look, while a click through
 * the fixture settles by itself.
 */
#include "mainwindow/bars/visibility_bar.h"

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "controls/click_label.h"
#include "implants/implant.h"
#include "planning/objects/case_objects.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/mesh_shapes.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// The match is exact in both directions, so a button too many fails as well as a missing one.
// Buttons 8 and 9 appear even for a record that holds nothing.
TEST(VisibilityKinds, ButtonsFollowWhatTheCaseHolds) {
  VisibleKinds none;
  EXPECT_THAT(getShownKindButtons(none), UnorderedElementsAre(8, 9));

  VisibleKinds one;
  one.implants = 1;
  one.edition = Edition{8};
  one.nervePoints = true;
  one.scanBodies = true;
  EXPECT_THAT(getShownKindButtons(one), UnorderedElementsAre(1, 2, 3, 4, 5, 7, 8, 9))
      << "the partner edition shows no scan bodies";

  // With process type 5 the two implants bring none of the buttons 1 to 5 that a single implant
  // brings above. Button 7 needs the lower jaw besides the nerve points: clearing lowerJaw alone
  // takes it away.
  VisibleKinds surfaces;
  surfaces.processType = 5;
  surfaces.implants = surfaces.notes = surfaces.comparisons = surfaces.anchoredAbutments = 2;
  surfaces.model = surfaces.stent = surfaces.brick = surfaces.designVolume = true;
  surfaces.nervePoints = true;
  EXPECT_THAT(getShownKindButtons(surfaces), UnorderedElementsAre(7, 8, 9, 17, 20));
  surfaces.lowerJaw = false;
  EXPECT_THAT(getShownKindButtons(surfaces), UnorderedElementsAre(8, 9, 17, 20));
}

TEST(VisibilityColours, TextTakesTheCandidateOfHigherContrast) {
  // The 0.05 that the contrast formula adds to both luminances is already in the result, so white
  // gives 1 + 0.05 and a contrast ratio is a plain quotient. Red gives 0.2126 + 0.05 = 0.2626, and
  // 0.2626 / 0.05 = 5.252.
  EXPECT_NEAR(relativeLuminance(Qt::white), 1.05, 1e-12);
  EXPECT_NEAR(relativeLuminance(Qt::black), 0.05, 1e-12);
  // The WCAG ratio of pure red on black is 5.25.
  EXPECT_NEAR(relativeLuminance(Qt::red) / relativeLuminance(Qt::black), 5.252, 1e-3);
  // Red has a contrast of about 4.8 with the dark candidate and 3.5 with the light one; blue has
  // about 2.2 and 7.5, so the choice turns round.
  EXPECT_EQ(contrastingTextColour(Qt::red), QColor("#0F0F0F"));
  EXPECT_EQ(contrastingTextColour(Qt::blue), QColor("#F0F0F0"));
}

TEST(VisibilityColours, StylesForEachState) {
  // Without a colour of its own a button is light grey when on and darker grey when off, with the
  // same text colour in both states.
  EXPECT_THAT(getKindButtonStyle({}, true).toStdString(),
              HasSubstr("background-color:#f5f5f5; color:#333333;"));
  EXPECT_THAT(getKindButtonStyle({}, false).toStdString(),
              HasSubstr("background-color:#d9d9d9; color:#333333;"));
  EXPECT_THAT(getKindButtonStyle(QColor(Qt::red), true).toStdString(),
              HasSubstr("background-color:#ff0000; color:#0f0f0f;"));
  // Cyan darkened by 125 keeps its hue at 80 % value.
  EXPECT_THAT(getKindButtonStyle(QColor("#00FFFF"), false).toStdString(),
              HasSubstr("background-color:#00cccc;"));
}

TEST(VisibilityTexts, CaptionsAndToolTipsByEdition) {
  EXPECT_EQ(getKindCaption(1, Edition{8}), "GNC");
  EXPECT_EQ(getKindCaption(19, Edition{2}), "Scan Post");
  EXPECT_EQ(getKindCaption(15, {}), "Template check scan");
  // The tool tip names what a click will do, so a kind that is on reads "Hide" and one that is off
  // reads "Show".
  EXPECT_EQ(getKindToolTip(15, true, {}), "Switch to: Hide Surface of template to be checked");
  EXPECT_EQ(getKindToolTip(6, false, Edition{8}), "Switch to: Show pyramids");
  EXPECT_EQ(getKindToolTip(21, true, {}), "");
  EXPECT_EQ(getKindShowCommand(10), ShowWaxup);
  // NoGuiCommand stands for a missing command; showing and enabling are looked up separately.
  EXPECT_EQ(getKindEnableCommand(2), NoGuiCommand);
  EXPECT_EQ(getKindShowCommand(22), NoGuiCommand);
}

class VisibilityBarTest : public WindowTest {
 protected:
  VisibilityBar& bar() { return window->visibilityBar(); }
};

TEST_F(VisibilityBarTest, AnEmptyCaseShowsRulerAndOrientationInTheirState) {
  doc.ui().request(Refresh::BottomToolbar);
  settle();
  std::vector<int> shown;
  for (ClickLabel* button : bar().buttons()) {
    if (!button->isHidden()) shown.push_back(button->getId());
  }
  // Unlike the set comparisons above, this also checks the order of the buttons in the bar.
  EXPECT_THAT(shown, testing::ElementsAre(8, 9));
  ASSERT_EQ(bar().buttons().size(), 120u);
  ClickLabel& ruler = *bar().findButton(8);
  EXPECT_EQ(ruler.text(), "Ruler");
  if (bar().getKindState(8) < 0) GTEST_SKIP() << "the ruler has no command yet";
  // The starting state is read, not assumed, so the expectations before and after the click hold
  // whether the grid starts on or off.
  const bool on = doc.commands().isOn(ShowGrid);
  EXPECT_EQ(ruler.toolTip(), on ? "Switch to: Hide ruler" : "Switch to: Show ruler");
  const auto background = [&](bool shown) {
    return HasSubstr(shown ? "background-color:#f5f5f5;" : "background-color:#d9d9d9;");
  };
  EXPECT_THAT(ruler.styleSheet().toStdString(), background(on));
  click(&ruler);
  settle();
  EXPECT_NE(doc.commands().isOn(ShowGrid), on);
  EXPECT_EQ(ruler.toolTip(), on ? "Switch to: Show ruler" : "Switch to: Hide ruler");
  EXPECT_THAT(ruler.styleSheet().toStdString(), background(!on)) << "the click recolours it";
}

TEST_F(VisibilityBarTest, AnImplantOrAPinOfTheActiveVersionBringsTheImplantButtons) {
  const auto shownButtons = [&] {
    doc.ui().request(Refresh::BottomToolbar);
    settle();
    std::set<int> shown;
    for (ClickLabel* button : bar().buttons()) {
      if (!button->isHidden()) shown.insert(button->getId());
    }
    return shown;
  };
  // Button 1 has to be absent first, or its presence at the end would prove nothing about the pin.
  ASSERT_FALSE(shownButtons().contains(1));
  // A mini implant alone counts as well.
  const auto pin = std::make_shared<oxaImplant>(3, 6);
  pin->setCompany("Generic");
  pin->setDiameterText("2.0");
  ASSERT_TRUE(pin->isFixationPinOrMini());
  getOxaUserData(&pin->mesh);
  session.model().addObject(pin);
  // A superset is enough, as buttons that do not depend on implants may be shown too.
  EXPECT_THAT(shownButtons(), testing::IsSupersetOf({1, 2, 3, 4, 5}));
}

TEST_F(VisibilityBarTest, NamedScansTakeTheButtonsFromTheEndAndLetGoOfObjectsThatWent) {
  const auto refresh = [&] {
    doc.ui().request(Refresh::BottomToolbar);
    settle();
  };
  const CFlatMesh mesh = test::boxMesh({0, 0, 0}, {10, 10, 10});
  oxaPolyData* first = doc.objects().insertSurfaceObject(&mesh, "antagonist");
  oxaPolyData* second = doc.objects().insertSurfaceObject(&mesh, "bar");
  ASSERT_TRUE(first && second);
  refresh();
  // Named scans fill the buttons downwards from 119: the first inserted gets 119, the second 118,
  // and 120 stays hidden.
  ClickLabel& last = *bar().findButton(119);
  ClickLabel& before = *bar().findButton(118);
  ASSERT_EQ(last.getObject(), first);
  ASSERT_EQ(before.getObject(), second);
  EXPECT_EQ(last.text(), "antagonist");
  EXPECT_FALSE(last.isHidden());
  EXPECT_TRUE(bar().findButton(120)->isHidden());

  // State 1 means shown and 0 hidden; a negative state, as the ruler test uses it, means that
  // there is no command.
  ASSERT_EQ(bar().getKindState(119), 1);
  EXPECT_EQ(last.toolTip(), "Hide");
  click(&last);
  EXPECT_EQ(bar().getKindState(119), 0) << "the click hides the scan";
  EXPECT_EQ(last.toolTip(), "Show");
  click(&last);
  EXPECT_EQ(bar().getKindState(119), 1);

  // A scan taken out of the case leaves its button hidden and bound to nothing.
  ASSERT_TRUE(session.model().removeObject(second));
  // Only the removed scan's button is released; the first scan keeps 119 and does not move.
  refresh();
  EXPECT_TRUE(before.isHidden());
  EXPECT_EQ(before.getObject(), nullptr);
  EXPECT_EQ(last.getObject(), first);

  // Emptying the case frees every object, the removed one too: no button may point at one.
  session.resetDocument();
  // Checked before the next refresh on purpose: the reset itself has to unbind the buttons, as a
  // pointer kept until the refresh would already dangle. From here on first and second must not be
  // dereferenced either.
  for (const ClickLabel* button : bar().buttons()) {
    EXPECT_EQ(button->getObject(), nullptr) << "button " << button->getId();
  }
  refresh();
  EXPECT_TRUE(last.isHidden());
}

}  // namespace
