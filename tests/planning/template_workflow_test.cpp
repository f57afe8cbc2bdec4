#include "planning/stent/template_workflow.h"

#include <gmock/gmock.h>
#include <tinyxml2.h>

#include <vtkPolyData.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <numbers>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/points.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/printers/printer_services.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/design/design_picking.h"
#include "guide/design/design_points.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/account_settings.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/import_placement.h"
#include "planning/objects/model_exchange.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/new_case.h"
#include "support/dental/surgical_kits.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"
#include "views/picking/point_on_mesh.h"

namespace {

using enum oxaGuiCommand;

class ToolbarWindow final : public IWindowShell {
 public:
  void setToolbarsEnabled(bool enabled) override { toolbarsEnabled = enabled; }
  bool toolbarsEnabled = true;
};

class TemplateStep : public PlanningTest {
 protected:
  TemplateStep() {
    doc.surroundings().window = &window;
    doc.account().settings.cf602Flag = true;
    session.model().getCurrentVersionLayer();  // the case's own layer
    session.model().addVersionLayer(0, "first", "me");
  }

  void addScan() {
    phantom::ScanOptions options;
    options.scanToVolume = phantom::Pose{};
    options.triangles = 20'000;
    scan = test::meshOf(phantom::makeScan(options));
    doc.objects().addPolyData(meshToPolyData(&scan), getModelObjectName(session.currentJaw()));
  }

  /// Clicks on the scan from the cheek (1) or the tongue (-1) at the tooth.
  PickOutcome click(int fdi, int side, double z = -3.5) {
    double along = 0;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi == fdi) along = phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
    }
    const auto outward = phantom::archFrame(along).outward;
    const auto start = phantom::fromArch({along, 14.0 * side}, z);
    const Vec3f direction(float(-side * outward.x()), float(-side * outward.y()),
                          float(-side * outward.z()));
    const auto hit = findNearestForwardHit(
        scan, Point3f(float(start.x()), float(start.y()), float(start.z())), direction);
    EXPECT_TRUE(hit);
    const Vec3d normal{side * outward.x(), side * outward.y(), side * outward.z()};
    return workflow().picked(Point3d((*hit)[0], (*hit)[1], (*hit)[2]), normal, false);
  }

  /// The case of the lower jaw with the scan and what `fill` adds, created in a shell that keeps
  /// its cases below `folder`.
  void createCaseWithScan(const test::ScratchFolder& folder,
                          const std::function<void()>& fill = {}) {
    auto shell = std::make_shared<FakeShell>();
    shell->store = QString::fromStdString(folder.path());
    test::makeCasesThrough(doc, shell);
    session.setCurrentJaw(kLowerJaw);
    addScan();
    if (fill) fill();
    session.SetModifiedFlag(true);
    doc.executeCommand(CreateCase);
  }

  /// A stored case with an implant at 46 and a template of two wires computed for it.
  std::shared_ptr<oxaImplant> computeTemplateOverAnImplantAt46(
      const test::ScratchFolder& folder, const std::function<void(oxaImplant&)>& prepare = {}) {
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    if (prepare) prepare(*implant);
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({18, 2, -12}));
    createCaseWithScan(folder, [&] { session.model().addObject(implant); });
    // The buccal wire reaches the sleeve support, which would be left out on its own.
    designWires({47, 46, 45, 44, 43, 42, 32, 33, 34});
    EXPECT_TRUE(doc.runGuiCommand(StentFinish));
    waitForComputation();
    return implant;
  }

  /// The scan with an implant at 46.
  std::shared_ptr<oxaImplant> addScanWithImplantAt46() {
    addScan();
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return implant;
  }

  /// The scan with an implant at 46, whose sleeve support is being designed.
  void designSleeveSupportAt46() {
    addScanWithImplantAt46();
    doc.runGuiCommand(StentDesign, kCommandOn);
    doc.runGuiCommand(StentSleeveSupport, kCommandOn);
  }

  void designWires(std::initializer_list<int> buccalTeeth = {44, 43, 42, 32, 33, 34}) {
    doc.runGuiCommand(StentDesign, kCommandOn);
    doc.runGuiCommand(StentBuccalWire, kCommandOn);
    for (const int fdi : buccalTeeth) EXPECT_EQ(click(fdi, 1), PickOutcome::Added);
    doc.runGuiCommand(StentLingualWire, kCommandOn);
    for (const int fdi : {44, 43, 42, 32, 33, 34}) EXPECT_EQ(click(fdi, -1), PickOutcome::Added);
    doc.runGuiCommand(StentLingualWire, kCommandOff);
  }

  TemplateWorkflow& workflow() { return doc.templateWorkflow(); }
  oxaStent& stent() { return *workflow().getStent(); }
  void waitForComputation() {
    EXPECT_TRUE(test::waitUntil([&] { return !workflow().isComputing(); }));
  }

  ToolbarWindow window;
  CFlatMesh scan;
};

TEST_F(TemplateStep, WithoutAModelOrTheTemplateFeatureThereAreNoDesignTools) {
  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentDesign, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the model scan is missing"));
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  EXPECT_EQ(stent().currentKind, NoProcess);

  addScan();
  doc.account().settings.cf602Flag = false;
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  EXPECT_EQ(stent().currentKind, NoProcess);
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
  doc.ui().flush();
  // What the 3-D frame's buttons are brought up to.
  std::vector<BoneView> buttonsShow;
  const QObject owner;
  doc.ui().subscribe(Refresh::ViewButtons, &owner,
                     [&] { buttonsShow.push_back(doc.volumeRendering().getViewState()); });

  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.ui().flush();
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);
  EXPECT_THAT(buttonsShow, testing::ElementsAre(BoneView::Hidden));

  auto molars = std::make_shared<oxaPointList>();
  setAttribute(molars.get(), "Molars", "name");
  setAttribute(molars.get(), "PRCommonFit", "guiCommandName");
  session.model().addObject(molars);
  EXPECT_EQ(lists->count(), 0);
  doc.runGuiCommand(StentDesign, kCommandOff);
  ASSERT_EQ(lists->count(), 1);
  EXPECT_EQ(lists->itemText(0), "Molars");
}

