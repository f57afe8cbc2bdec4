/*
 * Checks the wax-up teeth of a case at two levels. The first fixture builds three teeth by hand
 * from unit cubes, to test the bookkeeping between wax-up records and surfaces of the model
 * without any view. The second goes the user's way: open the chart, click a ring, and let the
 * insertion command fetch the tooth from the library, place it and push itself on the undo stack.
 * Both tie a record to its surface through the name from `waxupToothName`, such as
 * "DigitalWaxup-36" for quadrant 3, position 6. The library is a Qt resource shared by the whole
 * process, so a test that unregisters it has to register it again.
 */
#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkParametricSpline.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSliderRepresentation2D.h>

#include <QResource>
#include <tuple>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/archive/xform.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/arch/undo_waxup_tooth.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;

/// A version with a wax-up of three teeth, each with a surface of the case named for it.
class DigitalWaxupInTheCase : public PlanningTest {
 protected:
  DigitalWaxupInTheCase() {
    session.setMode(kEditingMode, false, false);
    oxaDWaxup& waxup = doc.anatomy().getDigitalWaxup();
    const CFlatMesh cube = test::boxMesh({0, 0, 0}, {1, 1, 1});
    // The teeth are entered as 36, 35, 46, deliberately not in ascending order, so a test can tell
    // the order of the keys from the order of insertion.
    for (const ToothKey& key : {ToothKey{3, 6}, {3, 5}, {4, 6}}) {
      auto surface = std::make_shared<oxaPolyData>();
      surface->setPolyData(meshToPolyData(&cube));
      getOxaUserData(surface.get(), "vtkPolyData");
      setObjectUserDataName(surface.get(), waxupToothName(key).toStdString());
      session.model().addObject(surface, false, waxupToothName(key));
      // `findTooth` makes the record when the wax-up has none for the key; the surface is then
      // attached to that record.
      waxup.findTooth(key);
      waxup.setToothGeometry(key, surface.get());
      // A plain pointer is enough here: the local `shared_ptr` ends with the iteration, and the
      // model keeps the surface alive.
      teeth[key] = surface.get();
    }
  }

  // A version without a wax-up counts as one without the tooth, so callers need no null check of
  // their own.
  bool hasTooth(ToothKey key) const {
    const oxaDWaxup* waxup = doc.anatomy().findDigitalWaxup();
    return waxup && waxup->hasToothAt(key);
  }

  // Tests read this with `operator[]`, which adds a null entry for an unknown key, so ask just for
  // 35, 36 and 46.
  std::map<ToothKey, oxaPolyData*> teeth;
};

TEST_F(DigitalWaxupInTheCase, TheVersionHasOneWaxupThatKnowsItsTeeth) {
  EXPECT_EQ(&doc.anatomy().getDigitalWaxup(), doc.anatomy().findDigitalWaxup());
  EXPECT_TRUE(hasTooth({3, 5}));
  EXPECT_FALSE(hasTooth({3, 7}));
}

TEST_F(DigitalWaxupInTheCase, TheCommandsStepThroughTheTeethInACircleAndChangeNothingElse) {
  // Starting on the last tooth makes both commands cross the end of the circle: the order is 35,
  // 36, 46, so next goes from 46 round to 35, and previous goes from 35 back to 46.
  doc.selection().activateModelObject(teeth[{4, 6}], false, false);
  // Cleared after the activation, so that the check below speaks for the two stepping commands
  // alone.
  session.SetModifiedFlag(false);
  doc.executeCommand(ActivateNextDigitalWaxup);
  EXPECT_EQ(doc.selection().getActiveObject(), (teeth[{3, 5}]));
  doc.executeCommand(ActivatePrevDigitalWaxup);
  EXPECT_EQ(doc.selection().getActiveObject(), (teeth[{4, 6}]));
  EXPECT_FALSE(session.isModified());
  EXPECT_TRUE(session.options().m_bMoveDigitalWaxupAllowed);
}

TEST_F(DigitalWaxupInTheCase, DeletingAToothsSurfaceTakesItOutAndItsUndoPutsItBack) {
  oxaPolyData* surface = teeth[{3, 6}];
  ONX_Model_Object record;
  doc.objects().removeObjectById(record, surface->ModelObjectId());
  EXPECT_FALSE(hasTooth({3, 6}));
  // Undo has two halves: the model takes the surface back into its layer, then `reinsertObject`
  // puts the tooth back into the wax-up. The pointer is used again after the removal, so the
  // removed surface must stay alive until then.
  ASSERT_TRUE(session.model().restoreRemovedObject(surface, session.model().currentLayerIndex()));
  doc.objects().reinsertObject(surface);
  EXPECT_TRUE(hasTooth({3, 6}));
  EXPECT_EQ(doc.anatomy().findDigitalWaxup()->teeth().at({3, 6}).polyData, surface);
}

