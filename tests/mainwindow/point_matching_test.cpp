#include "mainwindow/point_matching.h"

#include <QVTKInteractor.h>
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkClipPolyData.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkMapper.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSTLWriter.h>
#include <vtkUnsignedCharArray.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <numbers>
#include <optional>
#include <string_view>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "controls/tool_button.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/top_toolbar.h"
#include "mainwindow/view_grid.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/other_jaw.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/arch/undo_spline.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/point_picking.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/camera_side.h"
#include "tests/support/covered_controls.h"
#include "tests/support/event_waits.h"
#include "tests/support/imported_volume.h"
#include "tests/support/near.h"
#include "tests/support/phantom_data.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "tests/support/thread_starts.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/matching/mesh_view.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "volume/vtk_threads.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/markers/mesh_marker_set.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;

class Matching : public WindowTest {
 protected:
  explicit Matching(vtkImageData* image = lowerJaw()) {
    test::showImported(doc, image);
    scan = doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(kLowerJaw));
    settle();
  }

  static vtkImageData* lowerJaw() {
    static const ImagePointer image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, 8}}));
    return image;
  }

  // A CT of both jaws closed on each other: the phantom's lower jaw and, mirrored above the plane
  // just below its highest cusps, the same jaw upside down as the upper one, the cusps of the two
  // rows meeting.
  static vtkImageData* bothJaws() {
    static const ImagePointer image = test::withMirroredJaw(
        phantom::makeVolume(
            {.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, mirrorHeight() - 0.1}}),
        0);
    return image;
  }

  // Of the mirror between the jaws of `bothJaws`, halfway between two slices.
  static double mirrorHeight() {
    double top = -1e9;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) top = std::max(top, tooth.cusp[2]);
    return -26 + 0.4 * (std::floor((top - 0.5 + 26) / 0.4) + 0.5);
  }

  // The matching shows the CT as its bone surface, on which the CT's picks land. That surface is
  // calculated on a thread of its own once the matching has begun, and until it is there the 3-D
  // view shows nothing to click on; in a CT of both jaws the other jaw is then cut away from it on
  // a thread too.
  PointMatching& startMatching() {
    doc.executeCommand(PRCommonAlign, 2);
    return matchingWhenShown();
  }

  PointMatching& matchingWhenShown() {
    const BoneSurface& bone = doc.volumeRendering().surface();
    EXPECT_TRUE(test::waitUntil([&] { return !bone.isCalculating(); }));
    EXPECT_TRUE(bone.getSurfaceActor());
    PointMatching& matching = window->pointMatching();
    EXPECT_TRUE(test::waitUntil([&] { return !matching.isCuttingTheOtherJaw(); }));
    settle();
    return matching;
  }

  // The arch as a user draws it in an axial slice through the jaw's crowns: its ends beyond the
  // last molars and its middle between the front teeth, all at one height. It reaches the jaw's
  // splines as the end of a drag does, by the move's step of undo.
  void drawArch(int jaw, const Point3d& right, const Point3d& front, const Point3d& left) {
    const auto text = [](const Point3d& p, double z) {
      return std::to_string(p.x()) + ' ' + std::to_string(p.y()) + ' ' + std::to_string(z) + ' ';
    };
    const double z = (right.z() + front.z() + left.z()) / 3;
    oxaSplineWidgetOcclusion* spline = doc.anatomy().getOcclusionSplineWidget(jaw);
    ASSERT_TRUE(spline);
    doc.workflow().pushUndoCommand(std::make_unique<oxaUndoSpline>(
        doc, jaw, spline->toString(),
        std::to_string(jaw) + ' ' + text(right, z) + text(front, z) + text(left, z) + "-1 "));
    ASSERT_TRUE(doc.anatomy().isArchPlaced(jaw));
  }

  // Of the teeth of one jaw of `teeth`, by their cusps.
  void drawArchOnTeeth(int jaw, const std::vector<phantom::Tooth>& teeth, double mirror = 0) {
    std::vector<Point3d> cusps;
    for (const phantom::Tooth& tooth : teeth) {
      const bool upper = tooth.fdi / 10 <= 2;
      if (!tooth.present || (mirror == 0 && upper != (jaw == kUpperJaw))) continue;
      Point3d cusp(tooth.cusp.data());
      if (mirror != 0 && jaw == kUpperJaw) cusp[2] = 2 * mirror - cusp[2];
      cusps.push_back(cusp);
    }
    ASSERT_GE(cusps.size(), 3u);
    const auto byX = [](const Point3d& a, const Point3d& b) { return a.x() < b.x(); };
    const Point3d right = *std::ranges::min_element(cusps, byX);
    const Point3d left = *std::ranges::max_element(cusps, byX);
    Point3d front = cusps.front();
    for (const Point3d& cusp : cusps)
      if (cusp.y() < front.y()) front = cusp;
    // A crown's height towards the neck from the cusps: the slice shows the crowns' rings.
    const Vec3d down(0, 0, jaw == kUpperJaw ? 2.5 : -2.5);
    drawArch(jaw, right + down + (right - front) * 0.1, front + down,
             left + down + (left - front) * 0.1);
  }

  // The cuts of the bone surface of the matching: the planes that clip it, and a cut copy of the
  // surface in its place.
  int cutsOfTheBone() {
    const BoneSurface& surface = doc.volumeRendering().surface();
    vtkActor* bone = surface.getSurfaceActor();
    if (!bone) return 0;
    vtkPlaneCollection* planes = bone->GetMapper()->GetClippingPlanes();
    return (planes ? planes->GetNumberOfItems() : 0) +
           (bone->GetMapper()->GetInputDataObject(0, 0) != surface.getSurfacePolyData());
  }

  // The bone surface as the 3-D view shows it, cut by the planes of its mapper.
  vtkSmartPointer<vtkPolyData> boneAsShown() {
    vtkMapper* mapper = doc.volumeRendering().surface().getSurfaceActor()->GetMapper();
    vtkSmartPointer<vtkPolyData> shown =
        vtkPolyData::SafeDownCast(mapper->GetInputDataObject(0, 0));
    vtkPlaneCollection* planes = mapper->GetClippingPlanes();
    for (int i = 0; planes && i < planes->GetNumberOfItems(); ++i) {
      vtkNew<vtkClipPolyData> clip;
      clip->SetInputData(shown);
      clip->SetClipFunction(planes->GetItem(i));
      clip->Update();
      shown = clip->GetOutput();
    }
    return shown;
  }

  void press(QWidget* widget, const QPoint& pixel, Qt::KeyboardModifiers held = Qt::NoModifier) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, pixel, Qt::LeftButton, Qt::LeftButton, held);
      QCoreApplication::sendEvent(widget, &event);
    }
    settle();
  }

  /// A drag with the left button from the middle of `widget` by `by` pixels, in one move.
  static void dragFromTheMiddle(QWidget& widget, const QPoint& by) {
    const QPoint from(widget.width() / 2, widget.height() / 2);
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                   {QEvent::MouseMove, from + by},
                                   {QEvent::MouseButtonRelease, from + by}}) {
      QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
      QCoreApplication::sendEvent(&widget, &event);
    }
  }
  // What the 3-D view's list of directions says against where its camera looks from.
  void expectDirectionListTrue(const char* when) {
    const auto* list = window->findChild<QComboBox*>("viewTypes");
    ASSERT_TRUE(list);
    vtkCamera& camera = *doc.sliceViews().getVolumeView()->getRenderer()->GetActiveCamera();
    EXPECT_EQ(list->currentText(), test::sideLookedFrom(camera)) << when;
  }

  static QPoint pixelOf(vtkRenderer& renderer, const QWidget& widget, const Point3d& point) {
    const Point3d at = worldToDisplay(renderer, point);
    const double scale = widget.devicePixelRatioF();
    return QPointF(at.x() / scale, widget.height() - 1 - at.y() / scale).toPoint();
  }

  // Chooses "Pick point" in the scan's view and draws it: the button, to see it stays chosen.
  QAbstractButton* pressPickPoint(TLVTKView& view) {
    QAbstractButton* pick = nullptr;
    for (auto* button : view.findChildren<QAbstractButton*>())
      if (button->text() == "Pick point") pick = button;
    if (!pick) return nullptr;
    QTest::mouseClick(pick, Qt::LeftButton);
    settle();
    view.render();
    settle();
    return pick;
  }

  // One click on the scan at `onScan`, then one on the CT's 3-D view at `onCt`.
  void clickScanAndCt(TLVTKView& view, CTarveluneView& volumeView, const ON_3dPoint& onScan,
                      const Point3d& onCt) {
    QTest::mouseClick(
        view.renderWidget(), Qt::LeftButton, {},
        pixelOf(*view.renderer(), *view.renderWidget(), {onScan.x, onScan.y, onScan.z}));
    settle();
    QTest::mouseClick(volumeView.getRenderWidget(), Qt::LeftButton, {},
                      pixelOf(*volumeView.getRenderer(), *volumeView.getRenderWidget(), onCt));
    settle();
  }

  // "Clear points" takes every pick and leaves the pick mode chosen, as its button shows.
  void clearPointsKeepsPicking(PointMatching& matching, TLVTKView& view,
                               const QAbstractButton& pick) {
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(matching.countMeshPicks() + matching.countVolumePicks(), 0);
    EXPECT_TRUE(pick.isChecked());
    EXPECT_FALSE(view.isRotateMode());
  }

  // Twice, with "Clear points" between: a click on the scan at the tooth's cusp and one on the
  // CT `depth` of the way from its cusp to its neck each leave one pick with its marker, the CT's
  // within `within` of that tooth's surface (of the rows of `bite`, where the patient bites).
  void picksLandOnTheToothAroundClearPoints(PointMatching& matching, const phantom::Tooth& tooth,
                                            const phantom::Pose& scanToVolume, double depth,
                                            double within,
                                            const std::optional<phantom::Bite>& bite = {}) {
    TLVTKView& view = *matching.meshView();
    ASSERT_TRUE(test::waitExposed(&view));
    QAbstractButton* pick = pressPickPoint(view);
    ASSERT_TRUE(pick);
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    const Point3d cusp(tooth.cusp.data()), neck(tooth.neck.data());
    const ON_3dPoint onScan =
        test::xformOf(scanToVolume).Inverse() * ON_3dPoint(cusp[0], cusp[1], cusp[2]);
    MeshMarkerSet& onCt = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first picks" : "after Clear points");
      clickScanAndCt(view, volumeView, onScan, cusp + (neck - cusp) * depth);
      EXPECT_EQ(matching.countMeshPicks(), 1);
      EXPECT_EQ(matching.countVolumePicks(), 1);
      EXPECT_EQ(view.markerCount(), 1);
      EXPECT_GT(yellowPixelsShown(view), 10);
      MeshMarkerSet::Vec at;
      ASSERT_TRUE(onCt.getMarkerPoint(0, at));
      const phantom::Point landed{at[0], at[1], at[2]};
      const auto nearest =
          bite ? phantom::nearestTooth(landed, true, 0, *bite) : phantom::nearestTooth(landed);
      EXPECT_EQ(nearest.fdi, tooth.fdi);
      EXPECT_LT(std::abs(nearest.distance), within);
      clearPointsKeepsPicking(matching, view, *pick);
    }
    matching.setBackViews();
    settle();
  }

  // Three cusps, each clicked on the scan and, a millimetre off, on the CT.
  void clickPairs(PointMatching& matching, const ON_Xform& truth) {
    TLVTKView& view = *matching.meshView();
    view.setRotateMode(false);
    ASSERT_TRUE(test::waitExposed(&view));
    view.render();
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    const ON_Xform toScan = truth.Inverse();
    const Vec3d misses[] = {{0.8, -0.6, 0}, {-0.7, -0.7, 0}, {0.5, 0.9, 0}};
    int clicked = 0;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi != 47 && tooth.fdi != 41 && tooth.fdi != 37) continue;
      const Vec3d miss = misses[clicked++];
      const ON_3dPoint onScan = toScan * ON_3dPoint(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2]);
      press(view.renderWidget(),
            pixelOf(*view.renderer(), *view.renderWidget(), {onScan.x, onScan.y, onScan.z}));
      press(volumeView.getRenderWidget(),
            pixelOf(*volumeView.getRenderer(), *volumeView.getRenderWidget(),
                    Point3d(tooth.cusp.data()) + miss));
    }
  }

  // Marker-yellow pixels of the frame that the view drew last, read without drawing anew, once
  // the events at hand are done: the view draws then.
  static int yellowPixelsShown(TLVTKView& view) {
    test::turnWithoutWaiting();
    vtkRenderWindow* window = view.renderWidget()->renderWindow();
    window->MakeCurrent();
    const int width = window->GetSize()[0];
    const int height = window->GetSize()[1];
    vtkNew<vtkUnsignedCharArray> pixels;
    if (window->GetPixelData(0, 0, width - 1, height - 1, 0, pixels) != VTK_OK) return -1;
    int yellow = 0;
    for (vtkIdType i = 0; i < pixels->GetNumberOfTuples(); ++i) {
      const int r = pixels->GetValue(3 * i), g = pixels->GetValue(3 * i + 1),
                b = pixels->GetValue(3 * i + 2);
      if (r > 90 && std::abs(r - g) < 25 && b < 60) ++yellow;
    }
    return yellow;
  }

  // What the user sees of both views, the scan's over the coronal view, kept as `name`.
  void keepMatchingPicture(PointMatching& matching, const std::string& name) {
    const QTemporaryDir folder;
    QImage seen = window->grab().toImage();
    QPainter painter(&seen);
    painter.drawPixmap(window->mapFromGlobal(matching.meshView()->mapToGlobal(QPoint(0, 0))),
                       matching.meshView()->grab());
    painter.end();
    const std::filesystem::path picture = folder.path().toStdString() + "/matching.png";
    ASSERT_TRUE(seen.save(QString::fromStdString(picture.string())));
    test::keepOutput(picture, name);
  }

  const phantom::ScanOptions options{.triangles = 30'000, .holes = 2, .islands = 2};
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
  oxaPolyData* scan = nullptr;
};

