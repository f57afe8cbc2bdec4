/*
 * Drives the on-screen measuring tools the way a user does, by synthetic clicks, drags and hovers
 * on slice views, and checks what they then show. The expected values follow from a known zoom: a
 * test sets the pixels per millimetre, so a pixel offset translates into a length that the value
 * field or the ruler must give. The first fixture covers the measure line, its panel, the ruler
 * and the choice between objects under a click. The second finds two beads in the rendered picture
 * and measures between them, so rendering, picking and the length readout have to agree in
 * straight, tilted and arch-based slices.
 */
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
  // Runs as an observer of the button press. The observer stays registered after the widget is
  // detached, so the check of the view is what keeps a detached widget out of the contest.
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
    // The parallel scale is half the visible height in world units: a widget 400 pixels high at 4
    // pixels per millimetre shows 100 mm and needs a scale of 50.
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
    // The offset is a 3-4-5 triangle: (30, 40) is 50 long, and multiplying by the pixels per
    // millimetre keeps it at 50 mm at every zoom.
    click(axial, start + pixels * QPoint(30, 40));
    EXPECT_FALSE(axial.isWidgetActive());
    EXPECT_EQ(shownLength(), "50.00") << pixels;

    // The length belongs to the placed ends and not to their pixels, so neither another zoom nor
    // another slice may change the reading.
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
  // At 4 pixels per millimetre the line is first 10 mm long; pulling its end from 40 to 80 pixels
  // makes it 20 mm.
  drag(axial, origin + QPoint(40, 0), origin + QPoint(80, 0));
  EXPECT_EQ(shownLength(), "20.00");
  EXPECT_EQ(pixelOf(axial, {0, 0, 0}), origin) << "the view must not pan";

  FakeObjectWidget wall;
  wall.line->SetPoint1(30, -50, 0);
  wall.line->SetPoint2(30, 50, 0);
  wall.attachView(&axial);
  host.options.snapToContours = true;
  // The wall at x = 30 mm is 120 pixels from the origin. The drag ends at 110 pixels, which is
  // 27.5 mm, so a reading of 30 can come only from snapping. The tolerance is about half a pixel.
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
  // The panel sits 6 pixels below the adopted one, 40 + 6 = 46, with a margin of 6 on either side.
  EXPECT_EQ(panel->geometry(), QRect(6, 46, axial.width() - 12, 57));
  // Adopting the same widget in another view takes it from this one, so the measuring panel moves
  // back up to the bare margin.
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
        // Half of 255 is 127.5, so the ruler's blue may round to either value.
        if (picture.pixel(x, y) == qRgb(255, 255, 128) ||
            picture.pixel(x, y) == qRgb(255, 255, 127))
          drawn |= QRect(x, y, 1, 1);
      }
    }
    // The picture has the pixels of the device.
    const double ratio = axial.getRenderWidget()->devicePixelRatioF();
    // The ruler spans 50 mm: at 3 pixels per millimetre and a device ratio of 2, that is 300
    // pixels of the picture.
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
  // 20 and 8 pixels at 4 per millimetre are 5 and 2 mm; down the screen is +y here.
  EXPECT_THAT(ruler.getOrigin(), IsNear(start + Vec3d(5, 2, 0), 1e-6));

  // The ring is grabbed 42 pixels to the right of the hole, which the first drag has moved by (20,
  // 8).
  const QPoint ring = hole + QPoint(20 + 42, 8);
  drag(axial, ring, ring - QPoint(0, 30));
  const QSize size = axial.getRenderWidget()->size();
  // A drag as long as the view's diagonal is a full turn: 30 pixels with a diagonal of 600 turn
  // the ruler by 18 degrees.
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
  // The same distance as the one before it: on a tie, the candidate added first wins.
  widgets[2].distance = 0.5;
  for (FakeObjectWidget& widget : widgets) {
    widget.attachView(&axial);
    // Priority 1 runs ahead of observers at VTK's default of 0, so the candidates are known before
    // those handle the press.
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
  // With nothing attached the click activates nothing. The sum of 2 also shows that the widget
  // that lost the tie was never activated.
  EXPECT_EQ(widgets[0].activations + widgets[1].activations + widgets[2].activations, 2);
}

/// Two white beads of radius 2 in a dark volume of uneven voxels.
class UnevenVoxels : public test::FourViews {
 protected:
  void loadBeads(const Vec3d& spacing, const Point3d& a, const Point3d& b) {
    // The odd origin puts the beads' middles between voxels: at a spacing of 0.4, x = 10 falls at
    // index 125.375.
    const Point3d origin(-40.15, -35.05, -20.3);
    const std::array<int, 3> size{int(80 / spacing[0]) + 1, int(70 / spacing[1]) + 1,
                                  int(40 / spacing[2]) + 1};
    const auto image = test::volumeOf<short>(origin, spacing, size, [&](const Point3d& p) {
      return distanceBetween(p, a) < 2 || distanceBetween(p, b) < 2 ? 1000 : 0;
    });
    for (CTarveluneView* view : views.sliceViews()) {
      view->showSlicesOf(image);
      view->resetCamera(false);
    }
  }

