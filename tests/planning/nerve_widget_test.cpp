#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkPolyData.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/display/display_state.h"
#include "planning/remote_mirror.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/canal_trials.h"
#include "tests/support/event_waits.h"
#include "tests/support/polyline_distance.h"
#include "tests/support/render_requests.h"
#include "volume/voxels.h"
#include "widgets/nerves/nerve_widget.h"
#include "widgets/objects/slice_space.h"

namespace {

using namespace test;

// The phantom in 0.5 mm voxels, in which its canal of 2.8 mm shows clearly.
const ImagePointer& finePhantom() {
  static const ImagePointer image = imageOf(phantom::makeVolume({.voxelSize = 0.5}));
  return image;
}

std::vector<Point3d> leftCanal() {
  std::vector<Point3d> line;
  for (const auto& point : phantom::truth().leftCanal) line.emplace_back(point.data());
  return line;
}

void expectPositions(const oxaNerve& nerve, const std::vector<Point3d>& expected) {
  const std::vector<Point3d> actual = nerve.markerPositions();
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_LT(distanceBetween(actual[i], expected[i]), 1e-5) << "marker " << i;
  }
}

struct RecordingPartner final : IRemoteMirror {
  std::vector<std::pair<oxaGuiCommand, int>> commands;
  void sendRemoteGuiCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand,
                            const QString&) override {
    commands.emplace_back(command, state);
  }
  void sendRemoteAction(const std::string&) override {}
};

// The progress dialog that the program shows, if any.
QProgressDialog* shownProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

class NerveWidgetTest : public testing::Test, public ViewedDocument {
 protected:
  NerveWidgetTest() {
    test::showImported(doc, finePhantom());
    session.setCurrentJaw(kLowerJaw);
    doc.display().setNerveShown(true, 0);
    doc.nerves().refreshNerveWidgets();
  }

  oxaNerve& nerve() { return *doc.nerves().getNerve(0); }
  oxaNerveWidget& axialWidget() { return *doc.nerves().nerveWidget(ViewType::Axial, 0); }
  oxaNerveWidget& volumeWidget() { return *doc.nerves().nerveWidget(ViewType::Volume, 0); }
  QUndoStack& undoStack() { return doc.workflow().getUndoStack(); }

  // The axial slice through the point, and the pixel of the point in it.
  QPoint showInAxial(const Point3d& point) {
    views.moveSlicesThroughPoint(point, ViewType::Coronal, false);
    views.planesMoved();
    // Away from the view's right edge, which belongs to the slice scroller.
    axial.centerOnPoint(point);
    axial.renderView();
    return pixelOf(axial, point);
  }

  void click(const Point3d& point, Qt::KeyboardModifiers keys = {}) {
    const QPoint at = showInAxial(point);
    mouse(axial, QEvent::MouseMove, at + QPoint(1, 0), keys);
    mouse(axial, QEvent::MouseMove, at, keys);
    mouse(axial, QEvent::MouseButtonPress, at, keys);
    mouse(axial, QEvent::MouseButtonRelease, at, keys);
  }

  // Three markers on the axial plane z = -20, with their curve, as if tracked.
  std::vector<Point3d> placeMarkers() {
    const std::vector<Point3d> markers{{-10, -10, -20}, {0, 0, -20}, {10, 10, -20}};
    for (const Point3d& p : markers) nerve().addMarkerPoint(p, true, false);
    axialWidget().rebuildMarkerActors();
    volumeWidget().rebuildMarkerActors();
    return nerve().markerPositions();
  }

  // Diameter 4, length 10, margin 0.5, upright with its top 5 mm above the markers' plane and its
  // axis 5.7 mm beside their canal's middle: 1.9 mm clear.
  std::shared_ptr<oxaImplant> addImplantBesideTheCanal() {
    const auto implant = std::make_shared<oxaImplant>(3, 6);
    implant->setDiameterText("4");
    implant->setLengthText("10");
    implant->stepThickSafetyCylinder(
        static_cast<int>(std::lround((0.5 - implant->getThickSafetyCylinder()) / 0.1)));
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({8, 0, -15}));
    session.model().addObject(implant);
    return implant;
  }
};

TEST_F(NerveWidgetTest, ThreeClicksFollowTheCanal) {
  const std::vector<Point3d> canal = leftCanal();
  const std::size_t n = canal.size();
  // The third lies within the reach of the last tracked marker, short of the canal's very end.
  const Point3d first = canal[n / 10], second = canal[n - 1 - n / 10],
                third = canal[n - 1 - n / 20];

  click(first);
  ASSERT_EQ(nerve().markerCount(), 1);
  const Point3d firstClick = nerve().pointAt(0)->center();
  EXPECT_LT(distanceBetween(firstClick, first), 0.5);
  EXPECT_EQ(undoStack().count(), 1);
  EXPECT_EQ(undoStack().text(0), "the insertion of a nerve marker point.");

  // The second click tracks the canal; the tracking is the one step to undo. The canal runs from
  // the one click to the other, whichever voxels beside them the search set out from.
  const QPoint at = showInAxial(second);
  const int display[2] = {at.x(), axial.getRenderWidget()->height() - 1 - at.y()};
  const Point3d secondClick = SliceSpace(axial).pointAt(display);
  click(second);
  ASSERT_GT(nerve().markerCount(), 3);
  ASSERT_NE(nerve().getCurve(), nullptr);
  ASSERT_EQ(undoStack().count(), 1);
  EXPECT_EQ(undoStack().text(0), "the tracking of nerve.");
  EXPECT_EQ(volumeWidget().selectedMarker(), nerve().pointAt(0)->actor());
  const std::vector<Point3d> ends{nerve().markerPositions().front(),
                                  nerve().markerPositions().back()};
  for (const Point3d& clicked : {firstClick, secondClick}) {
    EXPECT_LT(std::min(distanceBetween(ends[0], clicked), distanceBetween(ends[1], clicked)), 0.01)
        << "mm from the click " << clicked << " to the nearer end of the canal";
  }

  // The third extends it further towards the mental foramen.
  const int tracked = nerve().markerCount();
  click(third);
  EXPECT_EQ(nerve().markerCount(), tracked + 1);
  EXPECT_EQ(undoStack().count(), 2);

  FacetOptions options;
  options.maxChordLength = 0.5;
  const std::vector<Point3d> curve =
      pointsAtParams(*nerve().getCurve(), facetCurve(*nerve().getCurve(), options));
  const std::vector<Point3d> clicked(canal.begin() + n / 10, canal.end() - n / 20);
  const double away = meanDistance(curve, canal), missed = meanDistance(clicked, curve);
  std::cout << "mean distance from the canal " << away << " mm, of the canal " << missed << " mm\n";
  EXPECT_LT(away, 1.0);
  EXPECT_LT(missed, 1.0);

  // Undone: first the extension, then the tracking, which takes every marker.
  undoStack().undo();
  EXPECT_EQ(nerve().markerCount(), tracked);
  undoStack().undo();
  EXPECT_EQ(nerve().markerCount(), 0);
  EXPECT_EQ(nerve().getCurve(), nullptr);
  EXPECT_EQ(volumeWidget().selectedMarker(), nullptr);
  undoStack().redo();
  EXPECT_EQ(nerve().markerCount(), tracked);
}

