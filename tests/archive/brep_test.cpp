/*
 * Writes breps, surfaces of revolution and plane surfaces to 3dm files and checks them from two
 * sides: rhino3dm must find them valid and in the right place, and ONX_Model must read back what
 * was written. The expected boxes are worked out from the shapes' sizes, or for the plane taken
 * from its own GetBBox. Each round trip uses a scratch folder of its own. One test stays in memory
 * and checks that cylinders without size are refused and that broken topology is found invalid.
 */
#include "kernel/archive/brep.h"

#include <gmock/gmock.h>

#include <limits>
#include <numbers>

#include "kernel/archive/model.h"
#include "tests/support/rhino3dm.h"

namespace {

using nlohmann::json;

// The box that rhino3dm gives an object, against the one worked out by hand.
void expectBox(const json& object, const ON_3dPoint& min, const ON_3dPoint& max) {
  // Stops here on a null box, where taking the corners would throw. It leaves only this helper:
  // the calling test goes on.
  ASSERT_FALSE(object["boundingBox"].is_null()) << object;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(object["boundingBox"]["min"][i].get<double>(), min[i], 1e-6) << object;
    EXPECT_NEAR(object["boundingBox"]["max"][i].get<double>(), max[i], 1e-6) << object;
  }
}

// The profile lies in the xz plane: up at the radius from bottom to top, outwards by the step,
// then 20 further up. With (1.2, 3.5, -10, 6) the radius is 1.2 from z = -10 to 6 and 4.7 from
// there to 26. The axis points down.
std::unique_ptr<ON_RevSurface> drillBody(double radius, double step, double bottom, double top) {
  auto profile =
      std::make_unique<ON_PolylineCurve>(std::vector<ON_3dPoint>{{radius, 0, bottom},
                                                                 {radius, 0, top},
                                                                 {radius + step, 0, top},
                                                                 {radius + step, 0, top + 20}});
  return std::make_unique<ON_RevSurface>(std::move(profile), ON_3dPoint(), ON_3dPoint(0, 0, -1));
}

TEST(Brep, Rhino3dmReadsOurCappedCylindersAsValidSolidsWhereWePutThem) {
  const test::ScratchFolder folder;
  ONX_Model model;
  model.AddLayer(u"bodies");
  // Downwards from the origin, as an implant lies; and on a slanted plane away from it.
  model.AddObject(ON_BrepCappedCylinder(ON_Plane({}, {0, 0, -1}), 2, 5));
  // Of length 1, as 0.36 + 0.64 = 1, so that a height of 4 is 4 along it.
  const ON_3dVector slant(0, 0.6, 0.8);
  auto slanted = ON_BrepCappedCylinder(ON_Plane({10, 20, 30}, slant), 1.5, 4);
  slanted->Transform(ON_Xform::Translation({1, 0, 0}));
  const ON_3dPoint topVertex = slanted->m_V[1].point;
  // The top centre is (11, 20, 30) + 4 * (0, 0.6, 0.8) = (11, 22.4, 33.2), and vertex 1 lies on
  // the rim around it, one radius away.
  EXPECT_NEAR((topVertex - ON_3dPoint(11, 22.4, 33.2)).Length(), 1.5, 1e-12);
  model.AddObject(std::move(slanted));
  ASSERT_TRUE(model.Write(folder / "cylinders.3dm"));

  const json found = test::readWithRhino3dm(folder / "cylinders.3dm");
  ASSERT_EQ(found["objects"].size(), 2u);
  for (const json& object : found["objects"]) {
    EXPECT_EQ(object["type"], "Brep");
    EXPECT_EQ(object["valid"], true) << object;
    EXPECT_EQ(object["solid"], true) << object;
    EXPECT_EQ(object["faceCount"], 3);
  }
  // The axis points down, so the body hangs from z = 0 to -5.
  expectBox(found["objects"][0], {-2, -2, -5}, {2, 2, 0});
  // The caps are circles of radius 1.5 about (11, 20, 30) and that point plus 4 along the slant.
  // Across the axis rhino3dm boxes the flat caps' square surfaces, so only z is tight.
  const json& box = found["objects"][1]["boundingBox"];
  // A circle reaches its radius times the sine of the axis's tilt above and below its centre: 1.5
  // * 0.6 = 0.9, so z runs from 29.1 to 34.1.
  EXPECT_NEAR(box["min"][2].get<double>(), 30 - 1.5 * 0.6, 1e-9);
  EXPECT_NEAR(box["max"][2].get<double>(), 33.2 + 1.5 * 0.6, 1e-9);
  // Here the box may be larger but not smaller than the body: 11 - 1.5 = 9.5 in x, and 22.4 + 1.5
  // * 0.8 = 23.6 in y.
  EXPECT_LE(box["min"][0].get<double>(), 9.5);
  EXPECT_GE(box["max"][1].get<double>(), 23.6 - 1e-9);

  ONX_Model again;
  ASSERT_TRUE(again.Read(folder / "cylinders.3dm"));
  ASSERT_EQ(again.m_object_table.size(), 2u);
  const auto* read = ON_Brep::Cast(again.m_object_table[1].m_object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsSolid());
  // Compared without a tolerance: the file must keep the coordinates as the doubles they are.
  EXPECT_EQ(read->m_V[1].point, topVertex);
}

