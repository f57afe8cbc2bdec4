// The volume designer through the program's window: contours drawn with Shift on several slices of
// the phantom's CT, edited, and the preview and the final volume built from them. Its pictures are
// in build/volume-editor, a folder a test.
#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <numbers>

#include "analysis/canine_cells.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/document/document.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "mainwindow/window_shell.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_design/canine_study.h"
#include "planning/volume_design/volume_designer.h"
#include "planning/window_interfaces.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/pop_ups.h"
#include "tests/support/test_files.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/viewport.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using namespace std::chrono_literals;
using enum oxaGuiCommand;

// How many of the first `count` cell colours cover 30 pixels of the picture or more, each lit
// and shaded: a pixel shows a colour where it is that colour made lighter or darker.
int coloursShown(const QImage& picture, int count) {
  std::vector<int> pixels(count, 0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor p = picture.pixelColor(x, y);
      const Vec3d shown(p.red(), p.green(), p.blue());
      for (int i = 0; i < count; ++i) {
        const auto [r, g, b] = canineCellColour(i);
        const Vec3d colour(r, g, b);
        const double scale = dot(shown, colour) / dot(colour, colour);
        pixels[i] += scale > 0.4 && scale < 1.4 && (shown - scale * colour).length() < 12;
      }
    }
  }
  return static_cast<int>(std::ranges::count_if(pixels, [](int n) { return n >= 30; }));
}

