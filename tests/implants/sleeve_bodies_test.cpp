/*
 * Checks the geometry made for implant sleeves: the support body around a sleeve, the bore cut for
 * it, the sleeve itself and the drill. Many tests pass a snapshot or a fixture implant with
 * options to computeSleeveBodies, which fills a support and a bore mesh. They then measure these
 * by rays cast from the z axis, by bounding box and by a VTK verdict on whether the mesh is solid.
 * The forTemplate option asks for the bore; the refusal test shows that it stays empty without it.
 * Tests that need a catalogued definition put a lookup table into the fixture's environment before
 * they create the implant.
 */
#include <cmath>
#include <numbers>
#include <numeric>

#include <vtkPolyData.h>

#include "casefile/texts/user_strings.h"
#include "catalogue/resource_catalogues.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/kits/kit_table.h"
#include "implants/sleeves/drill_preview.h"
#include "implants/sleeves/sleeve_definition.h"
#include "implants/sleeves/sleeve_mesh_builder.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/implants/implant_fixture.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace oxaSurgicalKit;
using testing::AllOf;
using testing::HasSubstr;

constexpr SleeveSizes kSleeve{5, 6, 2.5, 0.5};  // outer radius 3, from z = 6 to 11
constexpr const char* kHousing = R"({"Sleeve": {"holeR": 2.5, "bodyR": 3, "L": 5, "H": 0}})";

// With an empty definition the bodies come from kSleeve's sizes alone; JSON text supplies a
// housing instead. Tests that need another kit, name or size change the returned copy.
SleeveBodySnapshot catalogueSleeve(const std::string& definition = {}) {
  SleeveBodySnapshot implant;
  implant.kit = 900;
  implant.company = "My maker";
  implant.diameter = 4;
  implant.length = 10;
  implant.sleeve = kSleeve;
  implant.definition = definition;
  return implant;
}

// Sets the one flag that requests a bore. Tests that want trimming or a catch add their flags with
// |= so that this one is kept.
SleeveBodyOptions forTemplate(double printerOffset) {
  SleeveBodyOptions options;
  options.flags = SleeveBodyOptions::forTemplate;
  options.printerOffset = printerOffset;
  return options;
}

/// The nearest and the farthest wall seen from the axis at that height.
std::pair<double, double> radiiAt(const CFlatMesh& mesh, double z) {
  double nearest = 1e9;
  double farthest = 0;
  // The rays stand 4° apart and start at 1.48°, so none of them runs exactly along the x or y
  // axis, where a mesh may well have a vertex or an edge.
  for (int step = 0; step < 90; ++step) {
    const double angle = 2 * std::numbers::pi * (step + 0.37) / 90;
    const Vec3f direction(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)),
                          0);
    const auto hit = findNearestForwardHit(mesh, Point3f(0, 0, static_cast<float>(z)), direction);
    // One ray without a wall spoils the whole height. The pair 0 and 1e9 is far from any radius
    // tested here, so a gap in the wall fails an EXPECT_NEAR on either value.
    if (!hit) return {0, 1e9};
    // The radius is taken from the z axis itself, so the mesh must be centred on x = y = 0.
    const double radius = std::hypot((*hit)[0], (*hit)[1]);
    nearest = std::min(nearest, radius);
    farthest = std::max(farthest, radius);
  }
  return {nearest, farthest};
}

