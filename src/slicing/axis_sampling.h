#pragma once

#include <array>
#include <cstdint>

/// A picture whose rows and columns run along axes of the volume, sampled by linear or cubic
/// interpolation with the border of VTK's reslicing filter: samples up to `border` voxels beyond
/// the volume take the edge voxels, those further out the background.
struct AxisSampling {
  /// Output voxel index to continuous input index, row by row; each of the first three columns
  /// holds one coefficient that is not 0.
  const double* indexMatrix = nullptr;
  /// The part of the picture to fill; it is one voxel thick.
  std::array<int, 6> piece{};
  const std::int16_t* volume = nullptr;  ///< The voxel at the extent's lower corner.
  std::array<int, 6> volumeExtent{};
  std::array<std::int64_t, 3> volumeSteps{};  ///< Between neighbours along x, y and z.
  bool cubic = true;
  double border = 0.5;
  std::int16_t background = 0;
  /// Whether the processor's wider vector instructions may be taken where it has them; they give
  /// the same values.
  bool wideVectors = true;
};

/// Whether `sampleAlongAxes` takes a piece with this index matrix: one whose columns follow the
/// volume's axes and whose z extent is a single index.
bool samplesAlongAxes(const double indexMatrix[16], const int piece[6]);

/// Writes the piece row by row, `rowStep` elements apart from one row's start to the next.
/// The sums along the input rows are kept for the output rows that share them.
void sampleAlongAxes(const AxisSampling& sampling, std::int16_t* out, std::int64_t rowStep);
