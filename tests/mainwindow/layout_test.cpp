#include <vtkCallbackCommand.h>
#include <vtkRenderWindow.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "controls/picture_button.h"
#include "dialogs/views/window_level_dialog.h"
#include "guide/stent.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/help/help_presenter.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"
#include "tests/support/render_requests.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"

namespace {

class LayoutTest : public WindowTest {
 protected:
  LayoutTest() {
    for (ToolbarStrip* strip : {&strips.middle(), &strips.middleMaximized(), &strips.bottom()}) {
      if (!strip->hasContent()) strip->setContent(new QWidget);
    }
    window->stepBar().setStepCommand(oxaGuiCommand::Implants);
    doc.ui().request(Refresh::MiddleToolbars);
    settle();
  }

  QRect place(const QWidget& widget) const {
    return {widget.mapTo(window.get(), {}), widget.size()};
  }
  void press(ToolbarStrip& strip, const char* button) {
    click(strip.findChild<QToolButton*>(button));
  }

  ViewGrid& grid = window->viewGrid();
  ToolbarStrips& strips = window->strips();
};

TEST_F(LayoutTest, MiddleBarLiesBetweenEqualRowsAndMovesWithEitherHandle) {
  EXPECT_NEAR(grid.volumeView().width(), grid.coronalView().width(), 1);
  EXPECT_NEAR(grid.volumeView().height(), grid.axialView().height(), 1);
  EXPECT_LT(place(grid.volumeView()).bottom(), place(strips.middle()).top());
  EXPECT_LT(place(strips.middle()).bottom(), place(grid.axialView()).top());

  for (const auto& [handle, by] : {std::pair{1, 60}, {1, -90}, {2, -40}, {2, 50}}) {
    const int before = strips.middle().y();
    QWidget* grip = grid.handle(handle);
    QTest::mousePress(grip, Qt::LeftButton, {}, {100, 2});
    QMouseEvent move(QEvent::MouseMove, QPoint(100, 2 + by), grip->mapToGlobal({100, 2 + by}),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton);
    EXPECT_NEAR(strips.middle().y(), before + by, 2);
    EXPECT_EQ(strips.middle().height(), 46);
  }
}

// The computation of the template shows its progress there, whatever the step.
TEST_F(LayoutTest, TheMiddleBarComesForATemplateComputationWithoutAnActiveObjectOrAStep) {
  window->stepBar().setStepCommand(oxaGuiCommand::NoGuiCommand);
  ASSERT_EQ(doc.selection().getActiveObject(), nullptr);
  const auto middleShown = [this] {
    strips.updateGuiForState();
    settle();
    return strips.middle().isVisible();
  };
  ASSERT_FALSE(middleShown());
  oxaStent& design = *doc.templateWorkflow().getStent();
  design.currentKind = ComputeStent;
  EXPECT_TRUE(middleShown());
  design.currentKind = LingualWire;
  EXPECT_FALSE(middleShown());
}

TEST_F(LayoutTest, AViewFillsTheGridAndGivesBackTheSameFour) {
  doc.window().setUpperViewSplit(65);
  EXPECT_NEAR(grid.coronalView().width(), 650, 6);
  const QRect coronal = place(grid.coronalView()), axial = place(grid.axialView());

  EXPECT_TRUE(doc.window().toggleViewMaximized(ViewType::Axial, true));
  EXPECT_FALSE(doc.window().toggleViewMaximized(ViewType::Axial, true));
  EXPECT_TRUE(doc.window().toggleViewMaximized(ViewType::Coronal, true));
  settle();
  EXPECT_EQ(grid.getMaximizedView(), grid.getView(0, 1));
  EXPECT_FALSE(grid.axialView().getMode() || grid.axialView().isVisible() ||
               strips.middle().isVisible());
  EXPECT_EQ(grid.coronalView().size(), grid.size() - QSize(4, 0));
  EXPECT_EQ(strips.middleInUse().height(), 41);

  EXPECT_TRUE(doc.window().toggleViewMaximized(ViewType::Panorama, false));
  settle();
  EXPECT_EQ(place(grid.coronalView()), coronal);
  EXPECT_EQ(place(grid.axialView()), axial);
}

// Without a bar that comes and goes with it, the grid keeps its size as the 3-D view fills it: the
// lower row, hidden meanwhile, came back shared as its views' least widths, 112 to 29.
TEST_F(LayoutTest, TheFourComeBackAsTheyWereWhereNoBarComesWithTheVolumeView) {
  session.setMode(kViewingMode, false, true);
  settle();
  const auto places = [&] {
    std::vector<QRect> each;
    for (const ViewFrame* view : grid.frames()) each.push_back(place(*view));
    return each;
  };
  const std::vector<QRect> before = places();
  for (const bool maximize : {true, false}) {
    EXPECT_TRUE(doc.window().toggleViewMaximized(ViewType::Volume, maximize));
    settle();
  }
  EXPECT_EQ(places(), before);
}

TEST_F(LayoutTest, ACollapsedBarCanAlwaysBeBroughtBack) {
  press(strips.bottom(), "min_max_btn");
  doc.window().updateGuiForState();
  EXPECT_EQ(strips.bottom().height(), 9);

  grid.toggleViewMaximized(ViewType::Volume, true);
  settle();
  EXPECT_FALSE(strips.bottom().isVisible());
  press(strips.middleMaximized(), "min_max_btn");
  EXPECT_TRUE(strips.bottom().isVisible() && strips.middleMaximized().isVisible());
  press(strips.bottom(), "min_max_btn");
  EXPECT_FALSE(strips.middleMaximized().isVisible());
  press(strips.bottom(), "max_btn");
  EXPECT_TRUE(strips.middleMaximized().isVisible() && !strips.middleMaximized().isCollapsed());

  session.setMode(kViewingMode, false, true);
  EXPECT_FALSE(strips.bottom().isVisible() || strips.middleMaximized().isVisible());
}

TEST_F(LayoutTest, HelpKeepsToTheRightEdgeAndInsideTheWindow) {
  AnchoredHelpWindow& help = window->helpWindow();
  const auto corner = [&] {
    return window->mapFromGlobal(help.pos()) + QPoint(help.width() - window->width(), 0);
  };
  const auto dragBy = [&](QPoint by) {
    QTest::mousePress(&help, Qt::LeftButton, {}, {5, 5});
    QMouseEvent move(QEvent::MouseMove, QPoint(5, 5) + by, help.pos() + QPoint(5, 5) + by,
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&help, &move);
  };
  help.setHelpText("Mark the nerve.");
  EXPECT_EQ(corner(), QPoint(-30, 90));
  dragBy({-100, 20});
  dragBy({0, -500});
  ASSERT_TRUE(test::resizeShown(*window, {900, 600}));
  QCoreApplication::processEvents();
  EXPECT_EQ(corner(), QPoint(-130, 110));
}

// Each splitter dragged as far as it goes, both ways, and the window as low as it goes: every
// button and bar that a view shows in its corners stays whole inside it, the "User Mode" list of
// the 3-D view among them. So do the panels across the top of a slice view and the button back to
// the implants' chart below them, and none of them lies over another: the measuring panel covered
// the maximise and the panorama buttons of a low view, and the chart's button, cut at the axial
// view's least width, lay under the panels.
TEST_F(LayoutTest, AViewAtItsNarrowestOrLowestShowsItsButtonsAndPanelsWhole) {
  const auto drag = [](QSplitter& splitter, int handle, int by) {
    QWidget* grip = splitter.handle(handle);
    const bool across = splitter.orientation() == Qt::Horizontal;
    const QPoint from(1, 1), to = from + (across ? QPoint(by, 0) : QPoint(0, by));
    QTest::mousePress(grip, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, to);
  };
  const auto rowOf = [](QWidget& view) { return static_cast<QSplitter*>(view.parentWidget()); };
  const std::pair<QSplitter*, int> handles[] = {
      {&grid, 1}, {&grid, 2}, {rowOf(grid.volumeView()), 1}, {rowOf(grid.axialView()), 1}};
  const auto describe = [](const QWidget& widget, const QRect& at) {
    return QString("%1 %2 at %3, %4, %5 x %6")
        .arg(widget.metaObject()->className(), widget.objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .toStdString();
  };
  const auto expectWhole = [&](const std::string& where) {
    for (ViewFrame* view : grid.frames()) {
      const std::string in = view->objectName().toStdString() + " " +
                             std::to_string(view->width()) + " x " +
                             std::to_string(view->height()) + " in a window " + where;
      // What the frame and the render widget show over the picture, in the frame.
      std::vector<std::pair<const QWidget*, QRect>> shown;
      QWidget* picture = view->getRenderWidget();
      if (!view->isHidden()) {
        EXPECT_TRUE(view->parentWidget()->rect().contains(view->geometry()))
            << in << " is cut by its row of " << view->parentWidget()->height();
      }
      for (QWidget* over : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (over == picture || over->isHidden()) continue;
        if (over->geometry().isEmpty()) continue;
        EXPECT_TRUE(view->rect().contains(over->geometry()))
            << in << " cuts its " << describe(*over, over->geometry());
        // The panels' labels show their texts whole, within them: a wrapped one in its lines.
        const bool panel = over->inherits("DlgWindowLevel") || over->inherits("DlgMeasure");
        for (const QLabel* label : panel ? over->findChildren<QLabel*>() : QList<QLabel*>()) {
          if (!label->isVisibleTo(over)) continue;
          const QRect at(label->mapTo(over, QPoint()), label->size());
          const bool whole = label->wordWrap()
                                 ? label->heightForWidth(label->width()) <= label->height()
                                 : label->width() >= label->minimumSizeHint().width();
          EXPECT_TRUE(whole && at.left() >= 0 && at.right() < over->width() && at.top() >= 0 &&
                      at.bottom() < over->height())
              << in << " cuts the label \"" << label->text().toStdString() << "\" of its "
              << describe(*over, over->geometry()) << " to " << describe(*label, at);
        }
        shown.emplace_back(over, over->geometry());
      }
      for (QWidget* on : picture->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (on->isHidden()) continue;
        EXPECT_TRUE(picture->rect().contains(on->geometry()))
            << in << " cuts its " << describe(*on, on->geometry());
        shown.emplace_back(on, on->geometry().translated(picture->pos()));
      }
      for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
              << in << " lays its " << describe(*shown[i].first, shown[i].second) << " and its "
              << describe(*shown[j].first, shown[j].second) << " over each other";
        }
      }
    }
  };
  const auto showPanels = [&](bool on) {
    grid.axialView().setInsertImplantsButtonVisible(on);
    for (ViewFrame* view : std::initializer_list<ViewFrame*>{&grid.coronalView(), &grid.axialView(),
                                                             &grid.sagittalView()}) {
      view->showMeasurePanel(on);
      for (vtkButton* button : view->findChildren<vtkButton*>()) button->setVisible(on);
    }
    auto* level = grid.coronalView().findChild<DlgWindowLevel*>();
    if (!level && on) {
      level = new DlgWindowLevel(-1000, 3000, 0, 8000, &grid.coronalView());
      grid.coronalView().adoptTopPanel(*level);
    }
    if (level) level->setVisible(on);
  };
  // The screens' pixels, on a dense screen as many of its own to one of the window's.
  const double ratio = window->devicePixelRatioF();
  for (const bool panels : {false, true}) {
    showPanels(panels);
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
      const QSize size = (QSizeF(screen) / ratio).toSize();
      const std::string with = panels ? " with its panels" : "";
      ASSERT_TRUE(test::resizeShown(*window, size));
      settle();
      for (const auto& [splitter, handle] : handles) {
        for (const int by : {-3000, 3000}) {
          drag(*splitter, handle, by);
          settle();
          expectWhole(std::to_string(size.width()) + " wide" + with);
        }
      }
      ASSERT_TRUE(test::resizeShown(*window, {size.width(), window->minimumSizeHint().height()}));
      settle();
      expectWhole(std::to_string(size.width()) + " wide and as low as it goes" + with);
    }
  }
}

