// The window on the screens that labs use, not only on a wide one: each control of the top toolbar
// lies whole inside it and under no other, with the volume editor's bar open or not; the help and
// the info keep clear of the step's entries, and the implant's panel shows all of itself.
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "casefile/objects/poly_data.h"
#include "catalogue/catalogue.h"
#include "controls/click_label.h"
#include "controls/dialog_placement.h"
#include "controls/tool_button.h"
#include "controls/volume_buttons_bar.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/toolbar_overflow.h"
#include "mainwindow/steps/volume_edit_bar.h"
#include "planning/case/case_loading.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/views/slice_views.h"
#include "tests/casefile/samples.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/covered_controls.h"
#include "tests/support/event_waits.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "views/frames/slice_frames.h"
#include "views/frames/view_frame.h"
#include "views/frames/volume_frame.h"
#include "views/matching/mesh_view.h"
#include "views/render_widget.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// Drags the window by a point near its corner until its corner is at `target`, as a hand would.
void dragTo(QWidget& note, const QPoint& target) {
  QTest::mousePress(&note, Qt::LeftButton, {}, {5, 5});
  QMouseEvent move(QEvent::MouseMove, target - note.pos() + QPoint(5, 5), target + QPoint(5, 5),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&note, &move);
  QTest::mouseRelease(&note, Qt::LeftButton, {}, target - note.pos() + QPoint(5, 5));
}

/// A screen by its pixels, and as many of them to one of the window's.
struct Screen {
  QSize pixels;
  int density = 1;
};

/// A planning case with every step, under the edition's logo as wide as the editions' logos are
/// drawn, and the menu bar above the toolbar.
class PlanningWindow : public WindowTest {
 protected:
  PlanningWindow() {
    QPixmap logo(177, 68);
    logo.fill(Qt::darkCyan);
    toolbar.controls().labelLogo->setPixmap(logo);
    doc.account().settings.cf602Flag = true;
    doc.account().settings.cf665Flag = true;
    doc.account().settings.values["hasPlusSign"] = "1";
    provide({PlusButton, Reference, Occlusion, Segmentation, NerveDetection, Implants, Export,
             Check, PRWaxup, PRCommon, StentDesign, VolumeEdit, ExportSendMessage});
    doc.account().settings.menuOptions = 1024;
    EXPECT_TRUE(doc.loading().setupAfterLoad(1));
  }

  void setCase(int edition, int processType) {
    doc.account().edition = Edition(edition);
    doc.workflow().setProcessType(processType, true);
    doc.workflow().refreshToolbarsForStepStates();
    doc.window().updateGuiForState();
    settle();
  }

  QRect place(const QWidget& widget) const {
    return {widget.mapTo(window.get(), {}), widget.size()};
  }

  /// The buttons shown on the top toolbar, those of bars laid over it included.
  std::vector<QWidget*> toolbarControls() const {
    std::vector<QWidget*> controls;
    for (QWidget* child : toolbar.findChildren<QWidget*>()) {
      const bool control =
          qobject_cast<QAbstractButton*>(child) || qobject_cast<ClickLabel*>(child);
      if (control && child->window() == window.get() && child->isVisibleTo(window.get()))
        controls.push_back(child);
    }
    return controls;
  }

  /// Every pair of controls that overlap, every control that reaches beyond the toolbar or is
  /// narrower than its picture, and every text that its label cuts.
  std::vector<std::string> faults() const {
    std::vector<std::string> found;
    const QRect strip = place(toolbar);
    const auto name = [](const QWidget* w) { return w->objectName().toStdString(); };
    for (const QLabel* label : toolbar.findChildren<QLabel*>()) {
      if (label->isVisibleTo(window.get()) && !label->text().isEmpty() &&
          label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
        found.push_back(name(label) + " cuts its text");
    }
    const std::vector<QWidget*> controls = toolbarControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const QRect a = place(*controls[i]);
      if (!strip.contains(a)) found.push_back(name(controls[i]) + " is cut by the toolbar");
      if (a.width() < controls[i]->minimumSizeHint().width())
        found.push_back(name(controls[i]) + " is squeezed");
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        if (a.intersects(place(*controls[j]))) {
          found.push_back(name(controls[i]) + " and " + name(controls[j]) + " overlap");
        }
      }
    }
    return found;
  }

  /// The buttons that the toolbar has no room for, in the arrow's strip, from left to right.
  std::vector<QWidget*> buttonsInTheStrip() const {
    std::vector<QWidget*> moved;
    for (QWidget* button :
         toolbar.overflow().strip().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!button->isHidden()) moved.push_back(button);
    }
    std::ranges::sort(moved, {}, [](const QWidget* button) { return button->x(); });
    return moved;
  }

  /// What keeps a button that the toolbar has no room for from a click: the arrow opens the strip
  /// on the screen, each of them whole in it, and closes it again.
  std::vector<std::string> unreachableButtons() {
    std::vector<std::string> found;
    const ToolbarOverflow& overflow = toolbar.overflow();
    const std::vector<QWidget*> moved = buttonsInTheStrip();
    if (moved.empty()) return found;
    if (!overflow.arrow().isVisible()) return {"the arrow is hidden"};
    QTest::mouseClick(&overflow.arrow(), Qt::LeftButton);
    settle();
    const QFrame& strip = overflow.strip();
    if (!strip.isVisible()) return {"the arrow opens no strip"};
    const QScreen* screen = overflow.arrow().screen();
    if (!screen->geometry().contains(strip.frameGeometry())) found.push_back("the strip is cut");
    for (const QWidget* button : moved) {
      if (!button->isVisible() || !strip.rect().contains(button->geometry()) ||
          button->width() < button->minimumSizeHint().width())
        found.push_back(button->objectName().toStdString() + " is not whole in the strip");
    }
    QTest::mouseClick(&overflow.arrow(), Qt::LeftButton);
    settle();
    if (strip.isVisible()) found.push_back("the arrow leaves the strip open");
    return found;
  }

  TopToolbar& toolbar = window->stepBar().toolbar();
};

