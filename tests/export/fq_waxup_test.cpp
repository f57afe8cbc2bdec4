/*
 * Checks that buildFqWaxupModel splits one merged wax-up mesh into teeth and gives each its
 * quadrant and position from a spline along the arch. Two tests build the mouth themselves:
 * madeTeeth places the centres, crown makes an open shell at each, and the shells are appended to
 * a single mesh that carries no numbers. fdiOf then finds the true number of a record by distance,
 * independently of the number the builder gave it. A further test does the same with crowns read
 * from files. The written model is read back with readWithRhino3dm, so the file's content is
 * checked as well as the structure in memory.
 */
#include "export/cad/fq_waxup.h"

#include <gmock/gmock.h>
#include <vtkOBJReader.h>
#include <vtkPolyData.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <regex>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/archive/model.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/rhino3dm.h"

namespace {

using namespace test;
constexpr double kPi = std::numbers::pi;
constexpr double kArch = 25;

std::unique_ptr<iTorv::NurbsSurf> splineThrough(const std::vector<Point3d>& points) {
  CDataPointList list;
  for (const Point3d& p : points) list.append(CDataPoint(Vector(p), Vector(0.0, 0.0)));
  return interpolPoints(CDataPointSubset(list), kCentripetalParams, 3, true, false);
}

// The arch, a half circle with its front towards -y, from the patient's right (-x) to the left.
Point3d onArch(double phi) { return {kArch * std::cos(phi), -kArch * std::sin(phi), 0}; }

struct MadeTooth {
  int fdi;
  Point3d centre;
};

// A hemisphere open at its margin: an upper tooth's crown hangs below it, a lower one's stands on
// it, and the two jaws lie 4 mm apart.
CFlatMesh crown(const MadeTooth& tooth) {
  // The tens digit is the quadrant: 36 / 10 = 3 is a lower tooth, 17 / 10 = 1 an upper one.
  const bool lower = tooth.fdi / 10 >= 3;
  CFlatMesh mesh = sphereMesh(Point3f(tooth.centre), 2.4, 12);
  std::vector<int> cap;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const float z =
        (mesh.getPolygonVertexPoint(polygon, 0).z() + mesh.getPolygonVertexPoint(polygon, 1).z() +
         mesh.getPolygonVertexPoint(polygon, 2).z()) /
        3;
    // The mean height of a polygon's first three corners decides, so one that straddles the centre
    // falls on one side as a whole. Numbers are gathered first and deleted together after the
    // loop, as deleting inside it could shift the numbers still to be visited.
    if (lower ? z < tooth.centre.z() : z > tooth.centre.z()) cap.push_back(polygon);
  }
  mesh.deletePolygons(cap);
  // Without this the corners of the removed half could stay in the mesh and count in whatever is
  // computed from its vertices.
  mesh.removeUnusedVertices();
  return mesh;
}

std::vector<MadeTooth> madeTeeth(const std::vector<int>& quadrants) {
  std::vector<MadeTooth> teeth;
  for (const int quadrant : quadrants) {
    const bool right = quadrant == 1 || quadrant == 4, lower = quadrant >= 3;
    for (int position = 1; position <= 7; ++position) {
      // One step is 90 / 7.2 = 12.5 degrees, so position 1 lies 6.25 and position 7 lies 81.25
      // degrees from the midline, short of the arch's end. Neighbouring centres are 2 * 25 *
      // sin(6.25) = 5.44 apart, more than twice the 2.4 given to sphereMesh, which keeps the
      // crowns of a jaw apart.
      const double step = (position - 0.5) * (kPi / 2) / 7.2;
      // Angles above a quarter turn have a negative cosine, which is the patient's right, so
      // quadrants 1 and 4 add the step.
      Point3d at = onArch(kPi / 2 + (right ? step : -step));
      at[2] = lower ? -2 : 2;
      teeth.push_back({10 * quadrant + position, at});
    }
  }
  return teeth;
}

// The made tooth whose centre the record's centroid lies nearest, moved as the file moves it.
int fdiOf(const WaxupToothParams& record, const std::vector<MadeTooth>& teeth) {
  int best = 0;
  double nearest = 1e9;
  for (const MadeTooth& tooth : teeth) {
    // No shift is applied here, so the centroid must be in the wax-up's own coordinates, although
    // the geometry in the file is moved. The first of two equally near teeth wins, and an empty
    // list gives 0.
    const double d = (Point3d(record.centroid) - tooth.centre).length();
    if (d < nearest) nearest = d, best = tooth.fdi;
  }
  return best;
}

