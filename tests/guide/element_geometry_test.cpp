#include <gmock/gmock.h>
#include <vtkCutter.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkSTLReader.h>

#include <cmath>
#include <numbers>

#include "guide/compute/element_geometry.h"
#include "guide/compute/facet_distances.h"
#include "guide/design/curve_parameter.h"
#include "guide/design/element_preview.h"
#include "guide/stent.h"
#include "kernel/base/data_point.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

/// Points on the plane z = 0 with upward normals, along x.
GuideElementSnapshot onPlane(oxaListOfStentConstructionSubProcesses kind, std::vector<double> xs,
                             GuideElementParameters parameters = {}) {
  GuideElementSnapshot element{kind, getKindName(kind) + "-1", parameters, {}};
  for (double x : xs) element.points.push_back({Vec3d{x, 0, 0}, Vec3d{0, 0, 1}, false});
  return element;
}

// Without values of its own an element has radii of 1 and feet 1.3 long: the feet reach half their
// radius into the surface and end in a half sphere, the tube runs along their tops.
TEST(ElementGeometry, FeetAndTubeStandWhereTheirSizesSay) {
  for (const auto& [parameters, low, high] :
       {std::tuple{GuideElementParameters{}, -1.5, 1.3 + 1.0},
        {GuideElementParameters{1.6, 0, 1.8, 1}, -2.4, 1.3 * 1.6 + 1.8},
        {GuideElementParameters{1.6, 3, 1.8, 1}, -2.4, 3 + 1.8}}) {
    ElementBuild build = buildElementGeometry(onPlane(BuccalWire, {0, 6, 12, 18}, parameters), {});
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    const test::Verdict verdict = test::judgeWithVtk(*build.mesh);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_EQ(verdict.parts, 1) << verdict;
    const Box3f box = build.mesh->getBoundingBox();
    EXPECT_NEAR(box.min[2], low, 0.05);
    EXPECT_NEAR(box.max[2], high, 0.05);
  }
}

/// How far the section of `mesh` by the plane through `at` across `along` reaches from `at` in
/// `direction` and against it, by VTK's cutter on the mesh read back from an STL file; only the
/// section within 6 mm of `at` counts.
std::pair<double, double> sectionReach(const CFlatMesh& mesh, const Vec3d& at, const Vec3d& along,
                                       const Vec3d& direction) {
  const test::ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName((folder / "mesh.stl").c_str());
  vtkNew<vtkPlane> plane;
  plane->SetOrigin(at[0], at[1], at[2]);
  plane->SetNormal(along[0], along[1], along[2]);
  vtkNew<vtkCutter> cutter;
  cutter->SetInputConnection(reader->GetOutputPort());
  cutter->SetCutFunction(plane);
  cutter->Update();
  vtkPolyData* section = cutter->GetOutput();
  double forward = -1e9, backward = -1e9;
  for (vtkIdType i = 0; i < section->GetNumberOfPoints(); ++i) {
    const double* p = section->GetPoint(i);
    const Vec3d offset = Vec3d(p[0], p[1], p[2]) - at;
    if (offset.length() > 6) continue;
    forward = std::max(forward, dot(offset, direction));
    backward = std::max(backward, -dot(offset, direction));
  }
  EXPECT_GT(forward, -1e9) << "no section there";
  return {forward, backward};
}

std::pair<double, double> sectionReach(const CFlatMesh& mesh, double x, const Vec3d& direction) {
  return sectionReach(mesh, {x, 0, 0}, {1, 0, 0}, direction);
}

