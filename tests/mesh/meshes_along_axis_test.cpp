#include "kernel/mesh/search/meshes_along_axis.h"

#include <gmock/gmock.h>

#include <numbers>

#include "tests/support/mesh_shapes.h"

namespace {

using test::boxMesh;

/// A polygon of the box's face at z = `low`.
int bottomFacet(const CFlatMesh& box) {
  for (int polygon = 0; polygon < box.getNumberOfPolygons(); ++polygon) {
    if (box.getPolygonNormal(polygon).z() < -0.99f) return polygon;
  }
  return -1;
}

TEST(MeshesAlongAxis, FacingPlatesReadTheirGapSignedInBothVariants) {
  // The upper plate's underside against the lower plate's top at z = 0.
  for (const double gap : {0.5, -0.3}) {
    const CFlatMesh upper = boxMesh({-2, -2, float(gap)}, {2, 2, float(gap) + 1});
    const CFlatMesh lower = boxMesh({-3, -3, -1}, {3, 3, 0});
    EXPECT_NEAR(compareMeshesAlongAxis(&upper, &lower, -1, -1), gap, 1e-5) << gap;
    ASSERT_GE(bottomFacet(upper), 0);
    EXPECT_NEAR(compareMeshesAlongAxis(&upper, &lower, bottomFacet(upper), 5), gap, 1e-5) << gap;
  }
}

TEST(MeshesAlongAxis, TheMostPopulatedClassWinsAndTheSmallerKeyATie) {
  // Two triangles of the lower mesh stand under a face 0.5 above, two under one 0.7 above, and
  // two more under the 0.7 one decide for it.
  CFlatMesh upper = boxMesh({0, 0, 0.5f}, {2, 1, 1});
  upper.appendMesh(boxMesh({2, 0, 0.7f}, {5, 1, 1}));
  const auto strip = [](float from, int squares) {
    CFlatMesh mesh;
    for (float x = from; x < from + squares; x += 1) {
      mesh.addTriangle({x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0});
      mesh.addTriangle({x, 0, 0}, {x + 1, 1, 0}, {x, 1, 0});
    }
    return mesh;
  };
  CFlatMesh tie = strip(0.5f, 1);
  tie.appendMesh(strip(2.5f, 1));
  EXPECT_NEAR(compareMeshesAlongAxis(&upper, &tie, -1, -1), 0.5, 1e-5);
  CFlatMesh more = strip(0.5f, 1);
  more.appendMesh(strip(2.5f, 2));
  EXPECT_NEAR(compareMeshesAlongAxis(&upper, &more, -1, -1), 0.7, 1e-5);
}

TEST(MeshesAlongAxis, NothingFacingGivesExactlyZero) {
  const CFlatMesh upper = boxMesh({-2, -2, 0.5f}, {2, 2, 1.5f});
  const CFlatMesh far = boxMesh({-3, -3, 6.5f}, {3, 3, 7});  // above the 6 mm band
  EXPECT_EQ(compareMeshesAlongAxis(&upper, &far, -1, -1), 0.0);
  EXPECT_EQ(compareMeshesAlongAxis(&upper, nullptr, 0, 5), 0.0);
  const Vec3f down(0, 0, -1);
  EXPECT_EQ(compareMeshesAlongAxis(&upper, &far, bottomFacet(upper), 5, &down), 0.0);
}

TEST(MeshesAlongAxis, ARegionStopsAtA10DegreeCreaseAndCrossesA2DegreeOne) {
  // Three panels along x, the second bent 2° from the first, the third 10° from the second.
  CFlatMesh mesh;
  const auto at = [](double x, double bend1, double bend2) {
    const double rad = std::numbers::pi / 180;
    double z = 0;
    if (x > 1) z += std::sin(bend1 * rad) * (std::min(x, 2.0) - 1);
    if (x > 2) z += std::sin((bend1 + bend2) * rad) * (x - 2);
    return Point3f(float(x), 0, float(z));
  };
  std::vector<int> bottom, top;
  for (int k = 0; k <= 6; ++k) {
    const Point3f p = at(k * 0.5, 2, 10);
    bottom.push_back(mesh.addVertex(p));
    top.push_back(mesh.addVertex({p.x(), 1, p.z()}));
  }
  for (int k = 0; k < 6; ++k) {
    mesh.addPolygon({bottom[k], bottom[k + 1], top[k + 1]});
    mesh.addPolygon({bottom[k], top[k + 1], top[k]});
  }
  EXPECT_THAT(collectSmoothRegion(&mesh, 0, 5), testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
  EXPECT_THAT(collectSmoothRegion(&mesh, 0, 1), testing::ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(collectSmoothRegion(&mesh, 99, 5), testing::ElementsAre(99));
  EXPECT_TRUE(collectSmoothRegion(nullptr, 0, 5).empty());
}

}  // namespace
