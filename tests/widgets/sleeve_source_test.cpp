/*
 * Checks the meshes of a sleeve source and a cylinder source by geometry: point positions are
 * turned into height and radius on the axis, and face directions are worked out from the order of
 * the corners. The first two tests run over the same list of axes and trace the one in use. They
 * pick points and cells by index, so the order in which the sources emit them is part of what is
 * tested. The last two tests cover counts, limits and defaults.
 */
#include <vtkCellArray.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolygon.h>

#include "tests/support/near.h"
#include "widgets/sleeve/sleeve_source.h"

namespace {

using test::IsNear;

// Height is signed and counted from the centre; radius is the distance from the axis.
struct AxisPosition {
  double height;
  double radius;
};

/// Where a point lies on the axis from `center` along `direction`, which need not be a unit vector.
AxisPosition onAxis(const Point3d& point, const Point3d& center, const Vec3d& direction) {
  // Taking out the length keeps heights in the mesh's own units: along (0, 0, -3) a sleeve of
  // height 5 must still measure 5, not 15.
  const Vec3d unit = direction.normalized();
  const Vec3d offset = point - center;
  const double height = dot(offset, unit);
  return {height, (offset - height * unit).length()};
}

// The normal follows the order of the cell's points, so a source that reversed this order would
// flip it.
Vec3d polygonNormal(vtkPolyData& mesh, vtkIdType cell) {
  vtkNew<vtkIdList> ids;
  mesh.GetCellPoints(cell, ids);
  double normal[3];
  vtkPolygon::ComputeNormal(mesh.GetPoints(), static_cast<int>(ids->GetNumberOfIds()),
                            ids->GetPointer(0), normal);
  return Vec3d(normal);
}

Point3d polygonCentre(vtkPolyData& mesh, vtkIdType cell) {
  vtkNew<vtkIdList> ids;
  mesh.GetCellPoints(cell, ids);
  Vec3d sum;
  for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) sum += Vec3d(mesh.GetPoint(ids->GetId(i)));
  return Point3d() + sum / static_cast<double>(ids->GetNumberOfIds());
}

// Straight down used to be drawn upwards, and axes of other lengths went astray.
const Vec3d kAxes[] = {{0, 0, 1}, {0, 1, 0},        {0, -1, 0},  {1, 0, 0},    {0, 0, -3},
                       {1, 1, 0}, {0.2, -0.3, 0.9}, {-2, -5, 1}, {1e-4, -1, 0}};

TEST(SleeveSource, WallsLieAtTheirRadiiAndEndsAtTheirHeightsForEveryAxis) {
  const Point3d center(3, -2, 7);
  for (const Vec3d& axis : kAxes) {
    SCOPED_TRACE(testing::PrintToString(axis));
    vtkNew<oxaSleeveSource> sleeve;
    sleeve->SetCenter(center.data());
    sleeve->SetDirection(axis.data());
    sleeve->SetHeight(5);
    sleeve->SetRadius(1.1);
    sleeve->SetRadiusOuter(1.6);
    sleeve->SetResolution(32);
    sleeve->Update();
    vtkPolyData* mesh = sleeve->GetOutput();
    // 32 facets, two walls, and a far and a near point on each: 32 * 2 * 2 = 128.
    ASSERT_EQ(mesh->GetNumberOfPoints(), 128);
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
      const AxisPosition at = onAxis(Point3d(mesh->GetPoint(i)), center, axis);
      // Even points lie at the far end and odd ones at the centre's height. The tolerance leaves
      // room for coordinates stored as floats.
      EXPECT_NEAR(at.height, i % 2 == 0 ? 5 : 0, 1e-5) << "point " << i;
      EXPECT_NEAR(at.radius, i < 64 ? 1.1 : 1.6, 1e-5) << "point " << i;
    }
    // Walls face away from the axis, rings against the direction.
    for (vtkIdType cell = 0; cell < mesh->GetNumberOfPolys(); ++cell) {
      const Vec3d normal = polygonNormal(*mesh, cell);
      // Cells 0 to 63 are the two walls of 32 quads each; any after them belong to the rings.
      if (cell < 64) {
        // A quad's centre lies half the height up the axis, so the part along the axis must go
        // before directions are compared. The inner wall, too, has to face outwards.
        const Vec3d out = polygonCentre(*mesh, cell) - center;
        const Vec3d radial = out - dot(out, axis.normalized()) * axis.normalized();
        EXPECT_GT(dot(normal, radial.normalized()), 0.99) << "wall " << cell;
      } else {
        EXPECT_THAT(normal, IsNear(-axis.normalized(), 1e-5)) << "ring " << cell;
      }
    }
  }
}

