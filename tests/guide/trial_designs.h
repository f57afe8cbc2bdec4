/*
 * Measures a scan's arch and draws template designs against it from a seed. fitArch reduces the
 * vertices to a frame, a parabola through the crowns and the height of the highest cusps. pick and
 * implantAt then turn a place u across the arch into a point on the surface or an implant's
 * placement, so the model has to come from the scan that is searched. seededDesign takes its
 * random numbers from one generator in a fixed sequence: adding, dropping or moving a draw changes
 * what a seed gives.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "kernel/base/point_fit.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"

/// The seeded template designs that `guide_trial` computes on any scan: wires along the crowns at
/// a seeded depth below their tips, clamps, arches and implants, found from the scan's own arch.
namespace test::trial {

/// The scan's own frame: across the arch, from front to back, and towards the tips of the teeth.
struct ArchModel {
  Point3d centre;
  Vec3d across, back, occlusal;
  double a = 0, b = 0, c = 0;  ///< back = a across² + b across + c, in the frame.
  double low = 0, high = 0;    ///< The arch's range across.
  double tips = 0;             ///< The height of the highest cusps.

  Point3d at(double u, double height) const {
    return centre + u * across + (a * u * u + b * u + c) * back + height * occlusal;
  }
  /// Towards lip and cheek.
  Vec3d outward(double u) const {
    // The tangent in the frame is (1, slope), so (-slope, 1) stands square to it on the side of
    // +back. With a > 0 the curve opens towards +back, which makes that the inner side, and the
    // normal is reversed: a = 0.05, b = 0 and u = 10 give slope 1 and the direction (1, -1) / √2.
    const double slope = 2 * a * u + b;
    const Vec3d normal = (-slope * across + back).normalized();
    return a > 0 ? -normal : normal;
  }
};

inline double heightOf(const ArchModel& m, const Point3d& p) {
  return dot(p - m.centre, m.occlusal);
}

inline ArchModel fitArch(const CFlatMesh& scan) {
  ArchModel m;
  const PrincipalAxes axes = principalAxesOfPoints(scan.vertices());
  m.centre = axes.centre;
  m.across = axes.axes[0];
  m.back = axes.axes[1];
  m.occlusal = axes.axes[2];
  // The border of a scan lies at the gum, away from the teeth.
  Point3d border;
  int count = 0;
  for (int edge : scan.boundaryEdges()) {
    border += Vec3d(Point3d(scan.getVertex(scan.polygonEdges()[edge].from)));
    ++count;
  }
  // The sign of a principal axis means nothing, so the border decides it. Without boundary edges
  // the division by 0 is skipped and the height keeps the sign it came with.
  if (count > 0 && dot(border / count - m.centre, m.occlusal) > 0) m.occlusal = -m.occlusal;
  // Taken anew once the height has its final sign, so that across, back and occlusal are
  // right-handed.
  m.back = cross(m.occlusal, m.across);

  double tips = -1e9;
  for (const Point3f& v : scan.vertices()) tips = std::max(tips, heightOf(m, Point3d(v)));
  m.tips = tips;
  // A parabola through the crowns, by least squares.
  double s[5] = {}, t[3] = {};
  m.low = 1e9;
  m.high = -1e9;
  for (const Point3f& v : scan.vertices()) {
    const Point3d p(v);
    if (heightOf(m, p) < tips - 4) continue;
    const double u = dot(p - m.centre, m.across), w = dot(p - m.centre, m.back);
    double power = 1;
    // s[k] gathers the sum of u to the power k: u = 2 adds 1, 2, 4, 8 and 16, and s[0] ends as the
    // count of vertices used.
    for (double& sum : s) {
      sum += power;
      power *= u;
    }
    t[0] += w;
    t[1] += w * u;
    t[2] += w * u * u;
    m.low = std::min(m.low, u);
    m.high = std::max(m.high, u);
  }
  // Normal equations for (c, b, a).
  const double M[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
  const auto det = [](const double X[3][3]) {
    return X[0][0] * (X[1][1] * X[2][2] - X[1][2] * X[2][1]) -
           X[0][1] * (X[1][0] * X[2][2] - X[1][2] * X[2][0]) +
           X[0][2] * (X[1][0] * X[2][1] - X[1][1] * X[2][0]);
  };
  // Cramer's rule: each unknown is the determinant with its column replaced by t, over d. The
  // crowns must lie at three or more different u, or d is 0 and no parabola is determined.
  const double d = det(M);
  double solution[3];
  for (int k = 0; k < 3; ++k) {
    double X[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) X[i][j] = j == k ? t[i] : M[i][j];
    }
    solution[k] = det(X) / d;
  }
  m.c = solution[0];
  m.b = solution[1];
  m.a = solution[2];
  return m;
}

/// The height of the crowns near that place of the arch: the teeth do not all reach as far.
inline double localTips(const CFlatMesh& scan, const ArchModel& m, double u) {
  const Point3d onArch = m.at(u, 0);
  double tips = -1e9;
  for (const Point3f& v : scan.vertices()) {
    const Vec3d offset = Point3d(v) - onArch;
    const double height = dot(offset, m.occlusal);
    if ((offset - height * m.occlusal).length() < 5) tips = std::max(tips, height);
  }
  return tips > -1e9 ? tips : m.tips;
}

inline std::optional<GuidePoint> pick(const CFlatMesh& scan, const ArchModel& m, double u, int side,
                                      double depth) {
  const Vec3d out = m.outward(u);
  // The ray starts 12 away from the arch, outside it for side 1 and inside it for side -1, and
  // runs back at it. The limit of 16 thus accepts a surface up to 4 beyond the arch's curve and
  // refuses one further on, such as the opposite side of the jaw.
  const Point3d start = m.at(u, localTips(scan, m, u) - depth) + side * 12.0 * out;
  const auto hit = findNearestForwardHit(scan, Point3f(start), Vec3f(-side * out));
  if (!hit || (Point3d(*hit) - start).length() > 16) return std::nullopt;
  const int vertex = scan.findClosestVertex(*hit);
  Vec3d normal(scan.getVertexNormal(vertex));
  if (dot(normal, Vec3d(start - Point3d(*hit))) < 0) normal = -normal;
  return GuidePoint{Vec3d(Point3d(*hit)), normal.normalized(), false};
}

inline GuideImplantSnapshot implantAt(const ArchModel& m, double u) {
  const Vec3d z = m.occlusal;
  const Vec3d x = m.outward(u);
  const Vec3d y = cross(z, x);
  const Point3d crest = m.at(u, m.tips - 13);
  GuideImplantSnapshot implant;
  // Gives 11 to 18, alike on both sides of the middle: u = 20 and u = -20 both give 14, and u = 50
  // wraps round to 11.
  implant.toothNumber = 10 + static_cast<int>(std::abs(u) / 6) % 8 + 1;
  implant.sleeve.kit = 900;
  implant.sleeve.company = "Trial";
  implant.sleeve.diameter = 4;
  implant.sleeve.length = 10;
  implant.sleeve.sleeve = {5, 6, 2.5, 0.5};
  implant.options.flags = SleeveBodyOptions::forTemplate;
  implant.options.printerOffset = 0.033;
  implant.placement = {x[0], y[0], z[0], crest[0], x[1], y[1], z[1], crest[1],
                       x[2], y[2], z[2], crest[2], 0,    0,    0,    1};
  implant.sleeveInnerRadius = 2.5;
  implant.sleeveOuterRadius = 3;
  return implant;
}

inline GuideSnapshot seededDesign(const std::shared_ptr<const CFlatMesh>& scan, const ArchModel& m,
                                  unsigned seed) {
  std::mt19937 random(seed);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  GuideSnapshot design;
  const double depth = uniform(2.5, 4.5);
  // Values in braces are evaluated from left to right, which keeps these two draws in a fixed
  // order.
  const GuideElementParameters wire{uniform(1.2, 2.0), 0, uniform(1.5, 2.2), 1};
  GuideElementSnapshot buccal{BuccalWire, "BuccalWire-1", wire, {}};
  GuideElementSnapshot lingual{LingualWire, "LingualWire-1", wire, {}};
  const double span = m.high - m.low;
  const int count = 12 + static_cast<int>(random() % 5);
  std::vector<double> places;
  for (int k = 0; k < count; ++k) {
    // Places over the middle 80 % of the arch, each moved by up to 0.3 of a step. With 12 places
    // on a span of 50 the step is 40 / 11, about 3.6, and the first place lies between 3.9 and 6.1
    // from the low end.
    places.push_back(m.low + span * (0.1 + 0.8 * (k + uniform(-0.3, 0.3)) / (count - 1)));
  }
  std::ranges::sort(places);
  for (double u : places) {
    if (auto p = pick(*scan, m, u, 1, depth)) buccal.points.push_back(*p);
    if (auto p = pick(*scan, m, u, -1, depth)) lingual.points.push_back(*p);
  }
  design.elements.push_back(std::move(buccal));
  if (random() % 4 != 0) design.elements.push_back(std::move(lingual));
  if (random() % 2 == 0) {
    GuideElementSnapshot clamp{Clamp, "Clamp-1", {1.7, 0, 1.8, 1}, {}};
    const double u = places[random() % places.size()];
    for (const auto& [du, dz] : {std::pair{-1.5, 0.0}, {1.5, 0.0}, {1.5, 1.0}, {-1.5, 1.0}}) {
      if (auto p = pick(*scan, m, u + du, 1, depth + dz)) clamp.points.push_back(*p);
    }
    design.elements.push_back(std::move(clamp));
  }
  if (random() % 3 != 0) {
    GuideElementSnapshot arch{Bridge, "Bridge-1", {2.0, 0, 2.0, 1}, {}};
    const double u = places[random() % places.size()];
    for (int side : {-1, 1}) {
      if (auto p = pick(*scan, m, u, side, depth)) arch.points.push_back(*p);
    }
    design.elements.push_back(std::move(arch));
  }
  const int implants = static_cast<int>(random() % 3);
  for (int k = 0; k < implants; ++k) {
    // The first and the last place are left out: with 12 places, the fewest there are, the index
    // runs from 1 to 10.
    design.implants.push_back(implantAt(m, places[1 + random() % (places.size() - 2)]));
  }
  design.scan = scan;
  design.workingDirection = m.occlusal;
  design.lowerJaw = false;
  design.caseId = "trial";
  return design;
}

}  // namespace test::trial