TEST_F(DigitalWaxupInTheCase, AReadWaxupFindsItsTeethsSurfacesByName) {
  oxaDWaxup read;
  read.findTooth({3, 5});
  read.findTooth({4, 7});
  // Records read from a file have keys but no surfaces yet. Tooth 35 finds its surface by name in
  // the given layer; 47 has none there and keeps its record with a null pointer, so users of
  // `polyData` must check it.
  read.relink(session.model(), session.model().currentLayerIndex());
  EXPECT_EQ(read.teeth().at({3, 5}).polyData, (teeth[{3, 5}]));
  EXPECT_EQ(read.teeth().at({4, 7}).polyData, nullptr);
}

/// The views with the phantom's CT, its lower jaw's arch and the tooth library beside the program,
/// in the wax-up's step.
class DigitalWaxupFromTheChart : public testing::Test, public test::ViewedDocument {
 protected:
  DigitalWaxupFromTheChart() {
    session.setCurrentJaw(kLowerJaw);
    session.setMode(kEditingMode, false, false);
    showPhantom();
    doc.executeCommand(PRWaxup, kCommandOn);
  }

  static void SetUpTestSuite() {
    ASSERT_TRUE(QResource::registerResource(
        QString::fromStdString(test::buildPath("bin/tarvelune-binary.rcc").string())));
  }

  oxaDentalNotationWidget& openChart() {
    doc.runGuiCommand(DigitalWaxup);
    oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
    EXPECT_TRUE(chart && chart->GetEnabled());
    return *chart;
  }

  // Returns the index of the ring that stands for the tooth, or -1 if the chart has none.
  static int ringOf(const oxaDentalNotationWidget& chart, ToothKey key) {
    for (int ring = 0; ring < chart.buttonCount(); ++ring) {
      const ToothPosition tooth = chart.toothOf(ring);
      if (ToothKey{tooth.quadrant, tooth.position} == key) return ring;
    }
    return -1;
  }

  /// Places the tooth by a click on its ring; its surface, or null.
  oxaPolyData* placeTooth(ToothKey key) {
    oxaDentalNotationWidget& chart = openChart();
    const int ring = ringOf(chart, key);
    EXPECT_GE(ring, 0);
    if (ring < 0) return nullptr;
    // Taken before the choice, because choosing a tooth closes the chart.
    ringCentre = chart.centreOf(ring);
    chart.chooseTooth(ring, true);
    return session.findObjectByName(waxupToothName(key));
  }

  /// Scale sliders shown in the 3-D view.
  int slidersShown() {
    // Counts what is in the renderer after a fresh render, not what is flagged visible: a slider
    // that was merely hidden but left in the renderer would still be counted.
    volume.renderView(true);
    int count = 0;
    vtkPropCollection* props = volume.getRenderer()->GetViewProps();
    props->InitTraversal();
    while (vtkProp* prop = props->GetNextProp()) {
      if (vtkSliderRepresentation2D::SafeDownCast(prop)) ++count;
    }
    return count;
  }

  // Belongs to the tooth placed last; each `placeTooth` that finds its ring overwrites it.
  Point3d ringCentre;
};

