#include "guide/split/template_split.h"

#include "guide/compute/guide_checks.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

/// A sheet over the square of side 40 about the origin, waving about z = `height`, facing up.
CFlatMesh wavySheet(float height) {
  CFlatMesh sheet = gridMesh(40);
  for (int vertex = 0; vertex < sheet.getNumberOfVertices(); ++vertex) {
    const Point3f p = sheet.getVertex(vertex) - Point3f(20, 20, 0);
    sheet.setVertex(vertex,
                    {p.x(), p.y(), height + 0.8f * std::sin(p.x() / 3) * std::cos(p.y() / 4)});
  }
  return sheet;
}

double admeshVolume(const CFlatMesh& mesh, int& parts) {
  const ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "part.stl"));
  const std::string report = runCommand("admesh --exact --normal-directions --normal-values " +
                                        (folder / "part.stl").string())
                                 .output;
  const auto figure = [&](const std::string& label) {
    const std::size_t at = report.find(label);
    return at == std::string::npos ? -1.0 : std::stod(report.substr(report.find(':', at) + 1));
  };
  parts = int(figure("Number of parts"));
  return figure("Volume");
}

TEST(SplitTemplate, PartsAreClosedAndAddUpToTheWhole) {
  CFlatMesh surface = wavySheet(3);
  refineReductionSurface(surface);
  const CFlatMesh whole = sphereMesh({0, 0, 2}, 8, 32);
  const TemplateSplit split = splitTemplate(whole, surface);
  ASSERT_TRUE(split.ok()) << split.failure;
  const Verdict front = judgeWithVtk(*split.templatePart),
                back = judgeWithVtk(*split.reductionGuide);
  EXPECT_TRUE(front.isSolid()) << front;
  EXPECT_TRUE(back.isSolid()) << back;
  EXPECT_EQ(front.parts, 1);
  EXPECT_EQ(back.parts, 1);
  const double volume = judgeWithVtk(whole).volume;
  EXPECT_NEAR(front.volume + back.volume, volume, 1e-3 * volume);
  // The template lies above the surface.
  EXPECT_GT(split.templatePart->getBoundingBox().min.z(), 1.5);
  EXPECT_LT(split.reductionGuide->getBoundingBox().max.z(), 4.5);

  int frontParts = 0, backParts = 0;
  const double frontVolume = admeshVolume(*split.templatePart, frontParts);
  const double backVolume = admeshVolume(*split.reductionGuide, backParts);
  EXPECT_EQ(frontParts, 1);
  EXPECT_EQ(backParts, 1);
  EXPECT_NEAR(frontVolume + backVolume, volume, 1e-3 * volume);
}

// It notes which side of the template it passes, which tells whether to raise it or lower it.
TEST(SplitTemplate, ASurfaceThatMissesTheTemplateGivesNoSplit) {
  const CFlatMesh whole = sphereMesh({0, 0, 2}, 8, 32);
  for (const auto& [height, below] : {std::pair{30.0f, false}, {-30.0f, true}}) {
    SCOPED_TRACE(height);
    const TemplateSplit split = splitTemplate(whole, wavySheet(height));
    EXPECT_FALSE(split.ok());
    EXPECT_FALSE(split.templatePart);
    EXPECT_FALSE(split.reductionGuide);
    EXPECT_EQ(split.passesBelow, below) << split.failure;
  }
}

// A surface that ends within the template cuts nothing apart: the refusal says where the template
// is left uncut, by its element, and what to change. Where the surface ends along the arch, only
// a longer list of offsets reaches further, and a larger extension only where it ends beside it:
// the journey's design, told both, was not split by the first. The jaw's arch tells which.
TEST(TemplateAdvice, ASurfaceThatEndsWithinTheTemplateSaysWhereAndWhatToChange) {
  const CFlatMesh whole = boxMesh({-20, -3, 0}, {20, 3, 4}, true);
  const CFlatMesh scan = boxMesh({-20, -3, -6}, {20, 3, -1});
  const PlaceNaming naming{{{Box3f(Point3f(-20, -3, 0), Point3f(20, 3, 4)), 1, "the oral wire"},
                            {Box3f(Point3f(4, -3, 0), Point3f(20, 3, 4)), 1, "the buccal wire"}},
                           {0, 0, 1}};
  // The surface ends at x = 5, across the template.
  CFlatMesh surface = gridMesh(30);
  for (int vertex = 0; vertex < surface.getNumberOfVertices(); ++vertex) {
    surface.setVertex(vertex, surface.getVertex(vertex) - Point3f(25, 15, -2));
  }
  const TemplateSplit split = splitTemplate(whole, surface);
  ASSERT_FALSE(split.ok());
  ASSERT_FALSE(split.uncut.empty()) << split.failure;
  EXPECT_GT(std::ranges::min(split.uncut, {}, [](const Point3d& at) { return at.x(); }).x(), 4);
  struct Case {
    const char* name;
    std::vector<Point3d> arch;
    std::vector<const char*> told, notTold;
  };
  for (const Case& c :
       {Case{"ends along the arch",
             {{-30, 0, 2}, {30, 0, 2}},
             {"beyond its end along the arch", "prolongs it further along the arch"},
             {"larger extension"}},
        Case{"ends beside the arch",
             {{8, -30, 2}, {8, 30, 2}},
             {"beside the arch", "larger extension"},
             {"list of offsets"}},
        Case{"without an arch either may help",
             {},
             {"larger extension", "list of offsets"},
             {"beyond its end", "beside the arch"}}}) {
    SCOPED_TRACE(c.name);
    const QString advice = reductionSurfaceShortAdvice(split.uncut, surface, c.arch, scan, naming);
    EXPECT_TRUE(advice.contains("at the buccal wire")) << advice.toStdString();
    for (const char* text : c.told) EXPECT_TRUE(advice.contains(text)) << advice.toStdString();
    for (const char* text : c.notTold) EXPECT_FALSE(advice.contains(text)) << advice.toStdString();
  }

  // A surface across the whole template names no such place.
  const TemplateSplit across = splitTemplate(sphereMesh({0, 0, 2}, 8, 32), wavySheet(30));
  EXPECT_TRUE(across.uncut.empty());
}