TEST(FqWaxupRegistration, EachToothIsNumberedFromTheMidlineWhicheverWayTheSplineRuns) {
  const CapturedDiagnostics quiet;
  struct Case {
    std::vector<int> quadrants;
    bool splineFromTheLeft;
  };
  // The full mouth runs with the spline in both directions; the other cases leave out a jaw or all
  // but one quadrant, so numbering cannot lean on a complete set.
  for (const Case& c : {Case{{1, 2, 3, 4}, false}, Case{{1, 2, 3, 4}, true}, Case{{3, 4}, false},
                        Case{{2}, true}}) {
    const std::vector<MadeTooth> teeth = madeTeeth(c.quadrants);
    CFlatMesh waxup;
    for (const MadeTooth& tooth : teeth) waxup.appendMesh(crown(tooth));
    std::vector<Point3d> points;
    // Thirteen points 15 degrees apart, from (-25, 0) through the front (0, -25) at i = 6 to (25,
    // 0).
    for (int i = 0; i <= 12; ++i) points.push_back(onArch(kPi * (1 - i / 12.0)));
    if (c.splineFromTheLeft) std::ranges::reverse(points);
    const auto spline = splineThrough(points);
    ASSERT_TRUE(spline);

    const FqWaxupModel built = buildFqWaxupModel(*spline, &waxup);
    ASSERT_TRUE(built.model) << built.failure.toStdString();
    ASSERT_EQ(built.teeth.size(), teeth.size());
    std::set<int> found;
    for (const WaxupToothParams& record : built.teeth) {
      const int fdi = fdiOf(record, teeth);
      EXPECT_EQ(10 * record.quadrant + record.position, fdi) << record.text();
      EXPECT_EQ(record.lowerJaw, fdi >= 30);
      found.insert(fdi);
    }
    // If two records had landed on the same tooth the set would be smaller than the list, even
    // though each comparison above had passed.
    EXPECT_EQ(found.size(), teeth.size());
  }
}

TEST(FqWaxupRegistration, TheFileHoldsTheSplineAndEachToothWithItsRecordAboutTheSplinesMiddle) {
  const CapturedDiagnostics quiet;
  const std::vector<MadeTooth> teeth = madeTeeth({1, 2, 3, 4});
  CFlatMesh waxup;
  for (const MadeTooth& tooth : teeth) waxup.appendMesh(crown(tooth));
  std::vector<Point3d> points;
  for (int i = 0; i <= 12; ++i) points.push_back(onArch(kPi * (1 - i / 12.0)));
  const auto spline = splineThrough(points);
  const FqWaxupModel built = buildFqWaxupModel(*spline, &waxup);
  ASSERT_TRUE(built.model);
  const ScratchFolder folder;
  ASSERT_TRUE(built.model->Write(folder / "waxup.3dm"));

  const nlohmann::json read = readWithRhino3dm(folder / "waxup.3dm");
  const auto& objects = read["objects"];
  // One spline and 4 * 7 teeth. The spline comes first, so object i belongs to the record i - 1.
  ASSERT_EQ(objects.size(), 29u);
  EXPECT_EQ(objects[0]["name"], "BiteSplineCurve");
  EXPECT_EQ(objects[0]["type"], "NurbsCurve");
  // The front of the arch, its middle, moves to the origin.
  EXPECT_NEAR(objects[0]["boundingBox"]["min"][1].get<double>(), 0, 0.01);
  // The arch runs from y = -25 at the front to 0 at its ends; moved by 25 it spans 0 to 25.
  EXPECT_NEAR(objects[0]["boundingBox"]["max"][1].get<double>(), kArch, 0.01);
  for (std::size_t i = 1; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i]["type"], "Mesh");
    EXPECT_EQ(objects[i]["name"], "");
    const std::string params = objects[i]["geometryUserStrings"]["ToothParams"];
    EXPECT_EQ(params, built.teeth[i - 1].text());
    // regex_match takes the whole string, so the two line feeds at the end are part of the format.
    EXPECT_TRUE(std::regex_match(params, std::regex("[1-4] [1-7] [0-9.e-]+\n\n"))) << params;
  }
}