// The ring's centre lies on the arch; the tooth's rim is lifted from it by 1.5 mm along the normal
// of the arch's plane, and its own arch tangent is turned onto the case's arch there.
TEST_F(DigitalWaxupFromTheChart, AToothStandsOnItsRingTowardsTheOpposingJawAndAlongTheArch) {
  oxaPolyData* tooth = placeTooth({3, 6});
  ASSERT_TRUE(tooth) << prompts.text();
  const oxaDWaxup& waxup = *doc.anatomy().findDigitalWaxup();
  ASSERT_TRUE(waxup.hasToothAt({3, 6}));
  const oxaDWaxupTooth& record = waxup.teeth().at({3, 6});
  EXPECT_EQ(record.polyData, tooth);
  const ON_Color colour = tooth->color();
  EXPECT_EQ(QColor(colour.Red(), colour.Green(), colour.Blue()), QColor("#F9F9F7"));

  oxaSplineWidgetOcclusion& arch = *doc.anatomy().getOcclusionSplineWidget();
  const Point3d s = arch.handle(0), m = arch.handle(1), e = arch.handle(2);
  // The sign of the cross product depends on which end the handles start from. With the middle at
  // the origin and ends at (-1,-1,0) and (1,-1,0) it points to +z; with the ends swapped, to -z.
  // The flip makes it point up in either case, which for this lower jaw is towards the opposing
  // teeth.
  Vec3d up = cross(s - m, e - m).normalized();
  if (up.z() < 0) up = -up;
  const ON_Xform placement = getObjectUserDataXform(tooth);
  const ON_3dPoint rim =
      placement * ON_3dPoint(record.centre.x(), record.centre.y(), record.centre.z());
  EXPECT_LT(distanceBetween(Point3d(rim.x, rim.y, rim.z), ringCentre + 1.5 * up), 1e-4);

  // The arch's tangent at the ring, from VTK's own spline, sampled finely.
  vtkParametricSpline* spline = arch.GetParametricSpline();
  // The nearest of 20001 samples gives the spline parameter of the ring, within a step of 0.00005;
  // the tangent is then the difference of two points 0.0001 to either side of it.
  double best = 1e9, foot = 0;
  for (int i = 0; i <= 20000; ++i) {
    double u[3] = {i / 20000.0, 0, 0}, p[3];
    spline->Evaluate(u, p, nullptr);
    if (const double d = distanceBetween(Point3d(p), ringCentre); d < best) best = d, foot = u[0];
  }
  double u0[3] = {foot - 1e-4, 0, 0}, u1[3] = {foot + 1e-4, 0, 0}, p0[3], p1[3];
  spline->Evaluate(u0, p0, nullptr);
  spline->Evaluate(u1, p1, nullptr);
  const Vec3d tangent = Point3d(p1) - Point3d(p0);
  // A vector, unlike the point above, is turned by the placement but not shifted, as a direction
  // must be.
  const ON_3dVector along =
      placement * ON_3dVector(record.archDirection.x(), record.archDirection.y(), 0);
  // The signed angle in the xy plane from the arch's tangent to the tooth's: atan2 of their cross
  // and dot products, so neither needs unit length.
  const double turn = std::atan2(tangent.x() * along.y - tangent.y() * along.x,
                                 tangent.x() * along.x + tangent.y() * along.y);
  // A tangent has no preferred sense, so a half turn passes as well: a turn of 3.14 leaves 0.0016,
  // while 0.5 stays 0.5 and fails. The limit of 0.01 rad is a little over half a degree.
  EXPECT_LT(std::min(std::abs(turn), std::numbers::pi - std::abs(turn)), 0.01) << turn;

  // The chart has closed, and the tooth is in hand.
  oxaDentalNotationWidget& chart = *doc.anatomy().getDentalNotationWidget();
  EXPECT_FALSE(chart.GetEnabled());
  EXPECT_EQ(chart.insertMode, 0);
  EXPECT_EQ(doc.selection().getActiveObject(), tooth);
  EXPECT_EQ(slidersShown(), 1);
}

TEST_F(DigitalWaxupFromTheChart, UndoTakesTheToothAwayAndRedoBringsTheSameSurfaceBack) {
  oxaPolyData* tooth = placeTooth({4, 5});
  ASSERT_TRUE(tooth) << prompts.text();
  QUndoStack& stack = doc.workflow().getUndoStack();
  ASSERT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.text(0), "the insertion of digital wax-up tooth number '45'.");
  // The second round shows that a redone command can be undone again. Redo must return the very
  // same surface, so the command cannot build a new one from the library.
  for (int round = 0; round < 2; ++round) {
    stack.undo();
    EXPECT_FALSE(session.findObjectByName("DigitalWaxup-45"));
    // The wax-up itself must outlast its only tooth, since it is dereferenced here after the undo.
    EXPECT_FALSE(doc.anatomy().findDigitalWaxup()->hasToothAt({4, 5}));
    stack.redo();
    EXPECT_EQ(session.findObjectByName("DigitalWaxup-45"), tooth);
    EXPECT_EQ(doc.anatomy().findDigitalWaxup()->teeth().at({4, 5}).polyData, tooth);
  }
}

// A third molar is not in the library; without the library no tooth is.
TEST_F(DigitalWaxupFromTheChart, AToothWithoutAModelIsRefusedWithTheReasonAndLeavesNothing) {
  const QString library = QString::fromStdString(test::buildPath("bin/tarvelune-binary.rcc"));
  for (const auto& [key, registered, reason] :
       {std::tuple{ToothKey{3, 8}, true, "no model of tooth 38"},
        std::tuple{ToothKey{3, 6}, false, "tooth library cannot be read"}}) {
    // The library is away just while the command runs and returns before the checks, so a failed
    // check does not leave later tests without it.
    if (!registered) {
      ASSERT_TRUE(QResource::unregisterResource(library));
    }
    prompts.shown.clear();
    // Pushed directly instead of through the chart, so the refusal tested is the command's own.
    doc.workflow().pushUndoCommand(
        std::make_unique<oxaUndoInsertDigitalWaxupTooth>(doc, key, Vec3d(0, 0, 0), Vec3d(1, 0, 0)));
    if (!registered) {
      ASSERT_TRUE(QResource::registerResource(library));
    }
    EXPECT_THAT(prompts.text(), testing::HasSubstr(reason));
    // A refused insertion must not stay on the stack, where the user could undo something that
    // never happened.
    EXPECT_EQ(doc.workflow().getUndoStack().count(), 0);
    EXPECT_FALSE(doc.anatomy().findDigitalWaxup() &&
                 doc.anatomy().findDigitalWaxup()->hasToothAt(key));
  }
}

