/*
 * Runs the template design step through the document's GUI commands, clicks on a scan and queued
 * answers to prompts, then checks the design, the undo stack and the case's objects. The tests
 * share the TemplateStep fixture, so a test that designs first adds the scan, opens StentDesign,
 * turns a tool on and only then clicks. The text from writeDesignText serves as a fingerprint of
 * the design: equal text before and after shows that a refusal, an undo or a redo left nothing
 * behind. Further tests exchange or trim the model's mesh and insert or fit the brick.
 */
#include <gmock/gmock.h>

#include <vtkPolyData.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/objects/points.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "guide/design/design_points.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/application_services.h"
#include "planning/compare/point_picking.h"
#include "planning/objects/import_placement.h"
#include "planning/objects/model_exchange.h"
#include "planning/refresh_queue.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/template_step.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"

namespace {

using enum oxaGuiCommand;

TEST_F(TemplateStep, WithoutAModelOrTheTemplateFeatureThereAreNoDesignTools) {
  // Answers are queued before the command, because the prompt comes up while runGuiCommand is
  // still running.
  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentDesign, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the model scan is missing"));
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  EXPECT_EQ(stent().currentKind, NoProcess);

  // From here the scan is present, so the cleared feature flag is the one thing left that can keep
  // the wire tool from starting.
  addScan();
  doc.account().settings.cf602Flag = false;
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  EXPECT_EQ(stent().currentKind, NoProcess);
  // With no tool current, a click has to report Nothing rather than start an element of its own.
  EXPECT_EQ(click(44, 1), PickOutcome::Nothing);
  doc.runGuiCommand(StentFinish);
  EXPECT_FALSE(workflow().isComputing());
}

// Opening the step hides the CT and has the 3-D frame's button say so; closing it offers an open
// point dialog the point lists that came meanwhile.
TEST_F(TemplateStep, OpeningHidesTheCtWithItsButtonAndClosingRefreshesAnOpenPointDialog) {
  addScan();
  doc.pointPicking().showPointListDialog(true, PRCommonFit);
  DlgVCPoints* points = doc.pointPicking().pointDialog();
  ASSERT_NE(points, nullptr);
  auto* lists = points->findChild<QComboBox*>("comboBox_PointLists");
  ASSERT_NE(lists, nullptr);
  // Delivers what opening the dialog has queued before the subscription below exists, so that
  // buttonsShow records just the refreshes that StentDesign causes.
  doc.ui().flush();
  // What the 3-D frame's buttons are brought up to.
  std::vector<BoneView> buttonsShow;
  const QObject owner;
  doc.ui().subscribe(Refresh::ViewButtons, &owner,
                     [&] { buttonsShow.push_back(doc.volumeRendering().getViewState()); });

  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.ui().flush();
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);
  // ElementsAre demands exactly one refresh. Its callback read Hidden, so the view state had
  // changed before the buttons were told to update; the other order would record the old state.
  EXPECT_THAT(buttonsShow, testing::ElementsAre(BoneView::Hidden));

  auto molars = std::make_shared<oxaPointList>();
  setAttribute(molars.get(), "Molars", "name");
  // The list carries the name of the command the dialog was opened for, which ties it to that
  // dialog.
  setAttribute(molars.get(), "PRCommonFit", "guiCommandName");
  session.model().addObject(molars);
  // Still 0 after the list was added: the model does not update the dialog by itself, so the 1
  // below comes from closing the step.
  EXPECT_EQ(lists->count(), 0);
  doc.runGuiCommand(StentDesign, kCommandOff);
  ASSERT_EQ(lists->count(), 1);
  EXPECT_EQ(lists->itemText(0), "Molars");
}

