#include "guide/split/template_split.h"

#include "guide/compute/guide_checks.h"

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

TEST(SplitTemplate, ASurfaceThatMissesTheTemplateGivesNoSplit) {
  const CFlatMesh whole = sphereMesh({0, 0, 2}, 8, 32);
  const TemplateSplit split = splitTemplate(whole, wavySheet(30));
  EXPECT_FALSE(split.ok());
  EXPECT_FALSE(split.templatePart);
  EXPECT_FALSE(split.reductionGuide);
}

// A surface that ends within the template cuts nothing apart: the refusal says where the template
// is left uncut, by its element, and what to change. Where the surface ends along the arch, only
// a longer list of offsets reaches further, and a larger extension only where it ends beside it:
// the journey's design, told both, was not split by the first.
TEST(TemplateAdvice, ASurfaceThatEndsWithinTheTemplateSaysWhereAndWhatToChange) {
  const CFlatMesh whole = boxMesh({-20, -3, 0}, {20, 3, 4}, true);
  const CFlatMesh scan = boxMesh({-20, -3, -6}, {20, 3, -1});
  const PlaceNaming naming{{{Box3f(Point3f(-20, -3, 0), Point3f(20, 3, 4)), 1, "the oral wire"},
                            {Box3f(Point3f(4, -3, 0), Point3f(20, 3, 4)), 1, "the buccal wire"}},
                           {0, 0, 1}};
  // The surface ends at x = 5, across the template; the implant's buccal side tells whether that
  // border is an end, across the arch, or a side along it.
  CFlatMesh surface = gridMesh(30);
  for (int vertex = 0; vertex < surface.getNumberOfVertices(); ++vertex) {
    surface.setVertex(vertex, surface.getVertex(vertex) - Point3f(25, 15, -2));
  }
  const TemplateSplit split = splitTemplate(whole, surface);
  ASSERT_FALSE(split.ok());
  ASSERT_TRUE(split.beyondEdge) << split.failure;
  EXPECT_GT(split.beyondEdge->x(), 5);
  EXPECT_LE(split.beyondEdge->x(), 20);
  struct Case {
    const char* name;
    Vec3d buccal;
    const char* told;
    const char* notTold;
  };
  for (const Case& c :
       {Case{"ends along the arch",
             {0, 1, 0},
             "prolongs it further along the arch",
             "larger extension"},
        Case{"ends beside the arch", {1, 0, 0}, "larger extension", "list of offsets"}}) {
    SCOPED_TRACE(c.name);
    const std::vector<ConnectorImplant> implants{{{0, 0, -5}, {0, 0, 1}, c.buccal}};
    const QString advice = reductionSurfaceShortAdvice(*split.beyondEdge, split.uncut, surface,
                                                       implants, scan, naming);
    EXPECT_TRUE(advice.contains("at the buccal wire")) << advice.toStdString();
    EXPECT_TRUE(advice.contains(c.told)) << advice.toStdString();
    EXPECT_FALSE(advice.contains(c.notTold)) << advice.toStdString();
  }
  const QString advice =
      reductionSurfaceShortAdvice(*split.beyondEdge, split.uncut, surface, {}, scan, naming);
  // Without the implants either may help.
  EXPECT_TRUE(advice.contains("larger extension")) << advice.toStdString();
  EXPECT_TRUE(advice.contains("list of offsets")) << advice.toStdString();

  // A surface across the whole template names no such place.
  const TemplateSplit across = splitTemplate(sphereMesh({0, 0, 2}, 8, 32), wavySheet(30));
  EXPECT_FALSE(across.beyondEdge);
}

}  // namespace
