/*
 * Runs addImplantCadObjects on implants of different kits and makers and measures what it leaves
 * in an empty model. implantOf prepares an implant, addImplant exports it, and addedTo sorts the
 * resulting objects by layer and geometry type in the order they were added, which is why the
 * tests can name a part by its index. The implant's frame has its shoulder at z = 0, the apex
 * below and the sleeve above. Expected sizes are mostly taken from the implant's getters after the
 * export, since the export itself may change the sleeve.
 */
#include "export/cad/implant_cad_objects.h"

#include <gmock/gmock.h>

#include <map>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "export/cad/plan_helpers.h"
#include "implants/implant.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/scripted_prompts.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// An implant of 4 mm by 10 mm in its own frame, with a sleeve 5 mm long 3 mm above it.
std::unique_ptr<oxaImplant> implantOf(int kit, const std::string& company = "Others") {
  auto implant = std::make_unique<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  // The placement is what makes the export draw anything, as the last test shows. The identity
  // puts the implant's axis on the world's z axis, so heights and radii can be read straight from
  // coordinates.
  setObjectUserDataXform(&implant->mesh, ON_Xform::Identity());
  implant->setCompany(company);
  implant->setDiameterText("4.0");
  implant->setLengthText("10");
  // A function that returns a value cannot use ASSERT, so a refused kit is reported and the
  // implant is returned all the same.
  EXPECT_TRUE(implant->setSurgicalKit(kit)) << kit;
  // The sleeve spans z = 3 to 8 and has an outer radius of 1.15 + 0.5 = 1.65.
  implant->setSleeveSizes({.length = 5, .distance = 3, .innerRadius = 1.15, .thickness = 0.5});
  return implant;
}

struct Added {
  ONX_Model model;  ///< Holds what the pointers below point to.
  // Class names by layer index. Reading with [] creates an empty entry, so tests for an absent
  // layer use count.
  std::map<int, std::vector<std::string>> layers;
  std::vector<const ON_LineCurve*> lines;
  std::vector<const ON_RevSurface*> cutters;
  std::vector<const ON_Brep*> cylinders;
};

Added addedTo(ONX_Model model) {
  Added added;
  // Moved before the loop, so that the pointers are taken from the table that the result keeps.
  added.model = std::move(model);
  for (const ONX_Model_Object& record : added.model.m_object_table) {
    const ON_Object* object = record.m_object.get();
    EXPECT_TRUE(object->IsValid()) << object->ClassId().ClassName();
    added.layers[record.m_attributes.m_layer_index].push_back(object->ClassId().ClassName());
    // Cast returns null for any other class, so each object lands in at most one of the three
    // lists.
    if (const auto* line = ON_LineCurve::Cast(object)) added.lines.push_back(line);
    if (const auto* cutter = ON_RevSurface::Cast(object)) added.cutters.push_back(cutter);
    if (const auto* brep = ON_Brep::Cast(object)) added.cylinders.push_back(brep);
  }
  return added;
}

Added addImplant(oxaImplant& implant, bool faltrum = false, UserPrompts* prompts = nullptr,
                 const CadResourceBodies& bodies = {},
                 const CParametricGeometry* biteSpline = nullptr) {
  ONX_Model model;
  ImplantCadContext context{.model = model,
                            .bodies = bodies,
                            .biteSpline = biteSpline,
                            .faltrumEdition = faltrum,
                            .prompts = prompts,
                            .abutmentAxis = {}};
  addImplantCadObjects(context, implant);
  return addedTo(std::move(model));
}

// The drill cutter's radius and step, read off its turned profile.
std::pair<double, double> cutterSize(const ON_RevSurface& cutter) {
  // The profile must be a polyline, and distances are taken from the world's z axis, so this fits
  // implants with the identity placement only.
  const auto& points = ON_PolylineCurve::Cast(cutter.m_curve.get())->m_pline;
  double low = 1e9, high = 0;
  for (const ON_3dPoint& p : points) {
    low = std::min(low, std::hypot(p.x, p.y));
    high = std::max(high, std::hypot(p.x, p.y));
  }
  return {low, high - low};
}

