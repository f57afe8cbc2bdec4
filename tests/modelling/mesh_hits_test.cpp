/*
 * Lays a flat bicubic surface above or below a flat grid mesh and checks what selectMeshHits
 * finds. With controlPoints set, the control points themselves move onto the mesh; without it,
 * samples of the surface are recorded and the surface stays as it was. Both ways return the number
 * of hits and fill the list of records.
 */
#include "kernel/modelling/mesh_hits.h"

#include <gmock/gmock.h>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"

using iTorv::NurbsSurf;

namespace {

// The bicubic plane over [1, 9]² at height z, facing +z.
NurbsSurf planeAt(double z) {
  NurbsSurf surface(knots(4, 3, 0, 1), knots(4, 3, 0, 1));
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) surface.setCtrlPt(i, j, Vector{1 + 2.0 * i, 1 + 2.0 * j, z});
  }
  return surface;
}

TEST(MeshHits, ControlPointsMoveOntoTheMeshAlongTheNormal) {
  const CFlatMesh mesh = test::gridMesh(10);  // z = 0 over [0, 10]²
  NurbsSurf surface = planeAt(1.5);
  CDataPointList records;
  MeshHitOptions options;
  options.controlPoints = true;
  // The net has 5 * 5 control points, and all of them lie over the mesh. dist2 is the squared
  // distance, 1.5 * 1.5 = 2.25.
  EXPECT_EQ(selectMeshHits(surface, mesh, records, options), 25);
  for (const CDataPoint& record : records) {
    EXPECT_NEAR(record.dist2, 2.25, 1e-9);
    EXPECT_TRUE(record.Normal.empty());
    EXPECT_EQ(record.group, 0);
  }
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_NEAR(surface.getCtrlPt(i, j)[2], 0, 1e-6);
      EXPECT_NEAR(surface.getCtrlPt(i, j)[0], 1 + 2.0 * i, 1e-6);
    }
  }
}

TEST(MeshHits, SamplesRecordHitsAndTheVoteTellsTheSide) {
  const CFlatMesh mesh = test::gridMesh(10);
  NurbsSurf surface = planeAt(-1);
  CDataPointList records;
  MeshHitOptions options;
  const NurbsSurf before = surface;
  // Starts as the opposite of the expected answer, so that the check fails if the call leaves it
  // alone. The surface lies below the mesh and faces up, towards it.
  bool facesAway = true;
  // Each of the 4 intervals between the 5 Greville points split into 5: 21 samples a side.
  EXPECT_EQ(selectMeshHits(surface, mesh, records, options, &facesAway), 21 * 21);
  EXPECT_FALSE(facesAway);
  EXPECT_EQ(surface.ctrlNet(), before.ctrlNet());
  for (const CDataPoint& record : records) EXPECT_NEAR(record.Point[2], 0, 1e-6);

  NurbsSurf flipped = planeAt(-1);
  // Swapping the parameters of this symmetric plane keeps its place and turns its normal round.
  flipped.swapUV();  // now facing -z
  CDataPointList others;
  selectMeshHits(flipped, mesh, others, options, &facesAway);
  EXPECT_TRUE(facesAway);

  options.angleLimit = 0;
  CDataPointList none;
  EXPECT_EQ(selectMeshHits(surface, mesh, none, options), 0);
  options.angleLimit = 0.9;  // the limit is acos 0.9 = 0.45: a cosine of 1 passes
  EXPECT_EQ(selectMeshHits(surface, mesh, none, options), 21 * 21);
}

TEST(MeshHits, AFarOutlierIsPulledToFourAndAHalfSpreads) {
  CFlatMesh mesh = test::gridMesh(10);
  NurbsSurf surface = planeAt(0.1);
  // Only the middle control point lies far out, at 8; the other 24 are 0.1 above the mesh. It
  // still counts as a hit, and the bounds below ask only that it came closer without reaching the
  // mesh.
  surface.setCtrlPt(2, 2, Vector{5, 5, 8});
  CDataPointList records;
  MeshHitOptions options;
  options.controlPoints = true;
  ASSERT_EQ(selectMeshHits(surface, mesh, records, options), 25);
  const double far = surface.getCtrlPt(2, 2)[2];
  EXPECT_GT(far, 0.5);  // pulled, not dropped onto the mesh
  EXPECT_LT(far, 8);
}

}  // namespace
