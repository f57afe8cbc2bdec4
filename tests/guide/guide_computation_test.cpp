#include <gmock/gmock.h>

#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <regex>

#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/moved_design.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/guide/clamped_design.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"
#include "tests/support/vtk_verdict.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;

class Recorder : public GuideObserver {
 public:
  void setProgressRange(int maximum) override { range = maximum; }
  void setProgressValue(int value) override { progress = value; }
  void preview(const CFlatMesh&) override { ++previews; }
  bool isCancelled() const override {
    return cancelAfterPreviews >= 0 && previews > cancelAfterPreviews;
  }

  int range = 0;
  int progress = 0;
  int previews = 0;
  int cancelAfterPreviews = -1;
};

void dumpIfAsked(const CFlatMesh& mesh, const std::string& name) {
  if (const char* folder = std::getenv("GUIDE_TEST_DUMP")) {
    mesh.writeBinaryStl(std::filesystem::path(folder) / (name + ".stl"));
  }
}

vtkSmartPointer<vtkPolyData> throughStl(const CFlatMesh& mesh) {
  const test::ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName((folder / "mesh.stl").c_str());
  reader->Update();
  return reader->GetOutput();
}

/// Where the template lies against the scan, by VTK's signed distance to it.
struct Seat {
  double nearest = 1e9;  ///< Of the vertices within 3 mm; negative inside the scan.
  int seated = 0;        ///< Vertices at the clearance, within 5 µm.
};

Seat seatOn(const CFlatMesh& guide, const CFlatMesh& scan) {
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(throughStl(scan));
  vtkSmartPointer<vtkPolyData> read = throughStl(guide);
  Seat seat;
  for (vtkIdType i = 0; i < read->GetNumberOfPoints(); ++i) {
    const double d = distance->EvaluateFunction(read->GetPoint(i));
    if (std::abs(d) > 3) continue;
    seat.nearest = std::min(seat.nearest, d);
    if (std::abs(d - 0.075) < 0.005) ++seat.seated;
  }
  return seat;
}

struct Bore {
  bool axisFree = false;
  double nearest = 0;
  double farthest = 0;
};

/// Along the implant's axis, and across it in the middle of the sleeve.
Bore boreOf(const CFlatMesh& guide, const GuideImplantSnapshot& implant) {
  const C3DTransformation placement(implant.placement.data());
  const Vec3d axis = placement.rotateVector(Point3d{0, 0, 1});
  const Point3d below = placement.transformVertex(Point3d{0, 0, -30});
  Bore bore;
  bore.axisFree = !findNearestForwardHit(guide, Point3f(below), Vec3f(axis)).has_value();
  const double middle = implant.sleeve.sleeve.distance + 0.5 * implant.sleeve.sleeve.length;
  const Point3d centre = placement.transformVertex(Point3d{0, 0, middle});
  bore.nearest = 1e9;
  for (int step = 0; step < 72; ++step) {
    const double angle = 2 * std::numbers::pi * (step + 0.37) / 72;
    const Vec3d across = placement.rotateVector(Point3d{std::cos(angle), std::sin(angle), 0});
    const auto hit = findNearestForwardHit(guide, Point3f(centre), Vec3f(across));
    const double radius = hit ? (Point3d(*hit) - centre).length() : 1e9;
    bore.nearest = std::min(bore.nearest, radius);
    bore.farthest = std::max(bore.farthest, radius);
  }
  return bore;
}

/// The least of the phantom's true distance to the scan surface over the template's vertices.
double deepestIntoTheJaw(const CFlatMesh& guide) {
  double deepest = 1e9;
  for (const Point3f& v : guide.vertices()) {
    const double d = phantom::distanceToScanSurface({v[0], v[1], v[2]});
    deepest = std::min(deepest, d);
  }
  return deepest;
}

