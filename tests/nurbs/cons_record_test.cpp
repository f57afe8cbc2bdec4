#include <gtest/gtest.h>

#include <sstream>

#include "kernel/base/geo_object.h"
#include "kernel/nurbs/faces/par_curve.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

std::string recordOf(const CParametricGeometry& geometry) {
  std::ostringstream out;
  EXPECT_TRUE(geometry.writeText(out));
  return out.str();
}

/// The record without its header block, whose id differs from object to object.
std::string referencesOf(const std::string& record) {
  const std::size_t end = record.find("GeoObject End\n");
  return record.substr(0, record.find("GeoObject Begin")) + record.substr(end);
}

// The trimming curves of the faces and the iso-curves of their sides carry the record of a curve
// on a surface: the ids of its uv curve and its surface.
TEST(NetFaces, TrimmingAndIsoCurvesCarryTheRecordOfACurveOnASurface) {
  iTorv::NurbsSurf surface(knots(3, 3, 0, 1), knots(3, 3, 0, 1));
  auto uvCurve = makeNurbsLine(Vector(0.1, 0.1, 0), Vector(0.9, 0.2, 0));
  CCONS plain(uvCurve.get(), &surface);
  const std::string expected = recordOf(plain);

  CParCurve trimming(uvCurve->clone(), &surface, false);
  const std::string parRecord = recordOf(trimming);
  const CParametricGeometry* ownUv = trimming.getUVCurve();
  ASSERT_NE(ownUv, nullptr);
  std::string withOwnUv = referencesOf(expected);
  const auto id = [](const CGeoObject& object) {
    return std::to_string(object.id().size()) + "H" + object.id() + "\n";
  };
  withOwnUv.replace(withOwnUv.find(id(*uvCurve)), id(*uvCurve).size(), id(*ownUv));
  EXPECT_EQ(referencesOf(parRecord), withOwnUv);

  const CIsoParametricCurve side(surface, uvWest);
  const std::string isoRecord = recordOf(side);
  EXPECT_TRUE(isoRecord.starts_with("CONS Begin\nGeoObject Begin\n")) << isoRecord;
  EXPECT_TRUE(isoRecord.ends_with("CONS End\n")) << isoRecord;

  // Each reads back as the record of a curve on a surface.
  CGeoRef registry;
  registry.add(&surface);
  registry.add(const_cast<CParametricGeometry*>(ownUv));
  std::istringstream in(parRecord);
  CCONS read(nullptr, nullptr);
  EXPECT_TRUE(read.readText(in, registry));
  EXPECT_EQ(read.getBaseSurface(), &surface);
  EXPECT_EQ(read.getUVCurve(), ownUv);
}

}  // namespace
