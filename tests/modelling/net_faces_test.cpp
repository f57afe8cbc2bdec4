/*
 * Builds the faces of a small surface net over a bump, z = 5 · exp(-(x² + y²) / 200), and checks
 * patches, trimmed faces, seams, cancelling, saving and start surfaces against it. BumpNet
 * supplies the net and bump() the mesh; VTK measures distances to the mesh and numpy the area, so
 * the kernel isn't judged by its own geometry code alone. updateFaces turns loops into patches and
 * returns true if it was cancelled, while collectLoopsToUpdate lists the loops still waiting.
 * Other tests call the start surface functions directly with points or sides made for them.
 */
#include <gtest/gtest.h>
#include <vtkImplicitPolyDataDistance.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/face_patch_approximation.h"
#include "kernel/modelling/face_start_surfaces.h"
#include "kernel/modelling/net_face_fitting.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/surface_net.h"
#include "tests/support/bump_net.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"

namespace {

using test::bump;
using test::BumpNet;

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
      // EvaluateFunction gives a signed distance, negative on one side, so the sign has to go
      // before the maximum is taken.
      farthest = std::max(farthest, std::abs(distance->EvaluateFunction(at)));
    }
  }
  return farthest;
}

/// The area of the bump over the square of the outer lists, by numpy.
double bumpAreaByNumpy() {
  // Integrates √(1 + fx² + fy²) by Simpson's rule in both directions. The rule needs an even
  // number of intervals, here 4000 of 56 / 4000 = 0.014, with the weights 1, 4, 2, ..., 4, 1; h ·
  // h / 9 is the factor h / 3 of each direction. The script prints a bare number that stod can
  // read.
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

/// The edges of a face in space, each as 2001 points along it.
std::vector<std::vector<Vector>> sampledEdges(const CFace& face) {
  std::vector<std::vector<Vector>> edges;
  for (const CCONS* edge : face.getBoundaryCurves(false, false)) {
    const Interval range = edge->getRange(kDirU);
    std::vector<Vector>& points = edges.emplace_back();
    // Both ends are included, so index 1000 is the middle of the parameter range, which
    // widestSeamGap relies on.
    for (int k = 0; k <= 2000; ++k) points.push_back(edge->pointAt(range.at(k / 2000.0)));
  }
  return edges;
}

double distanceToPolyline(const Vector& point, const std::vector<Vector>& polyline) {
  double nearest = 1e30;
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    const Vector along = polyline[k + 1] - polyline[k];
    // The foot of the perpendicular, held to the segment: for the point (12, 3) and the segment
    // from (0, 0) to (10, 0), 1.2 becomes 1 and the distance is √(4 + 9), about 3.6, to the end
    // point rather than 3 to the line beyond it.
    const double t = std::clamp(dot(point - polyline[k], along) / dot(along, along), 0.0, 1.0);
    nearest = std::min(nearest, distanceBetween(point, polyline[k] + t * along));
  }
  return nearest;
}

/// The widest gap between the edges that neighbouring faces share, sampled along each; an edge is
/// shared where its middle lies within half a millimetre of another face's edge.
double widestSeamGap(const Qsn::CSurfaceNet& net) {
  std::vector<std::vector<std::vector<Vector>>> faces;
  for (const auto& face : net.faces()) faces.push_back(sampledEdges(*face->trimmedFace));
  double widest = 0;
  for (std::size_t a = 0; a < faces.size(); ++a) {
    // Pairs are visited in both orders, so a gap is measured from each of the two edges; the
    // widest point of one need not be found from the other.
    for (std::size_t b = 0; b < faces.size(); ++b) {
      if (a == b) continue;
      for (const std::vector<Vector>& edge : faces[a]) {
        for (const std::vector<Vector>& other : faces[b]) {
          if (distanceToPolyline(edge[1000], other) > 0.5) continue;
          // Tests 101 of the 2001 points, but against the full polyline of the other edge, so the
          // other side's chords add little error.
          for (std::size_t k = 0; k < edge.size(); k += 20) {
            widest = std::max(widest, distanceToPolyline(edge[k], other));
          }
        }
      }
    }
  }
  return widest;
}

