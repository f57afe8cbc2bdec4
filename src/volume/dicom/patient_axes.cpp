#include "volume/dicom/patient_axes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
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

#include "kernel/base/interval.h"
#include "kernel/base/parallel.h"
#include "kernel/base/unset_vector.h"
#include "volume/dicom/held_slices.h"
#include "volume/dicom/layers_in_slices.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_sampler.h"
#include "volume/dicom/stack_column_tiles.h"
#include "volume/dicom/stack_rows.h"
#include "volume/histogram.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;

constexpr double kSliceSlack = StackPixels::kSliceSlack;

std::array<Vector3, 3> axesOf(const DicomImageLocation& slice) {
  return {slice.rowDirection, slice.columnDirection, slice.getImagePlaneNormal()};
}

Vector3 patientAxis(const StackTurn& turn, int axis) {
  Vector3 direction(0, 0, 0);
  direction[turn.order[axis]] = turn.reversed[axis] ? -1 : 1;
  return direction;
}

/// Samples a grid whose columns along its axis 2 cross the slices, as `sampleBlockAcrossSlices`
/// does, the columns whole and in bands across the slices: a layer of a slanted stack's grid may
/// cross every slice, where a band of columns crosses a few tens. Before each band `hold(lowest,
/// highest)` is called with the slices that it takes, which rise from band to band.
void sampleColumnsInBands(const StackPixels& stack, const StackCoordinates& coordinates,
                          const GridVoxels& grid, const std::function<void(int, int)>& hold,
                          const std::function<void(int percent)>& progress) {
  constexpr double kBandSlices = 32;
  constexpr int kRowsAtOnce = 16;
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const auto [columns, rows, layers] = grid.size;
  // The slice coordinate of the column (i, j) rises or falls by `perColumn` along its row.
  const double perColumn = coordinates.perIndex[0][2];
  const double alongColumn = coordinates.perIndex[2][2] * (layers - 1);
  const auto atRow = [&](int j) { return coordinates.atFirst[2] + j * coordinates.perIndex[1][2]; };
  Interval reach;
  for (const int j : {0, rows - 1})
    for (const int i : {0, columns - 1}) reach.include(atRow(j) + i * perColumn);
  const int bands = std::max(1, static_cast<int>(std::ceil(reach.length() / kBandSlices)));
  const bool rising = perColumn >= 0;
  // Where the columns of the bands from `b` on begin along the row j (end, where the coordinate
  // falls along it). Neighbouring bands share the bound, so that each column falls in one.
  const auto bound = [&](int j, int b) {
    if (b == 0 || b == bands) return (b == 0) == rising ? 0 : columns;
    const double level = reach.start + b * kBandSlices;
    if (perColumn == 0) return atRow(j) >= level ? 0 : columns;
    const double at = std::clamp((level - atRow(j)) / perColumn, -1.0, columns + 1.0);
    const int first =
        rising ? static_cast<int>(std::ceil(at)) : static_cast<int>(std::floor(at)) + 1;
    return std::clamp(first, 0, columns);
  };
  for (int b = 0; b < bands; ++b) {
    // The band's columns, and a column to spare on each side.
    const double spare = 1 + std::abs(perColumn);
    const double low = reach.start + b * kBandSlices - spare + std::min(0.0, alongColumn);
    const double high = std::min(reach.end, reach.start + (b + 1) * kBandSlices) + spare +
                        std::max(0.0, alongColumn);
    hold(std::clamp(static_cast<int>(std::floor(low)) - 1, 0, lastSlice),
         std::clamp(static_cast<int>(std::ceil(high)) + 1, 0, lastSlice));
    parallelFor((rows + kRowsAtOnce - 1) / kRowsAtOnce,
                [&](int n) {
                  const int j = n * kRowsAtOnce, end = std::min(j + kRowsAtOnce, rows);
                  std::array<std::array<int, 2>, kRowsAtOnce> spans;
                  bool any = false;
                  for (int m = j; m < end; ++m) {
                    const int from = bound(m, b), to = bound(m, b + 1);
                    spans[m - j] = rising ? std::array{from, to} : std::array{to, from};
                    any = any || spans[m - j][0] < spans[m - j][1];
                  }
                  if (!any) return;
                  sampleBlockAcrossSlices(stack, coordinates, grid, {0, j, 0},
                                          {columns, end, layers}, 2, true,
                                          std::span(spans.data(), end - j));
                },
                1);
    progress(100 * (b + 1) / bands);
  }
}

}  // namespace

