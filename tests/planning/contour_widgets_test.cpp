/*
 * Drives the contour editor of the volume design with mouse and key events and checks what reaches
 * the point cloud, the editors and the undo stack. The fixture opens the editor; drawCircle moves
 * the mouse with Shift held, and letting Shift go turns the moves into a contour, a plane of cloud
 * 0. A contour has one editor in its slice and one in the 3-D view, and changes pass between them
 * and on to the cloud. The member centre holds the middle of the slice drawn last, so it has to be
 * set before lookDownOnTheSlice.
 */
#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkOrientedGlyphContourRepresentation.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QKeyEvent>
#include <cmath>
#include <numbers>

#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "planning/selection/selection.h"
#include "planning/volume_design/volume_designer.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "widgets/contours/contour_widget.h"
#include "widgets/contours/design_volume_outline.h"
#include "widgets/contours/point_cloud_display.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/widget_set.h"

namespace {

using namespace test;
using enum oxaGuiCommand;

constexpr double kRadius = 10;

vtkContourRepresentation& representationOf(oxaContourWidget& widget) {
  return *widget.GetContourRepresentation();
}

Point3d nodeOf(oxaContourWidget& widget, int index) {
  double position[3];
  EXPECT_TRUE(representationOf(widget).GetNthNodeWorldPosition(index, position));
  return Point3d(position);
}

void key(CTarveluneView& view, QEvent::Type type, Qt::Key code, Qt::KeyboardModifiers keys,
         const QString& text = {}) {
  // sendEvent delivers at once, so the view has handled the key when this returns.
  QKeyEvent event(type, code, keys, text);
  QCoreApplication::sendEvent(view.getRenderWidget(), &event);
}

class ContourWidgets : public testing::Test, public ViewedDocument {
 protected:
  ContourWidgets() {
    showPhantom();
    doc.runGuiCommand(VolumeEdit, kCommandOn);
  }

  VolumeDesigner& designer() { return doc.volumeDesigner(); }

