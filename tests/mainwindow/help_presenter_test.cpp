/*
 * Tests where the help window goes, when it appears and what it says. Placement is checked first
 * with plain rectangles, then on a live window, where the presenter shows, replaces, refreshes and
 * withdraws texts for the current step. The returned booleans matter throughout: true means that a
 * window newly appeared, false that nothing was shown or that a text replaced another in a window
 * already up. The last tests cover the track pad page, both as HTML and in its web view.
 */
#include "mainwindow/help/help_presenter.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWebEngineView>
#include <set>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/help/track_pad_page.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_bar.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_options.h"
#include "planning/selection/selection.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"

namespace {

using enum oxaGuiCommand;

// The column is the same in all three modes: 1000 - 201 - 30 = 769 keeps 30 pixels to the right
// edge. Only the height changes with the mode.
TEST(HelpPlace, FollowsTheWindowsSizeAndTheMode) {
  EXPECT_EQ(placeHelpWindow({1000, 701}, 201, 0), QPoint(769, 90));
  EXPECT_EQ(placeHelpWindow({1000, 701}, 201, 1), QPoint(769, 400));
  EXPECT_EQ(placeHelpWindow({1000, 701}, 201, 2), QPoint(769, 701));
}

// A help of 200 x 300 at the top right of a window of 1000 x 700, with a view beside another.
TEST(HelpPlace, KeepsOffTheViewsAndTheFirstAboveAll) {
  const QRect help(700, 90, 200, 300);
  const QRect left(0, 80, 500, 300);
  const QRect low(500, 80, 500, 380);
  const struct {
    const char* what;
    std::vector<QRect> kept;
    // How many of the leading rectangles in `kept` have to stay uncovered; those after them may be
    // covered.
    std::size_t mustKeep;
    std::optional<QPoint> expected;
  } cases[] = {
      {"nothing under it", {QRect(0, 500, 500, 100)}, 1, QPoint(700, 90)},
      {"under the view", {QRect(500, 80, 500, 250), left}, 2, QPoint(700, 338)},
      {"left of the view, at the bottom", {low, left}, 2, QPoint(292, 392)},
      {"over the second view", {low, QRect(0, 80, 500, 620)}, 2, std::nullopt},
      {"the first view alone", {low, QRect(0, 80, 500, 620)}, 1, QPoint(292, 392)},
      {"nowhere", {QRect(0, 80, 1000, 500)}, 1, std::nullopt},
  };
  // A moved help keeps 8 pixels from what it avoids. Below a view that ends at 330 it stands at
  // 338. Below `low`, which ends at 460, it would need 468 + 300 = 768 of 700, so it goes left to
  // 500 - 8 - 200 = 292 and down to 700 - 8 - 300 = 392, just clear of `left`. If a second view
  // covers that spot too, the answer is no place when both must be kept, and the same point when
  // only the first must.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keepHelpClearOf(help, {1000, 700}, c.kept, c.mustKeep), c.expected);
  }
}

class HelpPresenterTest : public WindowTest {
 protected:
  HelpPresenter& help() { return window->helpPresenter(); }
  AnchoredHelpWindow& helpWindow() { return window->helpWindow(); }
};

TEST_F(HelpPresenterTest, ShowsOnceAndThenReplacesTheTextWhereItStands) {
  EXPECT_TRUE(help().showHelpWindow("first", 0, false));
  ASSERT_TRUE(helpWindow().isVisible());
  const QPoint placed = helpWindow().pos();
  // Stands for the user dragging the window. A new text must not pull it back, even though the
  // second call asks for another mode.
  helpWindow().moveInWindow({100, 200});
  const QPoint dragged = helpWindow().pos();
  EXPECT_NE(placed, dragged);
  EXPECT_FALSE(help().showHelpWindow("second", 1, false));
  EXPECT_EQ(helpWindow().pos(), dragged);
  EXPECT_TRUE(help().hideHelpWindowIfShown());
  // The second call finds nothing to hide and says so, so the result tells whether a window was
  // really closed.
  EXPECT_FALSE(help().hideHelpWindowIfShown());
  EXPECT_FALSE(help().showHelpWindow("", 0, true)) << "an empty text shows nothing";
}

