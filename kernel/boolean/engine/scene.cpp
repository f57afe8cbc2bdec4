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
  std::mt19937_64 dice(2 * attempt + which);
  auto rim = added.widening.begin();
  for (int point = 0; point < std::ssize(added.mesh.points); ++point) {
    Point3d moved = Point3d(added.mesh.points[point]) + shift + growth * Vec3d(added.growth[point]);
    if (rim != added.widening.end() && rim->first == point) {
      moved += 8 * m_clearance * Vec3d((rim++)->second);
    }
    GridPoint place;
    std::uint64_t bits = dice();
    for (int axis = 0; axis < 3; ++axis, bits /= 2 * kJitter) {
      place[axis] = static_cast<std::int64_t>(moved[axis] * m_scale) +
                    static_cast<int>(bits % (2 * kJitter)) - kJitter;
    }
    m_places.push_back(place);
    m_bounds[which].include(Point3d(place.data()));
  }
  m_mesh.points.insert(m_mesh.points.end(), added.mesh.points.begin(), added.mesh.points.end());
  for (const auto& [p, q, r] : added.mesh.triangles) {
    m_mesh.triangles.push_back({p + firstPoint, q + firstPoint, r + firstPoint});
  }
  m_firstPoint[which + 1] = static_cast<int>(m_mesh.points.size());
  m_firstFace[which + 1] = static_cast<int>(m_mesh.triangles.size());
}

// Rounding to float keeps the order of coordinates, so boxes that meet still do.
std::vector<AABB_Tri> Scene::faceBoxes(int which) const {
  std::vector<AABB_Tri> boxes(m_firstFace[which + 1] - m_firstFace[which]);
  const auto measure = [&](int index) {
    boxes[index].face = m_firstFace[which] + index;
    const auto [p, q, r] = cornersOf(boxes[index].face);
    boxes[index].setFromTriangle(Point3f(p.data()), Point3f(q.data()), Point3f(r.data()));
  };
  parallelFor(static_cast<int>(boxes.size()), measure, 32768);
  return boxes;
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
