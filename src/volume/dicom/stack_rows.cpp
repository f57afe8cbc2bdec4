#include "volume/dicom/stack_rows.h"

#include <algorithm>
#include <cmath>

#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_row_steps.h"

using namespace stack_rows;

double StackPixels::at(int k, double u, double v) const {
  const std::int16_t* pixels = slices[k];
  if (!pixels || !(u > -1 && u < columns && v > -1 && v < rows)) return kAirGrey;
  const int i = floorAbove(u), j = floorAbove(v);
  const double fu = u - i, fv = v - j;
  const auto pixel = [&](int i, int j) -> double {
    const bool inside = i >= 0 && i < columns && j >= 0 && j < rows;
    return inside ? pixels[static_cast<std::ptrdiff_t>(j) * columns + i] : kAirGrey;
  };
  double corners[4];
  if (i >= 0 && j >= 0 && i + 1 < columns && j + 1 < rows) {
    const std::int16_t* row = pixels + static_cast<std::ptrdiff_t>(j) * columns + i;
    corners[0] = row[0], corners[1] = row[1];
    corners[2] = row[columns], corners[3] = row[columns + 1];
  } else {
    corners[0] = pixel(i, j), corners[1] = pixel(i + 1, j);
    corners[2] = pixel(i, j + 1), corners[3] = pixel(i + 1, j + 1);
  }
  const double upper = corners[0] + fu * (corners[1] - corners[0]);
  const double lower = corners[2] + fu * (corners[3] - corners[2]);
  return upper + fv * (lower - upper);
}

double StackPixels::at(const std::array<double, 3>& c) const {
  const int lastSlice = static_cast<int>(slices.size()) - 1;
  const double s = c[2];
  if (s < -kSliceSlack || s > lastSlice + kSliceSlack) return double{kAirGrey};
  const int below = std::clamp(static_cast<int>(std::floor(s)), 0, std::max(lastSlice - 1, 0));
  const double t = std::clamp(s - below, 0.0, 1.0);
  const auto sample = [&](int k) { return at(k, c[0] - offsets[k][0], c[1] - offsets[k][1]); };
  if (t == 0 || lastSlice == 0) return sample(below);
  if (t == 1) return sample(below + 1);
  const double a = sample(below);
  return a + t * (sample(below + 1) - a);
}

void sampleRowBetweenSlices(const StackPixels& stack, int below, double t, std::int16_t* to,
                            int from, int end, const std::array<double, 3>& c,
                            const std::array<double, 3>& step, [[maybe_unused]] bool wide) {
#if defined(__x86_64__)
  // A row on whole pixels, as nearly every row of a tipped stack is, is air beyond both slices'
  // columns, as its samples there would be, and is sampled alone where only one slice reaches.
  if (wide && hasWideVectors() &&
      betweenSlicesOnWholePixels(stack, below, t, to, from, end, c, step)) {
    return;
  }
#endif
  // Only the points about the two slices are sampled: those beyond both are air, as their
  // samples would be. A row of a tipped stack mostly lies about both slices or beyond them.
  Reach reach{{-1, -1}, {double(stack.columns), double(stack.rows)}, 1};
  for (int a = 0; a < 2; ++a) {
    const auto [least, most] = std::minmax(stack.offsets[below][a], stack.offsets[below + 1][a]);
    reach.low[a] += least, reach.high[a] += most;
  }
  const std::array<double, 3> alongRow{c[0], c[1], 0.5};
  const auto [first, last] = pointsAboutStack(reach, alongRow, {step[0], step[1], 0}, from, end);
  fillAir(to + from, first - from);
  fillAir(to + last, end - last);
  int n = first;
#if defined(__x86_64__)
  if (wide && hasWideVectors()) {
    n = step[1] == 0 ? betweenSlicesWide<true>(stack, below, t, to, n, last, c, step)
                     : betweenSlicesWide<false>(stack, below, t, to, n, last, c, step);
  }
#endif
  betweenSlicesFrom(stack, below, t, to, n, last, c, step);
}

