#include "tools/phantom/cast.h"

#include <vtkImageData.h>

#include <Eigen/Geometry>
#include <functional>
#include <memory>
#include <random>

#include "tools/phantom/bite.h"
#include "tools/phantom/contouring.h"
#include "tools/phantom/jaw.h"

namespace phantom {
namespace {

/// Signed distances along one vertical line of the cast's frame, negative inside; what does not
/// depend on the height is worked out once a line.
using Column = std::function<double(double z)>;
using ColumnOf = std::function<Column(double x, double y)>;

struct CastShape {
  ColumnOf column;
  Vec3 low, high;  ///< About the cast.
};

/// The base reaches this far beyond the arch where it is trimmed, as a plaster base's land does.
constexpr double kLand = 2.0;
constexpr int kMaxHoles = 12;
constexpr double kHoleRadius = 0.6;

/// The arch trimmed at `trim`, on a base that follows its section there grown by the land, down
/// to the flat bottom; `ends` is positive beyond where the cast is trimmed across the arch.
double onBase(double arch, double section, double z, double trim, double ends) {
  const double trimmed = std::max(arch, trim - z);
  const double base = std::max(section - kLand, z - (trim + 1.0));
  return std::max({smoothMin(trimmed, base, 1.0), kCastBottom - z, ends});
}

CastShape lowerCast() {
  constexpr double kTrim = -17.5;
  const auto column = [](double x, double y) -> Column {
    const auto jaw = std::make_shared<const JawColumn>(x, y);
    const double section = jaw->sample(kTrim + 0.5).scanSurface();
    const double ends = std::abs(jaw->place().along) - 52;
    return [jaw, section, ends](double z) {
      return onBase(jaw->sample(z).scanSurface(), section, z, kTrim, ends);
    };
  };
  return {column, {-50, -48, kCastBottom - 1}, {50, 28, 7}};
}

/// The upper jaw turned over about its left-right axis, so that its teeth point up.
CastShape upperCast() {
  const UpperJaw& jaw = *biteDentition(true).upper;
  double crest = kFar;
  for (const ToothBody* tooth : jaw.teeth()) {
    const Point neck = tooth->landmarks().neck;
    crest = std::min(crest, jaw.place(neck[0], neck[1]).crest);
  }
  const double trim = -(crest + 7);
  const auto column = [&jaw, trim](double x, double y) -> Column {
    const auto upper = std::make_shared<const UpperColumn>(jaw, x, -y);
    const auto at = [upper](double z) {
      const UpperColumn::Sample sample = upper->sample(-z);
      return smoothMin(sample.tooth, sample.gums, 0.15);
    };
    const double section = at(trim + 0.5);
    const double ends = jaw.place(x, -y).beyond + 3;
    return [at, section, trim, ends](double z) { return onBase(at(z), section, z, trim, ends); };
  };
  return {column, {-54, -28, kCastBottom - 1}, {54, 54, 10}};
}

/// The neck's height of the crowns along the arch, between them by straight lines.
struct NeckLine {
  std::vector<std::pair<double, double>> knots;  ///< (along, height), by along.
  double at(double along) const {
    if (along <= knots.front().first) return knots.front().second;
    for (std::size_t i = 1; i < knots.size(); ++i) {
      const auto& [a, b] = std::pair(knots[i - 1], knots[i]);
      if (along <= b.first) return mix(a.second, b.second, (along - a.first) / (b.first - a.first));
    }
    return knots.back().second;
  }
};

/// The lower crowns joined on a plinth that reaches 1 mm above their necks, as a model of crowns
/// set in plaster.
CastShape crownsCast() {
  std::vector<const CrownTooth*> crowns;
  NeckLine necks;
  double reach = 0;
  for (const auto& crown : placedCrowns()) {
    if (crown->fdi() / 10 < 3) continue;
    crowns.push_back(crown.get());
    const Point neck = crown->landmarks().neck;
    necks.knots.emplace_back(toArch(neck[0], neck[1]).along, neck[2] + 1.0);
    reach = std::max(reach, std::abs(necks.knots.back().first) + 6);
  }
  std::ranges::sort(necks.knots);
  const auto column = [crowns, necks, reach](double x, double y) -> Column {
    std::vector<const CrownTooth*> near;
    for (const CrownTooth* crown : crowns) {
      if (crown->reaches(x, y)) near.push_back(crown);
    }
    const ArchPlace place = toArch(x, y);
    const double across = std::abs(place.outward) - 6.5;
    const double top = necks.at(place.along);
    const double ends = std::abs(place.along) - reach;
    return [near = std::move(near), x, y, across, top, ends](double z) {
      double joined = kFar;
      for (const CrownTooth* crown : near)
        joined = std::min(joined, crown->crownDistance({x, y, z}));
      const double plinth = std::max(across, z - top);
      return std::max({smoothMin(joined, plinth, 0.8), kCastBottom - z, ends});
    };
  };
  return {column, {-50, -48, kCastBottom - 1}, {50, 28, 9}};
}

CastShape shapeOf(CastKind kind) {
  switch (kind) {
    case CastKind::upper:
      return upperCast();
    case CastKind::crowns:
      return crownsCast();
    case CastKind::lower:
      break;
  }
  return lowerCast();
}

vtkSmartPointer<vtkImageData> sampleCast(const CastShape& shape, double cell) {
  auto image = makeField(shape.low, shape.high, cell);
  const Eigen::Map<const Eigen::Vector3i> size(image->GetDimensions());
  auto* depths = static_cast<float*>(image->GetScalarPointer());
  forEachIndex(size.y(), [&](int j) {
    for (int i = 0; i < size.x(); ++i) {
      const Column column = shape.column(shape.low.x() + i * cell, shape.low.y() + j * cell);
      double depth = 0;
      for (std::size_t k = 0, next = 0; k < static_cast<std::size_t>(size.z()); ++k) {
        if (k == next) {
          depth = -column(shape.low.z() + static_cast<double>(k) * cell);
          // A corner on the surface itself would give triangles without area.
          depth = std::copysign(std::max(std::abs(depth), 0.02 * cell), depth);
          // Far from the surface only the sign matters.
          next += std::max(1L, std::lround(std::min(std::abs(depth), 4.0) / 3 / cell) - 1);
        }
        depths[(k * size.y() + static_cast<std::size_t>(j)) * size.x() + i] =
            static_cast<float>(depth);
      }
    }
  });
  return image;
}

Surface contour(const CastShape& shape, double cell) {
  return largestContourPiece(
      *sampleCast(shape, cell), [](const Vec3&) { return 1.0; }, cell);
}

/// The cast stood on its bottom in the scanner, which saw none of it; the rim is cut where the
/// bottom lies.
void openBottom(Surface& surface, double cell) {
  const auto low = [&](int i) { return surface.points[i].z() < kCastBottom + 0.5 * cell; };
  std::erase_if(surface.triangles, [&](const std::array<int, 3>& t) {
    const Vec3 &a = surface.points[t[0]], &b = surface.points[t[1]], &c = surface.points[t[2]];
    return (b - a).cross(c - a).normalized().z() < -0.5 && std::ranges::all_of(t, low);
  });
  // An edge of one triangle runs round the rim: the sum over its triangles of the differences
  // of its ends is not zero.
  std::vector<long> openness(surface.points.size());
  for (const auto& t : surface.triangles) {
    for (int i = 0; i < 3; ++i) openness[t[i]] += t[(i + 1) % 3] - t[(i + 2) % 3];
  }
  for (int i = 0; i < std::ssize(surface.points); ++i) {
    if (openness[i] != 0 && low(i)) surface.points[i].z() = kCastBottom;
  }
}

/// Spots the scanner missed, on the arch above its base, at least 5 mm apart.
void punchHoles(Surface& surface, int holes, unsigned seed) {
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(surface.points.size()); ++i) {
    if (surface.points[i].z() > kCastBottom + 20) candidates.push_back(i);
  }
  if (candidates.empty()) return;
  std::mt19937 random(seed);
  std::vector<Vec3> centres;
  for (int attempt = 0; attempt < 100 * kMaxHoles && std::ssize(centres) < holes; ++attempt) {
    const Vec3 centre = surface.points[candidates[random() % candidates.size()]];
    if (std::ranges::all_of(centres, [&](const Vec3& c) { return (c - centre).norm() > 5; }))
      centres.push_back(centre);
  }
  std::erase_if(surface.triangles, [&](const std::array<int, 3>& t) {
    return std::ranges::any_of(t, [&](int i) {
      return std::ranges::any_of(
          centres, [&](const Vec3& c) { return (surface.points[i] - c).norm() < kHoleRadius; });
    });
  });
}

}  // namespace

