#include "guide/split/reduction_surface.h"

#include <gmock/gmock.h>
#include <QRegularExpression>

#include <cmath>
#include <numbers>
#include <tuple>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

// Implants along the x axis of a straight arch, buccal towards +y, standing on z = 0 in the lower
// jaw (axis +z) or hanging from it in the upper (axis -z).
ReductionImplant implantAt(double x, bool lowerJaw) {
  ReductionImplant implant;
  implant.placement = ON_Xform::Translation({x, 0, 0});
  if (!lowerJaw)
    implant.placement =
        implant.placement * ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0});
  implant.buccal = {0, 1, 0};
  implant.mesial = {1, 0, 0};
  return implant;
}

std::vector<Point3d> straightArch() {
  std::vector<Point3d> arch;
  for (int i = 0; i < 50; ++i) arch.push_back({-40 + 80.0 * i / 49, 0, 0});
  return arch;
}

// Where a vertical ray through (x, y) meets the surface, coming from below.
std::optional<double> heightAt(const CFlatMesh& mesh, double x, double y) {
  const auto hit = findNearestForwardHit(mesh, Point3f(float(x), float(y), -100.f), Vec3f(0, 0, 1));
  if (!hit) return std::nullopt;
  return (*hit)[2];
}

// The mean normal of the facets, which on this surface all lean the same way.
double meanNormalZ(const CFlatMesh& mesh) {
  double z = 0;
  for (int p = 0; p < mesh.getNumberOfPolygons(); ++p) z += mesh.getPolygonNormal(p)[2];
  return z / mesh.getNumberOfPolygons();
}

TEST(ReductionSurface, LiesAtTheElevationOverEachImplantAndFacesAwayFromTheJaw) {
  for (const bool lowerJaw : {true, false}) {
    SCOPED_TRACE(lowerJaw ? "lower jaw" : "upper jaw");
    ReductionSurfaceRequest request;
    request.lowerJaw = lowerJaw;
    request.elevationMicrons = 1500;
    request.archSamples = straightArch();
    for (const double x : {-12.0, -4.0, 6.0}) request.implants.push_back(implantAt(x, lowerJaw));
    const auto mesh = buildReductionSurface(request);
    ASSERT_NE(mesh, nullptr);
    const double expected = lowerJaw ? 1.5 : -1.5;
    for (const double x : {-12.0, -4.0, 6.0}) {
      for (const double y : {-1.5, 0.0, 2.0}) {
        const auto z = heightAt(*mesh, x, y);
        ASSERT_TRUE(z) << x << ", " << y;
        EXPECT_NEAR(*z, expected, 0.05) << x << ", " << y;
      }
    }
    EXPECT_GT((lowerJaw ? 1 : -1) * meanNormalZ(*mesh), 0.5);
  }
}

TEST(ReductionSurface, ReachesTheExtensionWidthAcrossAndTheProlongationAtBothEnds) {
  ReductionSurfaceRequest request;
  request.implants.push_back(implantAt(0, true));
  request.prolongation = {{3, 3}, {5, 20}};
  const auto mesh = buildReductionSurface(request);
  ASSERT_NE(mesh, nullptr);
  // The two segments lie 1 mm either side of the axis, from 2.25 buccally to 1.575 lingually; the
  // surface goes on 12 mm beyond each border.
  EXPECT_TRUE(heightAt(*mesh, 0, 2.25 + 11.5));
  EXPECT_FALSE(heightAt(*mesh, 0, 2.25 + 12.5));
  EXPECT_TRUE(heightAt(*mesh, 0, -1.575 - 11.5));
  EXPECT_FALSE(heightAt(*mesh, 0, -1.575 - 12.5));
  // 3 mm out and 3 mm up, then 5 mm out and 20 mm up, beyond the segments at x = +1 and -1.
  for (const double side : {1.0, -1.0}) {
    const auto z = heightAt(*mesh, side * 4, 0);
    ASSERT_TRUE(z);
    EXPECT_NEAR(*z, 1 + 3, 0.05);
  }
  const Box3f& box = mesh->getBoundingBox();
  EXPECT_LT(box.min[0], -6 + 1e-3);
  EXPECT_GT(box.max[0], 6 - 1e-3);
  EXPECT_GT(box.max[2], 1 + 19.5);
}

