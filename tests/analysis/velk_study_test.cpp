#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <vtkImplicitPolyDataDistance.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>
#include <numbers>

#include "analysis/velk_volumes.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant.h"
#include "planning/analysis/studies.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/objects/case_objects.h"
#include "planning/volume_design/volume_designer.h"
#include "support/settings/planning_values.h"
#include "tests/analysis/study_case.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_clearance.h"
#include "tests/support/vtk_verdict.h"
#include "tools/sample_catalogue/shapes.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

constexpr double kCutRadius = 1.5;

// A flat scan 40 mm square at z = `height`, facing up: the study keeps what lies beneath it.
CFlatMesh sheetAt(double height) {
  CFlatMesh sheet = test::gridMesh(20);
  for (int v = 0; v < sheet.getNumberOfVertices(); ++v) {
    const Point3f p = sheet.getVertex(v);
    sheet.setVertex(v, Point3f(2 * p.x() - 20, 2 * p.y() - 20, static_cast<float>(height)));
  }
  return sheet;
}

// Each curve in the plane across y through its first node.
void drawCurves(oxaPointCloud& cloud, const std::vector<std::vector<Point3d>>& curves) {
  for (const auto& nodes : curves) {
    const double normal[3] = {0, 1, 0};
    cloud.setCurrentPlane(nodes.front().data(), normal);
    for (const Point3d& node : nodes) cloud.addPoint(node, false);
    ASSERT_GE(cloud.commitCurrentPlane(false), 0);
  }
}

TEST(VelkStudyVolumes, TheClipSurfaceSplitsTheRegionIntoItsTwoSides) {
  const test::CapturedDiagnostics quiet;
  // A box from the axis 8 mm along x, 3.5 mm across, up 5 mm; the scan at z = 3, a clip at x = 4.
  const auto box = makeVelkBoxMesh({{4, 0, 2.5}, {1, 0, 0}, {0, 1, 0}, {8, 3.5, 5}});
  const CFlatMesh scan = sheetAt(3), body = test::cylinderMesh(kCutRadius, -10, 10);
  CFlatMesh clip = test::gridMesh(20);
  for (int v = 0; v < clip.getNumberOfVertices(); ++v) {
    const Point3f p = clip.getVertex(v);
    clip.setVertex(v, Point3f(4, 2 * p.x() - 20, 2 * p.y() - 20));
  }
  const VelkVolumes volumes = computeVelkStudyVolumes(*box, scan, body, &clip, "ISaTop");
  ASSERT_EQ(volumes.failure, "");
  std::vector<double> found;
  for (const VelkPiece& piece : volumes.pieces) {
    EXPECT_TRUE(piece.name.startsWith("ISaTop: "));
    found.push_back(test::judgeWithVtk(*piece.mesh).volume);
  }
  std::ranges::sort(found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0], (4 * 3.5 - test::polygonArea(kCutRadius) / 2) * 3, 0.01);
  EXPECT_NEAR(found[1], 4 * 3.5 * 3, 0.01);
}

TEST(VelkStudyVolumes, ACutThatFailsNamesItsBoxAndGivesNoPiece) {
  const test::CapturedDiagnostics quiet;
  const auto box = makeVelkBoxMesh({{4, 0, 2.5}, {1, 0, 0}, {0, 1, 0}, {8, 3.5, 5}});
  // A cutting geometry that holds nothing cannot be taken away.
  const VelkVolumes volumes =
      computeVelkStudyVolumes(*box, sheetAt(3), CFlatMesh(), nullptr, "ISaVol");
  EXPECT_THAT(volumes.failure.toStdString(),
              testing::StartsWith("ISaVol: taking the cutting geometry away failed"));
  EXPECT_TRUE(volumes.pieces.empty());
}