std::optional<CastKind> castKindNamed(std::string_view name) {
  if (name == "lower") return CastKind::lower;
  if (name == "upper") return CastKind::upper;
  if (name == "crowns") return CastKind::crowns;
  return std::nullopt;
}

Pose scannerPlacement(CastKind kind) {
  switch (kind) {
    case CastKind::upper:
      return Pose::fromAxisAngle({-0.6, 0.5, 0.62}, 71, {-121, 137, 88});
    case CastKind::crowns:
      return Pose::fromAxisAngle({0.2, 0.9, -0.4}, 203, {96, 118, -140});
    case CastKind::lower:
      break;
  }
  return Pose::fromAxisAngle({0.42, -0.35, 0.84}, 128, {148, -96, 102});
}

Scan makeCast(const CastOptions& options) {
  const CastShape shape = shapeOf(options.kind);
  // Triangles go with the inverse square of the cell; a coarse contour tells how many.
  constexpr double kCoarse = 1.0;
  const double coarse = static_cast<double>(contour(shape, kCoarse).triangles.size());
  const double cell = kCoarse * std::sqrt(coarse / std::max(options.triangles, 1000));
  Surface surface = contour(shape, cell);
  const SurfaceDistance distance = [&shape](const Vec3& p) {
    return shape.column(p.x(), p.y())(p.z());
  };
  for (int round = 0; round < 2; ++round) relax(surface, cell, distance);
  openBottom(surface, cell);
  punchHoles(surface, std::clamp(options.holes, 0, kMaxHoles),
             17 + static_cast<unsigned>(options.kind));
  return toScan(surface, scannerPlacement(options.kind));
}

}  // namespace phantom
