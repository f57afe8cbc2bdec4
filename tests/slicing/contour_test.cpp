/*
 * Checks how a surface is cut by a plane or by a panorama's curved slice, and how a second filter
 * hides removed cells. The fixture wires a sphere, a transform and a plane into one filter; its
 * tests change these inputs in place and ask for the contour again, with no update call of their
 * own. Expected values come from plain geometry, often the 6-8-10 right triangle between the
 * plane's distance, the circle's radius and the sphere's radius.
 */
#include <gmock/gmock.h>
#include <vtkCellData.h>
#include <vtkIntArray.h>
#include <vtkPlaneSource.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkWeakPointer.h>

#include "slicing/image_reslice.h"
#include "slicing/planar_intersection_filter.h"
#include "slicing/remove_cells_filter.h"
#include "slicing/vtk_bounds.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"
#include "tests/support/slice_scenes.h"

namespace {

using std::numbers::pi;
using test::IsNear;

// Each triangle gets three points of its own, so neighbours share no point ids. The first call
// creates the arrays, which lets a test start from an empty mesh.
void addTriangle(vtkPolyData& mesh, const std::array<Point3d, 3>& corners) {
  if (!mesh.GetPoints()) {
    mesh.SetPoints(vtkNew<vtkPoints>());
    mesh.SetPolys(vtkNew<vtkCellArray>());
  }
  mesh.GetPolys()->InsertNextCell(3);
  for (const Point3d& corner : corners) {
    mesh.GetPolys()->InsertCellPoint(mesh.GetPoints()->InsertNextPoint(corner.data()));
  }
  // The inserts went into arrays that the mesh already held; raising its time stamp makes a filter
  // fed with it run again.
  mesh.Modified();
}

class Contour : public testing::Test {
 protected:
  Contour() {
    sphere->SetRadius(10);
    sphere->SetThetaResolution(200);
    sphere->SetPhiResolution(200);
    filter->SetInputConnection(sphere->GetOutputPort());
    filter->SetTransform(0, placement);
    filter->SetPlaneSource(plane);
  }

  // Points are read in pairs, 0-1, 2-3 and so on, one pair to a segment, so the segments may come
  // in any order. An empty contour gives 0.
  double length() {
    vtkPolyData* contour = filter->GetContour();
    double sum = 0;
    for (vtkIdType i = 0; i < contour->GetNumberOfPoints(); i += 2) {
      const Point3d from(contour->GetPoint(i));
      sum += distanceBetween(from, Point3d(contour->GetPoint(i + 1)));
    }
    return sum;
  }

  // The point checks alone would pass a circle with gaps or with segments drawn twice; the total
  // length catches both.
  void expectCircle(const Point3d& centre, double radius) {
    EXPECT_NEAR(length(), 2 * pi * radius, 0.03);
    vtkPolyData* contour = filter->GetContour();
    for (vtkIdType i = 0; i < contour->GetNumberOfPoints(); ++i) {
      const Vec3d spoke = Point3d(contour->GetPoint(i)) - centre;
      ASSERT_NEAR(spoke.length(), radius, 0.005);
      ASSERT_NEAR(dot(spoke, Vec3d(plane->GetNormal())), 0, 1e-5);
    }
  }

  Box3d box() { return boxFromBounds(filter->GetContour()->GetBounds()); }

