#include "planning/export/exports.h"

#include <gmock/gmock.h>

#include <vtkAppendPolyData.h>
#include <vtkFeatureEdges.h>
#include <vtkImageInterpolator.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkSTLReader.h>
#include <vtkSTLWriter.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <regex>
#include <set>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/component_stl.h"
#include "export/stl/printer_export.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/planning_batch.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/import_placement.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "storage/case_environment.h"
#include "storage/new_case.h"
#include "tests/casefile/samples.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tests/support/python.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"
#include "volume/volume_data.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

struct Window : IWindowShell {
  QWidget* widget() const override { return nullptr; }
};

vtkSmartPointer<vtkPolyData> readStl(const QString& path) {
  auto reader = vtkSmartPointer<vtkSTLReader>::New();
  reader->SetFileName(path.toUtf8().constData());
  reader->Update();
  return reader->GetOutput();
}

// Placements that do not commute, as a scan and a template turned about different axes have.
const ON_Xform kModelPlacement =
    ON_Xform::Translation({6, -14, -8}) * ON_Xform::Rotation(0.4, {0.3, -0.2, 1}, {0, 0, 0});
const ON_Xform kStentPlacement =
    ON_Xform::Translation({-3, 2, 11}) * ON_Xform::Rotation(-0.7, {1, 0.5, 0}, {0, 0, 0});
const ON_Xform kGuidePlacement = ON_Xform::Rotation(1.1, {0, 1, 0}, {2, 0, 0});

// A closed ball of our own stands for the computed template: it is built where it seats on the scan
// (in the scan's own coordinates) and stored in its own, as the case keeps a placed template.
vtkSmartPointer<vtkPolyData> ballStoredUnder(const ON_Xform& placement, const double centre[3]) {
  auto ball = vtkSmartPointer<vtkSphereSource>::New();
  ball->SetCenter(centre[0], centre[1], centre[2]);
  ball->SetRadius(2.5);
  ball->SetThetaResolution(24);
  ball->SetPhiResolution(16);
  // own = P^-1 * model: the ball in the case is P * own = model * ball.
  const ON_Xform own = placement.Inverse() * kModelPlacement;
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->SetMatrix(own.data());
  filter->SetInputConnection(ball->GetOutputPort());
  filter->SetTransform(transform);
  filter->Update();
  return filter->GetOutput();
}

// Two balls through each other, stored as `ballStoredUnder` stores one: no solid in any
// coordinates.
vtkSmartPointer<vtkPolyData> crossingBallsUnder(const ON_Xform& placement, const double centre[3]) {
  auto both = vtkSmartPointer<vtkAppendPolyData>::New();
  both->AddInputData(ballStoredUnder(placement, centre));
  const double beside[3] = {centre[0] + 1, centre[1], centre[2]};
  both->AddInputData(ballStoredUnder(placement, beside));
  both->Update();
  return both->GetOutput();
}

std::array<double, 3> centreOf(vtkPolyData* mesh) {
  double bounds[6];
  mesh->GetBounds(bounds);
  return {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
}

double distance(const std::array<double, 3>& a, const double* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/// Case 4711 of the lower jaw, saved: a volume, the model scan, the template and the guide.
class TemplateExport : public testing::Test {
 protected:
  TemplateExport() {
    shell->store = qPath(folder.path());
    test::makeCasesThrough(doc, shell);
    doc.account().settings.cf602Flag = true;
    doc.surroundings().window = &window;
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({20, 20, 20}, 100, {0, 0, 0});
    model.addObject(volume);

    const CFlatMesh scanMesh = meshOf(phantom::makeScan({.triangles = 4000}));
    scan = meshToPolyData(&scanMesh);
    writeOriginal();
    scan->GetPoint(0, seat);
    scan->GetPoint(scan->GetNumberOfPoints() / 2, guideSeat);
    place(addMesh(model, "CommonLJ"), scan, kModelPlacement);
    place(addMesh(model, "StentLJ"), ballStoredUnder(kStentPlacement, seat), kStentPlacement);
    place(addMesh(model, "RGuideLJ"), ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
    session.SetModifiedFlag(true);
    doc.executeCommand(CreateCase);
    EXPECT_TRUE(doc.storage().hasCaseId());
    EXPECT_EQ(session.getCaseID(), "4711");
  }

  static void place(oxaPolyData* object, vtkPolyData* mesh, const ON_Xform& placement) {
    object->setPolyData(mesh);
    setObjectUserDataXform(object, placement);
  }

  void writeOriginal() {
    auto writer = vtkSmartPointer<vtkSTLWriter>::New();
    writer->SetInputData(scan);
    writer->SetFileName(original.toUtf8().constData());
    writer->Write();
  }

  const ON_Layer& version() { return *model.getCurrentVersionLayer(); }

  ScratchFolder folder;
  const QString original = qPath(folder / "scan-original.stl");
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  ScriptedPrompts prompts;
  Window window;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  vtkSmartPointer<vtkPolyData> scan;
  double seat[3] = {};
  double guideSeat[3] = {};
};

TEST_F(TemplateExport, TemplateAndGuideSeatOnTheScansOriginalFile) {
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(prompts.text(), "");

  // Where the scan's own file has the vertices that the balls were built around.
  const auto scanFile = readStl(original);
  double fileSeat[3], fileGuideSeat[3];
  scanFile->GetPoint(scanFile->FindPoint(seat), fileSeat);
  scanFile->GetPoint(scanFile->FindPoint(guideSeat), fileGuideSeat);
  EXPECT_LT(distance(centreOf(readStl(path)), fileSeat), 1e-3);
  EXPECT_LT(distance(centreOf(readStl(qPath(folder / "out-rguide.stl"))), fileGuideSeat), 1e-3);

  // The order of the two placements matters here: the other order lands elsewhere.
  const ON_3dPoint otherOrder =
      kStentPlacement * kModelPlacement.Inverse() *
      (kStentPlacement.Inverse() * kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]));
  EXPECT_GT(distance({otherOrder.x, otherOrder.y, otherOrder.z}, fileSeat), 1.0);

  const std::string report = runCommand("admesh '" + path.toStdString() + "'").output;
  EXPECT_TRUE(std::regex_search(report, std::regex(R"(Number of parts\s*:\s*1\b)"))) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex(R"(1 disconnected edge\s*:\s*0\b)"))) << report;

  EXPECT_EQ(attributeText(&version(), "export"), "true");
  EXPECT_FALSE(attributeText(&version(), "stentExportDate").isEmpty());
  EXPECT_TRUE(version().m_locked);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iStentExportCount"), "1");
  EXPECT_FALSE(session.isModified());
}

TEST_F(TemplateExport, ATargetThatCannotBeWrittenFailsAndLocksNothing) {
  std::filesystem::create_directory(folder / "taken.stl");
  for (const QString& target : {QStringLiteral("/proc/4711-Stent.stl"),  // read-only, even for root
                                qPath(folder / "taken.stl"), qPath(folder / "none/4711.stl")}) {
    prompts.files = {{target}};
    prompts.shown.clear();
    doc.runGuiCommand(ExportStent, kCommandOn);
    EXPECT_THAT(prompts.text(), HasSubstr("There was an error exporting the stent."))
        << target.toStdString();
    EXPECT_EQ(doc.exports().exportAttempted(), 1);
    EXPECT_FALSE(version().m_locked) << target.toStdString();
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty());
    EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
    EXPECT_TRUE(attributeText(model.getVersionLayer(0), "iStentExportCount").isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(qPath(folder / "taken-rguide.stl")));
}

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

// The planning's own file of the template is written with the fine facets that it keeps in its
// coordinates, and the user is told where they are.
TEST_F(TemplateFileChecks, FineFacetsThatThePlanningsTemplateFileKeepsAreNamed) {
  takeFineFacetsForTheTemplate(true);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  EXPECT_THAT(prompts.text(),
              HasSubstr("The template file keeps 6 facet(s) finer than 1 µm or 0.1°"));
}

// With nobody to ask, the batch exports name them in what they answer.
TEST_F(TemplateFileChecks, TheBatchExportsNameTheFineFacetsThatTheTemplateFileKeeps) {
  takeFineFacetsForTheTemplate(true);
  ScriptedPrompts quiet;
  const QString caseFolder = qPath(folder / "4711");
  QString error;
  QString warning;
  oxaDocument batch;
  EXPECT_EQ(
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning).size(), 1)
      << error.toStdString();
  EXPECT_THAT(warning.toStdString(),
              HasSubstr("The template file keeps 6 facet(s) finer than 1 µm or 0.1°"));
  for (const char* format : {"stl", "3dm"}) {
    SCOPED_TRACE(format);
    warning.clear();
    EXPECT_TRUE(exportPlanningBatch(caseFolder, {}, format, CaseEnvironment{quiet}, error, &warning)
                    .exists())
        << error.toStdString();
    EXPECT_THAT(warning.toStdString(),
                HasSubstr("The template file keeps 6 facet(s) finer than 1 µm or 0.1°"));
  }
  EXPECT_TRUE(quiet.shown.empty());
}

