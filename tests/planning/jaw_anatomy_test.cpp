#include <vtkCamera.h>
#include <vtkParametricSpline.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <QImage>

#include "casefile/objects/digital_waxup.h"
#include "implants/implant_environment.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/array_attributes.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/views/window_level.h"
#include "planning/workflow/workflow.h"
#include "storage/new_case.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/near.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/objects/box_widget.h"

namespace {

using namespace test;
using enum oxaGuiCommand;

using Handles = std::array<Point3d, 3>;

Handles handlesOf(const oxaSplineWidgetOcclusion& spline) {
  return {spline.handle(0), spline.handle(1), spline.handle(2)};
}

MATCHER_P2(AreHandlesNear, expected, tolerance, "") {
  for (int i = 0; i < 3; ++i) {
    if (distanceBetween(arg[i], expected[i]) > tolerance) {
      *result_listener << "handle " << i << " is " << distanceBetween(arg[i], expected[i])
                       << " away";
      return false;
    }
  }
  return true;
}

Point3d fromPhantom(const phantom::Point& point) { return {point[0], point[1], point[2]}; }

class JawAnatomyTest : public testing::Test, public ViewedDocument {
 protected:
  JawAnatomyTest() {
    session.setCurrentJaw(kLowerJaw);
    showPhantom();
  }

  oxaSplineWidgetOcclusion& spline(int jaw) { return *anatomy.getOcclusionSplineWidget(jaw); }
  oxaSplineWidgetOcclusion& axialSpline() { return *anatomy.getAxialOcclusionSplineWidget(); }

  /// Lays the lower jaw's arch through the crowns of its last molars and its front.
  void layArchOnTeeth() {
    const auto& teeth = phantom::truth().teeth;
    const auto crown = [](const phantom::Tooth& tooth) {
      return 0.5 * (fromPhantom(tooth.cusp) + fromPhantom(tooth.neck));
    };
    const auto arch = phantom::truth().arch;
    Point3d front = fromPhantom(arch[arch.size() / 2]);
    // A little beyond the last molars, so that they lie wholly on the curve.
    const Point3d right = front + 1.15 * (crown(teeth.front()) - front);
    const Point3d left = front + 1.15 * (crown(teeth.back()) - front);
    const double z = 0.5 * (right.z() + left.z());
    front[2] = z;
    const std::string text = "1 " + text3(right.x() < left.x() ? right : left, z) +
                             text3(front, z) + text3(right.x() < left.x() ? left : right, z) +
                             "-1 ";
    anatomy.applyRemoteBiteSpline("LowerJaw " + text);
  }

  static std::string text3(const Point3d& p, double z) {
    return std::to_string(p.x()) + ' ' + std::to_string(p.y()) + ' ' + std::to_string(z) + ' ';
  }

  /// Drags a handle of the axial spline across the axial view.
  void dragHandle(int index, const QPoint& by) {
    axial.centerOnPoint(axialSpline().handle(index));
    axial.renderView(true);
    const QPoint from = pixelOf(axial, axialSpline().handle(index));
    drag(axial, from, from + by);
  }

