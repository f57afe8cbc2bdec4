#include <gtest/gtest.h>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/face_corners.h"
#include "kernel/surfnet/seam_patches.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/surfnet/nets.h"

namespace {

/// A bicubic patch of 5 x 5 control points over [x0, x0 + 10] x [0, 10], raised by `lift` at its
/// control points along x = x0 + 10 (its east side) and bent by a bump in between.
std::unique_ptr<iTorv::NurbsSurf> patch(double x0, double eastLift = 0, double westLift = 0) {
  auto surface = std::make_unique<iTorv::NurbsSurf>(knots(4, 3, 0, 1), knots(4, 3, 0, 1));
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      const double z = (i == 4 ? eastLift : i == 0 ? westLift : 0) + 0.2 * (j % 2);
      surface->setCtrlPt(i, j, Vector(x0 + 2.5 * i, 2.5 * j, z));
    }
  }
  return surface;
}

/// The distance of a point from a curve of the patch at u = 0: the nearest of 400 samples, refined
/// by a ternary search between its neighbours.
double distanceToWestSide(const iTorv::NurbsSurf& patch, const Vector& point) {
  const auto at = [&](double t) { return distanceBetween(point, patch.pointAt(0, t)); };
  int best = 0;
  for (int k = 1; k <= 400; ++k) best = at(k / 400.0) < at(best / 400.0) ? k : best;
  double low = std::max(0, best - 1) / 400.0;
  double high = std::min(400, best + 1) / 400.0;
  for (int step = 0; step < 100; ++step) {
    const double a = low + (high - low) / 3;
    const double b = high - (high - low) / 3;
    (at(a) < at(b) ? high : low) = at(a) < at(b) ? b : a;
  }
  return at((low + high) / 2);
}

/// The largest distance of a point of A's east side from B's west side.
double largestGap(CCoEdge& seam) {
  double largest = 0;
  for (int k = 0; k <= 200; ++k) {
    largest = std::max(
        largest, distanceToWestSide(*seam.rightPatch(), seam.leftPatch()->pointAt(1, k / 200.0)));
  }
  return largest;
}

struct TwoFaces {
  TwoFaces(double mismatch) {
    a.surface = patch(0, mismatch);
    b.surface = patch(10);
    seam.leftLoop = &a.loop;
    seam.leftPosition = uvEast;
    seam.rightLoop = &b.loop;
    seam.rightPosition = uvWest;
  }
  Qsn::Face a;
  Qsn::Face b;
  CCoEdge seam;
};

class NetSeamsBySolver : public ::testing::TestWithParam<bool> {};

TEST_P(NetSeamsBySolver, BringsTwoPatchesTogetherAlongTheirSeam) {
  TwoFaces faces(0.05);
  ASSERT_GT(largestGap(faces.seam), 0.04);
  const Vector inner = faces.a.surface->getCtrlPt(2, 2);
  CSeamPatches seams;
  seams.useNLS = GetParam();
  seams.seams.push_back(&faces.seam);
  // Conjugate gradients need many more steps than Gauss-Newton on this problem.
  EXPECT_TRUE(seams.optimize(0.001, seams.useNLS ? 10 : 200, false, 0.5, false));
  EXPECT_GT(seams.sampleTotal, 0);
  // Both sides' boundary rows move, ten points in five places; the inner points stay.
  EXPECT_EQ(seams.variableCount(), 10);
  EXPECT_LT(largestGap(faces.seam), 0.001);
  EXPECT_EQ(faces.a.surface->getCtrlPt(2, 2), inner);
  EXPECT_GE(seams.variableIndex(faces.b.surface.get(), 0, 3), 0);
  EXPECT_EQ(seams.variableIndex(faces.b.surface.get(), 1, 3), -1);
}

INSTANTIATE_TEST_SUITE_P(NetSeams, NetSeamsBySolver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GaussNewton" : "Gradients"; });

TEST(NetSeams, PatchesThatMeetAlreadyStayAsTheyAre) {
  TwoFaces faces(0);
  const iTorv::NurbsSurf before = *faces.a.surface;
  CSeamPatches seams;
  seams.seams.push_back(&faces.seam);
  seams.optimize(0.001, 10, false, 0.5, false);
  EXPECT_TRUE(seams.converged);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(faces.a.surface->getCtrlPt(4, j), before.getCtrlPt(4, j));
}

/// A seam problem without a bottom along its first line: there its value falls as fast as its
/// slope at the start promises, however long the step, so that the line search runs away and
/// gives up, after trials that moved the patches far along the line. It reports a millionth of
/// its gradient, which makes the line's steps long.
class BottomlessSeams : public CSeamPatches {
 protected:
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override {
    const double value = CSeamPatches::evaluate(withGradient, gradient, x, alpha, direction);
    if (withGradient) gradient.scale(1e-6);
    if (alpha == 0) return m_start = value;
    return m_start - alpha;  // the minimiser scales each direction to a slope of -1
  }

 private:
  double m_start = 0;
};

TEST(NetSeams, AFailedLineSearchLeavesThePatchesAtTheMinimisersResult) {
  TwoFaces faces(0.05);
  const iTorv::NurbsSurf a = *faces.a.surface;
  const iTorv::NurbsSurf b = *faces.b.surface;
  BottomlessSeams seams;
  seams.seams.push_back(&faces.seam);
  seams.optimize(0.001, 10, false, 0.5, false);
  // The first line failed, so the minimiser ends where it began.
  EXPECT_EQ(seams.iteration(), 1);
  EXPECT_FALSE(seams.converged);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(faces.a.surface->getCtrlPt(i, j), a.getCtrlPt(i, j)) << i << ", " << j;
      EXPECT_EQ(faces.b.surface->getCtrlPt(i, j), b.getCtrlPt(i, j)) << i << ", " << j;
    }
  }
}

