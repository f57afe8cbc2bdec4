#include <gmock/gmock.h>

#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <vtkSelectEnclosedPoints.h>

#include <cmath>
#include <numbers>

#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_computation.h"
#include "guide/design/element_kinds.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

// Picked across the phantom's lower left canine, from the tongue's side to the cheek's: the arch
// leaves the tooth along its normal and turns towards the other point within a millimetre, tighter
// than its radius, at both ends.
GuideElementSnapshot archAcrossACanine(double radius) {
  GuideElementSnapshot arch{Bridge, "Bridge-1", {2, 0, radius, 1}, {}};
  arch.points.push_back({{10.0073, -23.4528, -3.5}, Vec3d{-0.708534, 0.577324, 0.405804}, false});
  arch.points.push_back({{14.5011, -27.1145, -3.5}, Vec3d{0.751328, -0.612195, 0.246422}, false});
  return arch;
}

std::vector<Vec3d> alongCurve(const iTorv::NurbsSurf& curve, int count) {
  const Interval range = curve.getRange(kDirU);
  std::vector<Vec3d> points;
  for (int i = 0; i <= count; ++i) {
    const Vector p = curve.evalPoint(range.start + (range.end - range.start) * i / count);
    points.push_back({p[0], p[1], p[2]});
  }
  return points;
}

double distanceToPolyline(const Vec3d& point, const std::vector<Vec3d>& line) {
  double nearest = 1e30;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Vec3d along = line[i] - line[i - 1];
    const double s = std::clamp(dot(point - line[i - 1], along) / dot(along, along), 0.0, 1.0);
    nearest = std::min(nearest, (point - (line[i - 1] + s * along)).length());
  }
  return nearest;
}

// Points on circles of `fraction` times the radius round the centre line; past the radius, only
// those that are that far from all of it.
std::vector<Vec3d> ringsAround(const std::vector<Vec3d>& line, double radius, double fraction) {
  std::vector<Vec3d> points;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    const Vec3d tangent = (line[i + 1] - line[i - 1]).normalized();
    const Vec3d side = cross(tangent, Vec3d{0, 0, 1}).normalized();
    const Vec3d up = cross(tangent, side);
    for (int k = 0; k < 36; ++k) {
      const double angle = 2 * std::numbers::pi * k / 36;
      const Vec3d point =
          line[i] + fraction * radius * (std::cos(angle) * side + std::sin(angle) * up);
      if (fraction <= 1 || distanceToPolyline(point, line) > 0.999 * fraction * radius)
        points.push_back(point);
    }
  }
  return points;
}

// How many of the points VTK finds inside the mesh as its STL file has it.
int enclosedByVtk(const CFlatMesh& mesh, const std::vector<Vec3d>& points) {
  const test::ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName((folder / "mesh.stl").c_str());
  reader->Update();
  vtkNew<vtkPoints> vtkPoints;
  for (const Vec3d& point : points) vtkPoints->InsertNextPoint(point[0], point[1], point[2]);
  vtkNew<vtkPolyData> probes;
  probes->SetPoints(vtkPoints);
  vtkNew<vtkSelectEnclosedPoints> select;
  select->SetInputData(probes);
  select->SetSurfaceData(reader->GetOutput());
  select->SetTolerance(1e-7);
  select->Update();
  int inside = 0;
  for (vtkIdType i = 0; i < probes->GetNumberOfPoints(); ++i) inside += select->IsInside(i);
  return inside;
}

// One closed solid whose facets cross nowhere, by CGAL's exact test and VTK's edges and parts.
void expectOneSolidWithoutCrossings(const CFlatMesh& mesh) {
  const test::CgalVerdict cgal = test::judgeWithCgal(mesh);
  EXPECT_EQ(cgal.crossingPairs, 0u);
  EXPECT_TRUE(cgal.closed);
  const test::Verdict vtk = test::judgeWithVtk(mesh);
  EXPECT_TRUE(vtk.isSolid()) << vtk;
  EXPECT_EQ(vtk.parts, 1) << vtk;
}

// Four points 25° apart round a circle of that radius, without normals, so without feet.
GuideElementSnapshot roundACircle(oxaListOfStentConstructionSubProcesses kind, double circle,
                                  double radius) {
  GuideElementSnapshot element{kind, getKindName(kind) + "-1", {1, 0, radius, 1}, {}};
  for (int i = 0; i < 4; ++i) {
    const double angle = 25 * std::numbers::pi / 180 * i;
    element.points.push_back(
        {{circle * std::cos(angle), circle * std::sin(angle), 0}, std::nullopt, false});
  }
  return element;
}

// Two points whose normals both lie along the line between them, away from the second: the arch
// sets off backwards and turns straight back along itself, where its curvature has no value.
GuideElementSnapshot archThatTurnsBack() {
  GuideElementSnapshot arch{Bridge, "Bridge-3", {2, 0, 1, 1}, {}};
  arch.points.push_back({{0, 0, 0}, Vec3d{-1, 0, 0}, false});
  arch.points.push_back({{4, 0, 0}, Vec3d{-1, 0, 0}, false});
  return arch;
}