TEST(SleeveBore, SeatIsTheSleevePlusThePrinterOffsetAndTheAxisStaysFree) {
  // The housing's bodyR of 3 equals kSleeve's outer radius of 2.5 + 0.5, so both ways of
  // describing the sleeve must give the same seat.
  for (const std::string& definition : {std::string(), std::string(kHousing)}) {
    for (const double offset : {0.006, 0.034}) {
      SCOPED_TRACE(testing::Message()
                   << (definition.empty() ? "turned" : "housing") << ", offset " << offset);
      CFlatMesh support;
      CFlatMesh bore;
      const auto result =
          computeSleeveBodies(catalogueSleeve(definition), support, bore, forTemplate(offset));
      ASSERT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
      // Measured at half the sleeve's height, z = 6 + 2.5 = 8.5. The tolerance of 0.003 is half
      // the smaller offset: for 0.006 the seat must read 3.006, and one made without the offset
      // would read 3 and fail.
      const auto [nearest, farthest] = radiiAt(bore, kSleeve.distance + kSleeve.length / 2);
      // The facets between the circles' points must not eat up the offset, which can be 6 µm.
      EXPECT_NEAR(nearest, kSleeve.outerRadius() + offset, 0.003);
      EXPECT_NEAR(farthest, kSleeve.outerRadius() + offset, 0.003);

      // A template's slab around the sleeve, with the bore taken out, lets the drill through.
      const auto slab = makeBoxMeshFromBounds(-9, 9, -9, 9, 4, 13);
      // The slab reaches from z = 4 to 13 and so beyond the sleeve on both sides, which lies
      // between 6 and 11. The bore has to pierce both faces to leave a through hole.
      std::string reason;
      const auto drilled =
          meshBoolean(slab.get(), &bore, kDifference, nullptr, 1.75, kKeepStrays, &reason);
      ASSERT_TRUE(drilled) << reason;
      EXPECT_TRUE(test::judgeWithVtk(*drilled).isSolid()) << test::judgeWithVtk(*drilled);
      // A ray up the axis from far below meets nothing only if no skin is left across the hole at
      // either face of the slab.
      EXPECT_FALSE(findNearestForwardHit(*drilled, {0, 0, -50}, {0, 0, 1}));
      EXPECT_NEAR(radiiAt(*drilled, 8.5).first, kSleeve.outerRadius() + offset, 0.01);
      EXPECT_TRUE(test::judgeWithVtk(support).isSolid()) << test::judgeWithVtk(support);
    }
  }
}

// A sleeve that cannot be made has to end in the status failed, with a text that names the kit and
// the cause. Each case lists the pieces of text that must appear.
TEST(SleeveBore, RefusesASleeveWhoseDefinitionIsMissingOrUnreadable) {
  SleeveBodySnapshot listed = catalogueSleeve();
  listed.kit = Steco_Nobel_NP;
  listed.sleeveName = "Steco_Nobel_NP";
  SleeveBodySnapshot garbled = catalogueSleeve("{\"Sleeve\": {\"holeR\": 2.5,");
  SleeveBodySnapshot empty = catalogueSleeve(R"({"Sleeve": {}})");
  SleeveBodySnapshot unmakeable = catalogueSleeve();
  // NaN compares false with everything, so a plain check such as length <= 0 would let it through.
  unmakeable.sleeve.length = std::nan("");
  const struct {
    SleeveBodySnapshot implant;
    std::vector<std::string> says;
  } cases[] = {
      {listed, {"surgical kit 33", "\"Steco_Nobel_NP\" is missing"}},
      {garbled, {"surgical kit 900", "cannot be read", "no JSON object"}},
      {empty, {"surgical kit 900", "gives no housing", "hole, length or wall"}},
      // Sizes that no body can be made of fail too, rather than leave the template without a hole.
      {unmakeable, {"surgical kit 900", "cannot be built"}},
  };
  for (const auto& [implant, says] : cases) {
    // The last text of each case doubles as its label in the test output, so it should differ from
    // case to case.
    SCOPED_TRACE(says.back());
    CFlatMesh support;
    CFlatMesh bore;
    const auto result = computeSleeveBodies(implant, support, bore, forTemplate(0.02));
    EXPECT_EQ(result.status, SleeveBodyStatus::failed);
    for (const std::string& text : says) EXPECT_THAT(result.failure, HasSubstr(text));
  }
  // Without the template there is no bore, and the preview of the support is still shown.
  CFlatMesh support;
  CFlatMesh bore;
  // The same implant that failed above for its missing definition succeeds with default options,
  // because no bore is asked for.
  EXPECT_TRUE(computeSleeveBodies(listed, support, bore, {}).ok());
  EXPECT_GT(support.getNumberOfPolygons(), 0);
  EXPECT_EQ(bore.getNumberOfPolygons(), 0);
}