TEST_F(TemplateStep, TheLabelIsAskedForFromThePresentOneUnlessATextIsGiven) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.executeCommand(StentName, kCommandOn, {}, NoGuiCommand, false, "ACME 7");
  EXPECT_EQ(stent().getLabel(), "ACME 7");

  // Answers the question that comes up with `entry`, or cancels it without one.
  const auto answerWith = [](std::optional<QString> entry) {
    auto offered = std::make_shared<QString>();
    QTimer::singleShot(0, [entry, offered] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* field = dialog->findChild<QLineEdit*>();
      ASSERT_NE(field, nullptr);
      *offered = field->text();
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
  const QByteArray beforeLingual = stent().writeDesignText();
  for (const int fdi : {44, 43, 42, 32, 33, 34}) click(fdi, -1);
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 6);
  EXPECT_EQ(countDesignPoints(stent().findElementNode(LingualWire, 0)), 6);
  // Beginning the lingual wire emptied the stack; its six points are on it.
  QUndoStack& undo = doc.workflow().getUndoStack();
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
  ASSERT_NEAR(widened, radius + 0.05, 1e-9);
  const QByteArray changed = stent().writeDesignText();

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
  ASSERT_FALSE(before.elements.empty());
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

TEST_F(TemplateStep, TheDesignFindsTheReductionSurfaceAndLocksItsTemplateWhileDesigning) {
  addScan();
  doc.objects().insertSurfaceObject(&scan, "red.surf-1.5");
  const auto surfaces = stent().host()->findReductionSurfaces();
  ASSERT_EQ(surfaces.size(), 1U);
  EXPECT_EQ(surfaces[0].name, "red.surf-1.5");
  EXPECT_EQ(surfaces[0].mesh->getNumberOfPolygons(), scan.getNumberOfPolygons());

  oxaPolyData* computed =
      doc.objects().insertSurfaceObject(&scan, getStentObjectName(session.currentJaw()));
  doc.runGuiCommand(StentLock);  // no element kind yet: nothing to lock
  int locked = -1;
  EXPECT_FALSE(getIntAttribute(computed, locked, "Locked") && locked == 1);
  prompts.answers = {QMessageBox::Ok, QMessageBox::No};
  doc.runGuiCommand(StentDesign, kCommandOn);
  // Opening the step takes the surface in: the template will be split along it.
  EXPECT_THAT(prompts.text(), testing::HasSubstr("split template"));
  ASSERT_NE(stent().getReductionSurface(), nullptr);
  EXPECT_EQ(stent().reductionOffset, 1500);
  EXPECT_FALSE(stent().provisionalHolder);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  // The button locks an unlocked template; a state that it is given only unlocks.
  doc.runGuiCommand(StentLock);
  EXPECT_TRUE(getIntAttribute(computed, locked, "Locked"));
  EXPECT_EQ(locked, 1);
  doc.runGuiCommand(StentLock, kCommandOn);
  EXPECT_TRUE(getIntAttribute(computed, locked, "Locked"));
  EXPECT_EQ(locked, 0);
}

TEST_F(TemplateStep, TheDesignSurvivesAReopenAndGoesIntoANewVersion) {
  addScan();
  designWires();
  const QByteArray design = stent().writeDesignText();
  workflow().storeDesign();

  // What opening the case finds: the version's design text, read into a design of its own.
  oxaStent reopened;
  QString text;
  ASSERT_TRUE(getStringAttribute(session.model().getCurrentVersionLayer(), text, "Stent"));
  ASSERT_TRUE(reopened.readDesignText(text.toUtf8()));
  EXPECT_EQ(reopened.writeDesignText(), design);

  const int parent = session.model().currentLayerIndex();
  session.model().addVersionLayer(parent, "next", "me");
  oxaStent* next = workflow().getStent(true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->writeDesignText(), design);
}

TEST_F(TemplateStep, SleeveSupportSwitchesChangeTheDesignAndWhatIsComputed) {
  designSleeveSupportAt46();
  ASSERT_EQ(stent().currentKind, SleeveSupport);

  using Flag = SleeveBodyOptions::Flag;
  const auto flagsNow = [&] {
    const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
    EXPECT_EQ(snapshot.implants.size(), 1U);
    return snapshot.implants.empty() ? 0U : snapshot.implants[0].options.flags;
  };
  const auto trimmedWithModel = [&] {
    const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
    return !snapshot.implants.empty() && snapshot.implants[0].trimWithModel;
  };
  ASSERT_TRUE(trimmedWithModel());
  QUndoStack& undo = doc.workflow().getUndoStack();
  const struct {
    oxaGuiCommand command;
    unsigned flag;  // 0: the trim with the model scan
  } cases[] = {
      {StentSleeveSupportTrimFlag, 0},
      {StentSleeveSupportTrimMesial, Flag::trimMesial},
      {StentSleeveSupportTrimDistal, Flag::trimDistal},
      {StentSleeveSupportBuccalCutOut, Flag::cutOutBuccal},
      {StentSleeveSupportLingualCutOut, Flag::cutOutLingual},
  };
  for (const auto& [command, flag] : cases) {
    SCOPED_TRACE(static_cast<int>(command));
    const QByteArray design = stent().writeDesignText();
    const unsigned flags = flagsNow();
    const bool trimmed = trimmedWithModel();
    session.SetModifiedFlag(false);
    ASSERT_TRUE(doc.runGuiCommand(command));
    EXPECT_TRUE(session.isModified());
    EXPECT_NE(stent().writeDesignText(), design);
    if (flag == 0) {
      EXPECT_NE(trimmedWithModel(), trimmed);
      EXPECT_EQ(flagsNow(), flags);
    } else {
      EXPECT_EQ(flagsNow(), flags ^ flag);
      EXPECT_EQ(trimmedWithModel(), trimmed);
    }
    undo.undo();
    EXPECT_EQ(stent().writeDesignText(), design);
    EXPECT_EQ(flagsNow(), flags);
    undo.redo();
    EXPECT_EQ(flagsNow() ^ flags, flag);
  }
}

// Opening a case reads its design into an object that knows nothing of the case. Computed from
// it, a template had no sleeve supports and no bores, and was taken for a whole one.
TEST_F(TemplateStep, ADesignReadWithTheCaseSeesTheImplantsAndTheJaw) {
  session.setCurrentJaw(kLowerJaw);
  addScan();
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  session.model().addObject(implant);
  auto read = std::make_shared<oxaStent>();
  oxaStent* held = read.get();
  ASSERT_TRUE(session.model().addObject(std::move(read), false, "Stent"));
  ASSERT_EQ(held->host(), nullptr);

  ASSERT_EQ(&stent(), held);
  const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
  ASSERT_EQ(snapshot.implants.size(), 1U);
  EXPECT_EQ(snapshot.implants[0].toothNumber, 36);
  EXPECT_TRUE(snapshot.lowerJaw);
}

// Left in the design, a deleted implant's support would still be drawn and read for the toolbar,
// and a point picked on it would stand where it was.
TEST_F(TemplateStep, ADeletedImplantTakesItsSleeveSupportAndItsPointsOutOfTheDesign) {
  addScan();
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  getOxaUserData(&implant->mesh);
  session.model().addObject(implant);
  designWires();
  ASSERT_TRUE(stent().findElementByType("SleeveSupport-46"));
  StentElement* wire = stent().findElementByType("BuccalWire-1");
  ASSERT_TRUE(wire);
  const std::size_t picked = wire->points.size();
  const Point3d onImplant{1, 2, 3};
  wire->points.push_back({implant->ModelObjectId(), onImplant, {0, 0, 1}, onImplant, {0, 0, 1}});

  doc.executeCommand(eDeleteObject, 0, implant->ModelObjectId());
  EXPECT_FALSE(stent().findElementByType("SleeveSupport-46"));
  for (const StentElement& element : stent().elements()) EXPECT_NE(element.implant, implant.get());
  EXPECT_EQ(stent().findElementByType("BuccalWire-1")->points.size(), picked);
  EXPECT_TRUE(takeGuideSnapshot(stent(), {}).implants.empty());
}

// Each click on the scan was drawn only when something else redrew the 3-D view, and undoing
// a point took the implants' sleeve supports out of the views.
TEST_F(TemplateStep, EachPickIsDrawnAtOnceAndUndoingItKeepsTheSleeveSupports) {
  const auto implant = addScanWithImplantAt46();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  ASSERT_TRUE(stent().findElementByType("SleeveSupport-46"));
  int drawn = 0;
  const QObject owner;
  doc.ui().subscribe(Refresh::Render3D, &owner, [&] { ++drawn; });
  for (const int fdi : {44, 43, 42}) {
    doc.ui().flush();
    const int before = drawn;
    ASSERT_EQ(click(fdi, 1), PickOutcome::Added);
    doc.ui().flush();
    EXPECT_GT(drawn, before) << fdi;
  }
  QUndoStack& undo = doc.workflow().getUndoStack();
  for (const bool back : {true, false}) {
    back ? undo.undo() : undo.redo();
    const StentElement* support = stent().findElementByType("SleeveSupport-46");
    ASSERT_TRUE(support) << (back ? "undone" : "redone");
    EXPECT_EQ(support->implant, implant.get());
  }
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 3);
}

