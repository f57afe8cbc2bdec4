// Breps that rhino3dm wrote (tests/nurbs/breps/write_breps.js), against what rhino3dm reads of
// them, and breps of the archive's own.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "kernel/archive/brep.h"
#include "kernel/archive/model.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/foreign/archive_breps.h"
#include "kernel/nurbs/foreign/ci_surface.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/near.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using nlohmann::json;
constexpr double kPi = std::numbers::pi;

Vector vectorOf(const json& xyz) {
  return Vector(xyz[0].get<double>(), xyz[1].get<double>(), xyz[2].get<double>());
}

// A file of breps that rhino3dm wrote, and what rhino3dm read of it.
class StoredBreps : public testing::Test {
 protected:
  void load(const std::string& name, std::size_t count) {
    const auto folder = test::sourcePath("tests/nurbs/breps");
    ON_ErrorLog log;
    ASSERT_TRUE(model.Read(folder / (name + ".3dm"), &log)) << log.text();
    std::ifstream in(folder / (name + ".json"));
    reading = json::parse(in)["breps"];
    ASSERT_EQ(model.m_object_table.size(), count);
    ASSERT_EQ(reading.size(), count);
  }

  const ON_Brep& brep(int index) const {
    const auto* read = ON_Brep::Cast(model.m_object_table.at(index).m_object.get());
    if (!read) throw std::runtime_error("object " + std::to_string(index) + " is no brep");
    return *read;
  }

  ONX_Model model;
  json reading;
};

// The tube of 4 high, 5 wide with a bore of 2, and its top on its own.
class BrepConversion : public StoredBreps {
 protected:
  void SetUp() override { load("tube", 2); }

  /// The nearest that `point` comes to the polylines through rhino3dm's points along the edges.
  double distanceToEdges(const Vector& point, const json& edges) const {
    double nearest = 1e30;
    for (const json& edge : edges) {
      for (std::size_t k = 0; k + 1 < edge.size(); ++k) {
        const Vector a = vectorOf(edge[k]), along = vectorOf(edge[k + 1]) - a;
        const double t = std::clamp(dot(point - a, along) / dot(along, along), 0.0, 1.0);
        nearest = std::min(nearest, distanceBetween(point, a + t * along));
      }
    }
    return nearest;
  }
};

TEST_F(BrepConversion, FacesKeepRhino3dmsSurfacesLoopsAndEdges) {
  for (int b = 0; b < 2; ++b) {
    const ON_Brep& read = brep(b);
    const json& expected = reading[b];
    ASSERT_EQ(read.m_F.size(), expected["faces"].size());
    for (std::size_t f = 0; f < read.m_F.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "brep " << b << " face " << f);
      const json& face = expected["faces"][f];
      const std::unique_ptr<CFace> converted = brepFaceToFace(read, read.m_F[f]);
      ASSERT_NE(converted, nullptr);
      EXPECT_EQ(converted->loops().size(), face["loops"].size());
      EXPECT_EQ(read.m_F[f].m_bRev, face["reversed"].get<bool>());
      const CParametricGeometry& surface = *converted->baseSurface();
      for (int dir = 0; dir < 2; ++dir) {
        EXPECT_NEAR(surface.getRange(dir).start, face["domains"][dir][0].get<double>(), 1e-12);
        EXPECT_NEAR(surface.getRange(dir).end, face["domains"][dir][1].get<double>(), 1e-12);
      }
      for (const json& sample : face["samples"]) {
        const double u = sample["u"], v = sample["v"];
        EXPECT_THAT(surface.pointAt(u, v), test::IsNear(vectorOf(sample["point"]), 1e-9));
        EXPECT_THAT(converted->normalAt(u, v), test::IsNear(vectorOf(sample["normal"]), 1e-9));
      }
      // Along every trim the face meets one of the brep's edges, up to the chords through
      // rhino3dm's 41 points along each.
      double farthest = 0;
      for (const CCONS* edge : converted->getBoundaryCurves(false, false)) {
        const Interval range = edge->getRange(kDirU);
        for (int k = 0; k <= 50; ++k) {
          farthest = std::max(
              farthest, distanceToEdges(edge->pointAt(range.at(k / 50.0)), expected["edges"]));
        }
      }
      EXPECT_LT(farthest, 0.02);
    }
  }
}