// The surface follows a curved arch, from its left molars round the front teeth to the right
// premolars; the template is left uncut at one place beside it or beyond it. Whether that place
// lies beyond an end or beside a side follows the arch where it lies: at the front the arch runs
// from left to right, at the molars from front to back. The implants' buccal sides, once asked
// instead, point to the patient's left and right at the molars, and called the front's corners
// beside the surface's sides ends.
TEST(TemplateAdvice, AnUncutPlaceIsBeyondAnEndOrBesideASideByTheArchWhereItLies) {
  constexpr double kRadius = 25;
  const auto onArch = [&](double turn, double radius) {
    return Point3d(radius * std::cos(turn * std::numbers::pi),
                   -radius * std::sin(turn * std::numbers::pi), 0);
  };
  std::vector<Point3d> arch;
  for (int k = 0; k <= 40; ++k) arch.push_back(onArch(k / 40.0, kRadius));
  // From 0.1 to 0.7 of the half turn, 6 mm to either side of the arch, facing up.
  constexpr int kCells = 60;
  CFlatMesh surface = gridMesh(kCells);
  for (int vertex = 0; vertex < surface.getNumberOfVertices(); ++vertex) {
    const Point3f grid = surface.getVertex(vertex);
    const Point3d at =
        onArch(0.1 + 0.6 * grid.x() / kCells, kRadius + 6 - 12.0 * grid.y() / kCells);
    surface.setVertex(vertex, Point3f(at));
  }
  surface.computePolygonEdges();
  const CFlatMesh scan = boxMesh({-40, -40, -6}, {40, 40, -1});
  const PlaceNaming naming{{}, {0, 0, 1}};
  struct Case {
    const char* where;
    double turn, radius;
    bool beyondAnEnd;
  };
  for (const Case& c :
       {Case{"behind the left molars' end", 0.06, kRadius, true},
        Case{"beyond the end at the right canine", 0.76, kRadius, true},
        Case{"outside the front teeth", 0.5, kRadius + 9, false},
        Case{"inside the front teeth", 0.55, kRadius - 9, false},
        Case{"outside the left molars", 0.2, kRadius + 9, false},
        Case{"just beyond the right end, by its buccal side", 0.71, kRadius + 5, true}}) {
    SCOPED_TRACE(c.where);
    std::vector<Point3d> uncut;
    for (const double height : {0.5, 1.5, 2.5}) {
      Point3d at = onArch(c.turn, c.radius);
      at[2] = height;
      uncut.push_back(at);
    }
    const QString advice = reductionSurfaceShortAdvice(uncut, surface, arch, scan, naming);
    EXPECT_EQ(advice.contains("prolongs it further along the arch"), c.beyondAnEnd)
        << advice.toStdString();
    EXPECT_EQ(advice.contains("larger extension"), !c.beyondAnEnd) << advice.toStdString();
  }
  // Left uncut behind the molars and in front of the teeth, it is told both, each at its place; the
  // middle of the two lies at neither.
  std::vector<Point3d> twoPlaces;
  for (const auto& [turn, radius] : {std::pair{0.06, kRadius}, {0.5, kRadius + 9}}) {
    for (const double height : {0.5, 1.5, 2.5}) {
      Point3d at = onArch(turn, radius);
      at[2] = height;
      twoPlaces.push_back(at);
    }
  }
  const PlaceNaming twoPieces{
      {{Box3f(Point3f(20, -10, 0), Point3f(30, 0, 3)), 1, "the molars' arch"},
       {Box3f(Point3f(-5, -40, 0), Point3f(5, -30, 3)), 1, "the front wire"}},
      {0, 0, 1}};
  const QString advice = reductionSurfaceShortAdvice(twoPlaces, surface, arch, scan, twoPieces);
  EXPECT_THAT(
      advice.toStdString(),
      testing::AllOf(testing::HasSubstr("at the molars' arch"),
                     testing::HasSubstr("beyond its end along the arch; at the front wire"),
                     testing::HasSubstr("beside the arch: insert the reduction surface anew "
                                        "with a larger extension and with a list of offsets "
                                        "that prolongs it further along the arch")));
}

}  // namespace