// Nothing is written or locked, and the user is told why.
TEST_F(TemplateFileChecks, ATemplateOfCrossingFacetsIsRefusedAndLocksNothing) {
  takeCrossingBallsForTheTemplate();
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_THAT(prompts.text(), HasSubstr("The template is not one closed solid in the coordinates "
                                        "of the file"));
  EXPECT_THAT(prompts.text(), HasSubstr("pair(s) of facets that cross each other"));
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(QFileInfo::exists(qPath(folder / "out-rguide.stl")));
  EXPECT_FALSE(version().m_locked);
  EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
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

// An export that stops before a file is chosen blames no open file, whatever an export before it
// left behind.
TEST_F(TemplateExport, AnExportWithoutAChosenFileAfterAFailedOneBlamesNoOpenFile) {
  prompts.files = {{QStringLiteral("/proc/4711-Stent.stl")}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_THAT(prompts.text(), HasSubstr("still open in another application"));
  prompts.shown.clear();
  addMesh(model, "Stent-old")->setPolyData(tetrahedron(2));
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
}

TEST_F(TemplateExport, ACancelledChoiceIsNoAttemptAndOnlyOneTemplateIsExported) {
  prompts.files = {{}};
  EXPECT_FALSE(doc.exports().exportStentStl(true));
  EXPECT_EQ(doc.exports().exportAttempted(), 0);

  addMesh(model, "Stent-old")->setPolyData(tetrahedron(2));
  EXPECT_FALSE(doc.exports().exportStentStl(true));
  EXPECT_EQ(prompts.fileRequests.size(), 1u);  // no file is asked for
}

// Each export's marks as the case keeps them: the date under its own key, and on a version's first
// export for production the flag, the name, the comment, the stamp and the lock.
TEST_F(TemplateExport, EachKindOfExportMarksTheVersionAsItsRowSays) {
  ON_Layer& layer = *model.getCurrentVersionLayer();
  setAttribute(&layer, "Version 1", "comment");
  const std::u16string name = layer.m_name;
  const std::regex utcSeconds(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  const std::regex milliseconds(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
  const auto date = [&](const char* key) { return attributeText(&layer, key).toStdString(); };

  EXPECT_TRUE(doc.exports().markExported(kPlanningExportMark));
  EXPECT_TRUE(std::regex_match(date("cadexportdate"), utcSeconds)) << date("cadexportdate");
  EXPECT_EQ(date("export"), "true");
  EXPECT_EQ(layer.m_name, name + u" exported for production (CAD)");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Locked by exporting surgical plan.");
  EXPECT_TRUE(session.isVersionLocked());

  // Later exports of the version renew their dates and change neither name nor comment; the
  // template and the surgical plan lock it each time.
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  EXPECT_TRUE(doc.exports().markExported(kPlanningExportMark));
  EXPECT_FALSE(session.isVersionLocked());
  for (const ExportMark* mark : {&kStentExportMark, &kSurgicalPlanExportMark}) {
    SCOPED_TRACE(mark->dateKey);
    doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
    EXPECT_TRUE(doc.exports().markExported(*mark));
    EXPECT_TRUE(session.isVersionLocked());
  }
  EXPECT_TRUE(std::regex_match(date("stentExportDate"), utcSeconds));
  EXPECT_TRUE(std::regex_match(date("surgicalexportdate"), milliseconds));
  EXPECT_EQ(layer.m_name, name + u" exported for production (CAD)");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Locked by exporting surgical plan.");
}

TEST_F(TemplateExport, AnEarlyOrderLeavesTheNewVersionOpenAndALaterOneOnlyRenewsItsDate) {
  ON_Layer& layer = *model.getCurrentVersionLayer();
  setAttribute(&layer, "Version 1", "comment");
  doc.exports().earlyPurchaseOrder = true;
  EXPECT_TRUE(doc.exports().markPoExport());
  EXPECT_EQ(attributeText(&layer, "export"), "true");
  EXPECT_FALSE(attributeText(&layer, "POexportdate").isEmpty());
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Exported, but not locked (early PO).");
  EXPECT_TRUE(QString::fromStdU16String(layer.m_name).endsWith(" exported for production (CAD)"));
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_FALSE(session.isModified());  // saved
  EXPECT_FALSE(doc.exports().earlyPurchaseOrder);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), "1");

  // The version is exported now: a second order only renews the date, and leaves the flag be.
  setAttribute(&layer, "2000-01-01 00:00:00", "POexportdate");
  doc.exports().earlyPurchaseOrder = true;
  EXPECT_TRUE(doc.exports().markPoExport());
  EXPECT_NE(attributeText(&layer, "POexportdate"), "2000-01-01 00:00:00");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Exported, but not locked (early PO).");
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_TRUE(doc.exports().earlyPurchaseOrder);
}

TEST_F(TemplateExport, TheExportAndReferenceStepsPutAwayTheBitePlanesAndTheCanals) {
  DisplayState& display = doc.display();
  for (const oxaGuiCommand step : {Export, Reference}) {
    display.setShowImplicitPlanes(true);
    display.setNerveShown(true, 0);
    display.setNerveShown(true, 1);
    doc.runGuiCommand(step, kCommandOn);
    EXPECT_FALSE(session.options().m_bShowImplicitPlanes) << static_cast<int>(step);
    EXPECT_FALSE(display.isNerveShown(0)) << static_cast<int>(step);
    EXPECT_FALSE(display.isNerveShown(1)) << static_cast<int>(step);
  }
}

const ON_Xform kImplantPlacement =
    ON_Xform::Translation({4, -9, 13}) * ON_Xform::Rotation(0.9, {1, 0.3, 0.2}, {0, 0, 0});

/// The planning export of the same case, with an implant 36 placed about yet another axis.
class PlanningExport : public TemplateExport {
 protected:
  PlanningExport() {
    const auto implant = std::make_shared<oxaImplant>(3, 6);
    getOxaUserData(&implant->mesh);
    setObjectUserDataXform(&implant->mesh, kImplantPlacement);
    implant->setDiameterText("4.0");
    implant->setLengthText("10");
    implant->setSleeveSizes({.length = 5, .distance = 9, .innerRadius = 1.2, .thickness = 0.5});
    model.addObject(implant);
  }

  /// The one export folder written below `chosen`, and the export's name.
  std::pair<QString, QString> exported(const QString& chosen) {
    const QStringList found = QDir(chosen).entryList({"Export-4711-*"}, QDir::Dirs);
    EXPECT_EQ(found.size(), 1);
    const QString name = QStringLiteral("4711-#V%1").arg(session.getActiveVersionIndex());
    return {chosen + '/' + found.value(0), name};
  }

  /// Gives the planned implant an abutment of two segments, 2 and 4 mm long and 3 mm wide, the
  /// upper one tilted by `angle` degrees about the implant's x axis, and exports the planning.
  /// The export folder and the export's name.
  std::pair<QString, QString> exportWithAbutment(double angle) {
    oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
    EXPECT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
                planned.setDiamAbutment(3));
    planned.setAngleAbutment(angle);
    prompts.files = {{qPath(folder.path())}};
    EXPECT_TRUE(doc.exports().exportStentStl(false));
    return exported(qPath(folder.path()));
  }
};

/// The largest of `off` over the file's points, once `toLocal` takes them into the implant's frame:
/// `off` gets a point's height, its distance from the z axis, and whether it lies at an end.
template <class Off>
double worstOff(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2, const Off& off) {
  double worst = 0;
  for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
    double p[3];
    mesh->GetPoint(i, p);
    const ON_3dPoint local = toLocal * ON_3dPoint(p[0], p[1], p[2]);
    const double along = std::max({0.0, std::min(h1, h2) - local.z, local.z - std::max(h1, h2)});
    const bool atEnd = std::abs(local.z - h1) < 1e-3 || std::abs(local.z - h2) < 1e-3;
    worst = std::max({worst, along, off(local.z, std::hypot(local.x, local.y), atEnd)});
  }
  return worst;
}