TEST_F(TemplateStep, TheLabelIsAskedForFromThePresentOneUnlessATextIsGiven) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  // The text travels with the command, so no dialog opens. This also leaves Label as the current
  // tool, which the toggling below starts from.
  doc.executeCommand(StentName, kCommandOn, {}, NoGuiCommand, false, "ACME 7");
  EXPECT_EQ(stent().getLabel(), "ACME 7");

  // Answers the question that comes up with `entry`, or cancels it without one.
  const auto answerWith = [](std::optional<QString> entry) {
    // Shared, because the timer's lambda runs after answerWith has returned; both the caller and
    // the lambda hold the string.
    auto offered = std::make_shared<QString>();
    // Fires in the event loop of the modal dialog that the next command opens. answerWith must
    // therefore be called before that command, which would otherwise wait for an entry nobody
    // makes.
    QTimer::singleShot(0, [entry, offered] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* field = dialog->findChild<QLineEdit*>();
      ASSERT_NE(field, nullptr);
      *offered = field->text();
      // The lambda has to return void, as the ASSERT macros leave with a plain return; reject() is
      // void too, so returning it is allowed.
      if (!entry) return dialog->reject();
      field->setText(*entry);
      dialog->accept();
    });
    return offered;
  };
  // The tool's button turns it off while it is the design's current tool, whatever it sends.
  doc.runGuiCommand(StentName, kCommandOn);
  EXPECT_NE(stent().currentKind, Label);
  auto offered = answerWith("Dr. Roe 12");
  doc.runGuiCommand(StentName, kCommandOff);
  EXPECT_EQ(*offered, "ACME 7");
  EXPECT_EQ(stent().getLabel(), "Dr. Roe 12");
  // Turns the tool off again without a question, so no answer is prepared. Without this step the
  // next command would turn the tool off instead of asking.
  doc.runGuiCommand(StentName);
  offered = answerWith(std::nullopt);
  doc.runGuiCommand(StentName);
  EXPECT_EQ(*offered, "Dr. Roe 12");
  EXPECT_EQ(stent().getLabel(), "Dr. Roe 12") << "cancelling keeps the label";
}

TEST_F(TemplateStep, ClicksGiveWiresOnTheScanAndUndoTakesThemBack) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  for (const int fdi : {44, 43, 42, 32, 33, 34}) click(fdi, 1);
  doc.runGuiCommand(StentLingualWire, kCommandOn);
  // Taken after the tool was turned on but before its first click. The six undos must return to
  // this very text, in which the lingual wire has no node yet: the first point creates the node,
  // and undoing that point removes it.
  const QByteArray beforeLingual = stent().writeDesignText();
  for (const int fdi : {44, 43, 42, 32, 33, 34}) click(fdi, -1);
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 6);
  EXPECT_EQ(countDesignPoints(stent().findElementNode(LingualWire, 0)), 6);
  // Beginning the lingual wire emptied the stack; its six points are on it.
  QUndoStack& undo = doc.workflow().getUndoStack();
  // An ASSERT, since the loops below undo and redo exactly six steps and would prove nothing with
  // another count.
  ASSERT_EQ(undo.count(), 6);
  const QByteArray whole = stent().writeDesignText();
  for (int i = 0; i < 6; ++i) undo.undo();
  EXPECT_EQ(stent().findElementNode(LingualWire, 0), nullptr);
  EXPECT_EQ(stent().writeDesignText(), beforeLingual);
  for (int i = 0; i < 6; ++i) undo.redo();
  EXPECT_EQ(stent().writeDesignText(), whole);
}

// A value changed after a point is undone first: undoing the point leaves the value as it is.
TEST_F(TemplateStep, AChangedTubeDiameterIsUndoneBeforeThePointPlacedEarlier) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  for (const int fdi : {44, 43, 42}) ASSERT_EQ(click(fdi, 1), PickOutcome::Added);
  const double radius = stent().getTubeRadius();
  ASSERT_TRUE(doc.runGuiCommand(StentBuccalWireTubeDiamNext));
  const double widened = stent().getTubeRadius();
  // One step of the command adds 0.05 to the radius, so the diameter grows by 0.1.
  ASSERT_NEAR(widened, radius + 0.05, 1e-9);
  const QByteArray changed = stent().writeDesignText();

  // The stack now ends with the third point and, above it, the diameter. The first undo restores
  // the radius and keeps 3 points; the second takes the third point and leaves 2. The two redos
  // run in the opposite order, point first, then diameter.
  QUndoStack& undo = doc.workflow().getUndoStack();
  undo.undo();
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 3);
  EXPECT_NEAR(stent().getTubeRadius(), radius, 1e-9);
  undo.undo();
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 2);
  EXPECT_NEAR(stent().getTubeRadius(), radius, 1e-9);
  undo.redo();
  undo.redo();
  EXPECT_EQ(stent().writeDesignText(), changed);
}