// The farthest that rhino3dm's points along an edge lie from `curve`, which must also start at the
// edge's first point and end at its last, the other way round when `against`.
double farthestFromEdge(const CCONS& curve, const json& points, bool against) {
  const Vector first = vectorOf(points.front()), last = vectorOf(points.back());
  double farthest = std::max(distanceBetween(curve.getStartPoint(), against ? last : first),
                             distanceBetween(curve.getEndPoint(), against ? first : last));
  for (const json& point : points) {
    const Vector p = vectorOf(point);
    double t = closestCurveParam(curve, p, 0.01);
    farthest = std::max(farthest, projectPointOnCurve(curve, p, t));
  }
  return farthest;
}

// The tube, and a face on a surface turned through part of a turn, whose angle runs slower than
// its parameter.
class BrepTrims : public StoredBreps, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { load(GetParam(), GetParam() == std::string("tube") ? 2 : 1); }
};

// Evaluated in the archive's own parameters, not those of a NURBS form.
TEST_P(BrepTrims, SurfacesGiveRhino3dmsPointsAndNormalsTurnedWithTheFace) {
  for (std::size_t b = 0; b < reading.size(); ++b) {
    const ON_Brep& read = brep(b);
    for (std::size_t f = 0; f < read.m_F.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "brep " << b << " face " << f);
      const ciSurface surface(*read.m_S.at(read.m_F[f].m_si), false);
      const ciSurface flipped(surface.source(), true);
      const json& face = reading[b]["faces"][f];
      for (int dir = 0; dir < 2; ++dir) {
        EXPECT_EQ(surface.getRange(dir), Interval(face["domains"][dir][0].get<double>(),
                                                  face["domains"][dir][1].get<double>()));
      }
      for (const json& sample : face["samples"]) {
        const double u = sample["u"], v = sample["v"];
        EXPECT_THAT(surface.pointAt(u, v), test::IsNear(vectorOf(sample["point"]), 1e-9));
        // At a pole, where rhino3dm gives the limit, the kernel has no normal.
        const DerivTable d = surface.evalDerivatives(1, u, v);
        const Vector normal =
            cross(d[1][0], d[0][1]).length() < 1e-12 ? Vector(3) : vectorOf(sample["normal"]);
        EXPECT_THAT(surface.computeNormal(u, v), test::IsNear(normal, 1e-9));
        EXPECT_THAT(flipped.computeNormal(u, v), test::IsNear(-normal, 1e-9));
      }
    }
  }
}