TEST(SleeveDefinition, ReadsEveryFlagByOneRule) {
  // Flags may be written as a JSON boolean or as a number, and both spellings must lead to the
  // same outline and body.
  for (const char* yes : {"true", "1"}) {
    SCOPED_TRACE(yes);
    const std::string text =
        std::string(R"({"Sleeve": {"holeR": 1.1, "bodyR": 1.6, "L": 5, "H": 2,)") +
        R"("rimHeight": 1, "rimR": 2.2, "rimOnTop": )" + yes + R"(, "catchSleeveBelow": )" + yes +
        "}}";
    const CSleeveDefinition definition(text);
    EXPECT_TRUE(definition.isRimOnTop());
    EXPECT_TRUE(definition.catchesSleeveBelow());
    // A rim on top outlines like a sleeve without one, and the catch adds the lip: 4 + 2 corners.
    const auto outline = definition.getSurface();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->getNumCtrlPtsU(), 6);
    // The last corner is the underside of the lip, 0.5 below the sleeve's lower end at H = 2, so
    // at z = 1.5.
    EXPECT_NEAR(outline->getCtrlPt(5)[2], 2 - 0.5, 1e-12);
    // The cut body is lowered by the rim and holds the ledge under the sleeve.
    const auto body = definition.buildBodyMesh(0.02);
    ASSERT_TRUE(body);
    // The body reaches up by twice the length from H, less 1/19 for the lowering: 2 + 10 - 0.053 =
    // 11.947.
    EXPECT_NEAR(body->getBoundingBox().max[2], 2 + 2 * 5 - 1.0 / 19, 1e-4);
    // The lip takes 95% of the wall, 0.95 * 0.5 = 0.475. Just below z = 2 the radius is therefore
    // 1.6 - 0.475 + 0.02 = 1.145, and just above it 1.62, where the sleeve sits.
    const double lip = 0.95 * (1.6 - 1.1);
    EXPECT_NEAR(radiiAt(*body, 2 - 0.1).first, 1.6 - lip + 0.02, 0.01);
    EXPECT_NEAR(radiiAt(*body, 2 + 0.1).first, 1.6 + 0.02, 0.01);
  }
}

