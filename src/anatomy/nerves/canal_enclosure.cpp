#include "anatomy/nerves/canal_enclosure.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/canal_lines.h"

namespace {

// The steps from a voxel towards the next one along a diagonal line to the voxels that the line
// passes between: those that share a face or an edge with both. A line along an axis passes
// between none.
std::vector<std::array<int, 3>> passedBetween(const std::array<int, 3>& line) {
  std::vector<std::array<int, 3>> steps;
  for (int mask = 1; mask < 7; ++mask) {
    std::array<int, 3> step{};
    bool part = false, all = true;
    for (int axis = 0; axis < 3; ++axis) {
      if (line[axis] == 0) continue;
      if (mask >> axis & 1)
        step[axis] = line[axis], part = true;
      else
        all = false;
    }
    if (part && !all && std::ranges::find(steps, step) == steps.end()) steps.push_back(step);
  }
  return steps;
}

}  // namespace

LumenEnclosure::LumenEnclosure(vtkImageData& image, const Interval& lumen) : m_lumen(lumen) {
  m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
  // Above the lumen's end is above its floor, below its start below its ceiling; where either is
  // not a number no grey lies beyond it.
  m_brightest = std::isnan(lumen.end)
                    ? 32767
                    : static_cast<int>(std::clamp(std::floor(lumen.end), -32769.0, 32767.0));
  m_darkest = std::isnan(lumen.start)
                  ? -32768
                  : static_cast<int>(std::clamp(std::ceil(lumen.start), -32768.0, 32768.0));
  image.GetDimensions(m_size.data());
  const double* spacing = image.GetSpacing();
  for (int axis = 0; axis < 3; ++axis) m_spacing[axis] = std::abs(spacing[axis]);
  // Zeroed pages that the system maps on their first write: a search judges a few million voxels
  // of a CT of a hundred million and more.
  const auto voxels = static_cast<std::size_t>(m_size[0]) * m_size[1] * m_size[2];
  m_voxelCount = voxels;
  m_judged.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(voxels, 1), 1)));
  if (!m_judged) throw std::bad_alloc();
  std::array<int, 3> reach{};
  for (int axis = 0; axis < 3; ++axis)
    reach[axis] = static_cast<int>(kDeepCore / std::max(m_spacing[axis], 1e-8));
  m_coreReach = reach;
  m_coarse = reach[0] < 1 || reach[1] < 1 || reach[2] < 1;
  const bool trabeculaeOfOneVoxel =
      std::max({m_spacing[0], m_spacing[1], m_spacing[2]}) >= kThinTrabecula - 1e-9;
  for (std::size_t line = 0; line < kCanalLines.size(); ++line) {
    const auto& towards = kCanalLines[line];
    const double length =
        std::hypot(towards[0] * m_spacing[0], towards[1] * m_spacing[1], towards[2] * m_spacing[2]);
    int steps = 0;
    while ((steps + 1) * length <= kMaxCanalRadius) ++steps;
    m_lineSteps[line] = steps;
    m_longestLine = std::max(m_longestLine, steps);
    m_lineStrides[line] = idOf(towards) - idOf({0, 0, 0});
    if (trabeculaeOfOneVoxel) {
      for (const auto& side : passedBetween(towards))
        m_betweenStrides[line].push_back(idOf(side) - idOf({0, 0, 0}));
    }
  }
  for (int k = -reach[2]; k <= reach[2] && !m_coarse; ++k) {
    for (int j = -reach[1]; j <= reach[1]; ++j) {
      for (int i = -reach[0]; i <= reach[0]; ++i) {
        const double length = std::hypot(i * m_spacing[0], j * m_spacing[1], k * m_spacing[2]);
        if (length > 0 && length <= kDeepCore) {
          m_core.push_back({i, j, k});
          m_coreStrides.push_back((static_cast<vtkIdType>(k) * m_size[1] + j) * m_size[0] + i);
        }
      }
    }
  }
}