TEST_F(NerveWidgetTest, TheCanalStaysInSightWhenItsStepIsLeft) {
  placeMarkers();
  axial.renderView();
  volume.renderView();
  EXPECT_NE(axialWidget().tubeContour(), nullptr);
  EXPECT_EQ(axialWidget().markerContourCount(), 3);
  EXPECT_TRUE(volumeWidget().showsTube());

  doc.display().setNerveShown(false, 0);
  EXPECT_FALSE(axialWidget().GetEnabled());
  axial.renderView();
  volume.renderView();
  EXPECT_NE(axialWidget().tubeContour(), nullptr);
  EXPECT_EQ(axialWidget().markerContourCount(), 0);
  EXPECT_TRUE(volumeWidget().showsTube());
  // A click no longer inserts.
  click({-5, -4, -20});
  EXPECT_EQ(nerve().markerCount(), 3);

  doc.display().setShowNerve(false);
  axial.renderView();
  volume.renderView();
  EXPECT_EQ(axialWidget().tubeContour(), nullptr);
  EXPECT_FALSE(volumeWidget().showsTube());
}

// The first press in a view after a side was chosen came with no move to it, and only brought up
// the hint; a press where the mouse came without a move took the marker that it had left.
TEST_F(NerveWidgetTest, APressWithoutAMoveToItCountsWhereItIs) {
  const QPoint first = showInAxial({-5, -4, -20});
  mouse(axial, QEvent::MouseButtonPress, first);
  mouse(axial, QEvent::MouseButtonRelease, first);
  ASSERT_EQ(nerve().markerCount(), 1);
  EXPECT_LT(distanceBetween(nerve().markerPositions()[0], {-5, -4, -20}), 0.3);

  // Over the middle marker of a canal, then pressed on the canal beside it with no move between,
  // away from the slice lines, which cross at the marker.
  axialWidget().removeAllMarkers();
  const std::vector<Point3d> before = placeMarkers();
  mouse(axial, QEvent::MouseMove, showInAxial(before[1]));
  const QPoint beside = pixelOf(axial, {-5, -5, -20});
  mouse(axial, QEvent::MouseButtonPress, beside);
  for (int step = 1; step <= 5; ++step) mouse(axial, QEvent::MouseMove, beside + QPoint(0, step));
  mouse(axial, QEvent::MouseButtonRelease, beside + QPoint(0, 5));
  ASSERT_EQ(nerve().markerCount(), 4) << "no marker was placed";
  EXPECT_LT(distanceBetween(nerve().markerPositions()[2], before[1]), 1e-9) << "mm, dragged";
}

TEST_F(NerveWidgetTest, InsertionIsUndoneExactly) {
  const std::vector<Point3d> before = placeMarkers();
  click({-5, -4, -20});
  ASSERT_EQ(nerve().markerCount(), 4);
  EXPECT_LT(distanceBetween(nerve().markerPositions()[1], {-5, -4, -20}), 0.3);
  const std::vector<Point3d> after = nerve().markerPositions();
  undoStack().undo();
  expectPositions(nerve(), before);
  undoStack().redo();
  expectPositions(nerve(), after);
}

TEST_F(NerveWidgetTest, DragIsUndoneExactlyEvenWhenReleasedAwayFromTheLastMove) {
  const std::vector<Point3d> before = placeMarkers();
  const QPoint from = showInAxial(before[1]);
  mouse(axial, QEvent::MouseMove, from);
  ASSERT_EQ(axialWidget().hoveredMarker(), nerve().pointAt(1));
  mouse(axial, QEvent::MouseButtonPress, from);
  ASSERT_TRUE(axialWidget().isDragging());
  for (int step = 1; step <= 10; ++step) mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
  const Point3d lastMove = nerve().pointAt(1)->center();
  EXPECT_GT(distanceBetween(lastMove, before[1]), 0.5);
  // The release comes a few pixels beyond the last move.
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(14, 0));
  EXPECT_FALSE(axialWidget().isDragging());
  ASSERT_EQ(undoStack().count(), 1);
  EXPECT_EQ(undoStack().text(0), "the movement of a nerve marker point.");
  const Point3d released = nerve().pointAt(1)->center();
  EXPECT_GT(distanceBetween(released, lastMove), 0.1);
  EXPECT_NEAR(released.z(), -20, 1e-6);

  undoStack().undo();
  expectPositions(nerve(), before);
  undoStack().redo();
  EXPECT_LT(distanceBetween(nerve().pointAt(1)->center(), released), 1e-5);
}