// An upright implant at the origin, with a made-up cutting body of its own: a cylinder along its
// axis. The reference points reach 5 mm up, the clip surface's curves lie far off at x = 100.
// The scan is each test's.
class VelkStudy : public testing::Test, public test::ViewedDocument {
 protected:
  VelkStudy() {
    EXPECT_TRUE(QFile::copy(sampleCataloguePath(), QString::fromStdString(folder / "c.db")));
    catalogue = buildRepositories({}, prompts, QString::fromStdString(folder / "c.db"));
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    session.setCurrentJaw(kLowerJaw);
    showPhantom();
    session.setMode(kEditingMode, false, false);
    doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ");
    session.options().m_nSliceViewMode = kAlongObject;
    implant = insertSampleImplant(doc, 3, 6);
    EXPECT_TRUE(implant);
    doc.objects().setObjectTransform(&implant->mesh, ON_Xform::Identity(), ViewType::Unassigned,
                                     false);
    study.loadCuttingGeometry = [](const QString& code) -> std::unique_ptr<CFlatMesh> {
      if (code != "SMP-ST-40-100") return nullptr;
      return std::make_unique<CFlatMesh>(test::cylinderMesh(kCutRadius, -10, 10));
    };
    for (int i = 0; i < 3; ++i) doc.executeCommand(VolumeEditNewVolume);
    draw(0, {{{0, 5, 0}, {0, 5, 2.5}, {0, 5, 5}}});
    draw(1, {{{100, -5, -10}, {100, 0, -10}, {100, 5, -10}},
             {{100, -5, 10}, {100, 0, 10}, {100, 5, 10}}});
  }

  void draw(int volume, const std::vector<std::vector<Point3d>>& curves) {
    drawCurves(*doc.volumeDesigner().getPointCloud(volume), curves);
  }

  std::vector<const oxaPolyData*> results() const {
    std::vector<const oxaPolyData*> found;
    for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion)) {
      if (getObjectUserDataNameW(object).startsWith("ISa")) found.push_back(object);
    }
    return found;
  }

  // The name's volume, and VTK's of its mesh.
  static std::pair<double, double> volumesOf(const oxaPolyData& piece) {
    const QString name = getObjectUserDataNameW(&piece);
    const double named = name.section(' ', 1, 1).toDouble();
    const auto mesh = polyDataToFlatMesh(piece.getMesh(), getObjectUserDataXform(&piece));
    return {named, test::judgeWithVtk(*mesh).volume};
  }

  test::ScratchFolder folder;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
  oxaImplant* implant = nullptr;
  ::VelkStudy& study = doc.studies().velk;
};

TEST_F(VelkStudy, TheBoxThatTheScanCrossesIsOnePieceBesideTheCuttingBodyAndBelowTheScan) {
  const test::CapturedDiagnostics quiet;
  // The boxes start at the axis: half of the body's section leaves each.
  const double section = 8 * 3.5 - test::polygonArea(kCutRadius) / 2;
  struct Case {
    double scan;
    const char* measured;
    double height;
    const char* missed;
  };
  // The top box reaches from the implant's zero up 5 mm, the bottom one 4 mm down, each run on
  // the slices along the implant, whatever the run before made active: one below the other.
  std::vector<Box3f> footprints;
  for (const Case& c : {Case{3, "ISaTop", 3, "ISaVol"}, Case{-1, "ISaVol", 3, "ISaTop"}}) {
    const CFlatMesh sheet = sheetAt(c.scan);
    doc.objects().insertSurfaceObject(&sheet, "surface scan");
    prompts.shown.clear();
    prompts.texts = {QString("4")};
    study.analyzeVelkFit();
    EXPECT_EQ(prompts.text(), std::string(c.missed) +
                                  ": the study surface does not pass through the box, which so "
                                  "has no piece.");
    ASSERT_EQ(results().size(), 2u) << prompts.text();
    const oxaPolyData* piece = results()[0];
    if (getObjectUserDataNameW(piece) == "ISa-Clip") piece = results()[1];
    const QString name = getObjectUserDataNameW(piece);
    EXPECT_EQ(name.section(':', 0, 0), c.measured);
    const auto [named, byVtk] = volumesOf(*piece);
    EXPECT_EQ(name, QString(c.measured) + QString::asprintf(": %.4g mm^3", named));
    EXPECT_NEAR(named, section * c.height, 0.01) << name.toStdString();
    EXPECT_NEAR(byVtk, section * c.height, 0.01);
    EXPECT_EQ(attributeText(piece, "user_defined_stl"), "true");
    footprints.push_back(
        polyDataToFlatMesh(piece->getMesh(), getObjectUserDataXform(piece))->getBoundingBox());
  }
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_NEAR(footprints[0].min[axis], footprints[1].min[axis], 0.01) << axis;
    EXPECT_NEAR(footprints[0].max[axis], footprints[1].max[axis], 0.01) << axis;
  }
  // The bottom distance is offered as entered; an empty answer ends the study, changing nothing.
  prompts.textRequests.clear();
  prompts.texts = {QString("")};
  study.analyzeVelkFit();
  EXPECT_EQ(prompts.textRequests.at(0).proposal, "4");
  EXPECT_EQ(results().size(), 2u);
}

