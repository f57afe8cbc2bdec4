/*
 * Reads the crown meshes from OBJ files and samples the signed distance to such a mesh on a grid.
 * realCrowns loads the files once and keeps them for the whole run. A DistanceGrid does its costly
 * work in the constructor, where VTK measures the distances; afterwards lookups only interpolate
 * the stored floats and change nothing.
 */
#include "tools/phantom/crowns.h"

#include <vtkCellArray.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace phantom {
namespace {

// Takes only the `v` and `f` lines and passes over the others. A face must list plain vertex
// numbers: in `1/2/3` the slash stops the reading and the line is refused.
CrownMesh readObj(int fdi) {
  const std::filesystem::path file =
      std::filesystem::path(TL_PHANTOM_CROWNS) / (std::to_string(fdi) + ".obj");
  std::ifstream stream(file);
  if (!stream) throw std::runtime_error("cannot read " + file.string());
  CrownMesh mesh{.fdi = fdi, .points = {}, .triangles = {}};
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v") {
      Vec3 point;
      words >> point.x() >> point.y() >> point.z();
      mesh.points.push_back(point);
    } else if (kind == "f") {
      std::array<int, 3> triangle{};
      for (int& corner : triangle) {
        words >> corner;
        // OBJ counts vertices from 1. A corner that could not be read is 0 and becomes -1, which
        // the range check below refuses.
        --corner;
      }
      mesh.triangles.push_back(triangle);
    }
    const int count = static_cast<int>(mesh.points.size());
    // A blank line fails too, but at its end, and is let through.
    if (!words && !words.eof()) throw std::runtime_error("bad line in " + file.string());
    // Only the vertices read so far count, so a face has to come after its points.
    if (kind == "f" &&
        std::ranges::any_of(mesh.triangles.back(), [&](int i) { return i < 0 || i >= count; })) {
      throw std::runtime_error("bad triangle in " + file.string());
    }
  }
  if (mesh.triangles.empty()) throw std::runtime_error("no triangles in " + file.string());
  return mesh;
}

/// Between the samples about the cell at `base`, `share` of the way to the next along each axis.
double interpolated(const std::vector<float>& values, const Eigen::Vector3i& size,
                    const Eigen::Vector3i& base, const Vec3& share) {
  // Trilinear: bit `axis` of `corner` tells whether the sample lies at `base` or one further. The
  // index runs fastest along x, as the loops that fill the grids do.
  double value = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double weight = 1;
    std::size_t index = 0;
    for (int axis = 2; axis >= 0; --axis) {
      const int step = (corner >> axis) & 1;
      weight *= step ? share[axis] : 1 - share[axis];
      index = index * size[axis] + base[axis] + step;
    }
    if (weight > 0) value += weight * values[index];
  }
  return value;
}

}  // namespace

const std::vector<CrownMesh>& realCrowns() {
  // Initialised on the first call, once even with several threads; if reading throws, the next
  // call tries again.
  static const auto crowns = [] {
    std::vector<CrownMesh> result;
    for (const int quadrant : {1, 2, 3, 4}) {
      for (int position = 1; position <= 7; ++position)
        result.push_back(readObj(10 * quadrant + position));
    }
    return result;
  }();
  return crowns;
}

DistanceGrid::DistanceGrid(const CrownMesh& mesh, double cell, double margin) : m_cell(cell) {
  Vec3 low = mesh.points.front(), high = low;
  for (const Vec3& point : mesh.points) {
    low = low.cwiseMin(point);
    high = high.cwiseMax(point);
  }
  m_low = low - Vec3::Constant(margin);
  // An extent of 8.1 with a margin of 2 and a cell of 0.2 gives 60 + 2 = 62 samples, the last at
  // 12.2, just beyond the 12.1 needed.
  m_size = ((high - low + Vec3::Constant(2 * margin)) / cell).cast<int>().array() + 2;

  vtkNew<vtkPoints> points;
  for (const Vec3& point : mesh.points) points->InsertNextPoint(point.data());
  vtkNew<vtkCellArray> cells;
  for (const auto& triangle : mesh.triangles) {
    const vtkIdType ids[3] = {triangle[0], triangle[1], triangle[2]};
    cells->InsertNextCell(3, ids);
  }
  vtkNew<vtkPolyData> surface;
  surface->SetPoints(points);
  surface->SetPolys(cells);
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(surface);

  // Exact near the surface; farther off, where a coarser grid says so, its values serve.
  constexpr int kCoarse = 4;
  // Every fine sample needs a coarse one on either side: 62 fine samples give 61 / 4 + 2 = 17
  // coarse ones, and the last fine one, 61, lies a quarter of the way from coarse 15 to 16.
  const Eigen::Vector3i coarseSize = (m_size.array() - 1) / kCoarse + 2;
  std::vector<float> coarse(static_cast<std::size_t>(coarseSize.prod()));
  std::size_t index = 0;
  for (int k = 0; k < coarseSize.z(); ++k) {
    for (int j = 0; j < coarseSize.y(); ++j) {
      for (int i = 0; i < coarseSize.x(); ++i) {
        Vec3 at = m_low + kCoarse * cell * Vec3(i, j, k);
        coarse[index++] = static_cast<float>(distance->EvaluateFunction(at.data()));
      }
    }
  }
  // Interpolating over 4 cells is off by less than 3.5 cells, so a value of 8 cells or more surely
  // has the right sign and lies well away from the surface.
  const double band = 2 * kCoarse * cell;
  m_values.resize(static_cast<std::size_t>(m_size.prod()));
  index = 0;
  for (int k = 0; k < m_size.z(); ++k) {
    for (int j = 0; j < m_size.y(); ++j) {
      for (int i = 0; i < m_size.x(); ++i, ++index) {
        const Eigen::Vector3i cellIndex(i / kCoarse, j / kCoarse, k / kCoarse);
        const Vec3 share = (Vec3(i, j, k) - kCoarse * cellIndex.cast<double>()) / kCoarse;
        double value = interpolated(coarse, coarseSize, cellIndex, share);
        if (std::abs(value) < band) {
          Vec3 at = m_low + cell * Vec3(i, j, k);
          value = distance->EvaluateFunction(at.data());
        }
        m_values[index] = static_cast<float>(value);
      }
    }
  }
}

double DistanceGrid::at(const Vec3& point) const {
  const Vec3 position = (point - m_low) / m_cell;
  const Vec3 clamped =
      position.cwiseMax(Vec3::Zero()).cwiseMin((m_size.array() - 1).cast<double>().matrix());
  const double beyond = (position - clamped).norm() * m_cell;
  // At most the last sample but one, so that the sample after it exists; on the far face the share
  // is then 1.
  const Eigen::Vector3i base = clamped.cast<int>().cwiseMin(m_size - Eigen::Vector3i::Constant(2));
  const Vec3 share = clamped - base.cast<double>();
  const double value = interpolated(m_values, m_size, base, share);
  // By the triangle inequality this is no less than the true distance, but for the samples' own
  // error.
  return value + beyond;
}

}  // namespace phantom
