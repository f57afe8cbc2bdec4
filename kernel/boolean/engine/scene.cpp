#include "kernel/boolean/engine/scene.h"

#include <numbers>
#include <random>

namespace csg {
namespace {

constexpr std::array<Vec3d, Scene::kAttempts> kShifts{{{0, 0, 0},
                                                       {0, 0, 0},
                                                       {7e-6, -3e-6, 5e-6},
                                                       {-1e-5, 3e-5, 2e-5},
                                                       {5e-5, 4e-5, -7e-5},
                                                       {-9e-5, -1.3e-4, 6e-5}}};

// In grid steps; a float's resolution is at least 2^15 of them.
constexpr int kJitter = 1 << 11;

}  // namespace

Scene::Scene(const Operand& a, const Operand& b, bool growB, int attempt) : m_operands{&a, &b} {
  const double range = std::max(coordinateRange(a.mesh), coordinateRange(b.mesh));
  m_scale = gridScale(range);
  // The clearance covers the shift, or flush faces would part and leave a skin.
  m_clearance = 2 * floatResolution(range) + 1.25 * kShifts[attempt].length();
  m_mesh.points.reserve(a.mesh.points.size() + b.mesh.points.size());
  m_mesh.triangles.reserve(a.mesh.triangles.size() + b.mesh.triangles.size());
  m_places.reserve(m_mesh.points.capacity());
  // A grows a little too, so that parts of it that touch each other overlap.
  addOperand(kA, m_clearance / 8, {}, attempt);
  addOperand(kB, (growB ? 1.5 : -1.5) * m_clearance, kShifts[attempt], attempt);
}

void Scene::addOperand(int which, double growth, const Vec3d& shift, int attempt) {
  const Operand& added = operand(which);
  const int firstPoint = m_firstPoint[which];
  m_mesh.points.insert(m_mesh.points.end(), added.mesh.points.begin(), added.mesh.points.end());
  for (const auto& [p, q, r] : added.mesh.triangles) {
    m_mesh.triangles.push_back({p + firstPoint, q + firstPoint, r + firstPoint});
  }
  m_firstPoint[which + 1] = static_cast<int>(m_mesh.points.size());
  m_firstFace[which + 1] = static_cast<int>(m_mesh.triangles.size());

  std::mt19937_64 dice(2 * attempt + which);
  auto rim = added.widening.begin();
  Box3d bounds;
  for (int point = 0; point < std::ssize(added.mesh.points); ++point) {
    Point3d moved = Point3d(added.mesh.points[point]) + shift + growth * Vec3d(added.growth[point]);
    if (rim != added.widening.end() && rim->first == point) {
      moved += 8 * m_clearance * Vec3d((rim++)->second);
    }
    const std::uint64_t bits = dice();
    const auto onGrid = [&](int axis) {
      const int jitter = static_cast<int>((bits >> 16 * axis) % (2 * kJitter)) - kJitter;
      return static_cast<std::int64_t>(moved[axis] * m_scale) + jitter;
    };
    const GridPoint place{onGrid(0), onGrid(1), onGrid(2)};
    m_places.push_back(place);
    bounds.include(Point3d(place[0], place[1], place[2]));
  }
  m_bounds[which] = bounds;
}

// Rounding to float keeps the order of coordinates, so boxes that meet still do.
std::vector<AABB_Tri> Scene::faceBoxes(int which, int near) const {
  constexpr int kGrain = 16384;
  const Box3f reach(Point3f(m_bounds[near].min), Point3f(m_bounds[near].max));
  const int count = m_firstFace[which + 1] - m_firstFace[which];
  std::vector<std::vector<AABB_Tri>> blocks(count / kGrain + 1);
  const auto measure = [&](int index) {
    AABB_Tri triangle{{}, m_firstFace[which] + index};
    const auto [p, q, r] = cornersOf(triangle.face);
    triangle.setFromTriangle(Point3f(p.data()), Point3f(q.data()), Point3f(r.data()));
    if (triangle.box.intersects(reach)) blocks[index / kGrain].push_back(triangle);
  };
  parallelFor(count, measure, kGrain);
  return concatenate(blocks);
}

// Counts the faces on a ray along an axis. That is the winding number of the mesh closed by a
// curtain from its rim the other way, which the ray cannot meet; the curtain's share is then taken
// off. The point lies on its face only up to rounding, so the ray must leave that one steeply.
double Scene::windingNumber(int which, const GridPoint& point, int face) const {
  if (which != operandOf(face) && !m_bounds[which].contains(Point3d(point.data()))) return 0;
  const int axis = steepestAxis(cornersOf(face));
  const PlanePoint ray = seenAlong(axis, point);
  int passes = 0;
  for (int other = m_firstFace[which]; other < m_firstFace[which + 1]; ++other) {
    const auto [p, q, r] = cornersOf(other);
    const PlanePoint a = seenAlong(axis, p), b = seenAlong(axis, q), c = seenAlong(axis, r);
    if (other == face) {
      passes += std::min(orient2d(a, b, c), 0);
    } else if ((a.x < ray.x) != (b.x < ray.x) || (a.x < ray.x) != (c.x < ray.x)) {
      const int facing = orient2d(a, b, c);
      const bool met = orient2d(a, b, ray) == facing && orient2d(b, c, ray) == facing &&
                       orient2d(c, a, ray) == facing && orient3d(p, q, r, point) == -facing;
      if (met) passes += facing;
    }
  }
  return passes + rimWinding(which, point, axis);
}

double Scene::rimWinding(int which, const GridPoint& point, int axis) const {
  const auto towards = [&](int rimPoint) {
    return (Point3d(m_places[m_firstPoint[which] + rimPoint].data()) - Point3d(point.data()))
        .normalized();
  };
  Vec3d back;
  back[axis] = -1;
  double solidAngle = 0;
  for (const auto& [from, to] : operand(which).edges.rim) {
    const Vec3d a = towards(from), b = towards(to);
    solidAngle += 2 * std::atan2(dot(cross(a, b), back), 1 + dot(a, b) + dot(a + b, back));
  }
  return solidAngle / (4 * std::numbers::pi);
}

}  // namespace csg
