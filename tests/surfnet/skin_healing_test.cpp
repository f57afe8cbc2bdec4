#include <gmock/gmock.h>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/projection/estimate_curve_param.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/skin/connect_edges.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/surfnet/skin_test_shapes.h"

using ITORV_SKIN::CSkinTopology;

namespace {

// The control points of every face.
std::vector<std::vector<Vector>> shapesOf(const test::CutCylinder& cylinder) {
  std::vector<std::vector<Vector>> shapes;
  for (const auto& face : cylinder.faces) {
    const iTorv::NurbsSurf& surface = *face->getNurbsSurface();
    std::vector<Vector>& points = shapes.emplace_back();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 2; ++j) points.push_back(surface.getCtrlPt(i, j));
    }
  }
  return shapes;
}

double farthestMove(const std::vector<Vector>& from, const std::vector<Vector>& to) {
  double farthest = 0;
  for (std::size_t k = 0; k < from.size(); ++k) {
    farthest = std::max(farthest, distanceBetween(from[k], to[k]));
  }
  return farthest;
}

// The farthest that samples of a healed neighbour's edge lie from the surface of the face beside
// it.
double farthestFromSurface(const CParametricGeometry& edge, const CParametricGeometry& surface) {
  double farthest = 0;
  for (int k = 0; k <= 40; ++k) {
    const Vector point =
        edge.pointAt(edge.getStartU() + k / 40.0 * (edge.getEndU() - edge.getStartU()));
    const Vector start = closestSampleParam(surface, point, 10);
    double u = start[0];
    double v = start[1];
    farthest = std::max(farthest, projectPointOnSurface(surface, point, u, v));
  }
  return farthest;
}

// The farthest that samples of one curve lie from the other, sampled along each in turn.
double widestGap(const CParametricGeometry& a, const CParametricGeometry& b) {
  double widest = 0;
  for (const auto& [from, onto] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const CEstimateCurveParam estimator(*onto, 0.001);
    const Interval range = from->getRange(kDirU);
    for (int k = 0; k <= 100; ++k) {
      const Vector point = from->pointAt(range.start + k / 100.0 * range.length());
      double t = estimator.estimate(point, true);
      widest = std::max(widest, projectPointOnCurve(*onto, point, t));
    }
  }
  return widest;
}

// Also without offset rows, where the fit's field is linear, and where a face is pinched: a side of
// no length at a corner stays a point of its rebuilt loop.
TEST(SkinHealing, NeighboursMeetAlongEverySharedEdge) {
  for (const auto& [pinched, rows] : {std::pair{-1, 2}, {-1, 0}, {1, 2}}) {
    test::CutCylinder cylinder(pinched);
    const test::CapturedDiagnostics quiet;
    ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
    double before = 0;
    for (const CSkinTopology::CHalfEdge& edge : cylinder.skin.halfEdges()) {
      if (edge.partner) before = std::max(before, widestGap(*edge.curve, *edge.partner->curve));
    }
    ASSERT_TRUE(cylinder.skin.Heal_V2(0.005, nullptr, rows, true))
        << pinched << ' ' << rows << quiet.text();
    int shared = 0;
    double after = 0;
    for (const CSkinTopology::CHalfEdge& edge : cylinder.skin.halfEdges()) {
      if (!edge.partner) continue;
      ++shared;
      after = std::max(after, widestGap(*edge.curve, *edge.partner->curve));
    }
    EXPECT_GT(before, 0.1);
    EXPECT_EQ(shared, 12);
    EXPECT_LT(after, 0.005) << pinched << ' ' << rows;
    // Every trim of a healed face is a curve of the skin, the split sides in their pieces, and the
    // ring of them still runs end to start.
    for (const auto& face : cylinder.faces) {
      if (cylinder.skin.rankOf(face.get()) == 1) continue;
      for (const auto& curve : face->loops()[0]->curves) {
        EXPECT_NE(cylinder.skin.findHalfEdgeOfCurve(curve.get()), nullptr);
      }
      const MK::List<CCONS*> ring = cylinder.skin.makePatch(*face);
      EXPECT_EQ(ring.size(), face->loops()[0]->curves.size());
      for (std::size_t k = 0; k < ring.size(); ++k) {
        const Vector next = ring[(k + 1) % ring.size()]->getStartPoint();
        EXPECT_LT(distanceBetween(ring[k]->getEndPoint(), next), 0.005);
      }
    }
    if (pinched < 0) continue;
    const auto& curves = cylinder.faces[pinched]->loops()[0]->curves;
    EXPECT_EQ(curves.size(), 6u) << "the point side, and the side split by the cut";
    EXPECT_EQ(std::ranges::count_if(curves,
                                    [](const auto& curve) {
                                      return distanceBetween(curve->getStartPoint(),
                                                             curve->getEndPoint()) < 1e-6;
                                    }),
              1);
  }
}