TEST(ImplantCadObjects, AKitWithoutRulesOfItsOwnGetsTwoGuideBodiesAndADrillCutter) {
  const auto implant = implantOf(72);
  Added added = addImplant(*implant);
  // Bore and implant cylinders, the cutter and the axis on the radiological layer; the sleeve's
  // outer cylinder and the turned bodies among the sleeves; the apex line with the abutments.
  EXPECT_THAT(added.layers[0], ElementsAre("ON_Brep", "ON_Brep", "ON_RevSurface", "ON_LineCurve"));
  // Apart from one object, the outer cylinder counted in the next check, the layer holds meshes.
  EXPECT_EQ(std::ranges::count(added.layers[3], "ON_Mesh"),
            static_cast<long>(added.layers[3].size()) - 1);
  EXPECT_EQ(std::ranges::count(added.layers[3], "ON_Brep"), 1);
  ASSERT_EQ(added.cutters.size(), 1u);
  const auto [radius, step] = cutterSize(*added.cutters[0]);
  // With the sizes set in implantOf this is 1.15 + 0.5 + 0.05 = 1.70, and the step brings the
  // profile out to 3.80.
  EXPECT_NEAR(radius, implant->getInnerRadiusSleeve() + implant->getThicknessSleeve() + 0.05, 1e-9);
  EXPECT_NEAR(step, 2.1, 1e-9);
  // The bore and the outer sleeve span the sleeve, the implant 0 to -10, each with its radius.
  ASSERT_EQ(added.cylinders.size(), 3u);
  const ON_BoundingBox bore = added.cylinders[0]->GetBBox();
  EXPECT_NEAR(bore.m_min.z, implant->getDistSleeve(), 1e-9);
  EXPECT_NEAR(bore.m_max.z, implant->getDistSleeve() + implant->getLengthSleeve(), 1e-9);
  EXPECT_NEAR(bore.m_max.x, implant->getInnerRadiusSleeve(), 1e-9);
  const ON_BoundingBox outer = added.cylinders[1]->GetBBox();
  // The outer cylinder is 0.01 longer than the sleeve, and its radius follows from the inner one,
  // 1.15 + 2.03 = 3.18, not from the sleeve's thickness.
  EXPECT_NEAR(outer.m_max.z - outer.m_min.z, implant->getLengthSleeve() + 0.01, 1e-9);
  EXPECT_NEAR(outer.m_max.x, implant->getInnerRadiusSleeve() + 2.03, 1e-9);
  const ON_BoundingBox body = added.cylinders[2]->GetBBox();
  EXPECT_NEAR(body.m_min.z, -10, 1e-9);
  EXPECT_NEAR(body.m_max.z, 0, 1e-9);
  EXPECT_NEAR(body.m_max.x, 2, 1e-9);
  ASSERT_EQ(added.lines.size(), 2u);
  EXPECT_EQ(added.lines[0]->m_from, ON_3dPoint(0, 0, -10));
  EXPECT_EQ(added.lines[0]->m_to.z, implant->getDistSleeve() + implant->getLengthSleeve());
  // The apex lies at -10, so this line starts 12 mm below it and ends 2 mm below it.
  EXPECT_EQ(added.lines[1]->m_from, ON_3dPoint(0, 0, -22));
  EXPECT_EQ(added.lines[1]->m_to, ON_3dPoint(0, 0, -12));
}

TEST(ImplantCadObjects, MakersAndKitsChooseTheirGuideParts) {
  struct Case {
    const char* what;
    int kit;
    std::string company;
    int turnedBodies;
    int cutters;
  };
  // In the Vortal row the sleeve's inner diameter is 2 * 1.15 = 2.3 against an implant of 4.0, so
  // the kit falls back to two turned bodies and the ordinary cutter. The case with equal widths
  // has a test further down.
  const Case cases[] = {
      {"a BIOMET 3i implant gets the stepped set and no cutter", 72, "BIOMET 3i", 4, 0},
      {"a kit of the stepped set", 68, "Others", 4, 0},
      {"kit 74 is not among them", 74, "Others", 2, 1},
      {"kit 15 gets one turned body", 15, "Others", 1, 0},
      {"a Vortal implant whose sleeve is narrower than it gets no Vortal cutter", 51, "VORTAL", 2,
       1},
  };
  for (const Case& kitCase : cases) {
    SCOPED_TRACE(kitCase.what);
    const auto implant = implantOf(kitCase.kit, kitCase.company);
    Added added = addImplant(*implant);
    // The sleeve layer holds the template's bodies, the outer cylinder and the turned bodies.
    const long templateBodies =
        static_cast<long>(added.layers[3].size()) - 1 - kitCase.turnedBodies;
    // The template may bring up to two bodies, so the layer's size is checked as a range: with
    // four turned bodies, 5 to 7 objects pass.
    EXPECT_GE(templateBodies, 0);
    EXPECT_LE(templateBodies, 2);
    EXPECT_EQ(added.cutters.size(), std::size_t(kitCase.cutters));
  }
}

