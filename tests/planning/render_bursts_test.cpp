// With a CT shown, a render of the 3-D view takes seconds on a weak machine: every render goes
// through the refresh queue, a burst of events costs one, and a view whose picture has not changed
// is not rendered at all.
#include "tests/planning/render_bursts.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/kept_plane_actor.h"

namespace test {
namespace {

TEST_F(RenderBursts, RendersThatWidgetsAskOfAViewWaitForTheQueue) {
  struct Asked {
    const char* name;
    void (*ask)(CTarveluneView&);
  };
  for (const Asked& asked :
       {Asked{"through the interactor", [](CTarveluneView& v) { v.getInteractor()->Render(); }},
        Asked{"of the view", [](CTarveluneView& v) { v.requestRender(); }}}) {
    SCOPED_TRACE(asked.name);
    settle();
    for (int i = 0; i < 3; ++i) {
      asked.ask(volume);
      asked.ask(axial);
    }
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(axialRenders, 0);
    // How a delivery casts depends on how long the casts took so far, on a loaded machine
    // seconds: each renders once, a slow cast in full after a draft of the same state, and a cast
    // in pieces one delivery each. The renders are taken delivery by delivery, each a draft or not.
    std::vector<bool> since;
    std::vector<std::vector<bool>> delivered;
    vtkNew<vtkCallbackCommand> each;
    each->SetClientData(&since);
    each->SetCallback([](vtkObject* window, unsigned long, void* since, void*) {
      auto& w = *static_cast<vtkRenderWindow*>(window);
      static_cast<std::vector<bool>*>(since)->push_back(w.GetDesiredUpdateRate() ==
                                                        w.GetInteractor()->GetDesiredUpdateRate());
    });
    const unsigned long tag = volume.getRenderWindow()->AddObserver(vtkCommand::EndEvent, each);
    const QMetaObject::Connection deliveries =
        QObject::connect(&doc.ui(), &RefreshQueue::due, [&](Refreshes parts) {
          if (parts.testFlag(Refresh::Render3D)) delivered.push_back(std::exchange(since, {}));
        });
    requests.deliver();
    QObject::disconnect(deliveries);
    volume.getRenderWindow()->RemoveObserver(tag);
    EXPECT_EQ(requests.threeD, 1);
    EXPECT_EQ(requests.slices, 1);
    EXPECT_TRUE(since.empty()) << "the window renders nothing past the queue";
    EXPECT_EQ(delivered.size(), std::size_t(requests.threeD + requests.threeDPieces));
    for (const std::vector<bool>& renders : delivered) {
      EXPECT_TRUE(renders == std::vector<bool>{false} || renders == std::vector<bool>{true} ||
                  renders == (std::vector<bool>{true, false}))
          << "a delivery renders once, or a draft before its cast in full";
    }
  }
}

TEST_F(RenderBursts, AnArchHandlesRestAndReleaseRenderTheThreeDViewOnceEach) {
  doc.runGuiCommand(Occlusion, kCommandOn);
  axial.centerOnPoint(axialSpline().handle(1));
  axial.renderView(true);
  const Point3d before = axialSpline().handle(1);
  const QPoint from = pixelOf(axial, before);
  mouse(axial, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 10; ++step) {
    mouse(axial, QEvent::MouseMove, from + QPoint(0, step), {}, Qt::LeftButton);
  }
  ASSERT_GT(distanceBetween(axialSpline().handle(1), before), 1);
  settle();

  // What a rest of the mouse does.
  axialSpline().finishMove(true);
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces)
      << "at the rest, renders past the queue";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "after the rest";
  settle();

  mouse(axial, QEvent::MouseMove, from + QPoint(0, 14), {}, Qt::LeftButton);
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(0, 14));
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces)
      << "at the release, renders past the queue";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "after the release";
}