TEST(SleeveDefinition, OverridesStopAtConstantsAndTheCatalogueFormIsUnwrapped) {
  // The sizes sit one level deeper here, under "SleeveDefinition", with id and orderCode beside
  // it. The flag constantH is the text "TRUE", a third spelling of a set flag.
  CSleeveDefinition catalogue(
      R"({"id": "a", "orderCode": "b", "SleeveDefinition": {"Sleeve": {"L": 5, "H": 1,)"
      R"( "constantH": "TRUE"}}})");
  double value = 0;
  EXPECT_TRUE(catalogue.getDouble("L", value));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(catalogue.getId(), "a");
  EXPECT_EQ(catalogue.getOrderCode(), "b");
  // constantH locks H: the call reports false and the value stays 1, as read back below. L has no
  // such flag, so its override to 6 is accepted.
  EXPECT_FALSE(catalogue.setDouble("H", 3));
  EXPECT_TRUE(catalogue.setDouble("L", 6));
  EXPECT_TRUE(catalogue.getDouble("H", value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(catalogue.number("L"), 6);

  // Valid JSON without a "Sleeve" still answers the queries with defaults, and problem() tells it
  // apart from text that is not JSON at all.
  const CSleeveDefinition none("{}");
  EXPECT_EQ(none.getHeightOfUCutout(), 100000);
  EXPECT_TRUE(none.printSleeveHousing());
  EXPECT_FALSE(none.canBeTrimmedFromBelow());
  EXPECT_FALSE(none.getDouble("L", value));
  EXPECT_THAT(none.problem(), HasSubstr("\"Sleeve\""));
  EXPECT_THAT(CSleeveDefinition("not json").problem(), HasSubstr("no JSON object"));
}

// A count of parts from the catalogue was believed, and a body of a hundred million key guides
// took hours to build.
TEST(SleeveDefinition, CountsOfPartsBeyondAHundredAreRefused) {
  for (const char* key : {"numRimFacets", "keyGuideCount"}) {
    // The second count lies far outside the range of a 32-bit int. The message must still quote it
    // in full, so it has to be checked before any narrowing.
    for (const auto& [count, said] :
         {std::pair{1e8, "asks for 100000000 "}, std::pair{-1e12, "asks for -1000000000000 "}}) {
      // std::to_string writes a double with six decimals, so the JSON holds 100000000.000000 while
      // the message is expected to show a whole number.
      const std::string json = R"({"Sleeve": {"holeR": 1.1, "bodyR": 1.6, "L": 5, "H": 2, ")" +
                               std::string(key) + "\": " + std::to_string(count) + "}}";
      const CSleeveDefinition sleeve(json);
      ASSERT_THAT(sleeve.problem(), HasSubstr("at most 100")) << json;
      std::string failure;
      EXPECT_EQ(sleeve.buildBodyMesh(0.05, &failure), nullptr);
      EXPECT_THAT(failure, HasSubstr(said)) << json;
    }
  }
  // Counts within the limit raise no problem, even though this definition gives no sizes. Missing
  // sizes are reported when the bodies are computed.
  EXPECT_EQ(CSleeveDefinition(R"({"Sleeve": {"numRimFacets": 17, "keyGuideCount": 3}})").problem(),
            "");
}

using SleeveBodies = ImplantTest;

TEST_F(SleeveBodies, EveryKitGivesClosedBodiesOrSaysWhyNot) {
  // The vector holds each number from 0 to lastEnumSurgicalKit inclusive, hence the + 1. 900 is
  // added as the kit number that the snapshot tests use.
  std::vector<int> kits(lastEnumSurgicalKit + 1);
  std::iota(kits.begin(), kits.end(), 0);
  kits.push_back(900);
  SleeveBodyOptions plain = forTemplate(0.02);
  // Trimmed, oval, turned, caught from below and glued.
  SleeveBodyOptions shaped = plain;
  shaped.flags |= SleeveBodyOptions::trimDistal | SleeveBodyOptions::trimMesial |
                  SleeveBodyOptions::catchSleeveBelow;
  shaped.ovality = 1.2;
  shaped.sleeveRotation = 10;
  shaped.glueVertical = shaped.glueHorizontal = true;
  shaped.glueCount = 3;
  const std::pair<Article, SleeveBodyOptions> cases[] = {{{"Generic", "Cylinder", 4.1, 10}, plain},
                                                         {{"Vortal", "Guide", 3.3, 13}, shaped}};
  int built = 0;
  int refused = 0;
  for (const auto& [article, options] : cases) {
    for (const int kit : kits) {
      SCOPED_TRACE(testing::Message() << article.company << ", kit " << kit);
      const auto implant = unlisted(article, kit);
      CFlatMesh support;
      CFlatMesh bore;
      const auto result = computeSleeveBodies(*implant, support, bore, options);
      // A refusal is accepted as long as its text names the kit. The number is read back from the
      // implant and not taken from the loop.
      if (result.status == SleeveBodyStatus::failed) {
        EXPECT_THAT(result.failure,
                    HasSubstr("kit " + std::to_string(implant->getSurgicalKitEnum())));
        ++refused;
        continue;
      }
      // A kit without a guide sleeve counts neither as built nor as refused.
      if (result.status == SleeveBodyStatus::noGuideSleeve) continue;
      ++built;
      const test::Verdict supportVerdict = test::judgeWithVtk(support);
      const test::Verdict boreVerdict = test::judgeWithVtk(bore);
      EXPECT_TRUE(supportVerdict.isSolid()) << "support: " << supportVerdict;
      EXPECT_TRUE(boreVerdict.isSolid()) << "bore: " << boreVerdict;
      EXPECT_GT(supportVerdict.volume, 0);
      EXPECT_GT(boreVerdict.volume, 0);
    }
  }
  std::cout << built << " kits built, " << refused << " refused\n";
  // The kits are run twice, once plain and once shaped, so more than 150 bodies must be built in
  // total. Without this floor the test would pass even if every kit were refused.
  EXPECT_GT(built, 2 * 75);
}

}  // namespace

