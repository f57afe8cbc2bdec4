/*
 * Runs the picking of points on surfaces from the command that opens the point dialog to the fit
 * or the markers that use the points. A pick goes through pointPicking() into the open dialog and
 * onto the undo stack, and a fit command then reads the dialog's points and moves a surface.
 * Comparison and ScanFitByPoints hand in made-up picks without a window, while PickingInTheViews
 * clicks and draws in real views. Surfaces are known by name, with "VCSurface-1" as the reference,
 * so the names given to them decide what a fit or a move may touch. A test has to open the dialog
 * in some mode before its picks can count.
 */
#include "planning/compare/point_picking.h"

#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QUndoStack>
#include <random>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/undo_mesh_marker.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "views/overlays/distance_legend.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/markers/mesh_marker_set.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/placements.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

// Keeps each mode that help is asked for, in order, so a test can tell one request from none or
// several.
struct HelpWindow : IHelpPresenter {
  void showHelpForMode(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

// Answers for the keyboard: Shift is held when a test sets the flag, and every other key counts as
// up.
struct KeyWindow : IWindowShell {
  bool isKeyHeld(int key) const override { return key == Qt::Key_Shift && shift; }
  bool shift = false;
};

class Comparison : public PlanningTest {
 protected:
  Comparison() {
    doc.surroundings().help = &help;
    doc.surroundings().window = &window;
    doc.workflow().setProcessType(kVolumeCompare, false);
  }

  // Each surface a mesh of its own: the scan and a speck far from it, at a place of its number.
  oxaPolyData* addSurface(const QString& name, const ON_Xform& placement) {
    // The first surface gets its speck at x = 501, the second at 502, so no two meshes have the
    // same content. missOf measures with the bare scan, so the speck never counts in a fit's
    // error.
    CFlatMesh own = scan;
    const float far = 500.0f + static_cast<float>(++m_surfaces);
    own.addTriangle(Point3f(far, 0, 0), Point3f(far + 1, 0, 0), Point3f(far, 1, 0));
    oxaPolyData* surface = doc.objects().addPolyData(meshToPolyData(&own), name);
    doc.objects().setObjectTransform(surface, placement, ViewType::Unassigned, false);
    // As before the render that shows it.
    MeshDisplay::of(surface)->refresh();
    return surface;
  }

  // A point of the mesh as it lies in the case, picked on that surface.
  CPointOnMesh pickOn(oxaPolyData* surface, int vertex) const {
    // The vertex is taken from the shared scan and then placed by the surface's current transform.
    // The same number on two surfaces therefore means the same spot of the scan, however far apart
    // they lie. The normal is a fixed z direction and not the mesh's own, so no test should build
    // on it.
    const Point3f own = scan.getVertex(vertex);
    const ON_3dPoint world = getObjectUserDataXform(surface) * ON_3dPoint(own[0], own[1], own[2]);
    const CPointOnMesh::Vec point{world.x, world.y, world.z}, normal{0, 0, 1};
    return CPointOnMesh(&point, &normal, MeshDisplay::of(surface)->viewActor(), surface);
  }

  // The reference stays in use after a change of mode: the test of the point limits opens the
  // dialog for the rough fit and still reads it after switching to the fine one.
  DlgVCPoints& openDialog(oxaGuiCommand mode) {
    doc.executeCommand(mode, kCommandOn);
    EXPECT_NE(doc.pointPicking().pointDialog(), nullptr);
    return *doc.pointPicking().pointDialog();
  }

  // Compares the effect of two placements on the scan instead of their matrix entries, so the
  // limits in the tests are distances: 0 means that the surface lies exactly where truth puts it.
  double missOf(const oxaPolyData* surface, const ON_Xform& truth) const {
    return test::rmsBetween(scan, getObjectUserDataXform(surface), truth);
  }

  // QUndoStack counts undone commands too, until a new one replaces them. The number tells whether
  // a command added a step, but it does not fall after an undo.
  int undoSteps() { return doc.workflow().getUndoStack().count(); }

  // Declared before the scan, which is built from it as the members are initialised in this order.
  // The fine fit's test also needs its scanToVolume to bring the tooth tips into the scan's
  // coordinates.
  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  const CFlatMesh scan = test::meshOf(phantom::makeScan(options));
  // Half a millimetre and a degree off, as after a rough fit.
  const ON_Xform slightlyOff =
      ON_Xform::Translation({0.4, -0.3, 0.3}) * ON_Xform::Rotation(0.017, {0, 0, 1}, {0, 0, 0});
  HelpWindow help;
  KeyWindow window;

 private:
  // Serves only to place the specks; the number in a surface's name comes from the test.
  int m_surfaces = 0;
};

// Both surfaces get the same four vertices, but matched by order of picking, vertex 10 would meet
// 13000 and the fit would end far off. The limit of 1e-4 can hold only if the fit finds the true
// pairs itself. The start is about 14 mm and 34 degrees away, so closeness gives no hint of them.
TEST_F(Comparison, TheRoughFitBringsTheComparedSurfaceOntoTheReferenceByPairsInAnyOrder) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  const ON_Xform away =
      ON_Xform::Translation({12, -7, 3}) * ON_Xform::Rotation(0.6, {0.2, 1, 0.3}, {1, 2, 3});
  oxaPolyData* compared = addSurface("VCSurface-2", away);
  DlgVCPoints& dialog = openDialog(VCSurfacesFitRough);
  EXPECT_EQ(dialog.windowTitle(), "Surface Rough Fit");

  for (int vertex : {10, 4000, 9000, 13000})
    doc.pointPicking().pickVcPoint(pickOn(reference, vertex));
  // The compared surface's points in another order.
  for (int vertex : {13000, 10, 4000, 9000})
    doc.pointPicking().pickVcPoint(pickOn(compared, vertex));
  const int steps = undoSteps();
  doc.executeCommand(VCSurfacesFitRoughDoFit);
  // The whole move is one step, so a single undo brings the surface back to where it started.
  EXPECT_EQ(undoSteps(), steps + 1);
  EXPECT_LT(missOf(compared, ON_Xform::Identity()), 1e-4);
  // Compared exactly, without a tolerance: the fit must not touch the reference at all.
  EXPECT_EQ(getObjectUserDataXform(reference), ON_Xform::Identity());
  doc.workflow().getUndoStack().undo();
  EXPECT_LT(missOf(compared, away), 1e-9);
}

TEST_F(Comparison, AFitsButtonHandsTheOpenDialogToItsFitOrClosesIt) {
  // The buttons send "on" every time.
  const auto shownFor = [&]() -> int {
    // A hidden dialog counts as none, so -1 stands for both a closed dialog and one never made.
    const DlgVCPoints* dialog = doc.pointPicking().pointDialog();
    return dialog && dialog->isVisible() ? dialog->mode() : -1;
  };
  // A fit's button is pressed while the dialog serves that fit.
  const auto pressed = [&](oxaGuiCommand fit) { return stepBar.highlighted[fit]; };
  doc.runGuiCommand(VCSurfacesFitRough, kCommandOn);
  EXPECT_EQ(shownFor(), static_cast<int>(VCSurfacesFitRough));
  EXPECT_TRUE(pressed(VCSurfacesFitRough));
  doc.runGuiCommand(VCSurfacesFitFine, kCommandOn);
  EXPECT_EQ(shownFor(), static_cast<int>(VCSurfacesFitFine));
  EXPECT_TRUE(pressed(VCSurfacesFitFine));
  // The same command as just before, with the same "on", now closes the dialog: what counts is the
  // mode it already serves, not the value sent.
  doc.runGuiCommand(VCSurfacesFitFine, kCommandOn);
  EXPECT_EQ(shownFor(), -1);
  EXPECT_FALSE(pressed(VCSurfacesFitFine));
  // Even "off" opens the dialog here, since none is shown at this moment.
  doc.runGuiCommand(VCAnalyseDefineRegion, kCommandOff);
  EXPECT_EQ(shownFor(), static_cast<int>(VCAnalyseDefineRegion));
}

TEST_F(Comparison, TheRoughFitNeedsSixPointsAndAtMostSevenOnEachSurface) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  oxaPolyData* compared = addSurface("VCSurface-2", slightlyOff);
  DlgVCPoints& dialog = openDialog(VCSurfacesFitRough);
  // Vertices 100, 1100, 2100, 3100 and 4100, one point short of six, so the command leaves no undo
  // step.
  for (int i = 0; i < 5; ++i) doc.pointPicking().pickVcPoint(pickOn(reference, 100 + 1000 * i));
  const int steps = undoSteps();
  doc.executeCommand(VCSurfacesFitRoughDoFit);
  EXPECT_EQ(undoSteps(), steps);