// The distance from the frustum about the local z axis between the heights, with radius r1 at h1
// and r2 at h2.
double offFrustum(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2, double r1,
                  double r2) {
  return worstOff(mesh, toLocal, h1, h2, [&](double z, double radius, bool atEnd) {
    const double t = std::clamp((z - h1) / (h2 - h1), 0.0, 1.0);
    // Caps reach in to the axis: inside the radius at an end is on the surface too.
    return atEnd ? std::max(0.0, radius - (r1 + t * (r2 - r1)))
                 : std::abs(radius - (r1 + t * (r2 - r1)));
  });
}

// The same for the ring between radii r1 and r2 from h1 to h2: its walls and its two ends.
double offRing(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2, double r1,
               double r2) {
  return worstOff(mesh, toLocal, h1, h2, [&](double, double radius, bool atEnd) {
    return atEnd ? std::max({0.0, r1 - radius, radius - r2})
                 : std::min(std::abs(radius - r1), std::abs(radius - r2));
  });
}

TEST_F(PlanningExport, EveryFileLiesInTheScansFrameWhereTheCasePlacesIt) {
  prompts.files = {{qPath(folder.path())}};
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("error")));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const QString all = exportFolder + '/' + name + "-all.stl";
  const QString parts = exportFolder + "/Components of " + name + "-all.stl/";
  const auto part = [&](const char* component) {
    return readStl(parts + component + '-' + name + ".stl");
  };

  // The implant and its sleeve channel, taken back into the implant's frame by M^-1 * P(i).
  const ON_Xform toImplant = (kModelPlacement.Inverse() * kImplantPlacement).Inverse();
  const auto implant = part("Implant-36");
  ASSERT_GT(implant->GetNumberOfPoints(), 20);
  EXPECT_LT(offFrustum(implant, toImplant, 0, -10, 2, 1.6), 1e-3);
  const auto sleeve = part("Sleeve-36");
  ASSERT_GT(sleeve->GetNumberOfPoints(), 20);
  EXPECT_LT(offRing(sleeve, toImplant, 9, 14, 1.2, 1.7), 1e-3);
  // The other order of the two placements lands elsewhere.
  EXPECT_GT(offFrustum(implant, (kImplantPlacement * kModelPlacement.Inverse()).Inverse(), 0, -10,
                       2, 1.6),
            1.0);
  double bounds[6];
  implant->GetBounds(bounds);
  const ON_3dPoint tip = kModelPlacement.Inverse() * kImplantPlacement * ON_3dPoint(0, 0, -10);
  EXPECT_TRUE(bounds[0] <= tip.x + 1e-3 && tip.x - 1e-3 <= bounds[1]);

  // The scan lies on its original file, and the template where it seats on it.
  const auto scanFile = readStl(original);
  const auto exportedScan = part("Model");
  ASSERT_EQ(exportedScan->GetNumberOfPoints(), scanFile->GetNumberOfPoints());
  double worst = 0;
  for (vtkIdType i = 0; i < exportedScan->GetNumberOfPoints(); i += 97) {
    double p[3], q[3];
    exportedScan->GetPoint(i, p);
    scanFile->GetPoint(scanFile->FindPoint(p), q);
    worst = std::max(worst, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
  }
  EXPECT_LT(worst, 1e-3);
  double fileSeat[3];
  scanFile->GetPoint(scanFile->FindPoint(seat), fileSeat);
  EXPECT_LT(distance(centreOf(part("StentLJ")), fileSeat), 1e-3);

  // The combined file holds every part once: scan, template, guide, implant and sleeve.
  const vtkIdType expected = scanFile->GetNumberOfCells() + part("StentLJ")->GetNumberOfCells() +
                             part("RGuideLJ")->GetNumberOfCells() + implant->GetNumberOfCells() +
                             sleeve->GetNumberOfCells();
  EXPECT_EQ(readStl(all)->GetNumberOfCells(), expected);

  EXPECT_FALSE(attributeText(&version(), "cadexportdate").isEmpty());
  EXPECT_EQ(attributeText(&version(), "export"), "true");
  EXPECT_TRUE(version().m_locked);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iPlanCount"), "1");
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), "1");

  // A second export counts again; the version's name says it once.
  const QString firstName = QString::fromStdU16String(version().m_name);
  EXPECT_TRUE(firstName.endsWith(" exported for production (CAD)"));
  ScratchFolder again;
  prompts.files = {{qPath(again.path())}};
  EXPECT_TRUE(doc.exports().exportStentStl(false));
  EXPECT_EQ(QString::fromStdU16String(version().m_name), firstName);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iPlanCount"), "2");
}

// The corners of the box about a line's two ends, as rhino3dm gives it.
void expectLineBetween(const nlohmann::json& object, const ON_3dPoint& a, const ON_3dPoint& b) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(object["boundingBox"]["min"][i].get<double>(), std::min(a[i], b[i]), 1e-9);
    EXPECT_NEAR(object["boundingBox"]["max"][i].get<double>(), std::max(a[i], b[i]), 1e-9);
  }
}

TEST_F(PlanningExport, Rhino3dmReadsTheCadFilesLayersAndValidBodiesInTheScansFrame) {
  // A left canal of three markers, which the lower jaw's export takes along as a tube.
  for (const Point3d& marker : {Point3d(2, 3, 4), Point3d(8, 4, 4), Point3d(14, 6, 5)})
    doc.nerves().getNerve(0)->addMarkerPoint(marker, true, true);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const nlohmann::json found =
      readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());

  std::vector<std::string> layers;
  for (const auto& layer : found["layers"]) layers.push_back(layer["name"]);
  EXPECT_THAT(layers, testing::ElementsAre("radiological", "reference", "implants", "sleeves",
                                           "abutments", "model", "waxup", "template", "bonesurface",
                                           "cutters", "version", "misc", "bitespline", "nerve"));
  std::map<int, std::vector<std::string>> onLayer;
  for (const auto& object : found["objects"]) {
    EXPECT_EQ(object["valid"], true) << object;
    if (object["type"] == "Brep") {
      EXPECT_EQ(object["solid"], true) << object;
    }
    onLayer[object["layerIndex"].get<int>()].push_back(object["type"]);
  }
  // Bore and implant cylinders, the drill cutter, the axis line and the radiological guide; the
  // scan on its own layer, and the template on its own, since the template export is enabled.
  EXPECT_THAT(onLayer[0], testing::ElementsAre("Brep", "Brep", "RevSurface", "LineCurve", "Mesh"));
  EXPECT_THAT(onLayer[7], testing::ElementsAre("Mesh"));
  // The template's sleeve support and bore, the outer sleeve, and the two turned guide bodies of
  // an implant of no particular kit.
  EXPECT_THAT(onLayer[3], testing::ElementsAre("Mesh", "Mesh", "Brep", "Mesh", "Mesh"));
  EXPECT_THAT(onLayer[4], testing::ElementsAre("LineCurve"));
  EXPECT_THAT(onLayer[5], testing::ElementsAre("Mesh"));
  EXPECT_THAT(onLayer[13], testing::ElementsAre("Mesh"));
  for (const int empty : {1, 2, 6, 8, 10, 11, 12}) EXPECT_EQ(onLayer.count(empty), 0u);

  // Everything is in the model scan's frame: M^-1 P(i) takes the implant's own coordinates there.
  const ON_Xform toScan = kModelPlacement.Inverse() * kImplantPlacement;
  std::vector<nlohmann::json> lines;
  for (const auto& object : found["objects"]) {
    if (object["type"] == "LineCurve") lines.push_back(object);
  }
  ASSERT_EQ(lines.size(), 2u);
  expectLineBetween(lines[0], toScan * ON_3dPoint(0, 0, -10), toScan * ON_3dPoint(0, 0, 14));
  expectLineBetween(lines[1], toScan * ON_3dPoint(0, 0, -22), toScan * ON_3dPoint(0, 0, -12));
  const auto& scanBox = found["objects"][std::size_t(found["objects"].size() - 3)]["boundingBox"];
  double scanBounds[6];
  readStl(original)->GetBounds(scanBounds);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(scanBox["min"][i].get<double>(), scanBounds[2 * i], 1e-3);
    EXPECT_NEAR(scanBox["max"][i].get<double>(), scanBounds[2 * i + 1], 1e-3);
  }
}

