#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/boolean/fit_blocks.h"

class CFlatMesh;

/// The grid of the canine study from the user's line "nx ny dimx dimy dimz": whole numbers of
/// cells, at least 1 each, then three sizes in millimetres above 0, with blanks between them and
/// a full stop for the decimals. Anything after the fifth number is ignored. None for a line that
/// does not give all five, or gives one out of range.
std::optional<FitBlockGrid> parseCanineParameters(const QString& line);

/// Red, green and blue of cell `index`: 40 colours, which then repeat.
std::array<int, 3> canineCellColour(int index);

/// One cell of the study's grid.
struct CanineCell {
  /// From 1: the position along the grid's x, then along its y.
  int xIndex = 0;
  int yIndex = 0;
  /// Null for a cell that holds nothing of the volume.
  std::unique_ptr<CFlatMesh> mesh;
  double volume = 0;  ///< mm³; 0 without a mesh.
};

struct CanineCells {
  std::vector<CanineCell> cells;
  /// Why a cell could not be cut; no cells then.
  QString failure;
};

/// Cuts the design volume into the grid's cells, in the order of `splitIntoFitBlocks`.
CanineCells cutIntoCanineCells(const CFlatMesh& volume, const FitBlockGrid& grid);
