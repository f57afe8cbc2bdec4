#include <vtkActor.h>
#include <vtkAlgorithm.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>

#include "tests/support/near.h"
#include "widgets/markers/mesh_marker_set.h"

namespace {

using test::IsNear;
using Vec = MeshMarkerSet::Vec;

// What the markers' actor draws, brought up to date.
vtkPolyData* drawn(const MeshMarkerSet& set) {
  vtkMapper* mapper = set.getActor()->GetMapper();
  mapper->Update();
  return vtkPolyData::SafeDownCast(mapper->GetInputDataObject(0, 0));
}

std::array<double, 6> boundsOf(const MeshMarkerSet& set) {
  std::array<double, 6> bounds{};
  drawn(set)->GetBounds(bounds.data());
  return bounds;
}

TEST(MeshMarkerSet, AConeStandsWithItsTipOnThePointAndItsBodyAlongTheNormal) {
  MeshMarkerSet set(nullptr);
  set.addMarker({1, 2, 3}, {0, 0, 1});
  const auto bounds = boundsOf(set);
  EXPECT_NEAR(bounds[4], 3, 0.02);
  EXPECT_NEAR(bounds[5], 7, 0.02);
  EXPECT_NEAR(bounds[0], 1 - 1.02, 0.03);
  EXPECT_NEAR(bounds[1], 1 + 1.02, 0.03);

  // A longer normal gives the same cone.
  MeshMarkerSet longer(nullptr);
  longer.addMarker({1, 2, 3}, {0, 0, 5});
  const auto longBounds = boundsOf(longer);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(longBounds[i], bounds[i], 1e-9) << i;

  // Any direction: the tip is the point, the far end 4 mm along the normal.
  MeshMarkerSet tilted(nullptr);
  const Vec3d normal = Vec3d(1, -2, 0.5).normalized();
  tilted.addMarker({0, 0, 0}, {normal[0], normal[1], normal[2]});
  vtkPolyData* cones = drawn(tilted);
  double nearest = 1e9, farthest = -1e9;
  for (vtkIdType i = 0; i < cones->GetNumberOfPoints(); ++i) {
    const double along = dot(Point3d(cones->GetPoint(i)) - Point3d(), normal);
    nearest = std::min(nearest, along);
    farthest = std::max(farthest, along);
  }
  EXPECT_NEAR(nearest, 0, 0.02);
  EXPECT_NEAR(farthest, 4, 0.02);
}

// The picks of a point matching come one after the other; each must join the links of the last.
TEST(MeshMarkerSet, EveryMarkerOfALongRowIsKeptAndDrawn) {
  MeshMarkerSet set(nullptr);
  constexpr int kMarkers = 24;
  for (int i = 0; i < kMarkers; ++i) set.addMarker({10.0 * i, 0, 0}, {0, 0, 1});
  for (int i = 0; i < kMarkers; ++i) {
    Vec stored{};
    ASSERT_TRUE(set.getMarkerPoint(i, stored)) << i;
    EXPECT_THAT(Point3d(stored.data()), IsNear({10.0 * i, 0, 0}, 1e-9)) << i;
  }
  const auto bounds = boundsOf(set);
  EXPECT_NEAR(bounds[0], -1.02, 0.03);
  EXPECT_NEAR(bounds[1], 10.0 * (kMarkers - 1) + 1.02, 0.03);
}

TEST(MeshMarkerSet, MarkersAreKeptInTheMeshsCoordinatesAndFollowItsActor) {
  auto actor = vtkSmartPointer<vtkActor>::New();
  auto placement = vtkSmartPointer<vtkTransform>::New();
  placement->Translate(10, 0, 0);
  placement->RotateZ(90);
  actor->SetUserTransform(placement);
  MeshMarkerSet set(actor);
  EXPECT_EQ(set.getMarkedProp(), actor.Get());

  // World (10, 1, 0) with normal +y is mesh (1, 0, 0) with normal +x.
  set.addMarker({10, 1, 0}, {0, 1, 0});
  Vec stored{};
  ASSERT_TRUE(set.getMarkerPoint(0, stored));
  EXPECT_THAT(Point3d(stored.data()), IsNear({1, 0, 0}, 1e-9));
  auto bounds = boundsOf(set);
  EXPECT_NEAR(bounds[2], 1, 0.02);
  EXPECT_NEAR(bounds[3], 5, 0.02);

  // The mesh moves 20 mm up: so do its markers, whose stored point stays.
  placement->Translate(0, 0, 20);
  bounds = boundsOf(set);
  EXPECT_NEAR(bounds[4], 20 - 1.02, 0.03);
  EXPECT_NEAR(bounds[5], 20 + 1.02, 0.03);
  EXPECT_NEAR(bounds[2], 1, 0.02);
  ASSERT_TRUE(set.getMarkerPoint(0, stored));
  EXPECT_THAT(Point3d(stored.data()), IsNear({1, 0, 0}, 1e-9));
}

TEST(MeshMarkerSet, MarkersComeOffTheEndAndAnEmptySetSaysSo) {
  MeshMarkerSet set(nullptr);
  EXPECT_FALSE(set.removeLastMarker());
  Vec point{};
  EXPECT_FALSE(set.getMarkerPoint(0, point));
  for (double x : {1.0, 2.0, 3.0}) set.addMarker({x, 0, 0}, {0, 0, 1});
  EXPECT_EQ(set.getMarkerCount(), 3);
  EXPECT_TRUE(set.removeLastMarker());
  EXPECT_EQ(set.getMarkerCount(), 2);
  ASSERT_TRUE(set.getMarkerPoint(1, point));
  EXPECT_DOUBLE_EQ(point[0], 2);
  EXPECT_FALSE(set.getMarkerPoint(2, point));
  EXPECT_NEAR(boundsOf(set)[1], 2 + 1.02, 0.03);

  // A marker added after one came off is the newest.
  set.addMarker({7, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(set.getMarkerPoint(2, point));
  EXPECT_DOUBLE_EQ(point[0], 7);

  set.removeAllMarkers();
  EXPECT_EQ(set.getMarkerCount(), 0);
  EXPECT_FALSE(set.getActor()->GetVisibility());
}

// The set's own triangles, ahead of the filters that draw them.
vtkPolyData* storedTriangles(const MeshMarkerSet& set) {
  vtkAlgorithm* step = set.getActor()->GetMapper()->GetInputAlgorithm();
  // Up to the filter whose input is given as data.
  while (vtkAlgorithm* before = step->GetInputAlgorithm(0, 0)) {
    if (before->GetNumberOfInputPorts() == 0) break;
    step = before;
  }
  return vtkPolyData::SafeDownCast(step->GetInputDataObject(0, 0));
}

TEST(MeshMarkerSet, EveryTriangleIsFoundByItsNumberAfterEachAddition) {
  MeshMarkerSet set(nullptr);
  for (int i = 0; i < 12; ++i) {
    set.addMarker({double(i), 0, 0}, {0, 0, 1});
    vtkPolyData* triangles = storedTriangles(set);
    ASSERT_TRUE(triangles);
    ASSERT_EQ(triangles->GetNumberOfCells(), i + 1);
    for (vtkIdType cell = 0; cell <= i; ++cell) {
      vtkIdType count = 0;
      const vtkIdType* ids = nullptr;
      triangles->GetCellPoints(cell, count, ids);
      ASSERT_EQ(count, 3) << i << " " << cell;
      EXPECT_DOUBLE_EQ(triangles->GetPoint(ids[0])[0], double(cell)) << i;
    }
  }
}

}  // namespace
