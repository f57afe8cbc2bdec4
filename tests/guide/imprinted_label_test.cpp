#include "guide/label/imprinted_label.h"

#include "kernel/nurbs/construction/interpolation.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;
using iTorv::NurbsSurf;

/// A slab 3 mm thick, and an arch on its top that opens towards +y.
struct LabelScene {
  CFlatMesh slab = boxMesh({-30, -12, 0}, {30, 20, 3});
  std::unique_ptr<NurbsSurf> arch;

  LabelScene() {
    CDataPointList points;
    for (int k = 0; k <= 8; ++k) {
      const double x = -20 + 5 * k;
      points.append(CDataPoint(Vector{x, 0.02 * x * x, 3}, Vector{0, 0}));
    }
    arch = interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
  }
};

int admeshFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stoi(report.substr(report.find(':', at) + 1));
}

// The mean y of the floor of the letters, 0.4 below the top.
double floorOfLetters(const CFlatMesh& mesh) {
  double sum = 0;
  int count = 0;
  for (const Point3f& point : mesh.vertices()) {
    if (std::abs(point.z() - (3 - kLabelDepth)) < 0.02) {
      sum += point.y();
      ++count;
    }
  }
  return count ? sum / count : 1e9;
}

TEST(ImprintLabel, LowersTheVolumeAndLeavesTheTemplateClosed) {
  const LabelScene scene;
  const LabelEngraving engraving =
      imprintLabel(scene.slab, u"Dr. Zoë Müller 王", *scene.arch, 2, kLabelDepth, true);
  ASSERT_TRUE(engraving.mesh) << engraving.failure;
  const Verdict verdict = judgeWithVtk(*engraving.mesh);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  const double removed = 60 * 32 * 3 - verdict.volume;
  EXPECT_GT(removed, 5);
  EXPECT_LT(removed, 0.4 * 28 * 3.2);
  EXPECT_EQ(scene.slab.getNumberOfPolygons(), 12);

  const ScratchFolder folder;
  ASSERT_TRUE(engraving.mesh->writeBinaryStl(folder / "engraved.stl"));
  const std::string report = runCommand("admesh --exact --normal-directions --normal-values " +
                                        (folder / "engraved.stl").string())
                                 .output;
  EXPECT_EQ(admeshFigure(report, "Number of parts"), 1);
  EXPECT_EQ(admeshFigure(report, "Facets reversed"), 0);
  EXPECT_EQ(admeshFigure(report, "Edges fixed"), 0);
  EXPECT_EQ(admeshFigure(report, "Backwards edges"), 0);
  const std::size_t volume = report.find("Volume");
  ASSERT_NE(volume, std::string::npos);
  EXPECT_NEAR(std::stod(report.substr(report.find(':', volume) + 1)), verdict.volume, 0.01);
}

TEST(ImprintLabel, TheJawChoosesTheSideOfTheArch) {
  const LabelScene scene;
  const auto lower = imprintLabel(scene.slab, u"AB", *scene.arch, 2, kLabelDepth, true);
  const auto upper = imprintLabel(scene.slab, u"AB", *scene.arch, 2, kLabelDepth, false);
  ASSERT_TRUE(lower.mesh && upper.mesh) << lower.failure << upper.failure;
  EXPECT_NEAR(floorOfLetters(*upper.mesh) - floorOfLetters(*lower.mesh), 4, 1);
}

TEST(ImprintLabel, WithoutAPlaceOrLettersTheTemplateIsNotEngraved) {
  const LabelScene scene;
  const auto blank = imprintLabel(scene.slab, u"  ", *scene.arch, 2, kLabelDepth, true);
  EXPECT_FALSE(blank.mesh);
  EXPECT_FALSE(blank.failure.empty());
  const auto away = imprintLabel(scene.slab, u"AB", *scene.arch, 80, kLabelDepth, true);
  EXPECT_FALSE(away.mesh);
  EXPECT_FALSE(away.failure.empty());
}

}  // namespace
