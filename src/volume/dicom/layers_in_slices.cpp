#include "volume/dicom/layers_in_slices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernel/base/unset_vector.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_sampler.h"
#include "volume/histogram.h"

#if defined(__x86_64__)
namespace dicom {
namespace {

using Vector3 = CVector<double, 3>;

constexpr double kSliceSlack = StackPixels::kSliceSlack;

/// The stored samples of up to `SliceSampler::kLanes` slices, read whole, each `stride` samples
/// after the one before, and the steps that turn each into grey values: of one kind for all, as
/// `SliceSampler::interleaveStored` takes them. Returns how many values were held at an end of 16
/// bits where it turned some itself.
std::size_t readStoredSlices(std::span<const int> slices, std::size_t pixels, std::size_t stride,
                             const SliceReader& readSlice, const StoredSampleReader& readStored,
                             std::uint16_t* stored, std::span<SampleLanes> steps) {
  onTwoThreads(static_cast<int>(slices.size()), [&](int l) {
    const std::span<std::uint16_t> samples(stored + l * stride, pixels);
    const std::optional<SampleLanes> found = readStored.read(slices[l], samples);
    if (!found) {
      // The same bits as grey values, which the default steps keep.
      readSlice(slices[l], {reinterpret_cast<std::int16_t*>(samples.data()), pixels});
    }
    steps[l] = found.value_or(SampleLanes{});
  });
  const auto kindOf = [](const SampleLanes& lanes) { return std::pair{lanes.up, lanes.padded}; };
  if (std::ranges::all_of(steps.first(slices.size()), [&](const SampleLanes& lanes) {
        return kindOf(lanes) == kindOf(steps[0]);
      })) {
    return 0;
  }
  // Where the slices of a group differ in this, which is rare within a series, each is turned into
  // its grey values on its own, which the default steps then keep.
  std::size_t cut = 0;
  for (std::size_t l = 0; l < slices.size(); ++l) {
    std::uint16_t* const samples = stored + l * stride;
    for (std::size_t p = 0; p < pixels; ++p) {
      samples[p] = static_cast<std::uint16_t>(steps[l].greyValue(samples[p], cut));
    }
    steps[l] = SampleLanes{};
  }
  return cut;
}

}  // namespace

std::optional<LayersInSlices> layersInSlices(const SliceStack& stack,
                                             const StackCoordinates& coordinates,
                                             const std::vector<std::array<double, 2>>& offsets,
                                             const VoxelGrid& grid) {
  const auto& perIndex = coordinates.perIndex;
  const DicomImageLocation& first = stack.slices.front();
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  LayersInSlices layers;
  layers.columns = first.file->columns(), layers.rows = first.file->rows();
  layers.grid = &grid, layers.coordinates = &coordinates;
  if (!hasWideVectors() || lastSlice < 1 || perIndex[0][2] != 0 || perIndex[1][2] != 0 ||
      perIndex[2][0] != 0 || perIndex[2][1] != 0 ||
      !SliceSampler::fitsSideBySide(static_cast<std::size_t>(layers.columns) * layers.rows) ||
      !SliceSampler::stepsSideBySide({perIndex[0][0], perIndex[0][1]})) {
    return std::nullopt;
  }
  std::vector<bool> taken(stack.slices.size());
  for (int k = 0; k < grid.size[2]; ++k) {
    const double s = coordinates.at(0, 0, k)[2];
    if (s < -kSliceSlack || s > lastSlice + kSliceSlack) return std::nullopt;
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    if (!(t <= kInTheSlice || t >= 1 - kInTheSlice)) return std::nullopt;
    const int slice = t <= kInTheSlice ? below : below + 1;
    if (!stack.slices[slice].file || taken[slice] || offsets[slice] != offsets[0]) {
      return std::nullopt;
    }
    taken[slice] = true;
    layers.slices.push_back(slice);
  }
  layers.offset = offsets[0];
  return layers;
}

void sampleLayersInSlices(const LayersInSlices& layers, const SliceReader& readSlice,
                          const StoredSampleReader& readStored,
                          const std::function<void(int bottom, int top)>& written) {
  constexpr int kLanes = SliceSampler::kLanes;
  const VoxelGrid& grid = *layers.grid;
  const std::size_t pixels = static_cast<std::size_t>(layers.columns) * layers.rows;
  // The interleaving reads all the slices at once, at the same pixel: were they a power of two
  // apart, as 512 x 512 slices are, their lines would all fall in the same set of a core's caches,
  // which holds eight, and push one another out. So each slice lies 256 bytes, four lines, further
  // from the one before, and the sixteen slices' lines at a pixel spread over the sets.
  const std::size_t stride = pixels + 128;
  // A group's stored samples are read into the grid where its layers go, which they fit where a
  // layer holds more voxels than a slice's pixels: their pages are then first touched, and zeroed,
  // by the read that fills them, as a straight series' are, and not far ahead of the walk's writes,
  // which now fall on lines that the interleaving has just read.
  const bool inTheGrid = stride <= grid.sliceVoxels();
  // What a thread needs for its groups: in large pages, each pixel's values of all the slices
  // within one line of the caches, and the stored samples where the grid cannot hold them.
  struct Buffers {
    UnsetVector<std::int16_t> interleavedValues;
    UnsetVector<std::uint16_t> storedApart;
  };
  std::mutex lending;
  std::vector<std::unique_ptr<Buffers>> spare;
  const auto borrow = [&] {
    const std::scoped_lock lock(lending);
    if (!spare.empty()) {
      std::unique_ptr<Buffers> buffers = std::move(spare.back());
      spare.pop_back();
      return buffers;
    }
    auto buffers = std::make_unique<Buffers>();
    constexpr std::size_t kLine = 64 / sizeof(std::int16_t);
    buffers->interleavedValues.resize(pixels * kLanes + kLine);
    if (!inTheGrid) buffers->storedApart.resize(stride * kLanes);
    return buffers;
  };
  // `linesSideBySide` takes only the slices' size from them: their values are interleaved.
  const std::vector<std::int16_t> none;
  const SliceSampler sampler(none, layers.columns, layers.rows);
  const std::array<const SliceSampler*, kLanes> samplers = [&] {
    std::array<const SliceSampler*, kLanes> all{};
    all.fill(&sampler);
    return all;
  }();
  const auto& step = layers.coordinates->perIndex[0];
  // The rows go in the order in which their points move forward through the interleaved values
  // from row to row: where the grid's rows step back along the slices' columns, as in a series
  // whose normal points to the feet, they go from the last. Walked the other way, against the
  // order in which the values lie in memory, the rows took half as long again (a walk of some 63
  // ms an import against 45 on one core).
  const auto& acrossRows = layers.coordinates->perIndex[1];
  const bool rowsBackwards = acrossRows[0] + acrossRows[1] * layers.columns < 0;
  constexpr std::size_t kChunk = 1 << 14;
  const int groups = (grid.size[2] + kLanes - 1) / kLanes, half = (groups + 1) / 2;
  std::atomic<int> stopAt = groups;
  const auto sampleGroup = [&](int bottom, Buffers& buffers) {
    const int lanes = std::min(kLanes, grid.size[2] - bottom);
    const auto at = reinterpret_cast<std::uintptr_t>(buffers.interleavedValues.data());
    std::int16_t* const interleaved =
        buffers.interleavedValues.data() + (-at % 64) / sizeof(std::int16_t);
    std::uint16_t* const stored =
        inTheGrid ? reinterpret_cast<std::uint16_t*>(&layers.voxels[bottom * grid.sliceVoxels()])
                  : buffers.storedApart.data();
    std::array<SampleLanes, kLanes> steps{};
    std::atomic<std::size_t> cut =
        readStoredSlices(std::span(layers.slices).subspan(bottom, lanes), pixels, stride, readSlice,
                         readStored, stored, steps);
    std::array<const std::uint16_t*, kLanes> from{};
    for (int l = 0; l < lanes; ++l) from[l] = stored + l * stride;
    onTwoThreads(static_cast<int>((pixels + kChunk - 1) / kChunk), [&](int n) {
      cut += SliceSampler::interleaveStored(std::span(from.data(), lanes),
                                            std::span(steps.data(), lanes), interleaved, n * kChunk,
                                            std::min(pixels, (n + 1) * kChunk));
    });
    if (cut > 0 && readStored.cut) readStored.cut(cut);
    onTwoThreads(grid.size[1], [&](int row) {
      const int j = rowsBackwards ? grid.size[1] - 1 - row : row;
      std::array<std::int16_t*, kLanes> to{};
      for (int l = 0; l < lanes; ++l) {
        to[l] = &layers.voxels[(bottom + l) * grid.sliceVoxels() +
                               static_cast<std::size_t>(j) * grid.size[0]];
      }
      const std::array<double, 3> c = layers.coordinates->at(0, j, bottom);
      SliceSampler::linesSideBySide(
          std::span(samplers.data(), lanes), interleaved, to.data(), grid.size[0],
          {c[0] - layers.offset[0], c[1] - layers.offset[1]}, {step[0], step[1]});
    });
    // `written` throws to stop: the other thread then starts no further group either.
    try {
      written(bottom, bottom + lanes - 1);
    } catch (...) {
      stopAt = 0;
      throw;
    }
  };
  // Two groups at a time, each read, interleaved and walked by one thread, in its own core's
  // caches: a group's passes split between two threads handed each other's values on through
  // memory, and took a third more CPU time on six cores than on one. Inside the loop the passes
  // take their thread alone. A group that fails stops the thread of the groups after it at its
  // next one; the first half goes on past a failure in the second, so that the failure told is
  // that of the first group that fails, as on one core.
  onTwoThreads(2, [&](int part) {
    std::unique_ptr<Buffers> buffers = borrow();
    for (int g = part * half; g < std::min(groups, (part + 1) * half) && g < stopAt.load(); ++g) {
      try {
        sampleGroup(g * kLanes, *buffers);
      } catch (...) {
        for (int at = stopAt.load(); g < at && !stopAt.compare_exchange_weak(at, g);) continue;
        throw;
      }
    }
    // On one core the second half takes the first's buffers.
    const std::scoped_lock lock(lending);
    spare.push_back(std::move(buffers));
  });
}

}  // namespace dicom
#endif