// In a window as small as it goes the room for the help would leave a row too narrow for its two
// views, and one would lie over the other's buttons: the help folds beside the menus instead.
TEST_F(LayoutTest, TheViewsOfARowNeverOverlapForTheHelpsRoom) {
  ASSERT_TRUE(test::resizeShown(*window, window->minimumSize()));
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow("Move the green, blue and red lines to check the scan.", 0, true);
  settle();
  ASSERT_TRUE(window->helpWindow().isVisible());
  EXPECT_TRUE(window->helpWindow().isFolded());
  const std::pair<QWidget*, QWidget*> rows[] = {{&grid.volumeView(), &grid.coronalView()},
                                                {&grid.axialView(), &grid.sagittalView()}};
  for (const auto& [left, right] : rows) {
    const QRect row = left->parentWidget()->rect();
    EXPECT_LT(left->geometry().right(), right->geometry().left())
        << left->objectName().toStdString() << " in a window " << window->width() << " wide";
    EXPECT_TRUE(row.contains(right->geometry())) << right->objectName().toStdString();
  }
}

// As the window first opens on a laptop's screen of 1366 x 768 at twice the density, with the
// help and the nerve's warning beside it: the room for them took the cross-section down to its
// least width, where the band that pages through the slices covered its middle and the implant
// shown there could not be taken. Each slice view keeps the middle of its picture to be pressed.
TEST_F(LayoutTest, TheHelpsRoomLeavesEachSliceViewsMiddleToBePressed) {
  ASSERT_TRUE(test::resizeShown(*window, QSize(614, 345).expandedTo(window->minimumSize())));
  HelpPresenter& help = window->helpPresenter();
  help.showHelpWindow("click on the implant to select and position it", 0, true);
  help.showInfoWindow(
      "Safety cylinder is in contact with the marker of the left nerve (implant 36, -1.3 mm)");
  settle();
  ASSERT_TRUE(window->helpWindow().isVisible() && window->infoWindow().isVisible());
  for (ViewFrame* view :
       {static_cast<ViewFrame*>(&grid.coronalView()), static_cast<ViewFrame*>(&grid.axialView()),
        static_cast<ViewFrame*>(&grid.sagittalView())}) {
    const int* size = view->getRenderWindow()->GetSize();
    for (const int x : {size[0] / 2, size[0] / 2 + size[0] / 10}) {
      EXPECT_FALSE(view->isNearRightEdge(x, size[1] / 2))
          << view->objectName().toStdString() << " " << view->width() << " wide, at " << x;
    }
  }
}

