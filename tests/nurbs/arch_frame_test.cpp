/*
 * Asks for the frame of an arch curve at a given point and compares its plane, side and tangent
 * with values worked out by hand, for a parabola drawn in both directions and for a straight line.
 */
#include <gmock/gmock.h>

#include "kernel/nurbs/projection/arch_frame.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "tests/support/near.h"

namespace {

using test::IsWithin;

// A parabola from (-20, 0) over (0, 20) to (20, 0): at (10, 15) it runs along (1, -1), and the
// arch's inside lies towards (-1, -1).
TEST(ArchFrame, PointsInwardsAndOutwardsAlongTheArchWhicheverWayItWasDrawn) {
  const double h = std::sqrt(0.5);
  const Vector onArch(10, 15, 0);
  for (const bool reversed : {false, true}) {
    const Vector start(reversed ? 20 : -20, 0, 0);
    // The middle control point at height 40 puts the apex at half that, 20, which is the plane
    // point expected below.
    const auto curve = makeQuadraticCurve(start, Vector(0, 40, 0), -1.0 * start);
    for (const double beyond : {-2.0, 0.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "reversed " << reversed << ", beyond " << beyond);
      // The offset of up to 2 runs along the curve's normal, so the nearest point stays (10, 15)
      // and the frame must not change.
      const ArchFrame lower = getArchFrameAtPoint(*curve, true, onArch + beyond * Vector(h, h, 0));
      EXPECT_THAT(lower.planeNormal, IsWithin(Vector(0, 0, 1), 1e-9));
      EXPECT_THAT(lower.planePoint, IsWithin(Vector(0, 20, 0), 1e-9));
      EXPECT_THAT(lower.side, IsWithin(Vector(-h, -h, 0), 1e-6));
      EXPECT_THAT(lower.tangent, IsWithin(Vector(h, -h, 0), 1e-6));
      EXPECT_THAT(getArchFrameAtPoint(*curve, false, onArch).planeNormal,
                  IsWithin(Vector(0, 0, -1), 1e-9));
    }
  }
}

TEST(ArchFrame, AStraightArchHasNoPlane) {
  const auto line = makeQuadraticCurve(Vector(-20, 0, 0), Vector(0, 0, 0), Vector(20, 0, 0));
  const ArchFrame frame = getArchFrameAtPoint(*line, true, Vector(5, 3, 0));
  // Collinear control points span no plane, so the normal and side are exactly zero, but the
  // tangent is still given.
  EXPECT_THAT(frame.planeNormal, IsWithin(Vector(0, 0, 0), 0));
  EXPECT_THAT(frame.side, IsWithin(Vector(0, 0, 0), 0));
  EXPECT_THAT(frame.tangent, IsWithin(Vector(1, 0, 0), 1e-9));
}

}  // namespace
