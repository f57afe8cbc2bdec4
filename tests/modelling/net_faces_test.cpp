#include <gtest/gtest.h>
#include <vtkImplicitPolyDataDistance.h>

#include <filesystem>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/net_face_fitting.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/surface_net.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"

namespace {

constexpr double kHalf = 30;  // the bump spans -30 ... 30 in x and y
constexpr double kLine = 28;  // the outer lists run at ±28, the middle ones at 0
constexpr int kCells = 224;   // 2 × 224² = 100,352 triangles

double bumpHeight(double x, double y) { return 5 * std::exp(-(x * x + y * y) / 200); }

const CFlatMesh& bump() {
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
void pickLattice(Qsn::CSurfaceNet& net) {
  const std::vector<double> lines = {-kLine, 0, kLine};
  std::map<std::pair<int, int>, GridPointPtr> nodes;
  const auto pick = [&](double x, double y) {
    auto point = std::make_shared<Quellorn::CGridPoint>();
    const bool picked = net.pickOnMesh(Point3f(float(x), float(y), 50), Vec3f(0, 0, -1), 150,
                                       *point, true, true, false);
    EXPECT_TRUE(picked) << x << ' ' << y;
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

/// The largest distance from the bump, by VTK, of the patch's points on a 50 × 50 grid.
double farthestFromBump(const CParametricGeometry& patch) {
  static const vtkSmartPointer<vtkPolyData> triangles = test::toVtkTriangles(bump());
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(triangles);
  double farthest = 0;
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      const Vector p =
          patch.pointAt(patch.getRange(kDirU).at(i / 49.0), patch.getRange(kDirV).at(j / 49.0));
      double at[3] = {p[0], p[1], p[2]};
      farthest = std::max(farthest, std::abs(distance->EvaluateFunction(at)));
    }
  }
  return farthest;
}

/// The area of the bump over the square of the outer lists, by numpy.
double bumpAreaByNumpy() {
  const std::string script = R"(
import numpy as np
n = 4001
t = np.linspace(-28.0, 28.0, n)
x, y = np.meshgrid(t, t)
f = 5 * np.exp(-(x * x + y * y) / 200)
fx, fy = -x / 100 * f, -y / 100 * f
g = np.sqrt(1 + fx * fx + fy * fy)
w = np.ones(n); w[1:-1:2] = 4; w[2:-1:2] = 2
h = t[1] - t[0]
print('%.9f' % (h * h / 9 * w @ g @ w))
)";
  return std::stod(test::runPython(".", script));
}

TEST(NetFaces, TheBumpHasFourFourSidedFaces) {
  BumpNet bumpNet;
  ASSERT_EQ(bumpNet.net.faces().size(), 4u);
  for (const auto& face : bumpNet.net.faces()) EXPECT_EQ(face->loop.corners.count(), 4);
}

TEST(NetFaces, TrimmedFacesFollowTheMeshAndCoverItsArea) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  ASSERT_EQ(net.faces().size(), 4u);
  const test::ScratchFolder scratch;
  const std::filesystem::path debug = scratch / "debug";
  std::filesystem::create_directory(debug);
  logfile::setDebugFolder(debug);
  EXPECT_FALSE(net.updateFaces(false, false));
  EXPECT_TRUE(std::filesystem::is_empty(debug));  // logging is off: no debug file
  double area = 0;
  for (const auto& face : net.faces()) {
    ASSERT_NE(face->trimmedFace, nullptr);
    EXPECT_EQ(face->state, Qsn::FaceState::Trimmed);
    EXPECT_LT(farthestFromBump(*face->patch()), net.patches.fitTolerance);
    area += face->trimmedFace->getArea();
    EXPECT_NE(net.drawables.findByName(Qsn::CSurfaceNet::drawableName(*face)), nullptr);
  }
  EXPECT_NEAR(area, bumpAreaByNumpy(), 0.01 * bumpAreaByNumpy());
  // Nothing changed since: an update with changedOnly rebuilds nothing.
  EXPECT_TRUE(net.collectLoopsToUpdate(true, nullptr).empty());
}

TEST(NetFaces, PatchesFromThePolylinesFollowTheMeshAndMeetAtTheirSeams) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  net.resetFacePatches(PatchSettings::kCoonsFromPolylines);
  net.updateFaces(false, false);
  for (const auto& face : net.faces()) {
    ASSERT_NE(face->surface, nullptr);
    EXPECT_LT(farthestFromBump(*face->surface), net.patches.fitTolerance);
  }
  int shared = 0;
  for (const auto& coEdge : net.coEdges()) {
    if (!coEdge->leftPatch() || !coEdge->rightPatch()) continue;
    ++shared;
    const iTorv::NurbsSurf& left = *coEdge->leftPatch();
    CCoEdge probe;
    probe.leftLoop = coEdge->rightLoop;  // the right side's iso-curve, to project onto
    probe.leftPosition = coEdge->rightPosition;
    const CParametricGeometry* rightSide = probe.leftBoundaryCurve();
    ASSERT_NE(rightSide, nullptr);
    const Interval range = left.getRange(
        coEdge->leftPosition == uvSouth || coEdge->leftPosition == uvNorth ? kDirU : kDirV);
    const Interval along = rightSide->getRange(kDirU);
    const auto gapAt = [&](const Vector& point, double t) {
      return distanceBetween(point, rightSide->pointAt(along.at(t)));
    };
    for (int k = 0; k <= 100; ++k) {
      const DerivTable d = evalOnBoundary(range.at(k / 100.0), left, coEdge->leftPosition, 0);
      const Vector point(d[0][0]);
      // The nearest of 500 samples, refined by a ternary search between its neighbours.
      int best = 0;
      for (int m = 1; m <= 500; ++m)
        best = gapAt(point, m / 500.0) < gapAt(point, best / 500.0) ? m : best;
      double low = std::max(0, best - 1) / 500.0;
      double high = std::min(500, best + 1) / 500.0;
      for (int step = 0; step < 60; ++step) {
        const double a = low + (high - low) / 3;
        const double b = high - (high - low) / 3;
        if (gapAt(point, a) < gapAt(point, b)) {
          high = b;
        } else {
          low = a;
        }
      }
      EXPECT_LT(gapAt(point, (low + high) / 2), 0.001) << k;
    }
  }
  EXPECT_EQ(shared, 4);
}

}  // namespace