  // Five on one, one on the other: the fit fails, says so and moves nothing.
  doc.pointPicking().pickVcPoint(pickOn(compared, 100));
  // Five and one make six, which is enough in total, but the pairing also needs three on each
  // surface. This attempt therefore gets past the first condition and fails at the second.
  doc.executeCommand(VCSurfacesFitRoughDoFit);
  EXPECT_LT(missOf(compared, slightlyOff), 1e-9);
  EXPECT_THAT(prompts.text(), HasSubstr("at least three points on each surface"));

  // The reference holds five points, so the first two of these make seven and the third is
  // refused. With the one on the compared surface that leaves 8 points, not 9.
  doc.pointPicking().pickVcPoint(pickOn(reference, 7000));
  doc.pointPicking().pickVcPoint(pickOn(reference, 8000));
  doc.pointPicking().pickVcPoint(pickOn(reference, 9000));
  EXPECT_EQ(dialog.pickedPoints().size(), 8u);
  EXPECT_THAT(prompts.text(), HasSubstr("At most 7 points"));

  // The fine fit has no such limit.
  doc.executeCommand(VCSurfacesFitFine, kCommandOn);
  // Changing to another fit drops the points picked for the last one.
  EXPECT_TRUE(dialog.pickedPoints().empty());
  for (int i = 0; i < 9; ++i) doc.pointPicking().pickVcPoint(pickOn(reference, 100 + 1000 * i));
  EXPECT_EQ(dialog.pickedPoints().size(), 9u);
}