TEST_F(RenderBursts, ATurnOfTheWheelIsDrawnAtItsFirstStepAndOnceAfterItPauses) {
  struct Turn {
    const char* name;
    std::vector<qint64> steps;
    qint64 renderMs;
    /// When each render begins: at the first step and a pause after the last.
    std::vector<qint64> renders;
  };
  std::vector<qint64> twoTurns = spaced(5, 50);
  std::ranges::copy(spaced(5, 50, 500), std::back_inserter(twoTurns));
  const Turn turns[] = {
      {"ten steps 50 ms apart, renders of 250 ms", spaced(10, 50), 250, {1000, 1550}},
      {"the same on a machine that renders in 5 ms", spaced(10, 50), 5, {1000, 1550}},
      // The others wait for the first render, by when the turn has paused by their stamps: they are
      // drawn as soon as the loop has taken them.
      {"ten steps 5 ms apart", spaced(10, 5), 250, {1000, 1250}},
      {"three steps within a frame", spaced(3, 5), 250, {1000, 1250}},
      // The second turn begins while the first one's last render lasts; its own last steps wait
      // for its first render, by when it has paused.
      {"two turns with a rest of 300 ms between them", twoTurns, 250, {1000, 1300, 1550, 1800}},
      {"steps 200 ms apart, each a turn of its own", spaced(4, 200), 5, {1000, 1200, 1400, 1600}},
  };
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  bool forward = true;
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    settle();
    HandClock clock(doc.ui());
    SlowRenders slow(doc.ui(), clock, volume, turn.renderMs);
    std::vector<HandClock::Input> inputs;
    for (const qint64 at : turn.steps) {
      inputs.push_back({at, [&](ulong stamp) { wheelStep(volume, stamp, forward); }});
    }
    const double scale = camera.GetParallelScale();
    clock.play(inputs);
    ASSERT_NE(camera.GetParallelScale(), scale);
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
    EXPECT_EQ(slow.starts, turn.renders);
    EXPECT_EQ(slow.scales.back(), camera.GetParallelScale()) << "the last picture is up to date";
    EXPECT_FALSE(doc.ui().isPending());
    forward = !forward;
  }
}

// A dentist following a canal through the slices must see them go by, not only the first and the
// last: such a turn is drawn at a drag's pace once its first render is done.
TEST_F(RenderBursts, AQuickTurnThroughTheSlicesIsDrawnAsTheRendersEnd) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  struct Turn {
    const char* name;
    std::vector<qint64> steps;
    qint64 renderMs;
    std::vector<qint64> renders;
  };
  const Turn turns[] = {
      // At the first step, then each time a render ends with steps waiting.
      {"ten steps 50 ms apart, renders of 250 ms", spaced(10, 50), 250, {1000, 1250, 1500}},
      {"ten steps 30 ms apart, renders of 100 ms", spaced(10, 30), 100, {1000, 1100, 1200, 1300}},
      {"ten steps 5 ms apart, renders of 250 ms", spaced(10, 5), 250, {1000, 1250}},
      // Every step is seen where the machine is quick enough, but no more than once a frame.
      {"ten steps 50 ms apart, renders of 5 ms",
       spaced(10, 50),
       5,
       {1000, 1050, 1100, 1150, 1200, 1250, 1300, 1350, 1400, 1450}},
      {"ten steps 10 ms apart, renders of 5 ms",
       spaced(10, 10),
       5,
       {1000, 1016, 1032, 1048, 1064, 1080, 1096}},
  };
  bool forward = true;
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    settle();
    HandClock clock(doc.ui());
    SlowRenders slow(doc.ui(), clock, axial, turn.renderMs, Refresh::RenderAxial);
    std::vector<HandClock::Input> inputs;
    for (const qint64 at : turn.steps) {
      inputs.push_back({at, [&](ulong stamp) { wheelStep(axial, stamp, forward); }});
    }
    const int slice = axial.getImageViewer()->getCurrentSlice();
    clock.play(inputs);
    ASSERT_NE(axial.getImageViewer()->getCurrentSlice(), slice);
    EXPECT_EQ(directRenders(), sliceRequests()[0] + sliceRequests()[1] + sliceRequests()[2])
        << "renders past the queue";
    EXPECT_EQ(slow.starts, turn.renders);
    ASSERT_FALSE(slow.slices.empty());
    EXPECT_EQ(slow.slices.back(), axial.getImageViewer()->getCurrentSlice())
        << "the last picture shows the last slice";
    EXPECT_EQ(std::ranges::adjacent_find(slow.slices), slow.slices.end())
        << "each render shows a slice of its own";
    EXPECT_FALSE(doc.ui().isPending());
    forward = !forward;
  }

  // A zoom of a slice view moves no slice: drawn at the first step and once it pauses.
  settle();
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, axial, 250, Refresh::RenderAxial);
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(axial.getRenderWidget(), &control);
  std::vector<HandClock::Input> inputs;
  for (const qint64 at : spaced(10, 50)) {
    inputs.push_back({at, [&](ulong stamp) {
                        wheelStep(axial, stamp, true, Qt::NoScrollPhase, Qt::ControlModifier);
                      }});
  }
  const int slice = axial.getImageViewer()->getCurrentSlice();
  const double scale = axial.getRenderer()->GetActiveCamera()->GetParallelScale();
  clock.play(inputs);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(axial.getRenderWidget(), &release);
  ASSERT_EQ(axial.getImageViewer()->getCurrentSlice(), slice);
  ASSERT_NE(axial.getRenderer()->GetActiveCamera()->GetParallelScale(), scale);
  EXPECT_THAT(slow.starts, testing::ElementsAre(1000, 1550));
  EXPECT_EQ(slow.scales.back(), axial.getRenderer()->GetActiveCamera()->GetParallelScale());
}