class SmallScreens : public PlanningWindow, public testing::WithParamInterface<Screen> {
 protected:
  const QSize windowSize = GetParam().pixels / GetParam().density;

  SmallScreens() {
    // Whole on the display, whose screen may be no larger.
    window->move(0, 0);
    window->resize(windowSize);
    settle();
  }

  // The screen's density is the program's, from its start: a run on a screen of another one
  // leaves it to the run on such a screen.
  void SetUp() override {
    if (window->devicePixelRatioF() != GetParam().density) {
      GTEST_SKIP() << "for a screen of " << GetParam().density << " pixels to one";
    }
  }
};

/// The top toolbar on the screens, and filling a laptop's smaller one of twice the density as well.
class ToolbarOnScreens : public SmallScreens {};

TEST_P(ToolbarOnScreens, NoButtonOfTheTopToolbarIsCoveredOrCut) {
  ASSERT_EQ(window->size(), windowSize);
  ASSERT_TRUE(toolbar.steps().isStepButtonVisible(kVolumeEditStep));
  EXPECT_THAT(faults(), testing::IsEmpty());

  doc.window().showVolumeEditToolBar(true);
  settle();
  // On the toolbar, or behind its arrow where the screen has no room for it.
  const auto* bar = toolbar.findChild<VolumeEditBar*>();
  const QFrame& strip = toolbar.overflow().strip();
  const QWidget* shownIn =
      bar && strip.isAncestorOf(bar) ? static_cast<const QWidget*>(&strip) : window.get();
  ASSERT_TRUE(bar && bar->isVisibleTo(shownIn));
  EXPECT_THAT(faults(), testing::IsEmpty());
  EXPECT_THAT(unreachableButtons(), testing::IsEmpty());
  // A squeezed tool bar hides its last buttons behind an arrow.
  for (const oxaGuiCommand command : {VolumeEditPreviewVolume, VolumeEditFinalVolume}) {
    const auto* button =
        bar->findChild<QAbstractButton*>(QString("volumeEdit%1").arg(static_cast<int>(command)));
    EXPECT_TRUE(button && button->isVisibleTo(shownIn)) << static_cast<int>(command);
  }

  doc.window().showVolumeEditToolBar(false);
  settle();
  EXPECT_THAT(faults(), testing::IsEmpty());
}

// The window filling the screen and as narrow and as low as it goes, with the steps of the cases
// whose toolbars are the widest and more scans than the bottom bar has room for: it fits the
// screen, every button of the top toolbar and the text above the steps are whole and apart, a
// button that the toolbar has no room for is a click on the arrow away, and the bars below keep
// each button at its size, scrolling to the last of them. A screen of the window's own pixels
// leaves room for all.
TEST_P(ToolbarOnScreens, AtItsLeastSizeTheWindowShowsTheButtonsOfItsBarsWhole) {
  const CFlatMesh mesh = test::boxMesh({0, 0, 0}, {10, 10, 10});
  for (int scan = 1; scan <= 12; ++scan) {
    ASSERT_TRUE(doc.objects().insertSurfaceObject(&mesh, QString("Virtual Wax up %1").arg(scan)));
  }
  doc.ui().request(Refresh::BottomToolbar);
  const std::pair<int, int> cases[] = {
      {2, kPlanningWithModel}, {8, kPlanningWithBrick}, {4, kPlanningWithModel}};
  for (const auto& [edition, processType] : cases) {
    setCase(edition, processType);
    for (const bool least : {false, true}) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << ", process type " << processType
                                      << (least ? ", least size" : ""));
      ASSERT_TRUE(test::resizeShown(*window, least ? window->minimumSize() : windowSize));
      settle();
      EXPECT_LE(window->frameGeometry().width(), windowSize.width());
      EXPECT_LE(window->frameGeometry().height(), windowSize.height());
      EXPECT_THAT(faults(), testing::IsEmpty())
          << "at " << window->width() << " x " << window->height();
      EXPECT_THAT(unreachableButtons(), testing::IsEmpty());
      if (!least && GetParam().density == 1) {
        EXPECT_TRUE(toolbar.controls().labelLogo->isVisible());
        EXPECT_THAT(buttonsInTheStrip(), testing::IsEmpty());
      }
    }
  }

  ToolbarStrip& bottom = window->strips().bottom();
  ASSERT_TRUE(bottom.isVisible());
  for (const ToolbarStrip* strip : window->findChildren<ToolbarStrip*>()) {
    const auto* area = strip->findChild<QScrollArea*>();
    if (!strip->isVisible() || !area || !area->widget()) continue;
    const QWidget& row = *area->widget();
    const std::string in = strip->objectName().toStdString();
    std::vector<QRect> buttons;
    for (const QWidget* button :
         row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!button->isVisibleTo(window.get())) continue;
      EXPECT_GE(button->width(), button->sizeHint().width())
          << in << " squeezes " << button->objectName().toStdString();
      EXPECT_TRUE(row.rect().contains(button->geometry())) << in;
      for (const QRect& other : buttons) EXPECT_FALSE(other.intersects(button->geometry())) << in;
      buttons.push_back(button->geometry());
    }
    // What the row does not show, its scroll bar reaches.
    const QScrollBar& bar = *area->horizontalScrollBar();
    EXPECT_EQ(bar.maximum(), std::max(0, row.width() - area->viewport()->width())) << in;
    EXPECT_EQ(bar.isVisibleTo(window.get()), bar.maximum() > 0) << in;
    EXPECT_TRUE(strip->rect().contains(QRect(area->mapTo(strip, QPoint()), area->size()))) << in;
  }
  EXPECT_GT(bottom.findChild<QScrollArea*>()->horizontalScrollBar()->maximum(), 0)
      << "the scans fit the bottom bar";
}