// The four faces of the net are each the whole of its surface: the healing bends them only once
// their surfaces reach beyond their edges.
TEST(NetFaces, TheSkinMakesTheTrimmedFacesMeetTheirNeighbours) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  const test::CapturedDiagnostics quiet;
  net.updateFaces(false, false);
  const double before = widestSeamGap(net);
  EXPECT_EQ(net.makeSkin(), 1) << quiet.text();
  // Without a gap to begin with, the next check would pass even if the skin did nothing.
  EXPECT_GT(before, 0.005);
  EXPECT_LT(widestSeamGap(net), 0.005);
  double area = 0;
  for (const auto& face : net.faces()) area += face->trimmedFace->getArea();
  EXPECT_NEAR(area, bumpAreaByNumpy(), 0.01 * bumpAreaByNumpy());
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
    // The curve is asked for through leftBoundaryCurve, so the right loop and position are put
    // into the left fields of a temporary co-edge.
    CCoEdge probe;
    probe.leftLoop = coEdge->rightLoop;  // the right side's iso-curve, to project onto
    probe.leftPosition = coEdge->rightPosition;
    const CParametricGeometry* rightSide = probe.leftBoundaryCurve();
    ASSERT_NE(rightSide, nullptr);
    const Interval range = left.getRange(
        coEdge->leftPosition == uvSouth || coEdge->leftPosition == uvNorth ? kDirU : kDirV);
    const Interval along = rightSide->getRange(kDirU);
    // Nothing here assumes that the two curves share direction or parameter speed, so the gap is
    // the distance to the nearest point and not to the point at the same parameter.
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
      // The bracket is one sample wide on either side, cut off at the ends: for best = 0 it is 0
      // to 0.002. Each of the 60 steps keeps two thirds of it, which leaves about 1e-13, so the
      // error of the search is far below the limit of 0.001.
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

namespace {

/// Cancels once, when the update is about to start on its second face.
class CancelAtSecondFace : public CSimpleProgress {
 public:
  CancelAtSecondFace() : CSimpleProgress(false) {}
  void setText(std::string_view text) override {
    // The progress text is the only signal used to find the moment, so the test depends on its
    // wording. m_done keeps the same object from cancelling again when a later update reaches its
    // own second face.
    if (!m_done && text.starts_with("update face 2 /")) {
      m_done = true;
      setCancelled(true);
    }
    CSimpleProgress::setText(text);
  }

 private:
  bool m_done = false;
};

TEST(NetFaces, ACancelLeavesTheFacesItDidNotReachToTheNextUpdate) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  CancelAtSecondFace progress;
  net.progress = &progress;
  EXPECT_TRUE(net.updateFaces(false, true));
  // Counts faces that have a patch, old or new, which is why the second half of the test looks at
  // the loops still waiting instead.
  const auto withPatch = [&] {
    return std::ranges::count_if(net.faces(), [](const auto& face) { return face->patch(); });
  };
  EXPECT_EQ(withPatch(), 1);
  EXPECT_EQ(net.collectLoopsToUpdate(true, nullptr).size(), 3u);
  EXPECT_FALSE(net.updateFaces(false, true));
  EXPECT_EQ(withPatch(), 4);
  EXPECT_TRUE(net.collectLoopsToUpdate(true, nullptr).empty());
  // Now that the faces have patches, an edit of every point and a cancel: the three faces it did
  // not reach keep their marks and are not passed over with patches of their old boundary.
  for (const GridPointPtr& point : net.collectPoints(true)) point->modified = true;
  CancelAtSecondFace again;
  net.progress = &again;
  EXPECT_TRUE(net.updateFaces(false, true));
  EXPECT_EQ(net.collectLoopsToUpdate(true, nullptr).size(), 3u);
  // The net outlives the progress object, which is declared after it and so destroyed before it;
  // clearing the raw pointer keeps the net from holding a dangling one.
  net.progress = nullptr;
}