// The event loop runs a timer only once nothing else is ready: a step that the pace lets through at
// once is drawn at the loop's next turn, without one.
TEST_F(RenderBursts, AStepThroughTheSlicesAfterTheViewsRestedIsDrawnAtTheLoopsNextTurn) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, axial, 5, Refresh::RenderAxial);
  clock.play({{1000, [&](ulong stamp) { wheelStep(axial, stamp, true); }}});
  ASSERT_THAT(slow.starts, testing::ElementsAre(1000));
  struct Step {
    const char* name;
    qint64 restMs;
    std::vector<qint64> renders;
  };
  // The first comes 29 ms after the render before ended, the second 3 ms after it: it waits for
  // the end of the frame that the render before began.
  for (const Step& step : {Step{"after a frame's rest", 29, {1000, 1034}},
                           Step{"within the frame", 3, {1000, 1034, 1050}}}) {
    SCOPED_TRACE(step.name);
    clock.pass(step.restMs);
    wheelStep(axial, ulong(clock.now()), true);
    turnWithoutWaiting();
    EXPECT_EQ(slow.starts.size(), step.renders.size() - (step.restMs < RefreshQueue::kFrameMs));
    clock.play({});
    EXPECT_EQ(slow.starts, step.renders);
    EXPECT_EQ(slow.slices.back(), axial.getImageViewer()->getCurrentSlice());
  }
  EXPECT_FALSE(doc.ui().isPending());
}

