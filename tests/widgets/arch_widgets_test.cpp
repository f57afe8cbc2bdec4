#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vtkKochanekSpline.h>
#include <vtkParametricSpline.h>

#include "tests/support/near.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

using test::IsNear;

/// The arch of the examples: outer handles 25 either side and 50 behind the middle one.
vtkSmartPointer<oxaSplineWidgetOcclusion> exampleArch(double z = 0) {
  auto spline = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  spline->SetNumberOfHandles(3);
  spline->SetHandlePosition(0, -25, -50, z);
  spline->SetHandlePosition(1, 0, 0, z);
  spline->SetHandlePosition(2, 25, -50, z);
  spline->SetTension(-1, true);
  return spline;
}

Point3d tensionHandleOf(oxaSplineWidgetOcclusion& spline) {
  return Point3d(spline.GetTensionHandlePosition());
}

TEST(OcclusionSpline, TextHoldsJawThreeHandlesAndTensionEachFollowedByABlank) {
  const auto fresh = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  EXPECT_EQ(fresh->toString(), "0 -0.5 -0.5 -0.5 -0.25 -0.25 -0.25 0 0 0 -1 ");

  const auto arch = exampleArch(10);
  EXPECT_EQ(arch->toString(), "0 -25 -50 10 0 0 10 25 -50 10 -1 ");
  const auto copy = exampleArch();
  copy->Jaw = 1;
  copy->SetHandlePosition(1, 1.0 / 3, 0.1 + 0.2, 7);
  copy->fromString(arch->toString());
  EXPECT_EQ(copy->Jaw, 0);
  EXPECT_EQ(copy->toString(), arch->toString());

  // Sixteen digits: 0.1 + 0.2 comes back as 0.3, one third with all its digits.
  copy->SetHandlePosition(1, 1.0 / 3, 0.1 + 0.2, 7);
  EXPECT_EQ(copy->toString(), "0 -25 -50 10 0.3333333333333333 0.3 7 25 -50 10 -1 ");
}

TEST(OcclusionSpline, AnUnreadableTextKeepsTheJawAndTheTension) {
  const auto arch = exampleArch();
  arch->Jaw = 1;
  arch->SetTension(-2);
  arch->fromString("x 1 2 3");
  EXPECT_EQ(arch->Jaw, 1);
  EXPECT_EQ(arch->Tension, -2);
}

TEST(OcclusionSpline, DragsKeepTheArchSymmetricAndTheTensionInRange) {
  struct Case {
    const char* what;
    int handle;
    Vec3d by;
    bool fine;
    Point3d h0, h1, h2;
  };
  const Case cases[] = {
      {"outer handle", 0, {5, 0, 0}, false, {-20, -50, 0}, {0, 0, 0}, {20, -50, 0}},
      {"outer handle, finely", 0, {5, 0, 0}, true, {-24.5, -50, 0}, {0, 0, 0}, {24.5, -50, 0}},
      {"other outer handle", 2, {0, 10, 0}, false, {-25, -40, 0}, {0, 0, 0}, {25, -40, 0}},
      {"middle handle, along the axis only",
       1,
       {3, -4, 0},
       false,
       {-25, -50, 0},
       {0, -4, 0},
       {25, -50, 0}},
  };
  for (const Case& c : cases) {
    const auto arch = exampleArch();
    const Point3d tension = tensionHandleOf(*arch);
    arch->fineMode = c.fine;
    arch->setCurrentHandleIndex(c.handle);
    arch->MovePoint({0, 0, 0}, Point3d() + c.by);
    EXPECT_THAT(arch->handle(0), IsNear(c.h0, 1e-9)) << c.what;
    EXPECT_THAT(arch->handle(1), IsNear(c.h1, 1e-9)) << c.what;
    EXPECT_THAT(arch->handle(2), IsNear(c.h2, 1e-9)) << c.what;
    // The tension handle keeps its place beside the middle handle.
    EXPECT_THAT(tensionHandleOf(*arch), IsNear(tension + (c.h1 - Point3d()), 1e-9)) << c.what;
  }
}