TEST_F(Comparison, ShiftTurnsTheSlicesInsteadOfTakingAPoint) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  for (oxaGuiCommand mode : {VCSurfacesFitFine, VCAnalyseDefineRegion}) {
    // The first round ends with one point in the dialog. The second round's check for an empty
    // dialog thus also needs the change of mode to have dropped it.
    DlgVCPoints& dialog = openDialog(mode);
    window.shift = true;
    doc.pointPicking().pickVcPoint(pickOn(reference, 10));
    EXPECT_TRUE(dialog.pickedPoints().empty());
    window.shift = false;
    doc.pointPicking().pickVcPoint(pickOn(reference, 10));
    EXPECT_EQ(dialog.pickedPoints().size(), 1u);
  }
}

TEST_F(Comparison, APickIsOneUndoStepForThePointAndItsMarker) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  DlgVCPoints& dialog = openDialog(VCSurfacesFitFine);
  const int steps = undoSteps();
  doc.pointPicking().pickVcPoint(pickOn(reference, 10));
  doc.pointPicking().pickVcPoint(pickOn(reference, 20));
  // Two picks give two steps, not four, since a point and its marker go on and off the stack
  // together.
  EXPECT_EQ(undoSteps(), steps + 2);
  QUndoStack& stack = doc.workflow().getUndoStack();
  EXPECT_EQ(stack.undoText(), "picking of the point.");
  stack.undo();
  ASSERT_EQ(dialog.pickedPoints().size(), 1u);
  // The undo takes off the later pick, vertex 20, and the redo puts it back behind vertex 10, so
  // the order of the points survives.
  EXPECT_EQ(dialog.pickedPoints()[0].getPoint(), pickOn(reference, 10).getPoint());
  stack.redo();
  ASSERT_EQ(dialog.pickedPoints().size(), 2u);
  EXPECT_EQ(dialog.pickedPoints()[1].getPoint(), pickOn(reference, 20).getPoint());

  // Clearing the selection takes every point off.
  dialog.clickClearSelection();
  EXPECT_TRUE(dialog.pickedPoints().empty());
}

