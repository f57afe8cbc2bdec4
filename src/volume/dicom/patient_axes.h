#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_rows.h"
#include "volume/dicom/slice_selection.h"
#include "volume/histogram.h"
#include "volume/voxels.h"

/// How the axes of a stack (row, column, normal) lie against the patient's.
struct StackTurn {
  /// For each of the stack's axes, the patient's axis nearest to it, and whether it runs against
  /// that axis. Together they are always a rotation, never a mirror image.
  std::array<int, 3> order{0, 1, 2};
  std::array<bool, 3> reversed{};
  /// The turn from there to the stack's own axes.
  double degrees = 0;
  /// The whole turn from the patient's axes, as they stand, to the stack's.
  double wholeDegrees = 0;
  /// How far a voxel moves at most when the stack is laid along the patient's axes about its
  /// middle, in millimetres.
  double largestShift = 0;

  /// Whether laying it along the patient's axes moves no voxel by more than half the finest
  /// spacing and by no more than 0.1 mm, which is far below what a plan can tell apart.
  bool isNearlyStraight(const std::array<double, 3>& spacing) const;
};

/// Of a stack whose slices all have the first one's axes.
StackTurn turnOf(const SliceStack& stack);
/// Of a stack of these unit axes (row, column, normal) and lengths along them, in millimetres.
StackTurn turnOfAxes(const std::array<CVector<double, 3>, 3>& axes,
                     const std::array<double, 3>& extents);

/// Reads the grey values of the stack's slice `k`, row by row, into `pixels`, which holds the first
/// slice's columns x rows. Called from any thread, for each slice that has a file once, or again
/// after it threw. Throws to stop.
using SliceReader = std::function<void(int k, std::span<std::int16_t> pixels)>;

/// Reads the stack's slice `k` whole as its file stores it, into `samples`, which holds the first
/// slice's columns x rows, and returns the steps that turn its samples into the grey values that
/// `SliceReader` gives; where it takes other steps, reads nothing and returns nothing, and
/// `SliceReader` reads that slice then. Called from any thread, at most once for a slice. Throws to
/// stop. `cut` is told how many of the grey values were held at an end of 16 bits.
struct StoredSampleReader {
  std::function<std::optional<SampleLanes>(int k, std::span<std::uint16_t> samples)> read;
  std::function<void(std::size_t count)> cut;
};

/// Samples the stack trilinearly at the voxels of a grid along the patient's axes that takes in
/// all of its slices, each in its own place; what lies outside them is air. The grid is filled in
/// layers, and only the slices that the layers at hand take are read and held, so that a stack
/// turned about its normal holds little more than the grid. `progress` gets 0 to 100 and throws to
/// stop. `statistics` gets the grey values' statistics of the grid, sampled as its layers are
/// written. Where a layer lies in a slice, `readStored`, where given, may read that slice in place
/// of `readSlice`. Throws std::bad_alloc.
ImagePointer resampleOntoPatientAxes(const SliceStack& stack, const StackTurn& turn,
                                     const SliceReader& readSlice,
                                     const std::function<void(int percent)>& progress,
                                     std::optional<GreyStatistics>& statistics,
                                     const StoredSampleReader& readStored = {});