// A straight wire along x whose points face (0, cos a, sin a): across the wire and its normals is
// b = (0, sin a, -cos a). On a reduction surface its section is stretched along b, on both sides,
// by cos a times the foot radius: it stays round where its side is level and grows by the whole
// foot radius where it stands upright. Points picked without a normal are widened as their
// neighbours are. The points are free, so the wire has no feet.
TEST(ElementGeometry, AWireOnAReductionSurfaceIsWidenedAsSteeplyAsItsSideStands) {
  struct Case {
    double degrees;
    bool reduction;
    bool innerPointsWithoutNormal;
  };
  const double radius = 1.5;
  for (const auto& [degrees, reduction, withoutNormal] : {Case{0, false, false},
                                                          {0, true, false},
                                                          {60, true, false},
                                                          {90, true, false},
                                                          {0, true, true}}) {
    SCOPED_TRACE(std::to_string(degrees) + "°" + (reduction ? " on a reduction surface" : "") +
                 (withoutNormal ? ", inner points without a normal" : ""));
    const double a = degrees * std::numbers::pi / 180;
    const Vec3d normal(0, std::cos(a), std::sin(a)), across(0, std::sin(a), -std::cos(a));
    GuideElementSnapshot wire{BuccalWire, "BuccalWire-1", {radius, 0, radius, 1}, {}};
    for (double x : {0, 6, 12, 18}) {
      const bool inner = x > 0 && x < 18;
      wire.points.push_back(
          {Vec3d{x, 0, 0}, inner && withoutNormal ? std::nullopt : std::optional(normal), true});
    }
    const ElementBuild build =
        buildElementGeometry(wire, {.final = true, .reductionSurface = reduction});
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    const double widened = radius + (reduction ? std::cos(a) * radius : 0);
    for (const double x : {6.0, 9.0, 12.0}) {
      const auto [forward, backward] = sectionReach(*build.mesh, x, across);
      const auto [out, in] = sectionReach(*build.mesh, x, normal);
      EXPECT_NEAR(forward, widened, 0.02 * radius) << "at x = " << x;
      EXPECT_NEAR(backward, widened, 0.02 * radius) << "at x = " << x;
      EXPECT_NEAR(out, radius, 0.02 * radius) << "at x = " << x;
      EXPECT_NEAR(in, radius, 0.02 * radius) << "at x = " << x;
    }
  }
}

// Round an arch of more than half a turn, the points of its far end lie nearer to the start of the
// curve than to any place between, as a search along the curve from its start sees it: their
// widening must still be asked for where they are. Their normals tilt up from the arch's outward
// direction by an angle that changes along it; the section at the first, middle and last points is
// stretched as that point's own normal says, and the round ends reach no further along the wire
// than the tube's radius.
TEST(ElementGeometry, AWireRoundMoreThanHalfATurnIsWidenedToItsEndsAsItsPointsSay) {
  struct Case {
    double sweep;
    double firstTilt;
    double lastTilt;
  };
  const double radius = 1.5, arch = 25;
  const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
  for (const auto& [sweep, firstTilt, lastTilt] :
       {Case{150, 0, 60}, {220, 0, 60}, {220, 60, 0}, {220, 30, 30}}) {
    SCOPED_TRACE(testing::Message()
                 << sweep << "°, tilted " << firstTilt << "° to " << lastTilt << "°");
    constexpr int kPoints = 9;
    struct Place {
      Vec3d tangent, normal, across;
    };
    std::vector<Place> places;
    GuideElementSnapshot wire{BuccalWire, "BuccalWire-1", {radius, 0, radius, 1}, {}};
    for (int k = 0; k < kPoints; ++k) {
      const double s = k / (kPoints - 1.0);
      const double phi = radians(sweep * (s - 0.5));
      const double tilt = radians(firstTilt + s * (lastTilt - firstTilt));
      const Vec3d outward(std::sin(phi), std::cos(phi), 0),
          tangent(std::cos(phi), -std::sin(phi), 0);
      const Vec3d normal = std::cos(tilt) * outward + Vec3d(0, 0, std::sin(tilt));
      places.push_back({tangent, normal, cross(normal, tangent).normalized()});
      wire.points.push_back({arch * outward, normal, true});
    }
    const ElementBuild build =
        buildElementGeometry(wire, {.final = true, .reductionSurface = true});
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    for (const int k : {0, kPoints / 2, kPoints - 1}) {
      const auto& [tangent, normal, across] = places[k];
      const Vec3d at = wire.points[k].position;
      const double widened = radius + std::abs(across[2]) * radius;
      const auto [forward, backward] = sectionReach(*build.mesh, at, tangent, across);
      const auto [out, in] = sectionReach(*build.mesh, at, tangent, normal);
      EXPECT_NEAR(forward, widened, 0.1) << "at point " << k;
      EXPECT_NEAR(backward, widened, 0.1) << "at point " << k;
      EXPECT_NEAR(out, radius, 0.1) << "at point " << k;
      EXPECT_NEAR(in, radius, 0.1) << "at point " << k;
      if (k == kPoints / 2) continue;
      const Vec3d away = k == 0 ? -tangent : tangent;
      double beyond = 0;
      for (int vertex = 0; vertex < build.mesh->getNumberOfVertices(); ++vertex) {
        const Vec3d offset = Vec3d(build.mesh->getVertex(vertex)) - at;
        if (offset.length() < 4 * radius) beyond = std::max(beyond, dot(offset, away));
      }
      EXPECT_NEAR(beyond, radius, 0.05) << "beyond point " << k;
    }
  }
}