TEST_P(BrepTrims, EveryTrimAndEdgeRunsAlongRhino3dmsEdge) {
  for (std::size_t b = 0; b < reading.size(); ++b) {
    const ON_Brep& read = brep(b);
    const json& edges = reading[b]["edges"];
    ASSERT_EQ(read.m_E.size(), edges.size());
    for (const ON_BrepTrim& trim : read.m_T) {
      SCOPED_TRACE(testing::Message() << "brep " << b << " trim " << trim.m_trim_index);
      const std::unique_ptr<CCONS> curve = onTrimToCons(read, trim);
      ASSERT_NE(curve, nullptr);
      if (trim.m_type == ON_BrepTrim::singular) {
        const ON_3dPoint& pole = read.m_V.at(trim.m_vi[0]).point;
        const json stays(41, json::array({pole.x, pole.y, pole.z}));
        EXPECT_LT(farthestFromEdge(*curve, stays, false), 1e-9);
      } else {
        EXPECT_LT(farthestFromEdge(*curve, edges[trim.m_ei], trim.m_bRev3d), 1e-9);
      }
    }
    for (const ON_BrepEdge& edge : read.m_E) {
      SCOPED_TRACE(testing::Message() << "brep " << b << " edge " << edge.m_edge_index);
      const std::unique_ptr<CCONS> curve = onTrimToCons(read, edge);
      ASSERT_NE(curve, nullptr);
      EXPECT_LT(farthestFromEdge(*curve, edges[edge.m_edge_index], false), 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BrepTrims, testing::Values("tube", "turned"));

// The tube is solid and its bottom faces against its surface: along every trim, the curve on the
// surface gives the normal of its face, which leaves the tube. The faces are its top and bottom
// at heights 4 and 0, its outside of radius 5 and its bore of radius 2.
TEST_F(BrepConversion, TrimsGiveTheNormalsOfTheirFacesOutOfTheTube) {
  ASSERT_TRUE(reading[0]["solid"].get<bool>());
  const ON_Brep& tube = brep(0);
  const auto outward = [&](const json& face, const Vector& p) {
    const json& samples = face["samples"];
    const Vector first = vectorOf(samples[0]["point"]);
    const bool flat = std::all_of(samples.begin(), samples.end(), [&](const json& other) {
      return std::abs(vectorOf(other["point"])[2] - first[2]) < 1e-9;
    });
    if (flat) return Vector(0, 0, first[2] > 2 ? 1 : -1);
    const Vector radial = Vector(p[0], p[1], 0) / std::hypot(p[0], p[1]);
    return std::hypot(first[0], first[1]) > 3 ? radial : -radial;
  };
  for (const ON_BrepTrim& trim : tube.m_T) {
    SCOPED_TRACE(testing::Message() << "trim " << trim.m_trim_index);
    const std::unique_ptr<CCONS> curve = onTrimToCons(tube, trim);
    ASSERT_NE(curve, nullptr);
    const json& face = reading[0]["faces"][tube.m_L[trim.m_li].m_fi];
    const Interval range = curve->getRange(kDirU);
    for (int k = 0; k <= 4; ++k) {
      const double t = range.at(k / 4.0);
      EXPECT_THAT(curve->computeNormal(t, 0), test::IsNear(outward(face, curve->pointAt(t)), 1e-9));
    }
  }
}

TEST_F(BrepConversion, TheTubeBecomesAMeshOfItsVolumeAndArea) {
  ASSERT_TRUE(reading[0]["solid"].get<bool>());
  const std::unique_ptr<CFlatMesh> mesh = brepToFlatMesh(brep(0), 0.05);
  ASSERT_NE(mesh, nullptr);
  const test::Verdict verdict = test::judgeWithVtk(*mesh);
  // The facets lie within 0.01 of the round surfaces, inside them.
  EXPECT_NEAR(verdict.volume, kPi * (25 - 4) * 4, 0.01 * kPi * 21 * 4);
  EXPECT_LT(verdict.volume, kPi * (25 - 4) * 4);
  EXPECT_NEAR(verdict.area, kPi * (2 * 5 * 4 + 2 * 2 * 4 + 2 * 21), 0.01 * kPi * 98);
}

TEST_F(BrepConversion, TheAnnulusLeavesItsHoleOpenAndFacesUp) {
  ASSERT_EQ(reading[1]["faces"][0]["loops"], json::parse("[1, 2]"));
  const std::unique_ptr<CFlatMesh> mesh = brepToFlatMesh(brep(1), 0.05);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(test::judgeWithVtk(*mesh).area, kPi * 21, 0.01 * kPi * 21);
  // Within the arc tolerance of the circles, where the grid meets the chords of the loops.
  for (int v = 0; v < mesh->getNumberOfVertices(); ++v) {
    const Point3f& p = mesh->getVertex(v);
    EXPECT_NEAR(p.z(), 4, 1e-5);
    EXPECT_GT(std::hypot(p.x(), p.y()), 2 - 0.01);
    EXPECT_LT(std::hypot(p.x(), p.y()), 5 + 1e-4);
  }
  // rhino3dm's normal of the face, turned where the face turns against its surface.
  const json& face = reading[1]["faces"][0];
  const double up = face["samples"][0]["normal"][2].get<double>() * (face["reversed"] ? -1 : 1);
  for (int f = 0; f < mesh->getNumberOfPolygons(); ++f)
    EXPECT_GT(mesh->getPolygonNormal(f).z() * up, 0.99) << f;
}

// The archive's own capped cylinder: a turned side, trimmed along its border, and two caps.
TEST(BrepConversionOfOurs, ACappedCylinderBecomesItsVolumeAndABrokenPartNothing) {
  const auto cylinder = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  const std::unique_ptr<CFlatMesh> mesh = brepToFlatMesh(*cylinder, 0.05);
  ASSERT_NE(mesh, nullptr);
  const double volume = test::judgeWithVtk(*mesh).volume;
  EXPECT_NEAR(volume, kPi * 4 * 5, 0.01 * kPi * 20);
  EXPECT_LT(volume, kPi * 4 * 5);

  // A trim of the turned side off its border, where the NURBS form's parameters are not the
  // surface's.
  auto offBorder = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  offBorder->m_T[0].m_iso = ON_BrepTrim::not_iso;
  EXPECT_EQ(brepFaceToFace(*offBorder, offBorder->m_F[0]), nullptr);
  EXPECT_EQ(brepToFlatMesh(*offBorder, 0.05), nullptr);

  auto broken = ON_BrepCappedCylinder(ON_Plane(), 2, 5);
  auto* cap = ON_NurbsSurface::Cast(broken->m_S[1].get());
  ASSERT_NE(cap, nullptr);
  cap->m_knot[0] = {1, 0};
  EXPECT_EQ(brepToFlatMesh(*broken, 0.05), nullptr);
}

}  // namespace
