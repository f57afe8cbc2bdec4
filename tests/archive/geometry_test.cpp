/*
 * Checks the geometry classes in memory, against results known from mathematics: transforms and
 * frames, NURBS curves, a surface of revolution, the validity of a NURBS surface and the normals
 * of a mesh. Points are compared through the IsAt matcher with a tolerance of 1e-9, and the cone's
 * derivatives through IsVector with 1e-12. Curves and surfaces are set up by filling their public
 * fields, so a test must keep knots, control points and domains consistent itself.
 */
#include <gmock/gmock.h>

#include <limits>
#include <numbers>

#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/surfaces.h"

namespace {

constexpr double kPi = std::numbers::pi;

MATCHER_P3(IsAt, x, y, z, "") {
  *result_listener << "(" << arg.x << ", " << arg.y << ", " << arg.z << ")";
  return ON_3dPoint(arg).DistanceTo(ON_3dPoint(x, y, z)) < 1e-9;
}

auto IsAt(const ON_3dPoint& point) { return IsAt(point.x, point.y, point.z); }

TEST(Xform, ActsOnColumnsWithTheTranslationInTheLastOne) {
  // The right factor acts first: (1, 0, 0) is turned to (0, 1, 0) and then moved to (1, 3, 3). The
  // axis has length 5, which must not scale anything.
  const ON_Xform motion = ON_Xform::Translation({1, 2, 3}) * ON_Xform::Rotation(kPi / 2, {0, 0, 5});
  EXPECT_EQ(motion.data()[7], 2);
  EXPECT_EQ(motion * ON_3dPoint(1, 0, 0), ON_3dPoint(1, 3, 3));
  // A vector is a direction, so the translation leaves it alone.
  EXPECT_EQ(motion * ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0));
  EXPECT_TRUE(ON_Xform::Rotation(2 * kPi, {1, 2, 3}, {4, 5, 6}).IsIdentity());
  // A default ON_Xform is not the identity: it sends this point to the origin.
  EXPECT_EQ(ON_Xform() * ON_3dPoint(1, 2, 3), ON_3dPoint());
}

TEST(Xform, InvertsAnyScaleButNoSingularMatrix) {
  // The determinant is only about 2e-18, so a fixed tolerance on it would wrongly call this matrix
  // singular.
  ON_Xform xform =
      ON_Xform::Rotation(0.7, {1, 2, 3}, {40, 5, 6}) * ON_Xform::Scale(1e-6, 2e-6, 1e-6);
  EXPECT_TRUE((xform * xform.Inverse()).IsIdentity(1e-9));
  // Flattens y to zero; what is lost cannot be brought back.
  xform = xform * ON_Xform::Scale(1, 0, 1);
  EXPECT_FALSE(xform.Invert());
}

TEST(Xform, CarriesDirectionsAndFramesOntoEachOther) {
  const ON_3dPoint center(1, 1, 1);
  // The last two lie along the target and against it, where the cross product is zero and gives no
  // axis to turn about.
  for (const ON_3dVector from : {ON_3dVector(1, 2, 2), {0, 0, 3}, {0, 0, -3}}) {
    const ON_Xform turn = ON_Xform::Rotation(from, {0, 0, 1}, center);
    EXPECT_THAT(turn * (center + from), IsAt(1, 1, 4));
    // A determinant of 1 rules out a mirror image, which could carry the vector across just as
    // well.
    EXPECT_NEAR(turn.Determinant(), 1, 1e-12);
  }
  const ON_Plane frame({5, 0, 0}, {0, 2, 0}, {0, 1, 1});
  // The frame's axes come out as (0, 1, 0), (0, 0, 1) and (1, 0, 0), so (1, 2, 3) lands at (5, 0,
  // 0) + (3, 1, 2) = (8, 1, 2). ChangeBasis goes the other way and gives a point's coordinates in
  // the frame.
  EXPECT_THAT(ON_Xform::Rotation(ON_Plane(), frame) * ON_3dPoint(1, 2, 3), IsAt(8, 1, 2));
  EXPECT_THAT(ON_Xform::ChangeBasis(ON_Plane(), frame) * ON_3dPoint(8, 1, 2), IsAt(1, 2, 3));
  EXPECT_EQ(ON_Plane({}, {0, 0, 2}), ON_Plane());
}

TEST(NurbsCurve, HalfCircleHasTheRadiusCurvatureAndFrameOfOne) {
  const double w = std::sqrt(0.5);
  ON_NurbsCurve arc(3, true, 3, 5);
  // Order plus count less two knots, here 3 + 5 - 2 = 6.
  arc.m_knot = {0, 0, 1, 1, 2, 2};
  // Control points hold their coordinates already multiplied by the weight, so the corner (2, 2)
  // is stored as 2w, 2w.
  arc.m_cv = {
      {2, 0, 0, 1}, {2 * w, 2 * w, 0, w}, {0, 2, 0, 1}, {-2 * w, 2 * w, 0, w}, {-2, 0, 0, 1}};
  arc.Transform(ON_Xform::Translation({0, 0, 7}));
  ASSERT_TRUE(arc.SetDomain({0, 1}));

  for (const double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    const auto [point, first, second] = arc.Ev2Der(t);
    // Curvature does not depend on the parameter, so it stays 1/2 for radius 2 though SetDomain
    // has changed the derivatives.
    EXPECT_NEAR(ON_CrossProduct(first, second).z / std::pow(first.Length(), 3), 0.5, 1e-12);
    // The frame's y axis points to the centre of the curve, two units away.
    EXPECT_THAT(arc.FrameAt(t).PointAt(0, 2), IsAt(0, 0, 7));
  }
  EXPECT_THAT(arc.PointAtEnd(), IsAt(-2, 0, 7));
}