TEST_F(Matching, ThreeClickedPairsAndTheFineFitPutAPlacedScanOnTheCt) {
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  // Already placed, but wrongly: the match composes with the placement that the scan has.
  const ON_Xform placed = ON_Xform::Translation({4, -3, 2});
  doc.objects().setObjectTransform(scan, placed, ViewType::Unassigned, true);
  const int steps = doc.workflow().getUndoStack().count();

  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  clickPairs(matching, truth);
  EXPECT_EQ(matching.countMeshPicks(), 3);
  EXPECT_EQ(matching.countVolumePicks(), 3);
  ASSERT_TRUE(matching.meshView()->matchButton()->isEnabled());
  matching.meshView()->matchButton()->click();
  settle();
  EXPECT_FALSE(matching.isActive());
  // The slices show the scan where it now lies: through the first tooth picked on the CT.
  const auto tooth = std::ranges::find_if(phantom::truth().teeth, [](const phantom::Tooth& t) {
    return t.fdi == 47 || t.fdi == 41 || t.fdi == 37;
  });
  const Point3d cusp(tooth->cusp.data());
  for (CTarveluneView* view : {doc.sliceViews().getAxialView(), doc.sliceViews().getCoronalView(),
                               doc.sliceViews().getSagittalView()}) {
    EXPECT_LT(distanceBetween(view->projectToViewPlane(cusp), cusp), 2.5)
        << static_cast<int>(view->getViewType());
  }
  // The fit is moving the scan already; the match's undo step has where the match put it.
  QUndoStack& undo = doc.workflow().getUndoStack();
  // The picks went with their view: an undo right after the match takes the match back.
  EXPECT_EQ(undo.count(), 1);
  const auto* match = dynamic_cast<const oxaUndoXForm*>(undo.command(undo.count() - 1));
  ASSERT_TRUE(match);
  EXPECT_EQ(match->before(), placed);
  const double matched = test::rmsBetween(mesh, match->after(), truth);
  EXPECT_GT(matched, 0.3);
  EXPECT_LT(matched, 3);

  CBestFitThread* fit = doc.alignment().currentFit();
  ASSERT_TRUE(fit);
  ASSERT_TRUE(test::waitUntil([&] { return !fit->isRunning(); }));
  ASSERT_TRUE(fit->fitOK());
  fit->dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_LT(test::rmsBetween(mesh, getObjectUserDataXform(scan), truth), 0.1);
  // The match and the fit: two steps back to where the scan was.
  EXPECT_GE(doc.workflow().getUndoStack().count(), 2);
  doc.workflow().getUndoStack().undo();
  doc.workflow().getUndoStack().undo();
  EXPECT_TRUE(getObjectUserDataXform(scan) == placed) << steps;
}

// The picks' steps would undo nothing once their view is closed.
TEST_F(Matching, ClosingTheScansViewTakesThePicksUndoStepsAlong) {
  const ON_Xform placed = getObjectUserDataXform(scan);
  PointMatching& matching = startMatching();
  clickPairs(matching, test::xformOf(options.scanToVolume));
  ASSERT_EQ(matching.countVolumePicks(), 3);
  matching.meshView()->close();
  settle();
  EXPECT_FALSE(matching.isActive());
  EXPECT_FALSE(doc.workflow().getUndoStack().canUndo());
  EXPECT_TRUE(getObjectUserDataXform(scan) == placed);
}

TEST_F(Matching, MatchWaitsForAsManyPointsOnTheCtAsOnTheScanAndAtMostSeven) {
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  TLVTKView& view = *matching.meshView();
  view.setRotateMode(false);
  ASSERT_TRUE(test::waitExposed(&view));
  view.render();
  const phantom::Tooth& molar = phantom::truth().teeth.front();
  const ON_3dPoint cusp = test::xformOf(options.scanToVolume).Inverse() *
                          ON_3dPoint(molar.cusp[0], molar.cusp[1], molar.cusp[2]);
  const QPoint middle = pixelOf(*view.renderer(), *view.renderWidget(), {cusp.x, cusp.y, cusp.z});
  for (int i = 0; i < 8; ++i) press(view.renderWidget(), middle);
  EXPECT_EQ(matching.countMeshPicks(), PointMatching::kMostPoints);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("no more than 7 points are possible"));
  EXPECT_FALSE(view.matchButton()->isEnabled());

  // In rotate mode a click picks nothing.
  view.setRotateMode(true);
  view.clearButton()->click();
  press(view.renderWidget(), middle);
  EXPECT_EQ(matching.countMeshPicks(), 0);

  view.close();
  settle();
  EXPECT_FALSE(matching.isActive());
}