bool StackTurn::isNearlyStraight(const std::array<double, 3>& spacing) const {
  return largestShift <= std::min(0.1, std::ranges::min(spacing) / 2);
}

StackTurn turnOfAxes(const std::array<Vector3, 3>& axes, const std::array<double, 3>& extents) {
  const auto agreement = [&](const std::array<int, 3>& order) {
    return std::abs(axes[0][order[0]]) + std::abs(axes[1][order[1]]) + std::abs(axes[2][order[2]]);
  };
  StackTurn turn;
  for (auto other = turn.order; std::ranges::next_permutation(other).found;) {
    if (agreement(other) > agreement(turn.order)) turn.order = other;
  }
  for (int axis = 0; axis < 3; ++axis) turn.reversed[axis] = axes[axis][turn.order[axis]] < 0;

  // The trace of the turn that leads from the patient's axes to the stack's.
  const double trace = agreement(turn.order);
  const auto degreesOf = [](double trace) {
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / std::numbers::pi;
  };
  turn.degrees = degreesOf(trace);
  turn.wholeDegrees = degreesOf(axes[0][0] + axes[1][1] + axes[2][2]);

  for (int corner = 0; corner < 8; ++corner) {
    Vector3 shift(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
      const double half = extents[axis] / 2;
      shift += (axes[axis] - patientAxis(turn, axis)) * ((corner >> axis & 1) ? half : -half);
    }
    turn.largestShift = std::max(turn.largestShift, shift.length());
  }
  return turn;
}

StackTurn turnOf(const SliceStack& stack) {
  const DicomImageLocation& first = stack.slices.front();
  const std::array<int, 3> counts{first.file->columns(), first.file->rows(),
                                  static_cast<int>(stack.slices.size())};
  std::array<double, 3> extents{};
  for (int axis = 0; axis < 3; ++axis) extents[axis] = (counts[axis] - 1) * stack.spacing[axis];
  return turnOfAxes(axesOf(first), extents);
}