// With the slices' planes in the 3-D view, a cast of the volume at every step would set the pace of
// the slices: the 3-D view waits until the turn pauses, as it does for a drag of the slice, unless
// the user wants it to follow every move.
TEST_F(RenderBursts, AQuickTurnThroughTheSlicesLeavesTheThreeDViewUntilItPauses) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  doc.runGuiCommand(ShowAxialPlane, kCommandOn);
  ASSERT_TRUE(axial.getPlaneWidget() && axial.getPlaneWidget()->GetEnabled());
  struct Turn {
    const char* name;
    bool follow;
    qint64 axialMs;
    std::vector<qint64> axialRenders, volumeRenders;
  };
  // Ten steps 30 ms apart; the 3-D view renders in 250 ms after the axial view. The steps that
  // come during an axial render wait for it, while the moment when the steps taken before it
  // would have paused has come: the turn goes on all the same.
  const Turn turns[] = {
      {"the 3-D view waits", false, 100, {1000, 1100, 1200, 1300}, {1400}},
      {"the 3-D view waits for slower slices", false, 150, {1000, 1150, 1300}, {1450}},
      {"the 3-D view follows every render", true, 100, {1000, 1350}, {1100, 1450}},
  };
  bool forward = true;
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    doc.runGuiCommand(PerformanceUpdatePlanes, turn.follow ? kCommandOn : kCommandOff);
    settle();
    HandClock clock(doc.ui());
    SlowRenders slowAxial(doc.ui(), clock, axial, turn.axialMs, Refresh::RenderAxial);
    SlowRenders slowVolume(doc.ui(), clock, volume, 250);
    // Where the 3-D view drew the axial plane, at each of its renders.
    std::vector<double> planeHeights;
    const auto planes = QObject::connect(&doc.ui(), &RefreshQueue::due, [&](Refreshes parts) {
      if (parts.testFlag(Refresh::Render3D))
        planeHeights.push_back(axial.getPlaneWidget()->GetPlaneRepresentation()->GetOrigin()[2]);
    });
    std::vector<HandClock::Input> inputs;
    for (const qint64 at : spaced(10, 30)) {
      inputs.push_back({at, [&](ulong stamp) { wheelStep(axial, stamp, forward); }});
    }
    const double height = axial.getSliceCrossing()->point.z();
    clock.play(inputs);
    QObject::disconnect(planes);
    ASSERT_NE(axial.getSliceCrossing()->point.z(), height);
    EXPECT_EQ(slowAxial.starts, turn.axialRenders);
    EXPECT_EQ(slowVolume.starts, turn.volumeRenders);
    ASSERT_FALSE(planeHeights.empty());
    EXPECT_DOUBLE_EQ(planeHeights.back(), axial.getSliceCrossing()->point.z())
        << "the last 3-D picture shows the last slice";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "3-D renders past the queue";
    EXPECT_FALSE(doc.ui().isPending());
    forward = !forward;
  }
}

TEST_F(RenderBursts, AWheelThatTellsTheEndOfItsTurnIsDrawnAFrameAfterTheEnd) {
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, volume, 250);
  std::vector<HandClock::Input> inputs;
  for (const qint64 at : spaced(9, 50)) {
    const Qt::ScrollPhase phase = at == 1000 ? Qt::ScrollBegin : Qt::ScrollUpdate;
    inputs.push_back({at, [&, phase](ulong stamp) { wheelStep(volume, stamp, true, phase); }});
  }
  inputs.push_back({1420, [&](ulong stamp) { wheelStep(volume, stamp, true, Qt::ScrollEnd); }});
  clock.play(inputs);
  // One at the first step, the second a frame after the end, not a pause after it.
  EXPECT_THAT(slow.starts, testing::ElementsAre(1000, 1420 + RefreshQueue::kFrameMs));
  EXPECT_EQ(slow.scales.back(), volume.getRenderer()->GetActiveCamera()->GetParallelScale());
}

TEST_F(RenderBursts, ATurnThatOutrunsASlowRenderIsDrawnAsTheRendersEndAndOnceInFullAfter) {
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, volume, 100);
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const Vec3d up(camera.GetViewUp());
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  // A move every 10 ms for 400 ms, then the release.
  std::vector<HandClock::Input> inputs = {
      {1000, [&](ulong) { mouse(volume, QEvent::MouseButtonPress, from, {}, Qt::LeftButton); }}};
  for (int move = 1; move <= 40; ++move) {
    inputs.push_back({1000 + 10 * move, [&, move](ulong) {
                        mouse(volume, QEvent::MouseMove, from + QPoint(2 * move, move), {},
                              Qt::LeftButton);
                      }});
  }
  inputs.push_back(
      {1410, [&](ulong) { mouse(volume, QEvent::MouseButtonRelease, from + QPoint(80, 40)); }});
  clock.play(inputs);
  ASSERT_GT((Vec3d(camera.GetViewUp()) - up).length(), 1e-3) << "the view turned";
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  // At the first move, then as each render ends, for the moves that came while it lasted; the
  // release comes at the end of the fourth.
  EXPECT_THAT(slow.starts, testing::ElementsAre(1010, 1110, 1210, 1310, 1410));
  EXPECT_THAT(slow.stillRates, testing::ElementsAre(false, false, false, false, true))
      << "only the render after the release is in full";
}

