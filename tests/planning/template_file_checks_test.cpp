#include <gmock/gmock.h>

#include <vtkSTLWriter.h>
#include <vtkSphereSource.h>

#include <numbers>

#include "casefile/texts/user_strings.h"
#include "export/stl/template_files.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "planning/export/planning_batch.h"
#include "storage/case_environment.h"
#include "tests/planning/export_fixtures.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

class TemplateFileChecks : public TemplateExport {
 protected:
  /// Two balls through each other stand for a template: no solid that a printer can take.
  void takeCrossingBallsForTheTemplate() {
    model.findObjectsByName(QStringLiteral("Stent"))
        .front()
        ->setPolyData(crossingBallsUnder(kStentPlacement, seat));
  }
  void takeCrossingBallsForTheGuide() {
    model.findObjectsByName(QStringLiteral("RGuideLJ"))
        .front()
        ->setPolyData(crossingBallsUnder(kGuidePlacement, guideSeat));
  }

  /// The ball with needles 0.3 µm wide on a few of its sides, which its file keeps where no change
  /// may take them out; the case is saved so.
  void takeFineFacetsForTheTemplate(bool withoutScan) {
    if (withoutScan)
      model.removeObject(model.findObjectsByName(QStringLiteral("CommonLJ")).front());
    const std::unique_ptr<CFlatMesh> ball =
        polyDataToFlatMesh(ballStoredUnder(kStentPlacement, seat));
    ball->mergeIdenticalVertices();
    for (const int polygon : {10, 200, 400}) test::splitSide(*ball, polygon, 3e-4);
    model.findObjectsByName(QStringLiteral("Stent"))
        .front()
        ->setPolyData(meshToPolyData(ball.get()));
    session.SetModifiedFlag(true);
    ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  }
};

// A template whose file would keep fine facets is refused as the computation refuses it: nothing
// is written or locked, and the user is told where they are and what change of the design gives
// other facets there, not to calculate the same design again.
TEST_F(TemplateFileChecks, FineFacetsThatTheTemplateFileWouldKeepRefuseTheExports) {
  takeFineFacetsForTheTemplate(true);
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_THAT(prompts.text(),
              HasSubstr("The template file would keep 6 facet(s) finer than 1 µm or 0.1°"));
  EXPECT_THAT(prompts.text(), HasSubstr("Nothing was written. The fault is the program's, not "
                                        "the design's, and the same design gives the same file"));
  // Six places, three of them named: the change is asked for near those.
  EXPECT_THAT(prompts.text(), HasSubstr("moving an element near those places by 0.1 mm"));
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("calculate the template again")));
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(version().m_locked);
  EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
}

// With nobody to ask, the batch exports answer why they wrote nothing.
TEST_F(TemplateFileChecks, TheBatchExportsRefuseATemplateFileThatWouldKeepFineFacets) {
  takeFineFacetsForTheTemplate(true);
  ScriptedPrompts quiet;
  const QString caseFolder = qPath(folder / "4711");
  QString error;
  QString warning;
  oxaDocument batch;
  EXPECT_TRUE(
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning).isEmpty());
  EXPECT_THAT(error.toStdString(),
              HasSubstr("The template file would keep 6 facet(s) finer than 1 µm or 0.1°"));
  for (const char* format : {"stl", "3dm"}) {
    SCOPED_TRACE(format);
    error.clear();
    EXPECT_FALSE(
        exportPlanningBatch(caseFolder, {}, format, CaseEnvironment{quiet}, error).exists());
    EXPECT_THAT(error.toStdString(),
                HasSubstr("The template file would keep 6 facet(s) finer than 1 µm or 0.1°"));
  }
  EXPECT_TRUE(quiet.shown.empty());
}