TEST(ImplantCadObjects, StraumannAndAstraAxesEndAtTheKitsDrillLength) {
  ScriptedPrompts prompts;
  const auto straumann = implantOf(4);
  // A length of 4 breaks the kit's rule, so the export must tell the user and set the sleeve to 5
  // in the implant itself.
  straumann->setLengthSleeve(4);
  Added added = addImplant(*straumann, false, &prompts);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].title, "Sleeve length change");
  EXPECT_EQ(straumann->getLengthSleeve(), 5);
  // The distance from the apex to the sleeve's top, raised to 16, 20 or 24. If the distance is
  // still 3, s is 18, the drill length 20, and the axis ends at 20 - 10 = 10.
  const double s = straumann->getDistSleeve() + 10 + 5;
  const double standard = s <= 16 ? 16 : s <= 20 ? 20 : 24;
  EXPECT_EQ(added.lines.at(0)->m_to.z, standard - 10);
  EXPECT_NEAR(added.cylinders.at(0)->GetBBox().m_max.z, straumann->getDistSleeve() + 5, 1e-9);
  // The rule has been met: a second export says nothing.
  addImplant(*straumann, false, &prompts);
  EXPECT_EQ(prompts.shown.size(), 1u);

  const auto astra = implantOf(3);
  // The first export lets the kit's rule settle the sleeve; the sizes are read afterwards and the
  // second export is the one measured.
  addImplant(*astra, false, &prompts);
  const double u = astra->getDistSleeve() + astra->getLengthSleeve() - 4;
  Added astraAdded = addImplant(*astra);
  // Of 3, 5 and 7 the nearest to u, 3 on a tie; then 18, 22 or 25 from the apex.
  const double nearest = std::abs(u - 3) <= std::abs(u - 5) && std::abs(u - 3) <= std::abs(u - 7)
                             ? 3
                         : std::abs(u - 5) <= std::abs(u - 7) ? 5
                                                              : 7;
  // For this 10 mm implant the three choices give 17, 19 and 21, hence 18, 22 and 22. With a
  // sleeve still from 3 to 8, u is 4, a tie that goes to 3, and the axis ends at 18 - 10 = 8.
  const double length = nearest + 10 + 4;
  EXPECT_EQ(astraAdded.lines.at(0)->m_to.z, (length < 18 ? 18 : length < 22 ? 22 : 25) - 10);
}

TEST(ImplantCadObjects, TheFaltrumEditionDrawsTheImplantFromItsGuideNumberAndNoSleeve) {
  const auto implant = implantOf(72);
  Added added = addImplant(*implant, true);
  const double g = implant->getGuideNumber(), lr = implant->getLengthRounded();
  // The ordinary edition gives this same kit three cylinders; here bore and outer sleeve are gone
  // and the one left reaches up to the guide number instead of stopping at 0.
  ASSERT_EQ(added.cylinders.size(), 1u);
  const ON_BoundingBox body = added.cylinders[0]->GetBBox();
  EXPECT_NEAR(body.m_min.z, -lr, 1e-9);
  EXPECT_NEAR(body.m_max.z, g, 1e-9);
  ASSERT_EQ(added.lines.size(), 1u);
  EXPECT_EQ(added.lines[0]->m_from, ON_3dPoint(0, 0, -lr));
  EXPECT_EQ(added.lines[0]->m_to, ON_3dPoint(0, 0, g));
  EXPECT_TRUE(added.cutters.empty());
  EXPECT_EQ(added.layers.count(4), 0u);
}

// A spoon of our own: a small cylinder beside the axis, whose first vertex marks where it went.
std::unique_ptr<ON_Brep> spoonBody(double radius) {
  // The base is centred 3 mm from the axis and the seam points away from it, so the first vertex
  // lies at (3 + radius, 0, 0).
  return ON_BrepCappedCylinder(ON_Plane({3, 0, 0}, {0, 0, 1}), radius, 1);
}