TEST_F(RenderBursts, APanOrASpinDrawsTheMovesThatARenderMissedAsOne) {
  struct Drag {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;
  };
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const QWidget& widget = *volume.getRenderWidget();
  // Right of the middle, so that a move down also turns about it.
  const QPoint from(widget.width() / 2 + 60, widget.height() / 2);
  for (const Drag& drag :
       {Drag{"pan", Qt::MiddleButton, {}}, Drag{"spin", Qt::LeftButton, Qt::ControlModifier}}) {
    SCOPED_TRACE(drag.name);
    settle();
    const Point3d focus(camera.GetFocalPoint());
    const Vec3d up(camera.GetViewUp());
    mouse(volume, QEvent::MouseButtonPress, from, drag.keys, drag.button);
    for (int step = 1; step <= 5; ++step) {
      mouse(volume, QEvent::MouseMove, from + QPoint(0, 8 * step), drag.keys, drag.button);
    }
    EXPECT_GT(distanceBetween(Point3d(camera.GetFocalPoint()), focus) +
                  (Vec3d(camera.GetViewUp()) - up).length(),
              1e-3)
        << "the camera moved";
    EXPECT_EQ(renders, 0) << "while the moves came";
    requests.deliver();
    EXPECT_EQ(requests.threeD, 1) << "for the moves";

    settle();
    mouse(volume, QEvent::MouseButtonRelease, from + QPoint(0, 40), drag.keys, drag.button);
    EXPECT_EQ(renders, 0) << "at the release";
    requests.deliver();
    EXPECT_EQ(requests.threeD, 1) << "after the release";
  }
}

TEST_F(RenderBursts, AZoomBurstOfASliceViewRendersTheViewsItChangesOnceAndLeavesTheThreeDView) {
  for (const bool synchronised : {false, true}) {
    SCOPED_TRACE(synchronised ? "zooms synchronised" : "zooms apart");
    session.options().m_bSynchronizeZooming = synchronised;
    settle();
    const double scale = axial.getRenderer()->GetActiveCamera()->GetParallelScale();
    QWidget& widget = *axial.getRenderWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&widget, &press);
    wheel(axial, 5, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
    ASSERT_NE(axial.getRenderer()->GetActiveCamera()->GetParallelScale(), scale);
    EXPECT_EQ(directRenders(), 0) << "while the steps came";
    requests.deliver();
    EXPECT_EQ(requests.threeD, 0);
    EXPECT_EQ(requests.slices, 1) << "the zoomed view is drawn once for the burst";
    // The other two take its scale only when zooming is synchronised, but either way they draw
    // the zoomed view's field as their line of its plane, which the zoom has changed.
    EXPECT_EQ(sliceRequests(), (std::array{1, 1, 1}));
  }
}

