#include "anatomy/ridge/grey_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr double kAir = -1000;
/// How many voxels the air's grey is read from, at most, and the share of them it is darker than.
constexpr std::size_t kAirSamples = 250'000;
constexpr double kAirShare = 0.01;

}  // namespace

GreyValues::GreyValues(vtkImageData& image) : m_grid(gridOf(image)), m_voxels(voxelsOf(image)) {}

double GreyValues::at(const Point3d& point) const {
  std::array<int, 3> low{};
  std::array<double, 3> share{};
  for (int axis = 0; axis < 3; ++axis) {
    const double index = (point[axis] - m_grid.origin[axis]) / m_grid.spacing[axis];
    if (!(index >= 0 && index <= m_grid.size[axis] - 1)) return kAir;
    low[axis] = std::min(static_cast<int>(index), m_grid.size[axis] - 2);
    share[axis] = index - low[axis];
    if (m_grid.size[axis] == 1) low[axis] = 0, share[axis] = 0;
  }
  double value = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double weight = 1;
    std::array<int, 3> index = low;
    for (int axis = 0; axis < 3; ++axis) {
      const int upper = (corner >> axis) & 1;
      weight *= upper ? share[axis] : 1 - share[axis];
      index[axis] = std::min(index[axis] + upper, m_grid.size[axis] - 1);
    }
    if (weight == 0) continue;
    value +=
        weight *
        m_voxels[(static_cast<std::size_t>(index[2]) * m_grid.size[1] + index[1]) * m_grid.size[0] +
                 index[0]];
  }
  return value;
}

bool GreyValues::contains(const Point3d& point) const {
  for (int axis = 0; axis < 3; ++axis) {
    const double index = (point[axis] - m_grid.origin[axis]) / m_grid.spacing[axis];
    if (!(index >= 0 && index <= m_grid.size[axis] - 1)) return false;
  }
  return true;
}

double GreyValues::step() const {
  return 0.5 * std::min({m_grid.spacing[0], m_grid.spacing[1], m_grid.spacing[2]});
}

double GreyValues::airGrey() const {
  if (m_air) return *m_air;
  if (m_voxels.empty()) return kAir;
  // An odd stride, so that the samples do not line up in columns of the volume.
  const std::size_t stride = std::max<std::size_t>(1, m_voxels.size() / kAirSamples) | 1;
  std::vector<std::int16_t> sample;
  sample.reserve(m_voxels.size() / stride + 1);
  for (std::size_t index = 0; index < m_voxels.size(); index += stride)
    sample.push_back(m_voxels[index]);
  const auto at = sample.begin() + static_cast<std::ptrdiff_t>(kAirShare * (sample.size() - 1));
  std::ranges::nth_element(sample, at);
  m_air = *at;
  return *m_air;
}

std::optional<Point3d> boneAlong(const GreyValues& grey, double level, const Point3d& from,
                                 const Vec3d& direction, double reach) {
  const double step = grey.step();
  // Beyond the CT nothing is known, air no more than bone: the bone begins only after a sample
  // known to lie below the level.
  bool known = grey.contains(from);
  double before = grey.at(from);
  if (known && before >= level) return std::nullopt;
  for (double travelled = step; travelled <= reach; travelled += step) {
    const Point3d here = from + travelled * direction;
    if (!grey.contains(here)) {
      known = false;
      continue;
    }
    const double value = grey.at(here);
    if (value >= level) {
      // Entering the CT within bone: where that bone begins lies beyond it.
      if (!known) return std::nullopt;
      const double share = (level - before) / (value - before);
      return here - (1 - share) * step * direction;
    }
    before = value;
    known = true;
  }
  return std::nullopt;
}
