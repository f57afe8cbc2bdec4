#pragma once

#include <algorithm>
#include <array>
#include <span>

namespace Mesh {

/// Cuts a polygon of n corners into n - 2 triangles, in passes that double their step: (0, 1, 2),
/// (2, 3, 4) ..., then (0, 2, 4) ... It ignores the shape, so it is exact for convex polygons only.
class CPolyTriangulator {
 public:
  explicit CPolyTriangulator(std::span<const int> corners) : m_corners(corners) {}

  /// Gives the vertices of the next triangle; false when there is none left.
  bool nextTriangle(std::array<int, 3>& vertices) {
    const int size = static_cast<int>(m_corners.size());
    if (++m_produced > size - 2) return false;
    const int last = m_position + 2 * m_step;
    vertices = {m_corners[m_position], m_corners[m_position + m_step],
                m_corners[last < size ? last : 0]};
    m_position = last;
    if (last + m_step >= size) {
      m_step *= 2;
      m_position = 0;
    }
    return true;
  }

 private:
  std::span<const int> m_corners;
  int m_produced = 0;
  int m_step = 1;
  int m_position = 0;
};

}  // namespace Mesh