// With both jaws' scans in the case, every file of the lower jaw's planning lies in the lower
// scan's frame, whichever scan the case lists last.
TEST_F(PlanningExport, WithBothJawsScansEveryFileLiesInTheCurrentJawsScansFrame) {
  place(addMesh(model, "CommonUJ"), scan, kStentPlacement);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const ON_Xform toScan = kModelPlacement.Inverse() * kImplantPlacement;
  const auto implant =
      readStl(exportFolder + "/Components of " + name + "-all.stl/Implant-36-" + name + ".stl");
  ASSERT_GT(implant->GetNumberOfPoints(), 20);
  EXPECT_LT(offFrustum(implant, toScan.Inverse(), 0, -10, 2, 1.6), 1e-3);
  const nlohmann::json cad =
      readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
  std::vector<nlohmann::json> lines;
  for (const auto& object : cad["objects"]) {
    if (object["type"] == "LineCurve") lines.push_back(object);
  }
  ASSERT_EQ(lines.size(), 2u);
  expectLineBetween(lines[0], toScan * ON_3dPoint(0, 0, -10), toScan * ON_3dPoint(0, 0, 14));
}

// The planning carries the model scan to the lab, which builds the template on it where the
// account makes none: a scan never matched to the CT is exported only when the user says so, and
// the question is the planning's, with or without templates of the account's own.
TEST_F(PlanningExport, AScanNeverMatchedIsExportedOnlyWhenTheUserSaysSo) {
  ASSERT_TRUE(doc.objects().getModel());
  rememberImportPlacement(*doc.objects().getModel());
  for (const bool templates : {false, true}) {
    SCOPED_TRACE(templates ? "with templates" : "without templates");
    doc.account().settings.cf602Flag = templates;
    const ScratchFolder into;
    const QString chosen = qPath(into.path());
    prompts.shown.clear();
    prompts.files = {{chosen}};
    prompts.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(doc.exports().exportStentStl(false));
    EXPECT_THAT(prompts.text(), HasSubstr("The model scan was never matched to the CT"));
    EXPECT_THAT(prompts.text(), HasSubstr("Export the planning anyway?"));
    EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("template anyway")));
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().title, "Planning Export");
    EXPECT_TRUE(QDir(chosen).entryList({"Export-4711-*"}, QDir::Dirs).isEmpty());

    prompts.shown.clear();
    prompts.files = {{chosen}};
    prompts.answers.push_back(QMessageBox::Yes);
    EXPECT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
    exported(chosen);
  }
}

// A plan lists the implants of both jaws: printed from the lower jaw, it names an upper model scan
// never matched to the CT where an upper implant stands on it; the lower jaw's planning does not.
TEST_F(PlanningExport, APlanNamesTheOtherJawsScanNeverMatchedWhereItHasImplants) {
  oxaPolyData* upperScan = addMesh(model, "CommonUJ");
  place(upperScan, scan, kModelPlacement);
  rememberImportPlacement(*upperScan);
  const auto planText = [&] {
    prompts.shown.clear();
    prompts.answers.push_back(QMessageBox::No);
    confirmUnapprovedSteps(doc, ExportSurgicalPlan);
    return prompts.text();
  };
  EXPECT_THAT(planText(), testing::Not(HasSubstr("never matched"))) << "no upper implant";
  const auto implant = std::make_shared<oxaImplant>(1, 6);
  getOxaUserData(&implant->mesh);
  setObjectUserDataXform(&implant->mesh, kImplantPlacement);
  model.addObject(implant);
  EXPECT_THAT(planText(), HasSubstr("The upper jaw's model scan was never matched to the CT"));
  EXPECT_THAT(planText(), testing::Not(HasSubstr("The model scan was never matched")));
  EXPECT_TRUE(doc.alignment().unmatchedModelTexts().isEmpty()) << "the lower jaw's planning";
  // The lower scan never matched too: each is named.
  rememberImportPlacement(*doc.objects().getModel());
  const std::string both = planText();
  EXPECT_THAT(both, HasSubstr("The model scan was never matched to the CT"));
  EXPECT_THAT(both, HasSubstr("The upper jaw's model scan was never matched to the CT"));
}

/// The lower jaw's planning in a case whose other jaw has its own reduction guide, or whose scan is
/// the other jaw's alone.
class PlanningOfOneJaw : public PlanningExport {
 protected:
  /// Two balls through each other: no solid in any coordinates.
  vtkSmartPointer<vtkPolyData> crossingBalls() {
    return crossingBallsUnder(kGuidePlacement, guideSeat);
  }
};

// The upper jaw's guide is printed with the upper template: the lower jaw's planning holds it as
// it is, under its own name, beside the lower jaw's own guide made solid in the file.
TEST_F(PlanningOfOneJaw, TheOtherJawsGuideIsNotTakenForTheJawsOwn) {
  place(addMesh(model, "RGuideUJ"), crossingBalls(), kGuidePlacement);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const QString parts = exportFolder + "/Components of " + name + "-all.stl/";
  for (const char* guide : {"RGuideLJ", "RGuideUJ"}) {
    SCOPED_TRACE(guide);
    CFlatMesh read;
    ASSERT_TRUE(read.readStl((parts + guide + '-' + name + ".stl").toStdString(), true));
    EXPECT_EQ(Mesh::findSolidFaults(read).isClosedSolids(), guide == std::string("RGuideLJ"));
  }
  const nlohmann::json found =
      readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
  std::set<std::string> cad;
  for (const auto& object : found["objects"]) cad.insert(object["name"].get<std::string>());
  EXPECT_TRUE(cad.contains("RGuideLJ") && cad.contains("RGuideUJ")) << testing::PrintToString(cad);
}

// A case stored before the guides had a jaw may hold two guides of no jaw: the CAD file makes each
// a solid, the STL files the first alone. The second, no solid, is refused by the CAD file before
// any file is written, as its message says.
TEST_F(PlanningOfOneJaw, AGuideThatTheCadFileRefusesLeavesNoFiles) {
  model.removeObject(model.findObjectsByName(QStringLiteral("RGuideLJ")).front());
  place(addMesh(model, "RGuide"), ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
  place(addMesh(model, "RGuide"), crossingBalls(), kGuidePlacement);
  ON_Xform frame;
  QString error;
  ASSERT_TRUE(doc.exports().writePlanningStl(qPath(folder / "alone.stl"), "4711", true, false,
                                             frame, error))
      << error.toStdString();
  prompts.files = {{qPath(folder.path())}};
  EXPECT_FALSE(doc.exports().exportStentStl(false));
  EXPECT_THAT(prompts.text(), HasSubstr("pair(s) of facets that cross each other"));
  EXPECT_THAT(prompts.text(), HasSubstr("Nothing was written"));
  EXPECT_TRUE(QDir(qPath(folder.path())).entryList({"Export-4711-*"}, QDir::Dirs).isEmpty());
  EXPECT_FALSE(version().m_locked);
}

// Without the jaw's brick and scan, the other jaw's scan or the wax-up gives the frame: the STL
// files and the CAD file of one planning both lie in it, and fit.
TEST_F(PlanningOfOneJaw, WithoutTheJawsScanBothFilesLieInTheFrameOfTheScanThereIs) {
  model.removeObject(model.findObjectsByName(QStringLiteral("CommonLJ")).front());
  for (const char* other : {"CommonUJ", "WaxupLJ"}) {
    SCOPED_TRACE(other);
    oxaPolyData* object = addMesh(model, other);
    place(object, scan, kStentPlacement);
    ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const auto implant =
        readStl(exportFolder + "/Components of " + name + "-all.stl/Implant-36-" + name + ".stl");
    ASSERT_GT(implant->GetNumberOfPoints(), 20);
    const ON_Xform toScan = kStentPlacement.Inverse() * kImplantPlacement;
    EXPECT_LT(offFrustum(implant, toScan.Inverse(), 0, -10, 2, 1.6), 1e-3);
    const nlohmann::json cad =
        readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
    std::vector<nlohmann::json> lines;
    for (const auto& found : cad["objects"]) {
      if (found["type"] == "LineCurve") lines.push_back(found);
    }
    ASSERT_FALSE(lines.empty());
    expectLineBetween(lines[0], toScan * ON_3dPoint(0, 0, -10), toScan * ON_3dPoint(0, 0, 14));
    model.removeObject(object);
  }
}

// What a lab sees in the CAD file: every object named by its kind, and an implant's by its tooth
// in the case's notation, on the layer its kind belongs to.
class CadObjectNames : public PlanningExport {};

TEST_F(CadObjectNames, EveryObjectIsNamedByItsKindAndToothOnItsLayer) {
  for (const Point3d& marker : {Point3d(2, 3, 4), Point3d(8, 4, 4), Point3d(14, 6, 5)})
    doc.nerves().getNerve(0)->addMarkerPoint(marker, true, true);
  for (const auto& [scheme, tooth] : {std::pair{1, "36"}, std::pair{2, "19"}}) {
    SCOPED_TRACE(tooth);
    session.setCaseIntAttribute(scheme, "DentalNotationScheme");
    const ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    ASSERT_TRUE(doc.exports().exportStentStl(false));
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const std::string file = (exportFolder + '/' + name + "-all.3dm").toStdString();
    if (scheme == 1) keepOutput(file, "planning.3dm");
    const nlohmann::json found = readWithRhino3dm(file);

    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& object : found["objects"]) {
      named.emplace_back(object["name"], found["layers"][object["layerIndex"].get<int>()]["name"]);
    }
    const std::string t = tooth;
    EXPECT_THAT(named,
                testing::UnorderedElementsAreArray(std::vector<std::pair<std::string, std::string>>{
                    {"Sleeve-" + t, "radiological"},
                    {"Implant-" + t, "radiological"},
                    {"DrillCutter-" + t, "radiological"},
                    {"Axis-" + t, "radiological"},
                    {"StentLJ", "template"},
                    {"RGuideLJ", "radiological"},
                    {"SleeveBody-" + t, "sleeves"},
                    {"SleeveBodyBore-" + t, "sleeves"},
                    {"SleeveOuter-" + t, "sleeves"},
                    {"GuideBody-" + t + "-1", "sleeves"},
                    {"GuideBody-" + t + "-2", "sleeves"},
                    {"ApexLine-" + t, "abutments"},
                    {"Model", "model"},
                    {"Nerve-left", "nerve"},
                }));
    // The turned guide bodies are subtracted from the template in a CAD program: closed meshes.
    for (const auto& object : found["objects"]) {
      if (object["name"].get<std::string>().starts_with("GuideBody")) {
        EXPECT_EQ(object["closed"], true) << object["name"];
      }
    }
  }
}

