/*
 * Checks rotations about a centre and plane-segment intersection against results worked out by
 * hand.
 */
#include "kernel/base/projections.h"

#include "tests/support/near.h"

namespace {

TEST(Projections, PointsTurnAboutTheirCentreOrNotAtAll) {
  Point3d point(2, 1, 5);
  EXPECT_FALSE(rotatePointAroundAxis({1, 1, 0}, {}, 90, point));
  EXPECT_FALSE(rotatePointBetweenDirections({1, 1, 0}, {0, 1, 0}, {0, 1, 0}, point));
  // The refused calls must have left the point alone: its offset (1, 0, 5) turns into (0, 1, 5),
  // and the next call turns it back.
  ASSERT_TRUE(rotatePointAroundAxis({1, 1, 0}, {0, 0, 3}, 90, point));
  EXPECT_THAT(point, test::IsNear({1, 2, 5}));
  ASSERT_TRUE(rotatePointBetweenDirections({1, 1, 0}, {0, 1, 0}, {1, 0, 0}, point));
  EXPECT_THAT(point, test::IsNear({2, 1, 5}));
}

TEST(Projections, ASegmentCrossesMissesOrLiesInAPlane) {
  double t = 0;
  const auto hit = [&](const LineSegment& s) {
    return intersectPlaneWithSegment({}, {0, 0, 1}, s, t);
  };
  // From z = -1 to 3 the plane is met after 1 / 4 of the way.
  EXPECT_EQ(hit({{0, 0, -1}, {0, 0, 3}}), PlaneHit::Point);
  EXPECT_EQ(t, 0.25);
  EXPECT_EQ(hit({{0, 0, 1}, {0, 0, 3}}), PlaneHit::None);
  EXPECT_EQ(hit({{0, 0, 1}, {1, 0, 1}}), PlaneHit::None);
  EXPECT_EQ(hit({{0, 0, 0}, {1, 0, 0}}), PlaneHit::InPlane);
}

}  // namespace
