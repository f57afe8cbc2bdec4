#include "anatomy/nerves/voxel_path_map.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "anatomy/nerves/canal_enclosure.h"

namespace {

// In trabecular bone the marrow of the lumen's grey is one space from the canal to either click,
// its ways between the trabeculae straighter than the canal's bow: a search that walked it as
// cheaply as the canal left the canal for it, millimetres off, and kept to it past the lumen's
// grey marrow to the click. A step off the canal's middle costs three times its length there.
constexpr double kShallowCost = 3;

int asCost(double value) {
  // Overflow and a band without width cost as much as a wall.
  if (!(value >= 0) || value >= CMapVolumeAStar::kUnreachable) return CMapVolumeAStar::kUnreachable;
  return static_cast<int>(value);
}

}  // namespace

int collectNeighbourVoxels(vtkIdType voxel, vtkImageData* image, std::vector<vtkIdType>& out,
                           int radius) {
  out.clear();
  if (!image || voxel < 0 || voxel >= image->GetNumberOfPoints()) return 0;
  int extent[6];
  image->GetExtent(extent);
  if (extent[1] < extent[0] || extent[3] < extent[2] || extent[5] < extent[4]) return 0;
  const vtkIdType nx = extent[1] - extent[0] + 1, ny = extent[3] - extent[2] + 1;
  const int i = static_cast<int>(voxel % nx) + extent[0];
  const int j = static_cast<int>((voxel / nx) % ny) + extent[2];
  const int k = static_cast<int>(voxel / (nx * ny)) + extent[4];
  for (int di = -radius; di <= radius; ++di) {
    for (int dj = -radius; dj <= radius; ++dj) {
      for (int dk = -radius; dk <= radius; ++dk) {
        if (di == 0 && dj == 0 && dk == 0) continue;
        int ijk[3] = {i + di, j + dj, k + dk};
        if (ijk[0] < extent[0] || ijk[0] > extent[1] || ijk[1] < extent[2] || ijk[1] > extent[3] ||
            ijk[2] < extent[4] || ijk[2] > extent[5]) {
          continue;
        }
        if (const vtkIdType id = image->ComputePointId(ijk); id >= 0) out.push_back(id);
      }
    }
  }
  return static_cast<int>(out.size());
}

CMapVolumeAStar::CMapVolumeAStar(vtkImageData* image, double scale, vtkIdType start, vtkIdType goal,
                                 const Interval& range)
    : CMapVolumeAStar(image, scale, start, goal, range, {std::nan(""), std::nan("")}) {}

CMapVolumeAStar::CMapVolumeAStar(vtkImageData* image, double scale, vtkIdType start, vtkIdType goal,
                                 const Interval& range, const std::array<double, 2>& endGreys)
    : m_image(image),
      m_distanceFactor(100 / scale),
      m_stepFactor(5 / std::pow(range.length() / 70, 1.6)) {
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  if (scalars && scalars->GetDataType() == VTK_SHORT) {
    m_voxels = static_cast<const short*>(scalars->GetVoidPointer(0));
    m_count = image->GetNumberOfPoints();
    int size[3];
    image->GetDimensions(size);
    const double* spacing = image->GetSpacing();
    for (int axis = 0; axis < 3; ++axis) m_size[axis] = size[axis], m_spacing[axis] = spacing[axis];
  }
  const double widening = range.length() / 50;
  const double vs = std::isnan(endGreys[0]) ? greyValue(start) : endGreys[0];
  const double vg = std::isnan(endGreys[1]) ? greyValue(goal) : endGreys[1];
  m_band = Interval(std::min(vs, vg) - widening, std::max(vs, vg) + widening);
  m_ends[0] = start;
  m_ends[1] = goal;
  for (int end = 0; end < 2; ++end) {
    const vtkIdType row = m_size[0], slice = m_size[0] * m_size[1], id = m_ends[end];
    m_endAt[end] = {id % row, id % slice / row, id / slice};
  }
  // The grey values of the voxels that `getSuccessors` lets the search enter, its start among them:
  // above the floor of the band's start less its wall and below the ceiling of its end and wall,
  // which whole values lie beyond exactly where they lie beyond the band and wall. None where
  // either is not a number.
  const double wall = m_band.length() * 4;
  if (!std::isnan(m_band.start - wall) && !std::isnan(m_band.end + wall)) {
    m_enterAbove = static_cast<int>(std::clamp(std::floor(m_band.start - wall), -40000.0, 40000.0));
    m_enterBelow = static_cast<int>(std::clamp(std::ceil(m_band.end + wall), -40000.0, 40000.0));
  }
  {
    const vtkIdType row = m_size[0], slice = m_size[0] * m_size[1];
    for (int di = -1; di <= 1; ++di) {
      for (int dj = -1; dj <= 1; ++dj) {
        for (int dk = -1; dk <= 1; ++dk) {
          if (di != 0 || dj != 0 || dk != 0) m_neighbourSteps.push_back(di + dj * row + dk * slice);
        }
      }
    }
  }
  const double lowest = std::max(std::floor(m_band.start - wall), -32768.0);
  const double highest = std::min(std::ceil(m_band.end + wall), 32767.0);
  if (lowest <= highest) {
    m_steepFrom = static_cast<int>(lowest);
    m_steepness.resize(static_cast<std::size_t>(highest - lowest) + 1);
    for (std::size_t at = 0; at < m_steepness.size(); ++at) {
      const double value = m_steepFrom + static_cast<double>(at);
      const double away = outside(value);
      m_steepness[at] = {std::pow(away, 1.8), std::pow(away * 2, 1.8)};
    }
  }
}

CMapVolumeAStar::~CMapVolumeAStar() = default;