namespace {

TEST_F(SleeveBodies, TheSampleImplantGetsItsCataloguedSeat) {
  const auto implant = planned("SMP-ST-40-100");
  CFlatMesh support;
  CFlatMesh bore;
  const auto result = computeSleeveBodies(*implant, support, bore, forTemplate(0.02));
  ASSERT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
  EXPECT_NEAR(radiiAt(bore, 6 + 2.5).first, 3 + 0.02, 0.01);
  EXPECT_TRUE(test::judgeWithVtk(bore).isSolid());
}

TEST_F(SleeveBodies, AListedDefinitionLetsItsKitBuild) {
  ResourceCatalogues lists;
  // The second and third arguments name the fields that serve as key and value. The id matches the
  // sleeve name that the refusal test reports as missing for this kit.
  lists.loadLookupTable(R"([{"id": "Steco_Nobel_NP", "SleeveDefinition": {"Sleeve":
      {"holeR": 2.05, "bodyR": 2.55, "L": 5, "H": 0, "rimHeight": 0.5, "rimR": 3.1}}}])",
                        "id", "SleeveDefinition");
  environment.resourceCatalogues = &lists;
  const auto implant = unlisted({"Generic", "Cylinder", 4.1, 10}, Steco_Nobel_NP);
  CFlatMesh support;
  CFlatMesh bore;
  const auto result = computeSleeveBodies(*implant, support, bore, forTemplate(0.02));
  ASSERT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
  // Two above the sleeve's start is inside its length of 5 and clear of the rim, so the wall there
  // is bodyR plus the offset, 2.57.
  const double middle = implant->getDistSleeve() + 2;
  EXPECT_NEAR(radiiAt(bore, middle).first, 2.55 + 0.02, 0.01);
  EXPECT_TRUE(test::judgeWithVtk(bore).isSolid()) << test::judgeWithVtk(bore);

  CFlatMesh sleeve;
  ASSERT_TRUE(buildSleeveMesh(*implant, sleeve));
  EXPECT_TRUE(test::judgeWithVtk(sleeve).isSolid()) << test::judgeWithVtk(sleeve);
  // The sleeve mesh is measured at z = 2 without adding getDistSleeve(), as it lies in its own
  // frame. Seen from the axis its wall is the hole, holeR = 2.05, and its widest point is the rim,
  // rimR = 3.1.
  EXPECT_NEAR(radiiAt(sleeve, 2).first, 2.05, 0.01);
  EXPECT_NEAR(sleeve.getBoundingBox().max[0], 3.1, 1e-3);
}

// The build counter shows the caching: three requests in a row cost one build. A new length
// changes the hash name and causes the second build, and clearing the mesh name forces the third
// on the next request.
TEST_F(SleeveBodies, DisplayMeshIsBuiltOncePerSleeve) {
  const auto implant = planned("SMP-ST-40-100");
  ASSERT_TRUE(implant->getSleeveDisplayMesh());
  const double height = implant->getSleeveDisplayMesh()->GetBounds()[5] -
                        implant->getSleeveDisplayMesh()->GetBounds()[4];
  EXPECT_NEAR(height, 5, 1e-3);
  EXPECT_EQ(implant->getSleeveDisplayBuilds(), 1);
  EXPECT_THAT(attributeText(implant.get(), "sleeveHashName").toStdString(),
              HasSubstr("-SMP-SL-50-50"));

  implant->stepSleeveLength(1);
  ASSERT_TRUE(implant->getSleeveDisplayMesh());
  EXPECT_EQ(implant->getSleeveDisplayBuilds(), 2);
  EXPECT_THAT(attributeText(implant.get(), "sleeveHashName").toStdString(),
              testing::Not(HasSubstr("-SMP-SL-50-50")));
  implant->setSleeveMeshName("");
  implant->getSleeveDisplayMesh();
  EXPECT_EQ(implant->getSleeveDisplayBuilds(), 3);
}