TEST(ReductionSurface, WithoutImplantsThereIsNone) {
  EXPECT_EQ(buildReductionSurface({}), nullptr);
}

TEST(ReductionSurface, TheProlongationIsReadInWholePairsOfNumbers) {
  EXPECT_THAT(parseProlongation("3 3 5 20"), ElementsAre(Pair(3, 3), Pair(5, 20)));
  EXPECT_THAT(parseProlongation(" 1.5\t2 \n"), ElementsAre(Pair(1.5, 2)));
  EXPECT_THAT(parseProlongation("3 3 5"), ElementsAre(Pair(3, 3)));
  EXPECT_THAT(parseProlongation("3 3 x 20 1 1"), ElementsAre(Pair(3, 3)));
  EXPECT_THAT(parseProlongation(""), testing::IsEmpty());
}

}  // namespace

// Implants round a curved arch of radius 25 mm, at these fractions of its half turn, buccal
// outwards, and the arch itself.
ReductionSurfaceRequest roundTheArch(std::initializer_list<double> turns) {
  ReductionSurfaceRequest request;
  const auto along = [](double turn) {
    const double angle = turn * std::numbers::pi;
    return Vec3d(std::cos(angle), -std::sin(angle), 0);
  };
  for (const double turn : turns) {
    const Vec3d out = along(turn);
    ReductionImplant implant;
    implant.placement = ON_Xform::Translation({25 * out[0], 25 * out[1], 0});
    implant.buccal = out;
    implant.mesial = {-out[1], out[0], 0};
    request.implants.push_back(implant);
  }
  for (int k = 0; k <= 40; ++k) request.archSamples.push_back(Point3d(25 * along(k / 40.0)));
  return request;
}

// A request that builds no surface is told the change that builds one, or what to check where no
// change of its values does; the values that it names build one.
TEST(ReductionSurface, ARequestThatBuildsNoneIsToldWhatToChange) {
  ReductionImplant facingBack = implantAt(0, true);
  facingBack.buccal = {0, -1, 0};
  ReductionSurfaceRequest facingApart;
  facingApart.implants = {implantAt(0, true), facingBack};
  facingApart.archSamples = straightArch();
  ReductionSurfaceRequest tooWide = roundTheArch({0.1, 0.3, 0.7, 0.9});
  tooWide.extensionMicrons = 30000;
  const QRegularExpression offered(QStringLiteral("with an extension of (\\d+) mm it can"));
  for (const auto& [name, given, told] :
       {std::tuple{"wider than the arch lets it go on", tooWide,
                   "insert it anew with that extension"},
        {"two implants at one place facing apart", facingApart,
         "Check the implants' places and the dental arch, or compute the template without a "
         "reduction guide."}}) {
    SCOPED_TRACE(name);
    ReductionSurfaceRequest request = given;
    request.prolongation = parseProlongation("3 3 5 20");
    ASSERT_EQ(buildReductionSurface(request), nullptr);
    const QString advice = noReductionSurfaceAdvice(request, "3 3 5 20");
    EXPECT_TRUE(advice.startsWith(
        "No reduction surface could be built over the implants with an extension of " +
        QString::number(request.extensionMicrons / 1000) +
        " mm and the offsets \"3 3 5 20\", so none was inserted."))
        << advice.toStdString();
    EXPECT_TRUE(advice.contains(told)) << advice.toStdString();
    if (const QRegularExpressionMatch widest = offered.match(advice); widest.hasMatch()) {
      request.extensionMicrons = 1000 * widest.captured(1).toInt();
      EXPECT_LT(request.extensionMicrons, 30000);
      EXPECT_NE(buildReductionSurface(request), nullptr);
    }
  }
}