void CMapVolumeAStar::keepToEnclosedLumen(const Interval& lumen, double reach) {
  m_enclosure = m_voxels ? std::make_unique<LumenEnclosure>(*m_image, lumen) : nullptr;
  m_lumen = lumen;
  m_freeReach = reach;
}

// The ids of a search fit in 32 bits, whose divisions take a fraction of the time of 64-bit ones.
std::array<vtkIdType, 3> CMapVolumeAStar::indexOf(vtkIdType id) const {
  const auto index = static_cast<std::uint32_t>(id);
  const auto row = static_cast<std::uint32_t>(m_size[0]);
  const auto slice = row * static_cast<std::uint32_t>(m_size[1]);
  return {index % row, index % slice / row, index / slice};
}

bool CMapVolumeAStar::admits(int node) {
  if (!m_enclosure || node < 0 || node >= m_count || m_voxels[node] > m_lumen.end) return true;
  const vtkIdType id = node;
  const std::array<vtkIdType, 3> at = indexOf(id);
  for (int end = 0; end < 2; ++end) {
    if (m_ends[end] < 0 || m_ends[end] >= m_count) continue;
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const double d = static_cast<double>(at[axis] - m_endAt[end][axis]) * m_spacing[axis];
      sum += d * d;
    }
    if (sum <= m_freeReach * m_freeReach) return true;
  }
  return m_enclosure->encloses(id);
}

int CMapVolumeAStar::nodeCount() const {
  return m_count <= std::numeric_limits<int>::max() ? static_cast<int>(m_count) : 0;
}

double CMapVolumeAStar::greyValue(vtkIdType id) const {
  return id >= 0 && id < m_count ? m_voxels[id] : 0;
}

// From the voxels' indices: the image's own lookup of a position costs a search's steps more than
// the rest of them.
// A search asks for it some hundred times a voxel, and the image's ids of a search fit in 32 bits,
// whose divisions take a fraction of the time of 64-bit ones.
double CMapVolumeAStar::squaredDistance(vtkIdType a, vtkIdType b) const {
  const auto at = [this](vtkIdType id) {
    const auto index = static_cast<std::uint32_t>(id);
    const auto row = static_cast<std::uint32_t>(m_size[0]);
    const auto slice = row * static_cast<std::uint32_t>(m_size[1]);
    return std::array<std::int64_t, 3>{index % row, index % slice / row, index / slice};
  };
  const auto from = at(a), to = at(b);
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(from[axis] - to[axis]) * m_spacing[axis];
    sum += d * d;
  }
  return sum;
}

double CMapVolumeAStar::distance(vtkIdType a, vtkIdType b) const {
  return std::sqrt(squaredDistance(a, b));
}

double CMapVolumeAStar::outside(double value) const {
  if (value < m_band.start) return m_band.start - value;
  if (value > m_band.end) return value - m_band.end;
  return 0;
}

void CMapVolumeAStar::getSuccessors(int node, std::vector<int>& successors) {
  successors.clear();
  if (!m_voxels) return;
  if (node < 0 || node >= m_count) return;
  // The 26 neighbours inside the image, in the order of `collectNeighbourVoxels`, from the sizes
  // the map keeps: the image's own lookups cost more than the rest of a step.
  const std::array<vtkIdType, 3> at = indexOf(node);
  const auto enters = [&](vtkIdType id) {
    const int value = m_voxels[id];
    return m_enterAbove < value && value < m_enterBelow;
  };
  if (at[0] > 0 && at[1] > 0 && at[2] > 0 && at[0] + 1 < m_size[0] && at[1] + 1 < m_size[1] &&
      at[2] + 1 < m_size[2]) {
    for (const vtkIdType step : m_neighbourSteps) {
      if (enters(node + step)) successors.push_back(static_cast<int>(node + step));
    }
    return;
  }
  const vtkIdType row = m_size[0], slice = m_size[0] * m_size[1];
  for (int di = -1; di <= 1; ++di) {
    if (at[0] + di < 0 || at[0] + di >= m_size[0]) continue;
    for (int dj = -1; dj <= 1; ++dj) {
      if (at[1] + dj < 0 || at[1] + dj >= m_size[1]) continue;
      for (int dk = -1; dk <= 1; ++dk) {
        if ((di == 0 && dj == 0 && dk == 0) || at[2] + dk < 0 || at[2] + dk >= m_size[2]) continue;
        const vtkIdType id = node + di + dj * row + dk * slice;
        if (enters(id)) successors.push_back(static_cast<int>(id));
      }
    }
  }
}

double CMapVolumeAStar::steepness(double value, double outside, bool leaving) const {
  const double at = value - m_steepFrom;
  if (at >= 0 && at < static_cast<double>(m_steepness.size()))
    return m_steepness[static_cast<std::size_t>(at)][leaving ? 1 : 0];
  return std::pow(leaving ? outside * 2 : outside, 1.8);
}

int CMapVolumeAStar::getStepCost(int from, int to) const {
  if (from < 0 || to < 0) return kUnreachable;
  const double va = greyValue(from), vb = greyValue(to);
  const double da = outside(va), db = outside(vb);
  return asCost(std::ceil((steepness(vb, db, db > da) + steepness(va, da, false)) * m_stepFactor));
}

int CMapVolumeAStar::getCost(int from, int to) {
  const int step = getStepCost(from, to);
  if (from < 0 || to < 0) return kUnreachable;
  const double length = distance(from, to) * m_distanceFactor;
  const bool deep = !m_enclosure || m_enclosure->deepInLumen(to);
  return asCost(step + std::ceil(deep ? length : kShallowCost * length));
}

int CMapVolumeAStar::getHeuristic(int from, int goal) {
  if (from < 0 || goal < 0) return kUnreachable;
  return asCost(std::ceil(distance(from, goal) * m_distanceFactor));
}