// The matching wants the 3-D view whole, and belongs to the step in which it began.
// A click on the scan and one on the CT are picked at the device pixel the pointer is over, as the
// views read every press: on a screen of twice the density between two of the widget's pixels, and
// not a device pixel higher.
TEST_F(Matching, TheClicksOfBothViewsArePickedAtTheDevicePixelUnderThePointer) {
  PointMatching& matching = startMatching();
  TLVTKView& view = *matching.meshView();
  view.setRotateMode(false);
  ASSERT_TRUE(test::waitExposed(&view));
  view.render();
  std::vector<Point3d> picks;
  QObject::connect(&view, &TLVTKView::MeshPicked, &view, [&](const CPointOnMesh& pick) {
    picks.emplace_back(pick.getPoint()[0], pick.getPoint()[1], pick.getPoint()[2]);
  });
  const phantom::Tooth& molar = phantom::truth().teeth.front();
  const ON_3dPoint cusp = test::xformOf(options.scanToVolume).Inverse() *
                          ON_3dPoint(molar.cusp[0], molar.cusp[1], molar.cusp[2]);
  CTLQVTKWidget& widget = *view.renderWidget();
  const QPointF at =
      QPointF(pixelOf(*view.renderer(), widget, {cusp.x, cusp.y, cusp.z})) + QPointF(0.5, 0.5);
  QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&widget, &event);
  settle();
  ASSERT_EQ(picks.size(), 1U);
  const double ratio = widget.devicePixelRatioF();
  const double height = view.renderer()->GetRenderWindow()->GetSize()[1];
  const Point3d shown = worldToDisplay(*view.renderer(), picks.front());
  EXPECT_NEAR(shown.x(), std::floor(at.x() * ratio), 0.01);
  EXPECT_NEAR(shown.y(), height - 1 - std::floor(at.y() * ratio), 0.01);

  // The CT's: its pick lands on the bone's surface, so only its line of sight is compared.
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  CTLQVTKWidget& volumeWidget = *volumeView.getRenderWidget();
  const Point3d onCt(molar.cusp[0], molar.cusp[1], molar.cusp[2]);
  const QPointF onCtAt =
      QPointF(pixelOf(*volumeView.getRenderer(), volumeWidget, onCt)) + QPointF(0.5, 0.5);
  ASSERT_TRUE(matching.pickInVolumeView(onCtAt));
  MeshMarkerSet* onCtMarkers = doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  ASSERT_TRUE(onCtMarkers);
  ASSERT_EQ(onCtMarkers->getMarkerCount(), 1);
  const double volumeHeight = volumeView.getRenderWindow()->GetSize()[1];
  MeshMarkerSet::Vec marker;
  ASSERT_TRUE(onCtMarkers->getMarkerPoint(0, marker));
  const Point3d seen =
      worldToDisplay(*volumeView.getRenderer(), Point3d(marker[0], marker[1], marker[2]));
  EXPECT_NEAR(seen.x(), std::floor(onCtAt.x() * ratio), 0.01);
  EXPECT_NEAR(seen.y(), volumeHeight - 1 - std::floor(onCtAt.y() * ratio), 0.01);
  matching.setBackViews();
}

TEST_F(Matching, TheThreeDViewStaysWholeWhileMatchingAndAnotherStepEndsIt) {
  provide({Export});
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  ASSERT_TRUE(doc.window().toggleViewMaximized(ViewType::Volume, true));
  EXPECT_FALSE(doc.window().toggleViewMaximized(ViewType::Volume, false));
  EXPECT_EQ(prompts.text(), "Please cancel rough fit before minimizing this view");

  click(window->stepBar().toolbar().steps().getStepButton(kExportStep));
  settle();
  EXPECT_FALSE(matching.isActive());
  EXPECT_TRUE(doc.window().toggleViewMaximized(ViewType::Volume, false));
}

// The step's help stands at the top right of the window, where the scan's view lies over the
// coronal view: it hid "Match" and "Close". The scan's view makes room for it at the right, and it
// hides neither view of the matching.
TEST_F(Matching, TheHelpCoversNoneOfTheScansViewAtACommonScreenSize) {
  session.options().m_bShowHelpWindow = true;
  // The last is what a screen of 1366 x 768 leaves the window.
  for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1229, 691)}) {
    SCOPED_TRACE(size.width());
    window->setGeometry(QRect(QPoint(0, 0), size));
    settle();
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isActive());
    TLVTKView& view = *matching.meshView();
    const AnchoredHelpWindow& help = window->helpWindow();
    ASSERT_TRUE(help.isVisible());
    const vtkView_1& volumeFrame = window->viewGrid().volumeView();
    EXPECT_FALSE(help.frameGeometry().intersects(view.frameGeometry()));
    EXPECT_FALSE(help.frameGeometry().intersects(
        QRect(volumeFrame.mapToGlobal(QPoint(0, 0)), volumeFrame.size())))
        << "where the CT is picked";
    const QRect screen(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(screen.contains(help.frameGeometry()));
    for (const QAbstractButton* button : view.findChildren<QAbstractButton*>())
      EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
          << button->text().toStdString();
    matching.setBackViews();
    settle();
  }
}

// What the screens of twice the density of a laptop (1366 x 768) and of CI's display (1920 x 1080)
// leave the window, in Qt's pixels: the coronal view there is narrower and lower than the scan's
// view was, which stood over the middle strip and past the window's right edge, and the help
// beside it over the 3-D view and the middle strip. While the pairs are picked the lower row of
// views gives way and the scan's controls take two rows where one is too wide; all comes back
// with the matching's end.
TEST_F(Matching, OnALowWindowTheScansViewAndTheHelpStandBesideTheThreeDView) {
  session.options().m_bShowHelpWindow = true;
  for (const QSize size : {QSize(614, 340), QSize(864, 486)}) {
    SCOPED_TRACE(size.width());
    window->setGeometry(QRect(QPoint(0, 0), size));
    settle();
    ViewGrid& grid = window->viewGrid();
    ASSERT_TRUE(grid.axialView().isVisible());
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isActive());
    settle();
    TLVTKView& view = *matching.meshView();
    const std::vector<const QWidget*> outOfUse{&grid.coronalView()};
    for (const std::string& fault : test::coveredOrCutControls(*window, outOfUse))
      ADD_FAILURE() << fault;
    for (const std::string& fault : test::coveredOrCutControls(view))
      ADD_FAILURE() << "in the scan's view: " << fault;
    EXPECT_TRUE(
        QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(view.frameGeometry()))
        << "past the window's edge";
    const vtkView_1& volumeFrame = grid.volumeView();
    const QRect volume(volumeFrame.mapToGlobal(QPoint(0, 0)), volumeFrame.size());
    EXPECT_FALSE(view.frameGeometry().intersects(volume));
    const vtkView_2& coronal = grid.coronalView();
    EXPECT_LE(view.frameGeometry().bottom(),
              coronal.mapToGlobal(QPoint(0, coronal.height() - 1)).y())
        << "over the middle strip";
    const AnchoredHelpWindow& help = window->helpWindow();
    ASSERT_TRUE(help.isVisible());
    EXPECT_FALSE(help.frameGeometry().intersects(view.frameGeometry()));
    EXPECT_FALSE(help.frameGeometry().intersects(volume)) << "where the CT is picked";

    matching.setBackViews();
    settle();
    EXPECT_TRUE(grid.axialView().isVisible());
    EXPECT_TRUE(grid.sagittalView().isVisible());
  }
}

// The lower row stayed hidden until the matching ended, however far the window was enlarged.
TEST_F(Matching, TheLowerViewsComeBackAsTheWindowGrowsWhileThePairsArePicked) {
  window->setGeometry(QRect(0, 0, 614, 340));
  settle();
  ViewGrid& grid = window->viewGrid();
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  settle();
  ASSERT_FALSE(grid.axialView().isVisible());
  const auto expectBesideTheThreeDView = [&] {
    TLVTKView& view = *matching.meshView();
    const vtkView_2& coronal = grid.coronalView();
    EXPECT_LE(view.frameGeometry().bottom(),
              coronal.mapToGlobal(QPoint(0, coronal.height() - 1)).y())
        << "over the middle strip";
    for (const std::string& fault : test::coveredOrCutControls(*window, {&coronal}))
      ADD_FAILURE() << fault;
  };
  for (const auto& [size, lowerRowShown] :
       {std::pair{QSize(1366, 768), true}, {QSize(614, 340), false}, {QSize(864, 700), true}}) {
    SCOPED_TRACE(size.width());
    window->setGeometry(QRect(QPoint(0, 0), size));
    settle();
    EXPECT_EQ(grid.axialView().isVisible(), lowerRowShown);
    EXPECT_EQ(grid.sagittalView().isVisible(), lowerRowShown);
    expectBesideTheThreeDView();
  }
  matching.setBackViews();
  settle();
  EXPECT_TRUE(grid.axialView().isVisible());
}

// A save amid the rough fit stored the CT's passing bone surface as the case's look and closed
// the step under the fit: it waits for the fit to end.
TEST_F(Matching, SaveWaitsUntilTheRoughFitIsFinishedOrCancelled) {
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  session.SetModifiedFlag(true);
  EXPECT_FALSE(doc.storage().saveCase());
  EXPECT_EQ(prompts.text(), "Please finish or cancel rough fit before saving");
  EXPECT_TRUE(matching.isActive());
  EXPECT_TRUE(session.needsSave());
}

// In a CT of the whole head the teeth are a small part at its edge: the CT is seen where the arch
// was drawn, not at its middle.
TEST_F(Matching, TheCtIsSeenFromAboveTheArchThatFillsTheView) {
  JawAnatomy& anatomy = doc.anatomy();
  anatomy.createOcclusionSplineWidgets(kLowerJaw, false);
  oxaSplineWidgetOcclusion* arch = anatomy.getOcclusionSplineWidget(kLowerJaw);
  ASSERT_TRUE(arch);
  // A small arch in a corner of the CT, which spans x -42..42 and y -42..34.
  drawArch(kLowerJaw, {-36, -14, -20}, {-26, -38, -20}, {-16, -14, -20});
  const Point3d left = arch->handle(0), front = arch->handle(1), right = arch->handle(2);
  const Point3d middle((left.x() + right.x()) / 2, (front.y() + left.y()) / 2, front.z());

  CTarveluneView& view = *doc.sliceViews().getVolumeView();
  vtkRenderer& renderer = *view.getRenderer();
  vtkNew<vtkCamera> before;
  before->DeepCopy(renderer.GetActiveCamera());
  doc.executeCommand(PRCommonAlign, 2);
  ASSERT_TRUE(window->pointMatching().isActive());
  settle();
  double direction[3];
  renderer.GetActiveCamera()->GetDirectionOfProjection(direction);
  EXPECT_THAT(Vec3d(direction[0], direction[1], direction[2]), test::IsNear(Vec3d(0, 0, -1), 1e-9));
  const QWidget& widget = *view.getRenderWidget();
  const QPoint centre(widget.width() / 2, widget.height() / 2);
  const QPoint seen = pixelOf(renderer, widget, middle);
  EXPECT_LT((seen - centre).manhattanLength(), widget.height() / 50) << seen.x() << ' ' << seen.y();
  // The arch is 20 mm wide, the CT 84 mm.
  const QPoint ends = pixelOf(renderer, widget, right) - pixelOf(renderer, widget, left);
  EXPECT_GT(std::abs(ends.x()), widget.height() / 5);

  // Afterwards the 3-D view is as it was.
  window->pointMatching().setBackViews();
  vtkCamera* after = renderer.GetActiveCamera();
  EXPECT_THAT(Vec3d(after->GetDirectionOfProjection()),
              test::IsNear(Vec3d(before->GetDirectionOfProjection()), 1e-9));
  EXPECT_THAT(Vec3d(after->GetFocalPoint()), test::IsNear(Vec3d(before->GetFocalPoint()), 1e-9));
  EXPECT_DOUBLE_EQ(after->GetParallelScale(), before->GetParallelScale());
}

