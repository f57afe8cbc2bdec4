#include "registration/cone_surface.h"

#include <gmock/gmock.h>

#include <cmath>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/mesh_shapes.h"

namespace {

// The distance of the surface from the z axis at its points, and their heights, on a grid.
struct Reach {
  double low = 1e9, high = -1e9, zLow = 1e9, zHigh = -1e9;
};

Reach reachOf(const iTorv::NurbsSurf& surface) {
  Reach reach;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      const double u = surface.getStartU() + (surface.getEndU() - surface.getStartU()) * i / 20;
      const double v = surface.getStartV() + (surface.getEndV() - surface.getStartV()) * j / 20;
      const Vector p = surface.pointAt(u, v);
      reach.zLow = std::min(reach.zLow, p[2]);
      reach.zHigh = std::max(reach.zHigh, p[2]);
      if (p[2] > -9.5) {
        reach.low = std::min(reach.low, std::hypot(p[0], p[1]));
        reach.high = std::max(reach.high, std::hypot(p[0], p[1]));
      }
    }
  }
  return reach;
}

TEST(ConeSurface, AnImplantOfOneWidthGivesNineTenthsOfItFromItsApexToNineTenthsUp) {
  // An implant of 4 mm diameter, 10 mm long, its shoulder at 0.
  const CFlatMesh implant = test::cylinderMesh(2, -10, 0, 48);
  const auto surface = fitConeSurface(implant);
  ASSERT_TRUE(surface);
  const Reach reach = reachOf(*surface);
  EXPECT_NEAR(reach.zLow, -10, 1e-6);
  EXPECT_NEAR(reach.zHigh, -1, 0.05);
  // The circles lie a little inside the polygon of the mesh, whose corners reach 2 mm.
  EXPECT_NEAR(reach.high, 0.9 * 2, 0.01);
  EXPECT_GT(reach.low, 0.9 * 2 * std::cos(3.1416 / 48) - 0.01);
}

TEST(ConeSurface, AMeshThatNoPlaneMeetsTwiceGivesNone) {
  EXPECT_FALSE(fitConeSurface(CFlatMesh()));
  // A flat square meets only the lowest plane.
  EXPECT_FALSE(fitConeSurface(test::gridMesh(4)));
}

}  // namespace