TEST_F(TemplateStep, ALockedVersionRefusesTheSwitchesAndTheWorkingDirection) {
  designSleeveSupportAt46();
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, true, false);
  ASSERT_TRUE(session.isVersionLocked());
  const QByteArray design = stent().writeDesignText();
  for (const auto command :
       {StentSleeveSupportTrimFlag, StentSleeveSupportTrimMesial, StentSleeveSupportTrimDistal,
        StentSleeveSupportBuccalCutOut, StentSleeveSupportLingualCutOut, StentWorkingDir}) {
    SCOPED_TRACE(static_cast<int>(command));
    doc.runGuiCommand(command, kCommandOn);
    EXPECT_EQ(stent().writeDesignText(), design);
  }
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 0);
}

TEST_F(TemplateStep, CalculateGivesOneClosedTemplateAndLocksTheVersion) {
  addScan();
  designWires();
  prompts.answers.push_back(QMessageBox::Yes);  // the step is approved as the version locks
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  EXPECT_TRUE(workflow().isComputing());
  EXPECT_FALSE(window.toolbarsEnabled);
  // By this kind the middle toolbar knows to show the progress.
  EXPECT_EQ(stent().currentKind, ComputeStent);
  waitForComputation();
  EXPECT_TRUE(window.toolbarsEnabled);
  const oxaPolyData* object = doc.objects().getStentSurface();
  ASSERT_NE(object, nullptr) << prompts.text();
  const auto mesh = polyDataToFlatMesh(object->getMesh());
  mesh->computePolygonEdges();
  EXPECT_LT(boundaryLength(mesh.get()), 1e-6);
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(stent().currentKind, NoProcess);
  // Without an arch the label has no place: the user is told, as of everything the template lacks.
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Check these points"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The label is not engraved"));
}