// Nothing is written or locked, and the user is told why.
TEST_F(TemplateFileChecks, ATemplateOfCrossingFacetsIsRefusedAndLocksNothing) {
  takeCrossingBallsForTheTemplate();
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_THAT(prompts.text(), HasSubstr("The template is no closed solid in the coordinates "
                                        "of its file"));
  EXPECT_THAT(prompts.text(), HasSubstr("pair(s) of facets that cross each other"));
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(qPath(folder / "out-rguide.stl")));
  EXPECT_FALSE(version().m_locked);
  EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
}

// A template read from a file is no design of the program's: where it is no solid, the export and
// the batches refuse it for the mesh of its file, and say nothing of changing a design.
TEST_F(TemplateFileChecks, AnImportedTemplateThatIsNoSolidIsRefusedAsItsFilesFault) {
  const QString file = qPath(folder / "imported.stl");
  auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  writer->SetInputData(crossingBallsUnder(ON_Xform::Identity(), seat));
  writer->SetFileName(file.toUtf8().constData());
  ASSERT_EQ(writer->Write(), 1);
  // The case's template goes first, then the file's comes in.
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(StentImport, kCommandOn);
  prompts.files = {{file}};
  doc.runGuiCommand(StentImport, kCommandOn);
  const oxaPolyData* stent = doc.objects().getStentSurface();
  ASSERT_NE(stent, nullptr) << prompts.text();
  ASSERT_TRUE(attributeText(stent, kComputedFromKey).isEmpty());
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));

  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  prompts.shown.clear();
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_FALSE(QFileInfo::exists(path));
  ScriptedPrompts quiet;
  const QString caseFolder = qPath(folder / "4711");
  QString error;
  std::vector<std::string> said = {prompts.text()};
  oxaDocument batch;
  EXPECT_TRUE(exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error).isEmpty());
  said.push_back(error.toStdString());
  for (const char* format : {"stl", "3dm"}) {
    error.clear();
    EXPECT_FALSE(
        exportPlanningBatch(caseFolder, {}, format, CaseEnvironment{quiet}, error).exists());
    said.push_back(error.toStdString());
  }
  for (const std::string& text : said) {
    SCOPED_TRACE(text);
    EXPECT_THAT(text, HasSubstr("pair(s) of facets that cross each other"));
    EXPECT_THAT(text, HasSubstr("The template was read from a file, not computed here: the fault "
                                "is in the mesh of that file"));
    EXPECT_THAT(text, testing::Not(HasSubstr("program's")));
  }
}

// A sound template from a file comes in without a word, and its export writes it.
TEST_F(TemplateFileChecks, AnImportedTemplateThatIsASolidComesInWithoutAWord) {
  const QString file = qPath(folder / "imported.stl");
  auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  // As large as a template, which the import takes for a jaw's.
  auto ball = vtkSmartPointer<vtkSphereSource>::New();
  ball->SetCenter(seat);
  ball->SetRadius(10);
  ball->SetThetaResolution(48);
  ball->SetPhiResolution(32);
  ball->Update();
  writer->SetInputData(ball->GetOutput());
  writer->SetFileName(file.toUtf8().constData());
  ASSERT_EQ(writer->Write(), 1);
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(StentImport, kCommandOn);
  prompts.files = {{file}};
  prompts.shown.clear();
  doc.runGuiCommand(StentImport, kCommandOn);
  ASSERT_NE(doc.objects().getStentSurface(), nullptr) << prompts.text();
  EXPECT_EQ(prompts.text(), "");
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_TRUE(QFileInfo::exists(path)) << prompts.text();
}

// The guide is printed with the template: where the guide is no solid in its file, the export
// fails and leaves neither file on disk, and the version open.
TEST_F(TemplateFileChecks, AGuideThatIsNoSolidLeavesNoTemplateFileBehind) {
  takeCrossingBallsForTheGuide();
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_THAT(prompts.text(), HasSubstr("The reduction guide is no closed solid in the coordinates "
                                        "of its file"));
  EXPECT_THAT(prompts.text(), HasSubstr("Nothing was written"));
  // Told why: no open file is to blame.
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(qPath(folder / "out-rguide.stl")));
  EXPECT_FALSE(version().m_locked);
  EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
}