TEST(NurbsCurve, CubicWithUnevenKnotsReproducesAParabola) {
  ON_NurbsCurve curve(3, false, 4, 6);
  const auto& k = curve.m_knot = {0, 0, 0, 1, 3.5, 4, 4, 4};
  // The polar forms of t and t squared.
  for (int i = 0; i < 6; ++i) {
    // Control point i takes three knots in a row: for i = 3 they are 1, 3.5 and 4, which gives x =
    // 8.5 / 3 and y = 21.5 / 3.
    const double a = k[i], b = k[i + 1], c = k[i + 2];
    curve.m_cv[i] = {(a + b + c) / 3, (a * b + b * c + c * a) / 3, 0, 1};
  }
  // -1 and 5 lie outside the domain [0, 4], where the end spans must carry on as the same
  // polynomial; 1 is an inner knot.
  for (const double t : {-1.0, 0.0, 1.0, 2.2, 3.7, 4.0, 5.0}) {
    const auto [point, first, second] = curve.Ev2Der(t);
    EXPECT_THAT(point, IsAt(t, t * t, 0));
    EXPECT_THAT(first, IsAt(1, 2 * t, 0));
    EXPECT_THAT(second, IsAt(0, 2, 0));
  }
}

MATCHER_P(IsVector, expected, "") {
  *result_listener << "(" << arg.x << ", " << arg.y << ", " << arg.z << ")";
  return (arg - expected).Length() < 1e-12;
}

// A cone turned through part of a turn at half the pace of its parameter, either way round, and
// moved off the z axis.
TEST(RevSurface, GivesTheConesPointsAndDerivatives) {
  const double r0 = 1, r1 = 3, h = 4;
  const ON_Xform motion = ON_Xform::Translation({1, -2, 3}) * ON_Xform::Rotation(0.7, {1, 2, 3});
  for (const bool transposed : {false, true}) {
    SCOPED_TRACE(transposed ? "transposed" : "angle first");
    ON_RevSurface cone(std::make_unique<ON_LineCurve>(ON_3dPoint(r0, 0, 0), ON_3dPoint(r1, 0, h)),
                       {0, 0, 0}, {0, 0, 1});
    cone.m_angle = {0.5, 2};
    cone.m_t = {10, 13};
    cone.m_bTransposed = transposed;
    cone.Transform(motion);
    EXPECT_EQ(cone.Domain(transposed ? 1 : 0), ON_Interval(10, 13));
    EXPECT_EQ(cone.Domain(transposed ? 0 : 1), ON_Interval(0, 1));
    for (const double t : {10.0, 11.3, 13.0}) {
      for (const double s : {0.0, 0.25, 1.0}) {
        // 1.5 radians are spread over 3 units of t, so t = 11.3 is the angle 1.15, and each
        // derivative by t brings a factor of 1/2.
        const double angle = 0.5 + (t - 10) / 2, radius = std::lerp(r0, r1, s);
        const ON_3dVector out(std::cos(angle), std::sin(angle), 0), round(-out.y, out.x, 0);
        const ON_Surface::Derivatives d = transposed ? cone.Ev2Der(s, t) : cone.Ev2Der(t, s);
        const ON_3dVector byAngle = transposed ? d.dv : d.du, byCurve = transposed ? d.du : d.dv;
        const ON_3dVector twiceByAngle = transposed ? d.dvv : d.duu;
        const ON_3dVector twiceByCurve = transposed ? d.duu : d.dvv;
        EXPECT_THAT(d.point, IsAt(motion * (ON_3dPoint(0, 0, s * h) + radius * out)));
        EXPECT_THAT(byAngle, IsVector(motion * (radius / 2 * round)));
        EXPECT_THAT(byCurve, IsVector(motion * ((r1 - r0) * out + ON_3dVector(0, 0, h))));
        EXPECT_THAT(twiceByAngle, IsVector(motion * (-radius / 4 * out)));
        EXPECT_THAT(d.duv, IsVector(motion * ((r1 - r0) / 2 * round)));
        // The profile is a straight line, so its second derivative vanishes.
        EXPECT_THAT(twiceByCurve, IsVector(ON_3dVector()));
      }
    }
  }
}

// An order and a count from a file once overflowed when they were added.
TEST(NurbsSurface, OrdersAndCountsTooLargeToAddMakeNoValidSurface) {
  ON_NurbsSurface patch(3, false, 2, 2, 2, 2);
  patch.m_knot[0] = patch.m_knot[1] = {0, 1};
  for (ON_4dPoint& cv : patch.m_cv) cv = {0, 0, 0, 1};
  // Valid up to here, so the refusal below comes from the order and the count alone.
  ASSERT_TRUE(patch.IsValid());
  patch.m_order[0] = patch.m_cv_count[0] = std::numeric_limits<std::int32_t>::max();
  EXPECT_FALSE(patch.IsValid());
}

TEST(Mesh, NormalsStayAtRightAnglesUnderAStretch) {
  ON_Mesh mesh;
  mesh.m_V = {{1, 0, 0}};
  mesh.m_N = {{0.6f, 0.8f, 0}};
  // A normal takes the inverse factors: (0.6 / 3, 0.8 / 4) = (0.2, 0.2), which has length 1 again
  // as (0.707, 0.707).
  mesh.Transform(ON_Xform::Scale(3, 4, 1));
  EXPECT_EQ(mesh.m_V[0], ON_3fPoint(3, 0, 0));
  EXPECT_NEAR(mesh.m_N[0].x, std::sqrt(0.5), 1e-6);
}

}  // namespace