// Every stretch between markers that no search joined is a guess: drawn as one, told where the
// approval and the plans tell of guesses, and taken as one by the implant checks. Its undo takes
// the guess along with the marker, and its redo brings both back.
TEST_F(NerveWidgetTest, AStretchThatNoSearchJoinedIsAGuess) {
  const auto implant = addImplantBesideTheCanal();
  const auto dragLastMarker = [this] {
    const QPoint from = showInAxial(nerve().pointAt(2)->center());
    mouse(axial, QEvent::MouseMove, from);
    ASSERT_EQ(axialWidget().hoveredMarker(), nerve().pointAt(2));
    drag(axial, from, from + QPoint(0, 6));
  };
  const struct {
    const char* edit;
    std::function<void()> make;
    int from, to;  ///< The markers at the guessed stretch's ends.
    bool nearImplant;
  } cases[] = {
      {"a click beyond the end",
       [this] {
         click({16, 16, -20});
       },
       2, 3, false},
      {"a click beside a segment",
       [this] {
         click({5, 4, -20});
       },
       1, 3, true},
      {"a drag", dragLastMarker, 1, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    axialWidget().removeAllMarkers();
    undoStack().clear();
    placeMarkers();
    ASSERT_TRUE(nerve().uncertainStretches().empty());
    ASSERT_TRUE(doc.nerves().contactsNow().empty());
    c.make();
    ASSERT_EQ(undoStack().count(), 1);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
      const UncertainStretch guessed = nerve().uncertainStretches().front();
      EXPECT_FALSE(guessed.searched);
      EXPECT_EQ(guessed.from, nerve().pointAt(c.from)->center());
      EXPECT_EQ(guessed.to, nerve().pointAt(c.to)->center());
      volumeWidget().rebuildMarkerActors();
      EXPECT_TRUE(volumeWidget().showsUncertainTube());
      const QStringList told = doc.nerves().uncertainCanalTexts();
      ASSERT_EQ(told.size(), 1);
      EXPECT_THAT(told.front().toStdString(), testing::HasSubstr("no search found the canal"));
      const auto contacts = doc.nerves().contactsNow();
      EXPECT_EQ(contacts.size(), c.nearImplant ? 1u : 0u);
      EXPECT_TRUE(contacts.empty() || contacts.front().onGuessedCourse);

      undoStack().undo();
      EXPECT_TRUE(nerve().uncertainStretches().empty());
      EXPECT_TRUE(doc.nerves().contactsNow().empty());
      undoStack().redo();
    }
  }
}

// A press on a slice line is the line's: dragged, it moves the slice and places no marker, where
// the canal's end would reach as far as the soft tissue; let go where it was pressed, it is a
// click, which inserts.
TEST_F(NerveWidgetTest, APressOnASliceLineDragsTheLineAndOnlyAClickInserts) {
  placeMarkers();
  // The slice lines cross beyond the canal's end, within the reach of a click that extends it.
  showInAxial({22, 8, -20});
  const QPoint onLine = pixelOf(axial, {22, 16, -20});
  mouse(axial, QEvent::MouseMove, onLine + QPoint(0, 1));
  mouse(axial, QEvent::MouseMove, onLine);
  ASSERT_TRUE(axialWidget().hasInsertHint());
  drag(axial, onLine, onLine + QPoint(8, 0));
  EXPECT_EQ(nerve().markerCount(), 3);
  EXPECT_GT(std::abs(crossing().point.x() - 22), 1.0) << "the line was not dragged";

  const QPoint moved = pixelOf(axial, {crossing().point.x(), 16, -20});
  mouse(axial, QEvent::MouseMove, moved);
  mouse(axial, QEvent::MouseButtonPress, moved);
  mouse(axial, QEvent::MouseButtonRelease, moved + QPoint(1, 0));
  EXPECT_EQ(nerve().markerCount(), 4);
}

struct InfoWindow : IHelpPresenter {
  void showInfoText(const QString& text) override { shown = text; }
  void hideInfoText() override { shown.clear(); }
  QString shown;
};

TEST_F(NerveWidgetTest, ACanalDraggedIntoAnImplantWarnsAndItsUndoClearsTheWarning) {
  InfoWindow info;
  doc.surroundings().help = &info;
  const auto settled = [this] {
    QSignalSpy reports(&doc.nerves().detector(), &CNerveCollisionDetector::finished);
    return !doc.nerves().detector().isBusy() || reports.wait(test::kHungMs);
  };
  const auto implant = addImplantBesideTheCanal();
  const std::vector<Point3d> before = placeMarkers();
  ASSERT_TRUE(doc.nerves().recheckImplants());
  ASSERT_TRUE(settled());
  ASSERT_EQ(doc.nerves().detector().lastReports().size(), 1u);
  EXPECT_NEAR(doc.nerves().detector().lastReport().sides[0].clearance,
              8 / std::sqrt(2.0) - 2.5 - 1.25, 1e-3);
  EXPECT_THAT(info.shown.toStdString(), testing::Not(testing::HasSubstr("nerve")));

  // The middle marker is dragged onto the implant's axis.
  const QPoint from = showInAxial(before[1]);
  mouse(axial, QEvent::MouseMove, from);
  ASSERT_EQ(axialWidget().hoveredMarker(), nerve().pointAt(1));
  drag(axial, from, pixelOf(axial, {8, 0, -20}));
  ASSERT_EQ(undoStack().count(), 1);
  ASSERT_LT(distanceBetween(nerve().pointAt(1)->center(), {8, 0, -20}), 1.0);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
  EXPECT_THAT(info.shown.toStdString(),
              testing::StartsWith("Safety cylinder is in contact with the marker of the left "
                                  "nerve (implant 36"));

  undoStack().undo();
  ASSERT_TRUE(settled());
  EXPECT_FALSE(doc.nerves().detector().lastReport().sides[0].contact);
  EXPECT_THAT(info.shown.toStdString(), testing::Not(testing::HasSubstr("nerve")));
  undoStack().redo();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);

  // Deleting the dragged marker takes the canal out of the implant, and its undo back in.
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(1)->actor(), true));
  ASSERT_TRUE(volumeWidget().deleteMarkerPoint(false));
  ASSERT_TRUE(settled());
  EXPECT_THAT(info.shown.toStdString(), testing::Not(testing::HasSubstr("nerve")));
  undoStack().undo();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
}

TEST_F(NerveWidgetTest, DeletionIsUndoneExactly) {
  const std::vector<Point3d> before = placeMarkers();
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(1)->actor(), true));
  ASSERT_TRUE(volumeWidget().deleteMarkerPoint(true));
  ASSERT_EQ(nerve().markerCount(), 2);
  EXPECT_EQ(undoStack().text(0), "the deletion of a nerve marker point.");
  // The marker that took its place becomes the active one.
  EXPECT_EQ(volumeWidget().selectedMarker(), nerve().pointAt(1)->actor());
  undoStack().undo();
  expectPositions(nerve(), before);
  undoStack().redo();
  expectPositions(nerve(), {before[0], before[2]});
}

// Undone, a deletion that took the canal off a guessed stretch brings the stretch back with the
// course; redone, it takes it again.
TEST_F(NerveWidgetTest, TheUndoOfAnEditBringsBackTheGuessedStretchItTook) {
  placeMarkers();
  const UncertainStretch guessed{{4, 4, -20}, {8, 8, -20}, std::hypot(4.0, 4.0)};
  nerve().setUncertainStretches({guessed});
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(2)->actor(), true));
  ASSERT_TRUE(volumeWidget().deleteMarkerPoint(false));
  EXPECT_TRUE(nerve().uncertainStretches().empty());
  undoStack().undo();
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  EXPECT_EQ(nerve().uncertainStretches().front().from, guessed.from);
  EXPECT_EQ(nerve().uncertainStretches().front().to, guessed.to);
  EXPECT_EQ(doc.nerves().uncertainCanalTexts().size(), 1);
  undoStack().redo();
  EXPECT_TRUE(nerve().uncertainStretches().empty());
}

