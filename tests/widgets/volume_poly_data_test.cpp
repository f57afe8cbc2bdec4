/*
 * Checks how a display object holds, replaces and duplicates its mesh and actor, and how a model
 * is coloured by the angle between its normals and a direction. The display tests read reference
 * counts to see whether a replaced mesh is let go. The colouring tests build separate triangles
 * with chosen normals, call colorBackcut on their actor, and read the colours from the mapper that
 * the actor has afterwards.
 */
#include "widgets/guide/volume_poly_data.h"

#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkTransform.h>
#include <vtkUnsignedCharArray.h>

#include <cmath>
#include <numbers>

namespace {

// Makes a new mesh at each call, held by the returned pointer alone, so a count above 1 means that
// something else holds it too.
vtkSmartPointer<vtkPolyData> triangle() {
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  mesh->SetPoints(points);
  vtkNew<vtkCellArray> cells;
  const vtkIdType corners[] = {0, 1, 2};
  cells->InsertNextCell(3, corners);
  mesh->SetPolys(cells);
  return mesh;
}

TEST(VolumePolyData, ASecondMeshReleasesTheFirstAndNullShowsNothing) {
  oxaVolumePolyData display;
  ASSERT_TRUE(display.getActor());
  vtkSmartPointer<vtkPolyData> first = triangle();
  display.setPolyData(first);
  EXPECT_EQ(display.polyData(), first.Get());
  EXPECT_GT(first->GetReferenceCount(), 1);
  // The temporary pointer is gone after this statement, so from here on the display keeps the
  // second mesh alive.
  display.setPolyData(triangle());
  EXPECT_EQ(first->GetReferenceCount(), 1);  // only this test holds it now
  // The first mesh is still alive here, so the second cannot have been given its address and
  // comparing pointers is meaningful.
  EXPECT_NE(display.polyData(), first.Get());
  display.setPolyData(nullptr);
  EXPECT_EQ(display.polyData(), nullptr);
  EXPECT_EQ(first->GetReferenceCount(), 1);
}

TEST(VolumePolyData, IsNamedByItsTypeAndNeverStored) {
  oxaVolumePolyData display;
  setObjectTypeString(&display, u"Mucosa-Support-Solid");
  EXPECT_EQ(display.type(), "Mucosa-Support-Solid");
  const ON_ClassId* registered =
      ON_ClassId::Find(ON_UuidFromString("369993F6-60EA-40b2-8176-14DFC29BAF22"));
  ASSERT_NE(registered, nullptr);
  EXPECT_STREQ(registered->ClassName(), "oxaVolumePolyData");
  const auto copy = display.Duplicate();
  EXPECT_EQ(copy->type(), "Mucosa-Support-Solid");
  // The copy shares the actor instead of getting its own, so a change made to the actor through
  // one shows in the other.
  EXPECT_EQ(copy->getActor(), display.getActor());
  EXPECT_TRUE(display.IsValid());
}

/// Triangles each facing its own direction, apart from one another, so that every point takes its
/// triangle's normal.
vtkSmartPointer<vtkPolyData> facingTriangles(const std::vector<Vec3d>& normals) {
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> cells;
  for (std::size_t k = 0; k < normals.size(); ++k) {
    const Vec3d n = normals[k].normalized();
    // A helper almost parallel to n would give a cross product near zero, so y replaces x once
    // |n[0]| reaches 0.9.
    const Vec3d helper = std::abs(n[0]) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    // Walking origin, origin + u, origin + v turns counter-clockwise about n, which makes n the
    // facet's normal. For n = (0, 0, 1), u is (0, 1, 0), v is (-1, 0, 0), and u × v is n again.
    const Vec3d u = cross(n, helper).normalized(), v = cross(n, u);
    // The sides from the origin have length 1, so a spacing of 10 keeps neighbours from touching.
    const Vec3d origin{10.0 * k, 0, 0};
    vtkIdType ids[3];
    for (int c = 0; c < 3; ++c) {
      const Vec3d p = origin + (c == 1 ? u : c == 2 ? v : Vec3d{0, 0, 0});
      ids[c] = points->InsertNextPoint(p[0], p[1], p[2]);
    }
    cells->InsertNextCell(3, ids);
  }
  mesh->SetPoints(points);
  mesh->SetPolys(cells);
  return mesh;
}

// A normal at `degrees` from the direction (0, 0, 1).
Vec3d tilted(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {std::sin(a), 0, std::cos(a)};
}

// The rows compare the cosine of each angle, and leave the exact limits open: green may begin
// anywhere between 0.17 and 0.34, and yellow between 0 and 0.17.
TEST(BackcutColours, FollowTheAngleOfEachNormalToTheDirection) {
  const struct {
    double degrees;
    std::array<int, 3> colour;
  } cases[] = {
      {0, {0, 255, 0}},     // along the direction
      {70, {0, 255, 0}},    // 0.34
      {80, {255, 255, 0}},  // 0.17
      {90, {255, 0, 0}},    // parallel to it
      {180, {255, 0, 0}},   // facing away
  };
  std::vector<Vec3d> normals;
  for (const auto& item : cases) normals.push_back(tilted(item.degrees));
  vtkNew<vtkActor> actor;
  vtkNew<vtkPolyDataMapper> mapper;
  // The mesh holds only points and polygons, so the normals must be worked out from the winding of
  // its corners.
  mapper->SetInputData(facingTriangles(normals));
  actor->SetMapper(mapper);
  const double direction[3] = {0, 0, 1};
  ASSERT_TRUE(colorBackcut(actor, direction));
  EXPECT_NE(actor->GetMapper(), mapper.Get());  // the model's own display stays as it was

  auto* coloured = vtkPolyData::SafeDownCast(actor->GetMapper()->GetInputAsDataSet());
  ASSERT_NE(coloured, nullptr);
  auto* colours = vtkUnsignedCharArray::SafeDownCast(coloured->GetPointData()->GetScalars());
  ASSERT_NE(colours, nullptr);
  EXPECT_STREQ(colours->GetName(), "Colors");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    for (int corner = 0; corner < 3; ++corner) {
      // Triangle k owns the points 3k to 3k + 2, so triangle 2 has 6, 7 and 8. This relies on the
      // colouring keeping the number and order of the points.
      const auto id = static_cast<vtkIdType>(3 * k + corner);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(colours->GetTypedComponent(id, c), cases[k].colour[c]) << cases[k].degrees;
      }
    }
  }
}

TEST(BackcutColours, TurnTheNormalsByTheActorsPlacementButNotTheDirection) {
  vtkNew<vtkActor> actor;
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(facingTriangles({{1, 0, 0}}));  // across the direction: red as it lies
  actor->SetMapper(mapper);
  vtkNew<vtkTransform> placement;
  placement->RotateY(-90);  // turns +x onto +z
  actor->SetUserTransform(placement);
  const double direction[3] = {0, 0, 1};
  ASSERT_TRUE(colorBackcut(actor, direction));
  auto* coloured = vtkPolyData::SafeDownCast(actor->GetMapper()->GetInputAsDataSet());
  auto* colours = vtkUnsignedCharArray::SafeDownCast(coloured->GetPointData()->GetScalars());
  // Green proves that only the normal was turned: with neither turned, or with both, the two would
  // stay perpendicular and the point would be red.
  EXPECT_EQ(colours->GetTypedComponent(0, 0), 0);
  EXPECT_EQ(colours->GetTypedComponent(0, 1), 255);
  // A null actor is refused with false, without being dereferenced.
  EXPECT_FALSE(colorBackcut(nullptr, direction));
}

}  // namespace