TEST_F(Comparison, TheFineFitBringsTheVisibleSurfaceOntoTheReferenceNearThePoints) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  oxaPolyData* compared = addSurface("VCSurface-2", slightlyOff);
  openDialog(VCSurfacesFitFine);
  // The tooth tips, as the user picks them on the reference.
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    // The tips are given in the volume's coordinates and are taken back into the scan's. They can
    // serve as world points as they are only because the reference lies at the identity; with
    // another placement they would need its transform as well.
    const Point3d own(options.scanToVolume.inverse().apply(tooth.cusp).data());
    const CPointOnMesh::Vec point{own[0], own[1], own[2]}, normal{0, 0, 1};
    doc.pointPicking().pickVcPoint(CPointOnMesh(&point, &normal, nullptr, reference));
  }
  const int steps = undoSteps();
  doc.executeCommand(VCSurfacesFitFineDoFit);
  EXPECT_EQ(undoSteps(), steps + 1);
  // The compared surface starts about 0.6 mm and one degree off and gets no points of its own:
  // those on the reference only say where to compare the two.
  EXPECT_LT(missOf(compared, ON_Xform::Identity()), 0.01);
  EXPECT_THAT(prompts.text(), HasSubstr("surface distance rms information:"));
}

TEST_F(Comparison, TheFineFitWantsExactlyTheReferenceAndOneOtherSurfaceShown) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  oxaPolyData* second = addSurface("VCSurface-2", slightlyOff);
  oxaPolyData* third = addSurface("VCSurface-3", slightlyOff);
  openDialog(VCSurfacesFitFine);
  for (int vertex : {10, 5000}) doc.pointPicking().pickVcPoint(pickOn(reference, vertex));

  oxaPolyData* first = nullptr;
  oxaPolyData* other = nullptr;
  // With three surfaces shown the search fails, yet it still fills in the first two it met. A
  // caller has to go by the result and not by the pointers.
  EXPECT_FALSE(findVisibleVcSurfaces(doc, first, other));
  EXPECT_EQ(first, reference);
  EXPECT_EQ(other, second);
  const int steps = undoSteps();
  doc.executeCommand(VCSurfacesFitFineDoFit);
  EXPECT_THAT(prompts.text(), HasSubstr("exactly one mesh and the reference mesh"));

  // Hiding the reference leaves two surfaces shown, so the search now succeeds. The fit must still
  // refuse, as neither of the two is the reference; that is a check of its own after the count.
  MeshDisplay::of(reference)->viewActor()->VisibilityOff();
  EXPECT_TRUE(findVisibleVcSurfaces(doc, first, other));
  doc.executeCommand(VCSurfacesFitFineDoFit);
  EXPECT_THAT(prompts.text(), HasSubstr("reference surface 1 is visible"));
  // Taken over both refused attempts: neither may leave a step or move a surface.
  EXPECT_EQ(undoSteps(), steps);
  EXPECT_LT(missOf(second, slightlyOff), 1e-9);
  EXPECT_LT(missOf(third, slightlyOff), 1e-9);
}

// While comparing, the active reference gives no surface to move, as everything else is measured
// against it. In the planning process the same surface may be moved, so the answer depends on the
// process as well as on the name.
TEST_F(Comparison, OnlyACompareSurfaceAboveTheReferenceIsMovedInTheComparison) {
  oxaPolyData* reference = addSurface("VCSurface-1", ON_Xform::Identity());
  oxaPolyData* compared = addSurface("VCSurface-2", slightlyOff);
  doc.selection().activateModelObject(reference, false, false);
  EXPECT_EQ(doc.pointPicking().getVcMovingSurface(), nullptr);
  doc.selection().activateModelObject(compared, false, false);
  EXPECT_EQ(doc.pointPicking().getVcMovingSurface(), compared);
  doc.workflow().setProcessType(kPlanningWithModel, false);
  doc.selection().activateModelObject(reference, false, false);
  EXPECT_EQ(doc.pointPicking().getVcMovingSurface(), reference);
}