TEST(NetFaces, ALoopAlongFixedCurvesOnlyGetsNoPatch) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  const Qsn::Face& outline = *net.faces().front();
  for (const Qsn::LoopEdge& edge : outline.loop.halfEdges) {
    net.getPointList(net.indexOf(edge.polyline))->setCurveFixed(true);
  }
  const test::CapturedDiagnostics diagnostics;
  net.updateFaces(false, false);
  EXPECT_NE(diagnostics.text().find("skipping an 'outer' loop"), std::string::npos);
  EXPECT_EQ(outline.patch(), nullptr);
  // Each of the other faces has a side on a list that is not fixed.
  for (const auto& face : net.faces()) {
    if (face.get() != &outline) {
      EXPECT_NE(face->patch(), nullptr);
    }
  }
}

TEST(NetFaces, TrimmedImprintAndPlanarFacesSurviveTheirText) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  net.updateFaces(false, false);
  ASSERT_EQ(net.faces().size(), 4u);
  // With the trimmed faces of these two dropped, areas remain for faces 0 and 3 alone, hence the
  // two areas expected after reading.
  net.faces()[1]->state = Qsn::FaceState::Imprint;
  net.faces()[1]->nu = 20;
  net.faces()[1]->nv = 10;
  net.faces()[1]->trimmedFace.reset();
  net.faces()[2]->state = Qsn::FaceState::Planar;
  net.faces()[2]->trimmedFace.reset();
  const auto trimmedAreas = [](Qsn::CSurfaceNet& of) {
    std::vector<double> areas;
    for (const auto& face : of.faces()) {
      if (face->trimmedFace) areas.push_back(face->trimmedFace->getArea());
    }
    std::ranges::sort(areas);
    return areas;
  };
  std::ostringstream first;
  ASSERT_TRUE(net.write(first, true));

  Qsn::CSurfaceNet read;
  std::istringstream in(first.str());
  ASSERT_TRUE(read.read(in));
  std::ostringstream second;
  ASSERT_TRUE(read.write(second, true));
  // The same text but for the objects' ids, which a run counts up.
  const auto withoutIds = [](const std::string& text) {
    // Both texts get the same word in place of an id: 12HOID=345 and 12HOID=907 each become id.
    return std::regex_replace(text, std::regex("[0-9]+HOID=[0-9]+"), "id");
  };
  EXPECT_TRUE(withoutIds(second.str()) == withoutIds(first.str()));
  const std::vector<double> before = trimmedAreas(net);
  const std::vector<double> after = trimmedAreas(read);
  ASSERT_EQ(after.size(), 2u);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_NEAR(after[k], before[k], 1e-4 * before[k]);
  std::vector<Qsn::FaceState> states;
  for (const auto& face : read.faces()) states.push_back(face->state);
  EXPECT_EQ(std::ranges::count(states, Qsn::FaceState::Imprint), 1);
  EXPECT_EQ(std::ranges::count(states, Qsn::FaceState::Planar), 1);
  EXPECT_EQ(std::ranges::count(states, Qsn::FaceState::Trimmed), 2);
}

}  // namespace