TEST(CylinderSource, SideAndCapsLieOnTheAxisFromTheCentreForEveryAxis) {
  const Point3d center(-1, 4, 2);
  for (const Vec3d& axis : kAxes) {
    SCOPED_TRACE(testing::PrintToString(axis));
    vtkNew<oxaCylinderSource> cylinder;
    cylinder->SetCenter(center.data());
    cylinder->SetDirection(axis.data());
    cylinder->SetHeight(2.5);
    cylinder->SetRadius(0.8);
    cylinder->SetResolution(16);
    cylinder->Update();
    vtkPolyData* mesh = cylinder->GetOutput();
    ASSERT_EQ(mesh->GetNumberOfPoints(), 64);
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
      const AxisPosition at = onAxis(Point3d(mesh->GetPoint(i)), center, axis);
      // The 32 side points alternate far and near. Then come 16 for the far cap and 16 for the
      // near one: point 40 is at 2.5, point 50 at 0.
      const bool far = i < 32 ? i % 2 == 0 : i < 48;
      EXPECT_NEAR(at.height, far ? 2.5 : 0, 1e-5) << "point " << i;
      EXPECT_NEAR(at.radius, 0.8, 1e-5) << "point " << i;
    }
    // Cells 0 to 15 are the sides, so 16 and 17 are the far and near caps, each facing out of the
    // cylinder.
    EXPECT_THAT(polygonNormal(*mesh, 16), IsNear(axis.normalized(), 1e-5));
    EXPECT_THAT(polygonNormal(*mesh, 17), IsNear(-axis.normalized(), 1e-5));
  }
}

TEST(SleeveSource, CountsFollowResolutionAndCappingWithinTheirLimits) {
  struct Case {
    int resolution;
    bool capping;
    vtkIdType sleevePoints, sleeveQuads, cylinderPoints, cylinderPolygons;
  };
  // A cylinder keeps VTK's lower limit of three facets.
  for (const Case& c : {Case{64, false, 256, 128, 128, 64}, Case{64, true, 256, 256, 256, 66},
                        Case{6, true, 24, 24, 24, 8}, Case{6, false, 24, 12, 12, 6},
                        Case{1, false, 8, 4, 6, 3}, Case{600, false, 2048, 1024, 1024, 512}}) {
    // Resolution 1 becomes 2 for the sleeve, with 4 points per facet giving 8, and 3 for the
    // cylinder. 600 becomes 512 for both: 4 * 512 = 2048.
    SCOPED_TRACE(c.resolution);
    vtkNew<oxaSleeveSource> sleeve;
    sleeve->SetResolution(c.resolution);
    sleeve->SetCapping(c.capping);
    sleeve->Update();
    EXPECT_EQ(sleeve->GetOutput()->GetNumberOfPoints(), c.sleevePoints);
    EXPECT_EQ(sleeve->GetOutput()->GetNumberOfPolys(), c.sleeveQuads);

    vtkNew<oxaCylinderSource> cylinder;
    cylinder->SetResolution(c.resolution);
    cylinder->SetCapping(c.capping);
    cylinder->Update();
    EXPECT_EQ(cylinder->GetOutput()->GetNumberOfPoints(), c.cylinderPoints);
    EXPECT_EQ(cylinder->GetOutput()->GetNumberOfPolys(), c.cylinderPolygons);
    EXPECT_EQ(cylinder->GetOutput()->GetPointData()->GetNumberOfArrays(), 0);
  }

  // Negative radii are raised to 0, not turned positive.
  vtkNew<oxaSleeveSource> sleeve;
  sleeve->SetRadius(-1);
  sleeve->SetRadiusOuter(-2);
  EXPECT_EQ(sleeve->GetRadius(), 0);
  EXPECT_EQ(sleeve->GetRadiusOuter(), 0);
}

TEST(SleeveSource, DefaultsRunFromTheCentreAlongZ) {
  vtkNew<oxaSleeveSource> sleeve;
  sleeve->Update();
  double bounds[6];
  sleeve->GetOutput()->GetBounds(bounds);
  EXPECT_THAT(Point3d(bounds[4], bounds[5], bounds[1]), IsNear({0, 1, 1}, 1e-6));
  EXPECT_EQ(sleeve->GetOutput()->GetPoints()->GetDataType(), VTK_FLOAT);
}

}  // namespace