// Narrowed, the toolbar lets its logo go first, then its last buttons, from the exit on, into the
// arrow's strip, where they show what they showed; a click on one there closes the strip and does
// the button's work, and what the toolbar did not let click stays so. Widened, it takes them back
// to their places.
TEST_F(PlanningWindow, TheButtonsWithoutRoomWaitBehindTheArrowAndComeBackToTheirPlaces) {
  setCase(2, kPlanningWithModel);
  const TopToolbar::Controls& c = toolbar.controls();
  const std::vector<QWidget*> movable = {c.btnSurfMethod, c.btnMoveMethod, c.btnRotateMethod,
                                         c.btnSendMessage, c.btnExit};
  const auto places = [&] {
    std::vector<QRect> each;
    for (const QWidget* button : movable) each.push_back(place(*button));
    return each;
  };
  const auto narrowTo = [&](int width) {
    ASSERT_TRUE(test::resizeShown(*window, {width, 700}));
    settle();
  };
  narrowTo(1400);
  const ToolbarOverflow& overflow = toolbar.overflow();
  ASSERT_TRUE(c.labelLogo->isVisible() && overflow.arrow().isHidden());
  ASSERT_TRUE(std::ranges::all_of(movable, [](QWidget* button) { return button->isVisible(); }));
  const std::vector<QRect> before = places();
  const int whole = toolbar.layout()->minimumSize().width();

  narrowTo(whole - 1);
  EXPECT_FALSE(c.labelLogo->isVisible());
  EXPECT_TRUE(overflow.arrow().isHidden());
  EXPECT_THAT(faults(), testing::IsEmpty());

  narrowTo(whole - c.labelLogo->width() - 1);
  EXPECT_THAT(buttonsInTheStrip(), testing::ElementsAre(c.btnExit));
  EXPECT_THAT(faults(), testing::IsEmpty());

  narrowTo(window->minimumWidth());
  EXPECT_THAT(buttonsInTheStrip(), testing::ElementsAreArray(movable));
  EXPECT_THAT(faults(), testing::IsEmpty());
  EXPECT_THAT(unreachableButtons(), testing::IsEmpty());

  // What a command opens comes up with the strip gone.
  std::optional<bool> stripOpenAtTheCommand;
  doc.commands().guard(MoveAlongMainAxis, [&](Command&) {
    stripOpenAtTheCommand = overflow.strip().isVisible();
    return true;
  });
  const bool moveAlongMainAxis = session.options().m_bMoveAlongMainAxis;
  click(&overflow.arrow());
  click(c.btnMoveMethod);
  EXPECT_FALSE(overflow.strip().isVisible());
  EXPECT_EQ(stripOpenAtTheCommand, false);
  EXPECT_NE(session.options().m_bMoveAlongMainAxis, moveAlongMainAxis);

  toolbar.setButtonsEnabled(false);
  narrowTo(1400);
  EXPECT_EQ(places(), before);
  EXPECT_TRUE(c.labelLogo->isVisible() && overflow.arrow().isHidden());
  for (const QWidget* button : movable)
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  toolbar.setButtonsEnabled(true);
  EXPECT_TRUE(c.btnExit->isEnabled());
}

