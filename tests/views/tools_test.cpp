#include <vtkCommand.h>
#include <vtkLineSource.h>
#include <vtkRenderWindowInteractor.h>

#include <QLineEdit>

#include "controls/click_label.h"
#include "tests/views/four_views.h"
#include "views/panels/measure_panel.h"
#include "widgets/measuring/ruler.h"

namespace {

using test::IsNear;

struct FakeObjectWidget : ObjectAttachment {
  oxaPolyData* shownObject() const override { return nullptr; }
  vtkPolyData* sliceContour() override { return line->Update(), line->GetOutput(); }
  std::optional<Point3d> pickSlice() override { return Point3d(); }
  bool isActiveAndHovered() override { return false; }
  bool isDragging() const override { return false; }
  void activateByClick() override { ++activations; }
  void claimPress() {
    if (view()) view()->addHitCandidate(*this, distance);
  }

  vtkNew<vtkLineSource> line;
  double distance = 0;
  int activations = 0;
};

class Tools : public test::FourViews {
 protected:
  Tools() { loadBead({}); }

  QString shownLength() { return axial.findChild<QLineEdit*>("lineEdit_Value")->text(); }
  void setPixelsPerMillimetre(double pixels) {
    axial.setParallelScale(axial.getRenderWidget()->height() / pixels / 2, true);
  }
};

TEST_F(Tools, FiftyMillimetresReadFiftyAtAnyZoom) {
  for (const int pixels : {1, 2, 5}) {
    setPixelsPerMillimetre(pixels);
    axial.setMeasureLineEnabled(true);
    const QPoint start(60, 80);
    click(axial, start);
    EXPECT_TRUE(axial.isWidgetActive());
    click(axial, start + pixels * QPoint(30, 40));
    EXPECT_FALSE(axial.isWidgetActive());
    EXPECT_EQ(shownLength(), "50.00") << pixels;

    setPixelsPerMillimetre(7.3);
    axial.setSliceNumber(100 * pixels);
    EXPECT_EQ(shownLength(), "50.00") << pixels;
    axial.setMeasureLineEnabled(false);
  }
}

TEST_F(Tools, AnEndCanBeDraggedAndSnapsToAContour) {
  setPixelsPerMillimetre(4);
  axial.setMeasureLineEnabled(true);
  const QPoint origin = pixelOf(axial, {0, 0, 0});
  click(axial, origin);
  click(axial, origin + QPoint(40, 0));
  drag(axial, origin + QPoint(40, 0), origin + QPoint(80, 0));
  EXPECT_EQ(shownLength(), "20.00");
  EXPECT_EQ(pixelOf(axial, {0, 0, 0}), origin) << "the view must not pan";

  FakeObjectWidget wall;
  wall.line->SetPoint1(30, -50, 0);
  wall.line->SetPoint2(30, 50, 0);
  wall.attachView(&axial);
  host.options.snapToContours = true;
  drag(axial, origin + QPoint(80, 0), origin + QPoint(110, 0));
  EXPECT_NEAR(shownLength().toDouble(), 30, 0.13);
}

TEST_F(Tools, TheMeasuringPanelMakesRoomAndEndsMeasuring) {
  axial.setMeasureLineEnabled(true);
  auto* panel = axial.findChild<DlgMeasure*>();
  QWidget windowLevel;
  windowLevel.resize(10, 40);
  axial.adoptTopPanel(windowLevel);
  windowLevel.show();
  EXPECT_EQ(panel->geometry(), QRect(6, 46, axial.width() - 12, 57));
  coronal.adoptTopPanel(windowLevel);
  EXPECT_EQ(panel->y(), 6);

  QTest::mouseClick(panel->findChild<ClickLabel*>(), Qt::LeftButton);
  EXPECT_THAT(host.commands,
              testing::ElementsAre(std::pair(oxaGuiCommand::MeasureLineEnable, kCommandOff)));
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(Tools, TheRulerIsTrueToScaleAfterAZoom) {
  axial.getImageViewer()->SetColorLevel(5000);
  axial.setGridEnabled(true);
  for (const int pixels : {2, 3}) {
    setPixelsPerMillimetre(pixels);
    const QImage picture = axial.getRenderWidget()->capture();
    QRect drawn;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, y) == qRgb(255, 255, 128) ||
            picture.pixel(x, y) == qRgb(255, 255, 127))
          drawn |= QRect(x, y, 1, 1);
      }
    }
    // The picture has the pixels of the device.
    const double ratio = axial.getRenderWidget()->devicePixelRatioF();
    EXPECT_NEAR(drawn.width(), 50 * pixels * ratio, 1);
    EXPECT_NEAR(drawn.height(), 50 * pixels * ratio, 1);
  }
}

TEST_F(Tools, TheRulerMovesByItsHoleAndTurnsByItsRing) {
  setPixelsPerMillimetre(4);
  axial.setGridEnabled(true);
  const oxaWidgetGrid& ruler = *axial.getGrid();
  const Point3d start = ruler.getOrigin();
  const QPoint hole = pixelOf(axial, start);
  send(axial, QEvent::MouseMove, hole);
  EXPECT_TRUE(textsIn(axial).contains("Move ruler"));
  drag(axial, hole, hole + QPoint(20, 8));
  EXPECT_THAT(ruler.getOrigin(), IsNear(start + Vec3d(5, 2, 0), 1e-6));

  const QPoint ring = hole + QPoint(20 + 42, 8);
  drag(axial, ring, ring - QPoint(0, 30));
  const QSize size = axial.getRenderWidget()->size();
  const double angle = 2 * std::numbers::pi * 30 / std::hypot(size.width(), size.height());
  EXPECT_THAT(ruler.getUAxis(), IsNear({std::cos(angle), -std::sin(angle), 0}, 1e-6));

  coronal.setGridEnabled(true);
  coronal.setPanoramaMode(true);
  EXPECT_EQ(coronal.getGrid(), nullptr);
}

TEST_F(Tools, AClickActivatesTheNearestOfTheObjectsItHitsAndOnlyThen) {
  FakeObjectWidget widgets[3];
  widgets[0].distance = 2;
  widgets[1].distance = 0.5;
  widgets[2].distance = 0.5;
  for (FakeObjectWidget& widget : widgets) {
    widget.attachView(&axial);
    axial.getInteractor()->AddObserver(vtkCommand::LeftButtonPressEvent, &widget,
                                       &FakeObjectWidget::claimPress, 1);
  }
  click(axial, {50, 50});
  EXPECT_EQ(widgets[1].activations, 1);
  widgets[1].attachView(nullptr);
  widgets[2].attachView(nullptr);
  click(axial, {50, 50});
  EXPECT_EQ(widgets[0].activations, 1);
  widgets[0].attachView(nullptr);
  click(axial, {50, 50});
  EXPECT_EQ(widgets[0].activations + widgets[1].activations + widgets[2].activations, 2);
}

}  // namespace