TEST_F(NerveWidgetTest, TheDeleteCommandTakesTheActiveMarkerAndTheStepSeesTheCanal) {
  EXPECT_FALSE(doc.workflow().hasContent(oxaGuiCommand::NerveLeftDetection));
  const std::vector<Point3d> before = placeMarkers();
  EXPECT_TRUE(doc.workflow().hasContent(oxaGuiCommand::NerveLeftDetection));
  EXPECT_FALSE(doc.workflow().hasContent(oxaGuiCommand::NerveRightDetection));
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(2)->actor(), true));
  doc.executeCommand(oxaGuiCommand::NerveDeletePoint);
  expectPositions(nerve(), {before[0], before[1]});
  // The last one left becomes the active one.
  EXPECT_EQ(volumeWidget().selectedMarker(), nerve().pointAt(1)->actor());
  // The Delete key asks before it takes the last two, which would leave no canal.
  prompts.answers = {QMessageBox::Cancel};
  doc.runGuiCommand(oxaGuiCommand::DeleteActiveObject);
  EXPECT_EQ(nerve().markerCount(), 2);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the nerve tube will be also deleted"));
}

TEST_F(NerveWidgetTest, TheDeleteButtonAsksBeforeALastMarkerTakesTheCanal) {
  placeMarkers();
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(2)->actor(), true));
  doc.runGuiCommand(oxaGuiCommand::NerveDeletePoint);
  EXPECT_EQ(nerve().markerCount(), 2);
  EXPECT_TRUE(prompts.shown.empty());
  prompts.answers = {QMessageBox::Cancel};
  doc.runGuiCommand(oxaGuiCommand::NerveDeletePoint);
  EXPECT_EQ(nerve().markerCount(), 2);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the nerve tube will be also deleted"));
  prompts.answers = {QMessageBox::Ok};
  doc.runGuiCommand(oxaGuiCommand::NerveDeletePoint);
  EXPECT_EQ(nerve().markerCount(), 0);
}

TEST_F(NerveWidgetTest, APartnersEditIsAnUndoStepOfTheWidgetThatItNames) {
  const std::vector<Point3d> before = placeMarkers();
  RCNerveCommand move;
  move.viewType = static_cast<int>(ViewType::Axial);
  move.markerIndex = 1;
  move.position = {0, 3, -20};
  move.previousPosition = before[1];
  move.kind = RCNerveCommand::kMove;
  EXPECT_FALSE(doc.nerves().applyRemoteNerveEdit(nullptr));
  RCNerveCommand nowhere = move;
  nowhere.viewType = static_cast<int>(ViewType::Unassigned);
  EXPECT_FALSE(doc.nerves().applyRemoteNerveEdit(&nowhere));
  const int steps = undoStack().count();
  ASSERT_TRUE(doc.nerves().applyRemoteNerveEdit(&move));
  expectPositions(nerve(), {before[0], {0, 3, -20}, before[2]});
  EXPECT_EQ(undoStack().count(), steps + 1);
  undoStack().undo();
  expectPositions(nerve(), before);
}

TEST_F(NerveWidgetTest, ActivationMovesTheSlicesAndIsUndoneWithoutAStep) {
  const std::vector<Point3d> markers = placeMarkers();
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(0)->actor(), false));
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(2)->actor(), false));
  ASSERT_EQ(undoStack().count(), 2);
  EXPECT_EQ(undoStack().text(1), "the activation of a nerve marker point.");
  // The step took the slices to the marker.
  EXPECT_NEAR(crossing().point.z(), markers[2].z(), 0.5);
  undoStack().undo();
  EXPECT_EQ(volumeWidget().selectedMarker(), nerve().pointAt(0)->actor());
  EXPECT_EQ(undoStack().count(), 2);
  EXPECT_EQ(undoStack().index(), 1);
}

TEST_F(NerveWidgetTest, DeletingOneOfTwoMarkersAsksAndTakesBoth) {
  nerve().addMarkerPoint({30, -10, -20}, true, false);
  nerve().addMarkerPoint({40, 0, -20}, true, false);
  ASSERT_TRUE(volumeWidget().selectMarker(nerve().pointAt(0)->actor(), true));
  prompts.answers = {QMessageBox::Cancel};
  EXPECT_TRUE(volumeWidget().deleteMarkerPoint(true));
  EXPECT_EQ(nerve().markerCount(), 2);
  prompts.answers = {QMessageBox::Ok};
  EXPECT_TRUE(volumeWidget().deleteMarkerPoint(true));
  EXPECT_EQ(nerve().markerCount(), 0);
  EXPECT_EQ(undoStack().count(), 0);
  EXPECT_EQ(nerve().getCurve(), nullptr);
}

TEST_F(NerveWidgetTest, FailedTrackingKeepsBothMarkers) {
  // Outside the volume there is nothing to track.
  RCNerveCommand insert = axialWidget().command();
  insert.kind = RCNerveCommand::kInsert;
  insert.position = {500, 0, 0};
  EXPECT_TRUE(axialWidget().applyRemoteCommand(insert, false));
  insert.position = {500, 30, 0};
  EXPECT_TRUE(axialWidget().applyRemoteCommand(insert, false));
  EXPECT_EQ(nerve().markerCount(), 2);
  expectPositions(nerve(), {{500, 0, 0}, {500, 30, 0}});
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_EQ(prompts.shown.back().text, "Tracking nerve failed!");
}