// Three faces in a row, the two outer ones as large: the second in rank meets no healed face, so it
// has nothing to be bent to, keeps its surface, and the middle one is then healed to both.
TEST(SkinHealing, AFaceWithNoHealedNeighbourYetKeepsItsSurfaceAndIsNoFailure) {
  std::mt19937 random(5);
  std::vector<std::unique_ptr<CFace>> faces;
  CSkinTopology skin;
  MK::List<CParametricGeometry*> curves;
  for (const auto& [from, to] : {std::pair{0.0, 100.0}, {160.0, 260.0}, {100.0, 160.0}}) {
    faces.push_back(test::trimmedFace(from, to, 0, 30, random));
    skin.addFace(faces.back().get());
    for (CCONS* curve : faces.back()->getBoundaryCurves(false, true)) curves.push_back(curve);
  }
  const test::CapturedDiagnostics quiet;
  ASSERT_TRUE(connectEdges(curves, skin, 2.0));
  const auto controlPoints = [](const CFace& face) {
    std::vector<Vector> points;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 2; ++j) points.push_back(face.getNurbsSurface()->getCtrlPt(i, j));
    }
    return points;
  };
  const std::vector<std::vector<Vector>> before = {controlPoints(*faces[0]),
                                                   controlPoints(*faces[1])};
  EXPECT_TRUE(skin.Heal_V2(0.005, nullptr, 2, true)) << quiet.text();
  EXPECT_EQ(skin.rankOf(faces[2].get()), 3);
  for (int outer = 0; outer < 2; ++outer) {
    EXPECT_EQ(farthestMove(before[outer], controlPoints(*faces[outer])), 0);
  }
  double widest = 0;
  for (const CSkinTopology::CHalfEdge& edge : skin.halfEdges()) {
    if (edge.partner) widest = std::max(widest, widestGap(*edge.curve, *edge.partner->curve));
  }
  EXPECT_LT(widest, 0.005);
}

// A face whose boundary does not lead back to its start would be healed along part of it, or
// taken for one that meets no healed face.
TEST(SkinHealing, AFaceWhoseBoundaryDoesNotCloseIsDamaged) {
  test::CutCylinder cylinder;
  const test::CapturedDiagnostics diagnostics;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  const MK::List<CCONS*> ring = cylinder.skin.makePatch(*cylinder.faces[1]);
  ASSERT_EQ(ring.size(), 5u);
  ring[2]->setLinkA(nullptr);
  ring[3]->setLinkB(nullptr);
  EXPECT_FALSE(cylinder.skin.Heal_V2(0.005, nullptr, 2, true));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("Abort, damaged Pointers."));
}

