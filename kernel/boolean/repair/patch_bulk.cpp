#include "kernel/boolean/repair/patch_bulk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

namespace {

// A relax may take this share of a part's volume: uncrumpling a fold takes the volume of its bulge,
// a few hundredths of a small part; flattening a part takes nearly all of it.
constexpr double kVolumeShare = 0.25;
// A wall may lose this share of what it keeps, for the facets behind a vertex turn as it moves.
constexpr double kThicknessShare = 0.2;
// A patch closed anew may take this much volume for each square millimetre of its area.
constexpr double kFoldDepth = 0.2 * PatchBulk::kThinnestWall;
// Walls are measured this far: beyond, a wall is thick enough.
constexpr double kReach = 2 * PatchBulk::kThinnestWall;

// How far along the ray the triangle lies, if it meets it.
std::optional<double> rayHit(const Point3d& from, const Vec3d& along, const Point3d& a,
                             const Point3d& b, const Point3d& c) {
  const Vec3d ab = b - a, ac = c - a;
  const Vec3d p = cross(along, ac);
  const double det = dot(ab, p);
  if (std::abs(det) < 1e-18) return std::nullopt;
  const Vec3d s = from - a;
  const double u = dot(s, p) / det;
  if (u < 0 || u > 1) return std::nullopt;
  const Vec3d q = cross(s, ab);
  const double v = dot(along, q) / det;
  if (v < 0 || u + v > 1) return std::nullopt;
  const double t = dot(ac, q) / det;
  if (t <= 0) return std::nullopt;
  return t;
}

}  // namespace

PatchBulk::PatchBulk(const CFlatMesh& mesh, std::span<const int> patch, std::span<const int> moving)
    : m_moving(moving.begin(), moving.end()) {
  Box3f around;
  for (const int polygon : patch) {
    for (const int corner : mesh.getPolygonVertices(polygon))
      around.include(mesh.getVertex(corner));
  }
  m_origin = Point3d(around.centre());
  std::vector<char> inPatch(mesh.getNumberOfPolygons(), 0);
  for (const int polygon : patch) inPatch[polygon] = 1;
  for (std::vector<int>& part : Mesh::partsBySharedSides(mesh)) {
    if (std::ranges::any_of(part, [&](int polygon) { return inPatch[polygon] != 0; })) {
      m_parts.push_back(std::move(part));
    }
  }
  m_volume = volumes(mesh);
  // The moving vertices stay among their neighbours, within the patch's box: walls behind them
  // lie within reach of it, or in the patch.
  around.widen(static_cast<float>(kReach));
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    Box3f box;
    for (const int corner : mesh.getPolygonVertices(polygon)) box.include(mesh.getVertex(corner));
    if (inPatch[polygon] || around.intersects(box)) m_nearby.push_back(polygon);
  }
  // Inwards is against the facets' normals for a part that encloses a positive volume.
  std::vector<int> partOf(mesh.getNumberOfPolygons(), -1);
  for (std::size_t k = 0; k < m_parts.size(); ++k) {
    for (const int polygon : m_parts[k]) partOf[polygon] = static_cast<int>(k);
  }
  for (const int vertex : m_moving) {
    Vec3d normal;
    int part = -1;
    for (const int polygon : mesh.getVertexNeighbours(vertex)) {
      Vec3f facet;
      const double area = mesh.getPolygonNormalAndArea(polygon, facet);
      normal += area * Vec3d(facet);
      part = std::max(part, partOf[polygon]);
    }
    const double sign = part >= 0 && m_volume[part] < 0 ? 1 : -1;
    m_inwards.push_back(normal.length() > 0 ? sign * normal.normalized() : Vec3d());
  }
  m_thickness = thicknesses(mesh);
}

double volumeAbout(const CFlatMesh& mesh, std::span<const int> polygons, const Point3d& origin) {
  double sum = 0;
  for (const int polygon : polygons) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      sum += dot(Point3d(a) - origin, cross(Point3d(b) - origin, Point3d(c) - origin));
    });
  }
  return sum / 6;
}

bool closingTakesBulk(const CFlatMesh& before, const CFlatMesh& after, std::span<const int> patch) {
  Box3f box;
  double area = 0;
  for (const int polygon : patch) {
    area += before.getPolygonArea(polygon);
    for (const int corner : before.getPolygonVertices(polygon))
      box.include(before.getVertex(corner));
  }
  const Point3d origin(box.centre());
  const auto all = [](const CFlatMesh& mesh) {
    std::vector<int> polygons(mesh.getNumberOfPolygons());
    std::iota(polygons.begin(), polygons.end(), 0);
    return polygons;
  };
  return volumeAbout(before, all(before), origin) - volumeAbout(after, all(after), origin) >
         kFoldDepth * area;
}

std::vector<double> PatchBulk::volumes(const CFlatMesh& mesh) const {
  std::vector<double> result;
  for (const std::vector<int>& part : m_parts) result.push_back(volumeAbout(mesh, part, m_origin));
  return result;
}