namespace {

TEST(NetFaces, ScatteredBoundaryPointsGiveABicubicStartFromFiveOn) {
  CDataPointList points;
  // Four points on a circle of radius 10 at heights 0, 0.5, 1 and 1.5 are one too few; the fifth,
  // in the middle at height 2, tips the result from null to a patch.
  for (int k = 0; k < 4; ++k) {
    const double angle = k * std::numbers::pi / 2;
    points.append(CDataPoint(Vector(10 * std::cos(angle), 10 * std::sin(angle), 0.5 * k),
                             Vector(0.0, 0.0), Vector(0.0, 0.0, 1.0)));
  }
  EXPECT_EQ(fitBicubicPatch(points, nullptr), nullptr);
  points.append(CDataPoint(Vector(0.0, 0.0, 2.0), Vector(0.0, 0.0), Vector(0.0, 0.0, 1.0)));
  const test::ScratchFolder scratch;
  logfile::setDebugFolder(scratch.path());
  const auto patch = fitBicubicPatch(points, &bump());
  ASSERT_NE(patch, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));  // logging is off: the points stay
  EXPECT_EQ(points.count(), 5);
  EXPECT_EQ(patch->getDegreeU(), 3);
  EXPECT_EQ(patch->getDegreeV(), 3);
  for (const CDataPoint& point : points) EXPECT_LT(std::sqrt(point.dist2), 0.5);
}

TEST(NetFaces, TurnsMapToControlPointCounts) {
  // Pairs sit on either side of a step, and a step belongs to the higher count: 2.99 gives 2 and 3
  // gives 3. Past a full turn the count stays at 12.
  const std::vector<std::pair<double, int>> table = {
      {0, 2},  {2.99, 2},  {3, 3},   {9.9, 3}, {10, 4},    {15, 5},   {30, 6},
      {60, 7}, {119.9, 7}, {120, 8}, {180, 9}, {269.9, 9}, {270, 12}, {400, 12}};
  for (const auto& [degrees, count] : table) EXPECT_EQ(countForAngle(degrees), count) << degrees;
}

TEST(NetFaces, ARayFindsItsFirstHitAheadOnly) {
  Vector position;
  Vector normal;
  ASSERT_TRUE(
      firstRayHit(bump(), Vector(0.0, 0.0, 20.0), Vector(0.0, 0.0, -1.0), position, &normal));
  EXPECT_NEAR(position[2], 5, 1e-3);
  EXPECT_NEAR(std::abs(normal[2]), 1, 1e-3);
  const Vector before = position;
  // From the same start but pointing up, the mesh lies behind the ray: no hit, and position must
  // keep its earlier value.
  EXPECT_FALSE(firstRayHit(bump(), Vector(0.0, 0.0, 20.0), Vector(0.0, 0.0, 1.0), position));
  EXPECT_EQ(position, before);
}

}  // namespace

namespace {

/// Points round a ring of radius 12 on the bump, with the bump's normals.
CDataPointList ringOnBump(int count) {
  CDataPointList points;
  for (int k = 0; k < count; ++k) {
    const double angle = 2 * std::numbers::pi * k / count;
    const double x = 12 * std::cos(angle);
    const double y = 12 * std::sin(angle);
    const double z = test::bumpHeight(x, y);
    // For a height z(x, y) the normal is (-∂z/∂x, -∂z/∂y, 1), and the bump's slopes are -x / 100 ·
    // z and -y / 100 · z, which turns the signs positive. On the ring z is 5 · exp(-0.72), about
    // 2.43, throughout.
    const Vec3d normal = Vec3d(x / 100 * z, y / 100 * z, 1).normalized();
    points.append(CDataPoint(Vector(x, y, z), Vector(0.0, 0.0), Vector(normal)));
  }
  return points;
}

TEST(NetFaces, TheDevelopmentOfABoundaryGivesAStartThatFollowsIt) {
  CDataPointList points = ringOnBump(40);
  const auto start = makroFit(points, false, &bump());
  ASSERT_NE(start, nullptr);
  EXPECT_GE(start->getNumCtrlPtsU(), 3);
  EXPECT_LE(start->getNumCtrlPtsU(), 11);
  CDataPointSubset all(points);
  iTorv::assignStartParams(*start, all, 4, 4, false);
  // The subset refers to the records in points, so the distances that the projection finds show up
  // in the loop below. The start parameters have to be assigned first, as the projection sets out
  // from them.
  projectPoints(*start, all, 20);
  for (const CDataPoint& point : points) EXPECT_LT(std::sqrt(point.dist2), 0.5);
  for (const CDataPoint& point : points) EXPECT_NEAR(point.Tangent.norm(), 1, 1e-9);
  CDataPointList none;
  EXPECT_EQ(makroFit(none, false, nullptr), nullptr);
}

TEST(NetFaces, ABoundaryWhoseDevelopmentCrossesItselfGivesNoStart) {
  CDataPointList points = ringOnBump(8);
  // Points 1 and 5 lie opposite each other, at 45° and 225°. Swapped, they make the path run from
  // 0° straight to 225° and later from 180° to 45°, and those two chords cross.
  std::swap(points[1], points[5]);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_EQ(makroFit(points, false, nullptr), nullptr);
  EXPECT_NE(diagnostics.text().find("vList has SelfIntersections, aborting. "), std::string::npos);
}

}  // namespace

