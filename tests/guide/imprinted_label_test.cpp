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

/// A bar 3.6 mm thick and 7 mm high, and a nearly straight arch through its middle, drawn
/// towards +x or towards -x: the label lands on the bar's front face (y = -1.8) on the lower jaw
/// and on its back face (y = +1.8) on the upper.
struct BarScene {
  CFlatMesh bar = boxMesh({-30, -1.8, -2}, {30, 1.8, 5});
  std::unique_ptr<NurbsSurf> arch;

  explicit BarScene(bool towardsPlusX) {
    CDataPointList points;
    for (int k = 0; k <= 8; ++k) {
      const double x = (towardsPlusX ? -20 : 20) + (towardsPlusX ? 5 : -5) * k;
      points.append(CDataPoint(Vector{x, 0.002 * x * x, 1.5}, Vector{0, 0}));
    }
    arch = interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
  }
};

struct Placement {
  double across = 0;  // towards the reader's right
  double up = 0;      // towards the top of the letters as the reader holds them
};

// Where the area of the pocket floor lies within its bounding box, in the reader's frame: the
// reader looks at the face with outward normal `outward` from outside, `up` pointing up, so
// right = up x outward. Both figures run from -0.5 to 0.5, 0 at the box's middle.
Placement floorCentroidInItsBox(const CFlatMesh& mesh, double floorY, Vec3d outward, Vec3d up) {
  const Vec3d right = cross(up, outward);
  auto frame = [&](const Point3f& point) {
    const Vec3d p(point.x(), point.y(), point.z());
    return std::pair{dot(p, right), dot(p, up)};
  };
  double area = 0, sumAcross = 0, sumUp = 0;
  double lowAcross = 1e9, highAcross = -1e9, lowUp = 1e9, highUp = -1e9;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    bool onFloor = true;
    for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner) {
      onFloor &= std::abs(mesh.getPolygonVertexPoint(polygon, corner).y() - floorY) < 0.02;
    }
    if (!onFloor) continue;
    const auto [a0, u0] = frame(mesh.getPolygonVertexPoint(polygon, 0));
    for (int corner = 1; corner + 1 < mesh.getPolygonSize(polygon); ++corner) {
      const auto [a1, u1] = frame(mesh.getPolygonVertexPoint(polygon, corner));
      const auto [a2, u2] = frame(mesh.getPolygonVertexPoint(polygon, corner + 1));
      const double piece = 0.5 * std::abs((a1 - a0) * (u2 - u0) - (a2 - a0) * (u1 - u0));
      area += piece;
      sumAcross += piece * (a0 + a1 + a2) / 3;
      sumUp += piece * (u0 + u1 + u2) / 3;
      for (const auto& [a, u] : {std::pair{a0, u0}, std::pair{a1, u1}, std::pair{a2, u2}}) {
        lowAcross = std::min(lowAcross, a), highAcross = std::max(highAcross, a);
        lowUp = std::min(lowUp, u), highUp = std::max(highUp, u);
      }
    }
  }
  if (area == 0) return {1e9, 1e9};
  return {(sumAcross / area - 0.5 * (lowAcross + highAcross)) / (highAcross - lowAcross),
          (sumUp / area - 0.5 * (lowUp + highUp)) / (highUp - lowUp)};
}

// Any L has its stem on the left and its foot at the bottom, so the area of an engraved L lies
// left of and below the middle of its box when it reads right; a mirrored L has it on the
// right, one upside down on the right and above. Stretched over the band, an upright L gives
// about -0.25 across and -0.06 to -0.12 up, one on its head +0.25 and +0.1. The reader holds the
// template with the side that sits on the teeth down, which is the working direction up on either
// jaw.
TEST(ImprintLabel, ReadsUprightAndUnmirroredFromOutsideWhicheverWayTheArchWasDrawn) {
  struct Case {
    bool lowerJaw;
    bool towardsPlusX;
  };
  for (const Case& c :
       {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message()
                 << "lower jaw " << c.lowerJaw << ", arch towards +x " << c.towardsPlusX);
    const BarScene scene(c.towardsPlusX);
    const Vec3d up(0, 0, c.lowerJaw ? 1 : -1);
    const auto engraving =
        imprintLabel(scene.bar, u"L", *scene.arch, 2, kLabelDepth, c.lowerJaw, up);
    ASSERT_TRUE(engraving.mesh) << engraving.failure;
    const double face = c.lowerJaw ? -1.8 : 1.8;
    const Vec3d outward(0, c.lowerJaw ? -1 : 1, 0);
    const Placement at =
        floorCentroidInItsBox(*engraving.mesh, face - outward.y() * kLabelDepth, outward, up);
    EXPECT_LT(at.across, -0.05) << "the L reads mirrored or upside down";
    EXPECT_LT(at.up, -0.02) << "the L stands on its head or is flipped";
  }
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

namespace {

// A body of our own whose top lies where the evaluation body's line runs.
TEST(ImprintedBody, TheTextIsEngravedIntoTheTopAndTheBodyStaysClosed) {
  const CFlatMesh body = boxMesh({-45, 0, 0}, {15, 20, 7.6});
  const LabelEngraving engraved = buildImprintedBody(body, u"2026Dec29-12:00:00");
  ASSERT_TRUE(engraved.mesh) << engraved.failure;
  const Verdict verdict = judgeWithVtk(*engraved.mesh);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  const double removed = 60 * 20 * 7.6 - verdict.volume;
  EXPECT_GT(removed, 1);
  EXPECT_LT(removed, 0.15 * 50 * 3.2);
  // The letters lie along the line, not somewhere else on the body.
  for (const Point3f& point : engraved.mesh->vertices()) {
    if (point.z() < 7.59 && point.z() > 7.3) {
      EXPECT_NEAR(point.y(), 10, 2.5);
      EXPECT_GT(point.x(), -40.5);
      EXPECT_LT(point.x(), 11);
    }
  }
}

TEST(ImprintedBody, ATextOfBlanksIsRefused) {
  const LabelEngraving engraved = buildImprintedBody(boxMesh({-45, 0, 0}, {15, 20, 7.6}), u"  ");
  EXPECT_FALSE(engraved.mesh);
  EXPECT_FALSE(engraved.failure.empty());
}

}  // namespace