// On a laptop's screen of twice the density, 683 px wide, the window entering each step of each
// edition's cases keeps to the screen, and is as wide after it: a step's own bar gives way into
// the arrow's strip as the toolbar's buttons do, and every button shown is in one place, whole on
// the toolbar or in the strip, never lost between them. There the volume editor's buttons keep
// their tips and do their work, with the strip closed first.
TEST_F(PlanningWindow, EveryStepOfEveryCaseKeepsTheWindowWithinASmallDenseScreen) {
  constexpr int kScreenWidth = 683;
  ASSERT_TRUE(test::resizeShown(*window, {kScreenWidth, 384}));
  settle();
  const ToolbarOverflow& overflow = toolbar.overflow();
  const QFrame& strip = overflow.strip();
  // One that the editor has closed waits hidden for its deletion.
  const auto shownBar = [&]() -> const VolumeEditBar* {
    for (const VolumeEditBar* bar : toolbar.findChildren<VolumeEditBar*>()) {
      if (!bar->isHidden()) return bar;
    }
    return nullptr;
  };
  // By its name, each button shown on the toolbar or in the strip; and the bar's, which a tool bar
  // too narrow for them would hide, shown wherever the bar is.
  const auto misplaced = [&] {
    std::vector<std::string> found;
    std::map<QString, int> seen;
    for (QWidget* child : toolbar.findChildren<QWidget*>()) {
      const bool control =
          qobject_cast<QAbstractButton*>(child) || qobject_cast<ClickLabel*>(child);
      const QWidget* place =
          strip.isAncestorOf(child) ? static_cast<const QWidget*>(&strip) : &toolbar;
      if (control && child != &overflow.arrow() && child->isVisibleTo(place))
        ++seen[child->objectName()];
    }
    for (const auto& [name, count] : seen) {
      if (count > 1) found.push_back(name.toStdString() + " is in two places");
    }
    if (const VolumeEditBar* bar = shownBar()) {
      const QWidget* place =
          strip.isAncestorOf(bar) ? static_cast<const QWidget*>(&strip) : &toolbar;
      for (const oxaGuiCommand command : {VolumeEditPreviewVolume, VolumeEditFinalVolume}) {
        const QString name = QString("volumeEdit%1").arg(static_cast<int>(command));
        const auto* button = bar->findChild<QAbstractButton*>(name);
        if (!button || !button->isVisibleTo(place))
          found.push_back(name.toStdString() + " is lost");
      }
    }
    return found;
  };
  bool barInTheStrip = false;
  for (int edition = 1; edition <= 10; ++edition) {
    for (int processType = kPlanningWithBrick; processType <= kVolumeEditor; ++processType) {
      setCase(edition, processType);
      for (int step = 1; step <= kStepCount; ++step) {
        ToolButton* button = toolbar.steps().getStepButton(step);
        if (!button->isVisible() || !button->isEnabled()) continue;
        SCOPED_TRACE(testing::Message() << "edition " << edition << ", process type " << processType
                                        << ", step " << step);
        click(button);
        const VolumeEditBar* bar = shownBar();
        ASSERT_EQ(bar != nullptr, step == kVolumeEditStep);
        barInTheStrip |= bar && strip.isAncestorOf(bar);
        EXPECT_LE(window->minimumWidth(), kScreenWidth);
        EXPECT_LE(window->width(), kScreenWidth);
        EXPECT_THAT(misplaced(), testing::IsEmpty());
        EXPECT_THAT(faults(), testing::IsEmpty());
        if (!toolbar.steps().isStepHighlighted(step)) continue;
        // Left unapproved.
        prompts.answers = {QMessageBox::No};
        click(button);
        prompts.answers.clear();
        EXPECT_LE(window->width(), kScreenWidth) << "after the step";
      }
    }
  }
  ASSERT_TRUE(barInTheStrip) << "a screen that leaves the bar its room";

  setCase(2, kPlanningWithModel);
  click(toolbar.steps().getStepButton(kVolumeEditStep));
  const VolumeEditBar* bar = shownBar();
  ASSERT_TRUE(bar && strip.isAncestorOf(bar));
  auto* preview = bar->findChild<QAbstractButton*>(
      QString("volumeEdit%1").arg(static_cast<int>(VolumeEditPreviewVolume)));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->toolTip(), "Preview Image of Volume");
  // With no contours drawn, the editor says so.
  std::optional<bool> stripOpenAtTheCommand;
  prompts.whileOpen = [&](const Prompt&) { stripOpenAtTheCommand = strip.isVisible(); };
  click(&overflow.arrow());
  click(preview);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("There is no volume to build"));
  EXPECT_EQ(stripOpenAtTheCommand, false);
  EXPECT_FALSE(strip.isVisible());
}

// The step's entries hang down from the toolbar at the right, where the help and the info stand:
// these make way while the entries show, and go back up once they are gone.
TEST_P(SmallScreens, TheHelpAndTheInfoLeaveTheStepsEntriesInSight) {
  // The template's tools come with the model scan.
  doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw), Qt::gray)->touch();
  doc.workflow().refreshToolbarsForStepStates();
  HelpPresenter& help = window->helpPresenter();
  help.showInfoWindow("Safety cylinder proximity to marker of the nerve = 0 mm (implant 35)");
  help.showHelpWindow(help.getStepHelpText(StentDesign), 0, true);
  settle();
  const std::array<AnchoredHelpWindow*, 2> windows{&window->helpWindow(), &window->infoWindow()};
  ASSERT_TRUE(windows[0]->isVisible() && windows[1]->isVisible());
  const std::array<QPoint, 2> before{windows[0]->pos(), windows[1]->pos()};

  click(toolbar.steps().getStepButton(kTemplateStep));
  const processSubmenu& submenu = window->stepBar().submenu();
  ASSERT_TRUE(submenu.isVisible());
  EXPECT_EQ(submenu.offeredEntries(kTemplateStep).size(), 9u);
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());

  click(toolbar.steps().getStepButton(kTemplateStep));
  ASSERT_FALSE(submenu.isVisible());
  EXPECT_EQ(windows[0]->pos(), before[0]);
  // The step closed takes its help along; the info below it, or beside it where a long help on a
  // low window left no room below, goes in its place.
  EXPECT_EQ(windows[1]->pos(), windows[0]->isVisible() ? before[1] : before[0]);
}