  /// The middle of the white pixels within 25 pixels of where the point should be, in the
  /// widget's own pixels.
  static std::optional<QPointF> whiteNear(CTarveluneView& view, const Point3d& point) {
    const QImage picture = view.getRenderWidget()->capture();
    const QPoint expected = picturePixelOf(view, point);
    QPointF sum;
    int count = 0;
    for (int y = expected.y() - 25; y <= expected.y() + 25; ++y) {
      for (int x = expected.x() - 25; x <= expected.x() + 25; ++x) {
        if (!picture.rect().contains(x, y) || qBlue(picture.pixel(x, y)) < 128) continue;
        sum += QPointF(x, y);
        ++count;
      }
    }
    // Too few pixels count as no bead, which also keeps the division below from a count of zero.
    if (count < 10) return std::nullopt;
    const double ratio = view.getRenderWidget()->devicePixelRatioF();
    return sum / count / ratio;
  }

  template <class Frame>
  QString measureBetween(Frame& view, const Point3d& a, const Point3d& b) {
    view.centerOnPoint(a + 0.5 * (b - a));
    // The view is 1.4 times the distance high, so both beads fit even if one is straight above the
    // other.
    view.setParallelScale(0.7 * distanceBetween(a, b), true);
    view.renderView();
    const auto seenA = whiteNear(view, a), seenB = whiteNear(view, b);
    // This text converts to 0, so the caller's comparison fails and prints it.
    if (!seenA || !seenB) return "not seen";
    // Switched on after both beads are located, so that the line is not in the pictures searched
    // for white.
    view.setMeasureLineEnabled(true);
    click(view, seenA->toPoint());
    click(view, seenB->toPoint());
    const QString shown = view.template findChild<QLineEdit*>("lineEdit_Value")->text();
    view.setMeasureLineEnabled(false);
    return shown;
  }
};

TEST_F(UnevenVoxels, TheMeasureLineReadsTheDistanceBetweenTwoBeads) {
  struct Case {
    const char* name;
    Vec3d spacing;
    Point3d a, b;
    int viewIndex;  // 0 axial, 1 coronal, 2 sagittal
  };
  // In each case both beads share the coordinate across the view, such as z = 3 for the axial
  // ones, so one slice holds both.
  const Case cases[] = {
      {"axial", {0.4, 0.25, 1.0}, {10, -5, 3}, {-12, 8, 3}, 0},
      {"coronal", {0.4, 0.25, 1.0}, {5, 4, -8}, {-9, 4, 10}, 1},
      {"sagittal", {0.4, 0.25, 1.0}, {7, -15, -6}, {7, 12, 9}, 2},
      {"axial 0.3", {0.3, 0.3, 0.5}, {10, -5, 3}, {-12, 8, 3}, 0},
      {"coronal 0.3", {0.3, 0.3, 0.5}, {5, 4, -8}, {-9, 4, 10}, 1},
  };
  for (const Case& c : cases) {
    loadBeads(c.spacing, c.a, c.b);
    volume.moveSliceToPoint(c.a + 0.5 * (c.b - c.a), true, true);
    const QString shown = c.viewIndex == 0   ? measureBetween(axial, c.a, c.b)
                          : c.viewIndex == 1 ? measureBetween(coronal, c.a, c.b)
                                             : measureBetween(sagittal, c.a, c.b);
    EXPECT_NEAR(shown.toDouble(), distanceBetween(c.a, c.b), 0.25)
        << c.name << ' ' << shown.toStdString();
  }
}

TEST_F(UnevenVoxels, TheMeasureLineReadsTheDistanceInATiltedSlice) {
  const Vec3d normal = Vec3d(0.3, -0.4, 1).normalized();
  const Point3d centre(2, 1, 0);
  const Vec3d u = cross(normal, Vec3d(0, 1, 0)).normalized(), v = cross(normal, u);
  // As u and v are perpendicular unit vectors in the slice, the beads are 17 and 13 apart along
  // them, about 21.4 mm.
  const Point3d a = centre + 9.0 * u - 6.0 * v, b = centre - 8.0 * u + 7.0 * v;
  for (const Vec3d& spacing : {Vec3d(0.4, 0.25, 1.0), Vec3d(0.3, 0.3, 0.5)}) {
    loadBeads(spacing, a, b);
    axial.setSlicePlane(centre, normal);
    const QString shown = measureBetween(axial, a, b);
    EXPECT_NEAR(shown.toDouble(), distanceBetween(a, b), 0.25)
        << spacing << ' ' << shown.toStdString();
  }
}

TEST_F(UnevenVoxels, TheMeasureLineReadsTheDistanceInACrossSectionOfTheArch) {
  const double angle = std::numbers::pi / 4;
  const Vec3d radial(-std::cos(angle), -std::sin(angle), 0);
  const Point3d a = Point3d() + 20.0 * radial + Vec3d(0, 0, -6);
  const Point3d b = Point3d() + 31.0 * radial + Vec3d(0, 0, 7);
  for (const Vec3d& spacing : {Vec3d(0.4, 0.25, 1.0), Vec3d(0.3, 0.3, 0.5)}) {
    loadBeads(spacing, a, b);
    attachArch();
    // The point lies between the beads' radii of 20 and 31, on the same radial line, so the
    // cross-section there can hold both; they are 11 mm apart outwards and 13 in height, about
    // 17.03 mm.
    axial.moveSliceToPoint(Point3d() + 25.0 * radial, true, false);
    const QString shown = measureBetween(sagittal, a, b);
    EXPECT_NEAR(shown.toDouble(), distanceBetween(a, b), 0.25)
        << spacing << ' ' << shown.toStdString();
  }
}

}  // namespace
