#pragma once

#include <functional>

#include "volume/dicom/stack_rows.h"

/// Samples every voxel of `grid`, whose columns along its axis 2 cross the slices, as
/// `sampleBlockAcrossSlices` walked along that axis does, with the same values; where the grid
/// leaves the stack, air. The grid is taken in tiles of 32 columns side by side along a row and 64
/// layers, each column into a buffer of its own and turned into the grid's rows from there, so
/// that each layer's piece of a tile is written whole. The tiles go in bands across the slices,
/// and `hold(lowest, highest)` is called with the slices that a band takes, whose lowest rises
/// from band to band, before its tiles are taken: on one core between the bands, on more beside
/// the band before's tiles, on one of their threads, with those of the band before's slices that
/// it still takes, which `hold` must leave as they are. False, with nothing written and nothing
/// held, where the processor lacks the wider vectors or the slices are too few or too large for
/// them.
bool sampleColumnsInTiles(const StackPixels& stack, const StackCoordinates& coordinates,
                          const GridVoxels& grid, const std::function<void(int, int)>& hold,
                          const std::function<void(int percent)>& progress);