/// What admesh, which knows nothing of our meshes, says of the template's STL file.
void expectAdmeshFindsOneClosedPart(const CFlatMesh& guide, double vtkVolume) {
  const test::ScratchFolder folder;
  ASSERT_TRUE(guide.writeBinaryStl(folder / "guide.stl"));
  const std::string report = test::runCommand("admesh " + (folder / "guide.stl").string()).output;
  EXPECT_THAT(report, testing::ContainsRegex("Number of parts +: +1 "));
  for (const char* line : {"Total disconnected facets +: +0 ", "Facets reversed +: +0\n",
                           "Edges fixed +: +0\n", "Degenerate facets +: +0\n"}) {
    EXPECT_THAT(report, testing::ContainsRegex(line)) << report;
  }
  const std::regex volume("Volume +: +([0-9.]+)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, volume)) << report;
  EXPECT_NEAR(std::stod(match[1]), vtkVolume, 1e-3 * vtkVolume);
}

/// Everything a printable template must be, judged after an STL round trip.
void expectPrintableTemplate(const GuideSnapshot& design, const GuideResult& result) {
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  ASSERT_TRUE(result.templateMesh);
  EXPECT_THAT(result.message.toStdString(), IsEmpty());
  for (const QString& warning : result.warnings) {
    if (!warning.contains("fragments")) ADD_FAILURE() << warning.toStdString();
  }
  const CFlatMesh& guide = *result.templateMesh;
  const test::Verdict verdict = test::judgeWithVtk(guide);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1) << verdict;
  EXPECT_GT(verdict.volume, 0) << verdict;
  expectAdmeshFindsOneClosedPart(guide, verdict.volume);
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(guide);
  EXPECT_TRUE(faults.isClosedSolid()) << faults.intersectingPairs << " crossing pairs, "
                                      << faults.pinchedVertices << " pinched vertices";

  for (const GuideImplantSnapshot& implant : design.implants) {
    const Bore bore = boreOf(guide, implant);
    const double seat = implant.sleeveOuterRadius + implant.options.printerOffset;
    EXPECT_TRUE(bore.axisFree) << implant.toothNumber;
    EXPECT_NEAR(bore.nearest, seat, 0.02) << implant.toothNumber;
    EXPECT_NEAR(bore.farthest, seat, 0.02) << implant.toothNumber;
  }
  const Seat seat = seatOn(guide, *design.scan);
  EXPECT_GT(seat.nearest, 0.075 - 0.02);
  EXPECT_GT(seat.seated, 100);
}

TEST(GuideOnPhantom, WiresClampsArchAndImplantsGiveOnePrintableTemplate) {
  const auto scan = test::phantomScan();
  const GuideSnapshot design = test::phantomDesign(scan);
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  expectPrintableTemplate(design, result);
  if (result.templateMesh) dumpIfAsked(*result.templateMesh, "guide");
  EXPECT_EQ(recorder.range, 3 + 1 + 1 + 8 + 1 + kMendingSteps);
  EXPECT_GT(recorder.previews, 0);
}

// As its file is read back: one solid by exact predicates, and 0.0745 mm or more from the scan away
// from its rim by VTK's distances, at the vertices and over the facets.
TEST(TemplateSolid, ThePhantomsTemplateFileIsOneSolidThatKeepsItsClearance) {
  const auto scan = test::phantomScan();
  const GuideSnapshot design = test::phantomDesign(scan);
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  const test::ScratchFolder folder;
  const auto file = folder / "template.stl";
  ASSERT_TRUE(result.templateMesh->writeBinaryStl(file));
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS")) {
    std::filesystem::create_directories(std::filesystem::path(keep) / "TemplateSolid");
    std::filesystem::copy_file(file, std::filesystem::path(keep) / "TemplateSolid" / "template.stl",
                               std::filesystem::copy_options::overwrite_existing);
  }
  CFlatMesh read;
  ASSERT_TRUE(read.readStl(file, true));
  EXPECT_TRUE(Mesh::findSolidFaults(read).isClosedSolid());
  test::ClearanceJudge judge(*scan, 0.0745);
  const test::ClearanceReport report = judge.judge(read);
  EXPECT_GE(report.nearestAwayFromRim, 0.0745) << report;
}