TEST_F(SleeveBodies, SleeveQueriesReadTheDefinition) {
  // An implant without a kit answers with the same defaults as an empty definition, 100000 and
  // true.
  const auto none = unlisted({"Generic", "Cylinder", 4.1, 10}, NoKit);
  EXPECT_TRUE(none->allowsSleeveCutout());
  EXPECT_EQ(none->getSleeveDefinitionMeasure(), 100000);
  EXPECT_TRUE(none->getSleeveDefinitionFlag());

  ResourceCatalogues lists;
  lists.loadLookupTable(R"([{"id": ":/sleeves/", "SleeveDefinition": {"Sleeve":
      {"buccalCutout": false, "lingualCutout": true, "heightOfUCutout": 2,
       "printSleeveHousing": 0}}}])",
                        "id", "SleeveDefinition");
  environment.resourceCatalogues = &lists;
  const auto yot = unlisted({"Generic", "Cylinder", 4.1, 10}, Yot_Kit);
  ASSERT_EQ(yot->getSurgicalKitEnum(), Yot_Kit);
  // The buccal side alone is forbidden, and that is enough to refuse the cutout although the
  // lingual side allows it. The 0 for printSleeveHousing is read as false.
  EXPECT_FALSE(yot->allowsSleeveCutout());
  EXPECT_EQ(yot->getSleeveDefinitionMeasure(), 2);
  EXPECT_FALSE(yot->getSleeveDefinitionFlag());

  ON_Color color;
  EXPECT_TRUE(planned("SMP-ST-40-100")->getSleeveColor(color));
}

}  // namespace

namespace {

TEST_F(SleeveBodies, FaltrumImplantsShowTheirDrillAndPifPilotsKeepTheirBodyWithoutAResource) {
  const auto implant = unlisted({"Faltrum", "S (3.3)", 3.3, 11}, FQ_Kit);
  const struct {
    const char* drillDiameter;
    double radius;
  } cases[] = {{"", 3.3 / 2}, {"25", 10}};
  // VTK orders bounds as xmin, xmax, ymin, ymax, zmin, zmax, so index 1 is the drill's radius and
  // 4 and 5 are its lower and upper ends. With no drill diameter set, the radius is half the
  // implant's 3.3.
  for (const auto& [drillDiameter, radius] : cases) {
    SCOPED_TRACE(drillDiameter);
    implant->setImplantDrillDiameter(drillDiameter);
    implant->updatePilotDrills();
    ASSERT_TRUE(implant->mesh.getMesh());
    const double* bounds = implant->mesh.getMesh()->GetBounds();
    EXPECT_NEAR(bounds[1], radius, 0.01 * radius);
    EXPECT_NEAR(bounds[5], implant->getGuideNumber(), 1e-4);
    EXPECT_LE(bounds[4], -implant->getLengthRounded() + 1e-4);
  }

  const auto pilot = unlisted({"Pif", "K7", 3.75, 10}, Pif_pilot_sleeve);
  // The pointer is kept only for comparison: the same address afterwards shows that the refused
  // update did not swap the mesh.
  vtkPolyData* body = pilot->mesh.getMesh();
  EXPECT_FALSE(pilot->updatePilotDrills());
  EXPECT_EQ(pilot->mesh.getMesh(), body);
}

TEST(DrillMesh, RingsMarkTheDepthFrom5To8) {
  const auto plain = makeDrillMesh(10, 3, 1, 1.6, 0.5, false);
  const auto marked = makeDrillMesh(10, 3, 1, 1.6, 0.5, true);
  EXPECT_NEAR(plain->getBoundingBox().min[2], -10.5, 1e-5);
  EXPECT_NEAR(plain->getBoundingBox().max[2], 3, 1e-5);
  EXPECT_NEAR(plain->getBoundingBox().max[0], 1, 1e-5);
  // The rings stand out to 1.3, midway between the 1 and 1.6 passed in. With the drill itself,
  // four rings make up the five parts counted below.
  EXPECT_NEAR(marked->getBoundingBox().max[0], 1.3, 1e-3);
  EXPECT_TRUE(test::judgeWithVtk(*plain).isSolid()) << test::judgeWithVtk(*plain);
  EXPECT_EQ(test::judgeWithVtk(*marked).parts, 5);
}

}  // namespace