// The reduction guide of an earlier template, whose reduction surface is gone since, is not this
// one's: it is not left in the case to be written beside it.
TEST_F(TemplateStep, ATemplateWithoutAReductionGuideLeavesNoGuideOfAnEarlierOne) {
  addScan();
  const CFlatMesh earlier = test::boxMesh({0, 0, 0}, {5, 5, 5});
  ASSERT_NE(doc.objects().insertSurfaceObject(&earlier, "RGuide"), nullptr);
  designWires();
  prompts.answers.push_back(QMessageBox::Yes);  // the step is approved as the version locks
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_EQ(session.findObjectByName("RGuide"), nullptr);
}

// A case with a template on each jaw: the reduction guide computed with the lower jaw's template
// stays with it when the upper jaw's template goes to make room for one from a file, and is
// exported with the lower jaw's template.
class GuidesOfTwoJaws : public TemplateStep {};

TEST_F(GuidesOfTwoJaws, TheOtherJawsTemplateLeavesTheGuideWhereItBelongs) {
  const test::ScratchFolder folder;
  createCaseWithScan(folder);
  // 150 mm square at z = -3.5, across the wires: the template is split along it.
  CFlatMesh sheet = test::gridMesh(30);
  for (int v = 0; v < sheet.getNumberOfVertices(); ++v) {
    const Point3f& p = sheet.getVertex(v);
    sheet.setVertex(v, {5 * p[0] - 75, 5 * p[1] - 75, -3.5f});
  }
  doc.objects().insertSurfaceObject(&sheet, "red.surf-1");
  prompts.answers = {QMessageBox::No};  // a split template, without the provisional holder
  designWires();
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  const auto guides = [&] { return session.model().findObjectsByName("RGuide"); };
  ASSERT_EQ(guides().size(), 1u) << prompts.text();
  oxaPolyData* lowerGuide = guides().front();

  session.setCurrentJaw(kUpperJaw);
  const CFlatMesh upper = test::boxMesh({-5, -5, 5}, {5, 5, 10});
  ASSERT_TRUE(workflow().insertStentSurface(meshToPolyData(&upper), false));
  ASSERT_TRUE(prompts.answers.empty());
  prompts.answers.push_back(QMessageBox::Yes);  // the upper template goes
  EXPECT_FALSE(workflow().insertStentSurface(nullptr, false));
  EXPECT_EQ(guides(), std::vector{lowerGuide});

  session.setCurrentJaw(kLowerJaw);
  const QString path = QString::fromStdString(folder.path()) + "/lower.stl";
  prompts.files = {{path}};
  ASSERT_TRUE(doc.exports().exportStentStl(true)) << prompts.text();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder.path()) + "/lower-rguide.stl"));
}

// The upper jaw's template beside it makes the lower jaw's no less its jaw's: computed, it is
// judged closed, and exported.
TEST_F(GuidesOfTwoJaws, TheOtherJawsTemplateLeavesTheJawsOwnToBeJudgedAndExported) {
  const test::ScratchFolder folder;
  createCaseWithScan(folder, [&] {
    session.setCurrentJaw(kUpperJaw);
    const CFlatMesh upper = test::boxMesh({-5, -5, 5}, {5, 5, 10});
    ASSERT_TRUE(workflow().insertStentSurface(meshToPolyData(&upper), false));
    session.setCurrentJaw(kLowerJaw);
  });
  designWires();
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("not a closed body")));
  const QString path = QString::fromStdString(folder.path()) + "/lower.stl";
  prompts.files = {{path}};
  EXPECT_TRUE(doc.exports().exportStentStl(true)) << prompts.text();
  EXPECT_TRUE(QFileInfo::exists(path));
}

// Closed is what the template's file would hold: a template without open edges in the case,
// whose facets cross in the coordinates of the file because the model's own lie 3 km away, is no
// product and does not count as an export of one.
TEST_F(TemplateStep, ATemplateThatCrossesItselfInItsFileIsNotTakenForClosed) {
  addScan();
  oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model);
  constexpr double kFar = 3e6;
  const auto farOff = polyDataToFlatMesh(model->getMesh(), ON_Xform::Translation({-kFar, 0, 0}));
  model->setPolyData(meshToPolyData(farOff.get()));
  setObjectUserDataXform(model, ON_Xform::Translation({kFar, 0, 0}));
  designWires();
  prompts.answers.push_back(QMessageBox::Yes);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  const oxaPolyData* object = doc.objects().getStentSurface();
  ASSERT_NE(object, nullptr) << prompts.text();
  const auto mesh = polyDataToFlatMesh(object->getMesh());
  mesh->computePolygonEdges();
  EXPECT_LT(boundaryLength(mesh.get()), 1e-6);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The calculated template is not a closed body"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("facets that cross each other"));
  EXPECT_EQ(attributeText(session.model().getVersionLayer(0), "iStentExportCount"), "");
}

TEST_F(TemplateStep, CancelGivesNoTemplateAndFreesTheWindow) {
  addScan();
  designWires();
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentFinish);
  waitForComputation();
  EXPECT_TRUE(window.toolbarsEnabled);
  EXPECT_EQ(doc.objects().getStentSurface(), nullptr);
  EXPECT_FALSE(session.isVersionLocked());
}