// Two picks at one spot (10 nm apart), one taking the normal of a tooth's side and one that of
// the facet under its edge, ask the field for different movements at one place: it has no
// solution.
TEST(ElementGeometry, AWireThatCannotBeWidenedIsBuiltRoundAndSaysSo) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, std::optional<Vec3d>>> points;
    bool warned;
  };
  const Vec3d side(0, 1, 0), under(0, 0, -1);
  for (const auto& [what, points, warned] :
       {Case{"sound", {{0, side}, {6, side}, {12, side}}, false},
        {"picked twice at an edge", {{0, side}, {6, side}, {6.00001, under}, {12, side}}, true},
        {"no normals", {{0, std::nullopt}, {6, std::nullopt}, {12, std::nullopt}}, true}}) {
    SCOPED_TRACE(what);
    GuideElementSnapshot wire{BuccalWire, "BuccalWire-2", {1.5, 0, 1.5, 1}, {}};
    for (const auto& [x, normal] : points) wire.points.push_back({Vec3d{x, 0, 0}, normal, true});
    const ElementBuild build =
        buildElementGeometry(wire, {.final = true, .reductionSurface = true});
    ASSERT_TRUE(build.mesh) << build.failure.toStdString();
    if (!warned) {
      EXPECT_TRUE(build.warnings.empty());
      continue;
    }
    ASSERT_EQ(build.warnings.size(), 1u);
    EXPECT_TRUE(
        build.warnings[0].startsWith("The buccal wire does not follow the reduction surface"));
    EXPECT_TRUE(build.warnings[0].contains("thinner than designed"));
    // Without the surface it is built the same and says nothing.
    EXPECT_TRUE(buildElementGeometry(wire, {.final = true}).warnings.empty());
  }
}

TEST(ElementGeometry, AClampIsASeriesOfFourPointsAndALoneFifthGivesNothing) {
  NurbsCurves curves;
  ElementBuild build =
      buildElementGeometry(onPlane(Clamp, {0, 2, 4, 6, 40}, {1.7, 0, 1.8, 1}), {}, &curves);
  ASSERT_TRUE(build.mesh) << build.failure.toStdString();
  EXPECT_EQ(curves.size(), 1u);
  EXPECT_LT(build.mesh->getBoundingBox().max[0], 10);
}

TEST(ElementGeometry, ArchesNeedTwoDistinctPointsAndAMucosalSupportCloses) {
  NurbsCurves curves;
  GuideElementSnapshot arch = onPlane(Bridge, {0, 10}, {2, 0, 2, 1});
  arch.points[1].normal = Vec3d{0, 0, 1};
  ElementBuild built = buildElementGeometry(arch, {}, &curves);
  ASSERT_TRUE(built.mesh) << built.failure.toStdString();
  EXPECT_TRUE(test::judgeWithVtk(*built.mesh).isSolid());
  EXPECT_EQ(curves.size(), 1u);
  // It leaves along the normals, so it rises well above its ends.
  EXPECT_GT(built.mesh->getBoundingBox().max[2], 3);

  const ElementBuild same = buildElementGeometry(onPlane(Bridge, {5, 5}), {});
  EXPECT_FALSE(same.mesh);
  EXPECT_FALSE(same.failed());
  EXPECT_FALSE(buildElementGeometry(onPlane(Bridge, {5}), {}).mesh);

  GuideElementSnapshot loop{MucosaSupport, "MucosaSupport-1", {0, 0, 0, 2}, {}};
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
    loop.points.push_back({Vec3d{x, y, 0}, Vec3d{0, 0, 1}, false});
  }
  ElementBuild ring = buildElementGeometry(loop, {});
  ASSERT_TRUE(ring.mesh) << ring.failure.toStdString();
  const test::Verdict verdict = test::judgeWithVtk(*ring.mesh);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
}

}  // namespace

