#include "kernel/boolean/fit_blocks.h"

#include <array>
#include <string>

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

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
  for (int k = 0; k <= cells; ++k) lines.push_back(-size / 2 + size * k / cells);
  lines.front() -= kRimWidening;
  lines.back() += kRimWidening;
  return lines;
}

// The closed prism over the cell, facing outwards.
std::unique_ptr<CFlatMesh> blockOf(const GridFrame& frame, double x0, double x1, double y0,
                                   double y1, double zFrom) {
  auto block = std::make_unique<CFlatMesh>();
  const auto at = [&](double x, double y, double z) {
    return Point3f(frame.origin + x * frame.x + y * frame.y + z * frame.normal);
  };
  const double z0 = zFrom, z1 = zFrom + kBlockDepth;
  const std::array<Point3f, 8> corners = {at(x0, y0, z0), at(x1, y0, z0), at(x1, y1, z0),
                                          at(x0, y1, z0), at(x0, y0, z1), at(x1, y0, z1),
                                          at(x1, y1, z1), at(x0, y1, z1)};
  for (const Point3f& corner : corners) block->addVertex(corner);
  for (const auto& quad : {std::array{0, 3, 2, 1},
                           {4, 5, 6, 7},
                           {0, 1, 5, 4},
                           {1, 2, 6, 5},
                           {2, 3, 7, 6},
                           {3, 0, 4, 7}}) {
    block->addPolygon(std::span<const int>(quad));
  }
  // The frame need not be right-handed.
  if (meshVolume(*block) < 0) block->flipAllPolygons();
  return block;
}

}  // namespace

FitBlockCells splitIntoFitBlocks(const CFlatMesh& mesh, const FitBlockGrid& grid) {
  FitBlockCells result;
  if (grid.nx < 1 || grid.ny < 1 || !(grid.dimx > 0) || !(grid.dimy > 0)) return result;
  if (mesh.getNumberOfVertices() == 0) {
    result.cells.resize(static_cast<std::size_t>(grid.nx) * grid.ny);
    return result;
  }
  const GridFrame frame = frameOf(mesh);
  const std::vector<double> xs = gridLines(grid.nx, grid.dimx), ys = gridLines(grid.ny, grid.dimy);
  const bool logging = logfile::isLogging();
  for (int i = 0; i < grid.nx; ++i) {
    for (int j = 0; j < grid.ny; ++j) {
      const auto block = blockOf(frame, xs[i], xs[i + 1], ys[j], ys[j + 1], -grid.dimz);
      std::string failure;
      std::unique_ptr<CFlatMesh> piece =
          meshBoolean(&mesh, block.get(), kCommonPart, nullptr, 1.75, kKeepStrays, &failure);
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