TEST_F(TemplateStep, PicksSeatOnTheScanThatIsThereNow) {
  addScan();
  const auto first = workflow().pickContext().model;
  ASSERT_TRUE(first);
  EXPECT_EQ(workflow().pickContext().model, first);  // unchanged, not converted again
  phantom::ScanOptions options;
  options.scanToVolume = phantom::Pose{};
  // The count has to differ from that of the scan added first, or the last check could not tell
  // the new mesh from a stale one.
  options.triangles = 8'000;
  const CFlatMesh replacement = test::meshOf(phantom::makeScan(options));
  doc.objects().getModel()->setPolyData(meshToPolyData(&replacement));
  const auto now = workflow().pickContext().model;
  ASSERT_TRUE(now);
  EXPECT_EQ(now->getNumberOfPolygons(), replacement.getNumberOfPolygons());
  EXPECT_NE(now->getNumberOfPolygons(), first->getNumberOfPolygons());
}

TEST_F(TemplateStep, PointsFollowAMovedScan) {
  addScan();
  designWires();
  const GuideSnapshot before = takeGuideSnapshot(stent(), {});
  // Without elements the loops below would compare nothing and the test would pass regardless.
  ASSERT_FALSE(before.elements.empty());
  // Only the model's transform changes; no point is touched. A point seen at (10, 20, 5) before
  // has to appear at (12, 19, 5.5) in the next snapshot.
  doc.objects().setObjectTransform(doc.objects().getModel(), ON_Xform::Translation({2, -1, 0.5}),
                                   ViewType::Unassigned, false);
  const GuideSnapshot after = takeGuideSnapshot(stent(), {});
  ASSERT_EQ(after.elements.size(), before.elements.size());
  for (std::size_t e = 0; e < before.elements.size(); ++e) {
    ASSERT_EQ(after.elements[e].points.size(), before.elements[e].points.size());
    for (std::size_t i = 0; i < before.elements[e].points.size(); ++i) {
      const Vec3d moved =
          after.elements[e].points[i].position - before.elements[e].points[i].position;
      EXPECT_NEAR((moved - Vec3d{2, -1, 0.5}).length(), 0, 1e-9);
    }
  }
}

TEST_F(TemplateStep, AtTheEndOfTheMucosalSupportsTheNextIsANewOneIfWanted) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentMucosaSupport, kCommandOn);
  for (const int fdi : {44, 45, 46}) ASSERT_EQ(click(fdi, 1, -7), PickOutcome::Added);
  // Three clicks extend a single support; they do not make three.
  const int supports = stent().countElementsOfType(MucosaSupport);
  ASSERT_EQ(supports, 1);
  const QByteArray design = stent().writeDesignText();
  // Cleared so that the check after the refusal speaks for this command alone, as the clicks
  // before it had changed the case.
  session.SetModifiedFlag(false);
  prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(StentDesignActivateNext);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Create a new mucosal support?"));
  EXPECT_EQ(stent().writeDesignText(), design);
  EXPECT_FALSE(session.isModified());

  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentDesignActivateNext);
  EXPECT_EQ(stent().currentKind, MucosaSupport);
  ASSERT_EQ(click(34, 1, -7), PickOutcome::Added);  // the first point of the new support
  EXPECT_EQ(stent().countElementsOfType(MucosaSupport), 2);
  // The fourth click went to the new support: the first one, index 0, still has its three points.
  EXPECT_EQ(countDesignPoints(stent().findElementNode(MucosaSupport, 0)), 3);
}

