#include <gtest/gtest.h>

#include <iterator>

#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/boolean/grazing_tube_and_foot.h"
#include "tests/support/mesh_shapes.h"

namespace {

// Where the tube passes its foot at a grazing angle, the crossings of a few faces are shorter than
// a micrometre; the union must still keep no two facets that cross.
TEST(TemplateSolid, ATubeAndItsFootThatMeetAtAGrazingAngleUniteIntoOneSolid) {
  const CFlatMesh foot = test::meshOf(test::kFootPoints, test::kFootTriangles);
  const CFlatMesh tube = test::meshOf(test::kTubePoints, test::kTubeTriangles);
  ASSERT_TRUE(Mesh::findSolidFaults(foot).isClosedSolid());
  ASSERT_TRUE(Mesh::findSolidFaults(tube).isClosedSolid());

  for (const auto& order : {std::vector{&foot, &tube}, std::vector{&tube, &foot}}) {
    const MeshUnion united = uniteMeshes({order.begin(), order.end()});
    ASSERT_TRUE(united.mesh) << united.failure;
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(*united.mesh);
    EXPECT_EQ(faults.intersectingPairs, 0);
    EXPECT_TRUE(faults.isClosedSolid());
  }
}

}  // namespace
