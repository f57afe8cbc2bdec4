#include "anatomy/nerves/canal_centring.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr int kLines = 8;              // Through each point, spread over half a turn.
constexpr int kRounds = 3;             // Each round's tangents come from the last one's points.
constexpr double kTangentReach = 1.5;  // Along the path to either side, in mm.

/// Trilinear grey values of a 16-bit image; none outside it.
class GreySampler {
 public:
  explicit GreySampler(vtkImageData& image) : m_image(image) {
    m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
    image.GetExtent(m_extent);
  }

  std::optional<double> at(const Point3d& point) const {
    double xyz[3] = {point.x(), point.y(), point.z()}, ijk[3];
    m_image.TransformPhysicalPointToContinuousIndex(xyz, ijk);
    int low[3];
    double share[3];
    for (int axis = 0; axis < 3; ++axis) {
      const double index = ijk[axis] - m_extent[2 * axis];
      const int last = m_extent[2 * axis + 1] - m_extent[2 * axis];
      if (!(index >= 0 && index <= last)) return std::nullopt;
      low[axis] = std::min(static_cast<int>(index), std::max(last - 1, 0));
      share[axis] = last > 0 ? index - low[axis] : 0;
    }
    const vtkIdType nx = m_extent[1] - m_extent[0] + 1, ny = m_extent[3] - m_extent[2] + 1;
    double value = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double weight = 1;
      vtkIdType offset[3];
      for (int axis = 0; axis < 3; ++axis) {
        const int upper = (corner >> axis) & 1;
        weight *= upper ? share[axis] : 1 - share[axis];
        offset[axis] = low[axis] + upper;
      }
      // A corner beyond a single slice has no weight.
      if (weight > 0) value += weight * m_voxels[(offset[2] * ny + offset[1]) * nx + offset[0]];
    }
    return value;
  }

 private:
  vtkImageData& m_image;
  const short* m_voxels = nullptr;
  int m_extent[6] = {};
};

/// From `from` along `direction` to where the canal ends; none within the widest canal.
std::optional<double> wallDistance(const GreySampler& grey, const Interval& lumen,
                                   const Point3d& from, const Vec3d& direction, double step) {
  double previous = 0;
  std::optional<double> previousValue = grey.at(from);
  if (!previousValue || !lumen.contains(*previousValue)) return std::nullopt;
  for (double s = step; s <= kMaxCanalRadius; s += step) {
    const std::optional<double> value = grey.at(from + s * direction);
    if (!value) return std::nullopt;
    if (!lumen.contains(*value)) {
      // Where the grey value crosses the band's edge between the two samples.
      const double edge = *value > lumen.end ? lumen.end : lumen.start;
      return previous + step * (edge - *previousValue) / (*value - *previousValue);
    }
    previous = s, previousValue = value;
  }
  return std::nullopt;
}

/// The path's direction at a point, from the points about `kTangentReach` before and after it.
Vec3d tangentAt(const std::vector<Point3d>& path, std::size_t index) {
  std::size_t before = index, after = index;
  while (before > 0 && distanceBetween(path[before], path[index]) < kTangentReach) --before;
  while (after + 1 < path.size() && distanceBetween(path[after], path[index]) < kTangentReach) {
    ++after;
  }
  return Vec3d(path[after] - path[before]).normalized();
}

/// The middle of the cross-section through `point` square to `tangent`: the point whose offsets
/// along each line across best match the halves of the differences of its wall distances.
Point3d middleOfSection(const GreySampler& grey, const Interval& lumen, const Point3d& point,
                        const Vec3d& tangent, double step) {
  const Vec3d u = orthogonalVector(tangent).normalized();
  const Vec3d v = cross(tangent, u);
  double uu = 0, uv = 0, vv = 0, bu = 0, bv = 0;
  int lines = 0;
  for (int k = 0; k < kLines; ++k) {
    const double angle = k * std::numbers::pi / kLines;
    const Vec3d direction = std::cos(angle) * u + std::sin(angle) * v;
    const auto ahead = wallDistance(grey, lumen, point, direction, step);
    const auto behind = wallDistance(grey, lumen, point, -direction, step);
    if (!ahead || !behind) continue;
    const double shift = (*ahead - *behind) / 2, cu = std::cos(angle), cv = std::sin(angle);
    uu += cu * cu, uv += cu * cv, vv += cv * cv, bu += shift * cu, bv += shift * cv;
    ++lines;
  }
  // Walls on too few sides say nothing of where the middle is.
  const double determinant = uu * vv - uv * uv;
  if (lines < kLines * 3 / 4 || determinant < 1e-6) return point;
  const double a = (vv * bu - uv * bv) / determinant, b = (uu * bv - uv * bu) / determinant;
  return point + a * u + b * v;
}

}  // namespace

std::vector<Point3d> centreInCanal(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen) {
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!scalars || scalars->GetDataType() != VTK_SHORT || path.size() < 2 || !lumen.isSet) {
    return path;
  }
  const GreySampler grey(*image);
  const double* spacing = image->GetSpacing();
  const double step = std::min({spacing[0], spacing[1], spacing[2]}) / 5;
  std::vector<Point3d> centred = path;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Point3d> next(centred.size());
    for (std::size_t i = 0; i < centred.size(); ++i) {
      next[i] = middleOfSection(grey, lumen, centred[i], tangentAt(centred, i), step);
    }
    centred = std::move(next);
  }
  return centred;
}
