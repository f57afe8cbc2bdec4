/*
 * Checks the arc-shaped disk used for handles and the turning of an implant until its abutment
 * points along a master direction. Both are judged by the resulting geometry alone, without a
 * window.
 */
#include <vtkPolyData.h>

#include "tests/support/near.h"
#include "widgets/handles/disk_source.h"
#include "widgets/parallel_implants.h"

namespace {

using test::IsNear;

TEST(DiskSource, AnArcLiesAcrossItsNormalWithItsMiddleTowardsTheAim) {
  vtkNew<oxaDiskSource> disk;
  disk->Update();
  EXPECT_EQ(disk->GetOutput()->GetNumberOfPolys(), 10);

  disk->SetCircumferentialResolution(50);
  disk->SetRadialResolution(3);
  disk->SetArcFraction(0.3);
  disk->SetCenter(1, 2, 3);
  disk->SetNormalvector(1, 0, 0);
  disk->SetArcAimPoint(1, 2, 9);
  disk->Update();
  vtkPolyData* arc = disk->GetOutput();
  // 0.3 of 50 steps gives 15 spokes, hence 14 gaps, each with 3 rings: 42 polygons.
  EXPECT_EQ(arc->GetNumberOfPolys(), 42);
  EXPECT_NEAR(arc->GetBounds()[1] - arc->GetBounds()[0], 0, 1e-6);
  // With 4 points a spoke, point 31 = 7 * 4 + 3 is the outermost on the middle one of 15.
  EXPECT_THAT(Point3d(arc->GetPoint(31)), IsNear({1, 2, 3.5}, 1e-6));
}

TEST(ParallelImplants, TheAbutmentOfATiltedImplantEndsAlongTheMasters) {
  const C3DTransformation placement(RotationMatrix(Vector{1, 2, 0.5}, 0.7), Point3d(4, 5, 6), {});
  const Vec3d master = Vec3d(0.2, -0.1, 1).normalized();
  for (const Vec3d& own : {Vec3d(0, 0, 1), Vec3d(0, std::sin(0.3), std::cos(0.3))}) {
    const auto aligned = alignImplantParallel(master, placement, placement.rotateVector(own));
    EXPECT_THAT(aligned.rotateVector(own), IsNear(master, 1e-9));
    EXPECT_THAT(aligned.transformVertex(Point3d()), IsNear({4, 5, 6}));
    // Column 0 need not be perpendicular to the master; the normalised cross product keeps only
    // its turn about that direction.
    const Vec3d heading = cross(master, placement.rotation.column(0)).normalized();
    EXPECT_THAT(cross(master, aligned.rotation.column(0)).normalized(), IsNear(heading, 1e-7));
  }
}

}  // namespace