// The scan moves out while the elements are united; where the body then reaches over the scan's
// border, a curtain hangs from it and the scan moves out again from there. Beyond the border the
// scan says nothing, so nothing of the wire is taken away there: without the curtain the boolean
// guesses an inside for the open scan and trims the feet.
TEST(TemplateRefusals, AScanCutUnderTheWiresKeepsItsClearanceWithTheCurtain) {
  auto scan = std::make_shared<CFlatMesh>(*test::phantomScan());
  const GuideSnapshot whole = test::phantomDesign(scan);
  // Cut across the arch through the feet at 47, so that they stand half over the border.
  const Vec3d foot = whole.elements[0].points[0].position;
  const Vec3d along = (whole.elements[0].points[1].position - foot).normalized();
  std::vector<int> doomed;
  for (int polygon = 0; polygon < scan->getNumberOfPolygons(); ++polygon) {
    if (dot(Vec3d(Point3d(scan->getPolygonCentroid(polygon))) - foot, along) < 0) {
      doomed.push_back(polygon);
    }
  }
  ASSERT_FALSE(doomed.empty());
  scan->deletePolygons(doomed);
  scan->removeUnusedVertices();
  GuideSnapshot design = whole;
  design.scan = scan;
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  if (result.templateMesh) dumpIfAsked(*result.templateMesh, "cut-under-the-wires");
  EXPECT_TRUE(Mesh::findSolidFaults(*result.templateMesh).isClosedSolid());
  test::ClearanceJudge judge(*scan, 0.0745);
  const test::ClearanceReport report = judge.judge(*result.templateMesh);
  EXPECT_GE(report.nearestAwayFromRim, 0.0745) << report;

  // The wire's own solid, 1 mm and more beyond the border, lies within the template or on it. Its
  // facets are built as the computation builds them, along the scan's own axes.
  const C3DTransformation frame = frameOfDesign(design);
  const ElementBuild wire = buildElementGeometry(movedDesign(design, frame).elements[0], {});
  ASSERT_TRUE(wire.mesh);
  transformMesh(*wire.mesh, frame.inverse());
  vtkNew<vtkImplicitPolyDataDistance> toTemplate;
  toTemplate->SetInput(test::toVtkTriangles(*result.templateMesh));
  int beyond = 0, cutAway = 0;
  for (const Point3f& v : wire.mesh->vertices()) {
    if (dot(Vec3d(Point3d(v)) - foot, along) > -1.0) continue;
    ++beyond;
    double at[3] = {v[0], v[1], v[2]};
    if (toTemplate->EvaluateFunction(at) > 0.005) ++cutAway;
  }
  EXPECT_GT(beyond, 100);
  EXPECT_EQ(cutAway, 0) << "of " << beyond << " vertices of the wire beyond the border";
}

TEST(GuideOnPhantom, ClampsRoundTheTeethAWireAndThreeImplantsGiveOnePrintableTemplate) {
  const auto scan = test::phantomScan();
  const GuideSnapshot design = test::clampedDesign(scan, {44, 33});
  ASSERT_EQ(std::ranges::count(design.elements, Clamp, &GuideElementSnapshot::kind), 2);
  ASSERT_EQ(design.implants.size(), 3U);
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  expectPrintableTemplate(design, result);
  if (result.templateMesh) dumpIfAsked(*result.templateMesh, "clamped");
  // Each step of the work was foreseen in the range that the bar shows.
  // implants, clamps, the steps of every template and the mending's rounds
  EXPECT_EQ(recorder.range, 3 + 2 + 8 + kMendingSteps);
  EXPECT_EQ(recorder.progress, recorder.range);
}