TEST_F(Comparison, NumberedSurfacesAreThoseWhoseNameGoesOnWithANumber) {
  addSurface("VCSurface", ON_Xform::Identity());
  addSurface("VCSurface-A", ON_Xform::Identity());
  addSurface("VCSurface-4", ON_Xform::Identity());
  EXPECT_EQ(findVcSurfaces(doc).size(), 2u);
  // Goes from a surface to its mesh and back, which must end at the same object. A null mesh finds
  // nothing.
  EXPECT_EQ(findObjectByPolyData(doc, findVcSurfaces(doc)[1]->getMesh()), findVcSurfaces(doc)[1]);
  EXPECT_EQ(findObjectByPolyData(doc, nullptr), nullptr);
}

// 1 and 5 are kinds with a text; 0 and 6, just outside them, give an empty one.
TEST(MeshMarkerUndo, AMoveOfAnElementPointIsNamedForItsKind) {
  EXPECT_EQ(oxaUndoMoveMeshMarker::textFor(1), "the movement of the clamp contact point.");
  EXPECT_EQ(oxaUndoMoveMeshMarker::textFor(5),
            "the movement of the mucosal support contact point.");
  EXPECT_EQ(oxaUndoMoveMeshMarker::textFor(0), "");
  EXPECT_EQ(oxaUndoMoveMeshMarker::textFor(6), "");
}

// The comparison's fixture turned to prosthodontics, with a CT volume in the case for the surfaces
// to be fitted to. The base constructor has set the comparison process by then, and this one
// replaces it.
class ScanFitByPoints : public Comparison {
 protected:
  ScanFitByPoints() {
    doc.workflow().setProcessType(kProsthodontics, false);
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(test::imageOf(
        phantom::makeVolume({.voxelSize = 0.8, .low = {-42, -42, -26}, .high = {42, 34, 8}})));
    // The histogram is counted from the image, so it has to follow setImage.
    ct->computeHistogram();
    session.model().addObject(ct);
  }
};

TEST_F(ScanFitByPoints, ALockedWaxupIsNotFittedAndTheUserIsToldToUnlockIt) {
  oxaPolyData* waxup = addSurface(getWaxupObjectName(session.currentJaw()), ON_Xform::Identity());
  doc.objects().setPositionLocked(waxup, true);
  doc.executeCommand(PRWaxupFit, kCommandOn);
  EXPECT_EQ(doc.pointPicking().pointDialog(), nullptr);
  // Exactly one request for help, and no dialog: the refusal reaches the user through the help
  // window alone.
  EXPECT_THAT(help.modes, testing::ElementsAre(9));
}

TEST_F(ScanFitByPoints, TheAutoFitStartsWithoutPointsAndTheFineFitWantsTwo) {
  oxaPolyData* model = addSurface(getModelObjectName(session.currentJaw()), ON_Xform::Identity());
  DlgVCPoints& dialog = openDialog(PRCommonFit);
  EXPECT_TRUE(dialog.isVisible());
  doc.pointPicking().pickVcPoint(pickOn(model, 10));
  // With one point the command starts nothing; the second point, picked below, is what lets the
  // same command start a fit.
  doc.executeCommand(PRCommonFitDoFit, kCommandOff);
  EXPECT_EQ(doc.alignment().currentFit(), nullptr);
  doc.pointPicking().pickVcPoint(pickOn(model, 5000));
  doc.executeCommand(PRCommonFitDoFit, kCommandOff);
  ASSERT_NE(doc.alignment().currentFit(), nullptr);
  // Ends the fit by points before the auto fit is tried, so that the fit found at the end is the
  // auto fit's own.
  delete doc.alignment().currentFit();

  dialog.clickClearSelection();
  dialog.clickTryAutoFit();
  EXPECT_NE(doc.alignment().currentFit(), nullptr);
}

// Uses a document with its views, so that clicks go through the renderer's picking and markers can
// be looked up among the drawn actors.
class PickingInTheViews : public testing::Test, public test::ViewedDocument {
 protected:
  PickingInTheViews() { showPhantom(); }
};