TEST_F(TemplateStep, AComputationThatEndsWhileCancelIsAskedClosesTheQuestionAndKeepsItsTemplate) {
  addScan();
  designWires();
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  bool asked = false;
  prompts.whileOpen = [&](const Prompt& prompt) {
    asked = prompt.text.contains("really want to cancel");
    waitForComputation();
  };
  doc.runGuiCommand(StentFinish);  // no answer scripted: the question must close by itself
  EXPECT_TRUE(asked);
  EXPECT_FALSE(workflow().isComputing());
  EXPECT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_TRUE(session.isVersionLocked());
}

TEST_F(TemplateStep, AnExistingTemplateSurfaceGoesOnlyWhenAskedOrReplaced) {
  addScan();
  const CFlatMesh first = test::meshOf(phantom::makeScan({.triangles = 2000}));
  ASSERT_TRUE(workflow().insertStentSurface(meshToPolyData(&first), false));
  oxaPolyData* object = doc.objects().getStentSurface();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->color(), ON_Color(255, 227, 3));
  EXPECT_EQ(attributeText(object, "printerName"), "");
  EXPECT_EQ(attributeText(object, "printerOffset"), "33");  // no printer: the default correction
  // The reduction guide computed with it.
  const CFlatMesh guide = test::boxMesh({0, 0, 0}, {5, 5, 5});
  ASSERT_NE(doc.objects().insertSurfaceObject(&guide, "RGuide"), nullptr);

  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(workflow().insertStentSurface(nullptr, false));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("delete the template"));
  EXPECT_EQ(doc.objects().getStentSurface(), object);
  EXPECT_NE(session.findObjectByName("RGuide"), nullptr);

  // Removed with its guide, which would be printed beside the next, and nothing is imported.
  prompts.answers.push_back(QMessageBox::Yes);
  EXPECT_FALSE(workflow().insertStentSurface(nullptr, false));
  EXPECT_EQ(doc.objects().getStentSurface(), nullptr);
  EXPECT_EQ(session.findObjectByName("RGuide"), nullptr);
  EXPECT_TRUE(prompts.fileRequests.empty());

  ASSERT_TRUE(workflow().insertStentSurface(meshToPolyData(&first), false));
  const CFlatMesh second = test::meshOf(phantom::makeScan({.triangles = 4000}));
  prompts.shown.clear();
  ASSERT_TRUE(workflow().insertStentSurface(meshToPolyData(&second), true));
  EXPECT_EQ(prompts.text(), "") << "a replacement asks nothing";
  int surfaces = 0;
  for (const oxaPolyData* each : session.model().getPolyDataList(Scope::CurrentVersion))
    surfaces += isStent(session, each) ? 1 : 0;
  EXPECT_EQ(surfaces, 1);
  EXPECT_EQ(doc.objects().getStentSurface()->getMesh()->GetNumberOfPolys(),
            second.getNumberOfPolygons());
}

TEST_F(TemplateStep, ATemplateIsNotImportedDuringARemoteSession) {
  auto shell = std::make_shared<FakeShell>();
  shell->inSession = true;
  doc.account().shell = shell;
  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentImport, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("bound to a remote session"));
  EXPECT_TRUE(prompts.fileRequests.empty());
}

/// Printers of which the user confirms one, or declines.
struct PrinterApplication final : IApplicationServices {
  struct Confirmation final : zarn::IConfirmAndApplyPrinterToStent {
    bool apply(zarn::IStent&) override {
      ++asked;
      return accept;
    }
    int asked = 0;
    bool accept = true;
  };
  PrinterApplication() {
    auto made = std::make_unique<Confirmation>();
    confirmation = made.get();
    services.confirmApply = std::move(made);
  }
  const PrinterServices* printerServices() const override { return &services; }
  PrinterServices services;
  Confirmation* confirmation = nullptr;
};

TEST_F(TemplateStep, WhereThePrinterIsToBeConfirmedADeclineComputesNothing) {
  PrinterApplication application;
  doc.surroundings().application = &application;
  addScan();
  designWires();
  doc.account().settings.values["hasPrinterAccuracy"] = "1";
  application.confirmation->accept = false;
  doc.runGuiCommand(StentFinish);
  EXPECT_EQ(application.confirmation->asked, 1);
  EXPECT_FALSE(workflow().isComputing());

  application.confirmation->accept = true;
  prompts.answers.push_back(QMessageBox::Yes);
  doc.runGuiCommand(StentFinish);
  EXPECT_EQ(application.confirmation->asked, 2);
  EXPECT_TRUE(workflow().isComputing());
  waitForComputation();
  doc.surroundings().application = nullptr;
}

TEST_F(TemplateStep, WithoutPrintersToConfirmTheTemplateIsNotComputed) {
  addScan();
  designWires();
  doc.account().settings.values["hasPrinterAccuracy"] = "1";
  doc.runGuiCommand(StentFinish);
  EXPECT_FALSE(workflow().isComputing());
  EXPECT_THAT(prompts.text(), testing::HasSubstr("printer"));
}

TEST_F(TemplateStep, TheFirstClosedTemplateIsSavedAndALaterOneLeavesTheCaseModified) {
  test::ScratchFolder folder;
  createCaseWithScan(folder);
  ASSERT_TRUE(doc.storage().hasCaseId());
  designWires();
  doc.display().setMoveImplantsAllowed(true);

  prompts.answers.push_back(QMessageBox::Yes);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_FALSE(session.options().m_bMoveImplantsAllowed) << "the template fixes the implants";
  oxaDocument& model = session.model();
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iStentExportCount"), "1");
  // One template is one export of the case, not two.
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), "1");
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "stentExport"), "0");
  EXPECT_EQ(attributeText(model.getCurrentVersionLayer(), "export"), "true");
  EXPECT_FALSE(session.isModified()) << "the first template is saved with the case";

  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  doc.runGuiCommand(StentDesign, kCommandOn);
  prompts.answers.push_back(QMessageBox::Yes);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iStentExportCount"), "2");
  EXPECT_TRUE(session.isModified()) << "a later template is not saved on its own";
}