// The implant's panel between the rows reaches across the column of the help and the info on a
// low window, and neither goes down past its controls and stays inside: the info stood on the
// help then, hiding it whole. It keeps clear of the help, over the panel if nowhere else.
TEST_F(LayoutTest, TheInfoKeepsOffTheHelpWhereBothStandOverThePanel) {
  auto* panel = new QWidget;
  auto* buttons = new QHBoxLayout(panel);
  for (int i = 0; i < 12; ++i) buttons->addWidget(new QPushButton(QString::number(i)));
  strips.middle().setContent(panel);
  HelpPresenter& help = window->helpPresenter();
  for (const int height : {345, 330, 315, 300}) {
    ASSERT_TRUE(test::resizeShown(*window, QSize(614, height).expandedTo(window->minimumSize())));
    help.showHelpWindow("click on the implant to select and position it", 0, true);
    help.showInfoWindow("Safety cylinder proximity to marker of the nerve = 0 mm (implant 35)");
    settle();
    ASSERT_TRUE(window->helpWindow().isVisible() && window->infoWindow().isVisible());
    const QRect helpPlace = window->helpWindow().frameGeometry();
    const QRect infoPlace = window->infoWindow().frameGeometry();
    EXPECT_FALSE(helpPlace.intersects(infoPlace))
        << "in a window of " << window->height() << ": " << testing::PrintToString(helpPlace)
        << " and " << testing::PrintToString(infoPlace);
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    EXPECT_TRUE(inside.contains(infoPlace)) << window->height();
    help.hideHelpWindowIfShown();
    help.hideInfoWindow();
    settle();
  }
}