TEST_F(PickingInTheViews, AClickOnAPlacedSurfaceIsAPointForTheDialogWithItsMarker) {
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  const Vec3d towardsViewer = -Vec3d(camera->GetDirectionOfProjection());
  // A cube about the origin, placed in front of the focus.
  const CFlatMesh cube = test::boxMesh({-4, -4, -4}, {4, 4, 4});
  oxaPolyData* surface = doc.objects().addPolyData(meshToPolyData(&cube), "VCSurface-1");
  // Moved 20 mm from the focus towards the viewer, the cube stays on the line of sight through the
  // focus, with its near side facing the click.
  const Point3d centre = focus + 20 * towardsViewer;
  doc.objects().setObjectTransform(surface,
                                   ON_Xform::Translation({centre[0], centre[1], centre[2]}),
                                   ViewType::Unassigned, true);
  doc.executeCommand(VCSurfacesFitFine, kCommandOn);
  DlgVCPoints& dialog = *doc.pointPicking().pointDialog();
  ASSERT_TRUE(doc.pointPicking().isCollectingPoints());
  // Every view is drawn once with the cube in place before the click is worked out and sent.
  for (CTarveluneView* view :
       std::initializer_list<CTarveluneView*>{&volume, &coronal, &axial, &sagittal})
    view->renderView(true);

  const QPoint at = pixelOf(volume, centre);
  mouse(volume, QEvent::MouseButtonPress, at);
  mouse(volume, QEvent::MouseButtonRelease, at);
  ASSERT_EQ(dialog.pickedPoints().size(), 1u);
  CPointOnMesh::Vec point{}, normal{};
  ASSERT_TRUE(dialog.pickedPoints()[0].getWorldPointAndNormal(point, normal));
  // Where the line of sight through the cube's middle leaves it towards the viewer.
  const double out = 4 / std::max({std::abs(towardsViewer[0]), std::abs(towardsViewer[1]),
                                   std::abs(towardsViewer[2])});
  // A line from the middle of the cube leaves it where its largest component reaches the half edge
  // of 4. Looking along an axis gives out = 4; a direction of (0.6, 0.8, 0) gives 4 / 0.8 = 5 and
  // the point (3, 4, 0) from the centre.
  EXPECT_LT(distanceBetween(Point3d(point.data()), centre + out * towardsViewer), 0.3);

  MeshMarkerSet* markers = doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  ASSERT_TRUE(markers);
  // Asking again must give the same set. A fresh one would lack the marker just made.
  EXPECT_EQ(markers, doc.pointPicking().getMeshMarkerSet(ViewType::Volume));
  EXPECT_TRUE(volume.getRenderer()->HasViewProp(markers->getActor()));
  EXPECT_EQ(markers->getMarkerCount(), 1);
  EXPECT_EQ(doc.pointPicking().findMeshMarker(markers->getActor()), markers);
  // No panorama is shown, so there is no view for its markers.
  EXPECT_EQ(doc.pointPicking().getMeshMarkerSet(ViewType::Panorama), nullptr);

  doc.workflow().getUndoStack().undo();
  EXPECT_TRUE(dialog.pickedPoints().empty());
  EXPECT_EQ(markers->getMarkerCount(), 0);
  // The surface was not chosen, nor moved, by the click.
  EXPECT_LT(distanceBetween(placePoint(getObjectUserDataXform(surface), {}), centre), 1e-9);
}