TEST(ImplantCadObjects, SpoonsSitOnTheSleeveTurnedAboutTheImplantsAxis) {
  // A tilted and shifted frame, so that turning about the world's z axis instead of the implant's
  // would not pass.
  const ON_Xform placement =
      ON_Xform::Translation({4, -9, 13}) * ON_Xform::Rotation(0.9, {1, 0.3, 0.2});
  const auto straumann = implantOf(4);
  setObjectUserDataXform(&straumann->mesh, placement);
  CadResourceBodies bodies;
  bodies.straumannSpoon = spoonBody(0.5);
  oxaDocument arch;
  arch.setCaseAttribute("3 -20 10 0", "BiteSplineP0", true);
  arch.setCaseAttribute("3 0 -15 0", "BiteSplineP1", true);
  arch.setCaseAttribute("3 20 10 0", "BiteSplineP2", true);
  const auto spline = getBiteSplineCurve(arch, false);

  const double top = straumann->getDistSleeve() + 5;
  const ON_3dPoint seat = placement * ON_3dPoint(0, 0, top);
  // A vector takes up the rotation but not the translation, so this stays a unit vector along the
  // implant.
  const ON_3dVector axis = placement * ON_3dVector(0, 0, 1);
  // The cast gives both list elements the same type, without which the list's type could not be
  // deduced.
  for (const CParametricGeometry* curve :
       {static_cast<const CParametricGeometry*>(nullptr), spline.get()}) {
    test::CapturedDiagnostics diagnostics;
    Added added = addImplant(*straumann, false, nullptr, bodies, curve);
    ASSERT_EQ(added.layers[CadLayer::Cutters].size(), 1u);
    // The spoon's marked corner: on the sleeve's top, 3 mm from the axis either way.
    const ON_Brep* spoon = added.cylinders.back();
    const ON_3dVector offset = spoon->m_V[0].point - seat;
    // These two checks hold for any turn about the axis: the corner stays in the plane of the
    // sleeve's top, at 3 + 0.5 = 3.5 from the axis. Whether the spoon was turned shows in the
    // comparison with the unturned corner.
    EXPECT_NEAR(ON_DotProduct(offset, axis), 0, 1e-9);
    EXPECT_NEAR(offset.Length(), 3.5, 1e-9);
    const ON_3dPoint unturned = placement * ON_3dPoint(3.5, 0, top);
    if (curve) {
      EXPECT_THAT(diagnostics.text(), HasSubstr("dAngleDeg=16.875 da="));
      // At a radius of 3.5, a shift of 0.1 corresponds to a turn of about 1.6 degrees.
      EXPECT_GT(spoon->m_V[0].point.DistanceTo(unturned), 0.1);
    } else {
      EXPECT_LT(spoon->m_V[0].point.DistanceTo(unturned), 1e-9);
    }
  }
}

TEST(ImplantCadObjects, AnAstraImplantTakesTheSpoonOfItsWidth) {
  CadResourceBodies bodies;
  bodies.astraSpoonNarrow = spoonBody(0.5);
  bodies.astraSpoonWide = spoonBody(0.8);
  for (const auto& [diameter, radius] : {std::pair{"4.0", 0.5}, std::pair{"4.5", 0.8}}) {
    const auto astra = implantOf(3);
    astra->setDiameterText(diameter);
    test::CapturedDiagnostics diagnostics;
    Added added = addImplant(*astra, false, nullptr, bodies);
    ASSERT_EQ(added.layers[CadLayer::Cutters].size(), 1u) << diameter;
    const ON_BoundingBox box = added.cylinders.back()->GetBBox();
    // The two bodies differ in radius alone, so the extent in y, 1.0 or 1.6, tells which one was
    // placed.
    EXPECT_NEAR(box.m_max.y - box.m_min.y, 2 * radius, 1e-9) << diameter;
    EXPECT_THAT(diagnostics.text(), HasSubstr(radius > 0.5 ? "Spoon Wide" : "Spoon Narrow"));
  }
  // With the wide body gone a 5.0 implant gets no spoon at all, although the narrow one is still
  // there to be taken.
  bodies.astraSpoonWide.reset();
  const auto wide = implantOf(3);
  wide->setDiameterText("5.0");
  EXPECT_EQ(addImplant(*wide, false, nullptr, bodies).layers.count(CadLayer::Cutters), 0u);
}

TEST(ImplantCadObjects, KitsWhosePartsAreMakersBodiesGoWithoutThemWhenTheyAreMissing) {
  // A Vortal sleeve as wide as the implant takes the maker's cutter; the Velsa kit its two-sleeve
  // set. Neither body is among the resources, so neither gets guide parts of another kind.
  const auto vortal = implantOf(6);
  vortal->setSleeveSizes({.length = 4, .distance = 3, .innerRadius = 2.0, .thickness = 0.5});
  // The maker's cutter depends on this equality, 2 * 2.0 = 4.0, so the test would prove nothing if
  // the setters had changed either size.
  ASSERT_EQ(2 * vortal->getInnerRadiusSleeve(), vortal->getDiameter());
  test::CapturedDiagnostics diagnostics;
  Added added = addImplant(*vortal);
  EXPECT_THAT(diagnostics.text(), HasSubstr("vortal cutter not found."));
  EXPECT_TRUE(added.cutters.empty());
  EXPECT_EQ(std::ranges::count(added.layers[CadLayer::Sleeves], "ON_Brep"), 1);

  const auto velsa = implantOf(2);
  Added velsaAdded = addImplant(*velsa);
  EXPECT_TRUE(velsaAdded.cutters.empty());
  // The outer cylinder and at most two template bodies, which leaves no room for turned bodies
  // beside a full template.
  EXPECT_LE(velsaAdded.layers[CadLayer::Sleeves].size(), 3u);
}

TEST(ImplantCadObjects, AnImplantWithoutPlacementAddsNothing) {
  // Built by hand because implantOf would set a placement. The result must be an empty model, not
  // an implant drawn at the origin.
  auto implant = std::make_unique<oxaImplant>(3, 6);
  implant->setLengthText("10");
  EXPECT_TRUE(addImplant(*implant).layers.empty());
}

}  // namespace