// A template on a model scan that lies where its import put it fits no jaw: it is calculated and
// exported only when the user says so, also in the case read back. Once the scan is matched, the
// template made before is named as made on a scan since moved.
TEST_F(TemplateStep, OnAScanNeverMatchedTheTemplateIsMadeOnlyWhenTheUserSaysSo) {
  test::ScratchFolder folder;
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({18, 2, -12}));
  createCaseWithScan(folder, [&] {
    session.model().addObject(implant);
    rememberImportPlacement(*doc.objects().getModel());
  });
  designWires({47, 46, 45, 44, 43, 42, 32, 33, 34});
  prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(StentFinish);
  EXPECT_FALSE(workflow().isComputing());
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The model scan was never matched to the CT"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Calculate the template on it all the same?"));
  prompts.answers.push_back(QMessageBox::Yes);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();

  const auto exportTo = [&](const char* name) {
    const QString path = QString::fromStdString(folder / name);
    prompts.shown.clear();
    prompts.files = {{path}};
    prompts.answers.push_back(QMessageBox::No);
    doc.runGuiCommand(ExportStent, kCommandOn);
    return QFileInfo::exists(path);
  };
  EXPECT_FALSE(exportTo("unmatched.stl"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The model scan was never matched to the CT"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Export the template anyway?"));
  {
    CTarveluneDoc reopened(prompts);
    ASSERT_TRUE(reopened.storage().openCase(session.getFilePath())) << prompts.text();
    EXPECT_EQ(reopened.alignment().unmatchedModelTexts().size(), 1);
  }

  oxaPolyData* model = doc.objects().getModel();
  doc.objects().setObjectTransform(
      model, ON_Xform::Translation({0.3, 0, 0}) * getObjectUserDataXform(model),
      ViewType::Unassigned, true);
  EXPECT_FALSE(exportTo("matched.stl"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The model scan was moved or replaced."));
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("never matched")));
}