// The nerve's warning in the info and the template's long help, whichever comes first, with the
// step's entries open: on a short window the info stood over the top of the help, its first
// lines out of sight, where there was no room for it below. A menu bar above the toolbar takes
// what the window's shorter height takes here.
TEST_P(SmallScreens, TheHelpAndTheInfoCoverNoneOfEachOther) {
  doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw), Qt::gray)->touch();
  doc.workflow().refreshToolbarsForStepStates();
  HelpPresenter& help = window->helpPresenter();
  click(toolbar.steps().getStepButton(kTemplateStep));
  doc.window().toggleViewMaximized(ViewType::Volume, true);
  const std::function<void()> showTheInfo = [&] {
    help.showInfoWindow("Safety cylinder proximity to marker of the nerve = 0 mm (implant 35)");
  };
  const std::function<void()> showTheHelp = [&] {
    help.showHelpWindow(help.getStepHelpText(StentDesign), 0, true);
  };
  for (const QSize size : {windowSize, windowSize - QSize(0, 60)}) {
    ASSERT_TRUE(test::resizeShown(*window, size));
    for (const bool infoFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << (infoFirst ? "info first, " : "help first, ")
                                      << size.width() << "x" << size.height());
      (infoFirst ? showTheInfo : showTheHelp)();
      settle();
      (infoFirst ? showTheHelp : showTheInfo)();
      settle();
      const QRect helpPlace = window->helpWindow().frameGeometry();
      const QRect infoPlace = window->infoWindow().frameGeometry();
      ASSERT_TRUE(window->helpWindow().isVisible() && window->infoWindow().isVisible());
      EXPECT_FALSE(helpPlace.intersects(infoPlace));
      const QRect inside(window->mapToGlobal(QPoint()), window->size());
      EXPECT_TRUE(inside.contains(helpPlace) && inside.contains(infoPlace));
      EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
      // Without the help, the info goes back to the column.
      help.hideHelpWindowIfShown();
      settle();
      EXPECT_EQ(window->infoWindow().frameGeometry().right(), helpPlace.right());
      help.hideInfoWindow();
      settle();
    }
  }
}

// The template's long help text, pushed below the step's entries, reaches down to the 3-D view's
// own buttons in its lower corner on a small screen, whichever comes first: the help or the
// entries, and as the views are laid out anew or the window takes another size. It covers none of
// them, nor any other control, wherever it is pushed.
TEST_P(SmallScreens, TheHelpCoversNoControlWhereverItIsPushed) {
  doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw), Qt::gray)->touch();
  doc.workflow().refreshToolbarsForStepStates();
  HelpPresenter& help = window->helpPresenter();
  const auto openTheStep = [&] {
    click(toolbar.steps().getStepButton(kTemplateStep));
    ASSERT_TRUE(window->stepBar().submenu().isVisible());
  };
  const auto showTheHelp = [&] { help.showHelpWindow(help.getStepHelpText(StentDesign), 0, true); };
  const auto maximize = [&] { doc.window().toggleViewMaximized(ViewType::Volume, true); };
  const auto layOutAnew = [&] {
    doc.window().toggleViewMaximized(ViewType::Volume, false);
    settle();
    maximize();
  };
  // The step shows the 3-D view alone.
  const struct {
    const char* order;
    std::vector<std::function<void()>> changes;
  } orders[] = {
      {"help, entries", {showTheHelp, openTheStep}},
      {"entries, help", {openTheStep, showTheHelp}},
      {"help, entries, views laid out anew", {showTheHelp, openTheStep, layOutAnew}},
      {"view alone, help, entries", {maximize, showTheHelp, openTheStep}},
  };
  for (const auto& [order, changes] : orders) {
    SCOPED_TRACE(order);
    for (const std::function<void()>& change : changes) {
      change();
      settle();
    }
    ASSERT_TRUE(window->helpWindow().isVisible());
    EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
    // The window a little smaller, then back.
    for (const QSize size : {windowSize - QSize(40, 30), windowSize}) {
      ASSERT_TRUE(test::resizeShown(*window, size));
      settle();
      EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty()) << size.width();
    }
    click(toolbar.steps().getStepButton(kTemplateStep));
    doc.window().toggleViewMaximized(ViewType::Volume, false);
    help.hideHelpWindowIfShown();
    settle();
  }
}

// The help and the info stand at the top right, where the coronal view shows the slice or the
// panorama that the nerve and the implants are placed on: the views of each row they reach leave
// them room, with the arch step's long text, the nerve's warning beside it, and each view alone;
// the 3-D view keeps its width, and the views take back their room once both are gone.
TEST_P(SmallScreens, TheViewsLeaveRoomForTheHelpAndTheInfo) {
  HelpPresenter& help = window->helpPresenter();
  help.hideHelpWindowIfShown();
  settle();
  const int volumeWidth = window->viewGrid().volumeView().width();
  const int coronalWidth = window->viewGrid().coronalView().width();
  EXPECT_NEAR(coronalWidth, volumeWidth, 1) << "the rows are halved";
  help.showHelpWindow(help.getStepHelpText(Occlusion), 0, true);
  settle();
  ASSERT_TRUE(window->helpWindow().isVisible());
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
  EXPECT_EQ(window->viewGrid().volumeView().width(), volumeWidth);
  help.showInfoWindow(
      "Safety cylinder is in contact with the marker of the left nerve (implant "
      "36, -1.3 mm)");
  settle();
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty()) << "with the info";
  for (const ViewType type :
       {ViewType::Volume, ViewType::Coronal, ViewType::Axial, ViewType::Sagittal}) {
    SCOPED_TRACE(static_cast<int>(type));
    doc.window().toggleViewMaximized(type, true);
    settle();
    EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
    doc.window().toggleViewMaximized(type, false);
    settle();
  }
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty()) << "laid out again";
  help.hideHelpWindowIfShown();
  help.hideInfoWindow();
  settle();
  EXPECT_EQ(window->viewGrid().coronalView().width(), coronalWidth);
}