  vtkNew<vtkSphereSource> sphere;
  vtkNew<vtkTransform> placement;
  vtkNew<vtkPlaneSource> plane;
  vtkNew<oxaPlanarIntersectionFilter> filter;
};

TEST_F(Contour, OfASphereHasTheTrueRadiusAfterTwoHundredShifts) {
  const Vec3d normal(2 / 7.0, 3 / 7.0, 6 / 7.0);
  plane->SetNormal(normal[0], normal[1], normal[2]);
  // Asking for the contour after every shift lets an error carried from cut to cut add up. The
  // plane ends 200 * 0.03 = 6 from the centre, which leaves a radius of sqrt(100 - 36) = 8.
  for (int i = 0; i < 200; ++i) {
    plane->Push(0.03);
    filter->GetContour();
  }
  expectCircle(6 * normal, 8);
}

TEST_F(Contour, FollowsTheTransformTheNormalAndAMeshEditedInPlace) {
  expectCircle({0, 0, 0}, 10);
  placement->Translate(8, 0, 6);
  expectCircle({8, 0, 0}, 8);
  plane->SetNormal(1, 0, 0);
  expectCircle({0, 0, 6}, 6);
  sphere->SetCenter(-2, 1, 0);
  // With the placement the centre is now (6, 1, 6), 6 away from the plane x = 0, hence radius 8
  // around (0, 1, 6).
  expectCircle({0, 1, 6}, 8);
  plane->Push(40);
  EXPECT_EQ(length(), 0);
}

TEST_F(Contour, CornersAndEdgesOnTheCutLeaveNoGapAndKeepTheirScalars) {
  vtkNew<vtkPolyData> mesh;
  addTriangle(*mesh, {{{0, 0, 1}, {3, 0, 0}, {0, 0, -1}}});
  // Touches the plane z = 0 with one corner only, so it must add neither a segment nor a scalar.
  addTriangle(*mesh, {{{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}});
  addTriangle(*mesh, {{{0, 0, 0}, {0, 4, 0}, {0, 0, 2}}});
  vtkNew<vtkIntArray> scalars;
  for (const int value : {-3, 5, 12}) scalars->InsertNextValue(value);
  mesh->GetCellData()->SetScalars(scalars);
  filter->SetInputData(mesh);

  // The first triangle is cut from its corner (3, 0, 0) to the middle of the opposite edge, length
  // 3; the third lies on the plane with its edge of length 4.
  EXPECT_NEAR(length(), 3 + 4, 1e-6);
  vtkDataArray* passed = filter->GetContour()->GetCellData()->GetScalars();
  ASSERT_EQ(passed->GetNumberOfTuples(), 2);
  // The values -3 and 12 of the first and third triangles are expected as 0 and 9; the second
  // triangle's 5 has no tuple.
  EXPECT_EQ(passed->GetTuple1(0), 0);
  EXPECT_EQ(passed->GetTuple1(1), 9);
}

TEST_F(Contour, InThePanoramaFollowsTheOffsetAndTheCurve) {
  const test::CapturedDiagnostics diagnostics;
  sphere->SetRadius(5);
  placement->Translate(0, -30, 2);
  vtkNew<oxaImageReslice> reslice;
  filter->SetCurveObject(reslice);
  plane->SetNormal(0, 1, 0);

  const test::HalfCircle arch(30);
  reslice->setCurve(&arch);
  EXPECT_THAT(box().centre(), IsNear({15 * pi, 0, 2}, 0.01));
  EXPECT_NEAR(box().extent().z(), 10, 0.01);
  // The slice now passes 3 from the sphere's centre, so its half height is sqrt(25 - 9) = 4.
  reslice->setSliceOffset(3);
  EXPECT_NEAR(box().extent().z(), 8, 0.01);

  const test::HalfCircle wider(37);
  // The offset of 3 outlasts the change of curve: the slice has radius 34, which is 4 from the
  // sphere's centre at 30, so the half height is 3. The position along the picture still follows
  // the curve itself, 37 * pi / 2.
  reslice->setCurve(&wider);
  EXPECT_THAT(box().centre(), IsNear({18.5 * pi, 0, 2}, 0.01));
  EXPECT_NEAR(box().extent().z(), 6, 0.01);
  reslice->setCurve(nullptr);
  EXPECT_EQ(length(), 0);
}

// A view can go before the surfaces that it shows, whose cuts then hold its plane and reslice last.
TEST(ContourOwnership, TheViewsPlaneAndResliceGoWithTheLastCutThatHeldThem) {
  vtkWeakPointer<vtkPlaneSource> plane;
  vtkWeakPointer<oxaImageReslice> reslice;
  {
    vtkNew<oxaPlanarIntersectionFilter> cut;
    {
      vtkNew<vtkSphereSource> sphere;
      vtkNew<vtkPlaneSource> viewsPlane;
      vtkNew<oxaImageReslice> viewsReslice;
      plane = viewsPlane;
      reslice = viewsReslice;
      cut->SetInputConnection(sphere->GetOutputPort());
      cut->SetPlaneSource(viewsPlane);
      cut->SetCurveObject(viewsReslice);
      ASSERT_GT(cut->GetContour()->GetNumberOfPoints(), 0);
    }
    // The local references are gone here, so only the filter can be keeping both objects alive.
    EXPECT_TRUE(plane && reslice);
  }
  EXPECT_FALSE(plane);
  EXPECT_FALSE(reslice);
}

TEST(RemoveCellsFilter, ShowsWhatWasAddedAndNotRemovedSince) {
  vtkNew<vtkPolyData> markers;
  vtkNew<vtkRemoveCellsFilter> filter;
  filter->SetInputData(markers);
  // The filter is told of each cell right after it joins the mesh. The triangle lies in the plane
  // of constant x, so its lower x bound identifies it in `shown`.
  const auto add = [&](double x) {
    addTriangle(*markers, {{{x, 0, 0}, {x, 1, 0}, {x, 0, 1}}});
    filter->AddLastCell();
  };
  const auto shown = [&] {
    filter->Update();
    std::vector<double> places;
    for (vtkIdType i = 0; i < filter->GetOutput()->GetNumberOfCells(); ++i) {
      places.push_back(filter->GetOutput()->GetCell(i)->GetBounds()[0]);
    }
    return places;
  };

  add(1);
  add(2);
  filter->RemoveLastCell();
  EXPECT_THAT(shown(), testing::ElementsAre(1));
  add(3);
  EXPECT_THAT(shown(), testing::ElementsAre(1, 3));
  // Only two cells are still shown, so the third call finds nothing to remove and must not count:
  // 1 + 2 = 3 removals in all.
  for (int i = 0; i < 3; ++i) filter->RemoveLastCell();
  EXPECT_THAT(shown(), testing::IsEmpty());
  EXPECT_EQ(filter->GetNumberOfRemovedCells(), 3);
}

}  // namespace
