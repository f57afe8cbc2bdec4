/*
 * Reads the grid of the study from a line of text, cuts a volume into that grid and hands out a
 * colour per cell index. `parseCanineParameters` lets through only grids with at least one cell
 * each way and finite positive sizes, and `cutIntoCanineCells` relies on this when it divides by
 * `ny`. A failed split comes back as a text without cells.
 */
#include "analysis/canine_cells.h"

#include <QStringList>
#include <cmath>

#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr std::array<std::array<int, 3>, 40> kCellColours = {{
    {140, 70, 70},   {89, 76, 22},    {0, 179, 119},   {26, 56, 102},   {166, 83, 149},
    {204, 54, 0},    {204, 255, 0},   {115, 153, 145}, {77, 83, 102},   {255, 64, 191},
    {191, 121, 96},  {170, 179, 134}, {0, 202, 217},   {12, 0, 89},     {64, 16, 48},
    {230, 195, 172}, {82, 89, 67},    {0, 60, 64},     {18, 13, 51},    {191, 0, 102},
    {255, 136, 0},   {84, 153, 38},   {32, 108, 128},  {48, 0, 179},    {255, 191, 225},
    {166, 108, 41},  {0, 217, 58},    {61, 182, 242},  {177, 163, 217}, {102, 0, 27},
    {76, 50, 19},    {0, 64, 26},     {0, 122, 230},   {179, 128, 255}, {128, 96, 104},
    {229, 184, 0},   {182, 242, 214}, {153, 180, 204}, {173, 0, 217},   {255, 64, 89},
}};

}  // namespace

std::optional<FitBlockGrid> parseCanineParameters(const QString& line) {
  const QStringList fields = line.simplified().split(' ', Qt::SkipEmptyParts);
  if (fields.size() < 5) return std::nullopt;
  bool ok[5] = {};
  FitBlockGrid grid{.nx = fields[0].toInt(&ok[0], 10),
                    .ny = fields[1].toInt(&ok[1], 10),
                    .dimx = fields[2].toDouble(&ok[2]),
                    .dimy = fields[3].toDouble(&ok[3]),
                    .dimz = fields[4].toDouble(&ok[4])};
  for (const bool read : ok) {
    if (!read) return std::nullopt;
  }
  const auto size = [](double value) { return std::isfinite(value) && value > 0; };
  if (grid.nx < 1 || grid.ny < 1 || !size(grid.dimx) || !size(grid.dimy) || !size(grid.dimz))
    return std::nullopt;
  return grid;
}

std::array<int, 3> canineCellColour(int index) {
  // The remainder in C++ keeps the sign of the index, so 40 is added before the second one: -1
  // gives 39, 40 gives 0.
  return kCellColours[static_cast<std::size_t>((index % 40 + 40) % 40)];
}

CanineCells cutIntoCanineCells(const CFlatMesh& volume, const FitBlockGrid& grid) {
  CanineCells result;
  FitBlockCells split = splitIntoFitBlocks(volume, grid);
  if (!split.failure.empty()) {
    result.failure = QString::fromStdString(split.failure);
    return result;
  }
  for (std::size_t i = 0; i < split.cells.size(); ++i) {
    // y runs fastest in the split, so with `ny` 3 the cell at i = 4 is x 2, y 2.
    CanineCell cell{.xIndex = static_cast<int>(i) / grid.ny + 1,
                    .yIndex = static_cast<int>(i) % grid.ny + 1,
                    .mesh = std::move(split.cells[i])};
    if (cell.mesh) cell.volume = std::abs(meshVolume(*cell.mesh));
    result.cells.push_back(std::move(cell));
  }
  return result;
}
