#pragma once

#include <memory>
#include <string>
#include <vector>

class CFlatMesh;

/// The grid that `splitIntoFitBlocks` lays over a mesh, in millimetres.
struct FitBlockGrid {
  int nx = 4;  ///< Cells along the mesh's widest direction.
  int ny = 4;  ///< Cells across it, within the mesh's plane.
  double dimx = 10;
  double dimy = 5;
  /// How far the grid lies behind the mesh's plane, against its normal; each block reaches 6 mm
  /// from there along the normal.
  double dimz = 3;
};

/// The pieces of a mesh in the cells of a grid.
struct FitBlockCells {
  /// nx · ny entries, the cell at x index i and y index j at i · ny + j; null for a cell that holds
  /// nothing of the mesh, or whose cut failed.
  std::vector<std::unique_ptr<CFlatMesh>> cells;
  /// Why a cell's cut failed, with the cell; empty when none did.
  std::string failure;
};

/// Cuts a closed mesh that lies about a plane into the pieces inside an nx × ny grid of blocks.
///
/// The grid is centred on the centroid of the vertices, in the plane of least spread, its x along
/// the widest spread. Its cells are dimx/nx by dimy/ny, the outer ones widened by 3 mm outwards so
/// that the grid takes in the rim. No cells for a grid of no cell or of no size.
FitBlockCells splitIntoFitBlocks(const CFlatMesh& mesh, const FitBlockGrid& grid);