  /// A circle about the slice crossing in the axial slice, drawn with Shift held.
  void drawCircle(int points, double radius = kRadius) {
    centre = axial.getImageViewer()->GetImagePlaneWidget()->GetCenter();
    key(axial, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    for (int i = 0; i < points; ++i) {
      // The angle stops one step short of the full turn: 40 points lie 9 degrees apart, the last
      // at 351, so the first is not repeated and closing the loop is left to the editor.
      const double a = 2 * std::numbers::pi * i / points;
      const Point3d at = centre + Vec3d(radius * std::cos(a), radius * std::sin(a), 0);
      // The position is rounded to a pixel, which is why the tests allow nodes some distance from
      // the true circle.
      mouse(axial, QEvent::MouseMove, pixelOf(axial, at), Qt::ShiftModifier);
    }
    key(axial, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  }

  /// A circle in each of the axial slices this many slices from the current one; their heights.
  std::vector<double> drawCirclesAtSlices(std::initializer_list<int> offsets) {
    // Read once, before the first move: the offsets count from this slice, not from the one the
    // loop has just left.
    const int middle = axial.getImageViewer()->getCurrentSlice();
    std::vector<double> heights;
    for (const int offset : offsets) {
      views.showSlice(axial, middle + offset);
      drawCircle(40);
      heights.push_back(centre.z());
    }
    return heights;
  }

  /// The final volume through circles in the slices 10 and 20 slices either side of the current
  /// one, which is shown again, its middle in `centre`.
  oxaPointCloud& buildVolumeThroughFiveCircles() {
    const int middle = axial.getImageViewer()->getCurrentSlice();
    drawCirclesAtSlices({-20, -10, 0, 10, 20});
    views.showSlice(axial, middle);
    // Drawing left centre in the slice at offset 20, so it is read again once the middle slice is
    // back.
    centre = axial.getImageViewer()->GetImagePlaneWidget()->GetCenter();
    doc.executeCommand(VolumeEditFinalVolume);
    return *designer().getPointCloud(0);
  }

  // So that the editors' plane faces the 3-D view's camera.
  void lookDownOnTheSlice() {
    vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
    camera.SetFocalPoint(centre.data());
    // This is 300 straight along z from the centre, so a drag on the screen moves a node in x and
    // y while its height should stay.
    camera.SetPosition((centre + Vec3d(0, 0, 300)).data());
    camera.SetViewUp(0, 1, 0);
    // In parallel projection the scale is half the view's height, so a circle of radius 10 fills a
    // third of it.
    camera.SetParallelScale(30);
    // The camera was moved by hand, so the clipping planes are fitted again; the contour could
    // otherwise be cut away.
    volume.getRenderer()->ResetCameraClippingRange();
    volume.renderView();
  }

  // A point cloud with a display has to exist, and for the two below a first contour as well.
  PointCloudDisplay& display() { return *PointCloudDisplay::of(*designer().getPointCloud(0)); }
  oxaContourWidget& sliceEditor() { return *display().sliceEditor(0); }
  oxaContourWidget& volumeEditor() { return *display().volumeEditor(0); }

  Point3d centre;
};

TEST_F(ContourWidgets, ShiftDrawingCommitsOneClosedResampledContourAsOneStep) {
  drawCircle(40);
  ASSERT_EQ(designer().countPointClouds(), 1);
  const oxaPointCloud& cloud = *designer().getPointCloud(0);
  ASSERT_EQ(cloud.planeCount(), 1);
  const oxaPointCloud::pointsInPlane& plane = cloud.planes().front();
  EXPECT_EQ(plane.viewType, oxaPointCloud::kAxial);
  EXPECT_TRUE(plane.isClosed());
  const int count = plane.getNodeCount();
  EXPECT_GE(count, 8);
  // Forty moves went in; another number shows that the nodes are resampled rather than the raw
  // mouse positions.
  EXPECT_NE(count, 40);
  for (int i = 0; i < count; ++i) {
    const Point3d node = plane.getNodePosition(i);
    // Within a pixel of the circle, in the slice.
    EXPECT_NEAR((node - centre).length(), kRadius, 0.5) << i;
    EXPECT_NEAR(node.z(), centre.z(), 1e-6) << i;
  }
  // The whole gesture is one step, however many moves it took.
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 1);
  EXPECT_EQ(sliceEditor().GetWidgetState(), vtkContourWidget::Manipulate);
  EXPECT_TRUE(representationOf(sliceEditor()).GetClosedLoop());
  EXPECT_EQ(representationOf(volumeEditor()).GetNumberOfNodes(), count);
  // The tube shows in the two other slice views.
  EXPECT_EQ(display().tubeActors(0).size(), 2u);

  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(cloud.planeCount(), 0);
  doc.workflow().getUndoStack().redo();
  ASSERT_EQ(cloud.planeCount(), 1);
  EXPECT_EQ(cloud.planes().front().getNodeCount(), count);
  // Redo has to bring back the editor as well as the nodes.
  EXPECT_NE(display().sliceEditor(0), nullptr);
}

TEST_F(ContourWidgets, UndoAfterADeletedContourTakesOutTheContourThatItDrewAndNoOther) {
  const std::vector<double> heights = drawCirclesAtSlices({-10, 10});
  const oxaPointCloud& cloud = *designer().getPointCloud(0);
  // The first contour goes with the panel's delete, which is no step of its own.
  designer().selectPointCloudPlane(0, 0);
  doc.executeCommand(VolumeEditDelete);
  ASSERT_EQ(cloud.planeCount(), 1);
  // Two drawing steps are still on the stack although one contour is left, which has moved from
  // index 1 to index 0.
  QUndoStack& steps = doc.workflow().getUndoStack();
  // The drawing of the second contour is undone: that contour goes, wherever it stands now.
  steps.undo();
  EXPECT_EQ(cloud.planeCount(), 0);
  // Undoing the first drawing finds nothing left of it.
  steps.undo();
  EXPECT_EQ(cloud.planeCount(), 0);
  // Both drawings return, the deleted one too, since no step records the deletion; the heights
  // show that they come back in the order drawn.
  steps.redo();
  steps.redo();
  ASSERT_EQ(cloud.planeCount(), 2);
  for (int p = 0; p < 2; ++p)
    EXPECT_NEAR(cloud.planes()[p].getNodePosition(0).z(), heights[p], 1e-6) << p;
}

TEST_F(ContourWidgets, TwoPointsMakeNoContourAndNoStep) {
  drawCircle(2);
  // The cloud exists without a plane, so a count of clouds says nothing about contours drawn.
  ASSERT_NE(designer().getPointCloud(0), nullptr);
  EXPECT_EQ(designer().getPointCloud(0)->planeCount(), 0);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 0);
}

TEST_F(ContourWidgets, ANodeMovedInTheVolumeEditorMovesInTheSliceEditor) {
  drawCircle(40);
  lookDownOnTheSlice();

  const Point3d before = nodeOf(volumeEditor(), 0);
  const QPoint from = pixelOf(volume, before);
  // Screen y grows downwards, so this drags the node 25 pixels up.
  drag(volume, from, from + QPoint(0, -25));
  const Point3d moved = nodeOf(volumeEditor(), 0);
  EXPECT_GT((moved - before).length(), 1.0);
  EXPECT_NEAR(moved.z(), centre.z(), 1e-6);
  // The editors pass their nodes on in single precision.
  EXPECT_LT((nodeOf(sliceEditor(), 0) - moved).length(), 1e-5);
  EXPECT_LT((designer().getPointCloud(0)->planes()[0].getNodePosition(0) - moved).length(), 1e-5);
  EXPECT_TRUE(session.isModified());
}

// Drawing with Shift and dragging a node cost one render for all the moves before it.
class RenderBurstsOfContours : public ContourWidgets {
 protected:
  void settle() { counted.settle(); }

