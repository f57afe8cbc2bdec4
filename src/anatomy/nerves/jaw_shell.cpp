#include "anatomy/nerves/jaw_shell.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The cortex is thicker than this; a trabecula or a canal's lining, brighter than the marrow, is
// thinner or darker than it.
constexpr double kCortexThickness = 0.6;
// The cortex's grey is the brightest that a quarter of the directions reach: from the soft tissue
// beside the jaw half of them reach none, and a few from inside it reach a tooth. Its level lies
// three quarters of the way up to it from the point's grey, above the trabeculae and the lining.
constexpr double kCortexQuantile = 0.75;
constexpr double kCortexShare = 0.75;
// From soft tissue beside the jaw or out of a foramen about half the directions meet the jaw; from
// inside it a few may run along a canal to a foramen or between the roots of teeth.
constexpr int kClosedDirections = 18;

class RaySampler {
 public:
  explicit RaySampler(vtkImageData& image) {
    m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
    image.GetExtent(m_extent.data());
    const double* origin = image.GetOrigin();
    const double* spacing = image.GetSpacing();
    for (int axis = 0; axis < 3; ++axis)
      m_origin[axis] = origin[axis], m_spacing[axis] = spacing[axis];
  }

  /// The grey of the voxel nearest to the point; none outside the image.
  std::optional<short> at(const Point3d& point) const {
    std::array<int, 3> index{};
    for (int axis = 0; axis < 3; ++axis) {
      index[axis] = static_cast<int>(std::lround((point[axis] - m_origin[axis]) / m_spacing[axis]));
      if (index[axis] < m_extent[2 * axis] || index[axis] > m_extent[2 * axis + 1])
        return std::nullopt;
    }
    const long nx = m_extent[1] - m_extent[0] + 1, ny = m_extent[3] - m_extent[2] + 1;
    return m_voxels[((index[2] - m_extent[4]) * ny + (index[1] - m_extent[2])) * nx +
                    (index[0] - m_extent[0])];
  }
  double step() const {
    return std::min({std::abs(m_spacing[0]), std::abs(m_spacing[1]), std::abs(m_spacing[2])}) / 2;
  }

 private:
  const short* m_voxels = nullptr;
  std::array<int, 6> m_extent{};
  std::array<double, 3> m_origin{}, m_spacing{};
};

std::vector<Vec3d> neighbourDirections() {
  std::vector<Vec3d> directions;
  for (int k = -1; k <= 1; ++k) {
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        if (i != 0 || j != 0 || k != 0) directions.push_back(Vec3d(i, j, k).normalized());
      }
    }
  }
  return directions;
}

}  // namespace

int directionsMeetingTheCortex(vtkImageData& image, const Point3d& point) {
  vtkDataArray* scalars = image.GetPointData()->GetScalars();
  if (!scalars || scalars->GetDataType() != VTK_SHORT) return 0;
  const RaySampler grey(image);
  const std::optional<short> own = grey.at(point);
  if (!own) return 0;
  const double step = grey.step();
  const std::vector<Vec3d> directions = neighbourDirections();
  std::vector<std::vector<short>> rays;
  std::vector<short> brightest;
  for (const Vec3d& direction : directions) {
    std::vector<short>& ray = rays.emplace_back();
    for (double s = step; s <= kShellReach; s += step) {
      const std::optional<short> value = grey.at(point + s * direction);
      if (!value) break;
      ray.push_back(*value);
    }
    brightest.push_back(ray.empty() ? *own : *std::ranges::max_element(ray));
  }
  std::vector<short> sorted = brightest;
  std::ranges::sort(sorted);
  const double cortex =
      sorted[static_cast<std::size_t>(kCortexQuantile * static_cast<double>(sorted.size() - 1))];
  const double level = *own + kCortexShare * (cortex - *own);
  const int thick = static_cast<int>(std::ceil(kCortexThickness / step));
  int meeting = 0;
  for (const std::vector<short>& ray : rays) {
    int run = 0;
    for (const short value : ray) {
      run = value >= level ? run + 1 : 0;
      if (run >= thick) {
        ++meeting;
        break;
      }
    }
  }
  return meeting;
}

bool liesInsideTheJawsShell(vtkImageData& image, const Point3d& point) {
  return directionsMeetingTheCortex(image, point) >= kClosedDirections;
}
