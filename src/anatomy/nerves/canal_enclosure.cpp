#include "anatomy/nerves/canal_enclosure.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/canal_lines.h"

LumenEnclosure::LumenEnclosure(vtkImageData& image, const Interval& lumen) : m_lumen(lumen) {
  m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
  image.GetDimensions(m_size.data());
  const double* spacing = image.GetSpacing();
  for (int axis = 0; axis < 3; ++axis) m_spacing[axis] = std::abs(spacing[axis]);
  // Zeroed pages that the system maps on their first write: a search judges a few million voxels
  // of a CT of a hundred million and more.
  const auto voxels = static_cast<std::size_t>(m_size[0]) * m_size[1] * m_size[2];
  m_judged.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(voxels, 1), 1)));
  if (!m_judged) throw std::bad_alloc();
  std::array<int, 3> reach{};
  for (int axis = 0; axis < 3; ++axis)
    reach[axis] = static_cast<int>(kDeepCore / std::max(m_spacing[axis], 1e-8));
  m_coarse = reach[0] < 1 || reach[1] < 1 || reach[2] < 1;
  for (int k = -reach[2]; k <= reach[2] && !m_coarse; ++k) {
    for (int j = -reach[1]; j <= reach[1]; ++j) {
      for (int i = -reach[0]; i <= reach[0]; ++i) {
        const double length = std::hypot(i * m_spacing[0], j * m_spacing[1], k * m_spacing[2]);
        if (length > 0 && length <= kDeepCore) m_core.push_back({i, j, k});
      }
    }
  }
}

bool LumenEnclosure::deepInLumen(vtkIdType voxel) {
  if (!inLumen(voxel)) return false;
  if (m_coarse) return true;
  if (const std::uint8_t known = m_judged[voxel] >> 2) return known == 2;
  const auto at = indexOf(voxel);
  const bool deep = std::ranges::all_of(m_core, [&](const std::array<int, 3>& step) {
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
  int closed = 0, open = 0;
  for (const auto& line : kCanalLines) {
    if (closedAlong(at, line, 1) && closedAlong(at, line, -1)) {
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

bool LumenEnclosure::closedAlong(const std::array<int, 3>& from, const std::array<int, 3>& line,
                                 int sense) const {
  const double length =
      std::hypot(line[0] * m_spacing[0], line[1] * m_spacing[1], line[2] * m_spacing[2]);
  for (int step = 1; step * length <= kMaxCanalRadius; ++step) {
    const std::array<int, 3> at{from[0] + sense * step * line[0], from[1] + sense * step * line[1],
                                from[2] + sense * step * line[2]};
    if (!inside(at)) return false;
    const short grey = m_voxels[idOf(at)];
    if (grey > m_lumen.end) return true;
    if (grey < m_lumen.start) return false;
  }
  return false;
}
