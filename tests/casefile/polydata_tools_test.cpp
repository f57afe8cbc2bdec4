/*
 * Adds a ring of 27 polygons to a four-faced tetrahedron, then shifts the model by -6 so that its
 * top moves from 6 to 0, after which another ring is refused.
 */
#include "casefile/meshes/polydata_tools.h"

#include "tests/casefile/samples.h"

namespace {

using namespace test;

TEST(ImplantModel, GetsARingAroundItsBaseAndIsLifted) {
  const auto model = tetrahedron(6);
  ASSERT_TRUE(addFlatRing(model));
  EXPECT_EQ(model->GetNumberOfPolys(), 4 + 27);
  EXPECT_EQ(polygonsOf(model).back(), (std::vector<vtkIdType>{56, 57, 5, 4}));
  EXPECT_FLOAT_EQ(model->GetPoint(4)[0], 1.6);
  EXPECT_FLOAT_EQ(model->GetPoint(5)[0], 3.52);

  EXPECT_EQ(model->GetBounds()[5], 6);
  ASSERT_TRUE(shiftPointsAlongZ(model, -6));
  EXPECT_EQ(model->GetBounds()[5], 0);
  EXPECT_FALSE(addFlatRing(model));
}

}  // namespace