// The 3-D view's list of directions says where the view looks from, whoever turned it: the CT's
// opening, the list itself, a drag, the matching from above the lower jaw and its giving the view
// back. It said "Front" throughout but where the list was chosen from.
TEST_F(Matching, TheListOfDirectionsSaysWhereTheThreeDViewLooksFrom) {
  expectDirectionListTrue("as the CT opened");
  auto* list = window->findChild<QComboBox*>("viewTypes");
  ASSERT_TRUE(list);
  list->setFocus();
  const int left = list->findText("Left");
  while (list->currentIndex() != left)
    QTest::keyClick(list, list->currentIndex() < left ? Qt::Key_Down : Qt::Key_Up);
  settle();
  EXPECT_EQ(list->currentText(), QString("Left"));
  expectDirectionListTrue("chosen from the list");

  dragFromTheMiddle(*doc.sliceViews().getVolumeView()->getRenderWidget(), QPoint(40, 30));
  settle();
  EXPECT_EQ(list->currentText(), QString("User Mode"));
  expectDirectionListTrue("turned by a drag");

  JawAnatomy& anatomy = doc.anatomy();
  anatomy.createOcclusionSplineWidgets(kLowerJaw, false);
  drawArch(kLowerJaw, {-36, -14, -20}, {-26, -38, -20}, {-16, -14, -20});
  doc.executeCommand(PRCommonAlign, 2);
  ASSERT_TRUE(window->pointMatching().isActive());
  settle();
  EXPECT_EQ(list->currentText(), QString("Top"));
  expectDirectionListTrue("matching");
  window->pointMatching().setBackViews();
  settle();
  EXPECT_EQ(list->currentText(), QString("User Mode"));
  expectDirectionListTrue("given back");
}

// The same arch where the program guessed it, never placed: it says nothing of where the teeth are,
// and the whole CT is seen, from above its middle.
TEST_F(Matching, TheWholeCtIsSeenWhileTheArchIsOnlyAGuess) {
  JawAnatomy& anatomy = doc.anatomy();
  anatomy.createOcclusionSplineWidgets(kLowerJaw, false);
  oxaSplineWidgetOcclusion* arch = anatomy.getOcclusionSplineWidget(kLowerJaw);
  ASSERT_TRUE(arch);
  const Point3d handles[] = {{-36, -14, -20}, {-26, -38, -20}, {-16, -14, -20}};
  for (int i = 0; i < 3; ++i) arch->SetHandlePosition(i, handles[i].data());
  ASSERT_FALSE(anatomy.isArchPlaced(kLowerJaw));
  double bounds[6];
  getVolumeData(doc.session().model())->getImageData()->GetBounds(bounds);
  const Point3d middle((bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2,
                       (bounds[4] + bounds[5]) / 2);

  doc.executeCommand(PRCommonAlign, 2);
  ASSERT_TRUE(window->pointMatching().isActive());
  settle();
  CTarveluneView& view = *doc.sliceViews().getVolumeView();
  const QWidget& widget = *view.getRenderWidget();
  const QPoint centre(widget.width() / 2, widget.height() / 2);
  const QPoint seen = pixelOf(*view.getRenderer(), widget, middle);
  EXPECT_LT((seen - centre).manhattanLength(), widget.height() / 50) << seen.x() << ' ' << seen.y();
}

// VTK's keys would fly, reset the camera or draw the scan as wireframe there.
TEST_F(Matching, TheScansViewTurnsOnFromItsCameraAndAnswersNoneOfVtksKeys) {
  TLVTKView& view = *startMatching().meshView();
  ASSERT_TRUE(test::waitExposed(&view));
  vtkCamera& camera = *view.renderer()->GetActiveCamera();
  const Point3d position(camera.GetPosition());
  const Vec3d direction(camera.GetDirectionOfProjection());
  vtkRenderWindowInteractor& interactor = *view.renderWidget()->interactor();
  for (const char key : std::string_view("fFwWsSrRpP3")) {
    interactor.SetEventInformation(100, 100, 0, 0, key);
    for (const auto event :
         {vtkCommand::KeyPressEvent, vtkCommand::CharEvent, vtkCommand::KeyReleaseEvent}) {
      interactor.InvokeEvent(event);
    }
  }
  EXPECT_THAT(Point3d(camera.GetPosition()), test::IsNear(position, 1e-9));
  EXPECT_EQ(view.meshActor()->GetProperty()->GetRepresentation(), VTK_SURFACE);
  EXPECT_FALSE(view.renderWidget()->renderWindow()->GetStereoRender());

  // A short drag turns the view a little from where its camera was placed.
  view.setRotateMode(true);
  dragFromTheMiddle(*view.renderWidget(), QPoint(3, 0));
  const double turned = dot(Vec3d(camera.GetDirectionOfProjection()), direction);
  EXPECT_LT(turned, 1 - 1e-9);
  EXPECT_GT(turned, 0.99);
}

TEST_F(Matching, EachPickIsAnUndoStepOfItsPointAndItsMarker) {
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  clickPairs(matching, truth);
  ASSERT_EQ(matching.countMeshPicks(), 3);
  ASSERT_EQ(matching.countVolumePicks(), 3);
  MeshMarkerSet* onCt = doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  ASSERT_TRUE(onCt);
  EXPECT_EQ(onCt->getMarkerCount(), 3);
  EXPECT_EQ(matching.meshView()->markerCount(), 3);
  // The scan's view shows its cones as soon as they are picked, and not after their undo.
  TLVTKView& view = *matching.meshView();
  EXPECT_GT(yellowPixelsShown(view), 30);

  QUndoStack& undo = doc.workflow().getUndoStack();
  EXPECT_EQ(undo.undoText(), "picking of the point.");
  undo.undo();  // the last pick on the CT
  EXPECT_EQ(matching.countVolumePicks(), 2);
  EXPECT_EQ(onCt->getMarkerCount(), 2);
  EXPECT_FALSE(matching.meshView()->matchButton()->isEnabled());
  undo.undo();  // and on the scan
  EXPECT_EQ(matching.countMeshPicks(), 2);
  EXPECT_EQ(matching.meshView()->markerCount(), 2);
  const int twoShown = yellowPixelsShown(view);
  undo.undo();
  undo.undo();
  undo.undo();
  undo.undo();
  EXPECT_EQ(view.markerCount(), 0);
  EXPECT_EQ(yellowPixelsShown(view), 0);
  for (int i = 0; i < 4; ++i) undo.redo();
  EXPECT_EQ(yellowPixelsShown(view), twoShown);
  undo.redo();
  undo.redo();
  EXPECT_EQ(matching.countMeshPicks(), 3);
  EXPECT_EQ(matching.countVolumePicks(), 3);
  EXPECT_TRUE(matching.meshView()->matchButton()->isEnabled());

  // Clearing takes every marker off.
  matching.meshView()->clearButton()->click();
  EXPECT_EQ(onCt->getMarkerCount(), 0);
  EXPECT_EQ(matching.meshView()->markerCount(), 0);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  matching.setBackViews();
}

// Backspace over the 3-D view looked for the CT's markers where the matching keeps none, and a
// marker taken alone would have left its point counted: it takes the last point on the CT back
// whole, as an undo step, also where the scan was picked after it.
TEST_F(Matching, BackspaceOverTheThreeDViewTakesTheLastPointOnTheCtBackWhole) {
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  clickPairs(matching, test::xformOf(options.scanToVolume));
  ASSERT_EQ(matching.countVolumePicks(), 3);
  MeshMarkerSet& onCt = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  QWidget* volumeWidget = doc.sliceViews().getVolumeView()->getRenderWidget();
  const auto backspace = [&] {
    volumeWidget->setFocus();
    QTest::keyClick(volumeWidget, Qt::Key_Backspace);
    settle();
  };
  const auto expectPicks = [&](int onScan, int onTheCt) {
    EXPECT_EQ(matching.countMeshPicks(), onScan);
    EXPECT_EQ(matching.meshView()->markerCount(), onScan);
    EXPECT_EQ(matching.countVolumePicks(), onTheCt);
    EXPECT_EQ(onCt.getMarkerCount(), onTheCt);
  };
  QUndoStack& undo = doc.workflow().getUndoStack();
  MeshMarkerSet::Vec second;
  ASSERT_TRUE(onCt.getMarkerPoint(1, second));

  backspace();
  expectPicks(3, 2);
  EXPECT_FALSE(matching.meshView()->matchButton()->isEnabled());
  EXPECT_EQ(undo.undoText(), "removal of the point.");
  // The scan's last point came after the CT's second: the second goes, the scan's stay.
  undo.undo();
  undo.undo();
  expectPicks(3, 2);
  backspace();
  expectPicks(3, 1);
  undo.undo();
  expectPicks(3, 2);
  MeshMarkerSet::Vec back;
  ASSERT_TRUE(onCt.getMarkerPoint(1, back));
  EXPECT_LT(distanceBetween(Point3d(back.data()), Point3d(second.data())), 1e-9);
  undo.undo();
  expectPicks(2, 2);
  while (undo.canRedo()) undo.redo();
  expectPicks(3, 1);

  for (int i = 0; i < 2; ++i) backspace();
  expectPicks(3, 0);
  const int steps = undo.count();
  backspace();
  EXPECT_EQ(undo.count(), steps) << "nothing left to take back";
  matching.setBackViews();
}

// Files are shown beside the whole 3-D view in their own coordinates, outside the case: their
// points pair with the CT's as a scan's do, but nothing can be matched or moved.
TEST_F(Matching, MeshFilesAreViewedBesideTheWholeThreeDViewAndPickedInPairsWithTheCt) {
  test::ScratchFolder folder;
  ASSERT_TRUE(mesh.writePolFile((folder / "scan.POL").string()));
  const auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  writer->SetInputData(test::tetrahedron(3));
  writer->SetFileName((folder / "small.stl").c_str());
  ASSERT_EQ(writer->Write(), 1);
  const QStringList files = {QString::fromStdString((folder / "scan.POL").string()),
                             QString::fromStdString((folder / "small.stl").string())};
  // Room for a quarter of the window wider than the view's least.
  window->resize(1800, 1000);
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  const QWidget& volumeWidget = *volumeView.getRenderWidget();
  const ON_Xform placed = getObjectUserDataXform(scan);
  PointMatching& matching = window->pointMatching();

  // Beside a 3-D view that is already whole, the view is 450 pixels wide and the 3-D view stays.
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    doc.window().toggleViewMaximized(ViewType::Volume, whole);
    settle();
    const int side = whole ? 450 : std::min(volumeWidget.width(), volumeWidget.height());
    prompts.files = {files};
    viewMesh(*window);
    settle();
    ASSERT_TRUE(matching.isActive());
    EXPECT_FALSE(matching.isMatchingScan());
    TLVTKView& view = *matching.meshView();
    EXPECT_EQ(view.meshCount(), 2);
    EXPECT_EQ(view.size(), QSize(side, side));
    EXPECT_TRUE(volumeView.getMode());
    EXPECT_FALSE(view.matchButton()->isVisible());
    if (!whole) break;
    view.close();
    settle();
    EXPECT_FALSE(matching.isActive());
    EXPECT_TRUE(volumeView.getMode());
  }

  clickPairs(matching, test::xformOf(options.scanToVolume));
  EXPECT_EQ(matching.countMeshPicks(), 3);
  EXPECT_EQ(matching.countVolumePicks(), 3);
  EXPECT_EQ(matching.meshView()->markerCount(), 3);
  EXPECT_FALSE(matching.canMatch());

  // Closed, it gives the 3-D view back; the picks' steps may still be undone and redone.
  matching.meshView()->close();
  settle();
  EXPECT_FALSE(matching.isActive());
  EXPECT_FALSE(volumeView.getMode());
  QUndoStack& undo = doc.workflow().getUndoStack();
  while (undo.canUndo()) undo.undo();
  while (undo.canRedo()) undo.redo();
  EXPECT_EQ(matching.countMeshPicks(), 0);
  EXPECT_TRUE(getObjectUserDataXform(scan) == placed);
}

