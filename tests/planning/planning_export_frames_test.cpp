#include <gmock/gmock.h>

#include <vtkImageInterpolator.h>
#include <vtkNew.h>
#include <set>

#include "casefile/texts/user_strings.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/planning/export_fixtures.h"
#include "tests/support/python.h"
#include "tests/support/rhino3dm.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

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

}  // namespace
