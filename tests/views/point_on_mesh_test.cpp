/*
 * Checks how a picked point and its normal are converted between world coordinates and those of
 * the thing they lie on. A point picked on a prop is given in the world and stored in the prop's
 * coordinates, whereas one on a surface object is given and stored in the object's own.
 * getWorldPointAndNormal leads back to the world in both cases, and fails when there is neither.
 */
#include "views/picking/point_on_mesh.h"

#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"

namespace {

using Vec = CPointOnMesh::Vec;
using testing::DoubleNear;
using testing::ElementsAre;

// A quarter turn about z, then 10 along x: (1, 0, 0) goes to (10, 1, 0).
vtkSmartPointer<vtkTransform> quarterTurnAndShift() {
  auto transform = vtkSmartPointer<vtkTransform>::New();
  // Makes each later step act after the earlier ones. With VTK's default order the shift would
  // come first, and (1, 0, 0) would end at (0, 11, 0).
  transform->PostMultiply();
  transform->RotateZ(90);
  transform->Translate(10, 0, 0);
  return transform;
}

// A quarter turn in floating point leaves tiny remainders where zeros belong, so exact comparison
// would fail.
auto near(double x, double y, double z) {
  return ElementsAre(DoubleNear(x, 1e-12), DoubleNear(y, 1e-12), DoubleNear(z, 1e-12));
}

TEST(PointOnMesh, APointOnAMovedPropIsKeptInItsOwnCoordinatesAndComesBackInTheWorld) {
  auto actor = vtkSmartPointer<vtkActor>::New();
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mapper->SetInputData(mesh);
  actor->SetMapper(mapper);
  actor->SetUserTransform(quarterTurnAndShift());

  const Vec world{10, 1, 0}, worldNormal{0, 1, 0};
  const CPointOnMesh picked(&world, &worldNormal, actor, nullptr);
  // Taking back the shift gives (0, 1, 0), and taking back the turn (1, 0, 0). The normal is only
  // turned, never shifted.
  EXPECT_THAT(picked.getPoint(), near(1, 0, 0));
  Vec point, normal;
  picked.getPointAndNormal(point, normal);
  EXPECT_THAT(normal, near(1, 0, 0));
  EXPECT_EQ(picked.getPolyData(), mesh.Get());
  EXPECT_EQ(picked.getPropTransform(), actor->GetUserTransform());
  ASSERT_TRUE(picked.getWorldPointAndNormal(point, normal));
  EXPECT_THAT(point, near(10, 1, 0));
  EXPECT_THAT(normal, near(0, 1, 0));
}

TEST(PointOnMesh, ASurfaceIsTakenToTheWorldByItsPlacement) {
  oxaPolyData surface;
  getOxaUserData(&surface);
  ON_Xform placement = ON_Xform::Rotation(M_PI / 2, {0, 0, 1}, {0, 0, 0});
  // The right factor acts first, so this is the same turn and shift as in the test above.
  placement = ON_Xform::Translation({10, 0, 0}) * placement;
  setObjectUserDataXform(&surface, placement);
  const Vec at{1, 0, 0}, up{1, 0, 0};
  const CPointOnMesh picked(&at, &up, nullptr, &surface);
  EXPECT_EQ(picked.getPolyDataObject(), &surface);
  // Unlike with a prop, the point passed in is stored as it is.
  EXPECT_THAT(picked.getPoint(), near(1, 0, 0));
  Vec point, normal;
  ASSERT_TRUE(picked.getWorldPointAndNormal(point, normal));
  EXPECT_THAT(point, near(10, 1, 0));
  EXPECT_THAT(normal, near(0, 1, 0));
}

TEST(PointOnMesh, APointOnTheVolumeHasNoNormalAndWithoutAPropNoWorld) {
  auto actor = vtkSmartPointer<vtkActor>::New();
  const Vec at{1, 2, 3};
  const CPointOnMesh onVolume(&at, actor);
  Vec point, normal;
  ASSERT_TRUE(onVolume.getWorldPointAndNormal(point, normal));
  EXPECT_THAT(point, near(1, 2, 3));
  // The output is set to zero, so a caller can't take it for a direction.
  EXPECT_THAT(normal, near(0, 0, 0));
  EXPECT_EQ(onVolume.getObject(), nullptr);
  // Without a prop there is no way to the world, and the result has to be checked before the
  // outputs are used.
  EXPECT_FALSE(CPointOnMesh(&at, nullptr).getWorldPointAndNormal(point, normal));
}

}  // namespace
