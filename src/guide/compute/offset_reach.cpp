#include "guide/compute/scan_offset.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <span>

#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// The offset reaches a body from no farther than this, and finds it in cells this wide.
constexpr double kBodyMargin = 1.5;
constexpr double kReachCell = 1.0;

}  // namespace

// On all cores: a cell is marked whichever polygon comes to it first. Polygons that follow each
// other mostly lie together, far closer than the margin: a polygon whose cells are among those of
// the one before it in its block marks none.
OffsetReach::OffsetReach(std::span<const CFlatMesh* const> bodies) {
  for (const CFlatMesh* body : bodies) m_box.include(body->getBoundingBox());
  // No body, or none with a vertex, is reached from nowhere.
  if (m_box.isEmpty()) return;
  m_box.widen(static_cast<float>(kBodyMargin + kReachCell));
  for (int axis = 0; axis < 3; ++axis) {
    m_count[axis] =
        std::max(1, static_cast<int>(std::ceil((m_box.max[axis] - m_box.min[axis]) / kReachCell)));
  }
  m_marked.assign(std::size_t(m_count[0]) * m_count[1] * m_count[2], 0);
  for (const CFlatMesh* body : bodies) {
    const int polygons = body->getNumberOfPolygons();
    parallelForBlocks(polygons, itemsPerBlock(polygons, 4096), [&](int begin, int end) {
      std::array<int, 3> markedLow{0, 0, 0}, markedHigh{-1, -1, -1};
      for (int polygon = begin; polygon < end; ++polygon) {
        Box3f box;
        for (const int corner : body->getPolygonVertices(polygon)) {
          box.include(body->getVertex(corner));
        }
        box.widen(static_cast<float>(kBodyMargin));
        const auto low = cellOf(box.min), high = cellOf(box.max);
        bool within = true;
        for (int axis = 0; axis < 3; ++axis) {
          within = within && markedLow[axis] <= low[axis] && high[axis] <= markedHigh[axis];
        }
        if (within) continue;
        for (int z = low[2]; z <= high[2]; ++z) {
          for (int y = low[1]; y <= high[1]; ++y) {
            for (int x = low[0]; x <= high[0]; ++x) {
              std::atomic_ref<char>(m_marked[indexOf({x, y, z})])
                  .store(1, std::memory_order_relaxed);
            }
          }
        }
        markedLow = low;
        markedHigh = high;
      }
    });
  }
}

bool OffsetReach::contains(const Point3f& point) const {
  if (!m_box.contains(point)) return false;
  return m_marked[indexOf(cellOf(point))] != 0;
}

std::array<int, 3> OffsetReach::cellOf(const Point3f& point) const {
  std::array<int, 3> cell;
  for (int axis = 0; axis < 3; ++axis) {
    cell[axis] = std::clamp(static_cast<int>((point[axis] - m_box.min[axis]) / kReachCell), 0,
                            m_count[axis] - 1);
  }
  return cell;
}

std::size_t OffsetReach::indexOf(const std::array<int, 3>& cell) const {
  return (std::size_t(cell[2]) * m_count[1] + cell[1]) * m_count[0] + cell[0];
}
