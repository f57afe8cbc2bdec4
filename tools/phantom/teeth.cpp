/*
 * Models each tooth as a signed distance, negative inside, built from a table of seven kinds.
 * `ToothShape` picks the kind by the last digit of the FDI number, places it on the arch and leans
 * it, then answers queries by taking points into the tooth's own frame: x distal, y outward, z up,
 * with the neck at z = -crown. The crown and the roots are separate solids that overlap below the
 * neck and are blended; the pulp follows the same root lines, so it stays in step with them.
 */
#include "tools/phantom/teeth.h"

#include <Eigen/Geometry>
#include <numbers>

#include "tools/phantom/arch.h"

namespace phantom {

// Lengths are in millimetres in the tooth's own frame. The table in `kinds` fills these fields by
// position, so their order must match its columns.
struct ToothKind {
  struct Cusp {
    double distal, outward, z;
  };
  double width, depth;  ///< Of the crown, along the arch and across it.
  double crown, root;   ///< Lengths.
  double edge;          ///< Share of the depth that is left at the top.
  double squareness;    ///< 0 for an oval outline.
  double tilt;          ///< Degrees by which the crown leans outward.
  int roots;
  std::vector<Cusp> cusps;  ///< None for a cutting edge. The first is the highest.
};

namespace {

using Cusps = std::vector<ToothKind::Cusp>;

/// From the first incisor to the second molar.
const std::array<ToothKind, 7>& kinds() {
  // Static, because each `ToothShape` keeps a pointer into the table and walks it from the start
  // up to its own kind.
  static const Cusps canine{{-0.3, 0.2, 1.1}};
  static const Cusps firstPremolar{{0, 1.1, 0.6}, {0, -2.1, -1.0}};
  static const Cusps secondPremolar{{0, 1.7, 0.4}, {-1.2, -2.1, -0.3}, {1.5, -2.0, -0.6}};
  static const Cusps firstMolar{
      {-2.9, 2.5, 0.4}, {0.9, 2.8, 0.3}, {3.8, 1.3, -0.1}, {-2.7, -2.8, 0.3}, {2.2, -2.8, 0.2}};
  static const Cusps secondMolar{
      {-2.4, 2.5, 0.5}, {2.4, 2.5, 0.4}, {-2.4, -2.7, 0.4}, {2.4, -2.7, 0.3}};
  static const std::array<ToothKind, 7> all{{
      {5.3, 5.8, 8.6, 12.5, 0.26, 0.55, 12, 1, {}},
      {5.9, 6.2, 8.8, 13.5, 0.26, 0.55, 10, 1, {}},
      {6.9, 7.5, 9.2, 15.5, 0.42, 0.15, 5, 1, canine},
      {7.0, 7.7, 8.2, 13.5, 0.72, 0.2, -2, 1, firstPremolar},
      {7.1, 8.3, 7.8, 13.5, 0.78, 0.35, -6, 1, secondPremolar},
      {11.2, 10.5, 7.5, 13.0, 0.80, 0.6, -9, 2, firstMolar},
      {10.6, 10.1, 7.2, 12.5, 0.80, 0.65, -12, 2, secondMolar},
  }};
  return all;
}

/// Neighbours overlap by this much, so that they meet in an area and not in a point.
constexpr double kContact = 0.12;
// Shares of the crown's width and depth that are left at the neck. Crown and roots both use them,
// which keeps the two flush.
constexpr double kNeckWidth = 0.72;
constexpr double kNeckDepth = 0.86;

// The height of the crown's top over a place. Each cusp is a cone with a rounded tip: at its
// centre `reach` is 0.7, giving exactly `cusp.z`, and 3 mm away the surface has dropped by 0.68 *
// (3.08 - 0.7), about 1.6 mm.
double bitingSurface(const ToothKind& kind, double distal, double outward) {
  if (kind.cusps.empty()) return 0.2 - 0.02 * distal * distal;
  constexpr double kSlope = 0.68;
  constexpr double kTipRadius = 0.7;
  double height = -kFar;
  for (const auto& cusp : kind.cusps) {
    const double reach = Vec3(distal - cusp.distal, outward - cusp.outward, kTipRadius).norm();
    height = smoothMax(height, cusp.z - kSlope * (reach - kTipRadius), 0.25);
  }
  if (kind.cusps.size() == 1) return height;
  // A floor under the grooves between cusps, at -2.6 in the middle and rising to -1.1 towards both
  // neighbours, so that the grooves do not run out through the sides.
  const double marginalRidges = -2.6 + 1.5 * ramp(0.15, 0.42, std::abs(distal) / kind.width);
  return smoothMax(height, marginalRidges, 0.4);
}

// Intersects a side wall, the biting surface and a rounded bottom. `rise` is 0 at the neck and 1
// at z = 0, and the outline's radii vary with it.
double crownDistance(const ToothKind& kind, const Vec3& local) {
  const double rise = 1 + local.z() / kind.crown;
  const std::array<std::array<double, 2>, 4> widths{
      {{-0.2, kNeckWidth - 0.04}, {0.1, kNeckWidth + 0.05}, {0.7, 1}, {1.2, 0.9}}};
  const std::array<std::array<double, 2>, 5> depths{{{-0.2, kNeckDepth - 0.04},
                                                     {0.27, 1},
                                                     {0.62, mix(kind.edge, 1, 0.6)},
                                                     {1.0, kind.edge},
                                                     {1.3, 0.8 * kind.edge}}};
  const Vec2 radii((kind.width / 2 + kContact) * profile(widths, rise),
                   kind.depth / 2 * profile(depths, rise));
  const Vec2 unit = local.head<2>().cwiseQuotient(radii);
  const double oval = unit.norm();
  // Blends the oval's norm with a fourth-power norm, which bulges towards the corners: at unit (1,
  // 1) they give 1.41 and 1.19, so a square tooth reaches further there.
  const double scaled = mix(oval, std::sqrt(unit.cwiseAbs2().norm()), kind.squareness);
  // Turns the unitless excess into millimetres; on an axis of the oval it is just that half-width.
  // At the centre it would be 0 / 0, hence the smaller radius.
  const double radius = oval > 1e-9 ? oval / unit.cwiseQuotient(radii).norm() : radii.minCoeff();
  const double wall = (scaled - 1) * radius;
  // A height above a slope exceeds the distance to it. For the cusps' slope of 0.68 the factor
  // would be 0.83.
  const double top = 0.85 * (local.z() - bitingSurface(kind, local.x(), local.y()));
  return smoothMax(smoothMax(wall, top, 0.9), -local.z() - kind.crown - 2.6, 3);
}

/// Calls `visit(start, tip, radius)` for each root. Roots bend a little to the distal side.
template <class Visit>
void forEachRoot(const ToothKind& kind, const Visit& visit) {
  // The roots share the neck's width side by side. A first molar has radius 11.2 * 0.72 / 4 = 2.0,
  // roots starting at -2.0 and 2.0, and tips at -2.2 and 3.6.
  const double radius = kind.width * kNeckWidth / 2 / kind.roots;
  for (int i = 0; i < kind.roots; ++i) {
    const double offset = (2 * i + 1 - kind.roots) * radius;
    visit(Vec3(offset, 0, -kind.crown - 0.5),
          Vec3(1.45 * offset + 0.7, 0, 0.8 - kind.crown - kind.root), radius);
  }
}

// Squeezes y so that a root as deep as the neck becomes a round rod, measures there, then undoes
// the squeeze roughly. The radius at the tip is 0.8, which puts the root's end at -crown - root.
double rootDistance(const ToothKind& kind, const Vec3& local) {
  double distance = kFar;
  forEachRoot(kind, [&](const Vec3& start, const Vec3& tip, double radius) {
    const double flattening = radius / (kind.depth * kNeckDepth / 2);
    const Vec3 round(local.x(), local.y() * flattening, local.z());
    const double roundDistance = taperedRod(round, start, tip, 0.96 * radius, 0.8);
    // Flattening has shrunk the distances towards cheek and tongue.
    const Vec3 away(local.x() - start.x(), round.y(), radius);
    // Lies between `flattening` and 1, depending on how far the point lies towards cheek or
    // tongue. The radius as third part of `away` keeps the length from being zero.
    const double shrinkage = away.cwiseProduct(Vec3(1, flattening, 1)).norm() / away.norm();
    distance = smoothMin(distance, roundDistance / shrinkage, 0.6);
  });
  return distance;
}

}  // namespace

// Half the tooth's own width plus all widths mesial of it gives its place: 32.2 + 5.6 = 37.8 for
// 36, and -37.8 for 46. A last digit of 0, 8 or 9 makes `at` throw.
ToothShape::ToothShape(int fdi) : m_fdi(fdi), m_kind(&kinds().at(fdi % 10 - 1)) {
  m_along = m_kind->width / 2;
  for (const ToothKind* mesial = kinds().data(); mesial != m_kind; ++mesial) {
    m_along += mesial->width;
  }
  if (fdi / 10 == 4) m_along = -m_along;

  const ArchFrame frame = archFrame(m_along);
  const double tilt = m_kind->tilt * std::numbers::pi / 180;
  m_origin = frame.point;
  m_axes.col(0) = frame.distal;
  // A positive tilt moves the top outward, a negative one towards the tongue.
  m_axes.col(1) = std::cos(tilt) * frame.outward - std::sin(tilt) * Vec3::UnitZ();
  m_axes.col(2) = std::sin(tilt) * frame.outward + std::cos(tilt) * Vec3::UnitZ();
}

double ToothShape::width() const { return m_kind->width; }

Tooth ToothShape::landmarks() const {
  Vec3 cusp(0, 0, 3);
  if (!m_kind->cusps.empty()) cusp.head<2>() << m_kind->cusps[0].distal, m_kind->cusps[0].outward;
  // Halves its step to find the crown's top over the first cusp, or over the middle of a cutting
  // edge. From 3 it can reach heights between -3 and 9.
  for (double step = 3; step > 1e-6; step /= 2) {
    cusp.z() += crownDistance(*m_kind, cusp) > 0 ? -step : step;
  }
  return {.fdi = m_fdi,
          .cusp = toPoint(toWorld(cusp)),
          .neck = toPoint(toWorld({0, 0, -m_kind->crown})),
          .apex = toPoint(toWorld({0, 0, -m_kind->crown - m_kind->root}))};
}

// A coarse test in plan, whatever the height: for a first molar within 5.25 + 9 = 14.25 mm of its
// origin.
bool ToothShape::reaches(double x, double y) const {
  return (Vec2(x, y) - m_origin.head<2>()).norm() < m_kind->depth / 2 + 9;
}

double ToothShape::distance(const Vec3& point) const {
  const Vec3 local = toLocal(point);
  // The deepest root, the canine's, ends at -24.7, so the jump to `kFar` happens well away from
  // the tooth.
  if (local.z() > 6 || local.z() < -32) return kFar;
  return smoothMin(crownDistance(*m_kind, local), rootDistance(*m_kind, local), 0.5);
}

double ToothShape::crownDistanceAt(const Vec3& point) const {
  return crownDistance(*m_kind, toLocal(point));
}

double ToothShape::heightAboveNeck(const Vec3& point) const {
  return toLocal(point).z() + m_kind->crown;
}

// An ellipsoid chamber centred 0.6 mm above the neck, joined to a thin canal in each root. The
// canals taper to 0.15 where the root still has 0.8, so they end inside it.
double ToothShape::pulpDistance(const Vec3& point) const {
  const Vec3 local = toLocal(point);
  const Vec3 chamber(0, 0, 0.6 - m_kind->crown);
  double distance = ellipsoid(local - chamber, {0.17 * m_kind->width, 0.17 * m_kind->depth, 2});
  forEachRoot(*m_kind, [&](const Vec3& start, const Vec3& tip, double) {
    distance = smoothMin(distance, taperedRod(local, start, tip, 0.55, 0.15), 0.8);
  });
  return distance;
}

// Nothing at the neck and below, 0.65 at 30% of the crown's height and the full 1.3 mm from 60%
// up.
double ToothShape::enamelThickness(const Vec3& point) const {
  return 1.3 * ramp(0, 0.6, 1 + toLocal(point).z() / m_kind->crown);
}

}  // namespace phantom