// A slice view's picture changes with its own plane and camera and with the lines of the other
// planes in it: the views that show none of a move are not drawn again.
// Ctrl pressed while the wheel still turns through the slices makes the rest of the turn a zoom,
// which is held until the turn pauses as any zoom is.
TEST_F(RenderBursts, AZoomThatGoesOnFromATurnThroughTheSlicesWaitsForThePause) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, axial, 250, Refresh::RenderAxial);
  std::vector<HandClock::Input> inputs;
  // Five steps through the slices 30 ms apart, then ten of zoom 50 ms apart, with no pause between.
  for (const qint64 at : spaced(5, 30)) {
    inputs.push_back({at, [&](ulong stamp) { wheelStep(axial, stamp, true); }});
  }
  for (const qint64 at : spaced(10, 50)) {
    inputs.push_back({at + 150, [&](ulong stamp) {
                        wheelStep(axial, stamp, true, Qt::NoScrollPhase, Qt::ControlModifier);
                      }});
  }
  const int slice = axial.getImageViewer()->getCurrentSlice();
  clock.play(inputs);
  ASSERT_NE(axial.getImageViewer()->getCurrentSlice(), slice);
  // The turn's first render, then the pause: the zoom's steps that waited behind the first render
  // are not drawn as they come, nor the slices that came with them.
  EXPECT_THAT(slow.starts, testing::ElementsAre(1000, 1700));
  EXPECT_EQ(slow.slices.back(), axial.getImageViewer()->getCurrentSlice());
  EXPECT_EQ(slow.scales.back(), axial.getRenderer()->GetActiveCamera()->GetParallelScale());
  EXPECT_FALSE(doc.ui().isPending());
}

TEST_F(RenderBursts, WheelStepsThroughSlicesRenderOnlyTheViewsThatShowTheMove) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  struct Case {
    const char* name;
    CTarveluneView& scrolled;
    /// A view whose slice lines are hidden, or null.
    CTarveluneView* withoutLines;
    std::array<int, 3> rendered;  // axial, coronal, sagittal
  };
  const Case cases[] = {
      {"axial", axial, nullptr, {1, 1, 1}},
      {"axial, the sagittal view without lines", axial, &sagittal, {1, 1, 0}},
      {"sagittal", sagittal, nullptr, {1, 1, 1}},
      {"sagittal, the axial view without lines", sagittal, &axial, {0, 1, 1}},
      {"sagittal, the coronal view without lines", sagittal, &coronal, {1, 0, 1}},
  };
  // Each case a turn of its own, by the steps' time stamps, a millisecond apart.
  ulong turnBegins = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    if (each.withoutLines) each.withoutLines->setSliceLinesEnabled(false);
    settle();
    const int slice = each.scrolled.getImageViewer()->getCurrentSlice();
    turnBegins += 100'000;
    for (ulong step = 0; step < 10; ++step) {
      wheelStep(each.scrolled, turnBegins + step, false, Qt::NoScrollPhase, Qt::AltModifier);
      turnWithoutWaiting();
    }
    ASSERT_NE(each.scrolled.getImageViewer()->getCurrentSlice(), slice);
    requests.deliver();
    // The steps are drawn as the renders end, each time in the views that show them.
    const std::array<int, 3> counts = sliceRequests();
    const int turns = *std::ranges::max_element(counts);
    ASSERT_GE(turns, 1);
    for (int view = 0; view < 3; ++view) EXPECT_EQ(counts[view], each.rendered[view] * turns);
    EXPECT_EQ(directRenders(), counts[0] + counts[1] + counts[2]) << "renders past the queue";
    if (each.withoutLines) each.withoutLines->setSliceLinesEnabled(true);
  }
}

TEST_F(RenderBursts, MovesOfTheMouseThatChangeASliceViewAreShownTogether) {
  oxaGetObject selection(doc, oxaGetObject::kSlicePoints);
  struct Case {
    const char* name;
    bool greyValue;
    oxaGetObject* picking;
  };
  for (const Case& each :
       {Case{"the grey value", true, nullptr}, Case{"a point selection", false, &selection}}) {
    SCOPED_TRACE(each.name);
    application.greyValue = each.greyValue;
    doc.notes().setActiveSelection(each.picking);
    settle();
    // Clear of the slice lines and the ruler, which answer the mouse themselves.
    for (int step = 0; step < 10; ++step) {
      mouse(axial, QEvent::MouseMove, {60 + 3 * step, 60});
      turnWithoutWaiting();
    }
    EXPECT_EQ(directRenders(), 0) << "while the mouse moved";
    EXPECT_EQ(requests.slices, 0) << "while the mouse moved";
    requests.deliver();
    EXPECT_EQ(sliceRequests(), (std::array{1, 0, 0})) << "after the moves";
  }
  doc.notes().setActiveSelection(nullptr);
  application.greyValue = false;

  // Without either, a move over the slice changes nothing.
  mouse(axial, QEvent::MouseMove, {60, 60});
  settle();
  mouse(axial, QEvent::MouseMove, {70, 60});
  requests.deliver();
  EXPECT_EQ(requests.slices, 0) << "a plain move";
}