TEST(NetSeams, WithoutSeamsThereIsNothingToMove) {
  const test::CapturedDiagnostics diagnostics;
  CSeamPatches seams;
  EXPECT_TRUE(seams.optimize(0.001, -1, false, 0.5, false));
  EXPECT_EQ(seams.variableCount(), 0);
  EXPECT_EQ(diagnostics.text(), "no Variables here. \n");
}

TEST(NetSeams, NormalTermsAlsoAlignTheNormalsAcrossTheSeam) {
  TwoFaces faces(0);
  // A kink: the east row of A rises along x, so that its normals tilt against B's.
  for (int j = 0; j < 5; ++j) {
    Vector p = faces.a.surface->getCtrlPt(3, j);
    p[2] -= 1;
    faces.a.surface->setCtrlPt(3, j, p);
  }
  CSeamPatches seams;
  seams.seams.push_back(&faces.seam);
  seams.optimize(0.01, 200, true, 5, false);
  EXPECT_LT(largestGap(faces.seam), 0.01);
  EXPECT_LT(seams.normalStats.maximum, 0.2);
}

TEST(NetSeams, IndexesTheControlPointsAlongASide) {
  auto surface = std::make_unique<iTorv::NurbsSurf>(knots(5, 3, 0, 1), knots(3, 3, 0, 1));
  int i = 0;
  int j = 0;
  EXPECT_TRUE(getCtrlPtIndex(*surface, uvEast, 2, i, j, 1));
  EXPECT_EQ(std::pair(i, j), std::pair(4, 2));
  EXPECT_TRUE(getCtrlPtIndex(*surface, uvNorth, 5, i, j, 0));
  EXPECT_EQ(std::pair(i, j), std::pair(5, 3));
  const test::CapturedDiagnostics diagnostics;
  // Beyond the net the index is refused, not used.
  EXPECT_FALSE(getCtrlPtIndex(*surface, uvWest, 4, i, j, 0));
  EXPECT_FALSE(getCtrlPtIndex(*surface, uvSouthWest, 0, i, j, 0));
  EXPECT_EQ(diagnostics.text(), "s_j out of range.\ngetCtrlPtIndex: unknown Position. \n");
}

TEST(NetSeams, SamplingTwiceGivesTheSameSamplesInTheSameOrder) {
  TwoFaces faces(0.02);
  faces.b.surface->reverseDir(kDirV);  // B's west side runs the other way
  const int first = faces.seam.sampleSeam(nullptr);
  const std::vector<SeamSample> samples = faces.seam.samples;
  EXPECT_EQ(faces.seam.sampleSeam(nullptr), first);
  ASSERT_GT(first, 4);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(samples[k].leftParam, faces.seam.samples[k].leftParam);
    // Corresponding points pair up although the sides run against each other.
    const Vector left = faces.a.surface->pointAt(1, samples[k].leftParam);
    const Vector right = faces.b.surface->pointAt(0, samples[k].rightParam);
    EXPECT_LT(distanceBetween(left, right), 0.03);
  }
}

}  // namespace

namespace {

TEST(NetFaces, CornersPairIntoSidesEitherWayRound) {
  EXPECT_EQ(sideBetweenCorners(uvSouthEast, uvSouthWest), uvSouth);
  EXPECT_EQ(sideBetweenCorners(uvSouthWest, uvSouthEast), uvSouth);
  EXPECT_EQ(sideBetweenCorners(uvNorthWest, uvSouthWest), uvWest);
  const test::CapturedDiagnostics diagnostics;
  EXPECT_EQ(sideBetweenCorners(uvSouthWest, uvNorthEast), undefinedPosition);
  EXPECT_EQ(diagnostics.text(), "returning undefinedPosition.\n");

  auto surface = patch(0);
  EXPECT_EQ(cornerForDegenerateSide(uvSouthWest, surface.get()), uvSouthWest);
  surface->addBoundaryPosition(uvSouth);
  EXPECT_EQ(cornerForDegenerateSide(uvSouthWest, surface.get()), uvSouthEast);
  EXPECT_EQ(cornerForDegenerateSide(uvSouthEast, surface.get()), uvSouthWest);
  EXPECT_EQ(cornerForDegenerateSide(uvNorthEast, surface.get()), uvNorthEast);
  // A corner is its control point, not an evaluated point.
  EXPECT_EQ(boundaryPoint({.position = uvNorthEast, .surface = surface.get()}),
            surface->getCtrlPt(4, 4));
}

TEST(NetFaces, AnUpdateWithoutFitsSaysWhyAndAnEmptySkinHeals) {
  Qsn::CSurfaceNet net;
  addLattice(net, 2, 2);
  const CFlatMesh plane = test::gridMesh(20);
  net.mesh = &plane;
  net.updateTopology();
  const test::CapturedDiagnostics diagnostics;
  EXPECT_FALSE(net.updateFaces(false, false));
  EXPECT_NE(diagnostics.text().find("it was given no fitting"), std::string::npos);
  EXPECT_EQ(net.faces().front()->patch(), nullptr);
  net.locked = true;
  EXPECT_FALSE(net.updateFaces(false, false));
  EXPECT_FALSE(net.deletePointAtRay({5, 5, 10}, {0, 0, -1}, 150));
  net.locked = false;
  EXPECT_EQ(Qsn::CSurfaceNet().makeSkin(), 1);
}

}  // namespace