// A computed template belongs to the planning it was computed from. Changed after, in an unlocked
// or a new version, it is not exported as though it still fitted.
TEST_F(TemplateStep, AnImplantMovedAfterCalculateIsNamedBeforeTheTemplateIsExported) {
  test::ScratchFolder folder;
  const std::shared_ptr<oxaImplant> implant = computeTemplateOverAnImplantAt46(folder);
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_THAT(workflow().changesSinceComputation(), testing::IsEmpty());

  const auto exportTo = [&](const char* name) {
    const QString path = QString::fromStdString(folder / name);
    prompts.shown.clear();
    prompts.files = {{path}};
    doc.runGuiCommand(ExportStent, kCommandOn);
    return QFileInfo::exists(path);
  };
  // As computed, and read back from the saved case: exported without a question.
  EXPECT_TRUE(exportTo("as-computed.stl"));
  EXPECT_EQ(prompts.text(), "");
  {
    CTarveluneDoc reopened(prompts);
    ASSERT_TRUE(reopened.storage().openCase(session.getFilePath())) << prompts.text();
    // Its design is that of the version's design text, not the empty one of the file's record.
    EXPECT_EQ(reopened.templateWorkflow().getStent()->writeDesignText(), stent().writeDesignText());
    EXPECT_THAT(reopened.templateWorkflow().changesSinceComputation(), testing::IsEmpty());
  }

  const int active = session.getActiveVersionIndex();
  doc.storage().versions().setVersionLock(active, false, false, false);
  setObjectUserDataXform(&implant->mesh,
                         ON_Xform::Translation({0, 2, 0}) * implant->getPlacement());
  const QString exportDate =
      attributeText(session.model().getCurrentVersionLayer(), "stentExportDate");
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(exportTo("moved.stl"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 was moved by 2.00 mm."));
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("error exporting")));
  EXPECT_EQ(prompts.fileRequests.size(), 1u) << "no file is asked for";
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_EQ(attributeText(session.model().getCurrentVersionLayer(), "stentExportDate"), exportDate);
  // The planning's files would hold the same template beside the moved implant.
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 was moved by 2.00 mm."));
  EXPECT_EQ(prompts.fileRequests.size(), 1u) << "no folder is asked for";
  // Asked, the user may still have it.
  prompts.answers.push_back(QMessageBox::Yes);
  EXPECT_TRUE(exportTo("moved-anyway.stl"));

  // A calculation that fails leaves the earlier template, and says that it is the earlier one.
  doc.storage().versions().setVersionLock(active, false, false, false);
  doc.runGuiCommand(StentDesign, kCommandOn);
  stent().clearDesign();
  prompts.shown.clear();
  doc.runGuiCommand(StentFinish);
  waitForComputation();
  EXPECT_THAT(prompts.text(), testing::HasSubstr("failed"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("calculated earlier stays in the case"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 was moved by 2.00 mm."));
  ASSERT_NE(doc.objects().getStentSurface(), nullptr);
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(exportTo("after-failure.stl"));
}

// The Calculate of the Template step gives the implants their kits' sleeve lengths first: the
// template is built with the sleeve that the plans and the CAD data carry, and the version that
// it locks is not changed by the export after it.
TEST_F(TemplateStep, TheTemplateIsComputedWithTheSleeveLengthThatTheKitRequires) {
  test::ScratchFolder folder;
  const std::shared_ptr<oxaImplant> implant =
      computeTemplateOverAnImplantAt46(folder, [](oxaImplant& planned) {
        setIntAttribute(&planned, oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
        planned.setLengthSleeve(4);
      });
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  int told = 0;
  for (const auto& prompt : prompts.shown)
    told += prompt.text.contains("required value 5 of Straumann");
  EXPECT_EQ(told, 1) << prompts.text();
  // The sleeve support ends at the top of the sleeve, 6 + 5 mm above the implant's shoulder; with
  // the implant's own 4 mm it would end a millimetre lower, below the wires.
  double bounds[6];
  doc.objects().getStentSurface()->getMesh()->GetBounds(bounds);
  EXPECT_NEAR(bounds[5], -12 + 6 + 5, 0.05);
  ASSERT_TRUE(session.isVersionLocked());
  EXPECT_THAT(workflow().changesSinceComputation(), testing::IsEmpty());

  // The export has nothing to set in the locked version and nothing to ask.
  const QString path = QString::fromStdString(folder / "template.stl");
  prompts.shown.clear();
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(prompts.text(), "");
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  EXPECT_TRUE(session.isVersionLocked());
}

// A kit chosen after the template was computed may require another sleeve length: the export sets
// it and names the template as computed before the change. Neither the template file nor the
// planning's files may carry it unasked.
TEST_F(TemplateStep, ATemplateComputedWithAnotherSleeveLengthThanTheKitsIsNamedAtTheExport) {
  test::ScratchFolder folder;
  const std::shared_ptr<oxaImplant> implant = computeTemplateOverAnImplantAt46(
      folder, [](oxaImplant& planned) { planned.setLengthSleeve(4); });
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  setIntAttribute(implant.get(), oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");

  const QString path = QString::fromStdString(folder / "template.stl");
  prompts.shown.clear();
  prompts.files = {{path}};
  prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("required value 5 of Straumann"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 or its sleeve was changed"));
  EXPECT_FALSE(QFileInfo::exists(path));

  prompts.shown.clear();
  prompts.fileRequests.clear();
  prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 or its sleeve was changed"));
  EXPECT_TRUE(prompts.fileRequests.empty()) << "no folder is asked for";
}

// The way the locked version leaves open: a new version carries the template along with the
// implants.
TEST_F(TemplateStep, InANewVersionTheCarriedTemplateIsNamedAfterAnImplantIsTurned) {
  test::ScratchFolder folder;
  computeTemplateOverAnImplantAt46(folder);
  ASSERT_TRUE(session.isVersionLocked());
  const int computedIn = session.getActiveVersionIndex();

  doc.storage().dialogs().askVersionComment = [](const QString&) { return QString("after"); };
  doc.storage().versions().saveAsNewVersion();
  ASSERT_NE(session.getActiveVersionIndex(), computedIn);
  ASSERT_FALSE(session.isVersionLocked());
  ASSERT_NE(doc.objects().getStentSurface(), nullptr);
  EXPECT_THAT(workflow().changesSinceComputation(), testing::IsEmpty());

  oxaImplant* carried = session.model().objectsOf<oxaImplant>(Scope::CurrentVersion).front();
  setObjectUserDataXform(
      &carried->mesh,
      carried->getPlacement() * ON_Xform::Rotation(5 * std::numbers::pi / 180, {1, 0, 0}));
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  prompts.files = {{QString::fromStdString(folder / "turned.stl")}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant at 46 was turned by 5.0°."));
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("moved")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder / "turned.stl")));
}

TEST_F(TemplateStep, AtTheEndOfTheMucosalSupportsTheNextIsANewOneIfWanted) {
  addScan();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentMucosaSupport, kCommandOn);
  for (const int fdi : {44, 45, 46}) ASSERT_EQ(click(fdi, 1, -7), PickOutcome::Added);
  const int supports = stent().countElementsOfType(MucosaSupport);
  ASSERT_EQ(supports, 1);
  const QByteArray design = stent().writeDesignText();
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
  EXPECT_EQ(countDesignPoints(stent().findElementNode(MucosaSupport, 0)), 3);
}

TEST_F(TemplateStep, TheDesignedVolumeBecomesTheModelAndTheOldScanStaysWhereItLay) {
  addScan();
  oxaPolyData* model = doc.objects().getModel();
  const ON_Xform placement = ON_Xform::Translation({1, 2, 3});
  setObjectUserDataXform(model, placement);
  const int scanPolygons = scan.getNumberOfPolygons();
  const CFlatMesh design = test::meshOf(phantom::makeScan({.triangles = 2000}));
  doc.objects().addPolyData(meshToPolyData(&design), "DesignVolume-1");

  EXPECT_FALSE(exchangeModelAndDesign(doc));  // as its callers expect
  EXPECT_EQ(model->getMesh()->GetNumberOfPolys(), design.getNumberOfPolygons());
  EXPECT_TRUE(getObjectUserDataXform(model) == ON_Xform::Identity());
  const oxaPolyData* original = session.findObjectByName("original Model");
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->getMesh()->GetNumberOfPolys(), scanPolygons);
  EXPECT_TRUE(getObjectUserDataXform(original) == placement);

  doc.objects().addPolyData(meshToPolyData(&scan), "DesignVolume-2");
  prompts.shown.clear();
  exchangeModelAndDesign(doc);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("More than one DesignVolume- surface found"));
  EXPECT_EQ(model->getMesh()->GetNumberOfPolys(), design.getNumberOfPolygons());
}

TEST_F(TemplateStep, WithoutABoneSurfaceTheModelStaysAsItIs) {
  addScan();
  EXPECT_FALSE(exchangeModelAndBoneIso(doc));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("There is no iso-surface"));
  EXPECT_EQ(doc.objects().getModel()->getMesh()->GetNumberOfPolys(), scan.getNumberOfPolygons());
}

