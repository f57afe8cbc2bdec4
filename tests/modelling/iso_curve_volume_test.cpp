/*
 * Builds bands of known position, passes them to meshFromIsoCurves or joinNearIsoCurves, and
 * compares the outcome with exact geometry. The main input is a net of great circles and parallels
 * on a sphere of radius 10, each a rational band that faces outwards. Straight strips show which
 * curves are drawn together and how far. The last tests look at the debug files, which appear only
 * while logging is on; as logging stays on once opened, the test that opens it runs in a child
 * process.
 */
#include "kernel/modelling/iso_curve_volume.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/fitting/implicit_rbf.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/splines.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

using iTorv::NurbsSurf;

namespace {

// Has to stay above 7.5, the height of the outermost parallels; otherwise their radius would be
// zero or the root of a negative number.
constexpr double kRadius = 10;
constexpr double kPi = std::numbers::pi;

// The band about a circle of the sphere of radius 10, running across it along `across` of each
// point, an affine map; it faces out of the sphere.
NurbsSurf bandOf(const std::function<Vector(const Vector&)>& place,
                 const std::function<Vector(const Vector&)>& across) {
  // Mapping the control points and keeping their weights maps the whole rational circle exactly,
  // but only for affine maps, because some control points lie off the circle. The second parameter
  // runs from -0.5 to 0.5, so the circle itself lies at 0 and the band is as wide as `across` is
  // long.
  const NurbsSurf unit = test::circle(1);
  NurbsSurf band(unit.uKnots(), knots(1, 1, -0.5, 0.5));
  for (int i = 0; i < unit.getNumCtrlPtsU(); ++i) {
    double weight = 1;
    const Vector on = place(unit.getCtrlPtAndWeight(i, 0, weight));
    band.setCtrlPtXyzW(i, 0, on - 0.5 * across(on), weight);
    band.setCtrlPtXyzW(i, 1, on + 0.5 * across(on), weight);
  }
  iTorv::refineKnots(band, kDirU, 4, false);
  const Vector at = band.pointAt(0.3, 0);
  // The sphere is centred at the origin, so the position of a point is also its outward direction.
  // One point decides for the whole band, and reversing one parameter direction flips the normal.
  if (dot(band.getNormal(0.3, 0), at) < 0) band.reverseDir(kDirU);
  return band;
}

// Six meridians 30° apart and seven parallels 2.5 mm apart in height.
std::vector<NurbsSurf> sphereStrips() {
  std::vector<NurbsSurf> strips;
  for (int k = 0; k < 6; ++k) {
    // Each meridian is a full great circle, so planes from 0° to 150° go all the way round. The
    // normal of the plane is tangent to the sphere at every point of the circle, which makes it
    // the direction across.
    const double phi = k * kPi / 6;
    const Vector normal(-std::sin(phi), std::cos(phi), 0);
    strips.push_back(bandOf(
        [&](const Vector& p) {
          return kRadius * Vector(p[0] * std::cos(phi), p[0] * std::sin(phi), p[1]);
        },
        [normal](const Vector&) { return normal; }));
  }
  for (int k = -3; k <= 3; ++k) {
    // For k = 2, z is 5 and r is 8.66. At the point (8.66, 0, 5) the direction across is (-0.5, 0,
    // 0.866): of length 1 and perpendicular to the radius, as -4.33 + 4.33 = 0.
    const double z = 2.5 * k, r = std::sqrt(kRadius * kRadius - z * z);
    strips.push_back(bandOf([&](const Vector& p) { return Vector(r * p[0], r * p[1], z); },
                            [z, r](const Vector& p) {
                              // Along the meridian: affine in the point for a fixed height.
                              return Vector(-z / kRadius * p[0] / r, -z / kRadius * p[1] / r,
                                            r / kRadius);
                            }));
  }
  return strips;
}

// The pointers lead into the caller's vector, which must outlive them and must not grow while they
// are in use.
std::vector<NurbsSurf*> pointersTo(std::vector<NurbsSurf>& strips) {
  std::vector<NurbsSurf*> pointers;
  for (NurbsSurf& strip : strips) pointers.push_back(&strip);
  return pointers;
}

// A band across `across` about the polyline of 41 points 0.5 mm apart from `start` along `along`.
NurbsSurf straightStrip(const Vector& start, const Vector& along, const Vector& across) {
  // With degree 1 and even knots, control point i lies at u = i / 40, and the polyline itself runs
  // along v = 0.5. `along` needs length 1 for the spacing to be 0.5.
  NurbsSurf strip(knots(40, 1, 0, 1), knots(1, 1, 0, 1));
  for (int i = 0; i <= 40; ++i) {
    const Vector on = start + 0.5 * i * along;
    strip.setCtrlPt(i, 0, on - 0.5 * across);
    strip.setCtrlPt(i, 1, on + 0.5 * across);
  }
  return strip;
}

TEST(IsoCurveVolume, StripsOfASphereGiveOneClosedMeshOfItsVolume) {
  const test::CapturedDiagnostics quiet;
  std::vector<NurbsSurf> strips = sphereStrips();
  const auto mesh = meshFromIsoCurves(pointersTo(strips), false, 0.1, 7);
  ASSERT_TRUE(mesh);
  const test::Verdict verdict = test::judgeWithVtk(*mesh);
  EXPECT_TRUE(verdict.isSolid());
  EXPECT_EQ(verdict.parts, 1);
  // The exact volume is about 4189; 3 % of it, about 126, is allowed for the approximation.
  EXPECT_NEAR(verdict.volume, 4.0 / 3 * kPi * 1000, 0.03 * 4.0 / 3 * kPi * 1000);
}

TEST(IsoCurveVolume, StripsFarApartStayAndCrossingOnesMeetHalfway) {
  std::vector<NurbsSurf> apart = {straightStrip({-10, 0, 0}, {1, 0, 0}, {0, 0, 1}),
                                  straightStrip({-10, 3, 0}, {1, 0, 0}, {0, 0, 1})};
  // Joining moves the strips in place through the pointers, so the comparison needs a copy made
  // beforehand.
  const std::vector<NurbsSurf> before = apart;
  EXPECT_TRUE(joinNearIsoCurves(pointersTo(apart), 0.7));
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(apart[s].getCtrlPt(i, 0), before[s].getCtrlPt(i, 0));
  }

