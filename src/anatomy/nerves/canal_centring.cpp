#include "anatomy/nerves/canal_centring.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

namespace {

constexpr int kLines = 8;              // Through each point, spread over half a turn.
constexpr int kRounds = 3;             // Each round's tangents come from the last one's points.
constexpr double kTangentReach = 1.5;  // Along the path to either side, in mm.
// A canal's section is round, or oval where it is cut aslant or flattened, and no line across it
// is shorter than this share of the longest. Between the trabeculae, or against the cortex, the
// marrow's darker spots are closed on as many sides, each line at another width.
constexpr double kLeastChordShare = 0.4;

bool hasShortVoxels(vtkImageData* image) {
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  return scalars && scalars->GetDataType() == VTK_SHORT;
}

using Index = std::array<int, 3>;

Index operator+(const Index& a, const Index& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

/// The grey values of a signed 16-bit image, of its voxels by their structured index and
/// trilinear between them.
class GreySampler {
 public:
  explicit GreySampler(vtkImageData& image) : m_image(image) {
    m_voxels = static_cast<const short*>(image.GetPointData()->GetScalars()->GetVoidPointer(0));
    image.GetExtent(m_extent);
  }

  /// None outside the image.
  std::optional<double> at(const Point3d& point) const {
    double xyz[3] = {point.x(), point.y(), point.z()}, ijk[3];
    m_image.TransformPhysicalPointToContinuousIndex(xyz, ijk);
    Index low;
    double share[3];
    for (int axis = 0; axis < 3; ++axis) {
      const double index = ijk[axis] - first(axis);
      const int size = last(axis) - first(axis);
      if (!(index >= 0 && index <= size)) return std::nullopt;
      low[axis] = first(axis) + std::min(static_cast<int>(index), std::max(size - 1, 0));
      share[axis] = size > 0 ? ijk[axis] - low[axis] : 0;
    }
    double value = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double weight = 1;
      Index voxel;
      for (int axis = 0; axis < 3; ++axis) {
        const int upper = (corner >> axis) & 1;
        weight *= upper ? share[axis] : 1 - share[axis];
        voxel[axis] = low[axis] + upper;
      }
      // A corner beyond a single slice has no weight.
      if (weight > 0) value += weight * at(voxel);
    }
    return value;
  }
  /// The grey value of a voxel inside the image.
  double at(const Index& index) const { return m_voxels[offsetOf(index)]; }

  Index nearestTo(const Point3d& point) const {
    double xyz[3] = {point.x(), point.y(), point.z()}, ijk[3];
    m_image.TransformPhysicalPointToContinuousIndex(xyz, ijk);
    return {static_cast<int>(std::lround(ijk[0])), static_cast<int>(std::lround(ijk[1])),
            static_cast<int>(std::lround(ijk[2]))};
  }
  Point3d positionOf(Index index) const {
    double xyz[3];
    m_image.TransformIndexToPhysicalPoint(index.data(), xyz);
    return Point3d(xyz);
  }
  bool contains(const Index& index) const {
    for (int axis = 0; axis < 3; ++axis) {
      if (index[axis] < first(axis) || index[axis] > last(axis)) return false;
    }
    return true;
  }
  int first(int axis) const { return m_extent[2 * axis]; }
  int last(int axis) const { return m_extent[2 * axis + 1]; }

 private:
  vtkIdType offsetOf(const Index& index) const {
    const vtkIdType nx = m_extent[1] - m_extent[0] + 1, ny = m_extent[3] - m_extent[2] + 1;
    return ((index[2] - m_extent[4]) * ny + (index[1] - m_extent[2])) * nx +
           (index[0] - m_extent[0]);
  }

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
/// along each line across best match the halves of the differences of its wall distances. None
/// where walls close the section on too few sides.
struct Section {
  Point3d middle;
  double radius;         ///< The mean of the lines' half lengths.
  double narrowest = 1;  ///< The shortest line across over the longest.
};

std::optional<Section> sectionAt(const GreySampler& grey, const Interval& lumen,
                                 const Point3d& point, const Vec3d& tangent, double step) {
  const Vec3d u = orthogonalVector(tangent).normalized();
  const Vec3d v = cross(tangent, u);
  double uu = 0, uv = 0, vv = 0, bu = 0, bv = 0, radii = 0;
  double shortest = std::numeric_limits<double>::max(), longest = 0;
  int lines = 0;
  for (int k = 0; k < kLines; ++k) {
    const double angle = k * std::numbers::pi / kLines;
    const Vec3d direction = std::cos(angle) * u + std::sin(angle) * v;
    const auto ahead = wallDistance(grey, lumen, point, direction, step);
    const auto behind = wallDistance(grey, lumen, point, -direction, step);
    if (!ahead || !behind) continue;
    const double shift = (*ahead - *behind) / 2, cu = std::cos(angle), cv = std::sin(angle);
    radii += (*ahead + *behind) / 2;
    shortest = std::min(shortest, *ahead + *behind), longest = std::max(longest, *ahead + *behind);
    uu += cu * cu, uv += cu * cv, vv += cv * cv, bu += shift * cu, bv += shift * cv;
    ++lines;
  }
  // Walls on too few sides say nothing of where the middle is.
  const double determinant = uu * vv - uv * uv;
  if (lines < kLines * 3 / 4 || determinant < 1e-6) return std::nullopt;
  const double a = (vv * bu - uv * bv) / determinant, b = (uu * bv - uv * bu) / determinant;
  return Section{point + a * u + b * v, radii / lines, longest > 0 ? shortest / longest : 1};
}

std::optional<Point3d> middleOfSection(const GreySampler& grey, const Interval& lumen,
                                       const Point3d& point, const Vec3d& tangent, double step) {
  const auto section = sectionAt(grey, lumen, point, tangent, step);
  return section ? std::optional(section->middle) : std::nullopt;
}

/// The steps from a voxel to the voxels within a radius of it, nearest first, the voxel itself
/// the first of them.
std::vector<Index> offsetsWithin(const double* spacing, double radius) {
  Index reach{};
  for (int axis = 0; axis < 3; ++axis) {
    reach[axis] = static_cast<int>(radius / std::max(std::abs(spacing[axis]), 1e-8));
  }
  const auto length = [spacing](const Index& step) {
    return std::hypot(step[0] * spacing[0], step[1] * spacing[1], step[2] * spacing[2]);
  };
  std::vector<Index> offsets;
  for (int k = -reach[2]; k <= reach[2]; ++k) {
    for (int j = -reach[1]; j <= reach[1]; ++j) {
      for (int i = -reach[0]; i <= reach[0]; ++i) {
        if (length({i, j, k}) <= radius) offsets.push_back({i, j, k});
      }
    }
  }
  std::ranges::stable_sort(offsets, {}, length);
  return offsets;
}

/// How far a set of steps reaches along each axis, in voxels.
Index reachOf(const std::vector<Index>& steps) {
  Index reach{};
  for (const Index& step : steps) {
    for (int axis = 0; axis < 3; ++axis) reach[axis] = std::max(reach[axis], std::abs(step[axis]));
  }
  return reach;
}

/// The mean grey values over a core of voxels about the voxels of a block of the image, from sums
/// along its rows: a core r voxels across is r² runs of a row, not r³ voxels.
class CoreMeans {
 public:
  /// For the voxels within `reach` of `centre`. No core holds a voxel darker than `air`.
  CoreMeans(const GreySampler& grid, const Index& centre, const Index& reach,
            const std::vector<Index>& core, double air) {
    const Index coreReach = reachOf(core);
    for (int axis = 0; axis < 3; ++axis) {
      m_low[axis] = std::max(grid.first(axis), centre[axis] - reach[axis] - coreReach[axis]);
      const int high = std::min(grid.last(axis), centre[axis] + reach[axis] + coreReach[axis]);
      m_size[axis] = std::max(high - m_low[axis] + 1, 0);
    }
    const std::size_t rows = static_cast<std::size_t>(m_size[1]) * m_size[2];
    m_sums.assign(rows * (m_size[0] + 1), 0);
    m_airs.assign(m_sums.size(), 0);
    for (int k = 0; k < m_size[2]; ++k) {
      for (int j = 0; j < m_size[1]; ++j) {
        const std::size_t row = (static_cast<std::size_t>(k) * m_size[1] + j) * (m_size[0] + 1);
        for (int i = 0; i < m_size[0]; ++i) {
          const double grey = grid.at(m_low + Index{i, j, k});
          m_sums[row + i + 1] = m_sums[row + i] + static_cast<std::int64_t>(grey);
          m_airs[row + i + 1] = m_airs[row + i] + (grey < air ? 1 : 0);
        }
      }
    }
    std::map<std::pair<int, int>, std::pair<int, int>> runs;
    for (const Index& offset : core) {
      auto [run, added] = runs.try_emplace({offset[1], offset[2]}, offset[0], offset[0]);
      run->second = {std::min(run->second.first, offset[0]),
                     std::max(run->second.second, offset[0])};
    }
    for (const auto& [row, ends] : runs)
      m_runs.push_back({row.first, row.second, ends.first, ends.second});
    m_count = static_cast<double>(core.size());
  }

  /// None where the image cuts the core or air lies in it.
  std::optional<double> at(const Index& index) const {
    std::int64_t sum = 0;
    for (const Run& run : m_runs) {
      const int i = index[0] - m_low[0], j = index[1] + run.j - m_low[1],
                k = index[2] + run.k - m_low[2];
      if (i + run.from < 0 || i + run.to >= m_size[0] || j < 0 || j >= m_size[1] || k < 0 ||
          k >= m_size[2]) {
        return std::nullopt;
      }
      const std::size_t row = (static_cast<std::size_t>(k) * m_size[1] + j) * (m_size[0] + 1);
      if (m_airs[row + i + run.to + 1] != m_airs[row + i + run.from]) return std::nullopt;
      sum += m_sums[row + i + run.to + 1] - m_sums[row + i + run.from];
    }
    return static_cast<double>(sum) / m_count;
  }

 private:
  struct Run {
    int j, k, from, to;
  };
  Index m_low{}, m_size{};
  std::vector<std::int64_t> m_sums;
  std::vector<int> m_airs;
  std::vector<Run> m_runs;
  double m_count = 1;
};

/// Of the steps with a mean, the one of the lowest that is joined to the first step through open
/// steps; of equally dark ones the first. The first step counts as open and must have a mean.
std::size_t darkestJoined(const std::vector<Index>& steps,
                          const std::vector<std::optional<double>>& means,
                          const std::vector<bool>& open) {
  const Index reaches = reachOf(steps);
  const int reach = std::max({reaches[0], reaches[1], reaches[2]});
  const int side = 2 * reach + 1;
  const auto cell = [&](const Index& step) {
    return ((step[2] + reach) * side + step[1] + reach) * side + step[0] + reach;
  };
  std::vector<int> slot(static_cast<std::size_t>(side) * side * side, -1);
  for (std::size_t i = 0; i < steps.size(); ++i) slot[cell(steps[i])] = static_cast<int>(i);
  std::vector<bool> reached(steps.size());
  std::vector<std::size_t> front{0};
  reached[0] = true;
  const std::vector<Index> neighbours = offsetsWithin(std::array{1.0, 1.0, 1.0}.data(), 1.8);
  std::size_t darkest = 0;
  while (!front.empty()) {
    const std::size_t at = front.back();
    front.pop_back();
    if (means[at] &&
        (*means[at] < *means[darkest] || (*means[at] == *means[darkest] && at < darkest))) {
      darkest = at;
    }
    for (const Index& next : neighbours) {
      const Index step = steps[at] + next;
      if (std::abs(step[0]) > reach || std::abs(step[1]) > reach || std::abs(step[2]) > reach) {
        continue;
      }
      const int i = slot[cell(step)];
      if (i < 0 || reached[i] || !open[i]) continue;
      reached[i] = true;
      front.push_back(static_cast<std::size_t>(i));
    }
  }
  return darkest;
}

}  // namespace

Interval canalGreyScale(const Interval& range, const Interval& jawRange) {
  if (!jawRange.isSet) return range;
  if (!range.isSet) return jawRange;
  return {std::min(range.start, jawRange.start), std::max(range.end, jawRange.end)};
}

Point3d darkestCoreNear(vtkImageData* image, const Point3d& point, const Interval& range,
                        const Interval& scale) {
  if (!hasShortVoxels(image) || !range.isSet) return point;
  const GreySampler grid(*image);
  const Index nearest = grid.nearestTo(point);
  // A point outside the image finds no canal, not the image's edge.
  if (!grid.contains(nearest)) return point;
  const double* spacing = image->GetSpacing();
  const double diagonal = std::hypot(spacing[0], spacing[1], spacing[2]);
  const std::vector<Index> core = offsetsWithin(spacing, std::max(kCanalCore, diagonal));
  const std::vector<Index> steps = offsetsWithin(spacing, std::max(kCanalReach, diagonal));
  const Interval greys = canalGreyScale(range, scale);
  const double widening = greys.length() / 50;
  // Air lies in the lowest fifth of that scale, a canal's nerve and vessels far above it. At a
  // foramen the canal opens into soft tissue as dark as itself, and the air of the mouth can lie a
  // millimetre beyond: no voxel whose core reaches into such air is the canal's middle.
  const double air = greys.start + greys.length() / 5;
  const CoreMeans cores(grid, nearest, reachOf(steps), core, air);
  std::vector<std::optional<double>> means;
  for (const Index& step : steps) means.push_back(cores.at(nearest + step));
  if (!means.front()) return point;
  // Only through the dark tissue that the point touches, the darkest voxel beside it: a darker
  // space beyond a wall brighter than that, another canal or a sinus, is not the canal that the
  // point lies in. And only to a voxel itself about as dark: where a canal is hardly wider than a
  // core, the core of its middle holds the bright wall all round, and the bone beside it is darker.
  double touched = grid.at(nearest);
  for (const Index& step : offsetsWithin(spacing, diagonal)) {
    if (grid.contains(nearest + step)) touched = std::min(touched, grid.at(nearest + step));
  }
  std::vector<bool> open(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!means[i]) continue;
    const double grey = grid.at(nearest + steps[i]);
    open[i] = grey <= touched + 3 * widening;
    if (i > 0 && grey > touched + widening / 2) means[i].reset();
  }
  return grid.positionOf(nearest + steps[darkestJoined(steps, means, open)]);
}

