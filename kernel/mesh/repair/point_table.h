#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "kernel/base/vertex.h"

namespace Mesh {

/// Numbers distinct points in the order in which they first come.
class PointTable {
 public:
  explicit PointTable(std::size_t expectedCount = 0)
      : m_slots(std::bit_ceil(2 * expectedCount + 16), -1) {}

  int indexOf(const Point3f& point) {
    int& index = slotOf(point);
    if (index >= 0) return index;
    index = static_cast<int>(m_points.size());
    m_points.push_back(point);
    if (2 * m_points.size() > m_slots.size()) grow();
    return static_cast<int>(m_points.size()) - 1;
  }

  std::vector<Point3f> takePoints() && { return std::move(m_points); }

 private:
  // Adding zero turns -0 into +0.
  static std::array<std::uint32_t, 3> bitsOf(const Point3f& point) {
    return std::bit_cast<std::array<std::uint32_t, 3>>(point + Point3f());
  }

  int& slotOf(const Point3f& point) {
    const auto [x, y, z] = bitsOf(point);
    const std::uint64_t mixed = (std::uint64_t{x} << 32 | y) * 0x9E3779B97F4A7C15;
    for (std::uint64_t hash = ((mixed ^ mixed >> 32) + z) * 0x9E3779B97F4A7C15 >> 32;; ++hash) {
      int& index = m_slots[hash & (m_slots.size() - 1)];
      if (index < 0) return index;
      const auto held = bitsOf(m_points[index]);
      if (held[0] == x && held[1] == y && held[2] == z) return index;
    }
  }

  void grow() {
    m_slots.assign(2 * m_slots.size(), -1);
    for (int index = 0; index < std::ssize(m_points); ++index) slotOf(m_points[index]) = index;
  }

  std::vector<int> m_slots;
  std::vector<Point3f> m_points;
};

}  // namespace Mesh