namespace {

TEST(NetFaces, AnImprintFaceTakesItsSampleCountsAndFollowsTheMesh) {
  BumpNet bumpNet;
  Qsn::CSurfaceNet& net = bumpNet.net;
  Qsn::Face& imprint = *net.faces().front();
  imprint.state = Qsn::FaceState::Imprint;
  // These are the wanted sample counts. The patch must have 10 and 20 control points, but the
  // minmax below accepts them in either order, so the check doesn't depend on which direction is
  // u.
  imprint.nu = 20;
  imprint.nv = 10;
  net.resetFacePatches(PatchSettings::kCoonsFromPolylines);
  net.updateFaces(false, false);
  ASSERT_NE(imprint.trimmedFace, nullptr);
  const iTorv::NurbsSurf* imprinted = imprint.patch();
  ASSERT_NE(imprinted, nullptr);
  EXPECT_EQ(imprint.builtState, Qsn::FaceState::Imprint);
  // The sides of the square are equally long: 10 samples along u, 20 along v.
  EXPECT_EQ(std::minmax(imprinted->getNumCtrlPtsU(), imprinted->getNumCtrlPtsV()),
            std::minmax(10, 20));
  EXPECT_LT(farthestFromBump(*imprinted), 2 * net.patches.fitTolerance);
}

// Patches through the four sides, fitted with 24 control points along the longer ones: with
// `simplifyPatches` they keep only the knots that the bump needs, and move by at most half the
// fit's tolerance.
TEST(SimplifyPatches, EquispacedPatchesLoseTheKnotsThatTheMeshDoesNotNeed) {
  const auto fit = [](bool simplify) {
    // Each run builds its own net, so the simplified patches can't start from those of the other
    // run. The settings are made before resetFacePatches and updateFaces are called.
    BumpNet bumpNet;
    Qsn::CSurfaceNet& net = bumpNet.net;
    net.patches.approxFlag = false;
    net.patches.approxSize = 24;
    net.patches.simplifyPatches = simplify;
    net.resetFacePatches(3);
    net.updateFaces(false, false);
    std::vector<std::pair<int, double>> patches;
    for (const auto& face : net.faces()) {
      const iTorv::NurbsSurf* patch = face->patch();
      // ASSERT macros return without a value and can't be used in a lambda that returns one, so a
      // missing patch is thrown and fails the test.
      if (!patch) throw std::runtime_error("a face got no patch");
      patches.emplace_back(patch->getNumCtrlPtsU() * patch->getNumCtrlPtsV(),
                           farthestFromBump(*patch));
    }
    return patches;
  };
  const auto full = fit(false);
  const auto simplified = fit(true);
  ASSERT_EQ(full.size(), 4u);
  ASSERT_EQ(simplified.size(), 4u);
  for (std::size_t k = 0; k < full.size(); ++k) {
    SCOPED_TRACE(k);
    // Fewer than half the control points may remain, and the distance may grow by less than 0.05,
    // half of a tolerance of 0.1.
    EXPECT_LT(simplified[k].first, full[k].first / 2);
    EXPECT_LT(simplified[k].second, full[k].second + 0.1 / 2);
  }
}

}  // namespace

