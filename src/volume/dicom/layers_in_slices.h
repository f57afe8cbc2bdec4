#pragma once

// The layers of a grid that each lie in a slice of their own, sampled side by side from the
// slices' stored samples.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kernel/base/parallel.h"
#include "volume/dicom/patient_axes.h"
#include "volume/dicom/stack_rows.h"

namespace dicom {

/// Calls `body(i)` for every i in [0, count) on two threads at most, in two runs of items. For
/// loops bound by memory: reading slices and sampling rows that lie in one slice took up to two
/// thirds more CPU time on six threads than on two, for a third to a half less wall time.
template <class Body>
void onTwoThreads(int count, const Body& body) {
  parallelForBlocks(count, std::max((count + 1) / 2, 1), [&body](int begin, int end) {
    for (int i = begin; i < end; ++i) body(i);
  });
}

/// A layer of the grid this close to a slice, in slices, lies in it: the grid's origin, reckoned
/// from the slices' places, may leave every layer a few units in the last place off the slices,
/// and the other slice's share would move no sample by a millionth of a grey value.
constexpr double kInTheSlice = 1e-11;

#if defined(__x86_64__)
/// A grid whose every layer lies in a slice of its own and takes the same places in it as the
/// others, as where the stack is turned about its normal alone: its layers can be sampled side by
/// side from the slices' stored samples, each slice read once.
struct LayersInSlices {
  int columns = 0, rows = 0;
  const VoxelGrid* grid = nullptr;
  std::span<std::int16_t> voxels;
  const StackCoordinates* coordinates = nullptr;
  /// Where every slice lies sideways of the first.
  std::array<double, 2> offset{};
  /// The slice of each layer.
  std::vector<int> slices;
};

/// `LayersInSlices` of the grid, where it is so and the processor has the wider vectors.
std::optional<LayersInSlices> layersInSlices(const SliceStack& stack,
                                             const StackCoordinates& coordinates,
                                             const std::vector<std::array<double, 2>>& offsets,
                                             const VoxelGrid& grid);

/// Samples `layers` side by side, `SliceSampler::kLanes` at a time, from their slices' stored
/// samples turned into grey values as they are interleaved, so that the grey values are never
/// written apart. `written` is told of each group of layers once it is written.
void sampleLayersInSlices(const LayersInSlices& layers, const SliceReader& readSlice,
                          const StoredSampleReader& readStored,
                          const std::function<void(int bottom, int top)>& written);
#endif

}  // namespace dicom
