#include <gmock/gmock.h>

#include <vtkPolyData.h>
#include <QFileInfo>
#include <numbers>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/printers/printer_services.h"
#include "kernel/boolean/mesh_measures.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/application_services.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/objects/import_placement.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/workflow/workflow.h"
#include "storage/new_case.h"
#include "tests/planning/template_step.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/thread_starts.h"

namespace {

using enum oxaGuiCommand;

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
  prompts.answers.push_back(QMessageBox::Yes);  // exported without implants all the same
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
  prompts.answers.push_back(QMessageBox::Yes);  // exported without implants all the same
  EXPECT_TRUE(doc.exports().exportStentStl(true)) << prompts.text();
  EXPECT_TRUE(QFileInfo::exists(path));
}

// Implants in both jaws, the upper 16 above the lower 46 as it bites: each jaw's design and
// template take that jaw's implants alone. The lower jaw's took every implant of the version: a
// sleeve support for 16 in its design, the bore of 16 through the support of 46 below it, and a
// refusal that named a support of tooth 16 that nothing of the design reached.
TEST_F(GuidesOfTwoJaws, EachJawsTemplateTakesTheImplantsOfItsJawAlone) {
  const test::ScratchFolder folder;
  const auto lower = std::make_shared<oxaImplant>(4, 6);
  setObjectUserDataXform(&lower->mesh, ON_Xform::Translation({18, 2, -12}));
  const auto upper = std::make_shared<oxaImplant>(1, 6);
  setObjectUserDataXform(&upper->mesh,
                         ON_Xform::Translation({18, 2, 14}) *
                             ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0}));
  createCaseWithScan(folder, [&] {
    session.model().addObject(lower);
    session.model().addObject(upper);
  });
  const auto teeth = [&] {
    std::vector<int> numbers;
    for (const auto& implant : takeGuideSnapshot(stent(), {}).implants)
      numbers.push_back(implant.toothNumber);
    return numbers;
  };
  designWires({47, 46, 45, 44, 43, 42, 32, 33, 34});
  EXPECT_NE(stent().findElementNode(SleeveSupport, 45), nullptr);
  EXPECT_EQ(stent().findElementNode(SleeveSupport, 15), nullptr);
  EXPECT_EQ(teeth(), std::vector{46});
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("16")));
  EXPECT_THAT(workflow().sleevesLeftOut(), testing::IsEmpty());

  session.setCurrentJaw(kUpperJaw);
  EXPECT_EQ(teeth(), std::vector{16});
}

// Closed is what the template's file would hold: a template without open edges in the case,
// whose facets cross in the coordinates of the file because the model's own lie 3 km away, is no
// product and does not count as an export of one. The verdict says what the export then does:
// it writes no file, and says so only when it is asked to.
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
  const std::string verdict = prompts.text();
  EXPECT_THAT(verdict, testing::HasSubstr("facets that cross each other"));
  EXPECT_THAT(verdict, testing::HasSubstr("the template export writes no file of it"));
  EXPECT_THAT(verdict, testing::Not(testing::HasSubstr("exported only for inspection")));
  EXPECT_THAT(verdict, testing::Not(testing::HasSubstr("Nothing was written")));
  EXPECT_EQ(attributeText(session.model().getVersionLayer(0), "iStentExportCount"), "");

  const test::ScratchFolder folder;
  const QString path = QString::fromStdString(folder.path()) + "/far.stl";
  prompts.files = {{path}};
  EXPECT_FALSE(doc.exports().exportStentStl(true));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_THAT(prompts.text().substr(verdict.size()), testing::HasSubstr("Nothing was written"));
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

// Where the system can start no thread, the computation fails at once and says why, rather than
// the window waiting for it for ever.
TEST_F(TemplateStep, ACalculationWhoseThreadCannotStartSaysSoAndFreesTheWindow) {
  addScan();
  designWires();
  prompts.answers.push_back(QMessageBox::Yes);  // the step is approved as the version locks
  {
    const test::NoThreadStarts none;
    ASSERT_TRUE(doc.runGuiCommand(StentFinish));
    EXPECT_GT(none.refused(), 0);
  }
  waitForComputation();
  EXPECT_TRUE(window.toolbarsEnabled);
  EXPECT_EQ(stent().currentKind, NoProcess);
  EXPECT_EQ(doc.objects().getStentSurface(), nullptr);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the system has no thread left to give"));
}

// The computation's own thread starts, and the threads that it starts for its parts do not: it
// says why it failed, as where its own cannot start.
TEST_F(TemplateStep, ACalculationWhoseInnerThreadsCannotStartSaysSo) {
  addScan();
  designWires();
  prompts.answers.push_back(QMessageBox::Yes);  // the step is approved as the version locks
  {
    const test::NoThreadStarts none(test::NoThreadStarts::OffThisThread);
    ASSERT_TRUE(doc.runGuiCommand(StentFinish));
    waitForComputation();
    EXPECT_GT(none.refused(), 0);
  }
  EXPECT_TRUE(window.toolbarsEnabled);
  EXPECT_EQ(doc.objects().getStentSurface(), nullptr);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("the system has no thread left to give"));
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("unexpectedly")));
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

}  // namespace