namespace {

// Returns a reference to the box held by support, so the caller's mesh must outlive it. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
// box is still returned.
const Box3f& supportBox(const SleeveBodySnapshot& implant, const SleeveBodyOptions& options,
                        CFlatMesh& support) {
  CFlatMesh bore;
  const auto result = computeSleeveBodies(implant, support, bore, options);
  EXPECT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
  EXPECT_TRUE(test::judgeWithVtk(support).isSolid()) << test::judgeWithVtk(support);
  return support.getBoundingBox();
}

TEST(SleeveSupport, TrimsTheDistalSideAlongTheArchAndTurnsAnOvalAcrossIt) {
  // Outer wall: 0.5 sleeve + 3 radius + 1.25 top thickness.
  constexpr double kTop = 4.75;
  SleeveBodySnapshot implant = catalogueSleeve();
  {
    CFlatMesh support;
    const Box3f box = supportBox(implant, {}, support);
    EXPECT_NEAR(box.max[0], kTop, 1e-3);
    EXPECT_NEAR(box.min[0], -kTop, 1e-3);
  }
  {
    SleeveBodyOptions options;
    // Distal is +x for this snapshot. Trimming it must leave -x at the full 4.75, and adding
    // trimMesial then cuts that side as well.
    options.flags = SleeveBodyOptions::trimDistal;
    CFlatMesh support;
    const Box3f box = supportBox(implant, options, support);
    EXPECT_LT(box.max[0], 3.9);  // the face leans from 3.525 at the bottom to 3.875 at the top
    EXPECT_NEAR(box.min[0], -kTop, 1e-3);
    options.flags |= SleeveBodyOptions::trimMesial;
    CFlatMesh both;
    EXPECT_GT(supportBox(implant, options, both).min[0], -3.9);
  }
  {
    // The oval stretches along `across`: y grows to 1.3 * 4.75 = 6.175 while x stays at 4.75.
    implant.across = Vec3d(0, 1, 0);
    SleeveBodyOptions options;
    options.ovality = 1.3;
    CFlatMesh support;
    const Box3f box = supportBox(implant, options, support);
    EXPECT_NEAR(box.max[1], 1.3 * kTop, 1e-3);
    EXPECT_NEAR(box.max[0], kTop, 1e-3);
    // Across the arch the other way round, the oval turns with it.
    implant.across = Vec3d(1, 0, 0);
    CFlatMesh turned;
    EXPECT_NEAR(supportBox(implant, options, turned).max[0], 1.3 * kTop, 1e-3);
  }
}

TEST(SleeveSupport, PreviewCutsTheSideWindowAwayFromTheArchsInside) {
  SleeveBodySnapshot implant = catalogueSleeve();
  implant.across = Vec3d(0, 1, 0);
  SleeveBodyOptions options;
  options.flags = SleeveBodyOptions::cutOutBuccal;
  CFlatMesh support;
  supportBox(implant, options, support);
  const Point3f middle(0, 0, 8.5);
  // With `across` along +y the window opens towards -y, so that ray escapes. The rays to +y and +x
  // still meet the wall, which shows that only one side was cut.
  EXPECT_FALSE(findNearestForwardHit(support, middle, {0, -1, 0}));
  EXPECT_TRUE(findNearestForwardHit(support, middle, {0, 1, 0}));
  EXPECT_TRUE(findNearestForwardHit(support, middle, {1, 0, 0}));
}

}  // namespace

namespace {

TEST(SleeveBore, KitsAndTheCatchShapeTheSeat) {
  SleeveBodySnapshot neoss = catalogueSleeve();
  neoss.kit = Neoss_kit;
  neoss.sleeveName = "neoss-70492-sleeve";
  SleeveBodyOptions caught = forTemplate(0.02);
  caught.flags |= SleeveBodyOptions::catchSleeveBelow;
  // The z values pick out the zones of a sleeve that lies from 6 to 11. 5.999 is just under its
  // lower end, where the lip leaves 3.02 - 0.4 = 2.62, and 12 is above its top, where the opening
  // widens to 5.05.
  const struct {
    const char* what;
    SleeveBodySnapshot implant;
    SleeveBodyOptions options;
    double z;
    double radius;
  } cases[] = {
      // Neoss' seat has no printer offset, and needs no definition.
      {"neoss seat", neoss, forTemplate(0.02), 8.5, 2.965},
      {"neoss collar", neoss, forTemplate(0.02), 10.5, 3.04},
      // Below the sleeve the channel is 0.06 wider than the seat, and the lip holds the sleeve.
      {"caught channel", catalogueSleeve(), caught, 5, 3.02 + 0.06},
      {"caught lip", catalogueSleeve(), caught, 5.999, 3.02 - 0.8 * 0.5},
      {"caught seat", catalogueSleeve(), caught, 8.5, 3.02},
      {"opening", catalogueSleeve(), forTemplate(0.02), 12, 5 + 0.05},
  };
  for (const auto& [what, implant, options, z, radius] : cases) {
    SCOPED_TRACE(what);
    CFlatMesh support;
    CFlatMesh bore;
    const auto result = computeSleeveBodies(implant, support, bore, options);
    ASSERT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
    EXPECT_NEAR(radiiAt(bore, z).first, radius, 0.01);
  }
}

}  // namespace

