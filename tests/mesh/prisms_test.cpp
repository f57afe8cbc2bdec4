/*
 * Checks that extrudeFacetsToPrisms turns each polygon into a mesh of its own, with VTK judging
 * closedness and volume, and that it appends to the vector it is given.
 */
#include "kernel/mesh/tools/prisms.h"

#include <gmock/gmock.h>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using test::judgeWithVtk;

TEST(FacetPrisms, EachTriangleBecomesAClosedPrismOfItsAreaTimesItsHeight) {
  const CFlatMesh grid = test::gridMesh(2);
  // Along -z the prisms face outwards, along +z inwards, and VTK's volume turns negative;
  // slanted, the height is 0.8 of the length.
  struct Case {
    Vec3d direction;
    double height;
    double orientation;
  } cases[] = {{{0, 0, -1}, 2, 1}, {{0, 0, 1}, 2, -1}, {{0.6, 0, -0.8}, 1.6, 1}};
  for (const Case& c : cases) {
    // A fresh vector for each case, because results are appended.
    std::vector<std::unique_ptr<CFlatMesh>> prisms;
    extrudeFacetsToPrisms(grid, c.direction, 2, prisms);
    ASSERT_EQ(prisms.size(), 8u);
    for (const auto& prism : prisms) {
      EXPECT_EQ(prism->getNumberOfVertices(), 6);
      EXPECT_EQ(prism->getNumberOfPolygons(), 5);
      const test::Verdict verdict = judgeWithVtk(*prism);
      EXPECT_TRUE(verdict.isSolid());
      // Each grid triangle has the area 0.5; slanted, the volume is 0.5 * 1.6 = 0.8.
      EXPECT_NEAR(verdict.volume, c.orientation * 0.5 * c.height, 1e-5);
    }
  }
}

TEST(FacetPrisms, QuadsGiveEightCornersAndNothingGivesNothing) {
  const CFlatMesh box = test::boxMesh({0, 0, 0}, {1, 1, 1}, true);
  std::vector<std::unique_ptr<CFlatMesh>> prisms;
  // The side faces are pushed within their own planes. At length 1 their corners raised from z = 0
  // would land on those at z = 1; at 0.5 all eight stay distinct.
  extrudeFacetsToPrisms(box, {0, 0, 1}, 0.5, prisms);
  ASSERT_EQ(prisms.size(), 6u);
  for (const auto& prism : prisms) {
    EXPECT_EQ(prism->getNumberOfVertices(), 8);
    EXPECT_EQ(prism->getNumberOfPolygons(), 6);
  }
  extrudeFacetsToPrisms(CFlatMesh(), {0, 0, 1}, 1, prisms);
  // The empty mesh adds nothing and leaves the six earlier prisms in place.
  EXPECT_EQ(prisms.size(), 6u);
}

TEST(FacetPrisms, NoHeightMergesTopAndBottom) {
  std::vector<std::unique_ptr<CFlatMesh>> prisms;
  extrudeFacetsToPrisms(test::gridMesh(1), {0, 0, 1}, 0, prisms);
  // A flat prism is still delivered, not skipped.
  ASSERT_EQ(prisms.size(), 2u);
  EXPECT_EQ(prisms[0]->getNumberOfVertices(), 3);
}

}  // namespace