// Both stand at the top right, in the room that the views leave them: in one column, the help
// above the info.
TEST_F(HelpPresenterTest, HelpAndInfoStandInOneColumnWhicheverComesFirst) {
  // Each window has to make room for the other, whichever is already up, so both orders must end
  // in the same layout.
  for (const bool infoFirst : {false, true}) {
    SCOPED_TRACE(infoFirst ? "info first" : "help first");
    if (infoFirst) help().showInfoWindow("Safety cylinder proximity to marker of the nerve");
    help().showHelpWindow("Click along the buccal side of the model scan", 0, true);
    if (!infoFirst) help().showInfoWindow("Safety cylinder proximity to marker of the nerve");
    // The window system may move or size the frames later, so the geometry is read after the
    // events have been handled.
    settle();
    const QRect helpPlace = helpWindow().frameGeometry();
    const QRect infoPlace = window->infoWindow().frameGeometry();
    EXPECT_FALSE(helpPlace.intersects(infoPlace));
    EXPECT_EQ(helpPlace.right(), infoPlace.right());
    EXPECT_LT(helpPlace.bottom(), infoPlace.top());
    // Both are hidden so that the second round starts with neither on screen.
    help().hideHelpWindowIfShown();
    help().hideInfoWindow();
  }
}

// The help asked for the first marker of a canal after the second was set, and for point pairs
// after the match. Only the text that the window shows is brought up to date or withdrawn.
TEST_F(HelpPresenterTest, AStepsShownTextIsBroughtUpToDateOrWithdrawnAndNoOtherOne) {
  // Reads the text from the widget itself, so the checks see what a user would see, not what the
  // presenter remembers.
  const auto shown = [&] { return helpWindow().findChild<QTextEdit*>()->toPlainText(); };
  ASSERT_TRUE(help().showHelpIfEnabled(NerveRightDetection, 0));
  ASSERT_TRUE(shown().contains("first marker point"));
  oxaNerve& nerve = *doc.nerves().getNerve(1);
  // With two markers set, the request for the first one is out of date, but the text stays until a
  // refresh for the same step.
  nerve.addMarkerPoint({0, 0, 0}, true, true);
  nerve.addMarkerPoint({0, 10, 0}, true, true);
  help().refreshHelpFor(NerveLeftDetection);
  EXPECT_TRUE(shown().contains("first marker point")) << "another step's text";
  help().refreshHelpFor(NerveRightDetection);
  EXPECT_TRUE(shown().contains("Move existing marker points")) << shown().toStdString();

  // The text on screen belongs to the nerve step, so withdrawing another step's help must leave it
  // alone.
  help().withdrawHelpFor(PRCommonAlign);
  EXPECT_TRUE(helpWindow().isVisible());
  // A free text belongs to no step. From here on, a refresh or withdrawal for the nerve step must
  // not touch it, although that step's text was the last one before.
  help().showHelpWindow("something else", 0, false);
  help().refreshHelpFor(NerveRightDetection);
  help().withdrawHelpFor(NerveRightDetection);
  EXPECT_EQ(shown(), "something else");
  EXPECT_TRUE(helpWindow().isVisible());

  // The text is replaced in the open window, hence false, yet the window now belongs to this step
  // and can be withdrawn by it.
  ASSERT_FALSE(help().showHelpIfEnabled(PRCommonAlign, 0)) << "the window was up already";
  help().withdrawHelpFor(PRCommonAlign);
  EXPECT_FALSE(helpWindow().isVisible());
}

// The last argument forces a text past the user's switch; the same call is refused without it and
// accepted with it.
TEST_F(HelpPresenterTest, HelpSwitchedOffShowsOnlyForcedTexts) {
  session.options().m_bShowHelpWindow = false;
  EXPECT_FALSE(help().showHelpIfEnabled(Occlusion, 0));
  EXPECT_FALSE(help().showHelpWindow("text", 0, false));
  EXPECT_TRUE(help().showHelpWindow("text", 0, true));
}

TEST_F(HelpPresenterTest, AVolumeComparisonShowsNoHelpButInfo) {
  doc.workflow().setProcessType(kVolumeCompare, false);
  // Here even the forced flag doesn't help, unlike with the switch in the options; the info window
  // is not affected.
  EXPECT_FALSE(help().showHelpWindow("text", 0, true));
  EXPECT_TRUE(help().showInfoWindow("result"));
  EXPECT_TRUE(window->infoWindow().isVisible());
  // QRect::right() is the last column inside the rectangle, so one is added to get the edge, which
  // lies 30 pixels inside the window's right side.
  EXPECT_EQ(window->infoWindow().geometry().right() + 1,
            window->mapToGlobal(QPoint(window->width() - 30, 0)).x());
  EXPECT_FALSE(help().showInfoWindow("again"));
}

TEST_F(HelpPresenterTest, TheStepBarsCommandAsksForItsHelp) {
  EXPECT_TRUE(help().showHelpIfEnabled(Occlusion, 0));
  EXPECT_EQ(help().getStepHelpText(Undo), "No text available for this command!");
  // The texts' pictures are those of the screen's density.
  EXPECT_EQ(help().getDevicePixelRatio(), window->devicePixelRatioF());
}