TEST(MidToolbarLabel, BreaksLongTextsOnceNearTheMiddle) {
  const std::pair<const char*, const char*> cases[] = {
      {"twenty-six characters long", "twenty-six characters long"},
      {"Sample implant, 4.0 x 10.0 mm", "Sample implant,\n 4.0 x 10.0 mm"},
      {"abcdefghijklmnopqrstuvwxyzAB", "abcdefghijklmn\nopqrstuvwxyzAB"},
      {"one\ntwo\nthree", "one\ntwo three"},
  };
  MidToolbarLabel label(1, nullptr, MidToolbarLabel::kDisplay);
  label.setWrap(true);
  for (const auto& [text, shown] : cases) {
    label.setWrappedText(text);
    EXPECT_EQ(label.text(), shown);
  }
  label.setWrappedText(cases[1].first);
  label.setWrap(false);
  EXPECT_EQ(label.text(), cases[1].first);
}

}  // namespace

namespace {

// With a CT shown a render takes seconds on a weak machine, and a change of layout resizes a view
// several times before it settles.
class RenderBurstsOfTheLayout : public LayoutTest {
 protected:
  RenderBurstsOfTheLayout() {
    counter->SetCallback([](vtkObject* window, unsigned long, void* counts, void*) {
      ++(*static_cast<std::map<vtkObject*, int>*>(counts))[window];
    });
    counter->SetClientData(&m_counts);
    for (ViewFrame* frame : grid.frames())
      frame->getRenderWindow()->AddObserver(vtkCommand::EndEvent, counter);
    settleLayout();
  }
  ~RenderBurstsOfTheLayout() override {
    for (ViewFrame* frame : grid.frames()) frame->getRenderWindow()->RemoveObserver(counter);
  }

