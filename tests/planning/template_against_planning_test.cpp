#include <gmock/gmock.h>

#include <vtkPolyData.h>
#include <QFileInfo>
#include <numbers>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/export/planning_batch.h"
#include "planning/objects/import_placement.h"
#include "planning/objects/model_exchange.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "storage/case_environment.h"
#include "support/dental/surgical_kits.h"
#include "tests/planning/template_step.h"
#include "tests/support/scripted_prompts.h"

namespace {

using enum oxaGuiCommand;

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

// A wire point picked on a sleeve support follows its implant. The implant moved, the template is
// named as made before the move, and the design, which only followed it, not as changed.
TEST_F(TemplateStep, AWirePointThatFollowsItsMovedImplantIsNoChangeOfTheDesign) {
  test::ScratchFolder folder;
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({18, 2, -12}));
  createCaseWithScan(folder, [&] { session.model().addObject(implant); });
  designWires({47, 46, 45, 44, 43, 42, 32, 33, 34});
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  const SleeveSizes sleeve = implant->getSleeveSizes();
  const ON_3dPoint onSupport =
      implant->getPlacement() *
      ON_3dPoint(0, -sleeve.outerRadius(), sleeve.distance + sleeve.length);
  EXPECT_EQ(workflow().placePick(
                makeDesignPoint(implant.get(), {onSupport.x, onSupport.y, onSupport.z}, {0, -1, 0}),
                false),
            PickOutcome::Added);
  doc.runGuiCommand(StentBuccalWire, kCommandOff);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  waitForComputation();
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_THAT(workflow().changesSinceComputation(), testing::IsEmpty());

  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  setObjectUserDataXform(&implant->mesh,
                         ON_Xform::Translation({0, 2, 0}) * implant->getPlacement());
  EXPECT_THAT(workflow().changesSinceComputation(),
              testing::ElementsAre("The implant at 46 was moved by 2.00 mm."));
  // The same point moved by hand on its support is a change of the design.
  std::vector<DesignPoint> points;
  tinyxml2::XMLElement* wire = stent().findElementNode(BuccalWire, 0);
  ASSERT_TRUE(stent().readPoints(wire, points));
  const auto carried = std::ranges::find(points, implant->ModelObjectId(), &DesignPoint::object);
  ASSERT_NE(carried, points.end());
  carried->objectPosition[2] -= 1;
  ASSERT_TRUE(writeDesignPoints(wire, points));
  EXPECT_THAT(workflow().changesSinceComputation(),
              testing::ElementsAre("The implant at 46 was moved by 2.00 mm.",
                                   "The template's design elements, working direction, label or "
                                   "reduction surface were changed."));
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

// Where nobody can be asked, what the export in the window asks about is refused, with why and
// what to do, and nothing is written; a template that fits is written unasked. The planning's files
// hold the template too.
TEST_F(TemplateStep, TheBatchExportsRefuseWhatTheWindowWouldAskAbout) {
  test::ScratchFolder folder;
  const std::shared_ptr<oxaImplant> implant = computeTemplateOverAnImplantAt46(folder);
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  const QString caseFolder = QFileInfo(session.getFilePath()).absolutePath();
  ScriptedPrompts quiet;
  const CaseEnvironment environment{quiet};
  QString error;
  const QFileInfoList fitting = exportStentBatch(caseFolder, environment, error);
  ASSERT_EQ(fitting.size(), 1) << error.toStdString();
  ASSERT_TRUE(QFile::remove(fitting[0].filePath()));

  const auto changeAndSave = [&](const std::function<void()>& change) {
    doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
    change();
    session.SetModifiedFlag(true);
    ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  };
  const auto refusedFor = [&](const char* why) {
    EXPECT_TRUE(exportStentBatch(caseFolder, environment, error).isEmpty());
    EXPECT_THAT(error.toStdString(), testing::HasSubstr(why));
    EXPECT_THAT(error.toStdString(), testing::HasSubstr("Nothing was written"));
    EXPECT_TRUE(
        exportPlanningBatch(caseFolder, {}, "3dm", environment, error).filePath().isEmpty());
    EXPECT_THAT(error.toStdString(), testing::HasSubstr(why));
    EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl", "*.3dm"}, QDir::Files).isEmpty());
  };
  changeAndSave([&] {
    setObjectUserDataXform(&implant->mesh,
                           ON_Xform::Translation({0, 2, 0}) * implant->getPlacement());
  });
  refusedFor("The implant at 46 was moved by 2.00 mm.");
  EXPECT_THAT(error.toStdString(), testing::HasSubstr("Calculate the template again"));

  changeAndSave([&] { session.model().removeObject(implant.get()); });
  refusedFor("This version has no implants");
  EXPECT_TRUE(quiet.shown.empty()) << quiet.text();
}

}  // namespace