TEST_F(TemplateStep, TheDesignedVolumeBecomesTheModelAndTheOldScanStaysWhereItLay) {
  addScan();
  oxaPolyData* model = doc.objects().getModel();
  const ON_Xform placement = ON_Xform::Translation({1, 2, 3});
  // A placement other than identity shows where it ends up: it must go with the old scan to
  // "original Model" and must not stay on the model.
  setObjectUserDataXform(model, placement);
  const int scanPolygons = scan.getNumberOfPolygons();
  const CFlatMesh design = test::meshOf(phantom::makeScan({.triangles = 2000}));
  doc.objects().addPolyData(meshToPolyData(&design), "DesignVolume-1");

  EXPECT_FALSE(exchangeModelAndDesign(doc));  // as its callers expect
  EXPECT_EQ(model->getMesh()->GetNumberOfPolys(), design.getNumberOfPolygons());
  // The design volume was added without a placement, so a transform left on the model would shift
  // the new mesh by (1, 2, 3).
  EXPECT_TRUE(getObjectUserDataXform(model) == ON_Xform::Identity());
  const oxaPolyData* original = session.findObjectByName("original Model");
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->getMesh()->GetNumberOfPolys(), scanPolygons);
  EXPECT_TRUE(getObjectUserDataXform(original) == placement);

  doc.objects().addPolyData(meshToPolyData(&scan), "DesignVolume-2");
  // Forgets earlier prompts, so that the text checked next comes from the second exchange.
  prompts.shown.clear();
  exchangeModelAndDesign(doc);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("More than one DesignVolume- surface found"));
  // With two candidates none is chosen: the model keeps the first design's mesh, not the mesh of
  // "DesignVolume-2".
  EXPECT_EQ(model->getMesh()->GetNumberOfPolys(), design.getNumberOfPolygons());
}

TEST_F(TemplateStep, WithoutABoneSurfaceTheModelStaysAsItIs) {
  addScan();
  EXPECT_FALSE(exchangeModelAndBoneIso(doc));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("There is no iso-surface"));
  // The return value alone would not show whether the mesh was touched; the unchanged polygon
  // count does.
  EXPECT_EQ(doc.objects().getModel()->getMesh()->GetNumberOfPolys(), scan.getNumberOfPolygons());
}

TEST_F(TemplateStep, TheModelTrimmedWithTheReductionSurfaceKeepsWhatLiesBelowIt) {
  // Neither a model nor a reduction surface exists yet, and the function has to report this by
  // returning false.
  EXPECT_FALSE(trimModelWithReductionSurface(doc));
  addScan();
  // 150 mm square at z = -4, facing up: what lies below it is inside.
  CFlatMesh sheet = test::gridMesh(30);
  // Scales and centres the grid: a coordinate of 0 becomes -75 and one of 30 becomes 75. The
  // height is replaced by -4 at every vertex, which makes the sheet flat.
  for (int v = 0; v < sheet.getNumberOfVertices(); ++v) {
    const Point3f& p = sheet.getVertex(v);
    sheet.setVertex(v, {5 * p[0] - 75, 5 * p[1] - 75, -4});
  }
  doc.objects().insertSurfaceObject(&sheet, "red.surf-1");
  ASSERT_TRUE(trimModelWithReductionSurface(doc));
  const oxaPolyData* reduced = session.findObjectByName("reduced Model");
  ASSERT_NE(reduced, nullptr);
  const auto mesh = polyDataToFlatMesh(reduced->getMesh());
  ASSERT_GT(mesh->getNumberOfPolygons(), 100);
  // The two bounds belong together: nothing may rise above the sheet at -4, apart from rounding,
  // and the rest must reach below -6, so that a thin rim along the cut would not pass.
  EXPECT_LT(mesh->getBoundingBox().max[2], -4 + 1e-3);
  EXPECT_LT(mesh->getBoundingBox().min[2], -6);
}

TEST_F(TemplateStep, DeletingTakesTheSelectedPointThenTheWholeWireAndUndoGivesEachBack) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentLingualWire, kCommandOn);
  for (const int fdi : {44, 43, 42}) ASSERT_EQ(click(fdi, -1), PickOutcome::Added);
  const QByteArray whole = stent().writeDesignText();
  const std::vector<DesignPoint> picked = stent().getCurrentPoints();
  ASSERT_EQ(picked.size(), 3U);
  QUndoStack& undo = doc.workflow().getUndoStack();

  // The point under the cursor goes, not the last one.
  stent().setCurrentPoint(1);
  // The index counts from 0, so 1 is the middle one of the three points, the click at 43. What
  // remains must be picked[0] and picked[2].
  doc.runGuiCommand(StentDeleteLastPoint);
  EXPECT_EQ(undo.text(undo.count() - 1), "the deletion of the oral wire contact point.");
  std::vector<DesignPoint> left;
  stent().readPoints(stent().findElementNode(LingualWire, 0), left);
  ASSERT_EQ(left.size(), 2U);
  EXPECT_LT((left[0].worldPosition - picked[0].worldPosition).length(), 1e-4);
  EXPECT_LT((left[1].worldPosition - picked[2].worldPosition).length(), 1e-4);
  const QByteArray twoPoints = stent().writeDesignText();

  // With no point selected the wire goes, and an empty one is there to go on with.
  ASSERT_FALSE(stent().hasCurrentPoint());
  doc.runGuiCommand(StentDeleteLastPoint);
  EXPECT_EQ(undo.text(undo.count() - 1), "the deletion of the oral wire.");
  EXPECT_EQ(stent().findElementNode(LingualWire, 0), nullptr);
  EXPECT_EQ(stent().currentKind, LingualWire);
  // The empty wire exists as the current element only; the design has no node for it, as the check
  // on findElementNode shows.
  ASSERT_NE(stent().getCurrentElement(), nullptr);
  EXPECT_TRUE(stent().getCurrentPoints().empty());

  // The steps come back in reverse: first the wire with its two points, then the middle point that
  // was deleted before it.
  undo.undo();
  EXPECT_EQ(stent().writeDesignText(), twoPoints);
  undo.undo();
  EXPECT_EQ(stent().writeDesignText(), whole);
  EXPECT_EQ(stent().currentKind, LingualWire);
}