  JawAnatomy& anatomy = doc.anatomy();
  ScratchFolder folder;
};

TEST_F(JawAnatomyTest, OcclusionStepShowsTheArchForEditingAndPutsItAwayAfterwards) {
  ASSERT_TRUE(doc.commands().has(Occlusion));
  ASSERT_TRUE(anatomy.getBitePlaneWidget() && anatomy.getAxialOcclusionSplineWidget());
  doc.runGuiCommand(Occlusion, kCommandOn);
  EXPECT_TRUE(anatomy.getBitePlaneWidget()->GetEnabled());
  EXPECT_TRUE(axialSpline().GetEnabled() && axialSpline().getEditMode());
  EXPECT_TRUE(spline(kLowerJaw).GetEnabled());
  EXPECT_FALSE(spline(kLowerJaw).getEditMode());
  // The tooth buttons are shown for orientation, frozen, and in the plane of the axial slice.
  oxaDentalNotationWidget* notation = anatomy.getDentalNotationWidget();
  ASSERT_TRUE(notation);
  EXPECT_TRUE(notation->GetEnabled() && notation->isFrozen());
  EXPECT_FALSE(views.arch().isChoosingPositions());
  EXPECT_NEAR(dot(crossing().point - axialSpline().handle(1), crossing().axialNormal), 0, 0.5);
  vtkPropCollection* coronalProps = coronal.getRenderer()->GetViewProps();
  const int shownInCoronal = coronalProps->GetNumberOfItems();

  doc.executeCommand(Occlusion, kCommandOff);
  EXPECT_FALSE(anatomy.getBitePlaneWidget()->GetEnabled());
  EXPECT_FALSE(axialSpline().getEditMode());
  EXPECT_FALSE(notation->GetEnabled());
  EXPECT_EQ(coronalProps->GetNumberOfItems(), shownInCoronal - 1) << "the arch's line leaves";
}

TEST_F(JawAnatomyTest, OnlyAnApprovalThatChangesTheArchStepLeavesSomethingToSave) {
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes}) {
    const bool approvedBefore = doc.workflow().isApproved(Occlusion);
    session.SetModifiedFlag(false);
    doc.runGuiCommand(Occlusion, kCommandOn);
    EXPECT_FALSE(session.isModified()) << "on opening";
    prompts.answers = {answer};
    doc.runGuiCommand(Occlusion, kCommandOff);
    EXPECT_EQ(session.isModified(), (answer == QMessageBox::Yes) != approvedBefore)
        << "approved before: " << approvedBefore;
  }
}

// The tooth chart is for choosing teeth: the axial view holds every ring of the arch, also when it
// was centred on the front teeth before, as the panorama leaves it, and closer.
TEST_F(JawAnatomyTest, TheToothChartShowsEveryToothOfTheArchInTheAxialView) {
  layArchOnTeeth();
  axial.centerOnPoint(spline(kLowerJaw).handle(1));
  axial.setParallelScale(0.3 * axial.getRenderer()->GetActiveCamera()->GetParallelScale(), true);
  doc.executeCommand(ImplantDentalNotation, kCommandOn);
  oxaDentalNotationWidget* notation = anatomy.getDentalNotationWidget();
  ASSERT_TRUE(notation && notation->GetEnabled());
  const QRect view(QPoint(0, 0), axial.getRenderWidget()->size());
  // The first and the last button stand beyond the arch's ends and are not shown.
  ASSERT_GE(notation->buttonCount(), 16);
  for (int ring = 1; ring + 1 < notation->buttonCount(); ++ring) {
    EXPECT_TRUE(view.contains(pixelOf(axial, notation->centreOf(ring)))) << "ring " << ring;
  }
}

TEST_F(JawAnatomyTest, InsertingFromTheToothChartWithoutAMarkedToothSaysWhereToClick) {
  doc.executeCommand(ImplantDentalNotation, kCommandOn);
  ASSERT_TRUE(session.options().m_bShowDentalNotation);
  ASSERT_TRUE(anatomy.getDentalNotationWidget());
  ASSERT_TRUE(anatomy.getDentalNotationWidget()->markedTeeth().empty());
  EXPECT_FALSE(doc.runGuiCommand(ImplantInsert));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Please click at first on the magenta colored"));
  EXPECT_TRUE(doc.objects().getImplantList().empty());
}

TEST_F(JawAnatomyTest, ADragOfTheAxialSplineReachesTheThreeDSplineAndIsUndoneExactly) {
  layArchOnTeeth();
  doc.runGuiCommand(Occlusion, kCommandOn);
  const Handles before = handlesOf(axialSpline());
  const Point3d ringBefore = anatomy.getDentalNotationWidget()->centreOf(1);
  dragHandle(0, {-10, 0});

  const Handles after = handlesOf(axialSpline());
  EXPECT_GT(distanceBetween(after[0], before[0]), 1);
  // The other outer handle mirrors the dragged one about the arch's axis.
  EXPECT_NEAR(distanceBetween(after[0], after[1]), distanceBetween(after[2], after[1]), 1e-6);
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(after, 1e-9));
  EXPECT_TRUE(session.isModified());
  // The rings follow the arch.
  EXPECT_GT(distanceBetween(anatomy.getDentalNotationWidget()->centreOf(1), ringBefore), 0.5);

  ASSERT_EQ(doc.workflow().getUndoStack().count(), 1);
  doc.runGuiCommand(Undo);
  EXPECT_THAT(handlesOf(axialSpline()), AreHandlesNear(before, 1e-9));
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(before, 1e-9));
  doc.runGuiCommand(Redo);
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(after, 1e-9));
}