// The CT rendered as a volume is picked where its grey values become as opaque as at the bone
// level. A fixed low opacity stopped on the gums that a lowered bone level shows faintly, and a
// scan in front, such as the case's own on the gums, gave its point for one of the CT.
TEST_F(Matching, APickOnTheRenderedCtLandsOnTheBoneBehindTheGumsAndAScan) {
  doc.volumeRendering().setUpVolumeView();
  test::ScratchFolder folder;
  ASSERT_TRUE(mesh.writePolFile((folder / "scan.POL").string()));
  const phantom::ImplantSite& site = phantom::truth().implantSites.front();
  ASSERT_LT(phantom::distanceToScanSurface(site.crest), -1) << "under the gums";
  const Point3d crest(site.crest.data());
  const struct {
    const char* what;
    int boneLevel;
    bool scanOnTheCt;
  } cases[] = {
      {"the gums shown faintly", 150, false},
      {"the scan on the gums", doc.session().options().m_nVolumeViewBoneLevel, true},
  };
  PointMatching& matching = window->pointMatching();
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  for (const auto& [what, boneLevel, scanOnTheCt] : cases) {
    SCOPED_TRACE(what);
    doc.objects().setObjectTransform(
        scan, scanOnTheCt ? test::xformOf(options.scanToVolume) : ON_Xform::Identity(),
        ViewType::Unassigned, true);
    doc.selection().setObjectVisible(scan, scanOnTheCt);
    doc.executeCommand(VRBoneLevel, boneLevel);
    prompts.files = {{QString::fromStdString((folder / "scan.POL").string())}};
    viewMesh(*window);
    settle();
    ASSERT_TRUE(matching.isActive());
    matching.meshView()->setRotateMode(false);
    vtkCamera& camera = *volumeView.getRenderer()->GetActiveCamera();
    camera.SetFocalPoint(crest.data());
    camera.SetPosition((crest + Vec3d(0, 0, 200)).data());
    camera.SetViewUp(0, 1, 0);
    volumeView.getRenderer()->ResetCameraClippingRange();
    settle();
    press(volumeView.getRenderWidget(),
          pixelOf(*volumeView.getRenderer(), *volumeView.getRenderWidget(), crest));
    ASSERT_EQ(matching.countVolumePicks(), 1);
    MeshMarkerSet::Vec at;
    ASSERT_TRUE(doc.pointPicking().getMeshMarkerSet(ViewType::Volume)->getMarkerPoint(0, at));
    EXPECT_LT(distanceBetween(Point3d(at.data()), crest), 0.4)
        << at[0] << ' ' << at[1] << ' ' << at[2];
    matching.meshView()->close();
    settle();
  }
}

// Shown as its bone surface, the CT is picked on that surface. The scan's view chooses picking or
// turning for both views, where Ctrl picks in the 3-D view all the same; seven points at most.
TEST_F(Matching, TheBoneSurfaceTakesSevenPointsInPickModeOrWithCtrl) {
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  QWidget* widget = volumeView.getRenderWidget();
  const auto pixel = [&](const phantom::Point& at) {
    return pixelOf(*volumeView.getRenderer(), *widget, Point3d(at.data()));
  };
  const phantom::Point& crest = phantom::truth().implantSites.front().crest;
  ASSERT_TRUE(matching.meshView()->isRotateMode());
  press(widget, pixel(crest));
  EXPECT_EQ(matching.countVolumePicks(), 0) << "a turn";
  press(widget, pixel(crest), Qt::ControlModifier);
  ASSERT_EQ(matching.countVolumePicks(), 1);
  MeshMarkerSet::Vec at;
  ASSERT_TRUE(doc.pointPicking().getMeshMarkerSet(ViewType::Volume)->getMarkerPoint(0, at));
  EXPECT_LT(distanceBetween(Point3d(at.data()), Point3d(crest.data())), 0.5)
      << at[0] << ' ' << at[1] << ' ' << at[2];

  matching.meshView()->setRotateMode(false);
  for (const phantom::Tooth& tooth : phantom::truth().teeth)
    if (tooth.present) press(widget, pixel(tooth.cusp));
  EXPECT_EQ(matching.countVolumePicks(), PointMatching::kMostPoints);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("no more than 7 points are possible"));
  matching.setBackViews();
}

// A tooth on one side of the scan's view is on the same side of the CT's, whatever frame the scan's
// file holds it in, so that two picks on the same side make a pair.
class MatchingViews : public Matching {
 protected:
  MatchingViews() : Matching(bothJaws()) {}

  // Where three cusps show in each view, with the scan's file turned by `turn` from the phantom's.
  std::map<int, std::pair<QPoint, QPoint>> cuspsSeen(const ON_Xform& turn) {
    phantom::Scan turned = phantom::makeScan(options);
    for (auto& vertex : turned.vertices) {
      const ON_3dPoint at = turn * ON_3dPoint(vertex[0], vertex[1], vertex[2]);
      vertex = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
    }
    const CFlatMesh file = test::meshOf(turned);
    scan->setPolyData(meshToPolyData(&file));
    const ON_Xform toFile = turn * test::xformOf(options.scanToVolume).Inverse();

    PointMatching& matching = startMatching();
    EXPECT_TRUE(matching.isActive());
    TLVTKView& view = *matching.meshView();
    EXPECT_TRUE(test::waitExposed(&view));
    view.render();
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    std::map<int, std::pair<QPoint, QPoint>> seen;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi != 47 && tooth.fdi != 41 && tooth.fdi != 37) continue;
      const ON_3dPoint onCt(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2]);
      const ON_3dPoint onScan = toFile * onCt;
      seen[tooth.fdi] = {
          pixelOf(*view.renderer(), *view.renderWidget(), {onScan.x, onScan.y, onScan.z}),
          pixelOf(*volumeView.getRenderer(), *volumeView.getRenderWidget(),
                  {onCt.x, onCt.y, onCt.z})};
    }
    view.close();
    settle();
    return seen;
  }
};

TEST_F(MatchingViews, EachToothShowsOnTheSameSideOfBothViewsWhateverTheScansFrame) {
  const ON_Xform turns[] = {
      ON_Xform::Identity(),
      ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0}),  // upside down in its file
      ON_Xform::Rotation(std::numbers::pi, {0, 0, 1}, {0, 0, 0}),  // front to back
      ON_Xform::Rotation(2.1, {1, 1, 0.3}, {5, -8, 40}),
  };
  for (const ON_Xform& turn : turns) {
    const auto seen = cuspsSeen(turn);
    ASSERT_EQ(seen.size(), 3u);
    const auto side = [&](auto view) {
      const QPoint right = view(seen.at(47)), left = view(seen.at(37)), front = view(seen.at(41));
      // Left of right on the screen, and the front teeth above or below the molars.
      return std::pair(left.x() > right.x(), 2 * front.y() > left.y() + right.y());
    };
    const auto onScan = side([](const auto& pair) { return pair.first; });
    const auto onCt = side([](const auto& pair) { return pair.second; });
    EXPECT_EQ(onScan, onCt) << turn[0][0] << ' ' << turn[1][1] << ' ' << turn[2][2];
  }
}