// On a laptop's screen of 1366 x 768 at twice the density the window is 619 x 345 of Qt's own
// pixels, too narrow for two slice views to work in and the column of the help and the info beside
// them: both stood over the right views. They fold to their titles beside the menus, which make way
// for them, and cover nothing. A click opens one over the views, and another folds it again; the
// keys of folded notes do it for both, without the mouse. The window as wide as the screen of
// twice the density that is widest has their column again.
TEST_F(PlanningWindow, WithoutRoomBesideTheViewsTheHelpAndTheInfoFoldBesideTheMenus) {
  window->move(0, 0);
  ASSERT_TRUE(test::resizeShown(*window, {619, 345}));
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow(help.getStepHelpText(Occlusion), 0, true);
  help.showInfoWindow("Safety cylinder proximity to marker of the nerve = 0 mm (implant 35)");
  settle();
  AnchoredHelpWindow& next = window->helpWindow();
  AnchoredHelpWindow& info = window->infoWindow();
  ASSERT_TRUE(next.isVisible() && info.isVisible());
  EXPECT_TRUE(next.isFolded() && info.isFolded());
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
  const QMenuBar& bar = *window->menuBar();
  const QRect band(bar.mapToGlobal(QPoint()), bar.size());
  EXPECT_TRUE(band.contains(next.frameGeometry()) && band.contains(info.frameGeometry()));
  EXPECT_FALSE(next.frameGeometry().intersects(info.frameGeometry()));
  for (QAction* menu : bar.actions()) {
    const QRect title(bar.mapToGlobal(bar.actionGeometry(menu).topLeft()),
                      bar.actionGeometry(menu).size());
    if (!menu->isVisible() || !title.isValid()) continue;
    EXPECT_FALSE(title.intersects(next.frameGeometry()) || title.intersects(info.frameGeometry()))
        << menu->text().toStdString();
  }
  EXPECT_THAT(info.plainText().toStdString(), testing::HasSubstr("(implant 35)"));

  QTest::mouseClick(&next, Qt::LeftButton, {}, {5, 5});
  settle();
  EXPECT_FALSE(next.isFolded());
  EXPECT_TRUE(next.findChild<QTextEdit*>()->isVisible());
  EXPECT_TRUE(info.isFolded());
  QTest::mouseClick(&next, Qt::LeftButton, {}, {5, 5});
  settle();
  EXPECT_TRUE(next.isFolded());

  // Without the mouse: the keys open the notes that stand folded, or else fold the opened ones.
  EXPECT_THAT(next.toolTip().toStdString(), testing::HasSubstr("Shift+F1"));
  const auto pressTheKeys = [&] {
    QWidget* focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window.get(), Qt::Key_F1, Qt::ShiftModifier);
    settle();
  };
  pressTheKeys();
  EXPECT_FALSE(next.isFolded() || info.isFolded());
  EXPECT_TRUE(info.findChild<QTextEdit*>()->isVisible());
  QTest::mouseClick(&info, Qt::LeftButton, {}, {5, 5});
  settle();
  ASSERT_TRUE(info.isFolded() && !next.isFolded());
  pressTheKeys();
  EXPECT_FALSE(next.isFolded() || info.isFolded());
  pressTheKeys();
  EXPECT_TRUE(next.isFolded() && info.isFolded());

  ASSERT_TRUE(test::resizeShown(*window, {960, 540}));
  settle();
  EXPECT_FALSE(next.isFolded() || info.isFolded());
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
  pressTheKeys();
  EXPECT_FALSE(next.isFolded() || info.isFolded()) << "the keys fold only for want of room";
}

// A view's button that comes in sight at the help with the step, the view's size staying, as the
// coronal view's panorama button at its lower right once the arch's step is closed: the view has
// left the help its room, and the button stands beside it.
TEST_P(SmallScreens, TheHelpMakesWayForAViewsButtonThatComesLater) {
  const vtkView_2& coronal = window->viewGrid().coronalView();
  QAbstractButton* panorama = nullptr;
  for (QAbstractButton* button : coronal.findChildren<QAbstractButton*>()) {
    if (button->geometry() == coronal.getButtonGeometry()) panorama = button;
  }
  ASSERT_TRUE(panorama);
  // The arch's step hides it.
  panorama->hide();
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow(help.getStepHelpText(Occlusion), 0, true);
  settle();
  const QPoint placed = window->helpWindow().pos();
  panorama->show();
  settle();
  EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
  EXPECT_EQ(window->helpWindow().pos(), placed) << "the view's room holds it";
}

// A help window that the user has dragged over the 3-D view's buttons stays where it was put, as
// the views are laid out anew and the window changes its size.
TEST_P(SmallScreens, AHelpDraggedByTheUserStaysWhereItWasPut) {
  doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw), Qt::gray)->touch();
  doc.workflow().refreshToolbarsForStepStates();
  // The step shows the 3-D view alone.
  click(toolbar.steps().getStepButton(kTemplateStep));
  doc.window().toggleViewMaximized(ViewType::Volume, true);
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow(help.getStepHelpText(StentDesign), 0, true);
  settle();
  AnchoredHelpWindow& note = window->helpWindow();
  const QWidget& buttons = *window->viewGrid().volumeView().getButtonsBar();
  // Its lower edge on theirs.
  const QPoint target = buttons.mapToGlobal(QPoint(0, buttons.height())) - QPoint(0, note.height());
  dragTo(note, target);
  settle();
  ASSERT_EQ(note.pos(), target);
  const std::function<void()> changes[] = {
      [&] { doc.window().toggleViewMaximized(ViewType::Volume, false); },
      [&] { doc.window().toggleViewMaximized(ViewType::Volume, true); },
      [&] { window->resize(windowSize - QSize(40, 30)); },
      [&] { window->resize(windowSize); },
  };
  for (const std::function<void()>& change : changes) {
    change();
    settle();
    EXPECT_EQ(note.pos() - window->mapToGlobal(QPoint(window->width(), 0)),
              target - window->mapToGlobal(QPoint(windowSize.width(), 0)));
  }
}