// A wire along a staircase of `kinks` quarter turns, left and right in turn, each round 1.5 mm
// with points 30° apart, between straight legs of 8 mm; without normals, so without feet. Each kink
// takes about eight rods, ten of them more than one tight stretch may take.
GuideElementSnapshot staircase(int kinks) {
  GuideElementSnapshot wire{BuccalWire, "BuccalWire-1", {1, 0, 1.8, 1}, {}};
  Vec3d at(0, 0, 0);
  double heading = 0;
  const auto add = [&](const Vec3d& point) { wire.points.push_back({point, std::nullopt, false}); };
  add(at);
  for (int k = 0; k < kinks; ++k) {
    const Vec3d ahead(std::cos(heading), std::sin(heading), 0);
    add(at + 4 * ahead);
    at += 8 * ahead;
    add(at);
    const double turn = k % 2 == 0 ? 1 : -1;
    const Vec3d centre = at + 1.5 * turn * Vec3d(-ahead[1], ahead[0], 0);
    const double from = heading - turn * std::numbers::pi / 2;
    for (int step = 1; step <= 3; ++step) {
      const double angle = from + turn * step * std::numbers::pi / 6;
      add(centre + 1.5 * Vec3d(std::cos(angle), std::sin(angle), 0));
    }
    heading += turn * std::numbers::pi / 2;
    at = wire.points.back().position;
  }
  const Vec3d ahead(std::cos(heading), std::sin(heading), 0);
  add(at + 4 * ahead);
  add(at + 8 * ahead);
  return wire;
}

// Alone, their tubes would cross themselves on the inside of those bends, in 100 to 11000 pairs of
// facets. The staircase is made kink by kink: its rods, counted over its whole length, are more
// than one stretch may take.
TEST(TemplateSolid, ElementsThatBendTighterThanTheirRadiusAreOneSolidOfTheirShape) {
  struct Case {
    GuideElementSnapshot element;
    double radius;
    ElementBuildOptions options;
  };
  const ElementBuildOptions onAReductionSurface{.reductionSurface = true};
  for (const auto& [element, radius, options] :
       {Case{archAcrossACanine(1.5), 1.5, {}},
        {archAcrossACanine(2), 2.0, {}},
        {archAcrossACanine(3), 3.0, {}},
        {archThatTurnsBack(), 1.0, {}},
        {roundACircle(Clamp, 1.5, 1.8), 1.8, {}},
        {roundACircle(BuccalWire, 1.5, 1.8), 1.8, {}},
        {roundACircle(LingualWire, 1.5, 1.8), 1.8, onAReductionSurface},
        {staircase(10), 1.8, {}}}) {
    SCOPED_TRACE(element.name + " of radius " + std::to_string(radius) +
                 (options.reductionSurface ? " on a reduction surface" : ""));
    NurbsCurves curves;
    const ElementBuild build = buildElementGeometry(element, options, &curves);
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    expectOneSolidWithoutCrossings(*build.mesh);

    // Everything within the radius of the centre line, short of the facets' chords, is inside.
    ASSERT_EQ(curves.size(), 1u);
    const std::vector<Vec3d> line = alongCurve(*curves.front(), 200);
    const std::vector<Vec3d> within = ringsAround(line, radius, 0.95);
    EXPECT_EQ(enclosedByVtk(*build.mesh, within), std::ssize(within));
    EXPECT_EQ(enclosedByVtk(*build.mesh, ringsAround(line, radius, 1.01)), 0);
  }
}

TEST(TemplateSolid, AnArchTooTightForAnyTubeIsRefusedWithTheReason) {
  // A coil of radius 0.5 mm, ten turns round, in an arch of radius 2.
  GuideElementSnapshot coil{Bridge, "Bridge-2", {2, 0, 2, 1}, {}};
  for (int i = 0; i <= 60; ++i) {
    const double angle = std::numbers::pi * i / 3;
    coil.points.push_back({{0.5 * std::cos(angle), 0.5 * std::sin(angle), 0.3 * angle}, {}, false});
  }
  const std::string reason =
      "The arch Bridge-2 bends more tightly than its radius of 2 mm along too much of its length "
      "to be made without crossing itself. Move its points further apart or make it thinner.";
  const ElementBuild build = buildElementGeometry(coil, {});
  EXPECT_FALSE(build.mesh);
  EXPECT_EQ(build.failure.toStdString(), reason);

  // In a design, it is what the user is told of the template.
  GuideSnapshot design =
      test::phantomDesign(test::phantomScan(), {.clamp = false, .implants = false});
  design.elements.push_back(coil);
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.templateMesh);
  EXPECT_EQ(result.message.toStdString(), "The template could not be built: " + reason);
}

/// A sheet far under the jaw in place of its scan: nothing of the template meets it.
std::shared_ptr<CFlatMesh> sheetUnderTheJaw() {
  auto sheet = std::make_shared<CFlatMesh>(test::gridMesh(60));
  for (int vertex = 0; vertex < sheet->getNumberOfVertices(); ++vertex)
    sheet->setVertex(vertex, 2.5f * sheet->getVertex(vertex) + Point3f(-75, -70, -20));
  return sheet;
}

// On the scan the arch's folds lie inside the tooth and are taken away with it; clear of the scan
// they would reach the template, which was then refused or mended where they were.
TEST(TemplateSolid, ATemplateWithATightArchClearOfTheScanHasNoCrossingFacets) {
  const auto scan = test::phantomScan();
  GuideSnapshot onTheScan = test::phantomDesign(scan);
  GuideSnapshot clear = test::phantomDesign(scan, {.clamp = false, .implants = false});
  clear.scan = sheetUnderTheJaw();
  for (GuideElementSnapshot& element : clear.elements) {
    if (element.kind == Bridge) element.parameters.tubeRadius = 3;
  }
  for (const auto& [design, name] :
       {std::pair{&onTheScan, "arch-on-the-scan"}, {&clear, "arch-clear-of-the-scan"}}) {
    SCOPED_TRACE(name);
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(*design, quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    expectOneSolidWithoutCrossings(*result.templateMesh);
    const test::ScratchFolder folder;
    ASSERT_TRUE(result.templateMesh->writeBinaryStl(folder / "template.stl"));
    test::keepOutput(folder / "template.stl", std::string("TemplateSolid/") + name + ".stl");
  }
}

}  // namespace
