#include <vtkActor.h>
#include <vtkActor2DCollection.h>
#include <vtkCylinderSource.h>
#include <vtkOpenGLFramebufferObject.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLState.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkScalarBarActor.h>
#include <vtkScalarsToColors.h>
#include <vtkTextActor.h>
#include <vtk_glew.h>

#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <thread>

#include "controls/picture_button.h"
#include "controls/volume_buttons_bar.h"
#include "tests/support/event_waits.h"
#include "tests/support/ramp_context.h"
#include "tests/support/test_files.h"
#include "tests/views/four_views.h"
#include "views/implant_view.h"
#include "views/overlays/distance_legend.h"
#include "views/overlays/grey_value_tooltip.h"
#include "views/panels/logo_panel.h"

namespace {

using Frames = test::FourViews;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Key;

constexpr char kCaptureMark[] = "RenderCtrl/SetOffScreenRendering";

TEST_F(Frames, ButtonsSendTheirCommands) {
  using enum oxaGuiCommand;
  coronal.setMaximized(true);
  for (ViewFrame* frame : std::initializer_list<ViewFrame*>{&volume, &coronal, &axial, &sagittal}) {
    frame->findChild<QToolButton*>("minMaxButton")->click();
  }
  volume.getButtonsBar()->reduceBoneLevelButton()->click();
  volume.getButtonsBar()->autoClippingButton()->click();
  volume.getButtonsBar()->defaultViewActivated(5);
  using Sent = std::pair<oxaGuiCommand, int>;
  EXPECT_THAT(host.commands, ElementsAre(Sent(MaximizeVolumeView, 2), Sent(MaximizeBlueSlice, 0),
                                         Sent(MaximizeGreenSlice, 2), Sent(MaximizeRedSlice, 2),
                                         Sent(VRBoneLevel, 750), Sent(VRAutoClipping, -1),
                                         Sent(SetDefaultVolumeViewDirection, 6)));
}

TEST_F(Frames, ThePanoramaButtonFollowsTheCase) {
  const std::pair<ViewedCase, bool> cases[] = {
      {{.hasVolume = true, .openMode = 0}, true},
      {{.hasVolume = true, .hasDummyVolume = true, .openMode = 0}, false},
      {{.openMode = 1}, true},
      {{.hasVolume = true, .processType = 5}, false},
      {{.hasVolume = true, .activeCommand = oxaGuiCommand::Occlusion}, false}};
  for (const auto& [viewed, shown] : cases) {
    host.viewed = viewed;
    coronal.updatePanoramaButton(true);
    EXPECT_EQ(!coronal.findChild<vtkButton*>()->isHidden(), shown);
  }
}

TEST_F(Frames, NothingIsRenderedFromAnotherThread) {
  std::thread([&] { EXPECT_FALSE(axial.renderView()); }).join();
}

TEST_F(Frames, ATooltipIsTakenDownOnlyByItsOwnText) {
  const int width = axial.getRenderWindow()->GetSize()[0];
  axial.showTooltip(1, true, "Depth", width - 24, 50, 12.3);
  EXPECT_FALSE(axial.showTooltip(1, false, "Other"));
  EXPECT_THAT(textsIn(axial), ElementsAre(testing::Pair("Depth 12.30", testing::Lt(width - 60))))
      << "kept inside the view";
  EXPECT_TRUE(axial.showTooltip(1, false, "Depth"));
  EXPECT_THAT(textsIn(axial), IsEmpty());

  host.options.showToolTips = false;
  axial.showTooltip(1, true, "Depth", 10, 10);
  EXPECT_THAT(textsIn(axial), IsEmpty());
  axial.showTooltip(1, true, {}, 10, 10, 12.3);
  EXPECT_THAT(textsIn(axial), ElementsAre(Key("12.30")));
}

// Dragged, an implant's distance stood at the mouse, over the implant that the mouse holds and
// its ring: a drag's hint stands beside what it tells of, on its right at the mouse's height, or on
// its left where the view ends.
TEST_F(Frames, AHintBesideWhatItTellsOfLeavesThatClear) {
  const int* size = axial.getRenderer()->GetSize();
  const double width = size[0], height = size[1];
  const auto box = [](double left, double bottom, double right, double top) {
    DisplayBox made;
    made.include({left, bottom});
    made.include({right, top});
    return made;
  };
  const struct {
    const char* name;
    DisplayBox clear;
    bool onTheRight;
  } cases[] = {{"in the middle", box(0.4 * width, 0.3 * height, 0.5 * width, 0.6 * height), true},
               {"at the view's right end",
                box(width - 90, 0.4 * height, width - 10, 0.4 * height + 100), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int x = static_cast<int>(c.clear.centre()[0]), y = static_cast<int>(c.clear.centre()[1]);
    axial.showTooltipBeside(2, "Distance:", x, y, c.clear, 0.72);
    ASSERT_THAT(textsIn(axial), ElementsAre(Key("Distance: 0.72")));
    vtkTextActor* label = shownLabelIn(axial);
    ASSERT_TRUE(label);
    double extent[2] = {};
    label->GetSize(axial.getRenderer(), extent);
    const int* at = label->GetPositionCoordinate()->GetComputedDisplayValue(axial.getRenderer());
    if (c.onTheRight) {
      EXPECT_GT(at[0], c.clear.max[0]);
    } else {
      EXPECT_LT(at[0] + extent[0], c.clear.min[0]);
    }
    EXPECT_GE(at[0], 0);
    EXPECT_LE(at[0] + extent[0], width);
    EXPECT_NEAR(at[1] + extent[1] / 2, y, 1);
    EXPECT_TRUE(axial.showTooltip(2, false, "Distance:"));
  }
}

// The nerve's insert hint stood with its corner on the mouse, over the canal and the marker that
// the click had just set there; so did every hint at the mouse. A hint leaves the point under the
// mouse and a marker's width round it clear, below the pointer or, where the view ends, above it,
// and stays inside the view.
TEST_F(Frames, AHintAtTheMouseLeavesThePointUnderItClear) {
  const int* size = axial.getRenderer()->GetSize();
  const int width = size[0], height = size[1];
  constexpr int kMarker = 10;
  const QPoint places[] = {{width / 2, height / 2},
                           {width / 3, 8},
                           {width / 3, height - 8},
                           {width - 12, height / 2},
                           {6, height / 2}};
  for (const QPoint& mouse : places) {
    SCOPED_TRACE(testing::Message() << mouse.x() << ", " << mouse.y());
    axial.showTooltip(7, true, "Click to insert new nerve marker point", mouse.x(), mouse.y());
    vtkTextActor* label = shownLabelIn(axial);
    ASSERT_TRUE(label);
    double extent[2] = {};
    label->GetSize(axial.getRenderer(), extent);
    const int* at = label->GetPositionCoordinate()->GetComputedDisplayValue(axial.getRenderer());
    const bool clearInX = at[0] > mouse.x() + kMarker || at[0] + extent[0] < mouse.x() - kMarker;
    const bool clearInY = at[1] > mouse.y() + kMarker || at[1] + extent[1] < mouse.y() - kMarker;
    EXPECT_TRUE(clearInX || clearInY) << "the hint at " << at[0] << ", " << at[1] << " covers it";
    EXPECT_GE(at[0], 0);
    EXPECT_GE(at[1], 0);
    EXPECT_LE(at[0] + extent[0], width);
    EXPECT_LE(at[1] + extent[1], height);
    EXPECT_TRUE(axial.showTooltip(7, false, "Click to insert new nerve marker point"));
  }
}

// The hint of a tooth ring near the axial view's lower right corner stood under its spline and
// lock buttons, which hid the tooth's number. A hint at the mouse keeps clear of every button and
// panel that the frame lays over the picture, wherever the mouse stands beside one.
TEST_F(Frames, AHintAtTheMouseStandsClearOfTheButtonsAndPanelsOverThePicture) {
  host.viewed = {.hasVolume = true, .openMode = 1};
  coronal.updatePanoramaButton(true);
  axial.updateSplineButtons(true);
  const std::initializer_list<ViewFrame*> frames{&coronal, &axial, &sagittal};
  for (ViewFrame* frame : frames) frame->showMeasurePanel(true);
  // As the window is made, and so low that a panel fills half of a view: there a ring's hint keeps
  // clear, and in a band lower than a drag's hint is high, that stands where it can.
  const QSize asMade = window.size();
  for (const QSize size : {asMade, QSize(asMade.width(), 260)}) {
    ASSERT_TRUE(test::resizeShown(window, size));
    for (ViewFrame* frame : frames) {
      QWidget* picture = frame->getRenderWidget();
      const double ratio = picture->devicePixelRatioF();
      std::vector<QRect> over;
      for (QWidget* shown : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (shown != picture && !shown->isHidden()) over.push_back(shown->geometry());
      }
      ASSERT_GE(over.size(), 2u) << frame->objectName().toStdString();
      // Above, below and on the left of each, where a hint below the pointer or above it, or one
      // kept inside the view, would reach it.
      std::vector<QPoint> mice;
      for (const QRect& beside : over) {
        for (const int x : {beside.left() + 2, beside.center().x(), beside.right() - 2}) {
          for (const int y : {beside.top() - 12, beside.top() - 30, beside.bottom() + 12})
            mice.emplace_back(x, y);
        }
        for (const int x : {beside.left() - 12, beside.left() - 100})
          mice.emplace_back(x, beside.center().y());
      }
      for (const QPoint& mouse : mice) {
        const QPoint inPicture = mouse - picture->pos();
        if (!picture->rect().adjusted(1, 1, -1, -1).contains(inPicture) ||
            std::ranges::any_of(over, [&](const QRect& other) { return other.contains(mouse); }))
          continue;
        SCOPED_TRACE(testing::Message()
                     << frame->objectName().toStdString() << " " << size.width() << " x "
                     << size.height() << ", the mouse at " << mouse.x() << ", " << mouse.y());
        const int x = qRound(inPicture.x() * ratio);
        const int y = qRound((picture->height() - inPicture.y()) * ratio);
        // A ring's hint at the mouse, and a drag's beside what is dragged.
        DisplayBox dragged;
        dragged.include({x - 8.0, y - 8.0});
        dragged.include({x + 8.0, y + 8.0});
        for (const bool beside : {false, true}) {
          if (beside && size != asMade) continue;
          if (beside) {
            frame->showTooltipBeside(2, "Distance:", x, y, dragged, 0.72);
          } else {
            frame->showTooltip(6, true, "Insert implant 46", x, y);
          }
          vtkTextActor* label = shownLabelIn(*frame);
          ASSERT_TRUE(label);
          double extent[2] = {};
          label->GetSize(frame->getRenderer(), extent);
          const int* at =
              label->GetPositionCoordinate()->GetComputedDisplayValue(frame->getRenderer());
          const QRect drawn = QRectF(at[0] / ratio, picture->height() - (at[1] + extent[1]) / ratio,
                                     extent[0] / ratio, extent[1] / ratio)
                                  .toAlignedRect()
                                  .translated(picture->pos())
                                  .adjusted(1, 1, -1, -1);
          for (const QRect& other : over) {
            EXPECT_FALSE(drawn.intersects(other))
                << (beside ? "beside" : "at the mouse") << ", the hint at " << drawn.x() << ", "
                << drawn.y() << ", " << drawn.width() << " x " << drawn.height() << " lies under "
                << other.x() << ", " << other.y() << ", " << other.width() << " x "
                << other.height();
          }
          EXPECT_TRUE(frame->showTooltip(beside ? 2 : 6, false,
                                         beside ? "Distance:" : "Insert implant 46"));
        }
      }
    }
  }
}

// A tooth button or a spline point takes the click where it lies over the model scan: its hint,
// not the scan's name, says what the click does, whichever of the two answered the move first.
TEST_F(Frames, TheHintOfWhatTakesTheClickOutranksTheNameBeneath) {
  axial.showTooltip(6, true, "Insert implant 26", 40, 40);
  axial.showTooltip(2, true, "Model (locked)", 40, 40);
  EXPECT_THAT(textsIn(axial), ElementsAre(Key("Insert implant 26")));
  EXPECT_FALSE(axial.showTooltip(2, false, "Model (locked)"));
  EXPECT_THAT(textsIn(axial), ElementsAre(Key("Insert implant 26")));

  axial.showTooltip(2, true, "Model (locked)", 42, 40);
  axial.showTooltip(6, true, "Insert implant 26", 42, 40);
  EXPECT_THAT(textsIn(axial), ElementsAre(Key("Insert implant 26")));

  EXPECT_TRUE(axial.showTooltip(6, false, "Insert implant 26"));
  axial.showTooltip(2, true, "Model (locked)", 60, 40);
  EXPECT_THAT(textsIn(axial), ElementsAre(Key("Model (locked)"))) << "beside the buttons";
}

TEST_F(Frames, TheGreyValueIsThatUnderTheMouse) {
  loadBead({});
  zarn::ShowGreyValToolTipOnMouseHover hover(std::make_shared<test::RampContext>(),
                                             *axial.getRenderer(),
                                             *axial.getImageViewer()->GetImagePlaneWidget());
  for (const double x : {-12.0, 48.0}) {
    const Point3d pixel = worldToDisplay(*axial.getRenderer(), {x, 0, 0});
    hover.onMouseHover(pixel.x(), pixel.y());
    if (x < 0) {
      EXPECT_THAT(textsIn(axial), ElementsAre(Key("-12")));
    }
  }
  EXPECT_THAT(textsIn(axial), IsEmpty()) << "beside the volume";
}

// A pointer between two of the widget's pixels, as a screen of twice the density puts it, is read
// at the device pixel it is over, by a move and by a turn of the wheel, where the next move starts
// from; on any screen, a position in whole pixels as it always was.
TEST_F(Frames, TheViewsReadTheMouseAtTheDevicePixelItIsOver) {
  CTLQVTKWidget& widget = *axial.getRenderWidget();
  vtkRenderWindowInteractor& interactor = *axial.getRenderWindow()->GetInteractor();
  const double ratio = widget.devicePixelRatioF();
  const int height = axial.getRenderWindow()->GetSize()[1];
  const auto move = [&](const QPointF& at) {
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(QPoint()) + at, Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
  };
  const auto turnTheWheel = [&](const QPointF& at) {
    QWheelEvent event(at, widget.mapToGlobal(QPoint()) + at, QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
  };
  for (const auto& event : {std::function<void(const QPointF&)>(move), {turnTheWheel}}) {
    for (const QPointF at : {QPointF(10.5, 20.5), QPointF(10, 20), QPointF(30.75, 5.25)}) {
      move({3, 3});
      event(at);
      const int x = static_cast<int>(std::floor(at.x() * ratio + 1e-5));
      const int y = static_cast<int>(std::floor(at.y() * ratio + 1e-5));
      EXPECT_THAT(
          std::vector<int>(interactor.GetEventPosition(), interactor.GetEventPosition() + 2),
          ElementsAre(x, height - 1 - y))
          << at.x() << ", " << at.y();
    }
  }
}

// The window as low as it goes, each view still high enough for its buttons: on a dense screen
// too its picture is lower than the ticks need.
TEST_F(Frames, TheMousePadHasNoTicksInALowView) {
  host.options.showMousePad = true;
  const double ratio = axial.getRenderWidget()->devicePixelRatioF();
  ASSERT_TRUE(test::resizeShown(window, {400, window.minimumHeight()}));
  axial.updateOverlayLayout();
  const QImage picture = axial.getRenderWidget()->capture();
  ASSERT_LT(picture.height(), 90);
  for (int y = 0; y < picture.height(); ++y)
    EXPECT_EQ(qRed(picture.pixel(picture.width() - 9, y)), 0);
  // The band is 70 pixels of the widget wide, and positions are those of the device.
  const int band = qRound(70 * ratio);
  EXPECT_TRUE(axial.isNearRightEdge(picture.width() - band + 1, 5));
  EXPECT_FALSE(axial.isNearRightEdge(picture.width() - band, 5));
}

// A view that takes another size while hidden, as the window's views do while it is built, gets
// it only as it is shown; its buttons bar placed meanwhile for that size, the 3-D view took the
// room between the bar and the corner button, still where it was, for the least height that its
// buttons need, and the window grew to it, taller than the screen.
TEST_F(Frames, AViewResizedWhileHiddenNeedsOnlyTheHeightOfItsButtons) {
  const int least = volume.minimumHeight();
  volume.hide();
  volume.resize(volume.width(), 3 * volume.height());
  volume.showButtonsBar();
  EXPECT_EQ(volume.minimumHeight(), least);
}

// Across a low 3-D view the bar hid most of the picture, as on a small dense screen. There it folds
// to its arrow, which opens it whole beside the corner button, the view wide enough for that.
TEST_F(Frames, ALowThreeDViewFoldsItsButtonsToAnArrowThatOpensThem) {
  QWidget& bar = *volume.getButtonsBar();
  const auto shownButtons = [&] {
    int shown = 0;
    for (const QWidget* item : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      shown += item->isVisibleTo(&bar);
    return shown;
  };
  ASSERT_TRUE(test::resizeShown(window, {860, window.minimumHeight()}));
  ASSERT_LT(volume.height(), 4 * bar.height());
  auto* fold = bar.findChild<QToolButton*>("foldButtonsButton");
  ASSERT_TRUE(fold && fold->isVisible());
  EXPECT_EQ(shownButtons(), 1);
  EXPECT_LT(bar.width(), 2 * bar.height());
  const QRect corner = volume.findChild<QToolButton*>("minMaxButton")->geometry();
  const QSize least = volume.minimumSize();
  for (const int width : {volume.width(), least.width()}) {
    SCOPED_TRACE(width);
    volume.resize(width, volume.height());
    const QPoint arrow = fold->mapTo(&volume, QPoint());
    fold->click();
    EXPECT_EQ(shownButtons(), 7);
    EXPECT_EQ(fold->mapTo(&volume, QPoint()), arrow) << "the arrow moved from under the mouse";
    EXPECT_EQ(volume.minimumSize(), least);
    EXPECT_TRUE(volume.rect().contains(bar.geometry()));
    EXPECT_GT(bar.x(), corner.right());
    fold->click();
    EXPECT_EQ(shownButtons(), 1);
  }

  ASSERT_TRUE(test::resizeShown(window, {860, 660}));
  EXPECT_FALSE(fold->isVisibleTo(&bar));
  EXPECT_EQ(shownButtons(), 6);
}

TEST_F(Frames, ANarrowViewKeepsItsLeftHalfFromTheMousePad) {
  // A band wider than the whole view: a press in its middle, where an object is, is not the band's.
  host.options.edgeMargin = 2 * axial.getRenderWidget()->width();
  const int width = axial.getRenderWindow()->GetSize()[0];
  EXPECT_FALSE(axial.isNearRightEdge(width / 2, 5));
  EXPECT_TRUE(axial.isNearRightEdge(width - 2, 5));
}

TEST_F(Frames, TheLegendLeavesItsMeshAloneAndRefusesTooFewDistances) {
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->Update();
  vtkPolyData* mesh = cylinder->GetOutput();
  DistanceLegendData data{0, 1, std::vector(mesh->GetNumberOfPoints(), 0.0)};
  ASSERT_TRUE(updateDistanceColorLegend(volume, mesh, data));
  volume.resetCamera(true);
  const QImage picture = volume.getRenderWidget()->capture();
  EXPECT_EQ(picture.pixelColor(picture.rect().center()).hue(), 0);
  EXPECT_EQ(mesh->GetPointData()->GetScalars(), nullptr);

  data.distances.pop_back();
  EXPECT_FALSE(updateDistanceColorLegend(volume, mesh, data));
  EXPECT_EQ(volume.getRenderer()->GetActors()->GetNumberOfItems(), 0);
}

// The scale's labels as its format writes them at its five marks.
std::vector<std::string> scaleLabels(CTarveluneView& view) {
  vtkActor2DCollection* props = view.getRenderer()->GetActors2D();
  props->InitTraversal();
  vtkScalarBarActor* bar = nullptr;
  while (vtkActor2D* prop = props->GetNextActor2D()) {
    if ((bar = vtkScalarBarActor::SafeDownCast(prop))) break;
  }
  if (!bar) return {};
  const double* range = bar->GetLookupTable()->GetRange();
  std::vector<std::string> labels;
  for (int i = 0; i < bar->GetNumberOfLabels(); ++i) {
    char text[64];
    const double value = range[0] + i * (range[1] - range[0]) / (bar->GetNumberOfLabels() - 1);
    std::snprintf(text, sizeof text, bar->GetLabelFormat(), value);
    labels.emplace_back(text);
  }
  return labels;
}

TEST_F(Frames, EveryLabelOfTheScaleHasTheDecimalsItsStepNeeds) {
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->Update();
  vtkPolyData* mesh = cylinder->GetOutput();
  const struct {
    double low, high;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 1, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
      {-0.5, 0.5, {"-0.50", "-0.25", "0.00", "0.25", "0.50"}},
      {0, 10, {"0.0", "2.5", "5.0", "7.5", "10.0"}},
      {0, 40, {"0", "10", "20", "30", "40"}},
      {0, 0.1, {"0.000", "0.025", "0.050", "0.075", "0.100"}},
      {2, 2, {"2.00", "2.00", "2.00", "2.00", "2.00"}},
  };
  for (const auto& [low, high, labels] : cases) {
    DistanceLegendData data{low, high, std::vector(mesh->GetNumberOfPoints(), low)};
    ASSERT_TRUE(updateDistanceColorLegend(volume, mesh, data));
    EXPECT_EQ(scaleLabels(volume), labels) << low << " to " << high;
  }
}

TEST_F(Frames, AHiddenViewIsSavedAsItIsNow) {
  const test::ScratchFolder folder;
  const auto path = [&](const char* name) { return QString((folder / name).c_str()); };
  QSettings().remove(kCaptureMark);
  volume.hide();
  volume.resize(612, 412);
  volume.getRenderer()->SetBackground(1, 0, 0);

  ASSERT_TRUE(volume.saveImage(path("thumb.JPG"), 300));
  const QImage thumbnail(path("thumb.JPG"));
  EXPECT_EQ(thumbnail.width(), 300);
  EXPECT_GT(qRed(thumbnail.pixel(9, 9)), 240);
  EXPECT_FALSE(volume.saveImage(path("view.bmp")));
  EXPECT_FALSE(volume.saveImage(path("missing/view.png")));
  EXPECT_EQ(QSettings().value(kCaptureMark).toString(), "1");
}

// Where the window system blends windows, a clear pixel in a view lets the desktop show through
// it: the 3-D view with a translucent mesh over a cut-away one, peeled in layers, and the slice
// views with their overlays, as they are painted on the screen.
TEST_F(Frames, EveryPixelThatAViewShowsIsOpaque) {
  loadBead({0, 0, 0});
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetRadius(20);
  cylinder->SetHeight(30);
  for (const double opacity : {1.0, 0.4}) {
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(cylinder->GetOutputPort());
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    actor->GetProperty()->SetOpacity(opacity);
    actor->SetScale(opacity);
    volume.getRenderer()->AddActor(actor);
  }
  volume.resetCamera(false);
  for (CTarveluneView* view :
       std::initializer_list<CTarveluneView*>{&volume, &axial, &coronal, &sagittal}) {
    SCOPED_TRACE(view->getRenderWindow()->GetSize()[0]);
    view->renderView(true);
    const QImage shown = view->getRenderWidget()->grabFramebuffer();
    ASSERT_FALSE(shown.isNull());
    int clear = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) clear += qAlpha(shown.pixel(x, y)) != 255;
    }
    EXPECT_EQ(clear, 0) << "pixels of " << shown.width() << " x " << shown.height();
  }
  EXPECT_TRUE(volume.getRenderer()->GetLastRenderingUsedDepthPeeling());
}

// A render is copied into the window's display buffer without its depths, which nothing reads
// there: the paint shows what each render drew, a mesh shown, hidden and shown again.
TEST_F(Frames, APaintShowsTheRenderThatLeftItsDepthsOut) {
  loadBead({0, 0, 0});
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetRadius(20);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(cylinder->GetOutputPort());
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  volume.getRenderer()->AddActor(actor);
  volume.resetCamera(false);
  CTLQVTKWidget& widget = *volume.getRenderWidget();
  std::vector<QImage> shown;
  for (const bool visible : {true, false, true}) {
    actor->SetVisibility(visible);
    volume.renderView(true);
    shown.push_back(widget.grabFramebuffer());
  }
  EXPECT_NE(shown[1], shown[0]);
  EXPECT_EQ(shown[2], shown[0]);

  auto& window = *vtkOpenGLRenderWindow::SafeDownCast(volume.getRenderWindow());
  window.MakeCurrent();
  window.GetState()->PushReadFramebufferBinding();
  window.GetDisplayFramebuffer()->Bind(GL_READ_FRAMEBUFFER);
  GLint depths = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depths);
  window.GetState()->PopReadFramebufferBinding();
  EXPECT_EQ(depths, GL_NONE);
}

TEST(ImplantPicture, HasItsSizeAndColourOnAndOffTheScreen) {
  const test::ScratchFolder folder;
  const QString path = (folder / "implant.png").c_str();
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->Update();
  for (const char* mark : {"", "2"}) {
    QSettings().setValue(kCaptureMark, mark);
    CViewImplant view;
    view.setImplant(cylinder->GetOutput(), Qt::green, 360, 480);
    ASSERT_TRUE(view.renderToImage(path));
    EXPECT_EQ(QImage(path).size(), QSize(360, 480)) << "in pixels of the picture, not the screen";
    QSettings().setValue(kCaptureMark, mark);
    ASSERT_TRUE(view.renderToImage(path, 180));
    const QImage picture(path);
    EXPECT_EQ(picture.size(), QSize(135, 180));
    EXPECT_EQ(picture.pixelColor(67, 90).hue(), 120);
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(100, 149, 237));
    EXPECT_EQ(QSettings().value(kCaptureMark).toBool(), *mark == 0);
  }
}

TEST(LogoPanel, TheLogoTakesTheLargestSizeOfItsOwnProportionsThatFits) {
  const struct {
    QSize logo, shown;
  } cases[] = {{{400, 30}, {200, 15}}, {{100, 60}, {50, 30}}, {{20, 3}, {200, 30}}, {{}, {}}};
  for (const auto& [logo, shown] : cases) {
    SCOPED_TRACE(logo.width());
    QPixmap picture(logo);
    if (!logo.isEmpty()) picture.fill(Qt::blue);
    DlgLogo panel(picture, nullptr);
    const QIcon icon = panel.findChild<QPushButton*>("pushButton_Logo")->icon();
    EXPECT_EQ(icon.isNull() ? QSize() : icon.availableSizes().value(0), shown);
  }
}

}  // namespace