// Dragged to the window's lower left corner, the help stays inside the window as it is made
// smaller, its text whole, and goes back to where it was put once the window is as large again.
TEST_P(SmallScreens, AHelpDraggedToACornerStaysInsideASmallerWindow) {
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow(help.getStepHelpText(Occlusion), 0, true);
  settle();
  AnchoredHelpWindow& note = window->helpWindow();
  ASSERT_TRUE(note.isVisible());
  const QPoint target = window->mapToGlobal(QPoint(1, window->height() - note.height() - 1));
  dragTo(note, target);
  settle();
  ASSERT_EQ(note.pos(), target);
  for (const QSize size : {windowSize - QSize(200, 150), windowSize}) {
    ASSERT_TRUE(test::resizeShown(*window, size));
    settle();
    EXPECT_TRUE(QRect(window->mapToGlobal(QPoint()), window->size()).contains(note.frameGeometry()))
        << size.width() << "x" << size.height();
  }
  EXPECT_EQ(note.pos(), target);
}

// The matching's scan view stands over the coronal view, within it, and gives up its right end to
// the help: its buttons stay whole and apart, and it hangs over no other view.
TEST_P(SmallScreens, TheScanViewOfTheMatchingShowsItsButtonsApart) {
  oxaPolyData* scan =
      doc.objects().addPolyData(test::tetrahedron(20), getModelObjectName(kLowerJaw), Qt::gray);
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow(help.getStepHelpText(PRCommonFit), 0, true);
  window->pointMatching().showNPointMesh(scan);
  settle();
  TLVTKView* view = window->pointMatching().meshView();
  ASSERT_TRUE(view && view->isVisible());
  EXPECT_THAT(test::coveredOrCutControls(*view), testing::IsEmpty());
  const QWidget& coronal = *doc.sliceViews().getCoronalView()->getRenderWidget();
  const QRect place(coronal.mapToGlobal(QPoint(0, 0)), coronal.size());
  EXPECT_LE(view->frameGeometry().bottom(), place.bottom())
      << "the scan view hangs " << view->frameGeometry().bottom() - place.bottom()
      << " px below the coronal view";
  EXPECT_LE(view->frameGeometry().right(), place.right());
  window->pointMatching().setBackViews();
}

// The case's settings on the screen that the window stands on, fitted to it as the program fits
// every dialog: on a screen too low for all of them, as one of twice the density, they scroll
// under the Close button, which stays in sight; where there is room, nothing scrolls.
TEST_F(WindowTest, TheCaseSettingsCloseOnAnyScreenAndScrollOnlyWhereItIsLow) {
  keepDialogsOnScreen(*QCoreApplication::instance());
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown == 0 ? "shown first" : "shown again");
    doc.runGuiCommand(oxaGuiCommand::ShowSettings, kCommandOn);
    settle();
    auto* dialog = window->findChild<QDialog*>("DlgSettingsClass");
    ASSERT_TRUE(dialog && dialog->isVisible());
    // Not mapped by a window manager here, the dialog has no frame: its title bar is allowed for.
    const QRect area = dialog->screen()->availableGeometry();
    const int titleBar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    const QRect placed = dialog->frameGeometry();
    EXPECT_TRUE(area.contains(placed) && placed.height() + titleBar <= area.height())
        << placed.width() << " x " << placed.height() << " at " << placed.y() << " on a screen "
        << area.height() << " high";

    const auto* close = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(close && close->isVisible());
    EXPECT_TRUE(dialog->rect().contains(QRect(close->mapTo(dialog, QPoint()), close->size())));

    const auto* scroll = dialog->findChild<QScrollArea*>("scrollArea");
    ASSERT_TRUE(scroll && scroll->widget());
    const QWidget& page = *scroll->widget();
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
    EXPECT_LE(page.width(), scroll->viewport()->width());
    // Everything on the page can be scrolled to.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
              std::max(0, page.height() - scroll->viewport()->height()));
    const int around = dialog->height() - scroll->viewport()->height();
    if (page.minimumSizeHint().height() + around <= area.height() - titleBar) {
      EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "room for all, yet it scrolls";
    }
  }
}

/// The sample catalogue's implant at 36 with its kit's sleeve and its scan body, whose names are
/// the longest that the implant step's panel shows.
class ImplantPanelOnScreens : public SmallScreens {
 protected:
  ImplantPanelOnScreens() {
    EXPECT_TRUE(QFile::copy(sampleCataloguePath(), path));
    catalogue = buildRepositories({}, prompts, path);
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    scanBodies.emplace(catalogue.implants, catalogue.scanbodies);
    environment.scanBodies = &*scanBodies;
    withCatalogue.environment = &environment;
    doc.surroundings().application = &withCatalogue;
    doc.loading().onServicesReady();
    doc.runGuiCommand(Implants, kCommandOn);
    implant = doc.implants().insertImplantFromDescription(3, 6,
                                                          {.company = kSample,
                                                           .series = "Straight",
                                                           .diameter = "5.0",
                                                           .length = "13.0",
                                                           .orderCode = "SMP-ST-50-130"});
    if (implant) implant->mesh.touch();
    doc.ui().request(Refresh::MiddleToolbars);
    settle();
  }
  ~ImplantPanelOnScreens() override { doc.surroundings().application = &application; }