ImagePointer resampleOntoPatientAxes(const SliceStack& stack, const StackTurn& turn,
                                     const SliceReader& readSlice,
                                     const std::function<void(int percent)>& progress,
                                     std::optional<GreyStatistics>& statistics,
                                     const StoredSampleReader& readStored) {
  const DicomImageLocation& first = stack.slices.front();
  const std::array<Vector3, 3> axes = axesOf(first);
  const int columns = first.file->columns(), rows = first.file->rows();
  const int lastSlice = static_cast<int>(stack.slices.size()) - 1;
  const auto& spacing = stack.spacing;

  // Each slice may lie sideways of the first one's normal, as where the gantry was tilted.
  std::vector<std::array<double, 2>> offsets(stack.slices.size());
  std::array<Interval, 2> drift;
  std::array<Interval, 3> extent;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    const DicomImageLocation& slice = stack.slices[k];
    if (!slice.file) continue;
    for (int axis = 0; axis < 2; ++axis) {
      offsets[k][axis] = dot(slice.position - first.position, axes[axis]) / spacing[axis];
      drift[axis].include(offsets[k][axis] * spacing[axis]);
    }
    for (const double u : {0, columns - 1})
      for (const double v : {0, rows - 1}) {
        const Vector3 corner =
            slice.position + axes[0] * (u * spacing[0]) + axes[1] * (v * spacing[1]);
        for (int axis = 0; axis < 3; ++axis) extent[axis].include(corner[axis]);
      }
  }
  if (std::hypot(drift[0].length(), drift[1].length()) > std::max(lastSlice * spacing[2], 0.05)) {
    throw DicomError(DicomData::tr("The slices do not lie above one another. Reading aborted."));
  }

  // On the lattice of the first slice's first pixel, so that a slice that happens to lie along
  // the patient's axes keeps its values.
  VoxelGrid grid;
  for (int axis = 0; axis < 3; ++axis) {
    const int patient = turn.order[axis];
    const double step = spacing[axis], start = first.position[patient];
    const double low = start + std::floor((extent[patient].start - start) / step + 1e-6) * step;
    grid.spacing[patient] = step;
    grid.origin[patient] = low;
    grid.size[patient] = static_cast<int>(std::ceil((extent[patient].end - low) / step - 1e-6)) + 1;
  }

  StackCoordinates coordinates;
  const Vector3 origin(grid.origin[0], grid.origin[1], grid.origin[2]);
  for (int a = 0; a < 3; ++a) {
    coordinates.atFirst[a] = dot(origin - first.position, axes[a]) / spacing[a];
    for (int g = 0; g < 3; ++g)
      coordinates.perIndex[g][a] = grid.spacing[g] * axes[a][g] / spacing[a];
  }

  // Each slice's grey values while it is held; every value is read in before it is sampled.
  HeldSlices slices(columns, rows, offsets);
  const StackPixels& held = slices.pixels();
  const std::vector<SliceSampler>& samplers = slices.samplers();

  // A row that keeps its slice coordinate, as every row does where the stack is turned about its
  // normal, takes the same slices all along: they are chosen once. The values are those of
  // `sampleRowAcrossSlices`, sum for sum.
  const auto fillRowInALayer = [&](std::int16_t* to, int count, const std::array<double, 3>& c,
                                   const std::array<double, 3>& step,
                                   const std::vector<SliceSampler>& samplers,
                                   const StackPixels& held) {
    const double s = c[2];
    if (s < -kSliceSlack || s > lastSlice + kSliceSlack) {
      fillAir(to, count);
      return;
    }
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    if (t <= kInTheSlice || t >= 1 - kInTheSlice) {
      const int k = t <= kInTheSlice ? below : below + 1;
      samplers[k].line(to, count, {c[0], c[1]}, {step[0], step[1]}, offsets[k]);
      return;
    }
    sampleRowBetweenSlices(held, below, t, to, 0, count, c, step);
  };

  // The slices that a layer of the grid takes: those about its least and its largest slice
  // coordinate, which lie at its corners. They move one way from layer to layer, so a slice that
  // the layers at hand no longer take is never taken again.
  const auto slicesOfLayers = [&](int bottom, int top) {
    Interval along;
    for (const int k : {bottom, top})
      for (const int j : {0, grid.size[1] - 1})
        for (const int i : {0, grid.size[0] - 1}) along.include(coordinates.at(i, j, k)[2]);
    return std::pair{std::clamp(static_cast<int>(std::floor(along.start)) - 1, 0, lastSlice),
                     std::clamp(static_cast<int>(std::ceil(along.end)) + 1, 0, lastSlice)};
  };

  const ImagePointer image = allocateImage(grid);
  const auto voxels = voxelsOf(*image);
  // The statistics' samples between two layers are taken once both are written, while the
  // layers at hand are still in the caches.
  LayeredHistogram histogram(*image);
  // Layers may be written on more than one thread at once: the progress counts them all, and
  // once it has thrown to stop, it is told of no more.
  std::mutex reporting;
  int layersWritten = 0;
  bool stopped = false;
  const auto written = [&](int bottom, int top) {
    for (int k = bottom; k <= top; ++k) histogram.layerWritten(k);
    const std::scoped_lock lock(reporting);
    if (stopped) return;
    layersWritten += top - bottom + 1;
    try {
      progress(100 * layersWritten / grid.size[2]);
    } catch (...) {
      stopped = true;
      throw;
    }
  };
  const std::size_t slicePixels = static_cast<std::size_t>(columns) * rows;