TEST_F(JawAnatomyTest, TheThreeDSplineFollowsADragWhenTheMouseRestsAndAtTheRelease) {
  layArchOnTeeth();
  doc.runGuiCommand(Occlusion, kCommandOn);
  const Handles before = handlesOf(spline(kLowerJaw));
  axial.centerOnPoint(axialSpline().handle(1));
  axial.renderView(true);
  const QPoint from = pixelOf(axial, axialSpline().handle(1));
  mouse(axial, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 10; ++step) {
    mouse(axial, QEvent::MouseMove, from + QPoint(0, step), {}, Qt::LeftButton);
  }
  ASSERT_GT(distanceBetween(axialSpline().handle(1), before[1]), 1);
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(before, 0)) << "not while it moves";

  // The mouse rests.
  EXPECT_TRUE(test::waitUntil([&] {
    return testing::Value(handlesOf(spline(kLowerJaw)),
                          AreHandlesNear(handlesOf(axialSpline()), 1e-9));
  }));
  mouse(axial, QEvent::MouseMove, from + QPoint(0, 14), {}, Qt::LeftButton);
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(0, 14));
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(handlesOf(axialSpline()), 1e-9));
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 1);
}

TEST_F(JawAnatomyTest, UndoAfterAChangeOfJawRestoresTheSplineOfTheJawThatWasMoved) {
  layArchOnTeeth();
  doc.runGuiCommand(Occlusion, kCommandOn);
  const Handles lowerBefore = handlesOf(spline(kLowerJaw));
  dragHandle(1, {0, 10});
  const Handles lowerAfter = handlesOf(spline(kLowerJaw));
  ASSERT_GT(distanceBetween(lowerAfter[1], lowerBefore[1]), 1);

  doc.runGuiCommand(SetJawType);
  ASSERT_TRUE(session.isUpperJaw());
  const Handles upper = handlesOf(spline(kUpperJaw));
  ASSERT_GT(distanceBetween(upper[1], lowerBefore[1]), 3);

  doc.runGuiCommand(Undo);
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(lowerBefore, 1e-9));
  EXPECT_THAT(handlesOf(*anatomy.getAxialOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(lowerBefore, 1e-9));
  EXPECT_THAT(handlesOf(spline(kUpperJaw)), AreHandlesNear(upper, 1e-9));
  EXPECT_THAT(handlesOf(*anatomy.getAxialOcclusionSplineWidget(kUpperJaw)),
              AreHandlesNear(upper, 1e-9));
}

TEST_F(JawAnatomyTest, ASplineTextGoesToTheJawThatItNames) {
  const Handles lower = handlesOf(spline(kLowerJaw));
  session.setCurrentJaw(kUpperJaw);
  session.setCurrentJaw(kLowerJaw);
  const Handles upper = handlesOf(spline(kUpperJaw));

  anatomy.applyRemoteBiteSpline("no jaw 1 0 0 0 1 1 1 2 2 2 -1 ");
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(lower, 0));
  EXPECT_THAT(handlesOf(spline(kUpperJaw)), AreHandlesNear(upper, 0));

  // Projected onto the upper bite plane, so only the distances along it are compared.
  anatomy.applyRemoteBiteSpline("UpperJaw 0 -25 -50 10 0 0 10 25 -50 10 -2 ");
  EXPECT_THAT(handlesOf(spline(kLowerJaw)), AreHandlesNear(lower, 0));
  const Handles moved = handlesOf(spline(kUpperJaw));
  EXPECT_NEAR(distanceBetween(moved[0], moved[2]), 50, 1e-6);
  EXPECT_DOUBLE_EQ(spline(kUpperJaw).Tension, -2);
}