// The account's right to export templates rules both of the planning's files: without it neither
// the STL, combined or in components, nor the CAD file holds the template; the rest stays.
TEST_F(CadObjectNames, WithoutTheTemplateRightNeitherFileHoldsTheTemplate) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "with the right" : "without it");
    doc.account().settings.cf602Flag = right;
    const ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const nlohmann::json found =
        readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
    std::set<std::string> cad;
    for (const auto& object : found["objects"]) cad.insert(object["name"].get<std::string>());
    std::set<std::string> components;
    const std::string suffix = '-' + name.toStdString() + ".stl";
    for (const auto& file : std::filesystem::directory_iterator(
             (exportFolder + "/Components of " + name + "-all.stl").toStdString())) {
      const std::string part = file.path().filename().string();
      components.insert(part.substr(0, part.size() - suffix.size()));
    }
    for (const auto* names : {&cad, &components}) {
      EXPECT_EQ(names->contains("StentLJ"), right);
      EXPECT_TRUE(names->contains("Model"));
      EXPECT_TRUE(names->contains("RGuideLJ"));
    }
    // The combined file holds what its components hold.
    vtkIdType parts = 0;
    for (const std::string& component : components)
      parts += readStl(exportFolder + "/Components of " + name + "-all.stl/" +
                       QString::fromStdString(component) + '-' + name + ".stl")
                   ->GetNumberOfCells();
    EXPECT_EQ(readStl(exportFolder + '/' + name + "-all.stl")->GetNumberOfCells(), parts);
  }
}

TEST_F(PlanningExport, AKitsSleeveLengthIsSetBeforeAnythingIsWrittenOrLocked) {
  oxaImplant* implant = getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(implant->setSurgicalKit(4));
  implant->setLengthSleeve(4);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  EXPECT_EQ(std::ranges::count_if(prompts.shown,
                                  [](const auto& shown) {
                                    return shown.text.contains("required value 5 of Straumann");
                                  }),
            1);
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  // The STL's sleeve channel already has the new length, and the saved version holds it.
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const auto sleeve =
      readStl(exportFolder + "/Components of " + name + "-all.stl/Sleeve-36-" + name + ".stl");
  const ON_Xform toImplant = (kModelPlacement.Inverse() * kImplantPlacement).Inverse();
  const double start = implant->getDistSleeve(), radius = implant->getInnerRadiusSleeve();
  const double outer = implant->getSleeveOuterRadius();
  EXPECT_LT(offRing(sleeve, toImplant, start, start + 5, radius, outer), 1e-3);
  EXPECT_GT(offRing(sleeve, toImplant, start, start + 4, radius, outer), 0.5);
  EXPECT_TRUE(version().m_locked);
  EXPECT_FALSE(session.isModified());
}

// A printed plan locks the version first; the planning's export then only renews its date and
// counts. Closing a locked version asks nothing, so they must be on disk at once, and the lock's
// button (a new version) has no changes to ask about.
TEST_F(PlanningExport, AnExportOfALockedVersionLeavesItsMarksOnDiskAndNothingToAsk) {
  ScriptedPrompts quiet;
  ASSERT_TRUE(doc.exports().markExported(kSurgicalPlanExportMark));
  ASSERT_TRUE(session.isVersionLocked());
  ASSERT_FALSE(session.isModified());
  const int lockedVersion = session.getActiveVersionIndex();
  prompts.files = {{qPath(folder.path())}};
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("error")));
  EXPECT_FALSE(session.isModified());

  // What a program that opens the case afterwards reads of it.
  const auto reopened = [&] {
    auto stored = std::make_unique<CTarveluneDoc>(quiet);
    test::makeCasesThrough(*stored, shell);
    EXPECT_TRUE(stored->storage().openCase(session.getFilePath()));
    return stored;
  };
  const std::unique_ptr<CTarveluneDoc> stored = reopened();
  const oxaDocument& storedModel = stored->session().model();
  EXPECT_TRUE(storedModel.getVersionLayer(lockedVersion)->m_locked);
  for (const auto& [layer, key] : {std::pair{lockedVersion, "cadexportdate"},
                                   {lockedVersion, "surgicalexportdate"},
                                   {lockedVersion, "export"},
                                   {0, "iPlanCount"},
                                   {0, "iExportCount"}}) {
    SCOPED_TRACE(key);
    const QString kept = attributeText(model.getVersionLayer(layer), key);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_EQ(attributeText(storedModel.getVersionLayer(layer), key), kept);
  }

  doc.storage().dialogs().askVersionComment = [](const QString&) { return "Changed plan"; };
  const std::size_t shown = prompts.shown.size();
  doc.storage().saveAsNewVersion();
  EXPECT_EQ(prompts.shown.size(), shown) << prompts.text();
  EXPECT_NE(session.getActiveVersionIndex(), lockedVersion);
  EXPECT_TRUE(reopened()->session().model().getVersionLayer(lockedVersion)->m_locked);

  // An exported version that its owner has opened again is left as the export leaves it: what
  // else is changed in it is the user's to save.
  prompts.files = {{qPath(folder.path())}};
  setAttribute(model.getCurrentVersionLayer(), "true", "export");
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_TRUE(session.isModified());
}

// The lab's further files go beside the planning's, whatever the chosen folder is called.
TEST_F(PlanningExport, TheAbutmentsGoBesideInAFolderNamedWithStl) {
  oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
              planned.setDiamAbutment(3));
  const QString chosen = qPath(folder / "prints.stl");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  const auto [exportFolder, name] = exported(chosen);
  EXPECT_TRUE(QFile::exists(exportFolder + '/' + name + "-all-abutments.stl"))
      << QDir(exportFolder).entryList().join(' ').toStdString();
}

