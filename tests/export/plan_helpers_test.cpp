/*
 * Checks three helpers used for planned cases: the machine parameters of an implant's nest, the
 * roll, pitch and yaw read back from a rotation, and the bite spline with its bounding box.
 * Implants are built in memory, placed relative to a reference body and compared with angles and
 * points worked out from that relative placement. The spline test fills one document step by step,
 * so its later expectations rest on the attributes set before.
 */
#include "export/cad/plan_helpers.h"

#include <gmock/gmock.h>

#include <numbers>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kPi = std::numbers::pi;

// An implant of length 10 whose guide number is 2, so that its apex lies at (0, 0, -10) and its top
// at (0, 0, 2) in its own frame.
std::unique_ptr<oxaImplant> implantAt(int quadrant, const ON_Xform& placement) {
  auto implant = std::make_unique<oxaImplant>(quadrant, 6);
  getOxaUserData(&implant->mesh);
  setObjectUserDataXform(&implant->mesh, placement);
  implant->setDiameterText("4.0");
  implant->setLengthText("10");
  implant->setSleeveSizes({.length = 5, .distance = 2, .innerRadius = 1.2, .thickness = 0.5});
  return implant;
}

ON_3dVector unit(ON_3dVector v) {
  v.Unitize();
  return v;
}

struct NestCase {
  const char* what;
  int quadrant;
  ON_Xform placement;
  // The expected angles[0], in degrees and with its sign. In the tilted cases it follows the
  // horizontal part of apex minus top, measured from +Y: (1, 1) gives 45 and (-1, 1) gives -45.
  double c;
  /// Where not given, only the checks of the turns are looked at.
  std::optional<double> b, delta;
};

TEST(NestMachineParameters, TurnEveryImplantUprightAndItsNestOntoTheMachinesY) {
  const ON_Xform upright = ON_Xform::Identity();
  // Apex minus top is (0, 0, -12) in the implant's frame, so turning +Z onto (-1, -1, 2) sends it
  // along (1, 1, -2). The tilt is then acos(2 / sqrt(6)), about 35.26 degrees.
  const NestCase cases[] = {
      {"lower jaw, axis along +Z", 3, upright, 0, 0, 0},
      {"upper jaw, axis along +Z", 1, upright, 0, 180, 0},
      {"apex minus top along (1, 1, z)",
       4,
       ON_Xform::Rotation({0, 0, 1}, unit({-1, -1, 2})),
       45,
       std::acos(2 / std::sqrt(6.0)) * 180 / kPi,
       {}},
      {"apex minus top along (-1, 1, z)",
       4,
       ON_Xform::Rotation({0, 0, 1}, unit({1, -1, 2})),
       -45,
       std::acos(2 / std::sqrt(6.0)) * 180 / kPi,
       {}},
      {"nest 30 degrees from +Y, right-handed", 3, ON_Xform::Rotation(kPi / 6, {0, 0, 1}), 0, 0,
       -150},
      {"nest 30 degrees from +Y, left-handed", 3, ON_Xform::Rotation(-kPi / 6, {0, 0, 1}), 0, 0,
       -30},
  };
  // The reference body stands away from the case's origin; the implant is placed relative to it.
  const ON_Xform reference = ON_Xform::Translation({5, -7, 12});
  for (const NestCase& nest : cases) {
    SCOPED_TRACE(nest.what);
    const auto implant = implantAt(nest.quadrant, reference * nest.placement);
    Vector top, angles, apex, topInReference;
    test::CapturedDiagnostics diagnostics;
    ASSERT_TRUE(getNestMachineParameters(*implant, reference, top, angles, apex, topInReference));
    ASSERT_EQ(angles.size(), 3);
    EXPECT_NEAR(angles[0], nest.c, 1e-9);
    if (nest.b) {
      EXPECT_NEAR(std::abs(angles[1]), *nest.b, 1e-9);
    }
    if (nest.delta) {
      EXPECT_NEAR(angles[2], *nest.delta, 1e-9);
    }
    EXPECT_TRUE(angles[2] > -180 && angles[2] <= 0) << angles[2];
    // Quadrants 1 and 2 are turned over by 180 degrees, which negates x and z: the top at z = 2 is
    // expected at -2, the apex at z = -10 at 10.
    const double turned = nest.quadrant <= 2 ? -1 : 1;
    const ON_3dPoint expectedTop = nest.placement * ON_3dPoint(0, 0, 2);
    EXPECT_NEAR(topInReference[0], turned * expectedTop.x, 1e-9);
    EXPECT_NEAR(topInReference[2], turned * expectedTop.z, 1e-9);
    EXPECT_NEAR(apex[2], turned * (nest.placement * ON_3dPoint(0, 0, -10)).z, 1e-9);
    EXPECT_THAT(diagnostics.text(), Not(HasSubstr("KO")));
  }
}

TEST(RollPitchYaw, GivesBackTheAnglesARotationWasMadeOf) {
  // The middle angle stays within a quarter turn (1.2 is below 1.571); past it the same rotation
  // has another set of angles and the comparison could fail.
  for (const Vector& made : {Vector(0.3, -0.4, 1.2), Vector(-2.5, 1.2, -0.1), Vector(0, 0, 0)}) {
    Matrix3 rotation;
    setRotationFromRollPitchYaw(rotation, made);
    Matrix m(3, 3);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m(i, j) = rotation[i][j];
    }
    Vector angles;
    ASSERT_TRUE(getRollPitchYaw(m, angles));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], made[i], 1e-12);
  }
  Vector untouched(7, 8, 9);
  EXPECT_FALSE(getRollPitchYaw(Matrix(3, 4), untouched));
  EXPECT_EQ(untouched[0], 7);
}

TEST(BiteSpline, ThePlainNameComesFirstAndTheUpperJawsServesWithoutIt) {
  oxaDocument model;
  EXPECT_EQ(getBiteSplineCurve(model, false), nullptr);
  EXPECT_FALSE(getBiteSplineBoundingBox(model).IsValid());

  // The leading 3 is no coordinate: the box closes on the three numbers after it.
  model.setCaseAttribute("3 -20 10 0", "BiteSplineP0_Upper", true);
  ON_BoundingBox box = getBiteSplineBoundingBox(model);
  EXPECT_EQ(box.m_min, ON_3dPoint(-20, 10, 0));
  EXPECT_EQ(box.m_max, ON_3dPoint(-20, 10, 0));

  // The plain P1 must win over P1_Upper, or 99 would show in the box. Together with the two upper
  // points, x runs from -20 to 20, y from -15 to 10 and z from 0 to 2.
  model.setCaseAttribute("3 0 -15 2", "BiteSplineP1", true);
  model.setCaseAttribute("3 99 99 99", "BiteSplineP1_Upper", true);
  model.setCaseAttribute("3 20 10 0", "BiteSplineP2_Upper", true);
  box = getBiteSplineBoundingBox(model);
  EXPECT_EQ(box.m_min, ON_3dPoint(-20, -15, 0));
  EXPECT_EQ(box.m_max, ON_3dPoint(20, 10, 2));

  const auto curve = getBiteSplineCurve(model, false);
  ASSERT_NE(curve, nullptr);
  const Vector start = curve->getStartPoint(), end = curve->getEndPoint();
  EXPECT_NEAR(start[0], -20, 1e-9);
  EXPECT_NEAR(end[0], 20, 1e-9);
  // P1 lies equally far from both ends, so the middle of the parameter range is expected on it,
  // where y is -15.
  EXPECT_NEAR(curve->pointAt(0.5 * (curve->getStartU() + curve->getEndU()))[1], -15, 1e-6);
}

}  // namespace