TEST_F(RenderBursts, TheSlicesInterpolationAndOpacityKeysRenderTheirViewOnceABurst) {
  const double opacity = axial.getSliceOpacity();
  for (const char key : {'I', 'o', 'o', 'O'}) {
    QKeyEvent press(QEvent::KeyPress, key,
                    key == 'I' || key == 'O' ? Qt::ShiftModifier : Qt::NoModifier,
                    QString(QChar(key)));
    QApplication::sendEvent(axial.getRenderWidget(), &press);
  }
  EXPECT_NEAR(axial.getSliceOpacity(), std::max(opacity - 0.05, 0.05), 1e-9);
  EXPECT_EQ(directRenders(), 0) << "while the keys came";
  requests.deliver();
  EXPECT_EQ(sliceRequests(), (std::array{1, 0, 0}));
}

TEST_F(RenderBursts, AWindowDragALinesHighlightAndACameraPresetWaitForTheQueue) {
  const QPoint middle = pixelOf(axial, crossing().point);
  struct Case {
    const char* name;
    std::function<void()> act;
    int slices;
    int threeD;
  };
  const Case cases[] = {
      {"a drag of the grey window",
       [&] {
         mouse(axial, QEvent::MouseButtonPress, {60, 60}, {}, Qt::RightButton);
         for (int step = 1; step <= 10; ++step) {
           mouse(axial, QEvent::MouseMove, {60 + 4 * step, 60}, {}, Qt::RightButton);
           turnWithoutWaiting();
         }
         mouse(axial, QEvent::MouseButtonRelease, {100, 60}, {}, Qt::RightButton);
       },
       1, 0},
      {"the mouse onto a slice line and off it",
       [&] {
         for (const int x : {-40, -3, 0, 3, 40}) {
           mouse(axial, QEvent::MouseMove, middle + QPoint(x, 120));
           turnWithoutWaiting();
         }
       },
       1, 0},
      {"a camera preset", [&] { doc.runGuiCommand(SetDefaultVolumeViewDirection, 2); }, 0, 1},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    settle();
    each.act();
    EXPECT_EQ(directRenders(), 0) << "while the events came";
    requests.deliver();
    EXPECT_EQ(requests.slices, each.slices);
    EXPECT_EQ(requests.threeD, each.threeD);
  }
}

