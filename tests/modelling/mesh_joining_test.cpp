/*
 * Tests operations that join, cut or extend meshes: closing patches and a fillet into a solid, a
 * boolean difference, bridging two edges, a rounded curtain along a rim, and section curves.
 * Inputs are discs, prisms, tubes and grids, whose volumes, areas and lengths can be worked out by
 * hand. Many calls change their mesh in place, so a test that tries several settings starts each
 * from a fresh copy.
 */
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/modelling/bridges.h"
#include "kernel/modelling/rounded_curtain.h"
#include "kernel/modelling/section_curves.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/spline/sampling.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;
using iTorv::NurbsSurf;

/// A prism of 24 sides around the z axis, facing outwards.
NurbsSurf wall(double radius, double low, double high) {
  // The cyclic knots close the polygon from the last of the 24 corners, 15° apart, back to the
  // first. The corners run anticlockwise and the second parameter runs upwards, which makes the
  // normal point outwards.
  NurbsSurf surface(knots(23, 1, 0, 1, knots::CyclicEnd), knots(1, 1, 0, 1));
  for (int i = 0; i < 24; ++i) {
    const double around = std::numbers::pi * i / 12;
    for (int j = 0; j < 2; ++j) {
      surface.setCtrlPt(i, j,
                        {radius * std::cos(around), radius * std::sin(around), j ? high : low});
    }
  }
  return surface;
}

TEST(CombineMeshes, JoinsTwoPatchesAndTheirFilletIntoASolid) {
  const CapturedDiagnostics quiet;
  const NurbsSurf fillet = wall(5.2, 0.1, 1.9), lower = wall(5, 0, 1), upper = wall(5, 2, 3);
  // The lower profile runs away from the axis and the upper one towards it, so the discs face down
  // and up. With 50 and 37 sides their rims do not match each other or the 24 sides of the fillet,
  // which also starts 0.2 further out and 0.1 higher.
  CFlatMesh pieces = revolvedMesh({{0, 0}, {4, 0}, {5, 0}}, 50);
  pieces.appendMesh(revolvedMesh({{5, 2}, {4, 2}, {0, 2}}, 37));
  meshFromNurbsSurfPerSpan(&fillet, pieces, 3, 3);
  // Joins only vertices that practically coincide; the gaps between discs and fillet are far wider
  // and are left to combineMeshes.
  pieces.mergeDuplicateVertices(1e-8);
  for (const bool triangles : {true, false}) {
    for (const bool fillAll : {true, false}) {
      CFlatMesh shell = pieces;
      combineMeshes(shell, &fillet, &lower, &upper, triangles, fillAll);
      EXPECT_THAT(shell, IsClosedSolidOfVolume(2 * polygonArea(5.2), 0.01)) << triangles << fillAll;
      EXPECT_EQ(judgeWithVtk(shell).parts, 1);
    }
  }
}

TEST(MeshBoolean, TakesTessellationsAsTheyCome) {
  CFlatMesh support, bore;
  // Both cylinders run from 0 to 5, so their end faces lie in the same planes, and their
  // tessellations are unlike. The sleeve keeps (16 - 4) * 5 = 60 times pi.
  meshFromNurbsSurfPerSpan(coneSurface(4, 4, 0, 5, true, true).get(), support, 7, 2);
  meshFromNurbsSurfPerSpan(coneSurface(2, 2, 0, 5, true, true).get(), bore, 13, 11);
  const auto sleeve = meshBoolean(&support, &bore, kDifference);
  EXPECT_THAT(sleeve, IsPrintableSolid(60 * std::numbers::pi, 0.7));
  // A line along the axis must meet nothing, or the bore would still be covered at an end.
  EXPECT_TRUE(sleeve->findLineHits({0, 0, 9}, {0, 0, 1}).empty());
}