TEST(OcclusionSpline, TheTensionHandleMovesAcrossTheArchAndOnlyWithinItsRange) {
  const auto arch = exampleArch();
  EXPECT_THAT(tensionHandleOf(*arch), IsNear(Point3d(20 + 20.0 / 3, 0, 0), 1e-9));
  arch->setCurrentHandleIndex(-1);
  arch->MovePoint({0, 0, 0}, {5, 3, 0});
  EXPECT_THAT(tensionHandleOf(*arch), IsNear(Point3d(25 + 20.0 / 3, 0, 0), 1e-9));
  EXPECT_NEAR(arch->Tension, -1.75, 1e-12);
  auto* kochanek = vtkKochanekSpline::SafeDownCast(arch->GetParametricSpline()->GetXSpline());
  EXPECT_NEAR(kochanek->GetDefaultTension(), -1.75, 1e-12);

  // To 40 or beyond, or to 20 or nearer, is refused as a whole.
  arch->MovePoint({0, 0, 0}, {10, 0, 0});
  arch->MovePoint({0, 0, 0}, {-12, 0, 0});
  EXPECT_NEAR(arch->Tension, -1.75, 1e-12);
}

TEST(OcclusionSpline, TensionSetsTheHandleDistanceAndAnOutOfRangeOneIsKeptButNotApplied) {
  const auto arch = exampleArch();
  arch->SetTension(0);
  EXPECT_NEAR(distanceBetween(tensionHandleOf(*arch), arch->handle(1)), 20, 1e-9);
  arch->SetTension(-3);
  EXPECT_NEAR(distanceBetween(tensionHandleOf(*arch), arch->handle(1)), 40, 1e-9);
  arch->SetTension(0.5);
  EXPECT_EQ(arch->Tension, 0.5);
  auto* kochanek = vtkKochanekSpline::SafeDownCast(arch->GetParametricSpline()->GetXSpline());
  EXPECT_EQ(kochanek->GetDefaultTension(), -3);
}

TEST(OcclusionSpline, TwoHandlesMoveOnlyAsAWhole) {
  const auto arch = exampleArch();
  arch->SetNumberOfHandles(2);
  const Point3d h0 = arch->handle(0);
  arch->setCurrentHandleIndex(0);
  arch->MovePoint({0, 0, 0}, {5, 0, 0});
  EXPECT_THAT(arch->handle(0), IsNear(h0, 0));
  arch->Translate({0, 0, 0}, {5, 0, 0});
  EXPECT_THAT(arch->handle(0), IsNear(h0 + Point3d(5, 0, 0), 1e-12));
}

TEST(OcclusionSpline, NewHandlesLieEvenlyAlongTheOldCurveAndOneHandleIsRefused) {
  const auto arch = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  arch->SetNumberOfHandles(1);
  EXPECT_EQ(arch->GetNumberOfHandles(), 5);
  arch->SetNumberOfHandles(3);
  EXPECT_THAT(arch->handle(0), IsNear(Point3d(-0.5, -0.5, -0.5), 1e-9));
  EXPECT_THAT(arch->handle(1), IsNear(Point3d(0, 0, 0), 1e-9));
  EXPECT_THAT(arch->handle(2), IsNear(Point3d(0.5, 0.5, 0.5), 1e-9));
  arch->SetResolution(1);
  EXPECT_EQ(arch->GetResolution(), 49);
  arch->SetResolution(2);
  EXPECT_EQ(arch->GetResolution(), 2);
  arch->SetProjectionNormal(7);
  EXPECT_EQ(arch->GetProjectionNormal(), 3);
  arch->SetProjectionNormal(-1);
  EXPECT_EQ(arch->GetProjectionNormal(), 0);
}

TEST(BitePlane, PlacingResetsTheNormalAndTheOriginIsHeldInsideTheCase) {
  const auto plane = vtkSmartPointer<oxaImplicitPlaneWidget>::New();
  plane->SetNormal(0, 0, 1);
  double bounds[6] = {-10, 10, -10, 10, -10, 10};
  plane->PlaceWidget(bounds);
  EXPECT_THAT(plane->normal(), IsNear(Point3d(1, 0, 0), 0));

  plane->originBounds = [] { return Box3d(Point3d(0, 0, 0), Point3d(10, 20, 30)); };
  double outside[3] = {-5, 25, 15};
  plane->SetOrigin(outside);
  EXPECT_THAT(Point3d(outside), IsNear(Point3d(0.1, 19.9, 15), 1e-12));
  EXPECT_THAT(plane->origin(), IsNear(Point3d(0.1, 19.9, 15), 1e-12));

  plane->SetDiagonalRatio(3);
  EXPECT_EQ(plane->GetDiagonalRatio(), 2);
  plane->SetDiagonalRatio(-1);
  EXPECT_EQ(plane->GetDiagonalRatio(), 0);
  // A plane source needs a view.
  EXPECT_EQ(plane->getPlaneSource(), nullptr);
}

}  // namespace