namespace {

TEST(Clearance, NearestApproachIsTheExactDistanceToTheFacets) {
  const CFlatMesh scan = test::gridMesh(20);
  for (const auto& [height, expected] : {std::pair{0.03f, 0.03}, {0.2f, 0.1}, {-0.02f, 0.02}}) {
    // A box over the middle of the grid, its underside at that height.
    const CFlatMesh guide = test::boxMesh({5.3f, 5.7f, height}, {8.1f, 9.2f, height + 2});
    EXPECT_NEAR(nearestApproach(guide, scan, 0.1), expected, 1e-6) << height;
  }
}

}  // namespace

namespace {

TEST(ElementGeometry, AnElementOfTheDesignIsBuiltFromItsNode) {
  oxaStent stent;
  stent.currentKind = BuccalWire;
  for (double x : {0.0, 6.0, 12.0}) {
    stent.getCurrentPoints().push_back({ON_nil_uuid, {x, 0, 0}, {0, 0, 1}, {x, 0, 0}, {0, 0, 1}});
  }
  ASSERT_TRUE(stent.writePoints(BuccalWire, 0));
  ElementBuild build = buildElementMesh(stent, BuccalWire, stent.findElementNode(BuccalWire, 0));
  ASSERT_TRUE(build.mesh) << build.failure.toStdString();
  // Picked on nothing known, the points get no feet: only the wire's tube, of the group's radius.
  EXPECT_NEAR(build.mesh->getBoundingBox().min[2], -1.8, 0.05);
  EXPECT_FALSE(buildElementMesh(stent, Clamp, stent.findGroupNode(Clamp)).mesh);
}

}  // namespace

namespace {

DesignPoint bound(const Point3d& p) { return {ON_CreateUuid(), p, {0, 0, 1}, p, {0, 0, 1}, true}; }

// The distance of the mesh's vertices from the vertical line through the point.
double reachAround(const CFlatMesh& mesh, const Point3d& p) {
  double reach = 0;
  for (int i = 0; i < mesh.getNumberOfVertices(); ++i) {
    const auto v = mesh.getVertex(i);
    reach = std::max(reach, std::hypot(v[0] - p[0], v[1] - p[1]));
  }
  return reach;
}

TEST(ElementPreview, ArchOfTwoCoincidentPointsShowsMarksOfFixedSize) {
  oxaStent stent;
  stent.getDesignDocument();
  stent.selectElement(Bridge, true, false);
  const Point3d p{4, 2, 0};
  stent.getCurrentPoints() = {bound(p), bound(p)};
  const StentElement& arch = *stent.getCurrentElement();
  EXPECT_FALSE(buildElementPreview(stent, arch));
  const auto marks = buildCurrentElementPreview(stent);
  ASSERT_TRUE(marks);
  EXPECT_NEAR(reachAround(*marks, p), 1.36, 0.01);
  const Box3f box = marks->getBoundingBox();
  // Feet of 0.85 along the normal, with rounded ends.
  EXPECT_NEAR(box.min[2], -1.36, 0.01);
  EXPECT_NEAR(box.max[2], 0.85 + 1.36, 0.01);
  // What gives no preview is not stored.
  EXPECT_FALSE(stent.commitCurrentElement());

  // Two distinct points give the arch itself, from one to the other.
  stent.selectElement(Bridge, true, false);
  stent.getCurrentPoints() = {bound(p), bound({12, 2, 0})};
  const auto preview = buildCurrentElementPreview(stent);
  ASSERT_TRUE(preview);
  EXPECT_GT(reachAround(*preview, p), 8);
}

}  // namespace

namespace {

TEST(CurveParameter, IsThatOfTheNearestPointOfTheWholeCurve) {
  // A half circle of radius 10: a point outside it at angle a lies nearest to the curve's point
  // at that angle.
  CDataPointList points;
  for (int k = 0; k <= 12; ++k) {
    const double a = std::numbers::pi * k / 12;
    points.append(CDataPoint(Vector{10 * std::cos(a), 10 * std::sin(a), 0}, Vector{0, 0}));
  }
  const auto arc = interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
  ASSERT_TRUE(arc);
  double t = -1;
  ASSERT_TRUE(curveParameterAtPoint(arc.get(), Vector{0, 14, 3}, &t));
  const auto foot = arc->pointAt(t);
  EXPECT_NEAR(foot[0], 0, 1e-3);
  EXPECT_NEAR(foot[1], 10, 1e-3);
  EXPECT_FALSE(curveParameterAtPoint(nullptr, Vector{0, 14, 3}, &t));
}

}  // namespace