#if defined(__x86_64__)
  if (readStored.read) {
    if (auto layers = layersInSlices(stack, coordinates, offsets, grid)) {
      layers->voxels = voxels;
      sampleLayersInSlices(*layers, readSlice, readStored, written);
      statistics = histogram.statistics();
      return image;
    }
  }
  // Where every layer at hand lies in a slice and takes the same places in it as the others, as
  // where the stack is turned about its normal, the layers are sampled side by side, a few at a
  // time: the slices' pixels interleaved, each row's places reckoned once for all of them.
  constexpr int kLanes = SliceSampler::kLanes;
  // In large pages, each pixel's values of all the slices within one line of the caches.
  UnsetVector<std::int16_t> interleavedValues;
  std::int16_t* interleaved = nullptr;
  const auto sliceOfLayer = [&](int k) -> std::optional<int> {
    const double s = coordinates.at(0, 0, k)[2];
    if (lastSlice < 1 || s < -kSliceSlack || s > lastSlice + kSliceSlack) return std::nullopt;
    const int below = std::clamp(static_cast<int>(std::floor(s)), 0, lastSlice - 1);
    const double t = std::clamp(s - below, 0.0, 1.0);
    if (!(t <= kInTheSlice || t >= 1 - kInTheSlice)) return std::nullopt;
    const int slice = t <= kInTheSlice ? below : below + 1;
    if (!held.slices[slice]) return std::nullopt;
    return slice;
  };
  const auto sideBySide = [&](int bottom, int top) {
    const auto& step = coordinates.perIndex[0];
    if (!hasWideVectors() || step[2] != 0 || coordinates.perIndex[1][2] != 0 ||
        !SliceSampler::fitsSideBySide(slicePixels)) {
      return false;
    }
    std::vector<int> taken;
    for (int k = bottom; k <= top; ++k) {
      const std::optional<int> slice = sliceOfLayer(k);
      if (!slice) return false;
      taken.push_back(*slice);
    }
    if (!interleaved) {
      constexpr std::size_t kLine = 64 / sizeof(std::int16_t);
      interleavedValues.resize(slicePixels * kLanes + kLine);
      const auto at = reinterpret_cast<std::uintptr_t>(interleavedValues.data());
      interleaved = interleavedValues.data() + (-at % 64) / sizeof(std::int16_t);
    }
    constexpr std::size_t kChunk = 1 << 14;
    for (int from = bottom; from <= top; from += kLanes) {
      const int lanes = std::min(kLanes, top + 1 - from);
      std::array<const std::int16_t*, kLanes> pixels{};
      std::array<const SliceSampler*, kLanes> sampler{};
      for (int l = 0; l < lanes; ++l) {
        pixels[l] = held.slices[taken[from - bottom + l]];
        sampler[l] = &samplers[taken[from - bottom + l]];
      }
      onTwoThreads(static_cast<int>((slicePixels + kChunk - 1) / kChunk), [&](int n) {
        SliceSampler::interleave(std::span(pixels.data(), lanes), interleaved, n * kChunk,
                                 std::min(slicePixels, (n + 1) * kChunk));
      });
      onTwoThreads(grid.size[1], [&](int j) {
        std::array<std::int16_t*, kLanes> to{};
        std::array<double, 2> start{};
        bool same = true;
        for (int l = 0; l < lanes; ++l) {
          const int k = from + l, slice = taken[k - bottom];
          to[l] = &voxels[k * grid.sliceVoxels() + static_cast<std::size_t>(j) * grid.size[0]];
          const std::array<double, 3> c = coordinates.at(0, j, k);
          const std::array<double, 2> at{c[0] - offsets[slice][0], c[1] - offsets[slice][1]};
          if (l == 0) start = at;
          same = same && at == start;
        }
        if (same) {
          SliceSampler::linesSideBySide(std::span(sampler.data(), lanes), interleaved, to.data(),
                                        grid.size[0], start, {step[0], step[1]});
          return;
        }
        for (int l = 0; l < lanes; ++l) {
          const int k = from + l, slice = taken[k - bottom];
          const std::array<double, 3> c = coordinates.at(0, j, k);
          samplers[slice].line(to[l], grid.size[0], {c[0], c[1]}, {step[0], step[1]},
                               offsets[slice]);
        }
      });
    }
    return true;
  };