  /// The layout comes to rest within the frame that its renders wait for, however long it takes
  /// here: posted events are sent until none is left before the queue may deliver. Then the counts
  /// of the renders are taken and start again from zero.
  std::vector<int> settleLayout() {
    for (int turn = 0; turn < 5; ++turn) test::turnWithoutWaiting();
    test::awaitDelivery(doc.ui());
    std::vector<int> renders;
    for (ViewFrame* frame : grid.frames()) renders.push_back(m_counts[frame->getRenderWindow()]);
    m_counts.clear();
    return renders;
  }

  vtkNew<vtkCallbackCommand> counter;

 private:
  std::map<vtkObject*, int> m_counts;
};

using testing::ElementsAre;

TEST_F(RenderBurstsOfTheLayout, MaximisingAndRestoringAViewRenderEachViewThatItShowsOnce) {
  using enum oxaGuiCommand;
  // Row by row: 3-D, coronal, axial, sagittal.
  doc.executeCommand(MaximizeVolumeView, kCommandOn);
  EXPECT_THAT(settleLayout(), ElementsAre(1, 0, 0, 0)) << "maximised";
  doc.executeCommand(MaximizeVolumeView, kCommandOff);
  EXPECT_THAT(settleLayout(), ElementsAre(1, 1, 1, 1)) << "restored";
  doc.executeCommand(MaximizeGreenSlice, kCommandOn);
  EXPECT_THAT(settleLayout(), ElementsAre(0, 0, 1, 0)) << "the axial view maximised";
}

TEST_F(RenderBurstsOfTheLayout, TheMiddleBarComingBetweenTheViewsRendersEachOnce) {
  window->stepBar().setStepCommand(oxaGuiCommand::NoGuiCommand);
  strips.updateGuiForState();
  settleLayout();
  ASSERT_FALSE(strips.middle().isVisible());
  doc.templateWorkflow().getStent()->currentKind = ComputeStent;
  strips.updateGuiForState();
  EXPECT_THAT(settleLayout(), ElementsAre(1, 1, 1, 1));
  ASSERT_TRUE(strips.middle().isVisible());
}

}  // namespace