// A support that the scan does not trim joins the template after the scan is taken away; the
// bores are cut after it, through every support.
TEST(GuideOnPhantom, ASupportThatTheScanDoesNotTrimIsDrilledAsTheOthers) {
  const auto scan = test::phantomScan();
  GuideSnapshot design = test::phantomDesign(scan);
  design.implants.front().trimWithModel = false;
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_TRUE(Mesh::findSolidFaults(*result.templateMesh).isClosedSolid());
  for (const GuideImplantSnapshot& implant : design.implants) {
    const Bore bore = boreOf(*result.templateMesh, implant);
    const double seat = implant.sleeveOuterRadius + implant.options.printerOffset;
    EXPECT_TRUE(bore.axisFree) << implant.toothNumber;
    EXPECT_NEAR(bore.nearest, seat, 0.02) << implant.toothNumber;
  }
}

TEST(GuideOnPhantom, HolesAndIslandsOfTheScanLeaveNoPinsOverManyDesigns) {
  const auto scan = test::phantomScan(12, 12);
  dumpIfAsked(*scan, "scan-holes");
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const GuideSnapshot design = test::phantomDesign(scan, test::seededDesign(seed));
    Recorder recorder;
    expectPrintableTemplate(design, computeGuideMesh(design, recorder));
  }
}

/// How far from the middle of the implant's sleeve the template is met, going out across the axis
/// towards `way`.
double reachAcross(const CFlatMesh& guide, const GuideImplantSnapshot& implant, const Vec3d& way) {
  const C3DTransformation placement(implant.placement.data());
  const double middle = implant.sleeve.sleeve.distance + 0.5 * implant.sleeve.sleeve.length;
  const Point3d centre = placement.transformVertex(Point3d{0, 0, middle});
  const Vec3d axis = placement.rotateVector(Point3d{0, 0, 1});
  const Vec3d across = (way - dot(way, axis) * axis).normalized();
  const auto hit = findNearestForwardHit(guide, Point3f(centre), Vec3f(across));
  return hit ? (Point3d(*hit) - centre).length() : 1e9;
}

// A sleeve that goes in from the side needs a window through its support on that side, and only
// there: with both sides asked for, the window opens towards the tongue.
TEST(GuideOnPhantom, ASleeveOpenAtOneSideHasItsWindowThroughTheSupport) {
  GuideSnapshot design = test::phantomDesign(test::phantomScan());
  // Open towards the cheek, and open both ways.
  GuideImplantSnapshot* const opened[] = {&test::implantOf(design, 35),
                                          &test::implantOf(design, 36)};
  std::vector<Vec3d> outward;
  for (GuideImplantSnapshot* each : opened) {
    GuideImplantSnapshot& implant = *each;
    const phantom::ImplantSite& site = *test::siteOf(implant.toothNumber);
    const double along = phantom::toArch(site.crest[0], site.crest[1]).along;
    outward.push_back(test::toVec3d(phantom::archFrame(along).outward));
    // Towards the arch's inside, in the implant's frame.
    const GuideXform& m = implant.placement;
    const Vec3d inward = -outward.back();
    implant.sleeve.across = Vec3d{m[0] * inward[0] + m[4] * inward[1] + m[8] * inward[2],
                                  m[1] * inward[0] + m[5] * inward[1] + m[9] * inward[2],
                                  m[2] * inward[0] + m[6] * inward[1] + m[10] * inward[2]};
  }
  opened[0]->options.flags |= SleeveBodyOptions::cutOutBuccal;
  opened[1]->options.flags |= SleeveBodyOptions::cutOutBuccal | SleeveBodyOptions::cutOutLingual;
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  const CFlatMesh& guide = *result.templateMesh;
  EXPECT_TRUE(test::judgeWithVtk(guide).isSolid());
  if (result.templateMesh) dumpIfAsked(guide, "side-windows");
  for (int k = 0; k < 2; ++k) {
    const GuideImplantSnapshot& implant = *opened[k];
    SCOPED_TRACE(implant.toothNumber);
    const double seat = implant.sleeveOuterRadius + implant.options.printerOffset;
    const Vec3d open = k == 0 ? outward[k] : -outward[k];
    // Through the window past the support's wall, which is 1.25 thick, and the wire in it.
    EXPECT_GT(reachAcross(guide, implant, open), seat + 3.5);
    EXPECT_NEAR(reachAcross(guide, implant, -open), seat, 0.02);
    EXPECT_TRUE(boreOf(guide, implant).axisFree);
  }
}