// The point picking's undo step of a moved pick moves the design's point, and undo moves it back.
TEST_F(TemplateStep, AMovedPickMovesTheDesignsPointAndUndoMovesItBack) {
  addScan();
  designWires();
  // Searches the elements anew at each call, so it gives the point as it stands after a move or an
  // undo. It throws when no buccal wire has points, since there would be nothing to refer to.
  const auto firstWirePoint = [this]() -> const DesignPoint& {
    for (const StentElement& element : stent().elements())
      if (element.type.startsWith("BuccalWire") && !element.points.empty())
        return element.points.front();
    throw std::runtime_error("no buccal wire");
  };
  oxaPolyData* model = doc.objects().getModel();
  // A copy, not a reference: the position before the move is still needed after the design's own
  // point has changed.
  const DesignPoint from = firstWirePoint();
  ASSERT_EQ(from.object, model->ModelObjectId());
  const CPointOnMesh::Vec at{from.worldPosition[0], from.worldPosition[1], from.worldPosition[2]};
  const CPointOnMesh::Vec normal{from.worldNormal[0], from.worldNormal[1], from.worldNormal[2]};
  const CPointOnMesh::Vec moved{at[0] + 0.5, at[1], at[2] - 0.25};
  // The marker is identified by its old place on the model and given the new one, 0.5 further in x
  // and 0.25 lower in z, with the same normal.
  ASSERT_TRUE(doc.pointPicking().moveMeshMarker(CPointOnMesh(&at, &normal, nullptr, model),
                                                CPointOnMesh(&moved, &normal, nullptr, model),
                                                BuccalWire, false));
  EXPECT_THAT(firstWirePoint().worldPosition, test::IsNear(Point3d(moved.data()), 1e-9));
  doc.workflow().getUndoStack().undo();
  EXPECT_THAT(firstWirePoint().worldPosition, test::IsNear(from.worldPosition, 1e-9));
}

TEST_F(TemplateStep, TheSampleBrickIsInsertedFromTheResources) {
  // Counted first, so that the check holds whatever the fixture put into the case: exactly one
  // object more is expected.
  const std::size_t objects = session.model().getPolyDataList(Scope::CurrentVersion).size();
  EXPECT_TRUE(insertBrick(doc, true));
  EXPECT_EQ(session.model().getPolyDataList(Scope::CurrentVersion).size(), objects + 1);
  EXPECT_NE(doc.objects().getLegoBrick(session.currentJaw()), nullptr);
}

TEST_F(TemplateStep, TheBrickIsFittedWhereThereIsOneAndAnnouncedWhereThereIsNone) {
  prompts.answers.push_back(QMessageBox::Ok);
  checkAndFitBrick(doc);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("A brick and two safety pins will be inserted"));

  // Without a volume to fit it to, the fit cannot start.
  doc.objects().addPolyData(meshToPolyData(&scan),
                            getLegoObjectName(session.currentJaw(), doc.account().edition));
  // The mesh just added is the plain scan; its name, built from the jaw and the edition, is what
  // makes it count as the brick. The check therefore goes on to the fit instead of announcing an
  // insertion.
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  checkAndFitBrick(doc);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Fit of brick failed"));
}

}  // namespace
