#include <gmock/gmock.h>

#include <numbers>

#include "planning/account_settings.h"
#include "planning/commands/command_router.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/scan_fit.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_files.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

TEST_F(ScanFit, TheModelStepHasItsCommandsAndImportsWithTheShellConnected) {
  for (const oxaGuiCommand id : {PRCommon, PRCommonImport, PRCommonAlign, PRCommonFitDoFit, PRWaxup,
                                 PRWaxupImport, PRWaxupAlign, PRWaxupFitDoFit})
    EXPECT_TRUE(doc.commands().has(id)) << static_cast<int>(id);

  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  const auto shell = std::make_shared<FakeShell>();
  doc.account().shell = shell;

  shell->inSession = true;
  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_THAT(prompts.text(), HasSubstr("bound to a remote session"));
  EXPECT_FALSE(doc.objects().getModel());

  shell->inSession = false;
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_TRUE(doc.objects().getModel());
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRWaxupImport, 2);
  EXPECT_TRUE(doc.objects().getWaxup());
}

TEST_F(ScanFit, AnImportedModelFacesTheOtherJawAndAWaxupOfTheSameScanLiesOnIt) {
  // The scan as a scanner might give it, upside down: turned half about x.
  phantom::Scan turned = phantom::makeScan({.triangles = 20'000});
  for (auto& vertex : turned.vertices) vertex = {vertex[0], -vertex[1], -vertex[2]};
  const ON_Xform halfTurn = ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0});
  test::ScratchFolder folder;
  phantom::writeStl(turned, folder / "scan.stl");
  const QString file = QString::fromStdString((folder / "scan.stl").string());
  session.setCurrentJaw(kLowerJaw);
  prompts.files.push_back({file});
  doc.executeCommand(PRCommonImport, 2);
  oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(doc.templateWorkflow().getStent()->getModelId(), model->ModelObjectId());

  // The phantom's teeth point along +z of the CT, the turned scan's along -z of the scanner.
  const ON_Xform placement = getObjectUserDataXform(model);
  const ON_3dVector scannerUp = halfTurn * (truth.Inverse() * ON_3dVector(0, 0, 1));
  ASSERT_LT(scannerUp.z, -0.9);
  const ON_3dVector placedUp = placement * scannerUp;
  EXPECT_GT(placedUp.z / placedUp.Length(), std::cos(25 * std::numbers::pi / 180));

  prompts.files.push_back({file});
  doc.executeCommand(PRWaxupImport, 2);
  ASSERT_TRUE(doc.objects().getWaxup());
  EXPECT_EQ(getObjectUserDataXform(doc.objects().getWaxup()), placement);

  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  EXPECT_FALSE(doc.objects().getModel());
  EXPECT_TRUE(doc.templateWorkflow().getStent()->getModelId().isNil());
}

// The import places a scan by its cusps in the middle of the CT, which matches it to nothing:
// the steps of both scans and the plan say so, and the step is not taken for approved unasked,
// until the scan is placed otherwise. A scan that came without that word, as in a case saved
// before, is taken as placed by the user.
TEST_F(ScanFit, AScanWhereItsImportPutItIsNamedUntilItIsPlacedOtherwise) {
  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  const QString file = QString::fromStdString((folder / "scan.stl").string());
  const auto warningsOf = [&](oxaGuiCommand step) {
    QStringList warnings;
    doc.workflow().rulesOf(step).warnings(warnings);
    return warnings.join('\n').toStdString();
  };
  prompts.files.push_back({file});
  doc.executeCommand(PRCommonImport, 2);
  oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model);
  EXPECT_THAT(warningsOf(PRCommon), HasSubstr("The model scan was never matched to the CT"));
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(confirmUnapprovedSteps(doc, ExportSurgicalPlan));
  EXPECT_THAT(prompts.text(), HasSubstr("The model scan was never matched to the CT"));
  prompts.shown.clear();
  prompts.answers.push_back(QMessageBox::No);
  EXPECT_FALSE(askStepApproval(doc, PRCommon, false, true));
  EXPECT_THAT(prompts.text(), HasSubstr("never matched"));
  // A wax-up of the same scan lies on the model, and is as far off.
  prompts.files.push_back({file});
  doc.executeCommand(PRWaxupImport, 2);
  ASSERT_TRUE(doc.objects().getWaxup());
  EXPECT_THAT(warningsOf(PRWaxup), HasSubstr("The wax-up scan was never matched to the CT"));

  const ON_Xform imported = getObjectUserDataXform(model);
  doc.objects().setObjectTransform(model, ON_Xform::Translation({0, 0.5, 0}) * imported,
                                   ViewType::Unassigned, true);
  EXPECT_EQ(warningsOf(PRCommon), "");
  prompts.shown.clear();
  EXPECT_TRUE(askStepApproval(doc, PRCommon, false, true));
  prompts.answers.push_back(QMessageBox::No);
  confirmUnapprovedSteps(doc, ExportSurgicalPlan);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("never matched")));
  // Put back where the import put it, as an undo of the matching does.
  doc.objects().setObjectTransform(model, imported, ViewType::Unassigned, true);
  EXPECT_THAT(warningsOf(PRCommon), HasSubstr("never matched"));

  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRCommonImport, 2);
  ASSERT_FALSE(doc.objects().getModel());
  addScan(roughPose());
  EXPECT_EQ(warningsOf(PRCommon), "");
}

TEST_F(ScanFit, TheTemplateScanIsImportedOnceAndDeletedOnRequest) {
  test::ScratchFolder folder;
  phantom::writeStl(phantom::makeScan({.triangles = 5000}), folder / "scan.stl");
  prompts.files.push_back({QString::fromStdString((folder / "scan.stl").string())});
  doc.executeCommand(PRTemplateImport, 2);
  ASSERT_TRUE(doc.objects().getTemplateSurface());
  prompts.answers.push_back(QMessageBox::No);
  doc.executeCommand(PRTemplateImport, 2);
  EXPECT_TRUE(doc.objects().getTemplateSurface());
  prompts.answers.push_back(QMessageBox::Yes);
  doc.executeCommand(PRTemplateImport, 2);
  EXPECT_FALSE(doc.objects().getTemplateSurface());
}

}  // namespace