std::vector<double> PatchBulk::thicknesses(const CFlatMesh& mesh) const {
  // The nearby triangles in cells, so that each vertex looks for a wall behind it among those
  // about its ray only.
  struct Triangle {
    int polygon;
    Point3d a, b, c;
  };
  std::vector<Triangle> triangles;
  Box3d all;
  for (const int polygon : m_nearby) {
    mesh.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      triangles.push_back({polygon, Point3d(a), Point3d(b), Point3d(c)});
      for (const Point3d& p : {triangles.back().a, triangles.back().b, triangles.back().c})
        all.include(p);
    });
  }
  std::vector<double> result;
  if (triangles.empty()) {
    for (const Vec3d& inwards : m_inwards) result.push_back(inwards.length() == 0 ? 0 : kReach);
    return result;
  }
  // About as many cells as triangles, none wider than the reach: the mending may have made the
  // facets of a few millimetres fine.
  const Vec3d extent = all.max - all.min;
  const double volume = (extent[0] + kReach) * (extent[1] + kReach) * (extent[2] + kReach);
  const double size =
      std::clamp(std::cbrt(volume / static_cast<double>(triangles.size())), kReach / 16, kReach);
  std::array<int, 3> cells;
  for (int axis = 0; axis < 3; ++axis) cells[axis] = static_cast<int>(extent[axis] / size) + 1;
  const auto cellOf = [&](const Point3d& p, int axis) {
    return std::clamp(static_cast<int>((p[axis] - all.min[axis]) / size), 0, cells[axis] - 1);
  };
  const auto forCellsOf = [&](const Box3d& box, const auto& visit) {
    for (int z = cellOf(box.min, 2); z <= cellOf(box.max, 2); ++z) {
      for (int y = cellOf(box.min, 1); y <= cellOf(box.max, 1); ++y) {
        for (int x = cellOf(box.min, 0); x <= cellOf(box.max, 0); ++x)
          visit((static_cast<std::size_t>(z) * cells[1] + y) * cells[0] + x);
      }
    }
  };
  // Each cell's triangles, one after another: counted, then placed.
  std::vector<int> first(static_cast<std::size_t>(cells[0]) * cells[1] * cells[2] + 1, 0);
  std::vector<Box3d> boxes(triangles.size());
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    for (const Point3d& p : {triangles[k].a, triangles[k].b, triangles[k].c}) boxes[k].include(p);
    forCellsOf(boxes[k], [&](std::size_t cell) { ++first[cell + 1]; });
  }
  for (std::size_t cell = 1; cell < first.size(); ++cell) first[cell] += first[cell - 1];
  std::vector<int> inCells(first.back());
  std::vector<int> filled(first.begin(), first.end() - 1);
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    forCellsOf(boxes[k], [&](std::size_t cell) { inCells[filled[cell]++] = static_cast<int>(k); });
  }
  std::vector<int> seen(triangles.size(), -1);
  for (std::size_t k = 0; k < m_moving.size(); ++k) {
    const int vertex = m_moving[k];
    double nearest = kReach;
    if (m_inwards[k].length() == 0) nearest = 0;
    const Point3d from(mesh.getVertex(vertex));
    // Along the ray in pieces of a cell's size, so that it looks into the cells about it only,
    // and no farther than the nearest wall that it met.
    const int pieces = static_cast<int>(std::ceil(kReach / size));
    for (int piece = 0; piece < pieces && piece * kReach / pieces < nearest; ++piece) {
      Box3d ray(from + (piece * kReach / pieces) * m_inwards[k],
                from + ((piece + 1) * kReach / pieces) * m_inwards[k]);
      ray.widen(1e-9);
      forCellsOf(ray, [&](std::size_t cell) {
        for (int place = first[cell]; place < first[cell + 1]; ++place) {
          const int index = inCells[place];
          if (std::exchange(seen[index], static_cast<int>(k)) == static_cast<int>(k)) continue;
          const Triangle& t = triangles[index];
          const auto corners = mesh.getPolygonVertices(t.polygon);
          if (std::ranges::find(corners, vertex) != corners.end()) continue;
          if (const auto hit = rayHit(from, m_inwards[k], t.a, t.b, t.c))
            nearest = std::min(nearest, *hit);
        }
      });
    }
    result.push_back(nearest);
  }
  return result;
}

bool PatchBulk::keptIn(const CFlatMesh& mesh) const {
  const std::vector<double> volume = volumes(mesh);
  for (std::size_t k = 0; k < volume.size(); ++k) {
    if (volume[k] < m_volume[k] - kVolumeShare * std::abs(m_volume[k])) return false;
  }
  const std::vector<double> thickness = thicknesses(mesh);
  for (std::size_t k = 0; k < thickness.size(); ++k) {
    const double kept = std::min(m_thickness[k], kThinnestWall);
    if (thickness[k] < (1 - kThicknessShare) * kept) return false;
  }
  return true;
}
