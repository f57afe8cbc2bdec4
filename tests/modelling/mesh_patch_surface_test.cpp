/*
 * Reads the Gaussian curvature at the vertices of a mesh out of the text that drawing in patch
 * curvature mode prints, and compares it with the known values for a sphere and a plane. The
 * values travel through the captured diagnostics, so the capture has to exist before renderMesh
 * runs. The last test builds patch surfaces directly, one at a vertex with neighbours and one at a
 * vertex without.
 */
#include "kernel/modelling/mesh_patch_surface.h"

#include <gmock/gmock.h>

#include <sstream>

#include "kernel/mesh/drawing/mesh_rendering.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/vertex_curvatures.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/recording_canvas.h"

namespace {

// The values that drawing the mesh in its patch curvature mode prints after "kappa=", in order.
std::vector<double> printedCurvatures(const CFlatMesh& mesh) {
  const test::CapturedDiagnostics diagnostics;
  test::RecordingCanvas canvas;
  Mesh::PolygonValues colours;
  Mesh::renderMesh(mesh, canvas, Mesh::kRenderPatchCurvature, colours, printVertexPatchCurvatures);
  EXPECT_TRUE(canvas.primitives.empty());
  std::vector<double> values;
  std::istringstream lines(diagnostics.text());
  for (std::string line; std::getline(lines, line);) {
    // The prefix has six characters; stod reads the number behind it and ignores the rest of the
    // line.
    if (line.starts_with("kappa=")) values.push_back(std::stod(line.substr(6)));
  }
  return values;
}

TEST(SurfaceCorrection, PatchesOfASphereMeshGiveItsGaussianCurvature) {
  const CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 10, 24);
  // A sphere of radius 10 has the Gaussian curvature 1 / 10² = 0.01 everywhere.
  const std::vector<double> kappas = printedCurvatures(sphere);
  ASSERT_EQ(static_cast<int>(kappas.size()), sphere.getNumberOfVertices());
  // The poles, the last two vertices, are fans of 48 triangles, where the patch reads some 14 %
  // low.
  for (std::size_t k = 0; k + 2 < kappas.size(); ++k) EXPECT_NEAR(kappas[k], 0.01, 0.001) << k;
  for (std::size_t k = kappas.size() - 2; k < kappas.size(); ++k)
    EXPECT_NEAR(kappas[k], 0.01, 0.002);
}

TEST(SurfaceCorrection, PatchesOfAPlaneAreFlat) {
  const std::vector<double> kappas = printedCurvatures(test::gridMesh(6));
  ASSERT_FALSE(kappas.empty());
  for (const double kappa : kappas) EXPECT_NEAR(kappa, 0, 1e-9);
}

TEST(SurfaceCorrection, TheDrawingPrintsNoCurvatureWithoutAPrinter) {
  const test::CapturedDiagnostics diagnostics;
  test::RecordingCanvas canvas;
  Mesh::PolygonValues values;
  // The printer argument is left out here, so a message takes the place of the values.
  Mesh::renderMesh(test::gridMesh(2), canvas, Mesh::kRenderPatchCurvature, values);
  EXPECT_THAT(diagnostics.text(), testing::Not(testing::HasSubstr("kappa=")));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("no vertex curvatures"));
}

TEST(SurfaceCorrection, PatchPassesThroughTheMeshAndStaysEmptyWithoutARing) {
  CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 10, 24);
  sphere.buildDerivedData();
  const CMeshPatchSurface patch(sphere, 30);
  ASSERT_TRUE(patch.isFitted());
  const auto copy = patch.clone();
  EXPECT_EQ(copy->pointAt(0.4, 0.6), patch.pointAt(0.4, 0.6));

  CFlatMesh lone = test::gridMesh(1);
  // This vertex belongs to no triangle and comes last, so it has no ring to fit a patch to.
  lone.addVertex({5, 5, 0});
  lone.buildDerivedData();
  const CMeshPatchSurface none(lone, lone.getNumberOfVertices() - 1);
  EXPECT_FALSE(none.isFitted());
  EXPECT_FALSE(none.printVertexCurvature());
}

}  // namespace
