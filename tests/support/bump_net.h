#pragma once

#include <cmath>
#include <map>
#include <stdexcept>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/net_face_fitting.h"
#include "kernel/surfnet/surface_net.h"

// A surface net on a synthetic bump, z = 5 exp(-(x² + y²) / 200) over 60 × 60 mm in 100,352
// triangles, with three lists each way picked on it: four four-sided faces.

namespace test {

constexpr double kHalf = 30;  // the bump spans -30 ... 30 in x and y
constexpr double kLine = 28;  // the outer lists run at ±28, the middle ones at 0
constexpr int kCells = 224;   // 2 × 224² = 100,352 triangles

inline double bumpHeight(double x, double y) { return 5 * std::exp(-(x * x + y * y) / 200); }

inline const CFlatMesh& bump() {
  static const CFlatMesh mesh = [] {
    CFlatMesh made;
    for (int j = 0; j <= kCells; ++j) {
      for (int i = 0; i <= kCells; ++i) {
        const double x = -kHalf + 2 * kHalf * i / kCells;
        const double y = -kHalf + 2 * kHalf * j / kCells;
        made.addVertex(Point3f(float(x), float(y), float(bumpHeight(x, y))));
      }
    }
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        const int a = i + (kCells + 1) * j;
        made.addPolygon({a, a + 1, a + kCells + 2});
        made.addPolygon({a, a + kCells + 2, a + kCells + 1});
      }
    }
    return made;
  }();
  return mesh;
}

/// Three lists each way, their points picked every 4 mm by rays from above; where two lists
/// cross they share the picked point.
inline void pickLattice(Qsn::CSurfaceNet& net) {
  const std::vector<double> lines = {-kLine, 0, kLine};
  std::map<std::pair<int, int>, GridPointPtr> nodes;
  const auto pick = [&](double x, double y) {
    auto point = std::make_shared<Quellorn::CGridPoint>();
    const bool picked = net.pickOnMesh(Point3f(float(x), float(y), 50), Vec3f(0, 0, -1), 150,
                                       *point, true, true, false);
    if (!picked) throw std::runtime_error("a pick on the bump missed it");
    return point;
  };
  const auto pointAt = [&](double along, double across, bool alongX) {
    const double x = alongX ? along : across;
    const double y = alongX ? across : along;
    const bool isNode = std::ranges::count(lines, along) > 0;
    if (!isNode) return pick(x, y);
    const auto key = std::pair(int(std::lround(x)), int(std::lround(y)));
    if (!nodes.contains(key)) nodes[key] = pick(x, y);
    return nodes[key];
  };
  for (const bool alongX : {true, false}) {
    for (const double across : lines) {
      COffset_PointList& list = net.addPointList();
      for (double along = -kLine; along <= kLine + 1e-9; along += 4) {
        list.appendPoint(pointAt(along, across, alongX));
      }
    }
  }
  // As editing does when a list becomes current: the directions across each list.
  for (int k = 0; k < net.listCount(); ++k) {
    net.setCurrentPointList(net.getPointList(k));
    net.updateJunctionDirections(net.getPointList(k));
  }
  net.setCurrentPointList(nullptr);
}

struct BumpNet {
  BumpNet() {
    net.mesh = &bump();
    net.faceFitting = &fitting;
    pickLattice(net);
    net.updateTopology();
  }
  NetFaceFitting fitting;
  Qsn::CSurfaceNet net;
};

}  // namespace test