// One implant stays active throughout and just the option changes, so an empty text can come from
// nothing else.
TEST_F(HelpPresenterTest, AnActiveImplantIsExplainedOnlyWhileImplantsMayBeModified) {
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  session.model().addObject(implant);
  doc.stepBar().setStepCommand(Implants);
  doc.selection().activateImplant(implant.get(), false, false);
  // The help depends on the active implant. If the activation had failed, the empty text at the
  // end would prove nothing.
  ASSERT_EQ(doc.selection().getActiveImplant(), implant.get());
  session.options().m_bMoveImplantsAllowed = true;
  EXPECT_FALSE(help().getStepHelpText(ImplantModify).isEmpty());
  session.options().m_bMoveImplantsAllowed = false;
  EXPECT_EQ(help().getStepHelpText(ImplantModify), QString());
}

TEST_F(HelpPresenterTest, AStepsHelpShowsOnlyTheButtonsThatItsSubmenuShows) {
  // The export step's help pictures exactly the entries that its sub-menu shows.
  doc.stepBar().setStepCommand(Export);
  // The expected entries come from the submenu itself, so the test follows when the entries on
  // offer change.
  const std::set<int> shown = window->stepBar().submenu().offeredEntries(kExportStep);
  ASSERT_FALSE(shown.empty());
  const QString text = help().getStepHelpText(Export);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const QString picture = QString("Button_P6_%1_off.png").arg(entry);
    // Checked in both directions: an offered entry needs its picture and any other must have none.
    // The underscore after the number keeps entry 1 from matching the picture of entry 11.
    EXPECT_EQ(text.contains(picture), shown.contains(entry)) << "entry " << entry;
  }

  // The virtual wax-up's entry is offered in the wax-up step, and its help shows it.
  ASSERT_TRUE(doc.commands().has(DigitalWaxup));
  doc.stepBar().setStepCommand(PRWaxup);
  ASSERT_TRUE(window->stepBar().submenu().offeredEntries(kWaxupStep).contains(4));
  const QString waxup = help().getStepHelpText(PRWaxup);
  EXPECT_TRUE(waxup.contains("Button_P8_2_off.png"));
  EXPECT_TRUE(waxup.contains("Button_P8_4_off.png"));
}

}  // namespace

// The pictures are embedded in the page as base64 SVG, so it needs no files beside it. Each is
// decoded to show that it is a readable image and not just a matching string.
TEST(TrackPadPage, SaysBothGesturesAndCarriesItsTwoPictures) {
  const QString page = trackPadPage();
  for (const char* text : {"Trackpad information", "3D Zoom in and out", "Move 3D object",
                           "left corner of the trackpad"}) {
    EXPECT_TRUE(page.contains(text)) << text;
  }
  const QRegularExpression pictures("src=\"data:image/svg\\+xml;base64,([^\"]+)\"");
  int found = 0;
  // The count goes up once per match, including pictures that fail to decode, so a broken picture
  // and a missing one give different failures.
  for (auto match = pictures.globalMatch(page); match.hasNext(); ++found) {
    QImage picture;
    EXPECT_TRUE(
        picture.loadFromData(QByteArray::fromBase64(match.next().captured(1).toLatin1()), "SVG"));
    EXPECT_EQ(picture.size(), QSize(200, 200));
  }
  EXPECT_EQ(found, 2);
}

TEST_F(HelpPresenterTest, TheTrackPadPageComesInAWebViewMadeOnFirstUse) {
  // Starting a web engine is costly, so the window must not have one until the page is first asked
  // for.
  EXPECT_EQ(help().trackPadView(), nullptr) << "the window starts no web view";
  help().showTrackPadHelp();
  QWebEngineView* view = help().trackPadView();
  ASSERT_NE(view, nullptr);
  // The spy can be attached after the call because loading finishes in the event loop, which does
  // not run between these lines.
  QSignalSpy loaded(view, &QWebEngineView::loadFinished);
  ASSERT_TRUE(loaded.wait(test::kHungMs));
  EXPECT_TRUE(loaded.front().front().toBool());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->size(), QSize(600, 600));
  EXPECT_EQ(view->frameGeometry().center(), QGuiApplication::primaryScreen()->geometry().center());
  // The page is on screen, not a blank square.
  const auto colours = [&] {
    const QImage shot = view->grab().toImage();
    std::set<QRgb> seen;
    // Every fourth pixel in both directions is enough: a view of 600 x 600 gives 150 x 150 samples
    // at a pixel ratio of 1.
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4) seen.insert(shot.pixel(x, y));
    return seen.size();
  };
  // loadFinished can come before the first frame is painted, so the picture is polled. A blank
  // view has one colour; background, text and drawings give at least three.
  EXPECT_TRUE(test::waitUntil([&] { return colours() >= 3; })) << colours();

  help().showTrackPadHelp();
  EXPECT_EQ(help().trackPadView(), view) << "shown again in the same view";
}