TEST_F(PlanningExport, ScanPostsAndAbutmentsGoBesideInTheSameFrame) {
  auto [exportFolder, name] = exportWithAbutment(15);
  const QString base = exportFolder + '/' + name;
  // Without scan abutments or scan bodies there are no scan posts.
  EXPECT_FALSE(QFile::exists(base + "-all-scanposts.stl"));

  // The scan and a closed stand-in of the implant: within its radius from -10 to 0 in its frame.
  keepOutput((base + "-all-abutments.stl").toStdString(), "all-abutments.stl");
  const auto abutments = readStl(base + "-all-abutments.stl");
  const vtkIdType scanCells = readStl(original)->GetNumberOfCells();
  ASSERT_GT(abutments->GetNumberOfCells(), scanCells);
  const ON_Xform toImplant = (kModelPlacement.Inverse() * kImplantPlacement).Inverse();
  double reach = 0, lowest = 0;
  for (vtkIdType i = 0; i < abutments->GetNumberOfPoints(); ++i) {
    double p[3];
    abutments->GetPoint(i, p);
    const ON_3dPoint local = toImplant * ON_3dPoint(p[0], p[1], p[2]);
    if (std::hypot(local.x, local.y) > 2.5 || local.z > 0.01 || local.z < -10.01) continue;
    reach = std::max(reach, std::hypot(local.x, local.y));
    lowest = std::min(lowest, local.z);
  }
  EXPECT_NEAR(reach, 2, 1e-3);
  EXPECT_NEAR(lowest, -10, 1e-3);
  // The abutment's segments end where its sizes put them: the caps' centres lie on the file.
  const double tilt = 15 * std::numbers::pi / 180;
  const ON_3dPoint joint(0, 0, 2), top(0, -4 * std::sin(tilt), 2 + 4 * std::cos(tilt));
  for (const ON_3dPoint& local : {joint, top}) {
    const ON_3dPoint expected = toImplant.Inverse() * local;
    double at[3] = {expected.x, expected.y, expected.z};
    double found[3];
    abutments->GetPoint(abutments->FindPoint(at), found);
    EXPECT_LT(std::hypot(found[0] - at[0], found[1] - at[1], found[2] - at[2]), 1e-3);
  }

  // Scan abutments make a scan-post file, in the scan's frame too.
  const double corner[3] = {1, 2, 3};
  place(addMesh(model, "ScanAbutments"), ballStoredUnder(kModelPlacement, corner), kModelPlacement);
  ScratchFolder again;
  prompts.files = {{qPath(again.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  std::tie(exportFolder, name) = exported(qPath(again.path()));
  const QString posts = exportFolder + '/' + name + "-all-scanposts.stl";
  const auto all = readStl(exportFolder + "/Components of " + name +
                           "-all-scanposts.stl/all-scanbodys-" + name + ".stl");
  ASSERT_GT(all->GetNumberOfPoints(), 0);
  EXPECT_LT(distance(centreOf(all), corner), 1e-3);
  // Each body once: the file of all of them is a component, not a second copy in the whole.
  EXPECT_EQ(readStl(posts)->GetNumberOfCells(), scanCells + all->GetNumberOfCells());
}

// Two segments in one line are one cylinder in the lab's file: no caps face to face inside it.
TEST_F(PlanningExport, AnAbutmentInOneLineIsOneBodyWithoutAWallInside) {
  const auto [exportFolder, name] = exportWithAbutment(0);
  CFlatMesh file;
  ASSERT_TRUE(file.readStl((exportFolder + '/' + name + "-all-abutments.stl").toStdString()));
  EXPECT_EQ(test::judgeWithVtk(file).nonManifoldEdges, 0);
}

// The volume that two cylinders of radius r share: the first from the origin up the z axis for h1,
// the second from its top for h2, tilted by `degrees` about the x axis towards -y. Counted on a
// grid of cells 5 µm wide over the first one's box.
double overlapOfSegments(double r, double h1, double h2, double degrees) {
  const double tilt = degrees * std::numbers::pi / 180, step = 0.005;
  const double dy = -std::sin(tilt), dz = std::cos(tilt);
  long inside = 0;
  for (double x = -r + step / 2; x < r; x += step) {
    for (double y = -r + step / 2; y < r; y += step) {
      if (x * x + y * y > r * r) continue;
      for (double z = step / 2; z < h1; z += step) {
        const double u = z - h1, along = y * dy + u * dz;
        const double across = x * x + y * y + u * u - along * along;
        if (along >= 0 && along <= h2 && across <= r * r) ++inside;
      }
    }
  }
  return inside * step * step * step;
}

// A tilted abutment is its two segments united: one closed body in the file's coordinates, without
// their overlap counted twice, where two shells would cross each other at the joint. Tilted by a
// degree, the union's facets cross in floats until they are mended; turned right back, the
// segments' walls lie on each other.
TEST_F(PlanningExport, ATiltedAbutmentIsOneClosedBodyOfItsSegmentsUnion) {
  oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
              planned.setDiamAbutment(3));
  const double r = 1.5, full = std::numbers::pi * r * r * 6;
  const ON_Xform toFile = kModelPlacement.Inverse();
  // The abutment's part of the file and the volume of its body.
  const auto abutment = [&](double angle) -> std::pair<std::unique_ptr<CFlatMesh>, double> {
    planned.setAngleAbutment(angle);
    const QString path = qPath(folder.path()) + QString("/abutments %1.stl").arg(angle);
    EXPECT_TRUE(doc.exports().exportAbutmentsStl(path, "4711", &toFile));
    const double tilt = angle * std::numbers::pi / 180;
    const ON_3dPoint top =
        toFile * kImplantPlacement * ON_3dPoint(0, -4 * std::sin(tilt), 2 + 4 * std::cos(tilt));
    vtkNew<vtkPolyDataConnectivityFilter> part;
    part->SetInputData(readStl(path));
    part->SetExtractionModeToClosestPointRegion();
    part->SetClosestPoint(top.x, top.y, top.z);
    part->Update();
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(part->GetOutput());
    mass->Update();
    return {polyDataToFlatMesh(part->GetOutput()), mass->GetVolume()};
  };
  // The straight one is one cylinder; the file's facets leave this much of the round one.
  const double faceted = abutment(0).second / full;
  ASSERT_NEAR(faceted, 1, 0.01);
  for (const double angle : {1.0, 15.0, -25.0, 90.0, 180.0}) {
    SCOPED_TRACE(angle);
    const auto [mesh, volume] = abutment(angle);
    ASSERT_TRUE(mesh);
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(*mesh);
    EXPECT_TRUE(faults.isClosedSolid())
        << faults.parts << " parts, " << faults.openEdges << " open, " << faults.overfullEdges
        << " overfull edges, " << faults.intersectingPairs << " crossing pairs";
    // The facets cut the shared part a little otherwise than the whole round body.
    const double overlap = overlapOfSegments(r, 2, 4, std::abs(angle));
    EXPECT_NEAR(volume, faceted * (full - overlap), 0.005 + 2 * (1 - faceted) * overlap)
        << "overlap " << overlap;
  }
  EXPECT_EQ(prompts.shown.size(), 0u) << prompts.text();
}

TEST_F(PlanningExport, TheBiteSplineIsAThinTubeThroughItsPointsInTheFilesFrame) {
  const ON_3dPoint ends[] = {{-20, 10, 4}, {22, 12, 5}};
  model.setCaseAttribute("3 -20 10 4", "BiteSplineP0", true);
  model.setCaseAttribute("3 1 -14 6", "BiteSplineP1", true);
  model.setCaseAttribute("3 22 12 5", "BiteSplineP2", true);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const auto tube =
      readStl(exportFolder + "/Components of " + name + "-all.stl/BiteSpline-" + name + ".stl");
  ASSERT_GT(tube->GetNumberOfPoints(), 20);
  // Its end rings stand 0.1 mm about the spline's end points, as the scan's frame has them.
  for (const ON_3dPoint& end : ends) {
    const ON_3dPoint local = kModelPlacement.Inverse() * end;
    double at[3] = {local.x, local.y, local.z}, found[3];
    tube->GetPoint(tube->FindPoint(at), found);
    EXPECT_NEAR(std::hypot(found[0] - at[0], found[1] - at[1], found[2] - at[2]), 0.1, 1e-3);
  }
}

TEST_F(PlanningExport, WithABrickTheFilesLieInTheBricksFrameAndOnRequestInTheCases) {
  const ON_Xform brickPlacement =
      ON_Xform::Translation({-7, 3, 2}) * ON_Xform::Rotation(-0.6, {0.2, 1, 0.4}, {0, 0, 0});
  place(addMesh(model, "Lego3002LJ"), tetrahedron(3), brickPlacement);
  doc.account().settings.values["askDicomExportCoordinates"] = "1";
  for (const auto& [answer, frame] : {std::pair{QMessageBox::No, brickPlacement.Inverse()},
                                      std::pair{QMessageBox::Yes, ON_Xform::Identity()}}) {
    ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    prompts.answers = {answer};
    EXPECT_TRUE(doc.exports().exportStentStl(false));
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const auto implant =
        readStl(exportFolder + "/Components of " + name + "-all.stl/Implant-36-" + name + ".stl");
    ASSERT_GT(implant->GetNumberOfPoints(), 20);
    EXPECT_LT(offFrustum(implant, (frame * kImplantPlacement).Inverse(), 0, -10, 2, 1.6), 1e-3)
        << (answer == QMessageBox::Yes ? "in the case's frame" : "in the brick's frame");
  }
}

// The other jaw's brick, listed last, moves neither file of this jaw's planning.
TEST_F(PlanningExport, TheOtherJawsBrickLeavesTheFilesInThisJawsBricksFrame) {
  const ON_Xform brickPlacement = ON_Xform::Translation({-7, 3, 2});
  place(addMesh(model, "Lego3002LJ"), tetrahedron(3), brickPlacement);
  place(addMesh(model, "Lego3002UJ"), tetrahedron(3), kStentPlacement);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const ON_Xform toBrick = brickPlacement.Inverse() * kImplantPlacement;
  const auto implant =
      readStl(exportFolder + "/Components of " + name + "-all.stl/Implant-36-" + name + ".stl");
  ASSERT_GT(implant->GetNumberOfPoints(), 20);
  EXPECT_LT(offFrustum(implant, toBrick.Inverse(), 0, -10, 2, 1.6), 1e-3);
  const nlohmann::json cad =
      readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
  std::vector<nlohmann::json> lines;
  for (const auto& object : cad["objects"]) {
    if (object["type"] == "LineCurve") lines.push_back(object);
  }
  ASSERT_FALSE(lines.empty());
  expectLineBetween(lines[0], toBrick * ON_3dPoint(0, 0, -10), toBrick * ON_3dPoint(0, 0, 14));
}

// The slices of a mirrored CT lie in the reverse of the series' order: in the series'
// coordinates the planning would stand on the other side of the patient.
class MirroredExports : public PlanningExport {};

TEST_F(MirroredExports, TheDicomCoordinatesOfAMirroredCtAreRefusedWithTheReason) {
  ASSERT_TRUE(getVolumeData(model)->invertZ());
  doc.account().settings.values["askDicomExportCoordinates"] = "1";
  ScratchFolder chosen;
  prompts.files = {{qPath(chosen.path())}};
  prompts.answers = {QMessageBox::Yes};
  EXPECT_FALSE(doc.exports().exportStentStl(false));
  EXPECT_THAT(prompts.text(), HasSubstr("The CT of this case is mirrored"));
  EXPECT_TRUE(
      QDir(qPath(chosen.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_TRUE(attributeText(&version(), "export").isEmpty());
  EXPECT_FALSE(version().m_locked);

  prompts.files = {{qPath(chosen.path())}};
  prompts.answers = {QMessageBox::No};
  EXPECT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  const auto [exportFolder, name] = exported(qPath(chosen.path()));
  EXPECT_TRUE(QFile::exists(exportFolder + '/' + name + "-all.stl"));
}

/// The case's CT is the phantom's series turned by 15 degrees and shifted, as a scanner may take
/// it, and implant 36 stands at the phantom's site for it, where the turned series puts that site.
class ObliqueSeries : public PlanningExport {
 protected:
  ObliqueSeries() {
    phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "straight");
    runPython(folder.path(), "from dicom_series import *\nmove_series('straight', 'turned', " +
                                 poseList(kPose) + ")\n");
    const auto volume = std::make_shared<oxaVolumeData>(importedFrom("turned"));
    model.removeObject(getVolumeData(model));
    model.addObject(volume);
    setObjectUserDataXform(&model.objectsOf<oxaImplant>(Scope::AllVersions).front()->mesh,
                           turnedSite);
  }

  oxaVolumeData importedFrom(const char* subFolder) {
    const DicomSeries series = findDicomSeries(folder / subFolder)->series.at(0);
    oxaVolumeData volume;
    EXPECT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
    return volume;
  }

  const phantom::Pose kPose = phantom::Pose::fromAxisAngle({0.2, 0.1, 1}, 15, {4, -6, 10});
  const ON_Xform turnedSite = xformOf(kPose) * implantPlacementAt(36);
};

// In DICOM coordinates the implant's file lies where the turned series' coordinates put the site,
// and there the straight series has the bone of that site.
TEST_F(ObliqueSeries, AnImplantExportedInDicomCoordinatesLiesOnTheSameAnatomy) {
  doc.account().settings.values["askDicomExportCoordinates"] = "1";
  ScratchFolder chosen;
  prompts.files = {{qPath(chosen.path())}};
  prompts.answers = {QMessageBox::Yes};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(chosen.path()));
  const auto implant =
      readStl(exportFolder + "/Components of " + name + "-all.stl/Implant-36-" + name + ".stl");
  ASSERT_GT(implant->GetNumberOfPoints(), 20);
  EXPECT_LT(offFrustum(implant, turnedSite.Inverse(), 0, -10, 2, 1.6), 1e-3);

  const oxaVolumeData straight = importedFrom("straight");
  const auto centre = centreOf(implant);
  const phantom::Point inStraight = kPose.inverse().apply(centre);
  vtkNew<vtkImageInterpolator> straightValues, turnedValues;
  straightValues->Initialize(straight.getImageData());
  turnedValues->Initialize(getVolumeData(model)->getImageData());
  double expected = 0, found = 0;
  straightValues->Interpolate(inStraight.data(), &expected);
  turnedValues->Interpolate(centre.data(), &found);
  EXPECT_GT(expected, 200) << "the implant's middle lies in the bone";
  EXPECT_NEAR(found, expected, 150);
}

TEST_F(PlanningExport, AFolderThatCannotBeWrittenFailsAndMarksNothing) {
  QFile taken(qPath(folder / "a-file"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  const QString exportsBefore = attributeText(model.getVersionLayer(0), "iExportCount");
  for (const QString& chosen : {QStringLiteral("/proc"), taken.fileName()}) {
    prompts.files = {{chosen}};
    prompts.shown.clear();
    doc.runGuiCommand(ExportCAD, kCommandOn);
    EXPECT_THAT(prompts.text(), HasSubstr("There was an error exporting.")) << chosen.toStdString();
    EXPECT_FALSE(version().m_locked);
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty());
    EXPECT_TRUE(attributeText(&version(), "cadexportdate").isEmpty());
    EXPECT_TRUE(attributeText(model.getVersionLayer(0), "iPlanCount").isEmpty());
    EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), exportsBefore);
  }
  // A cancelled choice is no attempt and no failure.
  prompts.files = {{}};
  EXPECT_TRUE(doc.exports().exportStentStl(false));
  EXPECT_EQ(doc.exports().exportAttempted(), 0);
}

using ExportNames = PlanningExport;

// A lab takes each component for the part its name says: the sleeve is a closed body it can print
// or subtract, and three scan bodies are three files.
TEST_F(ExportNames, TheSleeveIsClosedAndEachScanBodyHasAFileOfItsTooth) {
  for (const int position : {4, 5}) {
    const auto other = std::make_shared<oxaImplant>(3, position);
    getOxaUserData(&other->mesh);
    setObjectUserDataXform(
        &other->mesh, ON_Xform::Translation({-8.0 * (6 - position), 0, 0}) * kImplantPlacement);
    other->setDiameterText("4.0");
    other->setLengthText("10");
    model.addObject(other);
  }
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    oxaPolyData* body = addMesh(model, "ScanBody", tetrahedron());
    setAttribute(body, toQString(implant->ModelObjectId()), "AbutmentOfImplant");
  }
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const QString parts = exportFolder + "/Components of " + name + "-all.stl/";
  for (const char* tooth : {"34", "35", "36"}) {
    SCOPED_TRACE(tooth);
    EXPECT_TRUE(QFile::exists(parts + "ScanBody " + tooth + '-' + name + ".stl"));
    const auto sleeve = readStl(parts + "Sleeve-" + tooth + '-' + name + ".stl");
    ASSERT_GT(sleeve->GetNumberOfCells(), 20);
    vtkNew<vtkFeatureEdges> open;
    open->SetInputData(sleeve);
    open->BoundaryEdgesOn();
    open->NonManifoldEdgesOn();
    open->FeatureEdgesOff();
    open->ManifoldEdgesOff();
    open->Update();
    EXPECT_EQ(open->GetOutput()->GetNumberOfCells(), 0);
  }
  EXPECT_FALSE(QFile::exists(parts + "ScanBody-" + name + ".stl"));
}

TEST_F(PlanningExport, TwoImplantsAtOneToothAreNamedAndNothingLeavesForProduction) {
  const auto second = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&second->mesh);
  second->setCompany("Second");
  second->setDiameterText("3.5");
  second->setLengthText("8");
  model.addObject(second);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));

  for (const oxaGuiCommand command : {ExportCAD, ExportStent, ExportSurgicalPlan, ExportX1}) {
    prompts.shown.clear();
    prompts.fileRequests.clear();
    doc.runGuiCommand(command, kCommandOn);
    EXPECT_THAT(prompts.text(), HasSubstr("More than one implant stands at these teeth"))
        << static_cast<int>(command);
    EXPECT_THAT(prompts.text(), HasSubstr("Tooth 36: "));
    EXPECT_THAT(prompts.text(), HasSubstr("Second unknown 3.5 × 8 mm"));
    EXPECT_TRUE(prompts.fileRequests.empty());
    EXPECT_FALSE(version().m_locked);
  }
  // Opened again, the case keeps the first and says which one it removed.
  ScriptedPrompts quiet;
  QString error;
  EXPECT_TRUE(
      exportPlanningBatch(qPath(folder / "4711"), {}, {}, CaseEnvironment{quiet}, error).exists())
      << error.toStdString();
  EXPECT_THAT(quiet.text(), HasSubstr("Tooth 36, version 1: Second unknown 3.5 × 8 mm"));
}