  // Declared before the two references, which are bound to its parts in order of declaration.
  ViewRenders counted{doc.ui(), renderWindows()};
  RenderRequests& requests = counted.requests;
  int& renders = counted.renders.count;
};

TEST_F(RenderBurstsOfContours, ShiftDrawingAndANodesDragGoThroughTheQueue) {
  settle();
  // Drawn by hand instead of with drawCircle, because the counts are taken before Shift is let go.
  centre = axial.getImageViewer()->GetImagePlaneWidget()->GetCenter();
  key(axial, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  for (int i = 0; i < 20; ++i) {
    const double a = 2 * std::numbers::pi * i / 20;
    const Point3d at = centre + Vec3d(kRadius * std::cos(a), kRadius * std::sin(a), 0);
    mouse(axial, QEvent::MouseMove, pixelOf(axial, at), Qt::ShiftModifier);
  }
  EXPECT_EQ(renders, 0) << "while the contour was drawn";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the twenty moves";

  // The counts start from zero again, so that the release is measured apart from the moves.
  settle();
  key(axial, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  ASSERT_EQ(designer().getPointCloud(0)->planeCount(), 1);
  EXPECT_EQ(renders, 0) << "the contour became one to edit";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the contour to edit";

  lookDownOnTheSlice();
  // Comes after lookDownOnTheSlice, which renders directly and would be counted otherwise.
  settle();
  const Point3d before = nodeOf(volumeEditor(), 0);
  const QPoint from = pixelOf(volume, before);
  drag(volume, from, from + QPoint(0, -25));
  // Without a node that really moved, the count of zero renders below would prove nothing.
  ASSERT_GT((nodeOf(sliceEditor(), 0) - before).length(), 1.0);
  EXPECT_EQ(renders, 0) << "while the node was dragged";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "for the drag";
  EXPECT_EQ(requests.slices, 1) << "the slice's editor followed";
}

TEST_F(ContourWidgets, DeleteOnThreeNodesOpensTheLoopInBothEditors) {
  drawCircle(40);
  // The right button is the view's: the editor changes nothing.
  const int count = representationOf(sliceEditor()).GetNumberOfNodes();
  const QPoint first = pixelOf(axial, nodeOf(sliceEditor(), 0));
  mouse(axial, QEvent::MouseButtonPress, first, {}, Qt::RightButton);
  mouse(axial, QEvent::MouseButtonRelease, first, {}, Qt::RightButton);
  EXPECT_EQ(representationOf(sliceEditor()).GetNumberOfNodes(), count);

  for (int left = count; left > 2; --left) {
    // Node 0 is looked up again each time, as deleting it leaves another node under that number;
    // the mouse has to lie on it for Delete to find it.
    const QPoint at = pixelOf(axial, nodeOf(sliceEditor(), 0));
    mouse(axial, QEvent::MouseMove, at);
    key(axial, QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    key(axial, QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    ASSERT_EQ(representationOf(sliceEditor()).GetNumberOfNodes(), left - 1);
    // From 4 nodes to 3 the loop stays closed; from 3 to 2 it opens, since two nodes enclose
    // nothing.
    EXPECT_EQ(representationOf(sliceEditor()).GetClosedLoop(), left - 1 >= 3) << left;
  }
  EXPECT_EQ(representationOf(volumeEditor()).GetNumberOfNodes(), 2);
  EXPECT_FALSE(representationOf(volumeEditor()).GetClosedLoop());
  EXPECT_EQ(designer().getPointCloud(0)->planes()[0].getNodeCount(), 2);
}

TEST_F(ContourWidgets, TheOutlineOfADesignVolumeInTheSliceComesBackAsAContourToEdit) {
  const test::CapturedDiagnostics quiet;
  oxaPointCloud& cloud = buildVolumeThroughFiveCircles();
  ASSERT_NE(cloud.designVolume(), nullptr) << prompts.text();
  // Five contours were drawn, so the imported one becomes the sixth, at index 5, and undo has to
  // lead back to five.
  const int drawn = cloud.planeCount();

  // Away from the volume the right button is the window level's, and no menu comes.
  const Point3d far = centre + Vec3d(3 * kRadius, 0, 0);
  mouse(axial, QEvent::MouseButtonPress, pixelOf(axial, far), {}, Qt::RightButton);
  mouse(axial, QEvent::MouseButtonRelease, pixelOf(axial, far), {}, Qt::RightButton);
  EXPECT_TRUE(prompts.menus.empty());

  // Set before the click, because the menu is answered while the event is being handled.
  prompts.menuChoices = {"import contour for edits"};
  mouse(axial, QEvent::MouseButtonPress, pixelOf(axial, centre), {}, Qt::RightButton);
  mouse(axial, QEvent::MouseButtonRelease, pixelOf(axial, centre), {}, Qt::RightButton);
  ASSERT_EQ(prompts.menus.size(), 1u);
  ASSERT_EQ(cloud.planeCount(), drawn + 1);
  const oxaPointCloud::pointsInPlane& imported = cloud.planes().back();
  EXPECT_TRUE(imported.isClosed());
  for (int i = 0; i < imported.getNodeCount(); ++i) {
    // The volume's cut lies a little outside the drawn circle.
    EXPECT_NEAR((imported.getNodePosition(i) - centre).length(), kRadius, 1.0) << i;
    EXPECT_NEAR(imported.getNodePosition(i).z(), centre.z(), 1e-4) << i;
  }
  EXPECT_NE(display().sliceEditor(drawn), nullptr);
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(cloud.planeCount(), drawn);
}

TEST_F(ContourWidgets, TheSlicesShowTheDesignVolumesOutlineWhileTheVolumeIsShown) {
  const test::CapturedDiagnostics quiet;
  ASSERT_NE(buildVolumeThroughFiveCircles().designVolume(), nullptr) << prompts.text();
  // Renders first, so that the lines asked for belong to the slice and the visibility of this
  // moment.
  const auto outline = [&](CTarveluneView& view) {
    view.renderView();
    return display().designVolumeOutline().linesIn(view.getViewType());
  };
  vtkPolyData* cut = outline(axial);
  ASSERT_NE(cut, nullptr);
  // An outline of few points or none would pass the loop below without testing a shape.
  ASSERT_GT(cut->GetNumberOfPoints(), 20);
  for (vtkIdType i = 0; i < cut->GetNumberOfPoints(); ++i) {
    Point3d point;
    cut->GetPoint(i, point.data());
    // The volume's cut lies a little outside the drawn circle.
    EXPECT_NEAR((point - centre).length(), kRadius, 1.0) << i;
  }
  EXPECT_NE(outline(sagittal), nullptr);

  // The command toggles: without a state the first run hides the volume and the second shows it
  // again.
  doc.executeCommand(VolumeEditHideShow);
  EXPECT_EQ(outline(axial), nullptr);
  doc.executeCommand(VolumeEditHideShow);
  EXPECT_NE(outline(axial), nullptr);
}

TEST_F(ContourWidgets, TheNextContourTurnsTheSlicesToItAndComesRoundToTheFirst) {
  const int middle = axial.getImageViewer()->getCurrentSlice();
  const std::vector<double> heights = drawCirclesAtSlices({-15, 15});
  // Drawing selects the contour drawn.
  ASSERT_EQ(designer().getCurrentPointCloudPlane(), 1);
  const auto axialHeight = [&] {
    return axial.getImageViewer()->GetImagePlaneWidget()->GetCenter().z();
  };
  // The contour turned to is drawn in red in its slice, the other in the volume's colour.
  const auto lineColour = [&](int plane) {
    const double* rgb = vtkOrientedGlyphContourRepresentation::SafeDownCast(
                            display().sliceEditor(plane)->GetContourRepresentation())
                            ->GetLinesProperty()
                            ->GetColor();
    return QColor::fromRgbF(rgb[0], rgb[1], rgb[2]);
  };
  // Contour 1 is selected at the start, so the first step already wraps round to 0.
  for (const int expected : {0, 1, 0}) {
    doc.executeCommand(VolumeEditNextLineInVolume);
    EXPECT_EQ(designer().getCurrentPointCloudPlane(), expected);
    EXPECT_NEAR(axialHeight(), heights[expected], 0.05) << expected;
    EXPECT_EQ(lineColour(expected), QColor(255, 0, 0)) << expected;
    // With two contours 1 - expected is the other one, so the red has to have left it.
    EXPECT_EQ(lineColour(1 - expected), designer().getPointCloud(0)->colour()) << expected;
  }
  // Showing the curve again turns back to the selected one.
  views.showSlice(axial, middle);
  doc.executeCommand(VolumeEditHideShowCurve);
  EXPECT_NEAR(axialHeight(), heights[0], 0.05);
}

TEST_F(ContourWidgets, TurningToAContourLaysItsViewsSliceInItsPlaneAfterTheSlicesWereTilted) {
  drawCircle(40);
  const oxaPointCloud::pointsInPlane& plane = designer().getPointCloud(0)->planes()[0];
  // Positions are summed as vectors from the origin and divided by their number, which gives the
  // contour's middle.
  Vec3d sum(0, 0, 0);
  for (int i = 0; i < plane.getNodeCount(); ++i) sum += plane.getNodePosition(i) - Point3d();
  const Point3d centroid = Point3d() + sum / plane.getNodeCount();
  // Tilted about two axes, and away from the contour.
  ASSERT_TRUE(views.rotateSlicePlanes(0, 20));
  ASSERT_TRUE(views.rotateSlicePlanes(1, -15));
  views.showSlice(axial, axial.getImageViewer()->getCurrentSlice() + 12);
  const auto normalOf = [](CTarveluneView& view) {
    return Vec3d(view.getImageViewer()->GetPlaneNormal());
  };
  // Makes sure that the tilt took hold: 0.95 is the cosine of about 18 degrees, so the axial
  // normal is further than that from z.
  ASSERT_LT(std::abs(dot(normalOf(axial), Vec3d(0, 0, 1))), 0.95);

  doc.executeCommand(VolumeEditHideShowCurve);
  // The absolute value is taken because the plane lies right whichever way its normal points.
  EXPECT_NEAR(std::abs(dot(normalOf(axial), Vec3d(0, 0, 1))), 1, 1e-9);
  // The others turned with it, and all three pass through the contour's middle.
  EXPECT_NEAR(dot(normalOf(coronal), normalOf(axial)), 0, 1e-9);
  EXPECT_NEAR(dot(normalOf(sagittal), normalOf(axial)), 0, 1e-9);
  EXPECT_NEAR(dot(normalOf(sagittal), normalOf(coronal)), 0, 1e-9);
  for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&axial, &coronal, &sagittal}) {
    const Point3d on = view->getImageViewer()->GetPlaneCenter();
    // The projection on the normal is the distance from the contour's middle to the plane, so the
    // slice's own centre may lie anywhere in it.
    EXPECT_NEAR(dot(on - centroid, normalOf(*view)), 0, 0.05)
        << static_cast<int>(view->getViewType());
  }

  // A frozen axial view keeps its slice.
  ASSERT_TRUE(views.rotateSlicePlanes(0, 20));
  // Tilted and moved away again before freezing, so that a view that did turn to the contour would
  // be noticed.
  views.showSlice(axial, axial.getImageViewer()->getCurrentSlice() + 12);
  axial.setFrozen(true);
  const Vec3d frozenNormal = normalOf(axial);
  const Point3d frozenCentre = axial.getImageViewer()->GetPlaneCenter();
  doc.executeCommand(VolumeEditHideShowCurve);
  EXPECT_LT((normalOf(axial) - frozenNormal).length(), 1e-12);
  EXPECT_LT((axial.getImageViewer()->GetPlaneCenter() - frozenCentre).length(), 1e-9);
}

TEST_F(ContourWidgets, HoveringANodeInTheVolumeViewWithShiftSelectsItsContour) {
  const int middle = axial.getImageViewer()->getCurrentSlice();
  views.showSlice(axial, middle - 15);
  // Radii of 6 and 12 keep the two contours apart when seen from above, so the pointer meets only
  // the inner one.
  drawCircle(40, 6);
  views.showSlice(axial, middle + 15);
  drawCircle(40, 12);
  ASSERT_EQ(designer().getCurrentPointCloudPlane(), 1);
  lookDownOnTheSlice();
  const QPoint inner = pixelOf(volume, nodeOf(*display().volumeEditor(0), 0));
  // Comes from one pixel off, so the move onto the node is a real change of position; the same
  // path is then repeated with Shift.
  mouse(volume, QEvent::MouseMove, inner + QPoint(0, 1));
  mouse(volume, QEvent::MouseMove, inner);
  EXPECT_EQ(designer().getCurrentPointCloudPlane(), 1) << "without Shift";
  mouse(volume, QEvent::MouseMove, inner + QPoint(0, 1), Qt::ShiftModifier);
  mouse(volume, QEvent::MouseMove, inner, Qt::ShiftModifier);
  EXPECT_EQ(designer().getCurrentPointCloudPlane(), 0);
}

using PointCloud = ContourWidgets;

// The alias above runs this on the same fixture under a suite name of its own.
TEST_F(PointCloud, ACloudRoundTripsThroughAReopenedCaseWithItsDesignVolume) {
  const test::CapturedDiagnostics quiet;
  for (const double dz : {-6.0, -3.0, 0.0, 3.0, 6.0}) {
    drawCircle(40);
    axial.setSliceNumber(axial.getImageViewer()->getCurrentSlice() + static_cast<int>(dz));
  }
  doc.executeCommand(VolumeEditFinalVolume);
  const oxaPointCloud& drawn = *designer().getPointCloud(0);
  ASSERT_NE(drawn.designVolume(), nullptr) << prompts.text();
  const ScratchFolder folder;
  // Saving closes the step, which asks whether the volume is done.
  prompts.answers = {QMessageBox::Yes};
  // The first document stays alive beside the reopened one, which is what lets the drawn cloud be
  // compared with the read one.
  const auto later = reopen(folder.path());
  VolumeDesigner& reopened = later->doc.volumeDesigner();
  ASSERT_EQ(reopened.countPointClouds(), 1);
  const oxaPointCloud& read = *reopened.getPointCloud(0);
  ASSERT_EQ(read.planeCount(), drawn.planeCount());
  for (int p = 0; p < read.planeCount(); ++p) {
    ASSERT_EQ(read.planes()[p].getNodeCount(), drawn.planes()[p].getNodeCount());
    // Compared exactly: the coordinates have to survive saving and loading without rounding.
    for (int i = 0; i < read.planes()[p].getNodeCount(); ++i)
      EXPECT_EQ(read.planes()[p].getNodePosition(i), drawn.planes()[p].getNodePosition(i));
  }
  // The cloud's design volume is the case's object of that name, not a copy beside it.
  const oxaPolyData* object = later->session.model().findObjectByName("DesignVolume-0");
  ASSERT_NE(object, nullptr);
  // Pointers are compared, so an equal copy would fail.
  EXPECT_EQ(read.designVolume(), object);
  EXPECT_EQ(object->getMesh()->GetNumberOfCells(),
            drawn.designVolume()->getMesh()->GetNumberOfCells());
  // In the slices it has its outline and no widget of its own, which would take Delete.
  later->doc.selection().setObjectActiveState(read.designVolume(), true, false, false);
  for (CTarveluneView* view :
       std::initializer_list<CTarveluneView*>{&later->axial, &later->sagittal}) {
    EXPECT_EQ(MeshDisplay::of(object)->widgets().findBoxWidget(*view), nullptr);
    view->renderView();
    ASSERT_NE(PointCloudDisplay::of(read), nullptr);
    EXPECT_NE(PointCloudDisplay::of(read)->designVolumeOutline().linesIn(view->getViewType()),
              nullptr);
  }

  // Opening the editor on the reopened case gives every contour its editors again.
  later->doc.runGuiCommand(VolumeEdit, kCommandOn);
  const PointCloudDisplay* shown = PointCloudDisplay::of(read);
  ASSERT_NE(shown, nullptr);
  // The editors' nodes are held against the contours drawn before saving, and a missing editor
  // stops the test before it is dereferenced.
  for (int p = 0; p < read.planeCount(); ++p) {
    ASSERT_NE(shown->sliceEditor(p), nullptr) << p;
    EXPECT_EQ(representationOf(*shown->sliceEditor(p)).GetNumberOfNodes(),
              drawn.planes()[p].getNodeCount());
  }
}

}  // namespace