// From above the lower jaw the upper one's teeth stand in front of the case's, and from below the
// upper jaw the lower one's: they are cut away where the two rows meet, and a click on a cusp of
// the case's jaw lands on that cusp, not on the tooth in front of it.
TEST_F(MatchingViews, AClickOnACuspOfTheCasesJawLandsOnItInACtOfBothJaws) {
  oxaPolyData* upperScan =
      doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(kUpperJaw));
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    doc.session().setCurrentJaw(jaw);
    drawArchOnTeeth(jaw, phantom::truth().teeth, mirrorHeight());
    // The other jaw's scan would stand in the 3-D view.
    doc.selection().setObjectVisible(jaw == kUpperJaw ? scan : upperScan, false);
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isMatchingScan());
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    const QWidget& widget = *volumeView.getRenderWidget();
    MeshMarkerSet& markers = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
    int picked = 0;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (!tooth.present || picked == PointMatching::kMostPoints) continue;
      Point3d cusp(tooth.cusp.data());
      if (jaw == kUpperJaw) cusp[2] = 2 * mirrorHeight() - cusp[2];
      const QPoint pixel = pixelOf(*volumeView.getRenderer(), widget, cusp);
      EXPECT_TRUE(widget.rect().contains(pixel)) << jaw << ' ' << tooth.fdi;
      ASSERT_TRUE(matching.pickInVolumeView(pixel)) << jaw << ' ' << tooth.fdi;
      MeshMarkerSet::Vec at;
      ASSERT_TRUE(markers.getMarkerPoint(picked++, at));
      // Where the cusps of the two rows touch, the click lands on the cut just beyond.
      EXPECT_LT(distanceBetween(Point3d(at.data()), cusp), 1.5) << jaw << ' ' << tooth.fdi;
    }
    EXPECT_EQ(picked, PointMatching::kMostPoints);
    keepMatchingPicture(matching, jaw == kUpperJaw ? "matching-both-jaws-upper.png"
                                                   : "matching-both-jaws-lower.png");
    matching.setBackViews();
    settle();
  }
}

// A CT that ends partway up the crowns: its bone surface is open where the volume ends, each cut
// crown a hollow ring seen from above. A click through a ring lands on the crown's cut end, where
// the user sees it, not on the far side of the tooth from within, nor on the wall of its pulp that
// a line down a leaning crown runs beside.
class MatchingCutCrowns : public Matching {
 protected:
  MatchingCutCrowns() : Matching(cutCrowns()) {}

  static constexpr double kTop = -2;

  static vtkImageData* cutCrowns() {
    static const ImagePointer image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, kTop}}));
    return image;
  }

  /// Whether the CT's last slice shows tooth within half a millimetre of `point` all round: a
  /// click there, rounded to a pixel, goes into the tooth through its cut end.
  static bool toothAllRound(const Point3d& point, double level) {
    vtkImageData& ct = *cutCrowns();
    for (const auto& [dx, dy] :
         {std::pair{0.0, 0.0}, {0.5, 0.0}, {-0.5, 0.0}, {0.0, 0.5}, {0.0, -0.5}}) {
      double at[3] = {point[0] + dx, point[1] + dy, kTop}, within[3];
      int voxel[3];
      if (!ct.ComputeStructuredCoordinates(at, voxel, within)) return false;
      if (ct.GetScalarComponentAsDouble(voxel[0], voxel[1], voxel[2], 0) < level) return false;
    }
    return true;
  }
};

TEST_F(MatchingCutCrowns, APickThroughACutCrownLandsOnItsCutEndAndOneOnTheBoneAsBefore) {
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isActive());
  matching.meshView()->setRotateMode(false);
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  vtkRenderer& renderer = *volumeView.getRenderer();
  QWidget& widget = *volumeView.getRenderWidget();
  const double top = cutCrowns()->GetBounds()[5];
  const phantom::Point& crest = phantom::truth().implantSites.front().crest;
  std::vector<std::pair<std::string, Point3d>> targets{
      {"the crest of a gap", Point3d(crest.data())}};
  const double level = doc.session().options().m_nVolumeViewBoneLevel;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    if (!tooth.present) continue;
    // Where the tooth's axis meets the CT's end, in the middle of the ring that the crown shows,
    // and across the ring the way the tooth leans, past its pulp's walls.
    const Point3d neck(tooth.neck.data());
    const Vec3d up = neck - Point3d(tooth.apex.data());
    const Point3d middle = neck + up * ((top - neck[2]) / up[2]);
    const Vec3d across = Vec3d(up[0], up[1], 0).normalized();
    for (int step = -4; step <= 4; ++step) {
      const Point3d target = middle + across * (0.5 * step);
      if (step == 0 || toothAllRound(target, level))
        targets.emplace_back("tooth " + std::to_string(tooth.fdi) + ", " +
                                 std::to_string(step * 5) + " tenths of a mm across",
                             target);
    }
  }
  MeshMarkerSet& markers = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  for (const auto& [what, target] : targets) {
    SCOPED_TRACE(what);
    press(&widget, pixelOf(renderer, widget, target));
    ASSERT_EQ(matching.countVolumePicks(), 1);
    MeshMarkerSet::Vec at;
    ASSERT_TRUE(markers.getMarkerPoint(0, at));
    // Within two voxels: the surface ends short of the last slice by up to one of its own.
    EXPECT_LT(distanceBetween(Point3d(at.data()), target), 0.8)
        << at[0] << ' ' << at[1] << ' ' << at[2];
    doc.workflow().getUndoStack().undo();
  }
}

}  // namespace

namespace {

// A patient who bites, in a CT that reaches down to the chin rest, with a crown of metal and grey
// values that are not HU: the matching cuts the upper jaw away where the rows meet, shows the
// lower crowns and takes clicks on them there, not on the upper crowns in front of them.
class BiteJawSplit : public Matching {
 protected:
  BiteJawSplit() : Matching(biteJaws()) {
    scan->setPolyData(meshToPolyData(&biteMesh));
    settle();
  }

  static vtkImageData* biteJaws() {
    static const ImagePointer image = [] {
      phantom::VolumeOptions volume = phantom::biteVolumeOptions(0.5);
      volume.low = {-45, -45, -64};
      volume.high = {45, 35, 30};
      return test::imageOf(phantom::makeVolume(volume));
    }();
    return image;
  }

  const phantom::ScanOptions biteOptions{.triangles = 30'000, .bite = true};
  const CFlatMesh biteMesh = test::meshOf(phantom::makeScan(biteOptions));
};

// Until the user has drawn the arch, it lies where the case's box puts it, which may be anywhere in
// the jaws: nothing is cut away, and the whole CT is shown.
TEST_F(BiteJawSplit, WithTheArchNeverDrawnNothingIsCutAway) {
  doc.session().setCurrentJaw(kLowerJaw);
  PointMatching& matching = startMatching();
  ASSERT_TRUE(matching.isMatchingScan());
  EXPECT_EQ(cutsOfTheBone(), 0);
  matching.setBackViews();
  settle();
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    doc.session().setCurrentJaw(jaw);
    EXPECT_FALSE(doc.anatomy().isArchPlaced(jaw));
    const auto split = findCaseJawSplit(doc);
    std::cerr << "arch never drawn, jaw " << jaw << ": "
              << (split ? "cut at z=" + std::to_string(split->z) : std::string("nothing cut"))
              << '\n';
    EXPECT_FALSE(split) << jaw;
  }
}

// Nor is the arch needed for the fine fit to keep the other jaw out of its way: the split is looked
// for about the scan where the rough match put it, a few millimetres off, for either jaw's scan.
TEST_F(BiteJawSplit, WithTheArchNeverDrawnTheFitPartsTheJawsAboutTheRoughlyPlacedScan) {
  const phantom::Truth& truth = phantom::biteTruth();
  for (const bool upper : {false, true}) {
    doc.session().setCurrentJaw(upper ? kUpperJaw : kLowerJaw);
    ASSERT_FALSE(doc.anatomy().isArchPlaced(doc.session().currentJaw()));
    phantom::ScanOptions options = biteOptions;
    options.upper = upper;
    const phantom::Scan jawScan = phantom::makeScan(options);
    for (const double off : {-4.0, 0.0, 4.0}) {
      SCOPED_TRACE((upper ? "upper scan " : "lower scan ") + std::to_string(off) + " mm up");
      Box3d placed;
      for (const auto& [x, y, z] : jawScan.vertices) {
        const phantom::Point at = options.scanToVolume.apply({x, y, z});
        placed.include(Point3d(at[0], at[1], at[2] + off));
      }
      const auto split = findCaseJawSplit(doc, placed);
      ASSERT_TRUE(split);
      EXPECT_GE(split->z, truth.occlusionLow - 0.5);
      EXPECT_LE(split->z, truth.occlusionHigh + 0.5);
    }
  }
}

// Once no surface is shown, as after a level at which none was found, the one stored beside the
// case is shown again in place of one calculated anew: the matching cuts it as it cuts one that it
// waited for.
TEST_F(BiteJawSplit, TheStoredBoneSurfaceIsCutAsACalculatedOneIs) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  doc.session().setFilePath(folder.filePath("case.tvl"));
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth().teeth);
  startMatching();
  ASSERT_TRUE(QFileInfo::exists(folder.filePath("isoSurface.bvtkPolyData")));
  EXPECT_EQ(cutsOfTheBone(), 1);
  BoneSurface& bone = doc.volumeRendering().surface();
  bone.clear();
  doc.volumeRendering().reExecutePipeline();
  EXPECT_FALSE(bone.isCalculating()) << "not read from the store";
  PointMatching& matching = matchingWhenShown();
  ASSERT_TRUE(matching.isMatchingScan());
  EXPECT_EQ(cutsOfTheBone(), 1);
  matching.setBackViews();
  settle();
}

// Where the system can start no thread, the bone surface is made and the split looked for on the
// window's thread, and the other jaw is cut away all the same.
TEST_F(BiteJawSplit, WhereNoThreadCanStartTheOtherJawIsCutAwayAllTheSame) {
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth().teeth);
  // As the program does when it starts: VTK's loops then need no thread that cannot start.
  startVtkThreads();
  {
    const test::NoThreadStarts none;
    ASSERT_NO_THROW(doc.executeCommand(PRCommonAlign, 2));
    EXPECT_GT(none.refused(), 0);
  }
  PointMatching& matching = matchingWhenShown();
  ASSERT_TRUE(matching.isMatchingScan());
  EXPECT_EQ(cutsOfTheBone(), 1);
  matching.setBackViews();
  settle();
}