TEST_F(TemplateExport, TheDefaultNameCannotLeaveTheExportFolder) {
  doc.window().settings().cadExportDir = qPath(folder.path());
  model.setCaseAttribute("../../4711", "caseID", true);
  prompts.files = {{}};
  doc.exports().exportStentStl(true);
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_EQ(QFileInfo(prompts.fileRequests[0].start).absolutePath(), qPath(folder.path()));
}

// Before any export the chooser opens beside the case, neither at the root nor in the program's
// working folder.
TEST_F(TemplateExport, BeforeAnyExportTheNameIsProposedInTheCasesFolder) {
  doc.window().settings().cadExportDir.clear();
  model.setCaseAttribute("4711", "caseID", true);
  prompts.files = {{}};
  doc.exports().exportStentStl(true);
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_EQ(prompts.fileRequests[0].start,
            QFileInfo(session.getFilePath()).absolutePath() + "/4711-Stent.stl");
  EXPECT_TRUE(QFileInfo(session.getFilePath()).exists());
}

TEST_F(TemplateExport, TheBatchExportWritesTheTemplateInCaseCoordinatesBesideTheCase) {
  ScriptedPrompts quiet;
  oxaDocument batch;
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  QString warning = QStringLiteral("left from before");
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning);
  ASSERT_EQ(written.size(), 1) << error.toStdString();
  ASSERT_EQ(written[0].filePath(), caseFolder + "/4711-Stent.stl");
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
  const ON_3dPoint inCase = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  EXPECT_LT(distance(centreOf(readStl(written[0].filePath())), &inCase.x), 1e-3);
}