TEST_F(TemplateStep, TheModelTrimmedWithTheReductionSurfaceKeepsWhatLiesBelowIt) {
  EXPECT_FALSE(trimModelWithReductionSurface(doc));
  addScan();
  // 150 mm square at z = -4, facing up: what lies below it is inside.
  CFlatMesh sheet = test::gridMesh(30);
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
  ASSERT_NE(stent().getCurrentElement(), nullptr);
  EXPECT_TRUE(stent().getCurrentPoints().empty());

  undo.undo();
  EXPECT_EQ(stent().writeDesignText(), twoPoints);
  undo.undo();
  EXPECT_EQ(stent().writeDesignText(), whole);
  EXPECT_EQ(stent().currentKind, LingualWire);
}

// The design goes with its stored text, so that neither saving nor the next use brings it back,
// and undo gives the same design back with its text.
TEST_F(TemplateStep, DeletingTheDesignTakesItsStoredTextAlongAndUndoBringsBothBack) {
  addScan();
  designWires();
  workflow().storeDesign();
  oxaStent* designed = workflow().findStent();
  const QByteArray design = designed->writeDesignText();
  const auto storedText = [this] {
    QString text;
    return getStringAttribute(session.model().getCurrentVersionLayer(), text, "Stent")
               ? std::optional(text)
               : std::nullopt;
  };
  const std::optional<QString> stored = storedText();
  ASSERT_TRUE(stored);
  stepBar.active = StentDesign;
  QUndoStack& undo = doc.workflow().getUndoStack();

  // Without the design's widget on, the delete key takes the design.
  ASSERT_FALSE(workflow().isStentWidgetOn());
  doc.executeCommand(DeleteActiveObject);
  const auto deletedAsExpected = [&] {
    oxaStent* standIn = workflow().findStent();
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, designed);
    EXPECT_EQ(countDesignPoints(standIn->findElementNode(BuccalWire, 0)), 0);
    workflow().storeDesign();
    EXPECT_EQ(storedText(), std::nullopt);
    EXPECT_EQ(workflow().getStent(true), standIn);
  };
  deletedAsExpected();

  undo.undo();
  EXPECT_EQ(workflow().findStent(), designed);
  EXPECT_EQ(designed->writeDesignText(), design);
  EXPECT_EQ(storedText(), stored);
  EXPECT_EQ(session.model().objectsOf<oxaStent>(Scope::CurrentVersion).size(), 1u);

  // Before the design has begun, the delete button asks first.
  ASSERT_EQ(designed->currentKind, NoProcess);
  prompts.answers = {QMessageBox::No, QMessageBox::Yes};
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_EQ(workflow().findStent(), designed);
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_EQ(prompts.text(),
            "Would you like to delete the template design?\n"
            "Would you like to delete the template design?");
  deletedAsExpected();
}

// The point picking's undo step of a moved pick moves the design's point, and undo moves it back.
TEST_F(TemplateStep, AMovedPickMovesTheDesignsPointAndUndoMovesItBack) {
  addScan();
  designWires();
  const auto firstWirePoint = [this]() -> const DesignPoint& {
    for (const StentElement& element : stent().elements())
      if (element.type.startsWith("BuccalWire") && !element.points.empty())
        return element.points.front();
    throw std::runtime_error("no buccal wire");
  };
  oxaPolyData* model = doc.objects().getModel();
  const DesignPoint from = firstWirePoint();
  ASSERT_EQ(from.object, model->ModelObjectId());
  const CPointOnMesh::Vec at{from.worldPosition[0], from.worldPosition[1], from.worldPosition[2]};
  const CPointOnMesh::Vec normal{from.worldNormal[0], from.worldNormal[1], from.worldNormal[2]};
  const CPointOnMesh::Vec moved{at[0] + 0.5, at[1], at[2] - 0.25};
  ASSERT_TRUE(doc.pointPicking().moveMeshMarker(CPointOnMesh(&at, &normal, nullptr, model),
                                                CPointOnMesh(&moved, &normal, nullptr, model),
                                                BuccalWire, false));
  EXPECT_THAT(firstWirePoint().worldPosition, test::IsNear(Point3d(moved.data()), 1e-9));
  doc.workflow().getUndoStack().undo();
  EXPECT_THAT(firstWirePoint().worldPosition, test::IsNear(from.worldPosition, 1e-9));
}

TEST_F(TemplateStep, ASleeveSupportWithoutPointsComesBackWholeFromTheStoredDesign) {
  designSleeveSupportAt46();
  doc.runGuiCommand(StentSleeveSupportBuccalCutOut);
  doc.runGuiCommand(StentSleeveSupportTopThicknessNext);
  const QByteArray design = stent().writeDesignText();
  const GuideSnapshot before = takeGuideSnapshot(stent(), {});
  ASSERT_EQ(before.implants.size(), 1U);

  // The re-read leaves the support out of the element list, but not out of the design.
  oxaStent reread;
  reread.setHost(stent().host());
  ASSERT_TRUE(reread.readDesignText(design));
  ASSERT_TRUE(reread.parseDesign());
  EXPECT_EQ(reread.writeDesignText(), design);
  const GuideSnapshot after = takeGuideSnapshot(reread, {});
  ASSERT_EQ(after.implants.size(), 1U);
  EXPECT_EQ(after.implants[0].options.flags, before.implants[0].options.flags);
  EXPECT_EQ(after.implants[0].options.topThickness, before.implants[0].options.topThickness);
}

TEST_F(TemplateStep, TheSampleBrickIsInsertedFromTheResources) {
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
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  checkAndFitBrick(doc);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Fit of brick failed"));
}

}  // namespace