TEST_F(BiteJawSplit, TheMatchingViewShowsTheLowerCrownsAndClicksLandOnThem) {
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth().teeth);
  PointMatching& matching = startMatching();
  const auto split = findCaseJawSplit(doc);
  ASSERT_TRUE(split);
  std::cerr << "arch drawn: cut at z=" << split->z
            << " where the rows meet between z=" << phantom::biteTruth().occlusionLow
            << " and z=" << phantom::biteTruth().occlusionHigh << '\n';
  EXPECT_EQ(cutsOfTheBone(), 1);
  ASSERT_TRUE(matching.isMatchingScan());
  CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
  const QWidget& widget = *volumeView.getRenderWidget();
  MeshMarkerSet& markers = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  int picked = 0;
  for (const phantom::Tooth& tooth : phantom::biteTruth().teeth) {
    if (!tooth.present || tooth.fdi / 10 <= 2 || picked == PointMatching::kMostPoints) continue;
    const Point3d cusp(tooth.cusp.data());
    const QPoint pixel = pixelOf(*volumeView.getRenderer(), widget, cusp);
    EXPECT_TRUE(widget.rect().contains(pixel)) << tooth.fdi;
    ASSERT_TRUE(matching.pickInVolumeView(pixel)) << tooth.fdi;
    MeshMarkerSet::Vec at;
    ASSERT_TRUE(markers.getMarkerPoint(picked++, at));
    // On the lower crown, or on the cut through it where it reaches past the split.
    const phantom::Point onCt{at[0], at[1], at[2]};
    EXPECT_LT(phantom::distanceToScanSurface(onCt, true), 1.0)
        << tooth.fdi << ' ' << at[0] << ' ' << at[1] << ' ' << at[2];
    EXPECT_LT(distanceBetween(Point3d(at.data()), cusp), 4.0) << tooth.fdi;
  }
  EXPECT_EQ(picked, PointMatching::kMostPoints);
  keepMatchingPicture(matching, "matching-bite-lower.png");
  matching.setBackViews();
  settle();
}

}  // namespace

namespace {

// Both jaws biting so deep that their crowns run into each other, as where the cusps of a
// patient's rows interlock along the whole arch and the incisors of one stand over the other's: no
// layer between the rows is freer of tooth than the rows, and nothing is cut away. From above the
// lower jaw the upper one hides its crowns, and from below the upper jaw the lower one: the
// matching looks from where the case's crowns show.
class MatchingViewSides : public Matching {
 protected:
  MatchingViewSides() : Matching(mergedJaws()) {
    upperScan = doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(kUpperJaw));
    settle();
  }

  // A crown's height into the other's, the mirror 3 mm below the highest cusps.
  static double mergedMirror() { return mirrorHeight() - 3; }

  static vtkImageData* mergedJaws() {
    static const ImagePointer image = test::withMirroredJaw(
        phantom::makeVolume(
            {.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, mergedMirror() - 0.1}}),
        0);
    return image;
  }

  // Of the jaw's teeth, by the lower ones they mirror, those on whose crown a click at the middle
  // of the crown, as the 3-D view shows it, lands: on that tooth's surface, on the jaw's side of
  // the mirror.
  std::vector<int> crownsPickedOn(PointMatching& matching, int jaw) {
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    const QWidget& widget = *volumeView.getRenderWidget();
    MeshMarkerSet& markers = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
    const bool upper = jaw == kUpperJaw;
    const auto mirrored = [&](Point3d p) {
      if (upper) p[2] = 2 * mergedMirror() - p[2];
      return p;
    };
    std::vector<int> landed;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (!tooth.present) continue;
      const Point3d cusp(tooth.cusp.data()), neck(tooth.neck.data());
      const QPoint pixel =
          pixelOf(*volumeView.getRenderer(), widget, mirrored(cusp + (neck - cusp) * 0.4));
      if (!widget.rect().contains(pixel) || !matching.pickInVolumeView(pixel)) continue;
      MeshMarkerSet::Vec at;
      if (!markers.getMarkerPoint(0, at)) continue;
      const Point3d onLower = mirrored(Point3d(at.data()));
      const auto nearest = phantom::nearestTooth({onLower[0], onLower[1], onLower[2]});
      if (nearest.fdi == tooth.fdi && std::abs(nearest.distance) < 0.6 &&
          onLower[2] < mergedMirror())
        landed.push_back(tooth.fdi);
      doc.workflow().getUndoStack().undo();
    }
    return landed;
  }

  void startOnJaw(int jaw) {
    doc.session().setCurrentJaw(jaw);
    drawArchOnTeeth(jaw, phantom::truth().teeth, jaw == kUpperJaw ? mergedMirror() : 0);
    doc.selection().setObjectVisible(jaw == kUpperJaw ? scan : upperScan, false);
  }

  oxaPolyData* upperScan = nullptr;
};

TEST_F(MatchingViewSides, WhereNoSplitIsFoundTheViewTurnsToWhereTheCasesCrownsShow) {
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    SCOPED_TRACE(jaw == kUpperJaw ? "upper jaw" : "lower jaw");
    startOnJaw(jaw);
    ASSERT_FALSE(findCaseJawSplit(doc));
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isMatchingScan());
    EXPECT_EQ(cutsOfTheBone(), 0);
    const std::vector<int> landed = crownsPickedOn(matching, jaw);
    std::cerr << "no split, jaw " << jaw << ": clicks land on " << landed.size()
              << " crowns of the case's jaw\n";
    // Seen from the front, the front teeth and premolars show; the molars stand behind them.
    EXPECT_GE(landed.size(), 4u);
    keepMatchingPicture(
        matching, jaw == kUpperJaw ? "matching-no-split-upper.png" : "matching-no-split-lower.png");

    // The scan's view looks at the scan as the 3-D view looks at the CT, its teeth on the same
    // side of the screen; the upper jaw here is no scan's, but the lower one mirrored.
    if (jaw == kUpperJaw) {
      matching.setBackViews();
      settle();
      continue;
    }
    const ON_Xform toCt = test::xformOf(options.scanToVolume);
    vtkCamera& onScan = *matching.meshView()->renderer()->GetActiveCamera();
    vtkCamera& onCt = *doc.sliceViews().getVolumeView()->getRenderer()->GetActiveCamera();
    const auto inCt = [&](const double* v) {
      const ON_3dVector turned = toCt * ON_3dVector(v[0], v[1], v[2]);
      return Vec3d(turned.x, turned.y, turned.z).normalized();
    };
    EXPECT_GT(dot(inCt(onScan.GetDirectionOfProjection()), Vec3d(onCt.GetDirectionOfProjection())),
              std::cos(0.2));
    EXPECT_GT(dot(inCt(onScan.GetViewUp()), Vec3d(onCt.GetViewUp()).normalized()), std::cos(0.2));
    matching.setBackViews();
    settle();
  }
}

// "Clear points" takes every point, and leaves the mode as it shows: the next click on each view
// picks there.
TEST_F(MatchingViewSides, AClickAfterClearPointsLandsOnATooth) {
  startOnJaw(kLowerJaw);
  PointMatching& matching = startMatching();
  const auto tooth = std::ranges::find(phantom::truth().teeth, 41, &phantom::Tooth::fdi);
  picksLandOnTheToothAroundClearPoints(matching, *tooth, options.scanToVolume, 0.4, 0.6);
}

}  // namespace

namespace {

std::string biteName(const phantom::Bite& bite) {
  return "Overbite" + std::to_string(static_cast<int>(bite.overbite)) + "mm" +
         (bite.curve < 1 ? "HalfCurve" : "");
}

// The patient who bites, the rows interlocking with the upper incisors 2 and 4 mm over the lower
// ones, the lower row with its crowns' curve and with half of it: with the arch drawn on the case's
// teeth, the matching shows the case's crowns, the other jaw cut away where the rows part or,
// where they cannot be told apart, from where they show.
class MatchingViewSidesInterlocking : public Matching,
                                      public testing::WithParamInterface<phantom::Bite> {
 protected:
  MatchingViewSidesInterlocking() : Matching(interlocking(GetParam())) {
    scan->setPolyData(meshToPolyData(&biteMesh));
    upperScan =
        doc.objects().addPolyData(meshToPolyData(&upperMesh), getModelObjectName(kUpperJaw));
    settle();
  }

  static vtkImageData* interlocking(const phantom::Bite& bite) {
    static std::map<phantom::Bite, ImagePointer> made;
    ImagePointer& image = made[bite];
    if (!image) {
      phantom::VolumeOptions volume = phantom::biteVolumeOptions(0.5);
      volume.low = {-45, -45, -64};
      volume.high = {45, 35, 30};
      volume.overbite = bite.overbite;
      volume.curve = bite.curve;
      image = test::imageOf(phantom::makeVolume(volume));
    }
    return image;
  }

  const phantom::ScanOptions biteOptions{.triangles = 30'000,
                                         .bite = true,
                                         .overbite = GetParam().overbite,
                                         .curve = GetParam().curve};
  const CFlatMesh biteMesh = test::meshOf(phantom::makeScan(biteOptions));
  const CFlatMesh upperMesh = test::meshOf(phantom::makeScan({.triangles = 30'000,
                                                              .bite = true,
                                                              .upper = true,
                                                              .overbite = GetParam().overbite,
                                                              .curve = GetParam().curve}));
  oxaPolyData* upperScan = nullptr;
};

TEST_P(MatchingViewSidesInterlocking, TheCasesCrownsShow) {
  const phantom::Bite& bite = GetParam();
  const phantom::Truth& truth = phantom::biteTruth(bite);
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    const bool upper = jaw == kUpperJaw;
    SCOPED_TRACE(upper ? "upper jaw" : "lower jaw");
    doc.session().setCurrentJaw(jaw);
    drawArchOnTeeth(jaw, truth.teeth);
    // The other jaw's scan would stand in the 3-D view.
    doc.selection().setObjectVisible(upper ? scan : upperScan, false);
    const bool split = findCaseJawSplit(doc).has_value();
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isMatchingScan());
    EXPECT_EQ(cutsOfTheBone(), split ? 1 : 0);
    expectDirectionListTrue("matching");
    CTarveluneView& volumeView = *doc.sliceViews().getVolumeView();
    const QWidget& widget = *volumeView.getRenderWidget();
    MeshMarkerSet& markers = *doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
    int teeth = 0, landed = 0;
    for (const phantom::Tooth& tooth : truth.teeth) {
      if (!tooth.present || (tooth.fdi / 10 <= 2) != upper) continue;
      ++teeth;
      const Point3d cusp(tooth.cusp.data()), neck(tooth.neck.data());
      const QPoint pixel = pixelOf(*volumeView.getRenderer(), widget, cusp + (neck - cusp) * 0.3);
      if (!widget.rect().contains(pixel) || !matching.pickInVolumeView(pixel)) continue;
      MeshMarkerSet::Vec at;
      if (!markers.getMarkerPoint(0, at)) continue;
      const auto nearest = phantom::nearestTooth({at[0], at[1], at[2]}, true, 0, bite);
      // On that crown, or on the cut through it where it reaches past the split.
      landed += nearest.fdi == tooth.fdi && std::abs(nearest.distance) < 1.0;
      doc.workflow().getUndoStack().undo();
    }
    std::cerr << "overbite " << bite.overbite << " curve " << bite.curve
              << (upper ? ", upper" : ", lower") << (split ? ", split found" : ", no split")
              << ": clicks land on " << landed << " of " << teeth << " crowns\n";
    EXPECT_GE(landed, split ? teeth * 3 / 4 : 4);
    keepMatchingPicture(matching, "matching-interlocking-" + biteName(bite) +
                                      (upper ? "-upper.png" : "-lower.png"));
    matching.setBackViews();
    settle();
  }
}