  // The strips cross at u = 0.5 of both, at (0, 0, 0) and (0, 0, 1), so each has to move by 0.5.
  // At u = 0.1 the first is at x = -10 + 0.1 * 20 = -8 and must not have moved.
  std::vector<NurbsSurf> crossing = {straightStrip({-10, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                     straightStrip({0, -10, 1}, {0, 1, 0}, {1, 0, 0})};
  EXPECT_TRUE(joinNearIsoCurves(pointersTo(crossing), 0.7));
  const Vector meeting(0, 0, 0.5);
  EXPECT_LT((crossing[0].pointAt(0.5, 0.5) - meeting).norm(), 1e-6);
  EXPECT_LT((crossing[1].pointAt(0.5, 0.5) - meeting).norm(), 1e-6);
  EXPECT_LT((crossing[0].pointAt(0.1, 0.5) - Vector(-8, 0, 0)).norm(), 1e-9) << "far off, none";
}

TEST(IsoCurveVolume, NoFieldGivesNoMesh) {
  EXPECT_EQ(meshFromIsoCurves({}, true, 0.1, 7), nullptr);
  CDataPointList points;
  for (int k = 0; k < 4; ++k)
    points.append(CDataPoint(Vector(k, k * k, 0), Vector{0, 0}, Vector(0, 0, 1)));
  EXPECT_EQ(buildImplicitRBF(CDataPointSubset(points), 10, iPolScatteredDataRBF::kReciprocal, 0.1),
            nullptr);
}

// Returns nothing so that ASSERT can be used. The folder is set before meshing, which is when the
// files are written.
void buildSmallVolume(const std::filesystem::path& debug) {
  logfile::setDebugFolder(debug);
  std::vector<NurbsSurf> strips = sphereStrips();
  ASSERT_TRUE(meshFromIsoCurves(pointersTo(strips), true, 0.1, 7));
}

TEST(IsoCurveVolume, NoDebugFileWithoutLogging) {
  const test::CapturedDiagnostics quiet;
  const test::ScratchFolder folder;
  // The empty folder proves something only if logging is off, so this is checked first.
  ASSERT_FALSE(logfile::isLogging());
  buildSmallVolume(folder.path());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Gives its result as a bool, which the caller turns into the exit code of the child process.
// Being a function of its own, it also destroys the scratch folder before std::exit, which does
// not run the destructors of local objects.
bool debugFilesGoToTheDebugFolder() {
  const test::CapturedDiagnostics quiet;
  const test::ScratchFolder folder;
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("", "");
  if (!logfile::isLogging()) return false;
  buildSmallVolume(folder.path());
  return std::filesystem::exists(folder / "volIsoCurves.out") &&
         std::filesystem::exists(folder / "volIsoMP.mp");
}

// In a process of its own, because logging cannot be switched off again.
TEST(IsoCurveVolumeDeathTest, DebugFilesGoToTheDebugFolderWhileLogging) {
  // GoogleTest runs suites whose names end in DeathTest ahead of the others.
  EXPECT_EXIT(std::exit(debugFilesGoToTheDebugFolder() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
