/*
 * Reads greys straight from a VTK image's voxel buffer at points in space. Both lookups turn a
 * point into voxel indices by the origin and spacing copied at construction and refuse it outside
 * the extent, which the private accessor relies on.
 */
#pragma once

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

/// The grey values of a signed 16-bit image, in its place: axis-aligned, from its origin and
/// spacing. Points are anything indexed by axis.
class ImageGrey {
 public:
  // The scalars must be signed 16-bit and outlive this object, which keeps a bare pointer to them.
  explicit ImageGrey(vtkImageData& image) {
    m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
    image.GetExtent(m_extent.data());
    const double* origin = image.GetOrigin();
    const double* spacing = image.GetSpacing();
    for (int axis = 0; axis < 3; ++axis)
      m_origin[axis] = origin[axis], m_spacing[axis] = spacing[axis];
  }

  /// The grey of the voxel nearest to the point; none outside the image.
  template <class Point>
  std::optional<short> nearest(const Point& point) const {
    std::array<int, 3> index{};
    for (int axis = 0; axis < 3; ++axis) {
      // Rounding takes in points less than half a voxel beyond the outermost voxel centres: index
      // -0.4 becomes 0.
      index[axis] = static_cast<int>(std::lround((point[axis] - m_origin[axis]) / m_spacing[axis]));
      if (index[axis] < m_extent[2 * axis] || index[axis] > m_extent[2 * axis + 1])
        return std::nullopt;
    }
    return grey(index);
  }

  /// The grey trilinear between the voxels around the point; none outside the image.
  template <class Point>
  std::optional<double> trilinear(const Point& point) const {
    std::array<int, 3> low{};
    std::array<double, 3> share{};
    for (int axis = 0; axis < 3; ++axis) {
      const double index = (point[axis] - m_origin[axis]) / m_spacing[axis];
      const int first = m_extent[2 * axis], last = m_extent[2 * axis + 1];
      // Negated so that an index that is not a number is refused too.
      if (!(index >= first && index <= last)) return std::nullopt;
      // The last voxel belongs to the cell before it: in extent 0 to 9, index 9 gives low 8 and
      // share 1.
      low[axis] = std::min(static_cast<int>(std::floor(index)), std::max(last - 1, first));
      share[axis] = last > first ? index - low[axis] : 0;
    }
    double value = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double weight = 1;
      std::array<int, 3> voxel{};
      for (int axis = 0; axis < 3; ++axis) {
        const int upper = (corner >> axis) & 1;
        weight *= upper ? share[axis] : 1 - share[axis];
        voxel[axis] = low[axis] + upper;
      }
      // A corner without weight must not be read: along an axis one voxel thick the upper one lies
      // outside the image.
      if (weight > 0) value += weight * grey(voxel);
    }
    return value;
  }

  double finestSpacing() const {
    return std::min({std::abs(m_spacing[0]), std::abs(m_spacing[1]), std::abs(m_spacing[2])});
  }

 private:
  short grey(const std::array<int, 3>& voxel) const {
    const long nx = m_extent[1] - m_extent[0] + 1, ny = m_extent[3] - m_extent[2] + 1;
    // The buffer begins at the extent's lower corner, which need not be 0, and x runs fastest.
    return m_voxels[((voxel[2] - m_extent[4]) * ny + (voxel[1] - m_extent[2])) * nx +
                    (voxel[0] - m_extent[0])];
  }

  const short* m_voxels = nullptr;
  std::array<int, 6> m_extent{};
  std::array<double, 3> m_origin{}, m_spacing{};
};