// Four faces in two rows, the first fixed and the largest diagonally across from it: that one
// touches a healed face only at the corner where all four meet, and is bent to pass through it;
// the other two are then bent to both.
TEST(SkinHealing, AFaceThatTouchesAHealedOneOnlyAtACornerPassesThroughIt) {
  std::mt19937 random(11);
  std::vector<std::unique_ptr<CFace>> faces;
  CSkinTopology skin;
  MK::List<CParametricGeometry*> curves;
  const double angles[] = {0, 40, 100}, heights[] = {0, 10, 25};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      faces.push_back(
          test::trimmedFace(angles[i], angles[i + 1], heights[j], heights[j + 1], random));
      skin.addFace(faces.back().get());
      for (CCONS* curve : faces.back()->getBoundaryCurves(false, true)) curves.push_back(curve);
    }
  }
  const test::CapturedDiagnostics quiet;
  ASSERT_TRUE(connectEdges(curves, skin, 2.0));
  // The corner of the fixed face where the four meet.
  Vector corner;
  double nearest = std::numeric_limits<double>::max();
  const Vector near(20 * std::cos(40 * std::numbers::pi / 180),
                    20 * std::sin(40 * std::numbers::pi / 180), 10);
  for (const CCONS* curve : faces[0]->getBoundaryCurves(false, false)) {
    if (distanceBetween(curve->getStartPoint(), near) < nearest) {
      nearest = distanceBetween(curve->getStartPoint(), near);
      corner = curve->getStartPoint();
    }
  }
  const auto offCorner = [&] {
    const CParametricGeometry& surface = *faces[3]->baseSurface();
    const Vector start = closestSampleParam(surface, corner, 10);
    double u = start[0];
    double v = start[1];
    return projectPointOnSurface(surface, corner, u, v);
  };
  EXPECT_GT(offCorner(), 0.01);

  MK::List<CFace*> fixed{faces[0].get()};
  ASSERT_TRUE(skin.Heal_V2(0.005, &fixed, 2, true)) << quiet.text();
  EXPECT_EQ(skin.rankOf(faces[3].get()), 2);
  EXPECT_LT(offCorner(), 0.005);
  double widest = 0;
  for (const CSkinTopology::CHalfEdge& edge : skin.halfEdges()) {
    if (edge.partner) widest = std::max(widest, widestGap(*edge.curve, *edge.partner->curve));
  }
  EXPECT_LT(widest, 0.005);
}

TEST(SkinHealing, EveryFaceReachesTheEdgesOfItsHealedNeighbours) {
  test::CutCylinder cylinder;
  const test::CapturedDiagnostics quiet;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  ASSERT_TRUE(cylinder.skin.Heal_V2(0.005, nullptr, 2, true)) << quiet.text();
  int fixed = 0;
  for (const CSkinTopology::CHalfEdge& edge : cylinder.skin.halfEdges()) {
    if (!edge.fixed) continue;
    ++fixed;
    const auto* own = dynamic_cast<const CCONS*>(edge.curve);
    EXPECT_LT(farthestFromSurface(*edge.partner->curve, *own->getBaseSurface()), 0.005);
  }
  EXPECT_GE(fixed, 5);
}

// Without fixed faces the two faces of a third of the cylinder rank before the two halves of the
// last third, and the first keeps its surface; fixed faces rank first and all keep theirs.
TEST(SkinHealing, TheFixedFacesOrElseTheLargestComeFirstAndKeepTheirSurfaces) {
  for (const std::vector<int>& fixed : {std::vector<int>{}, {3}, {2, 3}}) {
    test::CutCylinder cylinder;
    const test::CapturedDiagnostics quiet;
    ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
    const std::vector<std::vector<Vector>> before = shapesOf(cylinder);
    MK::List<CFace*> fixedFaces;
    for (const int f : fixed) fixedFaces.push_back(cylinder.faces[f].get());
    EXPECT_TRUE(cylinder.skin.Heal_V2(0.005, fixed.empty() ? nullptr : &fixedFaces, 2, true));
    const std::vector<std::vector<Vector>> after = shapesOf(cylinder);
    std::vector<int> ranks;
    for (const auto& face : cylinder.faces) ranks.push_back(cylinder.skin.rankOf(face.get()));
    if (fixed.empty()) {
      EXPECT_EQ(std::min(ranks[0], ranks[1]), 1);
      EXPECT_EQ(std::max(ranks[0], ranks[1]), 2);
      EXPECT_GT(std::min(ranks[2], ranks[3]), 2);
      const int first = ranks[0] == 1 ? 0 : 1;
      EXPECT_EQ(farthestMove(before[first], after[first]), 0);
      continue;
    }
    for (int f = 0; f < 4; ++f) {
      const bool isFixed = std::ranges::count(fixed, f) > 0;
      EXPECT_EQ(ranks[f] <= static_cast<int>(fixed.size()), isFixed) << f;
      EXPECT_EQ(farthestMove(before[f], after[f]) == 0, isFixed) << f;
    }
  }
}