std::vector<Point3d> centreInCanal(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen) {
  if (!hasShortVoxels(image) || path.size() < 2 || !lumen.isSet) return path;
  const GreySampler grey(*image);
  const double* spacing = image->GetSpacing();
  const double step = std::min({spacing[0], spacing[1], spacing[2]}) / 5;
  std::vector<Point3d> centred = path;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Point3d> next(centred.size());
    for (std::size_t i = 0; i < centred.size(); ++i) {
      next[i] = middleOfSection(grey, lumen, centred[i], tangentAt(centred, i), step)
                    .value_or(centred[i]);
    }
    centred = std::move(next);
  }
  return centred;
}

int countOpenSections(vtkImageData* image, const std::vector<Point3d>& path,
                      const Interval& lumen) {
  return static_cast<int>(std::ranges::count(closedSections(image, path, lumen), false));
}

std::vector<bool> closedSections(vtkImageData* image, const std::vector<Point3d>& path,
                                 const Interval& lumen) {
  std::vector<bool> closed;
  for (const auto& radius : sectionRadii(image, path, lumen)) closed.push_back(radius.has_value());
  return closed;
}

std::vector<std::optional<double>> sectionRadii(vtkImageData* image,
                                                const std::vector<Point3d>& path,
                                                const Interval& lumen) {
  std::vector<std::optional<double>> radii(path.size());
  if (!hasShortVoxels(image) || path.size() < 2 || !lumen.isSet) return radii;
  const GreySampler grey(*image);
  const double* spacing = image->GetSpacing();
  const double step = std::min({spacing[0], spacing[1], spacing[2]}) / 5;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto section = sectionAt(grey, lumen, path[i], tangentAt(path, i), step);
    if (section && section->narrowest >= kLeastChordShare) radii[i] = section->radius;
  }
  return radii;
}
