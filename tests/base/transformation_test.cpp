/*
 * Pins down rotations, rigid motions and line geometry by values worked out by hand or reached by
 * a second route, such as single turns multiplied together, finite differences, or two motions
 * applied one after the other. The checks lean on each other: matrices are compared row by row
 * against a default Matrix3, which is the identity, and vectors through the IsNear matcher. Inputs
 * gather where formulas degenerate, at parallel, opposite, zero-length or coincident geometry.
 */
#include "kernel/base/transformation.h"

#include <gtest/gtest.h>

#include <numbers>

#include "kernel/base/lines.h"
#include "tests/support/near.h"

namespace {

using std::numbers::pi;
using test::IsNear;

void expectNear(const Matrix3& actual, const Matrix3& expected, double tolerance = 1e-12) {
  for (int row = 0; row < 3; ++row) EXPECT_THAT(actual[row], IsNear(expected[row], tolerance));
}

TEST(Rotation, TurnsOneDirectionIntoAnotherAlsoWhenNearlyParallel) {
  const Vec3d from(1, 2, -2);
  const Vec3d nudge(0, 1, 1);
  // The nudge is at right angles to from (2 - 2 = 0), so the last three targets miss parallel or
  // opposite by tiny angles, where a cross product nearly vanishes and gives a poor axis.
  for (const Vec3d& to : {Vec3d(0, 5, 1), from, -from, from + 1e-4 * nudge, 1e-4 * nudge - from,
                          1e-11 * nudge - from}) {
    const RotationMatrix rotation(from, to);
    EXPECT_THAT(rotation * from.normalized(), IsNear(to.normalized())) << to;
    // A product equal to the identity proves the rows orthonormal; a mirror would pass that too,
    // so the determinant must also be +1.
    expectNear(rotation * rotation.transposed(), {});
    EXPECT_NEAR(rotation.determinant(), 1, 1e-12);
  }
  // Opposite directions leave the axis open; for x it is settled as y. A zero vector has no
  // direction and gives no turn.
  EXPECT_THAT(RotationMatrix(Vec3d(1, 0, 0), Vec3d(-1, 0, 0)).axis(), IsNear({0, 1, 0}));
  expectNear(RotationMatrix(Vec3d(), from), {});
}

TEST(Rotation, AnglesAreRightHandedAndAppliedInTheNamedOrder) {
  EXPECT_THAT(RotationMatrix({0, 0, 2}, pi / 2) * Vector(1, 0, 0), IsNear({0, 1, 0}));
  Matrix3 rotation;
  setRotationFromAnglesZYX(rotation, {pi / 2, 0, pi / 2});
  // The angles are stored as x, y, z in both calls, and the last letter turns first: about x, (1,
  // 2, 3) becomes (1, -3, 2), then about z (3, 1, 2). The XYZ call turns about z first.
  EXPECT_THAT(rotation * Vec3d(1, 2, 3), IsNear({3, 1, 2}));
  setRotationFromAnglesXYZ(rotation, {pi / 2, 0, pi / 2});
  EXPECT_THAT(rotation * Vec3d(1, 2, 3), IsNear({-2, -3, 1}));

  // The closed form is the product of the three turns.
  for (const Vector& angles : {Vector(0, 0, 0), Vector(0, 0, pi / 2), Vector(0.4, -1.3, 2.9)}) {
    Matrix3 product;
    setRotationFromAnglesZYX(product, angles);
    setRotationFromRollPitchYaw(rotation, angles);
    expectNear(rotation, product);
  }
  // The matrix is still the one from the loop's last triple, so these angles must match that
  // triple.
  EXPECT_THAT(
      rotation * Vec3d(0, 0, 1),
      IsNear(RotationMatrix({0, 0, 1}, 2.9) * (RotationMatrix({0, 1, 0}, -1.3) *
                                               (RotationMatrix({1, 0, 0}, 0.4) * Vec3d(0, 0, 1)))));

  // Components along the axis, here 7 and -2, do not count. Results run from 0 up to but not
  // including 2 pi, so a reversed axis gives 3 pi / 2 and not -pi / 2.
  EXPECT_DOUBLE_EQ(angleAroundAxis({1, 0, 7}, {0, 1, -2}, {0, 0, 3}), pi / 2);
  EXPECT_DOUBLE_EQ(angleAroundAxis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(angleAroundAxis({0, 0, 1}, {1, 1, 0}, {0, 0, 1}), pi / 2);
  // Adding 2 pi to an angle of -1e-17 rounds to 2 pi itself, which the range excludes.
  EXPECT_LT(angleAroundAxis({1, 0, 0}, {1, -1e-17, 0}, {0, 0, 1}), 2 * pi);
}

TEST(Rotation, EulerDerivativesMatchCentralDifferences) {
  const auto at = [](const Vec3d& a) { return EulerRotationDerivatives(a[0], a[1], a[2]); };
  const Vec3d angles(0.3, -1.1, 2.0);
  Matrix3 expected;
  // Negated angles in reversed order give the inverse, so rotation() is the transpose of a turn by
  // a[2] about x, then a[1] about y, then a[0] about z.
  setRotationFromAnglesXYZ(expected, {-angles[2], -angles[1], -angles[0]});
  expectNear(at(angles).rotation(), expected);

  for (int k = 0; k < 3; ++k) {
    Vec3d step;
    step[k] = 1e-6;
    for (int row = 0; row < 3; ++row) {
      expected[row] =
          (at(angles + step).rotation()[row] - at(angles - step).rotation()[row]) / 2e-6;
    }
    // With steps of 1e-6 rounding alone costs about 1e-10 in the quotient, hence the looser
    // tolerance.
    expectNear(at(angles).derivatives()[k], expected, 1e-9);
  }
}

TEST(Transformation, InverseCompositionAndMatrixAgreeWithANonZeroCentre) {
  const C3DTransformation first(RotationMatrix({1, 2, 3}, 0.7), {4, 5, 6}, {-7, 8, 9});
  const C3DTransformation second(RotationMatrix({0, 1, 0}, -2), {1, 0, 0}, {0, 3, 3});
  const Point3d point(2, -3, 5);
  // The centre is subtracted before the turn and not added back, so it lands on the translation
  // whatever the rotation.
  EXPECT_THAT(first.transformVertex(first.centre), IsNear({4, 5, 6}));

  // combineWith changes the object it is called on, so it works on a copy here.
  const auto identity = C3DTransformation(first).combineWith(first.inverse()).getMatrix4x4();
  EXPECT_THAT(Vector(identity.data(), 16),
              IsNear({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

  C3DTransformation both = first;
  both.combineWith(second);
  const Point3d image = second.transformVertex(first.transformVertex(point));
  EXPECT_THAT(both.transformVertex(point), IsNear(image));
  EXPECT_THAT(both.transformVertex(Point3f(point)), IsNear(image, 1e-5));
  EXPECT_THAT(C3DTransformation(both.getMatrix4x4().data()).transformVertex(point), IsNear(image));

  both = first;
  // The operand is the object being overwritten, so its old values must survive until the product
  // is complete.
  EXPECT_THAT(both.combineWith(both).transformVertex(point),
              IsNear(first.transformVertex(first.transformVertex(point))));
}

TEST(Transformation, CarriesOneCoordinateSystemOntoAnother) {
  const C3DCooSys from({1, 2, 3}, {2, 0, 0}, {0, 3, 0});
  for (const C3DCooSys& to :
       {C3DCooSys({5, 5, 5}, {1, 1, 0}, {0, 0, 1}), C3DCooSys({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}),
        C3DCooSys({0, 0, 0}, {1, 1e-4, 0}, {-1e-4, 1, 0})}) {
    const C3DTransformation motion(from, to);
    // The given x axes have lengths 2 and 1.41, which no rigid motion could match; this holds
    // because the coordinate systems normalise their axes.
    EXPECT_THAT(motion.transformVertex(from.origin + from.x), IsNear(to.origin + to.x));
    EXPECT_THAT(motion.rotateVector(from.y), IsNear(to.y));
    EXPECT_THAT(motion.rotateVector(from.z), IsNear(to.z));
    EXPECT_FALSE(motion.hasReflection() || to.isLeftHanded());
  }

  EXPECT_THAT(from.z, IsNear({0, 0, 1}));
  const C3DCooSys atOrigin({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_THAT(Vector(C3DTransformation(from, atOrigin).getMatrix4x4().data(), 16),
              IsNear({1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1}));
  C3DFrame mirrored = from;
  mirrored.z = -mirrored.z;
  EXPECT_TRUE(mirrored.isLeftHanded());
}

TEST(Lines, ObliqueLinesGiveTheirTrueDistanceAndMidpoint) {
  const Ray3D xAxis({0, 0, 0}, {1, 0, 0});
  // At (2, 0, 2) the second line passes 2 above the first. Both parameters are lengths, but u has
  // its sign reversed: the foot lies 5 along the second direction from its origin, and u is -5.
  const ClosestPoints oblique = closestPointsOfLines(xAxis, {{-2, -3, 2}, {4, 3, 0}});
  EXPECT_THAT(Vector(oblique.s, oblique.u, oblique.q), IsNear({2, -5, 2}));
  EXPECT_THAT(oblique.point, IsNear({2, 0, 1}));

  // Unit directions at right angles: the parameters and the distance along x × y.
  for (const auto& [origin, s, u, q] : {std::tuple(Vector(0, -3, 1), 0.0, -3.0, 1.0),
                                        std::tuple(Vector(2, 0, -1), 2.0, 0.0, -1.0)}) {
    const ClosestPoints crossing = closestPointsOfLines(xAxis, {origin, {0, 1, 0}});
    EXPECT_THAT(Vector(crossing.s, crossing.u, crossing.q), IsNear({s, u, q})) << origin;
    EXPECT_THAT(crossing.point, IsNear({s, 0, q / 2}));
  }

  // Parallel lines have no single foot, so s and u are set to 1e20, and q holds the squared
  // distance, 2 * 2 = 4.
  const ClosestPoints parallel = closestPointsOfLines(xAxis, {{0, 2, 0}, {-1, 0, 0}});
  EXPECT_TRUE(parallel.parallel);
  EXPECT_THAT(parallel.point, IsNear({0, 1, 0}));
  EXPECT_THAT(Vector(parallel.s, parallel.u, parallel.q), IsNear({1e20, 1e20, 4}));
}

TEST(Lines, SegmentDistanceStopsAtTheEndsButItsParameterDoesNot) {
  const Point3f start(1, 0, 0);
  const Point3f end(3, 0, 0);
  double t = 0;
  EXPECT_EQ(pointSegmentDistanceSquared(start, end, Point3f(2, 3, 0), &t), 9);
  EXPECT_EQ(t, 0.5);
  // The parameter is (5 - 1) / 2 = 2, past the end, while the distance is taken to the end itself:
  // 2 * 2 + 1 * 1 = 5.
  EXPECT_EQ(pointSegmentDistanceSquared(start, end, Point3f(5, 1, 0), &t), 5);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(pointSegmentDistanceSquared(start, start, end, &t), 4);
  EXPECT_EQ(t, 0);
}

TEST(Lines, AQuadCutThroughACornerKeepsBothEnds) {
  Point3d first;
  Point3d second;
  const auto cut = [&](const Point3d& point, const Vec3d& normal) {
    // The corners go row by row, not around the rim: the last one lies opposite the first.
    return intersectQuadWithPlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, point, normal, first,
                                  second);
  };
  ASSERT_TRUE(cut({0.5, 0, 0}, {1, 0, 0}));
  EXPECT_THAT(first, IsNear({0.5, 0, 0}));
  EXPECT_THAT(second, IsNear({0.5, 1, 0}));
  // This plane meets the quad at two corners, each shared by two edges; counting one corner twice
  // would give a cut of no length.
  ASSERT_TRUE(cut({0, 0, 0}, {1, -1, 0}));
  EXPECT_THAT(second - first, IsNear({1, 1, 0}));
  // A quad lying in the plane has no single line of intersection.
  EXPECT_FALSE(cut({0, 0, 0}, {0, 0, 1}));
}

}  // namespace