// Hung from a hole's rim, the curtain would be a shaft that keeps a pin of template in the gum.
TEST(GuideOnPhantom, FeetOverHolesOfTheScanLeaveNoPin) {
  const GuideSnapshot design = test::wireOverHoles(test::phantomScan(12, 0));
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  if (result.templateMesh) dumpIfAsked(*result.templateMesh, "over-holes");
  EXPECT_TRUE(test::judgeWithVtk(*result.templateMesh).isSolid());
  EXPECT_GT(seatOn(*result.templateMesh, *design.scan).nearest, 0.075 - 0.02);
  // The true surface has no holes; the scan's facets stray from it by a few hundredths.
  EXPECT_GT(deepestIntoTheJaw(*result.templateMesh), -0.03);
}

/// The design's scan without the facets within `radius` of a foot of its wires.
std::shared_ptr<CFlatMesh> holedUnderTheFeet(const GuideSnapshot& design, double radius) {
  auto holed = std::make_shared<CFlatMesh>(*design.scan);
  std::vector<int> doomed;
  for (int polygon = 0; polygon < holed->getNumberOfPolygons(); ++polygon) {
    const Point3d corner(holed->getPolygonVertexPoint(polygon, 0));
    for (const GuideElementSnapshot& wire : design.elements) {
      for (const GuidePoint& foot : wire.points) {
        if ((corner - Point3d(foot.position)).length() < radius) doomed.push_back(polygon);
      }
    }
  }
  holed->deletePolygons(doomed);
  holed->removeUnusedVertices();
  return holed;
}

// On a fine scan a hole of 6 mm in a crown has some 200 sides. Left open, it hung a curtain that
// kept a pin of template 2.9 mm deep in the tooth, without a word. Closed flat, the template rests
// on the closing, which lies inside the crown by its sag: the user is told so.
TEST(GuideOnPhantom, AWideHoleUnderTheTemplateIsClosedAndTold) {
  GuideSnapshot design = test::phantomDesign(test::phantomScan(0, 0, 250'000),
                                             {.clamp = false, .arch = false, .implants = false});
  design.scan = holedUnderTheFeet(design, 3);
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  EXPECT_TRUE(test::judgeWithVtk(*result.templateMesh).isSolid());
  // The flat closing sags some 0.75 mm into the crown here, the pin reached 2.9 mm.
  EXPECT_GT(deepestIntoTheJaw(*result.templateMesh), -1.0);
  std::string warnings;
  for (const QString& warning : result.warnings) warnings += warning.toStdString() + "\n";
  EXPECT_THAT(warnings, testing::ContainsRegex("The template rests on a hole of [0-9.]+ mm in the "
                                               "model scan"));
}

// Under the feet on the teeth, holes wider than the phantom's let the curtain's shafts keep pins
// of template in the crowns unless they are closed first: there the template would reach 0.18 mm
// into the teeth.
TEST(GuideOnPhantom, FeetOverHolesInTheTeethLeaveNoPin) {
  GuideSnapshot design =
      test::phantomDesign(test::phantomScan(), {.clamp = false, .arch = false, .implants = false});
  design.scan = holedUnderTheFeet(design, 1.0);
  Recorder recorder;
  const GuideResult result = computeGuideMesh(design, recorder);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  if (result.templateMesh) dumpIfAsked(*result.templateMesh, "tooth-holes");
  EXPECT_TRUE(test::judgeWithVtk(*result.templateMesh).isSolid());
  // The patch over a hole is flat and lies a little inside the curved crown.
  EXPECT_GT(deepestIntoTheJaw(*result.templateMesh), -0.1);
}

}  // namespace