// The straight line between two clicks that no search joined is no canal: it shows and tells as
// a stretch that could not be told, over its whole length, until a marker is deleted. A moved
// marker takes the stretch's end along, and the plan then tells the length of the line it marks.
TEST_F(NerveWidgetTest, TheLineBetweenClicksThatNoSearchJoinedIsNoFoundCanal) {
  RCNerveCommand insert = axialWidget().command();
  insert.kind = RCNerveCommand::kInsert;
  insert.position = {500, 0, 0};
  axialWidget().applyRemoteCommand(insert, false);
  insert.position = {500, 30, 0};
  axialWidget().applyRemoteCommand(insert, false);
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  const UncertainStretch stretch = nerve().uncertainStretches().front();
  EXPECT_EQ(stretch.from, Point3d(500, 0, 0));
  EXPECT_EQ(stretch.to, Point3d(500, 30, 0));
  EXPECT_DOUBLE_EQ(stretch.length, 30);
  EXPECT_TRUE(volumeWidget().showsUncertainTube());
  const QStringList told = doc.nerves().uncertainCanalTexts();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.front().contains("over 30.0 mm from (500.0, 0.0, 0.0) to (500.0, 30.0, 0.0)"))
      << told.front().toStdString();

  EXPECT_TRUE(nerve().moveMarkerPoint({505, 30, 0}, nerve().pointAt(1)));
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  EXPECT_EQ(nerve().uncertainStretches().front().to, Point3d(505, 30, 0));
  EXPECT_NEAR(nerve().uncertainStretches().front().length, std::hypot(5.0, 30.0), 1e-9);

  RCNerveCommand remove = axialWidget().command();
  remove.kind = RCNerveCommand::kDelete;
  remove.markerIndex = 1;
  axialWidget().applyRemoteCommand(remove, false);
  EXPECT_TRUE(nerve().uncertainStretches().empty());
  volumeWidget().rebuildMarkerActors();
  EXPECT_FALSE(volumeWidget().showsUncertainTube());

  // A click beyond the second, which no search follows, makes the whole canal the line's.
  for (const Point3d& click : {Point3d(500, 30, 0), Point3d(500, 45, 0)}) {
    insert.position = click;
    axialWidget().applyRemoteCommand(insert, false);
  }
  ASSERT_EQ(nerve().markerCount(), 3);
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  EXPECT_EQ(nerve().uncertainStretches().front().from, Point3d(500, 0, 0));
  EXPECT_EQ(nerve().uncertainStretches().front().to, Point3d(500, 45, 0));
  EXPECT_NEAR(nerve().uncertainStretches().front().length, 45, 1e-6);
}

// The case as the widgets see it, but for a search whose path stays in one place.
struct PathInOnePlace final : INerveWidgetHost {
  explicit PathInOnePlace(NerveCanals& canals) : real(canals) {}
  NerveTrack trackNerve(const Point3d& start, const Point3d&) override {
    NerveTrack track;
    track.points = {start, start};
    track.voxelCount = 2;
    return track;
  }
  Edition edition() const override { return real.edition(); }
  oxaNerveWidget* nerveWidget(ViewType view, int side) override {
    return real.nerveWidget(view, side);
  }
  void pushNerveEdit(oxaNerveWidget& w, const RCNerveCommand& c) override {
    real.pushNerveEdit(w, c);
  }
  void recordNerveEdit(oxaNerveWidget& w, const RCNerveCommand& c) override {
    real.recordNerveEdit(w, c);
  }
  void clearUndoStack() override { real.clearUndoStack(); }
  std::shared_ptr<const CParametricGeometry> biteSplineCurve() override { return nullptr; }
  void moveSlicesToPoint(const Point3d& point) override { real.moveSlicesToPoint(point); }
  void renderAllViews() override { real.renderAllViews(); }
  void updateMiddleToolbars() override { real.updateMiddleToolbars(); }
  bool confirmDeleteLastMarkers() override { return real.confirmDeleteLastMarkers(); }
  void sendRemoteNerveCommand(const RCNerveCommand& c, bool throttle) override {
    real.sendRemoteNerveCommand(c, throttle);
  }
  void trackedPathRefused(const QString& reason) override { real.trackedPathRefused(reason); }
  void tellTrackingResult(const NerveTrack& track) override { real.tellTrackingResult(track); }
  void canalChanged(int side) override { real.canalChanged(side); }
  NerveCanals& real;
};

// A search whose path gives no canal leaves both clicks, and the line between them is no canal
// found, as where no search joined them.
TEST_F(NerveWidgetTest, ALineThatTheTrackedPathDidNotGiveIsNoFoundCanal) {
  PathInOnePlace host(doc.nerves());
  axialWidget().attachView(axial, host);
  RCNerveCommand insert = axialWidget().command();
  insert.kind = RCNerveCommand::kInsert;
  for (const Point3d& click : {Point3d(0, 0, -20), Point3d(0, 20, -20)}) {
    insert.position = click;
    axialWidget().applyRemoteCommand(insert, false);
  }
  ASSERT_EQ(nerve().markerCount(), 2);
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_TRUE(prompts.shown.back().text.startsWith("The tracked path of the canal could not"));
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  EXPECT_DOUBLE_EQ(nerve().uncertainStretches().front().length, 20);
  EXPECT_EQ(doc.nerves().uncertainCanalTexts().size(), 1);
}

// A partner's tracked path that gives no curve leaves the user's markers and their canal as they
// were, takes no undo step, and says why.
TEST_F(NerveWidgetTest, APartnersPathThatGivesNoCanalKeepsTheMarkers) {
  const struct {
    const char* what;
    std::vector<Point3d> path;
    bool exactFit;
  } cases[] = {
      {"no point", {}, false},
      {"one point", {{0, 0, -20}}, false},
      {"one place twice", {{0, 0, -20}, {0, 0, -20}}, false},
      {"one place twice, through every point", {{0, 0, -20}, {0, 0, -20}}, true},
  };
  const std::vector<Point3d> before = placeMarkers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.shown.clear();
    RCNerveCommand track = axialWidget().command();
    track.kind = RCNerveCommand::kTrack;
    track.path = c.path;
    track.tolerance = 1.5;
    track.exactFit = c.exactFit;
    const int steps = undoStack().count();
    doc.nerves().applyRemoteNerveEdit(&track);
    expectPositions(nerve(), before);
    EXPECT_NE(nerve().getCurve(), nullptr);
    EXPECT_EQ(undoStack().count(), steps);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_THAT(prompts.text(),
                testing::HasSubstr("The tracked path of the canal could not be used"));
  }
}