bool LumenEnclosure::deepInLumen(vtkIdType voxel) {
  if (!inLumen(voxel)) return false;
  if (m_coarse) return true;
  if (const std::uint8_t known = m_judged[voxel] >> 2) return known == 2;
  const auto at = indexOf(voxel);
  bool clear = true;
  for (int axis = 0; axis < 3; ++axis)
    clear = clear && at[axis] >= m_coreReach[axis] && at[axis] + m_coreReach[axis] < m_size[axis];
  const bool deep =
      clear ? std::ranges::all_of(m_coreStrides,
                                  [&](vtkIdType stride) { return inLumen(voxel + stride); })
            : std::ranges::all_of(m_core, [&](const std::array<int, 3>& step) {
                const std::array<int, 3> next{at[0] + step[0], at[1] + step[1], at[2] + step[2]};
                return inside(next) && inLumen(idOf(next));
              });
  m_judged[voxel] |= static_cast<std::uint8_t>((deep ? 2 : 1) << 2);
  return deep;
}

bool LumenEnclosure::encloses(vtkIdType voxel) {
  if (!inLumen(voxel)) return false;
  if (const std::uint8_t known = m_judged[voxel] & 3) return known == 2;
  const auto at = indexOf(voxel);
  // Away from the image's faces each line reaches as far as it may.
  bool clear = true;
  for (int axis = 0; axis < 3; ++axis)
    clear = clear && at[axis] >= m_longestLine && at[axis] + m_longestLine < m_size[axis];
  const auto closedBothWays = [&](std::size_t line) {
    if (clear)
      return closedAlong(voxel, line, 1, m_lineSteps[line]) &&
             closedAlong(voxel, line, -1, m_lineSteps[line]);
    return closedAlong(voxel, line, 1, stepsAlong(at, line, 1)) &&
           closedAlong(voxel, line, -1, stepsAlong(at, line, -1));
  };
  int closed = 0, open = 0;
  for (std::size_t line = 0; line < kCanalLines.size(); ++line) {
    if (closedBothWays(line)) {
      ++closed;
    } else {
      ++open;
    }
    if (closed >= kLeastClosedLines || open > std::ssize(kCanalLines) - kLeastClosedLines) break;
  }
  const bool enclosed = closed >= kLeastClosedLines;
  m_judged[voxel] |= enclosed ? 2 : 1;
  return enclosed;
}

int LumenEnclosure::stepsAlong(const std::array<int, 3>& from, std::size_t line, int sense) const {
  const std::array<int, 3>& towards = kCanalLines[line];
  int steps = m_lineSteps[line];
  for (int axis = 0; axis < 3; ++axis) {
    const int way = sense * towards[axis];
    if (way > 0) steps = std::min(steps, m_size[axis] - 1 - from[axis]);
    if (way < 0) steps = std::min(steps, from[axis]);
  }
  return steps;
}

bool LumenEnclosure::closedAlong(vtkIdType from, std::size_t line, int sense, int steps) const {
  // Along the line by the step between its voxels' ids.
  const vtkIdType stride = sense * m_lineStrides[line];
  const short* at = m_voxels + from;
  const std::vector<vtkIdType>& between = m_betweenStrides[line];
  if (between.empty()) {
    for (int step = 1; step <= steps; ++step) {
      at += stride;
      const int grey = *at;
      if (grey > m_brightest) return true;
      if (grey < m_darkest) return false;
    }
    return false;
  }
  // A diagonal line steps from corner to corner of the voxels; a trabecula a voxel thick that lies
  // across it between two steps lies in a voxel that it passes between, and closes it as one on it
  // does. In voxels of `kThinTrabecula` and coarser the trabeculae are single voxels, and the lines
  // from a gap in a canal's wall out into the marrow slipped between them: in 0.5 mm voxels no
  // voxel of a 3 mm gap counted as closed in, and the search went round the gap through the
  // marrow, millimetres off the canal. Darkness between steps opens nothing: the soft tissue and
  // air beyond the jaw lie on the line itself.
  for (int step = 1; step <= steps; ++step) {
    for (const vtkIdType side : between) {
      if (at[sense * side] > m_brightest) return true;
    }
    at += stride;
    const int grey = *at;
    if (grey > m_brightest) return true;
    if (grey < m_darkest) return false;
  }
  return false;
}