TEST(Brep, CylindersWithoutSizeAreRefusedAndBrokenTopologyFound) {
  EXPECT_EQ(ON_BrepCappedCylinder(ON_Plane(), 0, 5), nullptr);
  EXPECT_EQ(ON_BrepCappedCylinder(ON_Plane(), 1, -5), nullptr);

  auto broken = ON_BrepCappedCylinder(ON_Plane(), 1, 5);
  broken->m_T[2].m_ei = 0;  // the top trim on the bottom edge: the loop no longer meets its edges
  EXPECT_FALSE(broken->IsValid());

  // A loop's next trim was looked at before its own index was checked.
  auto farTrim = ON_BrepCappedCylinder(ON_Plane(), 1, 5);
  farTrim->m_L[0].m_ti.push_back(std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(farTrim->IsValid());
}

TEST(RevSurface, Rhino3dmReadsTurnedProfilesEitherWayRound) {
  const test::ScratchFolder folder;
  ONX_Model model;
  model.AddLayer(u"cutters");
  model.AddObject(drillBody(1.2, 3.5, -10, 6));
  // Its wide part has the radius 1.2 + 2.1 = 3.3.
  auto reversed = drillBody(1.2, 2.1, -10, 6);
  ASSERT_TRUE(reversed->Reverse(1));
  reversed->Transform(ON_Xform::Rotation(std::numbers::pi / 2, {1, 0, 0}));
  model.AddObject(std::move(reversed));
  ASSERT_TRUE(model.Write(folder / "turned.3dm"));

  const json found = test::readWithRhino3dm(folder / "turned.3dm");
  ASSERT_EQ(found["objects"].size(), 2u);
  EXPECT_EQ(found["objects"][0]["type"], "RevSurface");
  EXPECT_EQ(found["objects"][0]["valid"], true);
  EXPECT_EQ(found["objects"][1]["valid"], true);
  expectBox(found["objects"][0], {-4.7, -4.7, -10}, {4.7, 4.7, 26});
  // Turned a quarter about x: the axis now runs along y, from 10 down to -26.
  expectBox(found["objects"][1], {-3.3, -26, -3.3}, {3.3, 10, 3.3});

  ONX_Model again;
  ASSERT_TRUE(again.Read(folder / "turned.3dm"));
  const auto* read = ON_RevSurface::Cast(again.m_object_table[1].m_object.get());
  ASSERT_NE(read, nullptr);
  const auto* profile = ON_PolylineCurve::Cast(read->m_curve.get());
  ASSERT_NE(profile, nullptr);
  // The quarter turn takes z to -y. The profile was built from z = -10 up to 26 and would start at
  // y = 10; that it starts at -26 shows that both the reversal and the motion were stored.
  EXPECT_NEAR(profile->PointAtStart().y, -26, 1e-12);
}

TEST(PlaneSurface, Rhino3dmReadsOursWhereWePutItAndWeReadItBack) {
  const test::ScratchFolder folder;
  ON_PlaneSurface plane(ON_Plane({1, 2, 3}, {0, 0.6, 0.8}), {-1, 2}, {0, 3});
  // The domains now differ from the extents, so parameters must be mapped: (1, 20), the upper ends
  // of both domains, is the point (2, 3) of the plane. A mix-up of the two pairs in the file would
  // show.
  plane.m_domain[0] = {0, 1};
  plane.m_domain[1] = {10, 20};
  const ON_3dPoint corner = plane.PointAt(1, 20);
  EXPECT_NEAR(corner.DistanceTo(plane.m_plane.PointAt(2, 3)), 0, 1e-12);
  ONX_Model model;
  model.AddLayer(u"planes");
  // A copy goes into the model, and the original stays here to be compared with.
  model.AddObject(std::make_unique<ON_PlaneSurface>(plane));
  ASSERT_TRUE(model.Write(folder / "plane.3dm"));

  const json found = test::readWithRhino3dm(folder / "plane.3dm");
  ASSERT_EQ(found["objects"].size(), 1u);
  EXPECT_EQ(found["objects"][0]["valid"], true) << found["objects"][0];
  const ON_BoundingBox box = plane.GetBBox();
  expectBox(found["objects"][0], box.m_min, box.m_max);

  ONX_Model again;
  ASSERT_TRUE(again.Read(folder / "plane.3dm"));
  const auto* read = ON_PlaneSurface::Cast(again.m_object_table.at(0).m_object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_domain[1], plane.m_domain[1]);
  EXPECT_EQ(read->m_extents[0], plane.m_extents[0]);
  EXPECT_NEAR(read->PointAt(1, 20).DistanceTo(corner), 0, 1e-12);
}

}  // namespace