// A partner's tracked path that gives a canal, fitted loosely or through every point, replaces the
// markers in one step; undoing a tracking takes the canal.
TEST_F(NerveWidgetTest, APartnersPathReplacesTheMarkersInOneStep) {
  const std::vector<Point3d> canal = leftCanal();
  for (const bool exactFit : {false, true}) {
    SCOPED_TRACE(exactFit);
    placeMarkers();
    prompts.shown.clear();
    RCNerveCommand track = axialWidget().command();
    track.kind = RCNerveCommand::kTrack;
    track.path = canal;
    track.tolerance = 1.5;
    track.exactFit = exactFit;
    const int steps = undoStack().index();
    doc.nerves().applyRemoteNerveEdit(&track);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(undoStack().index(), steps + 1);
    EXPECT_NE(nerve().getCurve(), nullptr);
    if (exactFit) {
      // A marker on each of the path's points, in its order.
      expectPositions(nerve(), canal);
    } else {
      EXPECT_GT(nerve().markerCount(), 3);
    }
    undoStack().undo();
    EXPECT_EQ(nerve().markerCount(), 0);
  }
}

// A cone-beam CT of full size in 0.2 mm voxels with its noise, the bone trabecular, and a click 2
// mm beside the left canal, in the marrow: the search from there found a way through the marrow
// millimetres off the canal and showed part of it as the canal. It is refused at once, with the
// point and where to click instead, and both clicks stay.
TEST_F(NerveWidgetTest, AClickInTheMarrowBesideTheCanalIsRefusedWithWhereToClick) {
  const auto noisy = test::fullSizeCtThroughGreyMarrow(70);
  oxaVolumeData& ct = *getVolumeData(session.model());
  ct.setImage(noisy->getImageData());
  ct.computeHistogram();
  const std::vector<Point3d> canal = leftCanal();
  const std::size_t n = canal.size();
  const Point3d beside = canal[n / 10] + Vec3d(2, 0, 0);
  // The progress box goes before the warning: it stayed behind it, still offering to abort.
  std::optional<bool> progressBehind;
  prompts.whileOpen = [&](const Prompt&) { progressBehind = shownProgressDialog() != nullptr; };
  const NerveTrack track = doc.nerves().trackNerve(beside, canal[n - 1 - n / 10]);
  EXPECT_EQ(track.voxelCount, 0);
  ASSERT_TRUE(track.inTheMarrow);
  EXPECT_EQ(*track.inTheMarrow, beside);
  doc.nerves().tellTrackingResult(track);
  EXPECT_EQ(progressBehind, false);
  ASSERT_EQ(prompts.shown.size(), 1u);
  const QString text = prompts.shown.back().text;
  EXPECT_TRUE(text.startsWith(QString("The point (%1, %2, %3) was not taken for the canal")
                                  .arg(beside.x(), 0, 'f', 1)
                                  .arg(beside.y(), 0, 'f', 1)
                                  .arg(beside.z(), 0, 'f', 1)))
      << text.toStdString();
  // It says what was judged, the darkest place near the click; a click on the canal's wall beside
  // darker marrow is refused too, with the lumen a step away, which no text may deny.
  EXPECT_TRUE(text.contains("the darkest place found within 1.5 mm of it")) << text.toStdString();
  EXPECT_FALSE(text.contains("no canal's lumen was found")) << text.toStdString();
  EXPECT_TRUE(text.contains("Click the dark middle of the canal")) << text.toStdString();
  EXPECT_EQ(doc.nerves().trackingResult(), "Tracking nerve failed!");

  // From the widget, both clicks stay where the user set them.
  for (const Point3d& click : {beside, canal[n - 1 - n / 10]})
    nerve().addMarkerPoint(click, true, true);
  axialWidget().startTracking();
  expectPositions(nerve(), {beside, canal[n - 1 - n / 10]});
}

TEST_F(NerveWidgetTest, ACancelledTrackingKeepsBothClicksAndLeavesNoHalfCanal) {
  RecordingPartner partner;
  doc.surroundings().remoteMirror = &partner;
  // The cancel comes as the command, the first time the running tracking lets events in.
  QObject scope;
  bool cancelled = false;
  std::function<void()> cancelWhenRunning = [&] {
    if (doc.nerves().trackingProgress()) {
      cancelled = true;
      doc.executeCommand(oxaGuiCommand::NerveCancelTracking);
    } else {
      QTimer::singleShot(0, &scope, cancelWhenRunning);
    }
  };
  QTimer::singleShot(0, &scope, cancelWhenRunning);

  // From one canal to the other, which no canal joins, so that the search runs long enough to let
  // events in.
  const std::vector<Point3d> canal = leftCanal();
  const Point3d across(phantom::truth().rightCanal[canal.size() / 2].data());
  click(canal[2]);
  ASSERT_EQ(nerve().markerCount(), 1);
  const Point3d first = nerve().pointAt(0)->center();
  click(across);
  ASSERT_EQ(nerve().markerCount(), 2);
  EXPECT_LT(distanceBetween(nerve().pointAt(1)->center(), across), 0.5);
  EXPECT_EQ(nerve().pointAt(0)->center(), first);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(doc.nerves().trackingProgress(), nullptr);
  EXPECT_EQ(doc.nerves().trackingResult(), "Tracking nerve failed!");
  // The user stopped it; no message says that it failed.
  EXPECT_TRUE(prompts.shown.empty());
  // The partner is told to stop its tracking too.
  const auto told = std::count(partner.commands.begin(), partner.commands.end(),
                               std::pair{oxaGuiCommand::NerveCancelTracking, kCommandToggle});
  EXPECT_GE(told, 1);
  // With no tracking running the command does nothing but pass on.
  EXPECT_FALSE(doc.nerves().cancelTracking());
  doc.executeCommand(oxaGuiCommand::NerveCancelTracking);
  EXPECT_EQ(nerve().markerCount(), 2);
  // No tracking is there to undo: each click is a step of its own, the second undone first.
  ASSERT_EQ(undoStack().count(), 2);
  EXPECT_EQ(undoStack().text(0), "the insertion of a nerve marker point.");
  EXPECT_EQ(undoStack().text(1), "the insertion of a nerve marker point.");
  const Point3d second = nerve().pointAt(1)->center();
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  undoStack().undo();
  expectPositions(nerve(), {first});
  EXPECT_TRUE(nerve().uncertainStretches().empty());
  undoStack().undo();
  EXPECT_EQ(nerve().markerCount(), 0);
  // Redone, both come back where they were, and the second does not track again.
  undoStack().redo();
  expectPositions(nerve(), {first});
  undoStack().redo();
  ASSERT_EQ(nerve().markerCount(), 2);
  EXPECT_EQ(nerve().pointAt(0)->center(), first);
  EXPECT_EQ(nerve().pointAt(1)->center(), second);
  // The line between the two is still no canal that was found.
  ASSERT_EQ(nerve().uncertainStretches().size(), 1u);
  EXPECT_EQ(nerve().uncertainStretches().front().from, first);
  EXPECT_EQ(nerve().uncertainStretches().front().to, second);
  EXPECT_EQ(doc.nerves().trackingProgress(), nullptr);
  EXPECT_EQ(undoStack().count(), 2);
  EXPECT_EQ(undoStack().index(), 2);
  doc.surroundings().remoteMirror = nullptr;
}