TEST_F(JawAnatomyTest, EachJawsSplineSurvivesAReopen) {
  anatomy.applyRemoteBiteSpline("LowerJaw 1 -30 10 -4 0 -25 -4 30 10 -4 -1.5 ");
  session.setCurrentJaw(kUpperJaw);
  anatomy.applyRemoteBiteSpline("UpperJaw 0 -28 14 6 1 -22 6 28 14 6 -0.5 ");
  const Handles lower = handlesOf(spline(kLowerJaw));
  const Handles upper = handlesOf(spline(kUpperJaw));
  ASSERT_GT(distanceBetween(lower[1], upper[1]), 5);

  const auto later = reopen(folder.path());
  JawAnatomy& reopened = later->doc.anatomy();
  ASSERT_TRUE(reopened.getOcclusionSplineWidget(kLowerJaw));
  ASSERT_TRUE(reopened.getOcclusionSplineWidget(kUpperJaw));
  EXPECT_THAT(handlesOf(*reopened.getOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(lower, 1e-4));
  EXPECT_THAT(handlesOf(*reopened.getOcclusionSplineWidget(kUpperJaw)),
              AreHandlesNear(upper, 1e-4));
  EXPECT_DOUBLE_EQ(reopened.getOcclusionSplineWidget(kLowerJaw)->Tension, -1.5);
  EXPECT_DOUBLE_EQ(reopened.getOcclusionSplineWidget(kUpperJaw)->Tension, -0.5);
}

// The arch is placed once the user drags it, not while it lies where the case's box put it; undo
// takes that back, and a reopen keeps it for each jaw.
TEST_F(JawAnatomyTest, TheArchCountsAsPlacedOnceDraggedAndKeepsThatThroughAReopen) {
  const auto placed = [](const JawAnatomy& anatomy) {
    return std::pair(anatomy.isArchPlaced(kLowerJaw), anatomy.isArchPlaced(kUpperJaw));
  };
  EXPECT_EQ(placed(anatomy), std::pair(false, false)) << "a guess";
  EXPECT_FALSE(views.arch().isArchPlaced());
  doc.runGuiCommand(Occlusion, kCommandOn);
  dragHandle(1, {0, 10});
  EXPECT_EQ(placed(anatomy), std::pair(true, false));
  EXPECT_TRUE(views.arch().isArchPlaced());
  doc.runGuiCommand(Undo);
  EXPECT_EQ(placed(anatomy), std::pair(false, false));
  doc.runGuiCommand(Redo);
  EXPECT_EQ(placed(anatomy), std::pair(true, false));
  prompts.answers = {QMessageBox::No};
  const auto later = reopen(folder.path());
  EXPECT_EQ(placed(later->doc.anatomy()), std::pair(true, false));
}

// What a partner follows of the arch: each change of it, the program's own among them (the first
// guess, a jaw's new widgets), as texts.
struct ArchPartner final : IRemoteMirror {
  std::vector<std::string> splines, actions;

  void sendRemoteGuiCommand(oxaGuiCommand, int, const ON_UUID&, oxaGuiCommand,
                            const QString&) override {}
  void sendRemoteAction(const std::string& text) override { actions.push_back(text); }
  void sendRemoteBiteSpline(const std::string& text, bool) override { splines.push_back(text); }
};

// A partner's copy follows every text, but counts the arch as placed only through the user's
// move, which reaches it as the move's step of undo: a guess followed there is no placed arch,
// about which the matching would cut the jaws.
TEST_F(JawAnatomyTest, APartnerCountsTheArchAsPlacedOnlyOnceTheUserMovedIt) {
  ArchPartner partner;
  doc.surroundings().remoteMirror = &partner;
  doc.runGuiCommand(Occlusion, kCommandOn);
  session.setCurrentJaw(kUpperJaw);
  session.setCurrentJaw(kLowerJaw);
  ASSERT_FALSE(partner.splines.empty());
  ASSERT_TRUE(partner.actions.empty());
  prompts.answers = {QMessageBox::No};
  const auto copy = reopen(folder.path());
  JawAnatomy& there = copy->doc.anatomy();
  for (const std::string& text : std::exchange(partner.splines, {}))
    there.applyRemoteBiteSpline(text);
  EXPECT_FALSE(there.isArchPlaced(kLowerJaw));
  EXPECT_FALSE(there.isArchPlaced(kUpperJaw));

  doc.runGuiCommand(Occlusion, kCommandOn);
  dragHandle(1, {0, 10});
  ASSERT_EQ(partner.actions.size(), 1u);
  for (const std::string& text : partner.splines) there.applyRemoteBiteSpline(text);
  auto move = copy->doc.workflow().actionReaders().createActionFromStream(partner.actions[0]);
  ASSERT_TRUE(move);
  copy->doc.workflow().getUndoStack().push(move.release());
  EXPECT_TRUE(there.isArchPlaced(kLowerJaw));
  EXPECT_FALSE(there.isArchPlaced(kUpperJaw));
  EXPECT_THAT(handlesOf(*there.getOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(handlesOf(spline(kLowerJaw)), 1e-3));
  copy->doc.workflow().getUndoStack().undo();
  EXPECT_FALSE(there.isArchPlaced(kLowerJaw));
}

// A partner's copy that followed the user's move of the arch, saved with a change of its own and
// opened again, holds the arch it followed, in its widgets and in its stored points; the handles
// it had before do not take their place.
TEST_F(JawAnatomyTest, APartnersCopySavedKeepsTheArchItFollowed) {
  ArchPartner partner;
  doc.surroundings().remoteMirror = &partner;
  doc.runGuiCommand(Occlusion, kCommandOn);
  prompts.answers = {QMessageBox::No};
  const auto copy = reopen(folder.path());
  partner.splines.clear();
  const Point3d before = spline(kLowerJaw).handle(1);
  doc.runGuiCommand(Occlusion, kCommandOn);
  dragHandle(1, {0, 10});
  ASSERT_GT(distanceBetween(before, spline(kLowerJaw).handle(1)), 1);
  for (const std::string& text : partner.splines) copy->doc.anatomy().applyRemoteBiteSpline(text);
  ASSERT_THAT(handlesOf(*copy->doc.anatomy().getOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(handlesOf(spline(kLowerJaw)), 1e-3));

  copy->session.SetModifiedFlag(true);
  ScratchFolder theirs;
  copy->prompts.answers = {QMessageBox::No};
  const auto reopened = copy->reopen(theirs.path());
  EXPECT_THAT(handlesOf(*reopened->doc.anatomy().getOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(handlesOf(spline(kLowerJaw)), 1e-3));
  const auto stored = getCaseTriple(reopened->session.model(), AttributeKey("BiteSplineP1"));
  ASSERT_TRUE(stored);
  EXPECT_LT(distanceBetween(*stored, spline(kLowerJaw).handle(1)), 1e-3);
}

// Approving the arch's step accepts the arch where it stands, as a case saved before the mark was
// kept counts it: placed without a drag, past any undo, and through a reopen. Declined, it is not.
TEST_F(JawAnatomyTest, TheArchCountsAsPlacedOnceItsStepIsApproved) {
  const auto placed = [](const JawAnatomy& anatomy) {
    return std::pair(anatomy.isArchPlaced(kLowerJaw), anatomy.isArchPlaced(kUpperJaw));
  };
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    doc.runGuiCommand(Occlusion, kCommandOn);
    prompts.answers = {answer};
    doc.runGuiCommand(Occlusion, kCommandOff);
    ASSERT_EQ(doc.workflow().isApproved(Occlusion), answer == QMessageBox::Yes);
    EXPECT_EQ(placed(anatomy), std::pair(answer == QMessageBox::Yes, false));
  }
  doc.runGuiCommand(Undo);
  EXPECT_EQ(placed(anatomy), std::pair(true, false));
  EXPECT_TRUE(views.arch().isArchPlaced());
  const auto later = reopen(folder.path());
  EXPECT_EQ(placed(later->doc.anatomy()), std::pair(true, false));
}

// A case saved before the mark was kept holds both jaws' splines, placed or not: the case's own jaw
// counts as placed where the arch's step was approved, the other never.
TEST_F(JawAnatomyTest, AnOlderCasesArchCountsAsPlacedWhereItsStepWasApproved) {
  session.beforeSettingsWrite.add([this] {
    for (const char* mark : {"BiteSplinePlaced", "BiteSplinePlaced_Upper"})
      session.model().setCaseAttribute({}, AttributeKey(mark));
  });
  layArchOnTeeth();
  session.setCurrentJaw(kUpperJaw);
  session.setCurrentJaw(kLowerJaw);
  for (const bool approved : {false, true}) {
    SCOPED_TRACE(approved ? "approved" : "not approved");
    doc.workflow().setStepState(Occlusion, approved ? kStepApproved : kStepOpen);
    session.SetModifiedFlag(true);
    const auto later = reopen(folder.path());
    ASSERT_TRUE(later->doc.anatomy().getOcclusionSplineWidget(kUpperJaw));
    EXPECT_EQ(later->doc.anatomy().isArchPlaced(kLowerJaw), approved);
    EXPECT_FALSE(later->doc.anatomy().isArchPlaced(kUpperJaw));
  }
}

// A partner's move of an arch reaches the jaw it was made on, whichever jaw the receiver is on.
TEST_F(JawAnatomyTest, APartnersMoveOfTheArchReachesTheJawItWasMadeOn) {
  ArchPartner partner;
  doc.surroundings().remoteMirror = &partner;
  prompts.answers = {QMessageBox::No};
  const auto copy = reopen(folder.path());
  JawAnatomy& there = copy->doc.anatomy();
  copy->session.setCurrentJaw(kUpperJaw);
  ASSERT_TRUE(there.getOcclusionSplineWidget(kUpperJaw));
  const Handles upper = handlesOf(*there.getOcclusionSplineWidget(kUpperJaw));
  doc.runGuiCommand(Occlusion, kCommandOn);
  dragHandle(1, {0, 10});
  ASSERT_EQ(partner.actions.size(), 1u);
  auto move = copy->doc.workflow().actionReaders().createActionFromStream(partner.actions[0]);
  ASSERT_TRUE(move);
  copy->doc.workflow().getUndoStack().push(move.release());
  EXPECT_THAT(handlesOf(*there.getOcclusionSplineWidget(kLowerJaw)),
              AreHandlesNear(handlesOf(spline(kLowerJaw)), 1e-3));
  EXPECT_THAT(handlesOf(*there.getOcclusionSplineWidget(kUpperJaw)), AreHandlesNear(upper, 1e-6));
  EXPECT_TRUE(there.isArchPlaced(kLowerJaw));
  EXPECT_FALSE(there.isArchPlaced(kUpperJaw));
}

// A stored arch whose handles lie on one line draws none: a reopen puts a guess in its place,
// and the guess does not count as placed though the case says the arch was.
TEST_F(JawAnatomyTest, AStoredArchOnOneLineComesBackAsAGuessNotPlaced) {
  doc.runGuiCommand(Occlusion, kCommandOn);
  dragHandle(1, {0, 10});
  ASSERT_TRUE(anatomy.isArchPlaced(kLowerJaw));
  session.beforeSettingsWrite.add([this] {
    for (int i = 0; i < 3; ++i) {
      const double handle[] = {30.0 * i - 30, 0, -4};
      setCaseDoubleArrayAttribute(session.model(), handle,
                                  AttributeKey(QString("BiteSplineP%1").arg(i)));
    }
  });
  prompts.answers = {QMessageBox::No};
  const auto later = reopen(folder.path());
  ASSERT_EQ(later->session.caseInt(AttributeKey("BiteSplinePlaced")), 1);
  const oxaSplineWidgetOcclusion* reopened =
      later->doc.anatomy().getOcclusionSplineWidget(kLowerJaw);
  ASSERT_TRUE(reopened);
  const Handles handles = handlesOf(*reopened);
  EXPECT_GT(cross(handles[0] - handles[1], handles[2] - handles[1]).length(), 100) << "a guess";
  EXPECT_FALSE(later->doc.anatomy().isArchPlaced(kLowerJaw));
}

TEST_F(JawAnatomyTest, ABiteCurveStaysValidWhileItIsHeld) {
  const auto first = anatomy.getBiteSplineCurve(false);
  ASSERT_TRUE(first);
  const Point3d start(first->getStartPoint().data());
  const auto second = anatomy.getBiteSplineCurve(true);
  ASSERT_TRUE(second);
  anatomy.applyRemoteBiteSpline("LowerJaw 1 -30 10 -4 0 -25 -4 30 10 -4 -1 ");
  session.resetDocument();
  // Neither the next call, nor an edit, nor the spline's end touches a curve that is held.
  EXPECT_THAT(Point3d(first->getStartPoint().data()), IsNear(start, 1e-12));
  EXPECT_FALSE(anatomy.getBiteSplineCurve(false));
}

TEST_F(JawAnatomyTest, TheArchsDirectionsPointOutOfItAndAlongIt) {
  // Symmetric about x = 0, its front at (0, -25).
  anatomy.applyRemoteBiteSpline("LowerJaw 1 -30 10 -4 0 -25 -4 30 10 -4 -1.5 ");
  const auto front = anatomy.archDirectionsAt({0, -35, -4});
  ASSERT_TRUE(front);
  // Within the projection's tolerance of the foot point.
  EXPECT_NEAR(front->buccal.x, 0, 5e-3);
  EXPECT_NEAR(front->buccal.y, -1, 1e-4);
  EXPECT_NEAR(std::abs(front->mesial.x), 1, 1e-4);
  for (const double x : {-25.0, 25.0}) {
    const auto side = anatomy.archDirectionsAt({x, 0, -4});
    ASSERT_TRUE(side);
    // Outwards on the cheek's side, along the arch towards its end, both in its plane.
    EXPECT_GT(side->buccal.x * x, 0) << x;
    EXPECT_GT(side->mesial.y, 0) << x;
    EXPECT_NEAR(ON_DotProduct(side->buccal, side->mesial), 0, 1e-6) << x;
    EXPECT_NEAR(side->buccal.z, 0, 1e-6) << x;
    EXPECT_NEAR(side->buccal.Length(), 1, 1e-6) << x;
  }
  session.resetDocument();
  EXPECT_FALSE(anatomy.archDirectionsAt({0, -35, -4}));
}

TEST_F(JawAnatomyTest, ThePhantomsPanoramaShowsItsTeethInARow) {
  layArchOnTeeth();
  doc.workflow().setStepState(Occlusion, kStepApproved);
  doc.runGuiCommand(SetOPGView, kCommandOn);
  ASSERT_TRUE(views.getPanoramaView());
  views.windowLevel().setWindowLevel(3000, 1000);
  // The whole arch in the picture.
  coronal.getRenderer()->ResetCamera();
  coronal.renderView(true);
  const QImage picture = coronal.getRenderWidget()->capture();
  ASSERT_FALSE(picture.isNull());

  // Each crown's middle, through the panorama's own mapping, onto the picture.
  struct Place {
    int fdi;
    bool present;
    QPoint pixel;
  };
  std::vector<Place> places;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    const Point3d crown = 0.5 * (fromPhantom(tooth.cusp) + fromPhantom(tooth.neck));
    places.push_back(
        {tooth.fdi, tooth.present, pixelOf(coronal, coronal.projectToViewPlane(crown))});
  }
  const auto grey = [&](const QPoint& at) { return qGray(picture.pixel(at)); };
  int lastX = -1;
  for (const Place& place : places) {
    ASSERT_TRUE(picture.rect().contains(place.pixel)) << place.fdi;
    if (place.present) {
      EXPECT_GT(grey(place.pixel), 150) << "tooth " << place.fdi << " is not bright";
    } else {
      EXPECT_LT(grey(place.pixel), 110) << "the gap of " << place.fdi << " is not dark";
    }
    // From the patient's right molars to the left ones, at one height.
    EXPECT_GT(place.pixel.x(), lastX) << place.fdi;
    lastX = place.pixel.x();
    EXPECT_LT(std::abs(place.pixel.y() - places.front().pixel.y()), picture.height() / 10);
  }

  // The panorama is resliced along a spline that has moved.
  const Point3d incisor = fromPhantom(phantom::truth().teeth[6].cusp);
  const Point3d before = coronal.projectToViewPlane(incisor);
  oxaSplineWidgetOcclusion& arch = spline(kLowerJaw);
  arch.SetHandlePosition(1, (arch.handle(1) + Point3d(0, -6, 0)).data());
  EXPECT_THAT(coronal.projectToViewPlane(incisor), IsNear(before, 1e-9)) << "a copy is resliced";
  anatomy.applyRemoteBiteSpline("LowerJaw " + arch.toString());
  EXPECT_GT(distanceBetween(coronal.projectToViewPlane(incisor), before), 1);
}

}  // namespace

TEST_F(JawAnatomyTest, ThePanoramaShowsMeshesOnlyOnRequestAndOnlyThoseShownAnyway) {
  layArchOnTeeth();
  doc.workflow().setStepState(Occlusion, kStepApproved);
  const auto ball = [](const Point3d& at) {
    vtkNew<vtkSphereSource> source;
    source->SetCenter(at.data());
    source->SetRadius(3);
    source->Update();
    return vtkSmartPointer<vtkPolyData>(source->GetOutput());
  };
  const Point3d front = fromPhantom(phantom::truth().arch[phantom::truth().arch.size() / 2]);
  // The coronal view and the panorama are one view with one set of box widgets.
  const auto shownIn = [&](ViewType type, oxaPolyData* mesh) {
    const auto widgets = doc.selection().getObjectWidgets(type, mesh);
    EXPECT_EQ(widgets.size(), 1u);
    return !widgets.empty() && widgets.front()->isShown();
  };
  const auto inPanorama = [&](oxaPolyData* mesh) { return shownIn(ViewType::Panorama, mesh); };
  oxaPolyData* before = doc.objects().addPolyData(ball(front), getTemplateObjectName(kLowerJaw));
  ASSERT_TRUE(shownIn(ViewType::Coronal, before));
  doc.runGuiCommand(SetOPGView, kCommandOn);
  ASSERT_TRUE(views.getPanoramaView());
  EXPECT_FALSE(inPanorama(before)) << "a scan shown before is hidden there too";

  oxaPolyData* model = doc.objects().addPolyData(ball(front), getModelObjectName(kLowerJaw));
  oxaPolyData* waxup = doc.objects().addPolyData(ball(front), getWaxupObjectName(kLowerJaw));
  oxaPolyData* tooth = doc.objects().addPolyData(ball(front), waxupToothName({3, 6}));
  oxaDWaxup& teeth = doc.anatomy().getDigitalWaxup();
  teeth.findTooth({3, 6});
  teeth.setToothGeometry({3, 6}, tooth);
  ASSERT_FALSE(inPanorama(model) || inPanorama(waxup) || inPanorama(tooth)) << "off by default";

  doc.display().setShowCommon(true);
  doc.display().setShowWaxup(false);
  doc.runGuiCommand(ShowSTLInPanoramaView, kCommandOn);
  EXPECT_TRUE(inPanorama(model));
  EXPECT_TRUE(inPanorama(tooth)) << "a digital wax-up tooth is a surface of the jaw too";
  EXPECT_FALSE(inPanorama(waxup)) << "a hidden wax-up stays hidden there";
  doc.runGuiCommand(ShowSTLInPanoramaView, kCommandOff);
  EXPECT_FALSE(inPanorama(model) || inPanorama(waxup) || inPanorama(tooth));

  doc.runGuiCommand(SetOPGView, kCommandOff);
  ASSERT_FALSE(views.getPanoramaView());
  EXPECT_TRUE(shownIn(ViewType::Coronal, before));
  EXPECT_TRUE(shownIn(ViewType::Coronal, model)) << "back in the coronal view";
  EXPECT_TRUE(shownIn(ViewType::Coronal, tooth));
  EXPECT_FALSE(shownIn(ViewType::Coronal, waxup)) << "a hidden one stays hidden";
}

// The middle of a whole arch's scan lies over the tongue: the views centred on the imported scan
// moved the panorama there, off the jaw.
TEST_F(JawAnatomyTest, ImportingAScanOfTheWholeArchLeavesThePanoramaOnTheJaw) {
  layArchOnTeeth();
  doc.workflow().setStepState(Occlusion, kStepApproved);
  doc.runGuiCommand(SetOPGView, kCommandOn);
  CTarveluneView* panorama = views.getPanoramaView();
  ASSERT_TRUE(panorama);
  const int depth = panorama->getImageViewer()->getCurrentSlice();

  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  doc.runGuiCommand(PRCommon, kCommandOn);
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRCommonImport, 2);
  ASSERT_TRUE(doc.objects().getModel());
  ASSERT_EQ(views.getPanoramaView(), panorama);
  EXPECT_EQ(panorama->getImageViewer()->getCurrentSlice(), depth);
}