// The distance colours take the range that the point dialog sets, and go with its points.
TEST_F(PickingInTheViews, TheDistanceColoursTakeTheDialogsRangeAndGoWithItsPoints) {
  const CFlatMesh cube = test::boxMesh({-4, -4, -4}, {4, 4, 4});
  const vtkSmartPointer<vtkPolyData> mesh = meshToPolyData(&cube);
  DistanceLegend& legend = volume.distanceLegend();
  // Starts with a range of 0 to 1 and one distance for each point of the mesh; the colours need no
  // fit to have run.
  ASSERT_TRUE(updateDistanceColorLegend(
      volume, mesh, {0, 1, std::vector<double>(mesh->GetNumberOfPoints(), 0.5)}));
  doc.executeCommand(VCSurfacesFitFine, kCommandOn);
  DlgVCPoints& dialog = *doc.pointPicking().pointDialog();
  auto* highest = dialog.findChild<QDoubleSpinBox*>("doubleSpinBox_MaxDist");
  ASSERT_NE(highest, nullptr);
  // A spin box tells of a change only when its value really changes, so the new value is set
  // relative to the present one.
  highest->setValue(highest->value() + 1.5);
  EXPECT_EQ(legend.mesh(), mesh.Get());
  double lowest = 0, top = 0;
  ASSERT_TRUE(dialog.getColourRange(lowest, top));
  EXPECT_EQ(legend.data().rangeMin, lowest);
  EXPECT_EQ(legend.data().rangeMax, top);
  // Only the range is replaced; the distances stay as they were handed in.
  EXPECT_EQ(legend.data().distances.size(), static_cast<size_t>(mesh->GetNumberOfPoints()));

  const int actors = volume.getRenderer()->GetActors()->GetNumberOfItems();
  dialog.clickClearSelection();
  EXPECT_EQ(legend.mesh(), nullptr);
  // Exactly one actor fewer: the coloured mesh leaves the renderer, and nothing else goes with it.
  EXPECT_EQ(volume.getRenderer()->GetActors()->GetNumberOfItems(), actors - 1);
}

// The markers were drawn as they stand in the patient's coordinates, which in the panorama lie
// beside its unrolled picture.
TEST_F(PickingInTheViews, APicksMarkerShowsInThePanoramaWhereThePanoramaShowsItsPoint) {
  test::PhantomArch arch;
  // The views keep only a pointer to this local arch, so it is taken back at the end of the test,
  // before the arch goes.
  views.subjects.arch = &arch;
  doc.workflow().setStepState(Occlusion, kStepApproved);
  ASSERT_TRUE(doc.runGuiCommand(SetOPGView));
  ASSERT_TRUE(views.getPanoramaView());
  MeshMarkerSet* markers = doc.pointPicking().getMeshMarkerSet(ViewType::Volume);
  ASSERT_TRUE(markers);
  // On the arch, which the panorama's picture runs along, at the patient's right and left molars.
  const auto& curve = phantom::truth().arch;
  // Two places far apart along the curve: of 100 points, numbers 20 and 80.
  for (const std::size_t at : {curve.size() / 5, curve.size() * 4 / 5}) {
    SCOPED_TRACE(at);
    // Without this the first round's marker would stay in the box measured in the second and pull
    // its centre away.
    markers->removeAllMarkers();
    const Point3d picked(curve[at][0], curve[at][1], curve[at][2]);
    markers->addMarker({picked[0], picked[1], picked[2]}, {0, 0, 1});
    // The marker is added to the volume view's set but looked for in the coronal view, whose
    // renderer shows the panorama here.
    coronal.renderView(true);
    Box3d drawn;
    vtkActorCollection* actors = coronal.getRenderer()->GetActors();
    actors->InitTraversal();
    while (vtkActor* actor = actors->GetNextActor()) {
      const double* colour = actor->GetProperty()->GetColor();
      // The marker is told from the other actors by its pure red, and hidden actors do not count.
      if (!actor->GetVisibility() || colour[0] != 1 || colour[1] != 0 || colour[2] != 0) continue;
      const double* bounds = actor->GetBounds();
      // VTK gives an actor without geometry no bounds, or bounds with the minimum above the
      // maximum. Included, these would spoil the box.
      if (!bounds || bounds[0] > bounds[1]) continue;
      // VTK lists bounds as the minimum and maximum of each axis in turn, so 0, 2, 4 are the low
      // corner and 1, 3, 5 the high one.
      drawn.include(Point3d(bounds[0], bounds[2], bounds[4]));
      drawn.include(Point3d(bounds[1], bounds[3], bounds[5]));
    }
    ASSERT_FALSE(drawn.isEmpty()) << "no marker in the panorama";
    // The cone stands 4 mm high on its point.
    EXPECT_LT(distanceBetween(drawn.centre(), coronal.projectToViewPlane(picked + Vec3d(0, 0, 2))),
              2.5);
  }
  views.subjects.arch = nullptr;
}

}  // namespace
