/*
 * Checks the sleeve, safety cylinder and abutment segments computed from an implant's frame and a
 * set of sizes. The bodies are built for implants standing in several directions, and spanOf turns
 * the resulting mesh back into heights and radii about the implant's axis. The expected numbers
 * are therefore the same for every frame, whichever way the implant points.
 */
#include <vtkPolyData.h>

#include <numbers>

#include "kernel/base/rotation.h"
#include "tests/support/near.h"
#include "widgets/sleeve/abutment_geometry.h"
#include "widgets/sleeve/sleeve_source.h"

namespace {

using test::IsNear;

struct Range {
  double low, high;
};

/// The heights along the frame's axis from its base, and the radii from the axis, of all points.
std::pair<Range, Range> spanOf(vtkPolyData& mesh, const ImplantFrame& frame) {
  // Both ranges start inverted, so the first point sets low and high alike. A mesh without points
  // returns them inverted and fails the comparisons.
  Range heights{1e9, -1e9}, radii{1e9, -1e9};
  for (vtkIdType i = 0; i < mesh.GetNumberOfPoints(); ++i) {
    const Vec3d offset = Point3d(mesh.GetPoint(i)) - frame.base;
    const double height = dot(offset, frame.axis);
    // Taking away the part along the axis leaves the perpendicular part, whose length is the
    // radius. This needs an axis of unit length.
    const double radius = (offset - height * frame.axis).length();
    heights = {std::min(heights.low, height), std::max(heights.high, height)};
    radii = {std::min(radii.low, radius), std::max(radii.high, radius)};
  }
  return {heights, radii};
}

/// Implants standing every way, with the direction across each of them.
std::vector<ImplantFrame> frames() {
  std::vector<ImplantFrame> all;
  for (const Vec3d& axis : {Vec3d(0, 0, 1), Vec3d(0, 0, -1), Vec3d(0, -1, 0), Vec3d(1, 0, 0),
                            Vec3d(0.3, -0.4, 0.866).normalized()}) {
    // The tilt checks read sines and cosines straight from dot products, so across must be a unit
    // vector perpendicular to the axis.
    const Vec3d across = cross(axis, orthogonalVector(axis)).normalized();
    all.push_back({Point3d(12, -7, 31), axis, across});
  }
  return all;
}

AbutmentSizes sizes() {
  AbutmentSizes s;
  s.length1 = 1.5;
  s.length2 = 4;
  s.diameter = 3.6;
  s.angle = 20;
  s.sleeveDistance = 9;
  s.sleeveLength = 5;
  s.sleeveInnerRadius = 2.55;
  s.sleeveThickness = 0.5;
  s.safetyThickness = 1.5;
  s.safetyDepth = 13 + 1.5;
  // A diameter, unlike the sleeve's inner radius above: the safety cylinder's radius uses half of
  // it, 2.05.
  s.implantDiameter = 4.1;
  return s;
}

TEST(AbutmentGeometry, SleeveLiesAtItsRadiiAndHeightsForEveryAxis) {
  for (const ImplantFrame& frame : frames()) {
    SCOPED_TRACE(testing::PrintToString(frame.axis));
    vtkNew<oxaSleeveSource> sleeve;
    placeSleeve(*sleeve, guideSleeve(frame, sizes()), sizes().sleeveThickness);
    sleeve->Update();
    const auto [heights, radii] = spanOf(*sleeve->GetOutput(), frame);
    EXPECT_NEAR(heights.low, 9, 1e-5);
    // The sleeve starts 9 above the base and is 5 long, so it ends at 14.
    EXPECT_NEAR(heights.high, 14, 1e-5);
    EXPECT_NEAR(radii.low, 2.55, 1e-5);
    // The inner radius 2.55 plus the wall of 0.5.
    EXPECT_NEAR(radii.high, 3.05, 1e-5);
  }
}

TEST(AbutmentGeometry, SafetyCylinderReachesFromAboveTheShoulderToItsDepth) {
  for (const ImplantFrame& frame : frames()) {
    SCOPED_TRACE(testing::PrintToString(frame.axis));
    vtkNew<oxaCylinderSource> cylinder;
    placeCylinder(*cylinder, safetyCylinder(frame, sizes()));
    cylinder->Update();
    const auto [heights, radii] = spanOf(*cylinder->GetOutput(), frame);
    // The safety depth 13 + 1.5, counted downwards from the base.
    EXPECT_NEAR(heights.low, -14.5, 1e-5);
    EXPECT_NEAR(heights.high, 15, 1e-5);
    // Lowest and highest radius agree because the mesh has points on the cylinder's rim only and
    // none on its axis.
    EXPECT_NEAR(radii.low, 1.5 + 2.05, 1e-5);
    EXPECT_NEAR(radii.high, 1.5 + 2.05, 1e-5);
  }
}

TEST(AbutmentGeometry, SecondSegmentTiltsByTheAngleAboutTheDirectionAcross) {
  for (const ImplantFrame& frame : frames()) {
    SCOPED_TRACE(testing::PrintToString(frame.axis));
    const AxisBody first = firstAbutmentSegment(frame, sizes());
    const AxisBody second = secondAbutmentSegment(frame, sizes());
    EXPECT_THAT(first.start, IsNear(frame.base));
    // The second segment begins where the first ends, length1 = 1.5 along the axis.
    EXPECT_THAT(second.start, IsNear(frame.base + 1.5 * frame.axis, 1e-12));
    EXPECT_EQ(second.radius, 1.8);
    EXPECT_NEAR(dot(second.direction, frame.axis), std::cos(20 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(dot(second.direction, frame.across), 0, 1e-12);
    // Right-handed about the direction across.
    EXPECT_NEAR(dot(cross(frame.axis, second.direction), frame.across),
                std::sin(20 * std::numbers::pi / 180), 1e-12);
  }
  AbutmentSizes straight = sizes();
  straight.angle = 0;
  // Frame 2 has the axis (0, -1, 0); without an angle the second segment simply follows it.
  EXPECT_THAT(secondAbutmentSegment(frames()[2], straight).direction, IsNear({0, -1, 0}));
}

}  // namespace
