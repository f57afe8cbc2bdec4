/*
 * Checks how realised implant positions are recovered from a scan taken after the operation, first
 * through the fitting functions and then through the study's commands. Scans are made by appending
 * abutment meshes to the phantom's scan at known poses, so every fitted pose has a truth to be
 * measured against. The fitting tests prepare the finished scan themselves and read the log from a
 * stream. The command tests put objects into a document, queue the answers to its prompts, run the
 * study and look at the messages, the objects and the undo stack.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUndoStack>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "analysis/pin_check.h"
#include "analysis/post_scan_fit.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/modelling/scan_body_fit_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "planning/analysis/studies.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/workflow/workflow.h"
#include "tests/analysis/study_case.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tools/sample_catalogue/shapes.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kDegree = std::numbers::pi / 180;

ON_Xform plannedAt(int fdi) { return test::implantPlacementAt(fdi); }

// Where the abutment really stands: 0.3 mm beside the plan and tilted by 1.5 degrees about a
// direction across the axis, through the shoulder.
ON_Xform offThePlan(const ON_Xform& planned) {
  // The tilt applies first and the shift second, both in the plan's own frame. The shoulder ends
  // 0.3 mm off the plan, but at z = -10 the tilt takes back about 0.26 mm of that, so the
  // deviation shows mainly at the shoulder and in the angle.
  return planned * ON_Xform::Translation({0.3, 0, 0}) *
         ON_Xform::Rotation(1.5 * kDegree, {0, 1, 0}, {0, 0, 0});
}

double angleBetween(const ON_Xform& a, const ON_Xform& b) {
  ON_3dVector u = a * ON_3dVector(0, 0, 1), v = b * ON_3dVector(0, 0, 1);
  u.Unitize();
  v.Unitize();
  // Without the clamp, rounding on parallel axes could hand acos a value above 1 and turn the
  // angle into NaN.
  return std::acos(std::clamp(ON_DotProduct(u, v), -1.0, 1.0)) / kDegree;
}

// The height z is taken along each placement's own axis, so the distance reacts to shift and tilt
// but not to a turn about the axis.
double distanceAt(const ON_Xform& a, const ON_Xform& b, double z) {
  return (a * ON_3dPoint(0, 0, z)).DistanceTo(b * ON_3dPoint(0, 0, z));
}

std::unique_ptr<CFlatMesh> narrowAstraAbutment() {
  // This is the row with diameters 6 and 5, height 12 and open ends. Its 12 rotations are the 12
  // that the tests pass to findScanAbutment along with this mesh.
  const ScanAbutmentGeometry geometry = *scanAbutmentGeometryOf("Astra Tech", 4.0, 0);
  return makeScanBodyFitMesh(geometry.diameter, geometry.secondDiameter, geometry.height,
                             geometry.offset, geometry.openEnds);
}

// The phantom's scan on its CT with the abutments standing where `truths` put them.
CFlatMesh postScan(const std::vector<ON_Xform>& truths) {
  CFlatMesh scan = test::meshOf(phantom::makeScan({.scanToVolume = phantom::Pose{}}));
  const auto abutment = narrowAstraAbutment();
  for (const ON_Xform& truth : truths) {
    // transformMesh changes the mesh in place, so each pose needs a fresh copy; otherwise the
    // second abutment would be placed on top of the first one's transform.
    CFlatMesh placed = *abutment;
    transformMesh(placed, toTransformation(truth));
    scan.appendMesh(placed);
  }
  return scan;
}

// Call this after the last appendMesh, so that the edges and the spatial hash cover the appended
// bodies too. The second hash argument follows the scan's mean edge length.
void prepare(CFlatMesh& scan) {
  scan.computePolygonEdges();
  scan.buildSpatialHash(1.0, 4 * scan.getEdgeLengthStatistics().mean());
}

TEST(PostScanAnalysis, MakersRulesChooseTheAbutmentGeometry) {
  struct Case {
    const char* company;
    double diameter;
    int cylindrical;
    double d, d1, h;
    bool open;
    int turns;
  };
  // The rows sit on both sides of the rules' limits. The closed 5/5 body needs the cylindrical
  // flag and diameter 4.0, for at 4.499 the flag no longer brings it. Straumann's height goes from
  // 12 to 13 between 4.1 and 4.8, and a name holding both makers gets Astra's sizes.
  const Case cases[] = {
      {"Astra Tech", 4.0, 1, 5, 5, 12, false, 1},
      {"Astra Tech", 4.0, 0, 6, 5, 12, true, 12},
      {"Astra Tech", 4.499, 1, 6, 5, 12, true, 10},
      {"Straumann", 4.8, 0, 5, 4.5, 13, true, 10},
      {"Straumann", 4.1, 0, 5, 4.5, 12, true, 10},
      {"Astra Straumann", 4.8, 0, 6, 5, 12, true, 10},
      {"Sample (not for clinical use)", 4.0, 1, 3.4, 2.8, 8, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.company) + " " + std::to_string(c.diameter));
    const auto geometry = scanAbutmentGeometryOf(c.company, c.diameter, c.cylindrical);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->diameter, c.d);
    EXPECT_EQ(geometry->secondDiameter, c.d1);
    EXPECT_EQ(geometry->reportedHeight(), c.h);
    EXPECT_EQ(geometry->openEnds, c.open);
    EXPECT_EQ(geometry->rotations, c.turns);
  }
  // An unknown maker yields an empty result and no default geometry, so callers must test it
  // before dereferencing.
  EXPECT_FALSE(scanAbutmentGeometryOf("Other Dental", 4.0, 0));
}

TEST(PostScanAnalysis, AbutmentsOffThePlanOnThePhantomsScanGiveTheirPosesBack) {
  const std::vector<ON_Xform> planned{plannedAt(35), plannedAt(36)};
  CFlatMesh scan = postScan({offThePlan(planned[0]), offThePlan(planned[1])});
  prepare(scan);
  const auto abutment = narrowAstraAbutment();
  // Both abutments are in the same scan, so each search must settle on the one beside its own plan
  // and not on the neighbour's.
  for (const ON_Xform& plan : planned) {
    std::ostringstream console;
    const auto found = findScanAbutment(scan, plan, *abutment, 12, console);
    ASSERT_TRUE(found) << console.str();
    const ON_Xform truth = offThePlan(plan);
    EXPECT_LT(distanceAt(found->realised, truth, 0), 0.05);
    EXPECT_LT(distanceAt(found->realised, truth, -10), 0.05);
    EXPECT_NEAR(angleBetween(found->realised, plan), 1.5, 0.2);
    EXPECT_THAT(console.str(), HasSubstr("*** MeshMeshBestfit 0 iNumFitPoints="));
  }
}

TEST(PostScanAnalysis, TheSampleCataloguesScanBodyIsFoundByItsRow) {
  // The sample's own body, as the catalogue makes it, turned by 40 degrees about its axis.
  const ON_Xform plan = plannedAt(36);
  // The turn applies first and about the body's own axis, so it leaves the axis where offThePlan
  // put it. The distance and angle checks cannot see it; only the rotation index does. With 12
  // turns of 30 degrees, 40 is 10 away from turn 1 and 20 away from turn 2.
  const ON_Xform truth = offThePlan(plan) * ON_Xform::Rotation(40 * kDegree, {0, 0, 1}, {0, 0, 0});
  CFlatMesh scan = test::meshOf(phantom::makeScan({.scanToVolume = phantom::Pose{}}));
  CFlatMesh body = sample::scanBody(3.4, 0.6, 8);
  transformMesh(body, toTransformation(truth));
  scan.appendMesh(body);
  prepare(scan);
  const ScanAbutmentGeometry geometry = *scanAbutmentGeometryOf(kSample, 4.0, 0);
  const auto fitMesh = makeScanBodyFitMesh(geometry.diameter, geometry.secondDiameter,
                                           geometry.height, geometry.offset, geometry.openEnds);
  ASSERT_TRUE(fitMesh);
  std::ostringstream console;
  const auto found = findScanAbutment(scan, plan, *fitMesh, geometry.rotations, console);
  ASSERT_TRUE(found) << console.str();
  EXPECT_LT(distanceAt(found->realised, truth, 0), 0.05);
  EXPECT_LT(distanceAt(found->realised, truth, -10), 0.05);
  EXPECT_NEAR(angleBetween(found->realised, plan), 1.5, 0.2);
  // Of the turns every 30 degrees, the one nearest to the flat's.
  EXPECT_EQ(found->rotation, 1);
}

TEST(PostScanAnalysis, AScanWithoutTheAbutmentGivesNoPose) {
  CFlatMesh scan = postScan({});
  prepare(scan);
  std::ostringstream console;
  EXPECT_FALSE(findScanAbutment(scan, plannedAt(36), *narrowAstraAbutment(), 12, console));
}

// An implant-shaped solid, standing as the placement puts an implant of that size.
CFlatMesh implantShape(const ON_Xform& placement, double length, double diameter) {
  const double r = diameter / 2, l = length;
  // Pairs of radius and height, from the apex at -l up to the shoulder at 0. For length 10 and
  // diameter 4 they are (0.6, -10), (1.5, -10), (2, -8.5), (2, -0.025), (1.6, 0) and (0.6, 0).
  const double profile[] = {0.3 * r, -l,     0.75 * r, -l, r,       -0.85 * l,
                            r,       -0.025, 0.8 * r,  0,  0.3 * r, 0};
  const auto surface = coneSurfaceMulti(profile, true, true, false);
  CFlatMesh mesh;
  meshFromNurbsSurfPerSpan(surface.get(), mesh, 6, 6);
  mesh.mergeDuplicateVertices(1e-6);
  transformMesh(mesh, toTransformation(placement));
  return mesh;
}

// The fit's hits and surface go to the debug folder only while logging is on.
bool aCylinderFitWritesItsHitsWhileLogging() {
  // Declared first and so destroyed last, after everything here that may still use the folder.
  const test::ScratchFolder folder;
  logfile::setDebugFolder(folder / "debug");
  const test::CapturedDiagnostics diagnostics;
  const ON_Xform planned = plannedAt(36);
  const CFlatMesh model = implantShape(planned * ON_Xform::Translation({0.2, 0, 0}), 10, 4);
  std::ostringstream console;
  // The first fit runs before logging is on. It must succeed and still leave no debug folder,
  // which shows that the files of the second fit come from logging and not from fitting as such.
  if (!fitImplantOnModel(model, planned, 10, 4, console)) return false;
  if (std::filesystem::exists(folder / "debug")) return false;
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("", "");
  if (!logfile::isLogging() || !fitImplantOnModel(model, planned, 10, 4, console)) return false;
  // If the file was never written, the stream fails to open, the text stays empty and the function
  // returns false.
  std::ifstream hits(folder / "debug" / "cylhit.out");
  const std::string text{std::istreambuf_iterator<char>(hits), {}};
  return !text.empty();
}

// In a process of its own, because logging cannot be switched off again. The process starts
// afresh: a child forked from this one would lack the threads that hold what they allocated, and
// the leak checker would take that for lost.
TEST(PostScanAnalysisDeathTest, ACylinderFitWritesItsHitsWhileLogging) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries the result out of the child process. The function has returned before
  // std::exit runs, so its scratch folder is destroyed normally; std::exit itself would not unwind
  // the stack.
  EXPECT_EXIT(std::exit(aCylinderFitWritesItsHitsWhileLogging() ? 0 : 1),
              testing::ExitedWithCode(0), "");
}

// Runs the study's commands on a document with scripted prompts. The hook that would show the
// result file only records its path, so a test can read the file, and an empty `opened` means that
// no result was shown.
class PostScanAnalysisCommands : public StudyCase {
 protected:
  PostScanAnalysisCommands() {
    study.openResultFile = [this](const QString& path) {
      opened = path;
      return true;
    };
  }

  oxaImplant* astraAt(int quadrant, int position, const ON_Xform& placement) {
    oxaImplant* implant = insertSample(quadrant, position, placement);
    // The sample implant takes the maker's name so that the study chooses Astra's abutment, the
    // 6/5/12 one that the log is checked for. A failed insertion is passed on as null for the test
    // to assert.
    if (implant) implant->setCompany("Astra Tech");
    return implant;
  }

  PostScanAnalysis& study = doc.studies().postScan;
  QString opened;
};

TEST_F(PostScanAnalysisCommands, AnalysisTellsEachImplantAndTheOneWithoutAbutment) {
  ASSERT_TRUE(astraAt(3, 6, plannedAt(36)));
  // Its abutment is not in the scan.
  ASSERT_TRUE(astraAt(3, 5, plannedAt(35)));
  const CFlatMesh scan = postScan({offThePlan(plannedAt(36))});
  doc.objects().addPolyData(meshToPolyData(&scan), "PostScanKessat-1");

  // One reply for each implant, the second without a text. The run must go on regardless: 36 is
  // measured and 35 is reported as failed.
  prompts.texts = {"0", std::nullopt};
  study.analyzePostScan();
  const std::string clipboard = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_THAT(clipboard, HasSubstr("Planing deviations caseID:"));
  EXPECT_THAT(clipboard, HasSubstr("Fitting Scan Abutment with Geometry with D=6 D1=5 h=12"));
  EXPECT_THAT(clipboard, HasSubstr("Check analyse for Implant position: 36"));
  EXPECT_THAT(clipboard, HasSubstr("Angle:\t\t1.5 degree."));
  EXPECT_THAT(clipboard, HasSubstr("to  the realized implant axis"));
  EXPECT_THAT(clipboard, HasSubstr("Fitting Pin at position: 35 failed."));
  // Two implants but one pin and one implant object, because a position whose fit failed gets
  // none.
  EXPECT_EQ(countNamed("CheckPin"), 1);
  EXPECT_EQ(countNamed("CheckImplant"), 1);
  EXPECT_THAT(prompts.text(),
              HasSubstr("Some implant positions could not be deduced from the optical scan."));
  // The closing message names the file that was written and shown.
  ASSERT_FALSE(opened.isEmpty());
  EXPECT_THAT(prompts.text(), HasSubstr(QDir::toNativeSeparators(opened).toStdString()));
  QFile file(opened);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string written = file.readAll().toStdString();
  EXPECT_THAT(written, HasSubstr("analysis w.r.t biological directions"));
  EXPECT_THAT(written, HasSubstr("Check analyse for Implant position: 36"));
  // Every implant was asked about its abutment.
  EXPECT_EQ(prompts.textRequests.size(), 2);

  // A second run replaces the check objects of the first.
  prompts.texts = {"0", "0"};
  study.analyzePostScan();
  EXPECT_EQ(countNamed("CheckPin"), 1);
}

TEST_F(PostScanAnalysisCommands, TwoPostScansAreRefusedLikeNone) {
  const CFlatMesh scan = postScan({});
  doc.objects().addPolyData(meshToPolyData(&scan), "PostScanKessat-1");
  // With two candidates the study does not pick one; it gives the same message as for a missing
  // scan and writes no result.
  doc.objects().addPolyData(meshToPolyData(&scan), "PostScanKessat-2");
  study.analyzePostScan();
  EXPECT_THAT(prompts.text(), HasSubstr("PostScanKessat scan is missing."));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PostScanAnalysisCommands, ACancelledImportKeepsTheOldPostScan) {
  const CFlatMesh scan = postScan({});
  doc.objects().addPolyData(meshToPolyData(&scan), "PostScanKessat-1");
  // An empty list of files stands for a chooser that was cancelled.
  prompts.files.push_back({});
  study.importPostScan(170000);
  EXPECT_EQ(countNamed("PostScanKessat-1"), 1);

  QTemporaryDir folder;
  const QString file = folder.filePath("post.stl");
  ASSERT_TRUE(scan.writeBinaryStl(file.toStdString()));
  prompts.files.push_back({file});
  // Kept only to compare addresses. The import replaces the object, so the pointer must not be
  // dereferenced afterwards.
  const oxaPolyData* old = session.model().findObjectByName("PostScanKessat-1");
  study.importPostScan(170000);
  ASSERT_EQ(countNamed("PostScanKessat-1"), 1);
  EXPECT_NE(session.model().findObjectByName("PostScanKessat-1"), old);
}

TEST_F(PostScanAnalysisCommands, CylinderFitMovesTheImplantOntoTheModelInOneUndoStep) {
  const ON_Xform planned = plannedAt(36);
  oxaImplant* implant = astraAt(3, 6, planned);
  ASSERT_TRUE(implant);
  // The study works on the active object, so the implant is selected through its mesh before the
  // fit.
  doc.selection().activateModelObject(&implant->mesh, false, false);
  const ON_Xform truth = planned * ON_Xform::Translation({0.25, -0.1, 0});
  // The shape has the implant's own length and diameter and stands about 0.27 mm beside the plan,
  // so the fit has only a sideways shift to find.
  const CFlatMesh model = implantShape(truth, implant->getLength(), implant->getDiameter());
  doc.objects().addPolyData(meshToPolyData(&model), getModelObjectName(session.currentJaw()));
  ASSERT_TRUE(doc.objects().getModel());

  const int steps = doc.workflow().getUndoStack().count();
  study.fitCylinderOnHits();
  // Asserted, because the undo below would otherwise take back some earlier step instead of the
  // fit.
  ASSERT_EQ(doc.workflow().getUndoStack().count(), steps + 1) << prompts.text();
  const ON_Xform moved = implant->getPlacement();
  // On the shape's axis, 0.2 mm above where its shoulder was fitted.
  const ON_Xform expected = truth * ON_Xform::Translation({0, 0, 0.2});
  // The bound is well below the 0.2 mm lift, so a placement without the lift would fail here.
  EXPECT_LT(distanceAt(moved, expected, 0), 0.05);
  EXPECT_LT(distanceAt(moved, expected, -10), 0.05);
  doc.workflow().getUndoStack().undo();
  // Undo must bring back the stored placement, hence a bound far tighter than the fit's.
  EXPECT_LT(distanceAt(implant->getPlacement(), planned, 0), 1e-9);
}

TEST_F(PostScanAnalysisCommands, CylinderFitWithoutAShapeOnTheAxisMovesNothing) {
  oxaImplant* implant = astraAt(3, 6, plannedAt(36));
  ASSERT_TRUE(implant);
  doc.selection().activateModelObject(&implant->mesh, false, false);
  // The shape stands at 35 while the selected implant is at 36, so a model exists but has nothing
  // to fit on the implant's axis.
  const CFlatMesh model = implantShape(plannedAt(35), 10, 4);
  doc.objects().addPolyData(meshToPolyData(&model), getModelObjectName(session.currentJaw()));
  const int steps = doc.workflow().getUndoStack().count();
  study.fitCylinderOnHits();
  // A failed fit must not leave an empty step on the undo stack either.
  EXPECT_EQ(doc.workflow().getUndoStack().count(), steps);
  EXPECT_THAT(prompts.text(), HasSubstr("Nothing was moved."));
}

}  // namespace