// A template computed again goes in after a copy of the one before it: the batch prints the jaw's
// template, not the copy that comes first.
TEST_F(TemplateExport, TheBatchExportPrintsTheJawsTemplateBeforeACopyOfAnEarlierOne) {
  place(addMesh(model, "Stent-old"), ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
  model.removeObject(model.findObjectsByName(QStringLiteral("StentLJ")).front());
  place(addMesh(model, "StentLJ"), ballStoredUnder(kStentPlacement, seat), kStentPlacement);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  ScriptedPrompts quiet;
  oxaDocument batch;
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error);
  ASSERT_EQ(written, QFileInfoList{QFileInfo(caseFolder + "/4711-Stent.stl")})
      << error.toStdString();
  const ON_3dPoint inCase = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  EXPECT_LT(distance(centreOf(readStl(written[0].filePath())), &inCase.x), 1e-3);
}

/// Case 4711 with a template on each jaw, saved: the upper one seats elsewhere and was designed for
/// a printer of its own.
class TemplatesOfBothJaws : public TemplateExport {
 protected:
  TemplatesOfBothJaws() {
    oxaPolyData* upper = addMesh(model, "StentUJ");
    place(upper, ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
    setAttribute(upper, QStringLiteral("Form3"), "printerName");
    setAttribute(upper, QStringLiteral("2"), "printerOffset");
    session.SetModifiedFlag(true);
    EXPECT_TRUE(doc.storage().saveCase(true, false, false));
  }

  const QString caseFolder = qPath(folder / "4711");
};

// Each jaw's template goes to a file of its own, named for its jaw and its printer, and each file
// holds its jaw's template where the case places it.
TEST_F(TemplatesOfBothJaws, TheBatchExportWritesEachJawsTemplateToItsOwnFile) {
  ScriptedPrompts quiet;
  QString error;
  oxaDocument batch;
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error);
  const QString lowerFile = caseFolder + "/4711-LJ-Stent.stl";
  const QString upperFile = caseFolder + "/4711Form32-UJ-Stent.stl";
  ASSERT_EQ(written, QFileInfoList({QFileInfo(lowerFile), QFileInfo(upperFile)}))
      << error.toStdString() << QDir(caseFolder).entryList({"*.stl"}).join(' ').toStdString();
  const ON_3dPoint lower = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  const ON_3dPoint upper = kModelPlacement * ON_3dPoint(guideSeat[0], guideSeat[1], guideSeat[2]);
  EXPECT_LT(distance(centreOf(readStl(lowerFile)), &lower.x), 1e-3);
  EXPECT_LT(distance(centreOf(readStl(upperFile)), &upper.x), 1e-3);
  EXPECT_FALSE(QFileInfo::exists(caseFolder + "/4711-Stent.stl"));

  // A jaw's template that is no solid stops both, and the reason names the jaw.
  for (const QFileInfo& file : written) QFile::remove(file.filePath());
  model.findObjectsByName(QStringLiteral("StentUJ"))
      .front()
      ->setPolyData(crossingBallsUnder(kGuidePlacement, guideSeat));
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  oxaDocument again;
  EXPECT_TRUE(exportStentForPrinter(caseFolder, again, CaseEnvironment{quiet}, error).isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr("The upper jaw's template: The template is not one "
                                             "closed solid"));
  EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl"}).isEmpty());
}

using TemplateAdvice = TemplateExport;

// A case that had one template, exported under the case's name, and gains the other jaw's: the
// earlier file is the user's and stays, but is named, since either jaw's could be taken for it.
TEST_F(TemplateAdvice, TheOneTemplateFileOfBeforeIsNamedBesideTheJawsFiles) {
  const QString caseFolder = qPath(folder / "4711");
  const QString before = caseFolder + "/4711-Stent.stl";
  oxaPolyData* upper = addMesh(model, "StentUJ");
  place(upper, ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
  setAttribute(upper, QStringLiteral("Form3"), "printerName");
  setAttribute(upper, QStringLiteral("2"), "printerOffset");
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  {
    QFile file(before);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("solid earlier\nendsolid earlier\n");
  }
  ScriptedPrompts quiet;
  QString error, warning;
  oxaDocument batch;
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning);
  ASSERT_EQ(written.size(), 2) << error.toStdString();
  EXPECT_THAT(warning.toStdString(),
              HasSubstr(QDir::toNativeSeparators(before).toStdString() + " is still beside"));
  EXPECT_THAT(warning.toStdString(), testing::Not(HasSubstr("Form32-Stent.stl")));
  EXPECT_TRUE(QFileInfo::exists(before));

  // Without it there is nothing to tell.
  QFile::remove(before);
  oxaDocument again;
  ASSERT_EQ(
      exportStentForPrinter(caseFolder, again, CaseEnvironment{quiet}, error, &warning).size(), 2);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

// Without an implant there is nothing to build a reduction surface over: the command says so
// before it asks for its values, where it used to ask for all three and end without a word.
TEST_F(TemplateAdvice, InsertingAReductionSurfaceWithoutImplantsSaysWhyNoneResults) {
  // Each question that comes is confirmed, and the next one looked for.
  auto asked = std::make_shared<int>(0);
  auto confirm = std::make_shared<std::function<void()>>();
  *confirm = [asked, next = std::weak_ptr(confirm)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (++*asked < 3) QTimer::singleShot(0, *next.lock());
    dialog->accept();
  };
  QTimer::singleShot(0, *confirm);
  EXPECT_FALSE(doc.templateWorkflow().insertReductionSurface());
  EXPECT_EQ(*asked, 0);
  EXPECT_NE(prompts.text().find("plan an implant first"), std::string::npos) << prompts.text();
  EXPECT_EQ(session.findObjectByName("red.surf-1"), nullptr);
}

// The template export proposes each jaw's file under its jaw's name, so that one jaw's template
// is not offered to replace the other's.
TEST_F(TemplatesOfBothJaws, EachJawsTemplateIsProposedUnderItsJawsName) {
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    session.setCurrentJaw(jaw);
    prompts.files = {{}};
    prompts.fileRequests.clear();
    EXPECT_FALSE(doc.exports().exportStentStl(true));
    ASSERT_EQ(prompts.fileRequests.size(), 1u) << prompts.text();
    EXPECT_EQ(QFileInfo(prompts.fileRequests[0].start).fileName(),
              jaw == kLowerJaw ? "4711-LJ-Stent.stl" : "4711-UJ-Stent.stl");
  }
}

}  // namespace