// The planning's files hold the guide as its own file holds it: where it is no solid there, no
// file of the planning is written, and the words say that none was.
TEST_F(TemplateFileChecks, AGuideThatIsNoSolidStopsThePlanningAndNoFileIsWritten) {
  takeCrossingBallsForTheGuide();
  prompts.files = {{qPath(folder.path())}};
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
  EXPECT_TRUE(QDir(qPath(folder.path())).entryList({"Export-4711-*"}, QDir::Dirs).isEmpty());
  const QString path = qPath(folder / "planning.stl");
  ON_Xform frame;
  QString error;
  EXPECT_FALSE(doc.exports().writePlanningStl(path, "4711", true, false, frame, error));
  EXPECT_FALSE(QFileInfo::exists(path));
  for (const std::string& said : {prompts.text(), error.toStdString()}) {
    EXPECT_THAT(said, HasSubstr("The reduction guide is no closed solid"));
    EXPECT_THAT(said, HasSubstr("Nothing was written"));
    EXPECT_THAT(said, testing::Not(HasSubstr("It was not written")));
  }
}

// The planning's own file of the template is held to the same: a sound one is written as one
// solid, two balls through each other stop the planning's files with the reason.
TEST_F(TemplateFileChecks, ThePlanningsTemplateFileIsOneSolidOrNoneIsWritten) {
  const QString path = qPath(folder / "planning.stl");
  ON_Xform frame;
  QString error;
  ASSERT_TRUE(doc.exports().writePlanningStl(path, "4711", true, false, frame, error))
      << error.toStdString();
  const QString component = componentFolder(path) + "/StentLJ-4711.stl";
  ASSERT_TRUE(QFileInfo::exists(component)) << component.toStdString();
  CFlatMesh read;
  ASSERT_TRUE(read.readStl(component.toStdString(), true));
  EXPECT_TRUE(Mesh::findSolidFaults(read).isClosedSolid());

  takeCrossingBallsForTheTemplate();
  const QString second = qPath(folder / "second.stl");
  EXPECT_FALSE(doc.exports().writePlanningStl(second, "4711", true, false, frame, error));
  EXPECT_THAT(error.toStdString(), HasSubstr("pair(s) of facets that cross each other"));
  EXPECT_FALSE(QFileInfo::exists(second));
}

// The reduction guide is printed too: a disc with a blade 50 nm thick at its root, sound where it
// lies, whose blade's sheets would cross where the scan's own coordinates put it, 500 mm away and
// turned. Its component of the planning is closed solids there.
TEST_F(TemplateFileChecks, ThePlanningsGuideFileIsASolidWhereTheScanLiesFar) {
  CFlatMesh blade = test::revolvedMesh(
      {{0, 0}, {1, 0}, {1, 0.5}, {1.005, 0.500025}, {1, 0.50005}, {1, 1}, {0, 1}}, 96);
  blade.mergeIdenticalVertices();
  const ON_Xform far = ON_Xform::Translation({500, -300, -400}) *
                       ON_Xform::Rotation(-61 * std::numbers::pi / 180, {3, -1, 2}, {0, 0, 0});
  place(model.findObjectsByName(QStringLiteral("RGuide")).front(), meshToPolyData(&blade),
        kModelPlacement * far);
  const QString path = qPath(folder / "planning.stl");
  ON_Xform frame;
  QString error;
  ASSERT_TRUE(doc.exports().writePlanningStl(path, "4711", true, false, frame, error))
      << error.toStdString();
  const QString component = componentFolder(path) + "/RGuideLJ-4711.stl";
  CFlatMesh read;
  ASSERT_TRUE(read.readStl(component.toStdString(), true)) << component.toStdString();
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(read);
  EXPECT_TRUE(faults.isClosedSolid()) << faults.intersectingPairs << " crossing pairs";
}

}  // namespace