// The crowns of a real mouth, each cut open at its margin, as one wax-up; the spline runs through
// the middles of opposing teeth. Third-party data that the project does not ship: the test runs
// where TL_CROWNS_FOLDER names a folder of "..._FDI=nn.obj" files.
TEST(FqWaxupRegistration, TheCrownsOfAMouthComeOutUnderTheirOwnNumbers) {
  const char* crowns = std::getenv("TL_CROWNS_FOLDER");
  if (!crowns) GTEST_SKIP() << "TL_CROWNS_FOLDER names no folder of crowns";
  const CapturedDiagnostics quiet;
  std::map<int, std::unique_ptr<CFlatMesh>> byFdi;
  for (const auto& entry : std::filesystem::directory_iterator(crowns)) {
    std::smatch fdi;
    // The match results point into this string, so it has to be a named variable that lives until
    // the number is read for the last time below.
    const std::string name = entry.path().filename().string();
    if (!std::regex_search(name, fdi, std::regex(R"(FDI=(\d\d)\.obj$)"))) continue;
    vtkNew<vtkOBJReader> reader;
    reader->SetFileName(entry.path().c_str());
    reader->Update();
    auto mesh = polyDataToFlatMesh(reader->GetOutput());
    ASSERT_TRUE(mesh);
    // Its up is the files' y, its front their z: turned so that z is up and the front towards -y.
    for (int v = 0; v < mesh->getNumberOfVertices(); ++v) {
      const Point3f p = mesh->getVertex(v);
      // This is a quarter turn about x and not a mirroring, so left and right stay as they were
      // and the polygons keep their winding.
      mesh->setVertex(v, Point3f(p.x(), -p.z(), p.y()));
    }
    mesh->mergeDuplicateVertices(1e-6);
    // Open at the margin: the upper crowns' cervical end is up, the lower ones' down.
    const bool lower = std::stoi(fdi[1]) >= 30;
    const Box3f& box = mesh->getBoundingBox();
    std::vector<int> cap;
    for (int polygon = 0; polygon < mesh->getNumberOfPolygons(); ++polygon) {
      const float z = mesh->getPolygonVertexPoint(polygon, 0).z();
      // One corner stands for the whole polygon. An upper crown whose top is at 9 loses the
      // polygons whose first corner lies above 7.8.
      if (lower ? z < box.min[2] + 1.2f : z > box.max[2] - 1.2f) cap.push_back(polygon);
    }
    mesh->deletePolygons(cap);
    mesh->removeUnusedVertices();
    byFdi[std::stoi(fdi[1])] = std::move(mesh);
  }
  // Seven positions in four quadrants. The lookups below use operator[], which would insert a null
  // pointer for a number that is not there.
  ASSERT_EQ(byFdi.size(), 28u);
  const auto centroid = [](const CFlatMesh& mesh) {
    Vec3d sum(0, 0, 0);
    for (const Point3f& p : mesh.vertices()) sum += Point3d(p) - Point3d(0, 0, 0);
    return Point3d(0, 0, 0) + sum / mesh.getNumberOfVertices();
  };
  std::vector<Point3d> points;
  // From the back on the right through 17/47 to 11/41, then 21/31 to 27/37, so the points follow
  // the arch without a jump.
  for (const int position : {7, 6, 5, 4, 3, 2, 1}) {
    points.push_back(0.5 * (centroid(*byFdi[10 + position]) + centroid(*byFdi[40 + position])));
  }
  for (int position = 1; position <= 7; ++position)
    points.push_back(0.5 * (centroid(*byFdi[20 + position]) + centroid(*byFdi[30 + position])));
  const auto spline = splineThrough(points);
  ASSERT_TRUE(spline);
  CFlatMesh waxup;
  std::vector<MadeTooth> known;
  for (const auto& [fdi, mesh] : byFdi) {
    waxup.appendMesh(*mesh);
    known.push_back({fdi, centroid(*mesh)});
  }
  const FqWaxupModel built = buildFqWaxupModel(*spline, &waxup);
  ASSERT_TRUE(built.model);
  const ScratchFolder folder;
  ASSERT_TRUE(built.model->Write(folder / "waxup.3dm"));
  // Naming a folder here keeps the written model for inspection. The folder has to exist, and a
  // model from an earlier run is replaced.
  if (const char* keep = std::getenv("TL_KEEP_ANALYSIS"))
    std::filesystem::copy_file(folder / "waxup.3dm", std::filesystem::path(keep) / "waxup.3dm",
                               std::filesystem::copy_options::overwrite_existing);

  const nlohmann::json objects = readWithRhino3dm(folder / "waxup.3dm")["objects"];
  ASSERT_EQ(objects.size(), 29u);
  EXPECT_EQ(objects[0]["name"], "BiteSplineCurve");
  std::set<int> named;
  for (std::size_t i = 1; i < objects.size(); ++i) {
    const WaxupToothParams& record = built.teeth[i - 1];
    const int fdi = fdiOf(record, known);
    const std::string params = objects[i]["geometryUserStrings"]["ToothParams"];
    // The first four characters are quadrant, space, position, space: tooth 36 must begin with "3
    // 6 ".
    EXPECT_EQ(params.substr(0, 4), std::to_string(fdi / 10) + ' ' + std::to_string(fdi % 10) + ' ')
        << params;
    named.insert(10 * record.quadrant + record.position);
  }
  EXPECT_EQ(named.size(), 28u);
}

}  // namespace
