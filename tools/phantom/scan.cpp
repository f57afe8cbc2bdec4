/*
 * Turns signed distances to the modelled jaws into the triangle mesh of a surface scan, and writes
 * such a mesh as binary STL. `makeScan` samples the distance on a grid, contours it where the
 * scanner has been, relaxes the surface against the distance itself and moves it from CT into scan
 * coordinates. Holes and islands are made before that move, the brick after it, so the brick
 * applies the pose itself. The upper jaw takes a shorter path of its own without these extras.
 * Depths on the grid are positive inside, the opposite sign to the distances.
 */
#include <vtkImageData.h>

#include <Eigen/Geometry>
#include <functional>
#include <numbers>

#include "tools/phantom/bite.h"
#include "tools/phantom/bytes.h"
#include "tools/phantom/contouring.h"
#include "tools/phantom/jaw.h"
#include "tools/sample_meshes/sample_brick.h"

namespace phantom {
namespace {

using Triangle = std::array<int, 3>;

constexpr int kMaxBlemishes = 12;

/// Triangles that the contour has with cells of 1 mm.
constexpr double kTrianglesPerUnitCell = 15'000;

/// Positive where the scanner has been.
double coverage(const Vec3& p) {
  // Both terms below are positive inside, so their smooth minimum keeps what lies above the lower
  // edge and short of the arch's end. The corner between them is rounded: a point 1 mm inside both
  // edges gets 1 - 4 / 4 = 0 and lies on the border.
  const double along = std::abs(toArch(p.x(), p.y()).along);
  const double lowerEdge = -19.5 + 3.5 * ramp(30, 56, along) + 0.5 * std::sin(along / 2.5);
  return smoothMin(p.z() - lowerEdge, 56.5 - along, 4);
}

// Sets up each column once and samples it upward. A worker writes only its own row `j`, so the
// threads need no lock. The height of the box goes by the dentition's address: a copy of
// `ownDentition()` would get the taller one.
vtkSmartPointer<vtkImageData> sampleDepth(double cell, const Dentition& dentition) {
  const Vec3 low(-42, -40, -22);
  // Some real crowns reach higher than the phantom's own.
  const double top = &dentition == &ownDentition() ? 3 : 6;
  auto image = makeField(low, Vec3(42, 20, top), cell);
  const Eigen::Map<const Eigen::Vector3i> size(image->GetDimensions());
  auto* depths = static_cast<float*>(image->GetScalarPointer());

  forEachIndex(size.y(), [&](std::size_t j) {
    for (int i = 0; i < size.x(); ++i) {
      const JawColumn column(low.x() + i * cell, low.y() + static_cast<double>(j) * cell,
                             dentition);
      double depth = 0;
      for (std::size_t k = 0, next = 0; k < static_cast<std::size_t>(size.z()); ++k) {
        // A depth is repeated over less than a third of its own size, 4 mm counting as the most.
        // With cells of 0.25 mm a depth of 4 gives round(5.33) - 1 = 4, so three voxels reuse it;
        // with cells of 1 mm every voxel is sampled.
        if (k == next) {
          depth = -column.sample(low.z() + static_cast<double>(k) * cell).scanSurface();
          // A corner on the surface itself would give triangles without area.
          depth = std::copysign(std::max(std::abs(depth), 0.02 * cell), depth);
          // Far from the surface only the sign matters.
          next += std::max(1L, std::lround(std::min(std::abs(depth), 4.0) / 3 / cell) - 1);
        }
        depths[(k * size.y() + j) * size.x() + i] = static_cast<float>(depth);
      }
    }
  });
  return image;
}

Surface contour(double cell, const Dentition& dentition) {
  return largestContourPiece(*sampleDepth(cell, dentition), coverage, cell);
}

/// The places of holes and islands, spread over the arch in an order that keeps few of them apart.
double blemishAlong(int index) { return -49.5 + 9 * ((5 * index + 2) % kMaxBlemishes); }

// Walks outward from inside the gums until the surface is crossed, then removes the triangles
// about that place. Their points stay in the list, so indices held by other triangles remain
// valid.
void punchHole(Surface& surface, int index, const Dentition& dentition) {
  Vec3 centre = fromArch({blemishAlong(index), 0}, -13.5);
  while (sampleJaw(centre, dentition).scanSurface() < 0)
    centre += 0.05 * archFrame(blemishAlong(index)).outward;
  const auto distance = [&](const Vec3& p) { return (p - centre).norm(); };
  // `distance` holds `centre` by reference, so from here on it measures from this vertex. With a
  // vertex as centre, even cells far wider than 0.8 mm lose the triangles around it.
  centre = *std::ranges::min_element(surface.points, {}, distance);
  std::erase_if(surface.triangles, [&](const Triangle& t) {
    return std::ranges::any_of(t, [&](int i) { return distance(surface.points[i]) < 0.8; });
  });
}

// A shallow cone 2 mm across, its rim 0.3 mm below the hub. The rim runs counter-clockwise seen
// from above, so the triangles face up; the modulo closes the fan.
void addIsland(Surface& surface, int index) {
  constexpr int kRim = 8;
  const int hub = static_cast<int>(surface.points.size());
  const Vec3 centre = fromArch({blemishAlong(index), 15}, -11);
  surface.points.push_back(centre);
  for (int i = 0; i < kRim; ++i) {
    const double angle = 2 * std::numbers::pi * i / kRim;
    surface.points.emplace_back(centre + Vec3(std::cos(angle), std::sin(angle), -0.3));
    surface.triangles.push_back({hub, hub + 1 + i, hub + 1 + (i + 1) % kRim});
  }
}

// The brick's top and sides as the scanner sees them, a second piece in the scan's coordinates.
void addBrick(Scan& scan, const Pose& placement) {
  // The lower ring of corners is stored first and the upper one after it, so `first + corners + k`
  // stands right above `first + k`. The triangles below rely on this.
  const auto& outline = sample_brick::kOutline;
  const int corners = static_cast<int>(outline.size());
  const int first = static_cast<int>(scan.vertices.size());
  for (const double z : {0.0, sample_brick::kHeight}) {
    for (const auto& [x, y] : outline) {
      const Point p = placement.apply(truth().brick.apply({x, y, z}));
      scan.vertices.push_back(
          {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    }
  }
  for (int k = 0; k < corners; ++k) {
    const int next = (k + 1) % corners;
    scan.triangles.push_back({first + k, first + next, first + corners + next});
    scan.triangles.push_back({first + k, first + corners + next, first + corners + k});
  }
  // A fan from the top's first corner, which suits a convex outline; n corners give n - 2
  // triangles.
  for (int k = 1; k + 1 < corners; ++k)
    scan.triangles.push_back({first + corners, first + corners + k, first + corners + k + 1});
}

/// Where the scanner has been in the upper jaw: the crowns and the gums up to 8 mm above the crest,
/// short of the palate's vault, and 4 mm short of the ends of the ridge behind the last molars.
double upperCoverage(const UpperJaw& jaw, const Vec3& p) {
  const UpperPlace place = jaw.place(p.x(), p.y());
  return smoothMin(place.crest + 8 - p.z(), -place.beyond - 4, 2);
}

// Must stay the same blend as in `sampleUpperDepth`, or relaxing would pull the mesh towards
// another surface than the one contoured.
double upperSurfaceDistance(const UpperJaw& jaw, const Vec3& p) {
  const UpperColumn::Sample sample = UpperColumn(jaw, p.x(), p.y()).sample(p.z());
  return smoothMin(sample.tooth, sample.gums, 0.15);
}

vtkSmartPointer<vtkImageData> sampleUpperDepth(double cell, const UpperJaw& jaw) {
  const Vec3 low(-50, -50, -8);
  auto image = makeField(low, Vec3(50, 24, 30), cell);
  const Eigen::Map<const Eigen::Vector3i> size(image->GetDimensions());
  auto* depths = static_cast<float*>(image->GetScalarPointer());
  forEachIndex(size.y(), [&](std::size_t j) {
    for (int i = 0; i < size.x(); ++i) {
      const UpperColumn column(jaw, low.x() + i * cell, low.y() + static_cast<double>(j) * cell);
      for (std::size_t k = 0; k < static_cast<std::size_t>(size.z()); ++k) {
        const UpperColumn::Sample sample = column.sample(low.z() + static_cast<double>(k) * cell);
        double depth = -smoothMin(sample.tooth, sample.gums, 0.15);
        depth = std::copysign(std::max(std::abs(depth), 0.02 * cell), depth);
        depths[(k * size.y() + j) * size.x() + i] = static_cast<float>(depth);
      }
    }
  });
  return image;
}

Surface upperSurface(double cell, const Bite& bite) {
  const UpperJaw& jaw = *biteDentition(true, bite).upper;
  Surface surface = largestContourPiece(
      *sampleUpperDepth(cell, jaw), [&jaw](const Vec3& p) { return upperCoverage(jaw, p); }, cell);
  const SurfaceDistance distance = [&jaw](const Vec3& p) { return upperSurfaceDistance(jaw, p); };
  for (int round = 0; round < 2; ++round) relax(surface, cell, distance);
  return surface;
}

}  // namespace

Scan makeScan(const ScanOptions& options) {
  // The number of triangles goes with 1 / cell², hence the root: 20,000 wanted gives sqrt(0.75),
  // about 0.87 mm. The floor of 1000 keeps zero or negative requests from breaking the division
  // and the cell below 3.9 mm.
  const double cell = std::sqrt(kTrianglesPerUnitCell / std::max(options.triangles, 1000));
  // `upper` wins over `bite`, and returning here skips holes, islands and brick.
  if (options.upper)
    return toScan(upperSurface(cell, options.rows()), options.scanToVolume.inverse());
  const Dentition& dentition = options.bite ? biteDentition(false, options.rows()) : ownDentition();
  Surface surface = contour(cell, dentition);
  const SurfaceDistance distance = [&dentition](const Vec3& p) {
    return sampleJaw(p, dentition).scanSurface();
  };
  for (int round = 0; round < 2; ++round) relax(surface, cell, distance);
  // Blemishes follow the relaxing, which is meant for points near the jaw's surface; islands float
  // beside it. Holes come first, so that their search for the nearest vertex meets only the jaw's
  // own.
  for (int i = 0; i < std::min(options.holes, kMaxBlemishes); ++i) punchHole(surface, i, dentition);
  for (int i = 0; i < std::min(options.islands, kMaxBlemishes); ++i) addIsland(surface, i);
  Scan scan = toScan(surface, options.scanToVolume.inverse());
  if (options.brick) addBrick(scan, options.scanToVolume.inverse());
  return scan;
}

double distanceToUpperScanSurface(const Point& point, const Bite& rows) {
  return upperSurfaceDistance(*biteDentition(true, rows).upper, toVec(point));
}

void writeStl(const Scan& scan, const std::filesystem::path& file) {
  // The header of a binary STL is 80 bytes and must not begin with "solid", which marks the text
  // form. With the count and 50 bytes a triangle, 20,000 triangles make 1,000,084 bytes.
  std::string bytes = "Synthetic lower jaw";
  bytes.resize(80, ' ');
  appendBytes(bytes, static_cast<std::uint32_t>(scan.triangles.size()));
  for (const Triangle& triangle : scan.triangles) {
    const auto corner = [&](int i) { return Eigen::Vector3f(scan.vertices[triangle[i]].data()); };
    // Follows the corners' order by the right-hand rule. A triangle without area keeps a zero
    // normal, since Eigen does not divide by a zero length.
    const Eigen::Vector3f normal =
        (corner(1) - corner(0)).cross(corner(2) - corner(0)).normalized();
    appendBytes(bytes, std::array{normal.x(), normal.y(), normal.z()});
    for (const int index : triangle) appendBytes(bytes, scan.vertices[index]);
    appendBytes(bytes, std::uint16_t{0});
  }
  writeFile(file, bytes);
}

}  // namespace phantom