TEST_F(NerveWidgetTest, TheTrackingSaysHowManyPointsItFound) {
  const std::vector<Point3d> canal = leftCanal();
  const std::size_t n = canal.size();
  const NerveTrack track = doc.nerves().trackNerve(canal[n - 1 - n / 10], canal[n / 10]);
  ASSERT_GT(track.voxelCount, 20);
  // A point a voxel, but for the few at either end where the search ran on past a click.
  EXPECT_LE(track.points.size(), static_cast<std::size_t>(track.voxelCount));
  EXPECT_GT(track.points.size(), static_cast<std::size_t>(track.voxelCount) - 8);
  const QString found = QString("Tracking Nerve found %1 points").arg(track.voxelCount);
  EXPECT_EQ(doc.nerves().trackingResult(), found);
  // Its dialog shows that for a moment after the search.
  const QProgressDialog* dialog = shownProgressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(), found);
  EXPECT_TRUE(prompts.shown.empty());

  // Two clicks on either side of one dark voxel: the search starts and ends in it. One voxel is
  // found, and the canal is the straight line between the clicks.
  oxaVolumeData& ct = *getVolumeData(session.model());
  ct.setImage(makeImage({{5, 5, 5}, {1, 1, 1}, {0, 0, 0}}, [](int i, int j, int k) {
    return static_cast<std::int16_t>(i == 2 && j == 2 && k == 2 ? 0 : 1000);
  }));
  const NerveTrack one = doc.nerves().trackNerve({1, 2, 2}, {3, 2, 2});
  EXPECT_EQ(one.voxelCount, 1);
  EXPECT_EQ(doc.nerves().trackingResult(), "Tracking Nerve found 1 points");
  ASSERT_EQ(one.points.size(), 2u);
  EXPECT_EQ(one.points[0], Point3d(1, 2, 2));
  EXPECT_EQ(one.points[1], Point3d(3, 2, 2));
  EXPECT_TRUE(prompts.shown.empty());
  // Outside the volume nothing is searched and no progress is shown.
  const NerveTrack outside = doc.nerves().trackNerve({1, 2, 2}, {30, 2, 2});
  EXPECT_EQ(outside.voxelCount, 0);
  EXPECT_EQ(shownProgressDialog(), nullptr);
  EXPECT_EQ(doc.nerves().trackingResult(), "Tracking nerve failed!");
}

// The tracking tells where the canal could not be told from the bone and its course is a guess.
class CanalGaps : public NerveWidgetTest {};

TEST_F(CanalGaps, TheUserIsToldWhereTheCanalCouldNotBeTold) {
  oxaVolumeData& ct = *getVolumeData(session.model());
  const auto thin = test::leftCanalVolume(0.6);
  ct.setImage(thin->getImageData());
  ct.computeHistogram();
  const auto clicks = test::canalClicks({0, 0, 0});
  const NerveTrack track = doc.nerves().trackNerve(clicks[0], clicks[1]);
  ASSERT_FALSE(track.uncertain.empty());
  doc.nerves().tellTrackingResult(track);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_TRUE(prompts.shown.front().text.startsWith("The canal could not be told from the bone"));
  EXPECT_TRUE(prompts.shown.front().text.contains(
      QString::number(track.uncertain.front().length, 'f', 1) + " mm from"));

  // The box on the screen shows a line a stretch, and no tags.
  QStringList lines;
  QTimer::singleShot(0, [&lines] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    QTextDocument shown;
    if (label->textFormat() == Qt::PlainText) {
      shown.setPlainText(label->text());
    } else {
      shown.setHtml(label->text());
    }
    lines = shown.toPlainText().replace(QChar::LineSeparator, '\n').split('\n');
    box->accept();
  });
  DialogPrompts().show(prompts.shown.front());
  ASSERT_EQ(lines.size(), track.uncertain.size() + 2) << lines.join('|').toStdString();
  EXPECT_EQ(lines.front(), "The canal could not be told from the bone here:");
  EXPECT_TRUE(
      lines[1].startsWith(QString::number(track.uncertain.front().length, 'f', 1) + " mm from ("));
  EXPECT_TRUE(lines.back().startsWith("There the nerve follows"));
  EXPECT_FALSE(lines.join('\n').contains('<'));
}

// Tracked from the widget, the canal keeps its uncertain stretches: the 3-D view shows their tube
// and a slice through one its cut, and the views show them before the message that tells of
// them. Undoing the tracking takes them away with the canal, and redoing it brings them back.
TEST_F(CanalGaps, TheStretchesStayWithTheNerveAndShowInTheViews) {
  oxaVolumeData& ct = *getVolumeData(session.model());
  const auto thin = test::leftCanalVolume(0.6);
  ct.setImage(thin->getImageData());
  ct.computeHistogram();
  const auto clicks = test::canalClicks({0, 0, 0});
  for (const Point3d& click : clicks) nerve().addMarkerPoint(click, true, true);
  bool drawnBeforeTheMessage = false;
  prompts.whileOpen = [&](const Prompt&) {
    drawnBeforeTheMessage =
        nerve().markerCount() > 3 && !nerve().uncertainStretches().empty() && !doc.ui().isPending();
  };
  axialWidget().startTracking();
  ASSERT_GT(nerve().markerCount(), 3);
  ASSERT_FALSE(nerve().uncertainStretches().empty());
  EXPECT_EQ(prompts.shown.size(), 1u);
  EXPECT_TRUE(drawnBeforeTheMessage);
  volumeWidget().rebuildMarkerActors();
  EXPECT_TRUE(volumeWidget().showsUncertainTube());
  const UncertainStretch stretch = nerve().uncertainStretches().front();
  const Point3d middle = stretch.from + (stretch.to - stretch.from) * 0.5;
  showInAxial(middle);
  views.moveSlicesThroughPoint(middle, ViewType::Axial, false);
  views.planesMoved();
  axial.renderView();
  ASSERT_NE(axialWidget().uncertainContour(), nullptr);
  EXPECT_GT(axialWidget().uncertainContour()->GetNumberOfPoints(), 0);

  undoStack().undo();
  EXPECT_TRUE(nerve().uncertainStretches().empty());
  volumeWidget().rebuildMarkerActors();
  EXPECT_FALSE(volumeWidget().showsUncertainTube());
  undoStack().redo();
  ASSERT_FALSE(nerve().uncertainStretches().empty());
  EXPECT_EQ(nerve().uncertainStretches().front().from, stretch.from);
}