TEST(BridgeBoundaryEdges, JoinsOnlySidesThatFaceEachOther) {
  CFlatMesh mesh;
  mesh.addQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  mesh.addQuad({2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0});
  // An edge cannot be bridged to itself, and the side at x = 3 faces away from the one at x = 1.
  // Only the sides at 1 and 2 face each other; the bridge adds the unit square between them, for
  // an area of 3.
  EXPECT_FALSE(bridgeBoundaryEdges(mesh, {1, 0.5, 0}, {1, 0.5, 0}, true));
  EXPECT_FALSE(bridgeBoundaryEdges(mesh, {1, 0.5, 0}, {3, 0.5, 0}, false));
  EXPECT_TRUE(bridgeBoundaryEdges(mesh, {1, 0.5, 0}, {2, 0.5, 0}, true));
  EXPECT_EQ(mesh.getTotalArea(), 3);
  EXPECT_TRUE(mesh.undoLastDelete());
  EXPECT_EQ(mesh.getNumberOfPolygons(), 2);
}

TEST(RoundedCurtain, ContinuesTheRimWithoutASeam) {
  const CapturedDiagnostics quiet;
  CFlatMesh disc = revolvedMesh({{10, 0}, {9, 0}, {0, 0}}, 200), band;
  addRoundedCurtainToBoundary(disc, {.rounding = 2, .direction = {0, 0, -1}, .endAlongSide = true},
                              &band);
  // The rim moves outwards but keeps its 200 edges, and the band has 7 polygons for each of them.
  EXPECT_EQ(disc.countBoundaryEdges(), 200);
  EXPECT_EQ(band.getNumberOfPolygons(), 7 * 200);
  EXPECT_NEAR(disc.getBoundingBox().max.x(), 13, 0.1);
  EXPECT_NEAR(disc.getPolygonNormal(disc.getNumberOfPolygons() - 1).z(), 1, 1e-3);
}

TEST(SectionCurves, GivesOneCurveAPlaneAllTheSameWay) {
  const CFlatMesh tube = revolvedMesh({{1, 0}, {1, 3}}, 6);
  const auto rings = planeCutPolylines(tube, {{}, {0, 0, 1}, {0, 0, 1}, 3, 0.5, 2.5}, {}, true);
  ASSERT_EQ(rings.size(), 3u);
  for (const auto& ring : rings) {
    EXPECT_TRUE(ring->uKnots().isCyclic());
    // A regular hexagon of radius 1 has sides of length 1, hence 6.
    EXPECT_NEAR(iTorv::getLengthU(*ring), 6, 1e-5);
    EXPECT_EQ(controlPolygonOrientation({0, 0, 1}, ring.get()),
              controlPolygonOrientation({0, 0, 1}, rings[0].get()));
  }

  CFlatMesh grid = gridMesh(5);
  // Removes one square from the first row, which the plane at y = 0.5 crosses, so the cut falls
  // into two pieces. With the last argument true the gap is bridged, and the curve has the full
  // length of 5.
  grid.deletePolygons(std::vector{4, 5});
  const MeshFunctions::PlaneStack plane{{0, 0.5, 0}, {0, 1, 0}, {}};
  EXPECT_EQ(planeCutPolylines(grid, plane).size(), 2u);
  EXPECT_NEAR(iTorv::getLengthU(*planeCutPolylines(grid, plane, {}, true).at(0)), 5, 1e-6);
}

TEST(SectionCurves, OrientationIsSeenFromTheAxis) {
  // The corners run anticlockwise seen from +z, which gives -1 for that axis and 1 for the
  // opposite one. An open polyline has no orientation and gives 0.
  const std::vector<Point3d> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const auto ring = makeNurbsPolyline(corners, true);
  EXPECT_EQ(controlPolygonOrientation({0, 0, 1}, ring.get()), -1);
  EXPECT_EQ(controlPolygonOrientation({0, 0, -1}, ring.get()), 1);
  EXPECT_EQ(controlPolygonOrientation({0, 0, 1}, makeNurbsPolyline(corners, false).get()), 0);
}

}  // namespace
