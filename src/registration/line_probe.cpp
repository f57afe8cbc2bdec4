/*
 * Blends grey values between voxel centres and reads them at even steps along a line, so that an
 * edge can be looked for there. `sample` comes first: it fills `m_values` and `m_start`, and the
 * searches read these, so they answer for the last line sampled. After a failed `sample` the list
 * is empty and they find nothing. Entry j of the list lies (m_start + j) * m_step along the
 * direction from the origin.
 */
#include "registration/line_probe.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/statistics.h"

std::optional<double> GreyValueField::at(const Point3d& point) const {
  const std::size_t strides[] = {1, static_cast<std::size_t>(m_grid.size[0]), m_grid.sliceVoxels()};
  std::size_t corner = 0;
  double within[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double index = (point[axis] - m_grid.origin[axis]) / m_grid.spacing[axis];
    // The negated test turns away NaN too. The upper bound is strict because the blend also reads
    // the next voxel: with 10 voxels along an axis, an index of 8.9 blends voxels 8 and 9, while 9
    // itself gives nothing.
    if (!(index >= 0 && index < m_grid.size[axis] - 1)) return std::nullopt;
    const auto cell = static_cast<std::size_t>(index);
    corner += cell * strides[axis];
    within[axis] = index - cell;
  }
  const auto mix = [&](int axis, double low, double high) {
    return low + within[axis] * (high - low);
  };
  const auto row = [&](std::size_t at) { return mix(0, m_voxels[at], m_voxels[at + 1]); };
  const auto face = [&](std::size_t at) { return mix(1, row(at), row(at + strides[1])); };
  return mix(2, face(corner), face(corner + strides[2]));
}

double meanGreyValueNear(const GreyValueField& field, const Point3d& point, double size) {
  constexpr int kSide = 4;
  ValueStatistics values;
  for (int i = 0; i < kSide * kSide * kSide; ++i) {
    // The middles of 4 x 4 x 4 equal cells, x running fastest: i = 5 gives (1.5, 1.5, 0.5), which
    // for a `size` of 2 lies (0.75, 0.75, 0.25) from the point.
    const Point3d cell(i % kSide + 0.5, i / kSide % kSide + 0.5, i / (kSide * kSide) + 0.5);
    if (const auto value = field.at(point + cell * (size / kSide))) values.add(*value);
  }
  return values.mean();
}

CLineProbe::CLineProbe(const GreyValueField& field, double length, bool symmetric, int count)
    : m_field(field),
      m_step(length / count),
      m_first(symmetric ? -count : -count * 3 / 5),
      m_last(count) {}

bool CLineProbe::sample(const Point3d& origin, const Vec3d& direction, bool partly) {
  m_values.clear();
  m_start = m_first;
  for (int i = m_first; i <= m_last; ++i) {
    const auto value = m_field.at(origin + direction * (i * m_step));
    if (value) {
      m_values.push_back(*value);
      continue;
    }
    // The stretch about the origin that lies inside, if there is one.
    if (partly && i < 0) {
      // Each miss before the origin discards what came earlier, so the kept stretch has no gap.
      // With steps -5 to 5 and misses at -5, -4 and 4, `m_start` ends as -3 and seven values
      // remain.
      m_values.clear();
      m_start = i + 1;
    } else if (partly && i > 0 && std::ssize(m_values) > -m_start) {
      return true;
    } else {
      m_values.clear();
      return false;
    }
  }
  return !m_values.empty();
}

std::optional<CLineProbe::Crossing> CLineProbe::nearestCrossing(double level,
                                                                std::optional<bool> falling) const {
  std::optional<Crossing> nearest;
  for (int j = 1; j < std::ssize(m_values); ++j) {
    const double before = m_values[j - 1], after = m_values[j];
    // A value exactly on the level counts as a crossing. Equal neighbours are skipped, as the
    // division below would otherwise be by zero.
    if ((before - level) * (after - level) > 0 || before == after) continue;
    if (falling && *falling != (after < before)) continue;
    // With `m_start` -5, steps of 0.2 and a level of 150 between 100 and 300 at j = 4, this is (-5
    // + 3 + 0.25) * 0.2 = -0.35.
    const double distance = (m_start + j - 1 + (level - before) / (after - before)) * m_step;
    if (!nearest || std::abs(distance) < std::abs(nearest->distance))
      nearest = {distance, after < before};
  }
  return nearest;
}

std::optional<double> CLineProbe::jumpLevel(double fraction) const {
  if (m_values.empty() || std::ranges::max(m_values) - std::ranges::min(m_values) < 0.1)
    return std::nullopt;
  double steepest = 0, level = 0;
  for (std::size_t j = 1; j < m_values.size(); ++j) {
    const auto [low, high] = std::minmax(m_values[j - 1], m_values[j]);
    if (high - low <= steepest) continue;
    steepest = high - low;
    // From 200 to 1200, in either direction, a fraction of 0.9 gives 1100. Of equally steep steps
    // the first one counts.
    level = std::lerp(low, high, fraction);
  }
  return level;
}

std::optional<std::pair<double, double>> CLineProbe::valueRange() const {
  if (m_values.empty()) return std::nullopt;
  const auto [low, high] = std::ranges::minmax(m_values);
  return std::pair(low, high);
}

std::optional<std::pair<double, double>> CLineProbe::stepSides(double reach) const {
  double steepest = 0;
  std::ptrdiff_t step = 0;
  for (std::ptrdiff_t j = 1; j < std::ssize(m_values); ++j) {
    if (std::abs(m_values[j] - m_values[j - 1]) <= steepest) continue;
    steepest = std::abs(m_values[j] - m_values[j - 1]);
    step = j;
  }
  // Also taken for fewer than two values. Past it `step` is at least 1, so there is a value before
  // it.
  if (steepest == 0) return std::nullopt;
  // The values before the step, from as far as `reach`, and those from it on.
  const auto within = static_cast<std::ptrdiff_t>(std::lround(reach / m_step));
  const auto begin = m_values.begin();
  // Both ranges stop at the ends of the line. They need a value each, so `reach` has to round to
  // at least one step. With steps of 0.5 and a reach of 1.5, a step at 6 compares values 3 to 5
  // with 6 to 8.
  const auto [beforeLow, beforeHigh] =
      std::minmax_element(begin + std::max<std::ptrdiff_t>(0, step - within), begin + step);
  const auto [afterLow, afterHigh] = std::minmax_element(
      begin + step, begin + std::min<std::ptrdiff_t>(std::ssize(m_values), step + within));
  if (m_values[step] > m_values[step - 1]) return std::pair(*beforeLow, *afterHigh);
  return std::pair(*afterLow, *beforeHigh);
}