TEST_F(VelkStudy, AStudyThatCannotRunSaysWhyAndKeepsTheEarlierResults) {
  const test::CapturedDiagnostics quiet;
  const CFlatMesh sheet = sheetAt(3);
  doc.objects().addPolyData(meshToPolyData(&sheet), "surface scan");
  prompts.texts = {QString("4")};
  study.analyzeVelkFit();
  ASSERT_EQ(results().size(), 2u) << prompts.text();

  prompts.shown.clear();
  study.loadCuttingGeometry = [](const QString&) { return nullptr; };
  prompts.texts = {QString("4")};
  study.analyzeVelkFit();
  EXPECT_EQ(prompts.text(), "could not find cutting geometry for order code:SMP-ST-40-100");
  EXPECT_EQ(results().size(), 2u);

  prompts.shown.clear();
  session.options().m_nSliceViewMode = kAlongVolumeAxes;
  study.analyzeVelkFit();
  EXPECT_EQ(prompts.text(), "Please use surf along object mode for analysis");

  prompts.shown.clear();
  doc.volumeDesigner().getPointCloud(0)->removePlane(-1);
  study.analyzeVelkFit();
  EXPECT_THAT(prompts.text(), HasSubstr("exactly one curve of the first volume, you now have 0"));
  EXPECT_EQ(results().size(), 2u);
}

// A case without views, and so without the arch.
class VelkStudyWithoutViews : public StudyCase {};

TEST_F(VelkStudyWithoutViews, IsToldWhatItLacksAndGetsNoVolumes) {
  const test::CapturedDiagnostics quiet;
  ASSERT_TRUE(insertSample(3, 6));
  ::VelkStudy& study = doc.studies().velk;
  study.analyzeVelkFit();
  EXPECT_THAT(prompts.text(), HasSubstr("exactly one curve of the first volume, you now have 0"));
  EXPECT_EQ(doc.volumeDesigner().countPointClouds(), 0);

  // Without the arch the boxes would have no side to lie on.
  for (int i = 0; i < 2; ++i) doc.executeCommand(VolumeEditNewVolume);
  drawCurves(*doc.volumeDesigner().getPointCloud(0), {{{0, 5, 0}, {0, 5, 2.5}, {0, 5, 5}}});
  drawCurves(*doc.volumeDesigner().getPointCloud(1),
             {{{100, -5, -10}, {100, 0, -10}, {100, 5, -10}},
              {{100, -5, 10}, {100, 0, 10}, {100, 5, 10}}});
  session.options().m_nSliceViewMode = kAlongObject;
  prompts.shown.clear();
  study.analyzeVelkFit();
  EXPECT_THAT(prompts.text(), HasSubstr("The study needs the dental arch"));
  EXPECT_EQ(doc.volumeDesigner().countPointClouds(), 2);
}

}  // namespace