namespace {

/// How far below `top` the wall seen from the axis stays at the collar's radius rather than the
/// seat's, found by halving between a height in the seat and one just under the top.
double collarStepBelow(const CFlatMesh& mesh, double top, double seat, double collar) {
  // Halfway between the two radii separates seat from collar, so small deviations in either do not
  // matter. The seat must be the narrower one.
  const double between = (seat + collar) / 2;
  // The step has to lie between 0.01 and 3 below the top, or the two checks that follow fail.
  double inSeat = top - 3;
  double inCollar = top - 0.01;
  EXPECT_LT(radiiAt(mesh, inSeat).first, between);
  EXPECT_GT(radiiAt(mesh, inCollar).first, between);
  // Each pass keeps inSeat on the seat's side and inCollar on the collar's. The first gap of 2.99
  // falls below 1e-4 after 15 halvings, well within the 0.001 that the caller allows.
  while (inCollar - inSeat > 1e-4) {
    const double middle = (inSeat + inCollar) / 2;
    (radiiAt(mesh, middle).first > between ? inCollar : inSeat) = middle;
  }
  return top - inCollar;
}

TEST(SleeveCollar, TheSupportsRecessAndTheBoresAreEquallyDeep) {
  SleeveBodySnapshot pin = catalogueSleeve();
  pin.kit = BnBKit;
  pin.orderCode = "GD-PING";
  // The pin's seat: radius 1.7, collar 2.0, from z = -10 to the top at 0.
  pin.sleeve = {10, 0, 0.78, 0.9};
  SleeveBodySnapshot sweden = catalogueSleeve();
  sweden.kit = SwedenMartina_sleeve;  // seat 3 + t, collar 3.5 + 2t, 5 long from 6 up to 11
  SleeveBodySnapshot kd = catalogueSleeve();
  kd.kit = KD_sleeve;  // seat 2.339 + 2t, collar 2.589 + t, from 6 up to 11
  constexpr double t = 0.02;
  const struct {
    const char* what;
    SleeveBodySnapshot implant;
    double top, seat, collar, depth;
  } cases[] = {
      {"pin sleeve", pin, 0, 1.7 + t, 2.0, 1.0},
      {"SwedenMartina", sweden, 11, 3 + 2 * t, 3.5 + 2 * t, 1.5},
      {"KD", kd, 11, 2.339 + 2 * t, 2.339 + t + 0.25, 0.25},
  };
  // Seat and collar only place the threshold between them, for the pin (1.72 + 2.0) / 2 = 1.86.
  // What is compared is the depth, which must agree for support and bore.
  for (const auto& [what, implant, top, seat, collar, depth] : cases) {
    SCOPED_TRACE(what);
    CFlatMesh support;
    CFlatMesh bore;
    const auto result = computeSleeveBodies(implant, support, bore, forTemplate(t));
    ASSERT_EQ(result.status, SleeveBodyStatus::built) << result.failure;
    // The support's faces keep 0.02 inside the seat and stand 0.001 above the sleeve's top.
    EXPECT_NEAR(collarStepBelow(support, top + 0.001, seat - 0.02, collar - 0.02), depth, 0.001);
    EXPECT_NEAR(collarStepBelow(bore, top, seat, collar), depth, 0.001);
  }
}

}  // namespace