  struct CatalogueApplication : Application {
    ImplantEnvironment* implantEnvironment() override { return environment; }
    ImplantEnvironment* environment = nullptr;
  };

  test::ScratchFolder folder;
  QString path = (folder / "catalogue.db").c_str();
  Catalogue catalogue;
  std::optional<oxaScanBodyRegistry> scanBodies;
  ScopedImplantEnvironment environment;
  CatalogueApplication withCatalogue;
  oxaImplant* implant = nullptr;
};

// On a screen of Qt's own pixels the panel shows all of itself unscrolled. On a laptop's of twice
// the density the window is too narrow for it: the strip scrolls sideways, and each label comes
// whole into sight as the strip is scrolled to it, under nothing.
TEST_P(ImplantPanelOnScreens, ShowsEveryLabelWholeWithoutScrolling) {
  ASSERT_TRUE(implant && implant->getScanBody());
  const ObjectPanel& panel = *window->findChild<ObjectPanel*>("midToolbarMainWidget");
  for (const char* name : {"labelObjectSeries", "labelSurgicalKit", "labelLock", "labelDelete"}) {
    const auto* label = panel.findChild<MidToolbarLabel*>(name);
    EXPECT_TRUE(label && label->isVisible()) << name;
  }
  if (GetParam().density == 1) {
    EXPECT_THAT(test::coveredOrCutControls(*window), testing::IsEmpty());
    return;
  }
  QScrollArea* strip = nullptr;
  for (QWidget* up = panel.parentWidget(); up && !strip; up = up->parentWidget())
    strip = qobject_cast<QScrollArea*>(up);
  ASSERT_TRUE(strip);
  for (MidToolbarLabel* label : panel.findChildren<MidToolbarLabel*>()) {
    if (!label->isVisible()) continue;
    strip->ensureWidgetVisible(label, 0, 0);
    settle();
    const std::string name = test::describeWidget(*label);
    for (const std::string& fault : test::coveredOrCutControls(*window))
      EXPECT_NE(fault.rfind(name + ":", 0), 0u) << fault;
  }
}

// The window filling each screen, and as it first opens on the two smallest: nine tenths of them;
// and filling a laptop's screens of twice the density.
const auto kScreens = testing::Values(
    Screen{{1920, 1080}}, Screen{{1440, 900}}, Screen{{1366, 768}}, Screen{{1280, 1024}},
    Screen{{1229, 691}}, Screen{{1152, 921}}, Screen{{1920, 1080}, 2});

std::string screenName(const testing::TestParamInfo<Screen>& info) {
  const Screen& screen = info.param;
  return std::to_string(screen.pixels.width()) + "x" + std::to_string(screen.pixels.height()) +
         (screen.density == 1 ? "" : "at" + std::to_string(screen.density));
}

/// A language whose words are long: the line above the steps grows past them.
class LongWords : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    const bool line =
        QByteArray(context) == "ToolbarTop" && QByteArray(source) == "Process steps: ";
    return line ? QString("Prozessschritte des vorliegenden Behandlungsfalles: ") : QString();
  }
  bool isEmpty() const override { return false; }
};

// In such a language the line above a few steps is wider than they are with the volume editor's
// bar beside them: the bar, moved into the strip, frees only what it made the steps wider than
// the line. The window tells the least width that it needs before it is made so narrow, as a
// window manager that tiles it reads it, and there keeps the toolbar whole.
TEST_F(PlanningWindow, ALineAboveTheStepsWiderThanTheyKeepsTheToolbarsLeastWidth) {
  LongWords words;
  QCoreApplication::installTranslator(&words);
  const auto untranslated = qScopeGuard([&] { QCoreApplication::removeTranslator(&words); });
  setCase(2, kTemplateDesign);
  click(toolbar.steps().getStepButton(kVolumeEditStep));
  ASSERT_TRUE(toolbar.findChild<VolumeEditBar*>());
  ASSERT_TRUE(toolbar.controls().labelLogo->isVisible());
  const int told = window->minimumWidth();

  window->resize(window->minimumSize());
  ASSERT_TRUE(test::waitUntil([&] { return window->size() == window->minimumSize(); }));
  settle();
  ASSERT_FALSE(toolbar.controls().labelLogo->isVisible());
  EXPECT_EQ(window->width(), told);
  EXPECT_GE(toolbar.width(), toolbar.layout()->minimumSize().width());
  EXPECT_THAT(faults(), testing::IsEmpty());
  EXPECT_THAT(unreachableButtons(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreens, kScreens, screenName);
INSTANTIATE_TEST_SUITE_P(Screens, ImplantPanelOnScreens, kScreens, screenName);
INSTANTIATE_TEST_SUITE_P(Screens, ToolbarOnScreens,
                         testing::Values(Screen{{1920, 1080}}, Screen{{1440, 900}},
                                         Screen{{1366, 768}}, Screen{{1280, 1024}},
                                         Screen{{1229, 691}}, Screen{{1152, 921}},
                                         Screen{{1920, 1080}, 2}, Screen{{1366, 768}, 2}),
                         screenName);

}  // namespace