// Where each face is the whole of its surface, the rows beside a neighbour's edge lie beyond it
// and have their feet on its boundary beside the edge's own: no field is solved, and every face
// keeps its surface.
TEST(SkinHealing, FacesThatAreTheWholeOfTheirSurfacesAreNotBentAndTheHealingSaysSo) {
  test::CutCylinder cylinder(-1, false);
  const test::CapturedDiagnostics diagnostics;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  const std::vector<std::vector<Vector>> before = shapesOf(cylinder);
  EXPECT_FALSE(cylinder.skin.Heal_V2(0.005, nullptr, 2, true));
  EXPECT_NE(diagnostics.text().find("Heal failed for dTol="), std::string::npos);
  const std::vector<std::vector<Vector>> after = shapesOf(cylinder);
  for (std::size_t f = 0; f < after.size(); ++f) EXPECT_EQ(farthestMove(before[f], after[f]), 0);
}

TEST(SkinHealing, AFailedFitLeavesItsSurfaceAsItWasAndSaysSo) {
  test::CutCylinder cylinder;
  const test::CapturedDiagnostics diagnostics;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  const std::vector<std::vector<Vector>> before = shapesOf(cylinder);
  std::vector<const CParCurve*> trims;
  for (const auto& face : cylinder.faces) {
    for (const auto& curve : face->loops()[0]->curves) trims.push_back(curve.get());
  }
  // A fit that spoils the surface it is given before it gives up.
  cylinder.skin.setSurfaceFit([](iTorv::NurbsSurf& surface, double, CDataPointSubset&,
                                 CDataPointSubset*, const SurfaceCorrectionOptions&) {
    surface.setCtrlPt(1, 1, Vector(100, 100, 100));
    return false;
  });

  EXPECT_FALSE(cylinder.skin.Heal_V2(0.005, nullptr, 2, true));
  EXPECT_NE(diagnostics.text().find("Heal failed for dTol=0.005"), std::string::npos);
  const std::vector<std::vector<Vector>> after = shapesOf(cylinder);
  for (std::size_t f = 0; f < after.size(); ++f) {
    EXPECT_EQ(farthestMove(before[f], after[f]), 0) << "face " << f;
  }
  std::size_t k = 0;
  for (const auto& face : cylinder.faces) {
    for (const auto& curve : face->loops()[0]->curves) EXPECT_EQ(curve.get(), trims[k++]);
  }
}

TEST(SkinHealing, SidePointsLeaveOneCornerAndArriveAtTheOther) {
  // The plane z = 0, and a side along it from (0, 0) to (10, 0) between corners 1 and 3 above it:
  // the points rise along the line z = 1 + x / 5.
  iTorv::NurbsSurf plane(knots(1, 1, 0, 10), knots(1, 1, 0, 10));
  for (int i = 0; i < 4; ++i) plane.setCtrlPt(i % 2, i / 2, Vector(10 * (i % 2), 10 * (i / 2), 0));
  const auto line = makeNurbsLine({0, 0, 0}, {10, 0, 0});
  CSkinTopology::CHalfEdge edge;
  edge.curve = line.get();
  CDataPointList points;
  std::vector<int> tags;
  CDataPointSubset fitSet;
  fitSet.list = &points;
  MK::List<int> boundary;
  MK::List<int> middle;
  ASSERT_TRUE(ITORV_SKIN::addSidePoints({&edge}, points, tags, fitSet, boundary, middle, plane,
                                        {0, 0, 1}, {10, 0, 3}, 0.01, {}));

  ASSERT_GE(points.size(), 2u);
  EXPECT_EQ(boundary.size(), points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const Vector& point = points[k].Point;
    EXPECT_NEAR(point[2], 1 + point[0] / 5, 1e-9) << k;
    EXPECT_NEAR(point[1], 0, 1e-9);
    EXPECT_EQ(tags[k], 0);
  }
  EXPECT_NEAR(points.front().Point[0], 0, 1e-9);
  EXPECT_NEAR(points.back().Point[0], 10, 1e-9);
  const int last = static_cast<int>(points.size()) - 1;
  for (const MK::List<int>& list : {fitSet.indices, middle}) {
    EXPECT_FALSE(std::ranges::count(list, 0) || std::ranges::count(list, last));
  }
}

}  // namespace
