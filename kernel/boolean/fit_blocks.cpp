/*
 * Cuts a mesh into pieces by intersecting it with a grid of closed blocks laid along its principal
 * axes. `frameOf` finds the axes, `gridLines` the cell borders, and `blocksOf` turns the cells
 * into prisms, which `splitIntoFitBlocks` passes to `meshBoolean` one at a time. Quads, blocks and
 * result cells share one order, and the cells are looked up by it.
 */
#include "kernel/boolean/fit_blocks.h"

#include <array>
#include <string>

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/prisms.h"

namespace {

constexpr double kRimWidening = 3.0;
constexpr double kBlockDepth = 6.0;

struct GridFrame {
  Point3d origin;
  Vec3d x, y, normal;
};

GridFrame frameOf(const CFlatMesh& mesh) {
  const PrincipalAxes axes = principalAxesOfPoints(mesh.vertices());
  GridFrame frame{axes.centre, axes.direction(), {}, axes.normal()};
  frame.y = cross(frame.x, frame.normal).normalized();
  return frame;
}

// The lines of the grid along one direction, centred on 0; the outer two move out by the widening.
std::vector<double> gridLines(int cells, double size) {
  std::vector<double> lines;
  // Four cells over a size of 10 give -5, -2.5, 0, 2.5, 5, and after the widening -8, -2.5, 0,
  // 2.5, 8. The inner lines stay, so only the outer cells grow.
  for (int k = 0; k <= cells; ++k) lines.push_back(-size / 2 + size * k / cells);
  lines.front() -= kRimWidening;
  lines.back() += kRimWidening;
  return lines;
}

// The cells as quads in the plane `zFrom` along the normal, in block order. They face against the
// normal, since x × y = −normal.
CFlatMesh gridCells(const GridFrame& frame, const std::vector<double>& xs,
                    const std::vector<double>& ys, double zFrom) {
  CFlatMesh cells;
  const auto at = [&](double x, double y) {
    return cells.addVertex(
        Point3f(frame.origin + x * frame.x + y * frame.y + zFrom * frame.normal));
  };
  // x must stay the outer loop: cell (i, j) is looked up as block i * ny + j, so with ny = 4 cell
  // (1, 2) is quad 6.
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const std::array<int, 4> quad = {at(xs[i], ys[j]), at(xs[i + 1], ys[j]),
                                       at(xs[i + 1], ys[j + 1]), at(xs[i], ys[j + 1])};
      cells.addPolygon(std::span<const int>(quad));
    }
  }
  return cells;
}

// The closed prisms over the cells, facing outwards as they are drawn along the normal.
std::vector<std::unique_ptr<CFlatMesh>> blocksOf(const GridFrame& frame,
                                                 const std::vector<double>& xs,
                                                 const std::vector<double>& ys, double zFrom) {
  std::vector<std::unique_ptr<CFlatMesh>> blocks;
  extrudeFacetsToPrisms(gridCells(frame, xs, ys, zFrom), frame.normal, kBlockDepth, blocks);
  return blocks;
}

}  // namespace

FitBlockCells splitIntoFitBlocks(const CFlatMesh& mesh, const FitBlockGrid& grid) {
  FitBlockCells result;
  // Written as !(… > 0) so that a NaN size is turned away too.
  if (grid.nx < 1 || grid.ny < 1 || !(grid.dimx > 0) || !(grid.dimy > 0)) return result;
  // Principal axes need points, so an empty mesh gets its null cells here, with no failure.
  if (mesh.getNumberOfVertices() == 0) {
    result.cells.resize(static_cast<std::size_t>(grid.nx) * grid.ny);
    return result;
  }
  const GridFrame frame = frameOf(mesh);
  const std::vector<double> xs = gridLines(grid.nx, grid.dimx), ys = gridLines(grid.ny, grid.dimy);
  const bool logging = logfile::isLogging();
  // The blocks span -dimz to 6 - dimz along the normal: -3 to 3 with the default.
  const std::vector<std::unique_ptr<CFlatMesh>> blocks = blocksOf(frame, xs, ys, -grid.dimz);
  for (int i = 0; i < grid.nx; ++i) {
    for (int j = 0; j < grid.ny; ++j) {
      const CFlatMesh* block = blocks[i * grid.ny + j].get();
      std::string failure;
      std::unique_ptr<CFlatMesh> piece =
          meshBoolean(&mesh, block, kCommonPart, nullptr, 1.75, kKeepStrays, &failure);
      // Only the first failure is kept. A null piece with an empty text is no failure: the block
      // and the mesh do not overlap. Cells count from 1 here but from 0 in the debug files, so
      // "cell 1,2" belongs to fit-block-1.
      if (!piece && !failure.empty() && result.failure.empty())
        result.failure =
            "cell " + std::to_string(i + 1) + "," + std::to_string(j + 1) + ": " + failure;
      if (piece && piece->getNumberOfPolygons() == 0) piece.reset();
      if (logging) {
        const std::string name = "fit-block-" + std::to_string(i * grid.ny + j);
        block->writePolFile(logfile::debugPath(name + ".pol"));
        if (piece) piece->writePolFile(logfile::debugPath(name + "-piece.pol"));
      }
      result.cells.push_back(std::move(piece));
    }
  }
  return result;
}