namespace {

/// A side on the bump from a to b, through eleven of its points.
std::unique_ptr<iTorv::NurbsSurf> sideOnBump(const Point3d& a, const Point3d& b) {
  auto curve = std::make_unique<iTorv::NurbsSurf>(knots(10, 1, 0, 1));
  for (int k = 0; k <= 10; ++k) {
    // Only x and y of the interpolated point are used; the height comes from the bump, so the z of
    // a and b has no effect. The corner (-20, -20, 0) lands at 5 · exp(-4), about 0.09.
    const Point3d p = a + (b - a) * (k / 10.0);
    curve->setCtrlPt(k, 0, Vector(p.x(), p.y(), test::bumpHeight(p.x(), p.y())));
  }
  return curve;
}

TEST(NetFaces, TheOutlineStartWritesNoFileWithoutLogging) {
  // A skew boundary without a mesh: no planar or scattered-point start, only the outline's.
  const Vector corners[4] = {{0, 0, 0}, {10, 0, 10}, {10, 10, 0}, {0, 10, 10}};
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> sides;
  for (int k = 0; k < 4; ++k) sides.push_back(makeNurbsLine(corners[k], corners[(k + 1) % 4]));
  const std::vector<const iTorv::NurbsSurf*> curves = {sides[0].get(), sides[1].get(),
                                                       sides[2].get(), sides[3].get()};
  const test::ScratchFolder scratch;
  logfile::setDebugFolder(scratch.path());
  CDataPointList samples;
  EXPECT_EQ(approximateFacePatch(curves, nullptr, samples, nullptr, {.tol = 0.1}), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(NetFaces, AThreeSidedFaceStartsFromItsScatteredBoundaryAndFollowsTheMesh) {
  const Point3d corners[3] = {{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}};
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> sides;
  for (int k = 0; k < 3; ++k) sides.push_back(sideOnBump(corners[k], corners[(k + 1) % 3]));
  const std::vector<const iTorv::NurbsSurf*> curves = {sides[0].get(), sides[1].get(),
                                                       sides[2].get()};
  CDataPointList samples;
  MK::List<float> deviations;
  const auto patch = approximateFacePatch(curves, &bump(), samples, nullptr,
                                          {.tol = 0.1, .complex = true, .deviations = &deviations});
  ASSERT_NE(patch, nullptr);
  ASSERT_GT(samples.count(), 20);
  // The group of a sample is the index of the side it came from; each side has to contribute.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(std::ranges::any_of(samples, [&](const CDataPoint& s) { return s.group == k; }));
  }
  // The patch over the boundary's samples, and the mesh points it was fitted to, lie on the bump.
  static const vtkSmartPointer<vtkPolyData> triangles = test::toVtkTriangles(bump());
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(triangles);
  for (const CDataPoint& sample : samples) {
    const Vector p = patch->pointAt(sample.uv[0], sample.uv[1]);
    double at[3] = {p[0], p[1], p[2]};
    EXPECT_LT(std::abs(distance->EvaluateFunction(at)), 0.1);
  }
  // A flat list with six numbers to an entry, the first two being u and v on the patch, so the
  // loop steps by 6 and reads two.
  ASSERT_GT(deviations.count(), 6);
  for (int k = 0; k < deviations.count(); k += 6) {
    const Vector p = patch->pointAt(deviations[k], deviations[k + 1]);
    double at[3] = {p[0], p[1], p[2]};
    EXPECT_LT(std::abs(distance->EvaluateFunction(at)), 0.1);
  }
}

}  // namespace