class VolumeEditorThroughTheWindow : public PhantomWindow {
 protected:
  // A folder a test: CTest runs them side by side.
  VolumeEditorThroughTheWindow()
      : PhantomWindow(std::string("volume-editor/") +
                      testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // The shell's account offers the volume designer's step.
  void SetUp() override {
    PhantomWindow::SetUp();
    setAccountSetting({"features", "cf_665"}, "1");
  }

  CTarveluneView& axial() { return *doc().sliceViews().getAxialView(); }

  static void send(CTarveluneView& view, QEvent& event) {
    QCoreApplication::sendEvent(view.getRenderWidget(), &event);
  }

  /// Where a mouse event over the point is, in the widget's own pixels: the view's picture has
  /// the device's, from its lower left.
  QPoint pixelOf(CTarveluneView& view, const Point3d& point) {
    const Point3d at = worldToDisplay(*view.getRenderer(), point);
    const double ratio = view.getRenderWidget()->devicePixelRatioF();
    const int height = view.getRenderWindow()->GetSize()[1];
    return QPointF(at.x() / ratio, (height - 1 - at.y()) / ratio).toPoint();
  }

  /// An ellipse about the crossing of the slices in the axial slice, drawn with Shift held.
  void drawContour(double a, double b) {
    const Point3d centre = axial().getImageViewer()->GetImagePlaneWidget()->GetCenter();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    send(axial(), press);
    for (int i = 0; i < 60; ++i) {
      const double t = 2 * std::numbers::pi * i / 60;
      const Point3d at = centre + Vec3d(a * std::cos(t), b * std::sin(t), 0);
      QMouseEvent move(QEvent::MouseMove, pixelOf(axial(), at), Qt::NoButton, Qt::NoButton,
                       Qt::ShiftModifier);
      send(axial(), move);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    send(axial(), release);
    settle();
  }

  /// How many axial slices lie about this many millimetres apart.
  int slicesApart(double millimetres) {
    const int middle = axial().getImageViewer()->getCurrentSlice();
    const auto sliceHeight = [&] {
      return axial().getImageViewer()->GetImagePlaneWidget()->GetCenter().z();
    };
    const double at = sliceHeight();
    doc().sliceViews().showSlice(axial(), middle + 10);
    const double spacing = (sliceHeight() - at) / 10;
    doc().sliceViews().showSlice(axial(), middle);
    return static_cast<int>(std::lround(millimetres / spacing));
  }

  QToolButton& barButton(oxaGuiCommand command) {
    auto* shell = dynamic_cast<WindowShell*>(&doc().window());
    if (!shell || !shell->volumeEditBar()) throw std::runtime_error("no volume edit bar");
    auto* button = shell->volumeEditBar()->findChild<QToolButton*>(
        QString("volumeEdit%1").arg(static_cast<int>(command)));
    if (!button) throw std::runtime_error("no volume edit button");
    return *button;
  }
};

TEST_F(VolumeEditorThroughTheWindow, ContoursOnSeveralSlicesMakeThePreviewAndTheFinalVolume) {
  const HangReporter hang(240s);
  const auto seriesFound = expectTheSeries();
  startNewCase();
  saveNewCase();
  ASSERT_TRUE(waitUntil([&] { return named("Volume Edit").isVisible(); }));
  click(named("Volume Edit"));
  ASSERT_TRUE(waitUntil([&] { return doc().stepBar().getActiveCommand() == VolumeEdit; }));
  ASSERT_TRUE(barButton(VolumeEditPreviewVolume).isVisible());
  // The bar's buttons show whole, not cut by the top toolbar that holds them, and cover no button
  // of that toolbar: the editor's step button closes it again.
  const QWidget& bar = *barButton(VolumeEditPreviewVolume).parentWidget();
  for (const oxaGuiCommand command : {VolumeEditPreviewVolume, VolumeEditFinalVolume}) {
    const QToolButton& button = barButton(command);
    for (const QWidget* holder = button.parentWidget(); holder; holder = holder->parentWidget()) {
      const QRect inHolder(button.mapTo(holder, QPoint(0, 0)), button.size());
      EXPECT_TRUE(holder->rect().contains(inHolder))
          << button.text().toStdString() << " cut by " << holder->objectName().toStdString();
    }
  }
  const QWidget& topBar = *bar.parentWidget();
  for (const QAbstractButton* other : topBar.findChildren<QAbstractButton*>()) {
    if (!other->isVisible() || bar.isAncestorOf(other)) continue;
    const QRect covered(other->mapTo(&topBar, QPoint(0, 0)), other->size());
    EXPECT_FALSE(bar.geometry().intersects(covered)) << other->objectName().toStdString();
  }
  picture("editor-open");

  // Five slices 2 mm apart through the middle of the jaw, the contour narrower towards the ends.
  const int middle = axial().getImageViewer()->getCurrentSlice();
  const int step = slicesApart(2);
  for (int k = -2; k <= 2; ++k) {
    doc().sliceViews().showSlice(axial(), middle + k * step);
    axial().renderView();
    const double shrink = 1 - 0.1 * k * k;
    drawContour(12 * shrink, 8 * shrink);
  }
  VolumeDesigner& designer = doc().volumeDesigner();
  ASSERT_EQ(designer.countPointClouds(), 1);
  const oxaPointCloud& cloud = *designer.getPointCloud(0);
  ASSERT_EQ(cloud.planeCount(), 5);
  for (int k = 0; k < 5; ++k) {
    const double z = cloud.planes()[k].getNodePosition(0).z();
    EXPECT_NEAR(z - cloud.planes()[0].getNodePosition(0).z(), 2.0 * k, 0.01) << k;
  }
  // The panel says which volume and which of its contours the editor is on.
  EXPECT_EQ(named<QLabel>("labelVolumeEditNextLineInGroup").text().simplified(),
            "Click for next curve, current:(Vol:1/1,Curve:5/5)");
  picture("contours-drawn");

  // A node of the middle contour, the widest, dragged in the 3-D view looked at from above, moves
  // in the slice's editor and in the case.
  CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
  const Point3d node = cloud.planes()[2].getNodePosition(0);
  vtkCamera& camera = *volumeView.getRenderer()->GetActiveCamera();
  camera.SetFocalPoint(node.data());
  camera.SetPosition((node + Vec3d(0, 0, 120)).data());
  camera.SetViewUp(0, 1, 0);
  // Near enough that the nodes of the narrower contours above and below lie far from this one's.
  camera.SetParallelScale(6);
  camera.SetViewAngle(6);
  volumeView.getRenderer()->ResetCameraClippingRange();
  volumeView.renderView();
  std::vector<Point3d> firstNodes;
  for (const auto& plane : cloud.planes()) firstNodes.push_back(plane.getNodePosition(0));
  drag(volumeView, node, node + Vec3d(0, 1, 0));
  const Point3d moved = cloud.planes()[2].getNodePosition(0);
  EXPECT_GT((moved - node).length(), 0.5);
  EXPECT_NEAR(moved.z(), node.z(), 1e-4);
  for (const int other : {0, 1, 3, 4})
    EXPECT_EQ(cloud.planes()[other].getNodePosition(0), firstNodes[other]) << other;
  picture("node-moved-in-3d");

  click(barButton(VolumeEditPreviewVolume));
  const auto piecesLeftOut = dialogs.expectMessage("preview-pieces", "ignored", "OK");
  ASSERT_TRUE(waitUntil([&] { return cloud.designVolume() != nullptr; }));
  const ON_UUID preview = cloud.designVolume()->ModelObjectId();
  picture("preview-volume");

  click(barButton(VolumeEditFinalVolume));
  ASSERT_TRUE(waitUntil(
      [&] { return cloud.designVolume() && cloud.designVolume()->ModelObjectId() != preview; }));
  const oxaDocument& model = doc().session().model();
  EXPECT_EQ(model.findObjectByUuid(preview), nullptr);
  EXPECT_EQ(model.findObjectByName("DesignVolume-0"), cloud.designVolume());
  picture("final-volume");

  // Between two contours the slice shows the volume's outline, which the right button's menu takes
  // as a contour to edit.
  doc().sliceViews().showSlice(axial(), middle + step / 2);
  axial().renderView();
  const Point3d between = axial().getImageViewer()->GetImagePlaneWidget()->GetCenter();
  const QPoint inside = pixelOf(axial(), between);
  ASSERT_TRUE(test::chooseInPopUp(
      [&] {
        QTest::mousePress(axial().getRenderWidget(), Qt::RightButton, {}, inside);
        QTest::mouseRelease(axial().getRenderWidget(), Qt::RightButton, {}, inside);
      },
      "import contour for edits"));
  ASSERT_TRUE(waitUntil([&] { return cloud.planeCount() == 6; }));
  EXPECT_NEAR(cloud.planes()[5].getNodePosition(0).z(), between.z(), 0.01);
  picture("outline-imported");

  // Delete over a node of the selected contour takes that node, and leaves the volume alone.
  const int selected = designer.getCurrentPointCloudPlane();
  ASSERT_GE(selected, 0);
  const int nodes = cloud.planes()[selected].getNodeCount();
  QMouseEvent hover(QEvent::MouseMove,
                    pixelOf(axial(), cloud.planes()[selected].getNodePosition(0)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  send(axial(), hover);
  QTest::keyClick(axial().getRenderWidget(), Qt::Key_Delete);
  EXPECT_EQ(cloud.planes()[selected].getNodeCount(), nodes - 1);
  EXPECT_EQ(model.findObjectByName("DesignVolume-0"), cloud.designVolume());

  // Closing the editor asks whether the volume is done, and takes its tool bar away.
  const auto approved = dialogs.expectMessage("volume-approved", "approved?", "Yes");
  click(named("Volume Edit"));
  ASSERT_TRUE(waitUntil([&] { return doc().stepBar().getActiveCommand() != VolumeEdit; }));
  EXPECT_TRUE(*approved);
  EXPECT_EQ(dynamic_cast<WindowShell&>(doc().window()).volumeEditBar(), nullptr);
  picture("editor-closed");

  // Saved, left and opened again: the volume and its contours come back, and in the editor Delete
  // over a node still takes the node and leaves the volume.
  const QString geometry = doc().storage().getGeometryFilePath();
  const std::vector<int> nodeCounts = [&] {
    std::vector<int> counts;
    for (const auto& plane : cloud.planes()) counts.push_back(plane.getNodeCount());
    return counts;
  }();
  ASSERT_TRUE(test::chooseInPopUp([&] { click(named("btnSave")); }, "Save"));
  ASSERT_TRUE(waitUntil([&] { return !doc().session().isModified(); }));
  const auto left = dialogs.expectMessage("exit", "Exit planning software?", "OK");
  click(named("btnExit"));
  ASSERT_TRUE(waitUntil([&] { return *left && !window().isVisible(); }));
  app.reset();
  dialogs.expectMessage("reopen-autosave", "Load Autosave content", "No");
  app = std::make_unique<CTarveluneApp>(CommandLine::parse({"-p=" + server.pipeName(), geometry}),
                                        prompts);
  ASSERT_EQ(startUp(*app), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return window().isVisible(); }));
  picture("reopened");
  VolumeDesigner& again = doc().volumeDesigner();
  ASSERT_EQ(again.countPointClouds(), 1);
  const oxaPointCloud& read = *again.getPointCloud(0);
  ASSERT_EQ(read.planeCount(), 6);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(read.planes()[p].getNodeCount(), nodeCounts[p]) << p;
  const oxaDocument& reopened = doc().session().model();
  ASSERT_NE(reopened.findObjectByName("DesignVolume-0"), nullptr);
  EXPECT_EQ(read.designVolume(), reopened.findObjectByName("DesignVolume-0"));

  click(named("Volume Edit"));
  ASSERT_TRUE(waitUntil([&] { return doc().stepBar().getActiveCommand() == VolumeEdit; }));
  EXPECT_EQ(named<QLabel>("labelVolumeEditNextLineInGroup").text().simplified(),
            "Click for next curve, current:(Vol:1/1,Curve:1/6)");
  picture("editor-reopened");
  const int first = again.getCurrentPointCloudPlane();
  ASSERT_EQ(first, 0);
  const int before = read.planes()[first].getNodeCount();
  QMouseEvent over(QEvent::MouseMove, pixelOf(axial(), read.planes()[first].getNodePosition(0)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  send(axial(), over);
  QTest::keyClick(axial().getRenderWidget(), Qt::Key_Delete);
  EXPECT_EQ(read.planes()[first].getNodeCount(), before - 1);
  EXPECT_NE(reopened.findObjectByName("DesignVolume-0"), nullptr);
  EXPECT_EQ(read.designVolume(), reopened.findObjectByName("DesignVolume-0"));
}

}  // namespace

// The canine study of a volume drawn on the phantom: refused without contours, cancelled, asked
// again for a grid of too few numbers, and then the report, whose pages are in the test's folder.
TEST_F(VolumeEditorThroughTheWindow, TheCanineStudyReportsTheCellsOfTheDrawnVolume) {
  const HangReporter hang(240s);
  setAccountSetting({"features", "CanineStudy"}, "1");
  expectTheSeries();
  startNewCase();
  saveNewCase();
  CanineStudy& study = doc().volumeDesigner().canineStudy();
  std::optional<bool> printed;
  study.printed = [&printed](bool written) { printed = written; };
  study.showReport = [](const QString&) { return true; };
  click(named("Volume Edit"));
  ASSERT_TRUE(waitUntil([&] { return doc().stepBar().getActiveCommand() == VolumeEdit; }));

  const auto nothingDrawn = dialogs.expectMessage("nothing-drawn", "no volume to build", "OK");
  click(barButton(VolumeEditFinalVolume));
  ASSERT_TRUE(waitUntil([&] { return *nothingDrawn; }));

  const int middle = axial().getImageViewer()->getCurrentSlice();
  const int step = slicesApart(2);
  for (int k = -2; k <= 2; ++k) {
    doc().sliceViews().showSlice(axial(), middle + step * k);
    axial().renderView();
    drawContour(12 * (1 - 0.1 * k * k), 8 * (1 - 0.1 * k * k));
  }
  const auto answerGrid = [&](const char* name, std::optional<QString> answer) {
    return dialogs.expect(
        name, [](QWidget& dialog) { return qobject_cast<QInputDialog*>(&dialog) != nullptr; },
        [answer](QWidget& dialog) {
          auto& input = static_cast<QInputDialog&>(dialog);
          EXPECT_THAT(input.labelText().toStdString(), testing::HasSubstr("nx ny dimx dimy"));
          if (!answer) return input.reject();
          input.setTextValue(*answer);
          input.accept();
        });
  };
  const auto cancelled = answerGrid("grid-cancelled", std::nullopt);
  click(barButton(VolumeEditFinalVolume));
  ASSERT_TRUE(waitUntil([&] { return *cancelled; }));
  EXPECT_TRUE(study.pdfPath.isEmpty());

  const auto tooFew = answerGrid("grid-too-few", QString("4 4 10"));
  const auto toldWhy = dialogs.expectMessage("grid-refused", "The grid needs five numbers", "OK");
  const auto grid = answerGrid("grid", QString("4 4 16.0 10.0 3.0"));
  click(barButton(VolumeEditFinalVolume));
  ASSERT_TRUE(waitUntil([&] { return *tooFew && *toldWhy && *grid && printed; }));
  ASSERT_TRUE(*printed);
  picture("canine-cells");
  const fs::path pdf = study.pdfPath.toStdString();
  fs::copy_file(pdf, output / "canine-study.pdf", fs::copy_options::overwrite_existing);
  for (const char* name : {"volumepic.png", "axialpic.png"}) {
    fs::copy_file(pdf.parent_path() / name, output / name, fs::copy_options::overwrite_existing);
  }
  EXPECT_EQ(doc().session().model().findObjectByName("DesignVolume-0"), nullptr);
  // The inner cells lie wholly within the volume: 16/4 by 10/4 mm, and 6 mm deep.
  const std::string text = test::runCommand("pdftotext -raw '" + pdf.string() + "' -").output;
  for (const char* inner : {"2,2 ", "2,3 ", "3,2 ", "3,3 "}) {
    const std::size_t at = text.find(inner);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::stod(text.substr(at + 4)), 4 * 2.5 * 6, 0.01) << inner;
  }
  // The cells lie inside the jaw: the report's 3-D picture shows them, each in its colour.
  EXPECT_GE(coloursShown(QImage(qPath(output / "volumepic.png")), 16), 12);
}