int sampleRowsBetweenSlices(const StackPixels& stack, const StackCoordinates& coordinates,
                            std::int16_t* layer, int columns, int k, int from, int end,
                            double inTheSlice, [[maybe_unused]] bool wide, RowsAfter after) {
  if (stack.slices.size() < 2) return from;
#if defined(__x86_64__)
  if (wide && hasWideVectors()) {
    return rowsBetweenSlicesWide(stack, coordinates, layer, columns, k, from, end, inTheSlice,
                                 after);
  }
#endif
  const auto& step = coordinates.perIndex[0];
  for (int j = from; j < end; ++j) {
    fetchRowsAhead(layer, columns, j, from, end, after);
    std::int16_t* to = layer + static_cast<std::ptrdiff_t>(j) * columns;
    const std::optional<RowBetweenSlices> row = rowBetweenSlices(stack, coordinates, j, k);
    if (!row) {
      fillAir(to, columns);
      continue;
    }
    if (row->t <= inTheSlice || row->t >= 1 - inTheSlice) return j;
    sampleRowBetweenSlices(stack, row->below, row->t, to, 0, columns, row->start, step, false);
  }
  return end;
}

void sampleRowAcrossSlices(const StackPixels& stack, std::int16_t* to, int from, int end,
                           const std::array<double, 3>& c, const std::array<double, 3>& step,
                           [[maybe_unused]] bool wide) {
  const auto [first, last] = pointsAboutStack(reachOf(stack), c, step, from, end);
  fillAir(to + from, first - from);
  fillAir(to + last, end - last);
  int n = first;
#if defined(__x86_64__)
  if (wide && hasWideVectors()) n = acrossSlicesWide(stack, to, n, last, c, step);
#endif
  acrossSlicesFrom(stack, to, n, last, c, step);
}

void sampleBlockAcrossSlices(const StackPixels& stack, const StackCoordinates& coordinates,
                             const GridVoxels& grid, const std::array<int, 3>& from,
                             const std::array<int, 3>& end, int along, bool wide,
                             std::span<const std::array<int, 2>> spans) {
  const auto& step = coordinates.perIndex[0];
  const std::ptrdiff_t strides[3] = {1, grid.size[0],
                                     static_cast<std::ptrdiff_t>(grid.size[0]) * grid.size[1]};
  if (along == 0) {
    for (int k = from[2]; k < end[2]; ++k) {
      for (int j = from[1]; j < end[1]; ++j) {
        sampleRowAcrossSlices(stack, grid.voxels + j * strides[1] + k * strides[2], from[0], end[0],
                              coordinates.at(0, j, k), step, wide);
      }
    }
    return;
  }
  const int other = 3 - along;
  const auto spanOf = [&](int m) {
    return spans.empty() ? std::array<int, 2>{from[0], end[0]} : spans[m - from[other]];
  };
  // A third of the grid or more may lie beyond the stack: its air is written row by row first,
  // where each of its voxels along a column would take a line of memory of its own.
  std::array<int, 2> walked{end[0], from[0]};
  for (int k = from[2]; k < end[2]; ++k) {
    for (int j = from[1]; j < end[1]; ++j) {
      const auto [first, last] = spanOf(other == 1 ? j : k);
      std::int16_t* row = grid.voxels + j * strides[1] + k * strides[2];
      fillAir(row + first, last - first);
      if (first < last) walked = {std::min(walked[0], first), std::max(walked[1], last)};
    }
  }
  const Reach reach = reachOf(stack);
  // Across the block's rows before along them: the columns at one index of every row lie close
  // together in the stack and find one another's pixels in the caches, where the next column
  // along a row may lie a slice or more away.
  for (int i = walked[0]; i < walked[1]; ++i) {
    for (int m = from[other]; m < end[other]; ++m) {
      if (const auto [first, last] = spanOf(m); i < first || i >= last) continue;
      std::array<int, 3> at{i, 0, 0};
      at[other] = m;
      // The column's points, near enough to tell which of them lie beyond the stack.
      at[along] = 0;
      const std::array<double, 3> c = coordinates.at(at[0], at[1], at[2]);
      const auto [first, last] =
          pointsAboutStack(reach, c, coordinates.perIndex[along], from[along], end[along]);
      int n = first;
#if defined(__x86_64__)
      if (wide && hasWideVectors()) {
        if (hasWidestVectors())
          n = columnAcrossWidest(stack, coordinates, grid, at, along, n, last);
        n = columnAcrossWide(stack, coordinates, grid, at, along, n, last);
      }
#endif
      for (; n < last; ++n) {
        at[along] = n;
        grid.voxels[at[0] + at[1] * strides[1] + at[2] * strides[2]] =
            voxelAcross(stack, coordinates, at);
      }
    }
  }
}