// In each column of `grid`, the first point of `surface` that a line along z meets from above,
// or from below; infinite where it meets none.
std::vector<double> seenAlongZ(vtkPolyData& surface, const phantom::Truth::Parting& grid,
                               bool fromBelow) {
  const auto [columns, rows] = grid.size;
  std::vector<double> seen(static_cast<std::size_t>(columns) * rows,
                           fromBelow ? INFINITY : -INFINITY);
  const auto span = [&](double low, double high, double from, int count) {
    return std::pair(std::max(0, static_cast<int>(std::ceil((low - from) / grid.step))),
                     std::min(count - 1, static_cast<int>(std::floor((high - from) / grid.step))));
  };
  vtkNew<vtkIdList> corners;
  vtkCellArray* triangles = surface.GetPolys();
  for (triangles->InitTraversal(); triangles->GetNextCell(corners);) {
    if (corners->GetNumberOfIds() != 3) continue;
    Point3d p[3];
    for (int c = 0; c < 3; ++c) surface.GetPoint(corners->GetId(c), p[c].data());
    const double area =
        (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (std::abs(area) < 1e-12) continue;
    const auto [i0, i1] = span(std::min({p[0][0], p[1][0], p[2][0]}),
                               std::max({p[0][0], p[1][0], p[2][0]}), grid.x, columns);
    const auto [j0, j1] = span(std::min({p[0][1], p[1][1], p[2][1]}),
                               std::max({p[0][1], p[1][1], p[2][1]}), grid.y, rows);
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const double x = grid.x + i * grid.step, y = grid.y + j * grid.step;
        const auto weight = [&](const Point3d& a, const Point3d& b) {
          return ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / area;
        };
        const double w0 = weight(p[1], p[2]), w1 = weight(p[2], p[0]), w2 = weight(p[0], p[1]);
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double z = w0 * p[0][2] + w1 * p[1][2] + w2 * p[2][2];
        double& first = seen[static_cast<std::size_t>(j) * columns + i];
        first = fromBelow ? std::min(first, z) : std::max(first, z);
      }
    }
  }
  return seen;
}

// Seen straight along z from the case's side, as the matching looks where it cuts: in each column
// of the truth, the case's row's biting surface shows, not the other row's nor a cut through the
// case's cusps. A cut at the split's plane took the lower molars' cusps away and left the upper
// incisors' edges standing in front of the lower crowns; a cut along the surface left slivers of
// them there, cut from their row.
TEST_P(MatchingViewSidesInterlocking, TheViewCutsTheOtherJawAwayWhereTheRowsPart) {
  const phantom::Bite& bite = GetParam();
  const phantom::Truth::Parting& parting = phantom::biteTruth(bite).parting;
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    const bool upper = jaw == kUpperJaw;
    SCOPED_TRACE(upper ? "upper jaw" : "lower jaw");
    doc.session().setCurrentJaw(jaw);
    drawArchOnTeeth(jaw, phantom::biteTruth(bite).teeth);
    doc.selection().setObjectVisible(upper ? scan : upperScan, false);
    ASSERT_TRUE(findCaseJawSplit(doc));
    PointMatching& matching = startMatching();
    ASSERT_TRUE(matching.isMatchingScan());
    // Straight from the case's side, and the list of directions says so.
    EXPECT_EQ(
        test::sideLookedFrom(*doc.sliceViews().getVolumeView()->getRenderer()->GetActiveCamera()),
        QString(upper ? "Bottom" : "Top"));
    expectDirectionListTrue("matching");
    const std::vector<double> seen = seenAlongZ(*boneAsShown(), parting, upper);
    // The bone surface lies a little outside the enamel, at the bone's lower level.
    constexpr double kOnCrown = 0.75;
    int own = 0, ownShown = 0, other = 0, otherShown = 0;
    for (std::size_t c = 0; c < seen.size(); ++c) {
      const double ownRow = upper ? parting.upperBottom[c] : parting.lowerTop[c];
      const double otherRow = upper ? parting.lowerTop[c] : parting.upperBottom[c];
      if (!std::isnan(ownRow)) {
        ++own;
        ownShown += std::abs(seen[c] - ownRow) < kOnCrown;
      }
      // Where the rows touch, which one shows cannot be told.
      if (!std::isnan(otherRow) && !(std::abs(otherRow - ownRow) < 2 * kOnCrown)) {
        ++other;
        otherShown += std::abs(seen[c] - otherRow) < kOnCrown;
      }
    }
    std::cerr << "overbite " << bite.overbite << " curve " << bite.curve
              << (upper ? ", upper" : ", lower") << ": the case's crowns show in " << ownShown
              << " of " << own << " columns, the other row's in " << otherShown << " of " << other
              << '\n';
    EXPECT_GT(ownShown, 0.75 * own);
    EXPECT_LT(otherShown, 0.04 * other);
    matching.setBackViews();
    settle();
    EXPECT_EQ(cutsOfTheBone(), 0);
    expectDirectionListTrue("given back");
  }
}

// "Clear points" leaves the pick mode as it shows, where the other jaw is cut away as where it is
// not: the next clicks on the last lower molar land on it, on the scan and on the CT.
TEST_P(MatchingViewSidesInterlocking, AClickAfterClearPointsLandsOnATooth) {
  const phantom::Bite& bite = GetParam();
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth(bite).teeth);
  doc.selection().setObjectVisible(upperScan, false);
  PointMatching& matching = startMatching();
  const auto& teeth = phantom::biteTruth(bite).teeth;
  const auto tooth = std::ranges::find(teeth, 47, &phantom::Tooth::fdi);
  picksLandOnTheToothAroundClearPoints(matching, *tooth, biteOptions.scanToVolume, 0.3, 1.0, bite);
}

// The split is looked for on a worker: the matching opens at once, as where none is found, and
// cuts the other jaw away when the worker answers. A matching left before that gets nothing of
// it: the 3-D view keeps the camera that it is given back, and its bone stays whole. Begun again,
// the matching is cut.
TEST_P(MatchingViewSidesInterlocking, AMatchingLeftWhileTheSplitIsLookedForGetsNoneOfIt) {
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth(GetParam()).teeth);
  doc.selection().setObjectVisible(upperScan, false);
  vtkCamera& camera = *doc.sliceViews().getVolumeView()->getRenderer()->GetActiveCamera();
  const Point3d before(camera.GetPosition());
  doc.executeCommand(PRCommonAlign, 2);
  PointMatching& matching = window->pointMatching();
  ASSERT_TRUE(matching.isMatchingScan());
  ASSERT_TRUE(matching.isLookingForTheOtherJaw()) << "the window waited for the split";
  EXPECT_TRUE(matching.isCuttingTheOtherJaw());
  matching.setBackViews();
  EXPECT_FALSE(matching.isCuttingTheOtherJaw());
  const BoneSurface& bone = doc.volumeRendering().surface();
  EXPECT_TRUE(test::waitUntil(
      [&] { return !matching.isLookingForTheOtherJaw() && !bone.isCalculating(); }));
  settle();
  EXPECT_EQ(cutsOfTheBone(), 0);
  EXPECT_LT(distanceBetween(Point3d(camera.GetPosition()), before), 1e-6);
  startMatching();
  EXPECT_EQ(cutsOfTheBone(), 1);
  matching.setBackViews();
  settle();
}

// What the worker found of a CT that changed while it looked is of no CT the case holds: the
// split is looked for again, and the other jaw is cut away all the same.
TEST_P(MatchingViewSidesInterlocking, ACtChangedWhileTheSplitIsLookedForIsReadAgain) {
  doc.session().setCurrentJaw(kLowerJaw);
  drawArchOnTeeth(kLowerJaw, phantom::biteTruth(GetParam()).teeth);
  doc.selection().setObjectVisible(upperScan, false);
  doc.executeCommand(PRCommonAlign, 2);
  PointMatching& matching = window->pointMatching();
  ASSERT_TRUE(matching.isLookingForTheOtherJaw()) << "the window waited for the split";
  getVolumeData(doc.session().model())->getImageData()->Modified();
  matchingWhenShown();
  EXPECT_EQ(cutsOfTheBone(), 1);
  matching.setBackViews();
  settle();
}

INSTANTIATE_TEST_SUITE_P(Overbites, MatchingViewSidesInterlocking,
                         testing::Values(phantom::Bite(2), phantom::Bite(4), phantom::Bite(2, 0.5),
                                         phantom::Bite(4, 0.5)),
                         [](const auto& info) { return biteName(info.param); });

}  // namespace
