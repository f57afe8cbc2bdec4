#include "volume/dicom/slice_sampler.h"

void SliceSampler::line(std::int16_t* to, int count, std::array<double, 2> c,
                        std::array<double, 2> step, std::array<double, 2> offset, bool wide) const {
  if (m_empty) {
    fillAir(to, count);
    return;
  }
  const std::array<double, 2> start{c[0] - offset[0], c[1] - offset[1]};
  if (std::max(std::abs(step[0]), std::abs(step[1])) > kLargestStep) {
    // Points so far apart take at most a few of the slice's pixels: each is a line of its own.
    for (int n = 0; n < count; ++n) {
      line(to + n, 1, {start[0] + n * step[0], start[1] + n * step[1]}, {0, 0}, {0, 0}, wide);
    }
    return;
  }
  // Only the points about the slice are stepped; those beyond it by a pixel or more are air.
  const auto [fromU, endU] = pointsWithin(start[0], step[0], m_columns, count);
  const auto [fromV, endV] = pointsWithin(start[1], step[1], m_rows, count);
  const int first = std::max(fromU, fromV), end = std::max(first, std::min(endU, endV));
  fillAir(to, first);
  fillAir(to + end, count - end);
  if (first == end) return;
  const FixedLine fixed = fixedLine(start, step, first);
  int n = first;
#if defined(__x86_64__)
  // The wide loop reckons places and the pixels' indices in 32 bits.
  if (wide && hasWideVectors() && m_columns >= 2 && m_rows >= 2 && m_columns < kWideLimit &&
      m_rows < kWideLimit && std::max(std::abs(step[0]), std::abs(step[1])) < kWideLimit / 8 &&
      (static_cast<std::int64_t>(m_rows) + 1) * m_columns < std::numeric_limits<int>::max()) {
    n = lineWide(to, first, end, fixed);
  }
#endif
  for (; n < end; ++n) to[n] = pointOnLine(fixed, n - first);
}

SliceSampler::FixedLine SliceSampler::fixedLine(std::array<double, 2> start,
                                                std::array<double, 2> step, int first) {
  FixedLine fixed;
  for (int axis = 0; axis < 2; ++axis) {
    // Half a weight's unit more, so that taking the whole units below gives the nearest.
    fixed.at[axis] = std::llround((start[axis] + first * step[axis]) * kPlaceUnits) +
                     (std::int64_t{1} << (kPlaceBits - kWeightBits - 1));
    fixed.step[axis] = std::llround(step[axis] * kPlaceUnits);
  }
  return fixed;
}

std::pair<int, int> SliceSampler::pointsWithin(double a, double d, int size, int count) {
  const double low = -2, high = size + 1;
  if (d == 0) return a > low && a < high ? std::pair{0, count} : std::pair{0, 0};
  double from = (low - a) / d, to = (high - a) / d;
  if (d < 0) std::swap(from, to);
  const auto clamped = [count](double n) {
    return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(count)));
  };
  return {clamped(std::floor(from) - 1), clamped(std::ceil(to) + 2)};
}