namespace {

int pointsOutside(const CFlatMesh& body, std::vector<std::array<double, 3>> points) {
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(test::toVtkTriangles(body));
  return static_cast<int>(std::ranges::count_if(points, [&](std::array<double, 3>& p) {
    return distance->EvaluateFunction(p.data()) > 1e-4;
  }));
}

struct SampleImplant {
  QString orderCode;
  double diameter = 0;
  double length = 0;
  QByteArray model;
};

std::vector<SampleImplant> sampleImplants() {
  std::vector<SampleImplant> implants;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "velk-sample");
    database.setDatabaseName(sampleCataloguePath());
    EXPECT_TRUE(database.open());
    QSqlQuery query(
        "SELECT order_code, diameter, length, polfile FROM implant JOIN implant_model "
        "ON implant_model.implant_id = implant.id",
        database);
    while (query.next()) {
      implants.push_back({query.value(0).toString(), query.value(1).toDouble(),
                          query.value(2).toDouble(), query.value(3).toByteArray()});
    }
  }
  QSqlDatabase::removeDatabase("velk-sample");
  return implants;
}

// The study with the bodies that the program ships for the sample implants.
class VelkSample : public VelkStudy {
 protected:
  VelkSample() { study.loadCuttingGeometry = ::VelkStudy(doc).loadCuttingGeometry; }
};

// Each implant of the sample catalogue has a closed cutting body that holds the implant and the
// column above its shoulder, up to the study's reference level.
TEST_F(VelkSample, EveryImplantOfTheSampleCatalogueHasABodyAroundItAndItsColumn) {
  const std::vector<SampleImplant> implants = sampleImplants();
  ASSERT_FALSE(implants.empty());
  for (const SampleImplant& implant : implants) {
    SCOPED_TRACE(implant.orderCode.toStdString());
    const std::unique_ptr<CFlatMesh> body = loadPolMeshFromResource(implant.orderCode, "BoneStudy");
    ASSERT_NE(body, nullptr);
    const test::Verdict verdict = test::judgeWithVtk(*body);
    EXPECT_TRUE(verdict.isSolid());
    EXPECT_GT(verdict.volume, 0);
    const Box3f box = body->getBoundingBox();
    EXPECT_NEAR(box.min.z(), -implant.length, 1e-4);
    EXPECT_NEAR(box.max.z(), sample::kCuttingBodyRise, 1e-4);
    EXPECT_LE(std::max(box.max.x(), box.max.y()), implant.diameter / 2 + 1e-4);

    const std::unique_ptr<CFlatMesh> model = readPolMeshFromByteArray(implant.model);
    ASSERT_NE(model, nullptr);
    std::vector<std::array<double, 3>> points;
    for (int v = 0; v < model->getNumberOfVertices(); ++v) {
      // Pulled a hair towards the axis: the crests lie on the body's surface.
      const Point3f p = model->getVertex(v);
      points.push_back({0.999 * p.x(), 0.999 * p.y(), p.z()});
    }
    const double radius = 0.95 * implant.diameter / 2;
    for (double z = 0.5; z < sample::kCuttingBodyRise; z += 2) points.push_back({radius, 0, z});
    EXPECT_EQ(pointsOutside(*body, points), 0);
  }
}

// The body of the sample implant of 4 mm takes from the box, which reaches 1.75 mm to either side
// of the axis, more than the half disc of 1.75 mm and less than the half of its own section.
TEST_F(VelkSample, TheShippedBodyIsLeftOutOfTheBoxBesideTheImplant) {
  const test::CapturedDiagnostics quiet;
  const CFlatMesh sheet = sheetAt(3);
  doc.objects().insertSurfaceObject(&sheet, "surface scan");
  prompts.texts = {QString("4")};
  study.analyzeVelkFit();
  const oxaPolyData* piece = nullptr;
  for (const oxaPolyData* result : results()) {
    if (getObjectUserDataNameW(result).startsWith("ISaTop: ")) piece = result;
  }
  ASSERT_NE(piece, nullptr) << prompts.text();
  const auto [named, byVtk] = volumesOf(*piece);
  const double box = 8 * 3.5 * 3;
  const double bodySection = 36 * 2 * 2 * std::sin(std::numbers::pi / 18) / 2;
  EXPECT_GT(named, box - bodySection / 2 * 3);
  EXPECT_LT(named, box - std::numbers::pi * 1.75 * 1.75 / 2 * 3);
  EXPECT_NEAR(byVtk, named, 0.01);
}

}  // namespace
