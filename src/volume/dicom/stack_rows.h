#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

/// A stack's slices as a grid's rows that do not lie in one slice sample them: bilinearly in each
/// of two slices and linearly between them, in doubles, then rounded half away from zero.
struct StackPixels {
  int columns = 0, rows = 0;
  /// Each slice's grey values, row by row; null for a slice that is missing or not held: air.
  std::vector<const std::int16_t*> slices;
  /// Where each slice lies sideways of the first, in its columns and rows.
  std::vector<std::array<double, 2>> offsets;

  /// Sampling points this far beyond the first or the last slice still take its values.
  static constexpr double kSliceSlack = 1e-6;

  /// The bilinear sample of slice `k` at its column and row coordinates `u` and `v` (the first's,
  /// less the slice's offset); air beyond the slice.
  double at(int k, double u, double v) const;
  /// The sample at the stack's coordinates (column, row, slice).
  double at(const std::array<double, 3>& c) const;
};

/// The rounded samples `to[n]` for n in [from, end) of a row whose n-th point lies at the stack's
/// coordinates `c + n * step`, between the slices `below` and `below + 1` at `t` from the lower
/// one (`step` keeps the slice coordinate). With `wide`, the processor's wider vectors take four
/// points at a time where it has them, or sixteen on whole pixels, giving the same values.
void sampleRowBetweenSlices(const StackPixels& stack, int below, double t, std::int16_t* to,
                            int from, int end, const std::array<double, 3>& c,
                            const std::array<double, 3>& step, bool wide = true);

/// The same for a row that crosses the slices: each point takes the two slices about it.
void sampleRowAcrossSlices(const StackPixels& stack, std::int16_t* to, int from, int end,
                           const std::array<double, 3>& c, const std::array<double, 3>& step,
                           bool wide = true);

/// The stack's coordinates (column, row, slice) as a linear function of a grid's indices.
struct StackCoordinates {
  std::array<double, 3> atFirst{};
  std::array<std::array<double, 3>, 3> perIndex{};  ///< [grid axis][stack axis]

  /// Each coordinate in its own sum: reckoned in a loop over the array, the compiler kept it in
  /// memory, and the row's set-up waited for each part to be stored before reading the pair back
  /// whole, some 4 ms an import of a tipped stack.
  std::array<double, 3> at(int i, int j, int k) const {
    const auto along = [&](int a) {
      return atFirst[a] + (i * perIndex[0][a] + j * perIndex[1][a] + k * perIndex[2][a]);
    };
    return {along(0), along(1), along(2)};
  }
};

/// A grid's voxels, row by row and layer by layer.
struct GridVoxels {
  std::int16_t* voxels;
  std::array<int, 3> size;
};

/// The rows of the grid, `columns` voxels each from `first`, that a caller writes once it has
/// written those that it asks for: their lines are asked for ahead while the last of those are
/// written, as those rows' own lines are.
struct RowsAfter {
  std::int16_t* first = nullptr;
  int count = 0;
};

/// The rows j in [from, end) of the grid's layer k, `columns` voxels each from `layer`, whose step
/// along the grid's axis 0 keeps their slice coordinate: each row air beyond the slices, as
/// `sampleRowAcrossSlices` gives it, and otherwise `sampleRowBetweenSlices` of the two slices
/// about it. Stops at the first row that lies within `inTheSlice` of a slice, which the caller
/// samples from that slice alone, and returns it, or `end`; with fewer than two slices, `from`.
/// The lines of the rows `after` are asked for ahead of the writes that follow.
int sampleRowsBetweenSlices(const StackPixels& stack, const StackCoordinates& coordinates,
                            std::int16_t* layer, int columns, int k, int from, int end,
                            double inTheSlice, bool wide = true, RowsAfter after = {});

/// The voxels (i, j, k) of a grid for each index in [from, end) on its axis, whose rows cross the
/// slices, with the grid's axis `along` walked innermost: along the one that crosses the slices
/// least, a few points share their slices and stay in the caches. The values are those of
/// `sampleRowAcrossSlices` along the rows from (0, j, k), sum for sum, whichever way it walks.
/// Walked along the axis 1 or 2, the block may leave part of its rows out: with `spans`, the
/// voxels along the axis 0 are those in spans[m - from[o]] for the index m on the third axis o.
void sampleBlockAcrossSlices(const StackPixels& stack, const StackCoordinates& coordinates,
                             const GridVoxels& grid, const std::array<int, 3>& from,
                             const std::array<int, 3>& end, int along, bool wide = true,
                             std::span<const std::array<int, 2>> spans = {});
