#include "kernel/boolean/fit_blocks.h"

#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

// A closed slab of 60 × 40 × 2 mm, away from the origin and turned so that its long side is
// neither world axis.
std::unique_ptr<CFlatMesh> slab() {
  auto mesh = makeBoxMesh({60, 40, 2});
  const double c = std::cos(0.5), s = std::sin(0.5);
  for (int v = 0; v < mesh->getNumberOfVertices(); ++v) {
    const Point3f p = mesh->getVertex(v);
    mesh->setVertex(
        v, Point3f(static_cast<float>(c * p.x() - s * p.y() + 12),
                   static_cast<float>(s * p.x() + c * p.y() - 4), static_cast<float>(p.z() + 30)));
  }
  return mesh;
}

TEST(FitBlocks, InnerCellsHoldTheirShareOfTheSlabAndTheRimCellsReachTheWidenedGrid) {
  const CapturedDiagnostics quiet;
  const auto mesh = slab();
  const FitBlockCells split = splitIntoFitBlocks(*mesh, {.nx = 4, .ny = 4, .dimx = 40, .dimy = 20});
  EXPECT_EQ(split.failure, "");
  ASSERT_EQ(split.cells.size(), 16u);
  double total = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const auto& cell = split.cells[i * 4 + j];
      ASSERT_TRUE(cell) << i << ' ' << j;
      const Verdict verdict = judgeWithVtk(*cell);
      EXPECT_TRUE(verdict.isSolid()) << i << ' ' << j << ' ' << verdict;
      EXPECT_EQ(verdict.parts, 1);
      total += verdict.volume;
      // The cells along x are 10 mm, across 5 mm; the outer ones gain 3 mm on their outer side.
      const double width = i == 0 || i == 3 ? 13 : 10, depth = j == 0 || j == 3 ? 8 : 5;
      EXPECT_NEAR(verdict.volume, width * depth * 2, 0.01) << i << ' ' << j;
    }
  }
  EXPECT_NEAR(total, 46 * 26 * 2, 0.1);
}

TEST(FitBlocks, CellsBeyondTheMeshAreNullAndTheGridKeepsItsCount) {
  const CapturedDiagnostics quiet;
  const auto mesh = slab();
  // Cells of 35 mm along the 60 mm side: the outer columns lie wholly beyond it.
  const FitBlockCells split =
      splitIntoFitBlocks(*mesh, {.nx = 4, .ny = 2, .dimx = 140, .dimy = 20});
  ASSERT_EQ(split.cells.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j)
      EXPECT_EQ(split.cells[i * 2 + j] != nullptr, i == 1 || i == 2) << i << ' ' << j;
  }
  EXPECT_TRUE(splitIntoFitBlocks(*mesh, {.nx = 0}).cells.empty());
  EXPECT_TRUE(splitIntoFitBlocks(*mesh, {.dimy = -1}).cells.empty());
}

}  // namespace