#endif
  // Rows that cross the slices are walked along the grid's axis that crosses them least. Along
  // the layers, longer columns take the pixels about them more fully before they leave the caches.
  int along = 0;
  for (int g = 1; g < 3; ++g) {
    if (std::abs(coordinates.perIndex[g][2]) < std::abs(coordinates.perIndex[along][2])) along = g;
  }
  if (coordinates.perIndex[0][2] == 0) along = 0;
  const GridVoxels gridVoxels{voxels.data(), grid.size};
  // Holds the slices from `lowest` to `highest` and lets the others go.
  const auto holdSlices = [&](int lowest, int highest) {
    const std::vector<int> reading = slices.place(
        stack, lowest, highest, [](int) -> const UnsetVector<std::int16_t>* { return nullptr; });
    onTwoThreads(static_cast<int>(reading.size()), [&](int n) {
      readSlice(reading[n], slices.slice(reading[n]));
      slices.nowHeld(reading[n]);
    });
  };
  const auto& step = coordinates.perIndex[0];
  if (step[2] != 0 && along == 2) {
    if (!sampleColumnsInTiles(held, coordinates, gridVoxels, holdSlices, progress)) {
      sampleColumnsInBands(held, coordinates, gridVoxels, holdSlices, progress);
    }
    for (int k = 0; k < grid.size[2]; ++k) histogram.layerWritten(k);
    statistics = histogram.statistics();
    return image;
  }
  // Where every row keeps its slice coordinate but the layers cross the slices, as in a stack
  // tipped about its rows, a layer's rows take a slice each few rows: some 150 slices for each
  // layer of a stack tipped by 15 degrees, far more than the caches hold. So the rows are taken in
  // bands of the slices that they lie between, each band's slices held alone and read from the
  // caches by every row that takes them, and the statistics take each row of their samples once
  // the rows that it reads are written, while these are still in the caches.
  if (step[2] == 0 && coordinates.perIndex[1][2] != 0 && lastSlice >= 1) {
    // Eight slices a band, eleven held with those to spare (5.5 MB for slices of 512 x 512): the
    // memory of a slice let go is read over while more of its lines are still in the last cache
    // than after bands of 16, which took some 6 ms more an import on one core.
    constexpr int kBandSlices = 8;
    const int rowsPerLayer = grid.size[1], layers = grid.size[2];
    const int bands = (lastSlice - 1) / kBandSlices + 1;
    // Along a layer's rows the slice coordinate moves by `perRow` a row. The band of a row is that
    // of the lower of its two slices, reckoned by this sum, which lies within a millionth of the
    // row's own: so the band's slices are held with one to spare on each side. The first band
    // also takes the rows before the slices, and the last those beyond: air.
    const double perRow = coordinates.perIndex[1][2];
    const auto firstRowOfBand = [&](int k, int band) {
      if (band <= 0 || band >= bands) return (band <= 0) == (perRow > 0) ? 0 : rowsPerLayer;
      const double at = (band * kBandSlices - coordinates.at(0, 0, k)[2]) / perRow;
      const double row = perRow > 0 ? std::ceil(at) : std::floor(at) + 1;
      return static_cast<int>(std::clamp(row, 0.0, double(rowsPerLayer)));
    };
    const auto slicesOfBand = [&](int band) {
      return std::pair{std::max(band * kBandSlices - 1, 0),
                       std::min((band + 1) * kBandSlices + 1, lastSlice)};
    };
    // On more than one core the bands go in two runs, the lower half and the upper, each on a
    // thread of its own that holds its own slices and goes from band to band without waiting for
    // the other: where a band's two threads met twice a band, to read and then to sample, their
    // waits cost some 10 ms of CPU an import on six cores. Like the rows in one slice, the bands
    // are bound by memory: on more than two threads they took more CPU time, not less. The
    // slices that both runs take, about their border, are read once before them and lent to both.
    const int runs = parallelCoresHere() > 1 && bands >= 2 ? 2 : 1;
    const int border = bands / 2;
    const int sharedLowest = runs == 2 ? slicesOfBand(border).first : 0;
    const int sharedHighest = runs == 2 ? slicesOfBand(border - 1).second : -1;
    std::vector<UnsetVector<std::int16_t>> shared;
    std::exception_ptr sharedFailure;
    for (int k = sharedLowest; k <= sharedHighest; ++k) {
      shared.emplace_back();
      if (!stack.slices[k].file) continue;
      try {
        shared.back().resize(slicePixels);
        readSlice(k, shared.back());
      } catch (...) {
        // The lower run reads it and those after it again, and names the first slice that fails.
        shared.back() = {};
        sharedFailure = std::current_exception();
        break;
      }
    }
    const auto sharedSlice = [&](int k) -> const UnsetVector<std::int16_t>* {
      const auto n = static_cast<std::size_t>(k - sharedLowest);
      return k >= sharedLowest && n < shared.size() && !shared[n].empty() ? &shared[n] : nullptr;
    };
    int bandsDone = 0;
    // Set under `reporting` by the first failure that stops both runs, which is the one told: once
    // the progress has asked to stop, the import ends without a word of a slice that fails after.
    std::atomic<bool> stop = false;
    int stoppedBy = -1;
    const auto stopBoth = [&](int run) {
      if (!stop) stoppedBy = run;
      stop = true;
    };
    std::array<std::exception_ptr, 2> failed{};
    onTwoThreads(runs, [&](int run) {
      // A slice about the border that failed, as one that fails in the upper run, leaves the lower
      // run to go on.
      bool reading = run == 1 && sharedFailure;
      try {
        if (run == 1 && sharedFailure) std::rethrow_exception(sharedFailure);
        const int firstBand = run == 0 ? 0 : border;
        const int endBand = run == 0 && runs == 2 ? border : bands;
        HeldSlices own(columns, rows, offsets);
        for (int band = firstBand; band < endBand && !stop.load(); ++band) {
          const auto [lowest, highest] = slicesOfBand(band);
          for (const int k : own.place(stack, lowest, highest, sharedSlice)) {
            // No slice is read once either run has stopped.
            if (stop) return;
            reading = true;
            readSlice(k, own.slice(k));
            reading = false;
            own.nowHeld(k);
          }
          // The band's rows [from, end) of layer k; those of the next layer are written after them.
          const auto rowsOfLayer = [&](int k) {
            int from = firstRowOfBand(k, band), end = firstRowOfBand(k, band + 1);
            if (perRow < 0) std::swap(from, end);
            return std::pair{from, end};
          };
          for (int k = 0; k < layers; ++k) {
            const auto [from, end] = rowsOfLayer(k);
            if (from >= end) continue;
            std::int16_t* to = &voxels[k * grid.sliceVoxels()];
            RowsAfter after;
            if (k + 1 < layers) {
              const auto [nextFrom, nextEnd] = rowsOfLayer(k + 1);
              after = {to + grid.sliceVoxels() + static_cast<std::size_t>(nextFrom) * grid.size[0],
                       std::max(nextEnd - nextFrom, 0)};
            }
            // Rows in a slice, if any, are sampled from that slice alone.
            for (int j = from; j < end; ++j) {
              j = sampleRowsBetweenSlices(own.pixels(), coordinates, to, grid.size[0], k, j, end,
                                          kInTheSlice, true, after);
              if (j == end) break;
              fillRowInALayer(to + static_cast<std::size_t>(j) * grid.size[0], grid.size[0],
                              coordinates.at(0, j, k), step, own.samplers(), own.pixels());
            }
            histogram.rowsWritten(k, from, end);
          }
          const std::scoped_lock lock(reporting);
          if (stop) break;
          try {
            progress(100 * ++bandsDone / bands);
          } catch (...) {
            stopBoth(run);
            throw;
          }
        }
      } catch (...) {
        failed[static_cast<std::size_t>(run)] = std::current_exception();
        // The lower run's bands come first, as on one thread: its failure stops the upper one,
        // and a slice that fails in the upper one leaves the lower one to go on, as a slice that
        // fails before it would be named.
        if (run == 0 || !reading) {
          const std::scoped_lock lock(reporting);
          stopBoth(run);
        }
      }
    });
    if (stoppedBy >= 0) std::rethrow_exception(failed[static_cast<std::size_t>(stoppedBy)]);
    for (const std::exception_ptr& failure : failed) {
      if (failure) std::rethrow_exception(failure);
    }
    statistics = histogram.statistics();
    return image;
  }
  // Enough layers at a time to keep every core busy.
  const int layersAtOnce = std::max(16, 2 * parallelCores());
  for (int bottom = 0; bottom < grid.size[2]; bottom += layersAtOnce) {
    const int top = std::min(bottom + layersAtOnce, grid.size[2]) - 1;
    const auto [lowest, highest] = slicesOfLayers(bottom, top);
    holdSlices(lowest, highest);
#if defined(__x86_64__)
    if (sideBySide(bottom, top)) {
      written(bottom, top);
      continue;
    }
#endif
    const auto sampleLayer = [&](int n) {
      const int k = bottom + n;
      if (step[2] != 0) {
        sampleBlockAcrossSlices(held, coordinates, gridVoxels, {0, 0, k},
                                {grid.size[0], grid.size[1], k + 1}, along);
        return;
      }
      std::int16_t* to = &voxels[k * grid.sliceVoxels()];
      for (int j = 0; j < grid.size[1]; ++j, to += grid.size[0]) {
        fillRowInALayer(to, grid.size[0], coordinates.at(0, j, k), step, samplers, held);
      }
    };
    // Rows across the slices are bound by their arithmetic, which every core shares.
    if (step[2] != 0) {
      parallelFor(top - bottom + 1, sampleLayer, 1);
    } else {
      onTwoThreads(top - bottom + 1, sampleLayer);
    }
    written(bottom, top);
  }
  statistics = histogram.statistics();
  return image;
}