TEST_F(RenderBursts, AnArchAndItsToothRingsAnswerTheMouseThroughTheQueue) {
  doc.runGuiCommand(Occlusion, kCommandOn);
  axial.centerOnPoint(axialSpline().handle(1));
  axial.renderView(true);
  const QPoint handle = pixelOf(axial, axialSpline().handle(1));
  mouse(axial, QEvent::MouseMove, handle + QPoint(40, 40));
  settle();

  mouse(axial, QEvent::MouseMove, handle);
  EXPECT_EQ(directRenders(), 0) << "the handle lit up under the mouse";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the handle lit up";

  settle();
  mouse(axial, QEvent::MouseButtonPress, handle);
  for (int step = 1; step <= 10; ++step) {
    mouse(axial, QEvent::MouseMove, handle + QPoint(0, step), {}, Qt::LeftButton);
  }
  EXPECT_EQ(directRenders(), 0) << "while the handle was dragged";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the press and the ten moves";

  // The release redraws the arch in every view once, and the views that show it in no other way
  // than the axial view does are not drawn on their own.
  settle();
  mouse(axial, QEvent::MouseButtonRelease, handle + QPoint(0, 10));
  EXPECT_EQ(directRenders(), 0) << "at the release";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "after the release";
  EXPECT_EQ(requests.threeD, 1) << "after the release";

  // The bite plane in the 3-D view hears every release there.
  settle();
  const QPoint middle(volume.getRenderWidget()->width() / 2,
                      volume.getRenderWidget()->height() / 2);
  mouse(volume, QEvent::MouseButtonPress, middle);
  mouse(volume, QEvent::MouseButtonRelease, middle);
  EXPECT_EQ(directRenders(), 0) << "a click in the 3-D view";
  requests.deliver();
  EXPECT_LE(requests.threeD, 1) << "a click in the 3-D view";

  doc.executeCommand(ImplantDentalNotation, kCommandOn);
  oxaDentalNotationWidget& notation = *doc.anatomy().getDentalNotationWidget();
  ASSERT_TRUE(notation.GetEnabled());
  const Point3d ring = notation.centreOf(notation.buttonCount() / 2);
  axial.centerOnPoint(ring);
  axial.renderView(true);
  mouse(axial, QEvent::MouseMove, pixelOf(axial, ring) + QPoint(200, 200));
  settle();
  mouse(axial, QEvent::MouseMove, pixelOf(axial, ring));
  ASSERT_GE(notation.buttonAtCursor(), 0);
  EXPECT_EQ(directRenders(), 0) << "the tooth's ring lit up";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the tooth's ring";
}

TEST_F(RenderBursts, TheMeasuringLineAndTheRulerFollowTheMouseThroughTheQueue) {
  // The slice lines cross in the middle of the view, where the ruler comes; they would take the
  // mouse.
  axial.setSliceLinesEnabled(false);
  const QPoint start = pixelOf(axial, kPhantomCentre);
  axial.setMeasureLineEnabled(true);
  settle();
  mouse(axial, QEvent::MouseButtonPress, start);
  mouse(axial, QEvent::MouseButtonRelease, start);
  for (int step = 1; step <= 5; ++step)
    mouse(axial, QEvent::MouseMove, start + QPoint(8 * step, 0));
  EXPECT_EQ(directRenders(), 0) << "the measuring line's first end and its moving end";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the measuring line";
  EXPECT_EQ(requests.threeD, 0) << "for the measuring line";
  mouse(axial, QEvent::MouseButtonPress, start + QPoint(40, 0));
  mouse(axial, QEvent::MouseButtonRelease, start + QPoint(40, 0));
  axial.setMeasureLineEnabled(false);

  // The ruler takes its place at its first render.
  axial.setGridEnabled(true);
  settle();
  const Point3d origin = axial.getGrid()->getOrigin();
  const QPoint hole = pixelOf(axial, origin);
  mouse(axial, QEvent::MouseMove, hole + QPoint(-30, -30), {}, Qt::NoButton);
  settle();
  mouse(axial, QEvent::MouseMove, hole, {}, Qt::NoButton);
  mouse(axial, QEvent::MouseButtonPress, hole);
  for (int step = 1; step <= 5; ++step) {
    mouse(axial, QEvent::MouseMove, hole + QPoint(4 * step, 0), {}, Qt::LeftButton);
  }
  mouse(axial, QEvent::MouseButtonRelease, hole + QPoint(20, 0));
  EXPECT_GT(distanceBetween(axial.getGrid()->getOrigin(), origin), 1) << "it moved";
  EXPECT_EQ(directRenders(), 0) << "the ruler lit up, dragged and let go";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the ruler";
  EXPECT_EQ(requests.threeD, 0) << "for the ruler";
}

TEST_F(RenderBursts, TheLightsAndABackspaceOverTheThreeDViewRenderOnlyWhatChanged) {
  volume.toggleLights();
  volume.toggleLights();
  EXPECT_EQ(renders, 0) << "past the queue";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1);
  EXPECT_EQ(requests.slices, 0);

  // No point has been picked on the volume: nothing is taken back, nothing changes.
  settle();
  volume.handleBackspaceKey();
  requests.deliver();
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(requests.threeD, 0);
}

}  // namespace
}  // namespace test