TEST_F(NerveWidgetTest, UnknownCommandsAndMissingMarkersChangeNothing) {
  const std::vector<Point3d> before = placeMarkers();
  RCNerveCommand command = axialWidget().command();
  for (const auto& [kind, index] :
       {std::pair{7, 0}, {RCNerveCommand::kDelete, 5}, {RCNerveCommand::kMove, 5}}) {
    command.kind = kind;
    command.markerIndex = index;
    EXPECT_FALSE(axialWidget().applyRemoteCommand(command, false));
  }
  // By position: 0.0005 away finds the marker, 0.002 away none.
  command.kind = RCNerveCommand::kDelete;
  command.markerIndex = -1;
  command.position = before[2] + Vec3d(0.002, 0, 0);
  EXPECT_FALSE(axialWidget().applyRemoteCommand(command, false));
  expectPositions(nerve(), before);
  command.position = before[2] + Vec3d(0.0005, 0, 0);
  EXPECT_TRUE(axialWidget().applyRemoteCommand(command, false));
  expectPositions(nerve(), {before[0], before[1]});
}

// A hover and a drag cost one render for all the moves that come before it.
class RenderBurstsOfNerves : public NerveWidgetTest {
 protected:
  void settle() { counted.settle(); }

  ViewRenders counted{doc.ui(), renderWindows()};
  RenderRequests& requests = counted.requests;
  int& renders = counted.renders.count;
};

TEST_F(RenderBurstsOfNerves, AMarkersHoverDragAndReleaseGoThroughTheQueue) {
  const std::vector<Point3d> markers = placeMarkers();
  const QPoint from = showInAxial(markers[1]);
  mouse(axial, QEvent::MouseMove, from + QPoint(60, 60));
  settle();

  mouse(axial, QEvent::MouseMove, from);
  ASSERT_EQ(axialWidget().hoveredMarker(), nerve().pointAt(1));
  EXPECT_EQ(renders, 0) << "the marker lit up";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the marker lit up";
  EXPECT_EQ(requests.threeD, 0) << "the 3-D view shows no hover";

  settle();
  mouse(axial, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 10; ++step) mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
  ASSERT_GT(distanceBetween(nerve().pointAt(1)->center(), markers[1]), 0.5);
  EXPECT_EQ(renders, 0) << "while the marker was dragged";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the ten moves";
  EXPECT_EQ(requests.threeD, 0) << "the 3-D view waits for the release";

  settle();
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(10, 0));
  EXPECT_EQ(renders, 0) << "at the release";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "after the release";
  EXPECT_EQ(requests.threeD, 1) << "after the release";
}

// A render of every view casts the volume in the 3-D view, which takes seconds on a weak machine:
// a drag draws the view that it goes on at each render and the others once, at the release.
class NerveDragRenders : public RenderBurstsOfNerves {
 protected:
  /// Presses on the middle marker of three, at (0, 0, -20), in the axial view and drags it `moves`
  /// pixels right, the queue rendering after each move, counted from the press.
  QPoint dragMiddleMarker(int moves) {
    const std::vector<Point3d> markers = placeMarkers();
    const QPoint from = showInAxial(markers[1]);
    mouse(axial, QEvent::MouseMove, from);
    EXPECT_EQ(axialWidget().hoveredMarker(), nerve().pointAt(1));
    settle();
    mouse(axial, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= moves; ++step) {
      mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
      requests.deliver();
    }
    return from + QPoint(moves, 0);
  }
  int otherViews() const { return requests.threeD + requests.coronal + requests.sagittal; }
};

TEST_F(NerveDragRenders, ADragDrawsItsOwnViewAtEachRenderAndTheOthersOnceAtTheRelease) {
  const QPoint at = dragMiddleMarker(10);
  ASSERT_GT(distanceBetween(nerve().pointAt(1)->center(), Point3d(0, 0, -20)), 0.5);
  EXPECT_EQ(requests.axial, 10) << "each render of the drag shows its move";
  EXPECT_EQ(otherViews(), 0) << "during the drag";

  settle();
  mouse(axial, QEvent::MouseButtonRelease, at);
  EXPECT_EQ(renders, 0) << "at the release, past the queue";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1);
  EXPECT_EQ(requests.coronal, 1);
  EXPECT_EQ(requests.sagittal, 1);
  EXPECT_EQ(requests.axial, 1);
}

TEST_F(NerveDragRenders, AMoveThatNoDragHoldsDrawsEveryView) {
  const QPoint at = dragMiddleMarker(3);
  mouse(axial, QEvent::MouseButtonRelease, at);
  const Point3d released = nerve().pointAt(1)->center();
  struct Move {
    const char* name;
    std::function<void()> make;
  };
  const Move moves[] = {
      {"the drag's undo", [&] { undoStack().undo(); }},
      {"its redo", [&] { undoStack().redo(); }},
      {"a partner's move",
       [&] {
         RCNerveCommand move = axialWidget().command();
         move.kind = RCNerveCommand::kMove;
         move.markerIndex = 1;
         move.position = released + Vec3d(0, 1, 0);
         ASSERT_TRUE(axialWidget().applyRemoteCommand(move, false));
       }},
      // Its release went outside the window: the next press ends the drag.
      {"a press after a drag whose release never came",
       [&] {
         const QPoint from = pixelOf(axial, nerve().pointAt(1)->center());
         mouse(axial, QEvent::MouseMove, from);
         mouse(axial, QEvent::MouseButtonPress, from);
         mouse(axial, QEvent::MouseMove, from + QPoint(2, 0));
         requests.deliver();
         ASSERT_TRUE(axialWidget().isDragging());
         settle();
         mouse(axial, QEvent::MouseButtonPress, from + QPoint(2, 0));
         EXPECT_FALSE(axialWidget().isDragging());
       }},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    settle();
    move.make();
    requests.deliver();
    EXPECT_EQ(requests.threeD, 1);
    EXPECT_EQ(requests.coronal, 1);
    EXPECT_EQ(requests.sagittal, 1);
  }
}

}  // namespace