// The chart's rings would take the picks of the wax-up scan's matching by points: starting it
// closes the chart first.
TEST_F(DigitalWaxupFromTheChart, MatchingTheWaxupScanByPointsFirstClosesTheChart) {
  // Rules out that the step alone counts as editing, so the change to true below comes from the
  // chart.
  EXPECT_FALSE(doc.anatomy().isEditingActiveObject()) << "the chart is not open yet";
  oxaDentalNotationWidget& chart = openChart();
  EXPECT_TRUE(doc.anatomy().isEditingActiveObject());
  doc.executeCommand(PRWaxupAlign);
  EXPECT_FALSE(chart.GetEnabled());
  EXPECT_FALSE(doc.anatomy().isEditingActiveObject());
  EXPECT_FALSE(stepBar.highlighted[DigitalWaxup]);
}

// Only the active tooth offers its slider, and only while the wax-up may be moved.
TEST_F(DigitalWaxupFromTheChart, TheActiveToothAloneOffersItsScaleAndOnlyWhileTheTeethMayMove) {
  oxaPolyData* first = placeTooth({3, 6});
  oxaPolyData* second = placeTooth({3, 5});
  ASSERT_TRUE(first && second) << prompts.text();
  EXPECT_EQ(doc.selection().getActiveObject(), second);
  EXPECT_EQ(slidersShown(), 1);
  // The second tooth, 35, is active after its placement; the next one in key order is 36, the
  // first placed.
  doc.executeCommand(ActivateNextDigitalWaxup);
  EXPECT_EQ(doc.selection().getActiveObject(), first);
  EXPECT_EQ(slidersShown(), 1);

  doc.executeCommand(DigitalWaxupLockAll, kCommandOn);
  EXPECT_EQ(slidersShown(), 0) << "locked";
  // Unlocked again before the step is left, so that the last zero comes from leaving the step and
  // not from the lock.
  doc.executeCommand(DigitalWaxupLockAll, kCommandOff);
  EXPECT_EQ(slidersShown(), 1);
  doc.executeCommand(PRWaxup, kCommandOff);
  EXPECT_EQ(slidersShown(), 0) << "out of the step";
}

TEST_F(DigitalWaxupFromTheChart, APlacedToothComesBackShownWhereItWasWhenTheCaseIsOpenedAgain) {
  oxaPolyData* tooth = placeTooth({3, 6});
  ASSERT_TRUE(tooth) << prompts.text();
  const ON_Xform placement = getObjectUserDataXform(tooth);
  // Declared before `later`, so the folder outlives the case reopened from it.
  const test::ScratchFolder folder;
  // Saving closes the step, which asks whether the teeth are done.
  prompts.answers = {QMessageBox::Yes};
  const auto later = reopen(folder.path());
  const oxaDWaxup* waxup = later->doc.anatomy().findDigitalWaxup();
  ASSERT_TRUE(waxup && waxup->hasToothAt({3, 6}));
  const oxaPolyData* read = waxup->teeth().at({3, 6}).polyData;
  ASSERT_TRUE(read);
  EXPECT_EQ(read, later->session.findObjectByName("DigitalWaxup-36"));
  // Compared without a tolerance: the placement has to survive saving and reading exactly.
  EXPECT_EQ(getObjectUserDataXform(read), placement);
  ASSERT_TRUE(MeshDisplay::of(read));
  EXPECT_TRUE(MeshDisplay::of(read)->viewActor()->GetVisibility());
}

TEST_F(DigitalWaxupFromTheChart, TheShowSwitchHidesAndShowsEveryTooth) {
  oxaPolyData* tooth = placeTooth({3, 4});
  ASSERT_TRUE(tooth) << prompts.text();
  doc.executeCommand(ShowDigitalWaxup, kCommandOff);
  // Here the actor's own visibility flag is read, so the tooth may stay in the renderer while
  // hidden.
  EXPECT_FALSE(MeshDisplay::of(tooth)->viewActor()->GetVisibility());
  doc.executeCommand(ShowDigitalWaxup, kCommandOn);
  EXPECT_TRUE(MeshDisplay::of(tooth)->viewActor()->GetVisibility());
}

}  // namespace
