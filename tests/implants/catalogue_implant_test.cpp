/*
 * Checks implants planned from the sample catalogue: which kit and sleeve they get, how steps in
 * size lead from one article to the next, and what the drilling plan then says. A test may first
 * edit the catalogue with sql(), and then calls open() so that the edit is read before the implant
 * is made. It acts on the implant and reads back sizes, user strings, transforms and posted
 * messages. Fields of the fixture's environment are also changed between calls, and later calls on
 * the same implant go by the new values. SleeveSizes are written as length, distance, inner
 * radius, thickness.
 */
#include <vtkPolyData.h>

#include "casefile/objects/user_data.h"
#include "catalogue/resource_catalogues.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/surgical_kit_list.h"
#include "tests/implants/implant_fixture.h"

namespace {

using namespace oxaSurgicalKit;
using testing::HasSubstr;
using CatalogueImplant = ImplantTest;

TEST_F(CatalogueImplant, GetsTheDefaultKitWithItsSleeveAndDrill) {
  const auto implant = planned("SMP-ST-40-100");
  EXPECT_EQ(implant->getSurgicalKitEnum(), 900);
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{5, 6, 2.5, 0.5}));
  EXPECT_EQ(attributeText(implant.get(), "sleeve_orderCode"), "SMP-SL-50-50");
  EXPECT_THAT(implant->getSleeveDefinitionText(), HasSubstr("\"holeR\":2.5"));
  // Implant length, sleeve distance and sleeve length make 21; the plan's formula below has the
  // same terms, but with the sleeve length before the distance.
  EXPECT_EQ(implant->getDrillLength(), 10 + 6 + 5);
  // Taking the kit sets several sizes, yet the observer hears of it once.
  EXPECT_EQ(sleeveChanges, 1);

  const DrillingPlanRecord plan = planOf(*implant);
  EXPECT_EQ(plan.kitName, "Sample guided kit (not for clinical use)");
  EXPECT_EQ(plan.drillFormula, "10 + 5 + 6 = 21");
  // The plan states a diameter, twice the inner radius of 2.5.
  EXPECT_EQ(plan.sleeveInnerDiameter, "5");

  const SurgicalKitList kits(*implant);
  // A leading or doubled space in the name does not hinder the lookup.
  EXPECT_EQ(kits.numberOf(" Sample  guided kit (not for clinical use)"), 900);
  // A kit that is not in the list has an empty name.
  EXPECT_EQ(kits.nameOf(Straumann_Kit), "");
}

// A kit whose table gives a fixed drill: the plan's drill is that drill, and its check adds up the
// planned terms before it names the drill.
TEST_F(CatalogueImplant, AFixedDrillIsPlannedAndItsCheckStillAddsUp) {
  // The terms come to 21 in both rows. The drill of 22 differs from that, so the formula names it;
  // the drill of 21 equals the sum and needs no addition.
  for (const auto& [fixed, length, formula] :
       {std::tuple{22.0, "22", "10 + 5 + 6 = 21, fixed drill 22"},
        std::tuple{21.0, "21", "10 + 5 + 6 = 21"}}) {
    // This changes every sleeve row, and the implant is made anew after open(), so each pass sees
    // its own drill.
    sql(QString("UPDATE implant_sleeve SET drill_length = %1").arg(fixed).toStdString());
    open();
    const auto implant = planned("SMP-ST-40-100");
    EXPECT_EQ(implant->getDrillLength(), fixed);
    const DrillingPlanRecord plan = planOf(*implant);
    EXPECT_EQ(plan.drillLength, length);
    EXPECT_EQ(plan.drillFormula, formula);
  }
}

TEST_F(CatalogueImplant, SizeStepsComeBackAndStopAtTheEnds) {
  const auto implant = planned("SMP-ST-45-100");
  // Taken before the steps, to be compared once the implant has come back to this size.
  const auto parameters = parametersOf(*implant);
  const ON_BoundingBox body = implant->mesh.GetBBox();

  ASSERT_TRUE(implant->stepImplantDiameter(1));
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-50-100");
  EXPECT_EQ(implant->getInnerRadiusSleeve(), 3);
  // The mesh follows the size: half of the new diameter of 5 mm on the x axis.
  EXPECT_NEAR(implant->mesh.GetBBox().m_max.x, 2.5, 0.01);
  // At the widest article the query and the step itself have to agree.
  EXPECT_FALSE(implant->canChangeParameter(ImplantParameter::Diameter, 1));
  EXPECT_FALSE(implant->stepImplantDiameter(1));

  ASSERT_TRUE(implant->stepImplantLength(1));
  // The body reaches down from z = 0 by the implant's length, now 11.5 mm. The drill of 22.5
  // leaves 11 for the sleeve and its distance.
  EXPECT_NEAR(implant->mesh.GetBBox().m_min.z, -11.5, 0.01);
  EXPECT_EQ(implant->getDrillLength(), 22.5);

  ASSERT_TRUE(implant->stepImplantLength(-1));
  ASSERT_TRUE(implant->stepImplantDiameter(-1));
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-45-100");
  // Steps may leave further user strings behind, but each one from before must be there again with
  // its old value.
  EXPECT_THAT(parametersOf(*implant), testing::IsSupersetOf(parameters));
  EXPECT_EQ(implant->mesh.GetBBox(), body);
  // No step so far has changed a size that the user did not ask for, so there is nothing to tell.
  EXPECT_EQ(takePostedMessages(), QStringList());
}

TEST_F(CatalogueImplant, DiameterStepKeepsTheUsersKitAndTellsOfAnotherLength) {
  const auto implant = planned("SMP-ST-45-060");
  implant->setSurgicalKit(Steco_inner_350_200L6);
  implant->setAbutment("Series;A-1");
  // This kit's sleeve does not come from the catalogue, so there is no order code for it.
  EXPECT_EQ(attributeText(implant.get(), "sleeve_orderCode"), "");

  ASSERT_TRUE(implant->stepImplantDiameter(-1));
  // One step down in diameter also takes the length from 6 to 8 mm, which is why a message is
  // expected below.
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-080");
  EXPECT_EQ(implant->getSurgicalKitEnum(), Steco_inner_350_200L6);
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{6, 6, 1, 0.75}));
  // The abutment chosen for the old article does not go along to the new one.
  EXPECT_EQ(implant->getAbutment(), "");
  EXPECT_THAT(takePostedMessages().join('\n').toStdString(), HasSubstr("change of the length"));
}

TEST_F(CatalogueImplant, SleeveStepsStayWithinTheCatalogue) {
  const auto implant = planned("SMP-ST-40-100");
  // A step returns the new value, and the order code and definition text must change with it.
  EXPECT_EQ(implant->stepSleeveLength(1), 6);
  EXPECT_EQ(attributeText(implant.get(), "sleeve_orderCode"), "SMP-SL-50-60");
  EXPECT_THAT(implant->getSleeveDefinitionText(), HasSubstr("\"L\":6"));
  EXPECT_FALSE(implant->canChangeParameter(ImplantParameter::SleeveLength, 1));

  // Repeated steps must end at a distance of 9, and the two radius steps after them must leave the
  // sleeve as it is.
  for (int step = 0; step < 5; ++step) implant->stepSleeveDistance(1);
  EXPECT_FALSE(implant->stepSleeveInnerRadius(1));
  EXPECT_FALSE(implant->stepSleeveOuterRadius(1));
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{6, 9, 2.5, 0.5}));

  // 4.5 is a distance that the catalogue does not allow here; applying the kit's distance moves it
  // to 5.
  implant->setDistSleeve(4.5);
  implant->applyKitSleeveDistance();
  EXPECT_EQ(implant->getDistSleeve(), 5);
  // Nothing took the messages earlier in this test, so the count of one also shows that the steps
  // above posted none.
  EXPECT_EQ(takePostedMessages().size(), 1);

  // Links one more sleeve to every implant, at a distance of exactly 5.
  sql("INSERT INTO implant_sleeve (implant_id, sleeve_id, min_dist, max_dist)"
      " SELECT id, 36, 5, 5 FROM implant");
  open();
  const auto wider = planned("SMP-ST-40-100");
  // The added sleeve is 6 mm long. From the 5 mm sleeve the radius cannot be stepped to it; once
  // the length is 6 it can, and the distance becomes 5, the only one its row allows.
  EXPECT_FALSE(wider->canStepSleeveOuterRadius(1));
  wider->stepSleeveLength(1);
  EXPECT_TRUE(wider->stepSleeveOuterRadius(1));
  EXPECT_EQ(wider->getSleeveSizes(), (SleeveSizes{6, 5, 3, 0.5}));
  EXPECT_EQ(attributeText(wider.get(), "sleeve_orderCode"), "SMP-SL-60-60");
}

TEST_F(CatalogueImplant, UnsuitableKitGivesWayToTheDefaultAndABlockedOneToNone) {
  const auto implant = planned("SMP-ST-40-100");
  // The call succeeds although the kit asked for is not the one given: the implant ends up with
  // the default, 900.
  EXPECT_TRUE(implant->setSurgicalKit(Yot_Kit));
  EXPECT_EQ(implant->getSurgicalKitEnum(), 900);
  EXPECT_EQ(implant->getInnerRadiusSleeve(), 2.5);

  // Kits are blocked by their number as text. With the default itself blocked nothing is left to
  // fall back on, so the call fails and leaves NoKit.
  environment.blackListedKits = {"900"};
  EXPECT_FALSE(implant->setSurgicalKit(900));
  EXPECT_EQ(implant->getSurgicalKitEnum(), NoKit);
}

TEST_F(CatalogueImplant, DefaultKitThatRefusesTheImplantDoesNotGoRoundInCircles) {
  // Neoss's rule answers this length with no kit, which this edition answers with the default.
  addImplant("Neoss", "Universal", "LONG", 4, 17);
  // Gives the sample kit Neoss's number, so that the kit the rule refuses is also the default it
  // would fall back to.
  sql("UPDATE surgical_kit SET id = 89 WHERE id = 900; UPDATE sleeve SET surgical_kit_id = 89;"
      "UPDATE implant SET default_sleeve_id = 25");
  open();
  environment.edition = Edition(2);
  const auto implant = planned("LONG");
  // The default stays 89 although it was refused; only the chosen kit is empty.
  EXPECT_EQ(implant->getDefaultKitId(), Neoss_kit);
  EXPECT_EQ(implant->getSurgicalKitEnum(), NoKit);
}

TEST_F(CatalogueImplant, SleeveSitsOnTheAxisAndTurnsToTheArch) {
  // Only the 6 mm sleeves get the lock and the direction. The test starts with a 5 mm one and so
  // sees a sleeve both without and with them.
  sql(R"(UPDATE sleeve SET geom_param = json_set(geom_param, '$.Sleeve.hasRotationLock', 1,
         '$.Sleeve.oral_buccal', '1 0 0') WHERE length = 6)");
  open();
  const auto implant = planned("SMP-ST-40-100");
  // Upside down, as in an upper jaw.
  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({10, 20, 30}) *
                                             ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}));
  // Takes a direction of the sleeve's own model into the world, checks its angle about z, and
  // returns the point where the sleeve's origin lands.
  const auto expectTurned = [&](const ON_3dVector& own, double degrees) {
    const ON_Xform sleeve = implant->getSleeveTransform();
    const ON_3dVector turned = sleeve * own;
    EXPECT_NEAR(std::atan2(turned.y, turned.x) * 180 / std::numbers::pi, degrees, 1e-6);
    return sleeve * ON_3dPoint();
  };
  // The implant stands at z = 30 and is turned over, so the distance of 6 mm leads down to 24.
  EXPECT_EQ(expectTurned({1, 0, 0}, 0), ON_3dPoint(10, 20, 24));

  const double cheek = 50 * std::numbers::pi / 180;
  // Two unit vectors at right angles, at 50 and 140 degrees.
  environment.archDirectionsAt = [&](const ON_3dPoint&) {
    return ArchDirections{{std::cos(cheek), std::sin(cheek), 0},
                          {-std::sin(cheek), std::cos(cheek), 0}};
  };
  // 50 - 90 = -40: without a lock the sleeve's x axis turns square to the first direction.
  expectTurned({1, 0, 0}, -40);
  // This sleeve locks into the hexagon.
  implant->stepSleeveLength(1);
  // A hexagon allows steps of 60 degrees, and 60 is the one nearest to 50.
  expectTurned({1, 0, 0}, 60);
  // The model of this one is 10 mm long and open towards -y.
  implant->setSurgicalKit(Ulmer_Huelse);
  EXPECT_EQ(expectTurned({0, -1, 0}, 50), ON_3dPoint(10, 20, 28));
}

TEST_F(CatalogueImplant, MakersListsGiveSizesAndDefinitions) {
  ResourceCatalogues lists;
  // The key is the order code that unlisted() gives its implants.
  lists.loadLookupTable(R"([{"id": "unlisted", "tubeName": "wide"}])", "id", "tubeName");
  lists.loadLookupTable(R"([{"id": "Zimmer_Kit_4.7", "SleeveDefinition": {"Sleeve": {"L": 4}}}])",
                        "id", "SleeveDefinition");
  // The environment holds only the address, so the lists have to live as long as the implant is
  // asked about its sleeve.
  environment.resourceCatalogues = &lists;
  const auto implant = unlisted({"Zimmer", "TSV", 4.7, 10});
  selectSurgicalKit(*implant);
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{4, 3, 2.6, 0.435}));
  EXPECT_EQ(implant->getSleeveDefinitionText(), R"({"Sleeve":{"L":4}})");
  // 10 + 4 + 3 = 17, and this kit's drill is 2.25 longer.
  EXPECT_EQ(implant->getDrillLength(), 19.25);
}

TEST_F(CatalogueImplant, LinksGoByTheArticleAndItsSeries) {
  // The two directions are written differently, one with commas and one with a space and only two
  // numbers.
  sql(R"(UPDATE implant SET connection_type =
         '{"type": "hex", "oral_buccal": "0,1,0", "initial_oral_buccal": "1 0"}';
         UPDATE implant SET diameter = 4.2 WHERE order_code LIKE 'SMP-ST-45-%')");
  open();
  const auto implant = planned("SMP-ST-40-100", 3, 6);
  EXPECT_EQ(implant->getUniversalToothNumber(), 19);
  EXPECT_EQ(oxaImplant(5, 1).getUniversalToothNumber(), -99);

  ON_3dVector direction;
  int positions = 0;
  EXPECT_TRUE(implant->readConnectionGeometry(direction, positions));
  EXPECT_EQ(std::pair(direction, positions), std::pair(ON_3dVector(0, 1, 0), 6));
  // Cleared so that the next check cannot pass on the value left from the call before.
  direction = ON_3dVector(0, 0, 0);
  EXPECT_TRUE(implant->getInitialOralBuccal(direction));
  // The initial direction has only two numbers, and the answer is the other direction, 0,1,0.
  EXPECT_EQ(direction, ON_3dVector(0, 1, 0));

  // Differences to the neighbours of 4 mm: 4.2, set above, and 3.5. Five steps up end at the
  // widest, 5 mm, so the answer is 1.
  EXPECT_NEAR(implant->getDiameterStep(1), 0.2, 1e-9);
  EXPECT_NEAR(implant->getDiameterStep(-1), -0.5, 1e-9);
  EXPECT_NEAR(implant->getDiameterStep(5), 1, 1e-9);
  EXPECT_NEAR(implant->getLengthStep(-1), -2, 1e-9);
  double diameter = 0;
  EXPECT_TRUE(implant->canStepDiameter(diameter, 1));
  // Written as a bare attribute, which leaves the implant's sizes alone. With this kit the step up
  // to 4.2 is refused, but not the one down.
  setIntAttribute(implant.get(), oxaSurgicalKit::Pif_narrow_sleeve, "SurgicalKitEnum");
  EXPECT_FALSE(implant->canStepDiameter(diameter, 1));
  EXPECT_TRUE(implant->canStepDiameter(diameter, -1));
  // No article of the series has this diameter, so there is no place to step from.
  implant->setDiameterText("3.8");
  EXPECT_EQ(implant->getDiameterStep(1), 0);
  EXPECT_FALSE(implant->canStepDiameter(diameter, -1));

  const auto one = unlisted({"VITA", "Any", 4, 10});
  // The maker's whole name counts: VITAL merely begins with it.
  EXPECT_TRUE(one->isOnePieceImplant());
  EXPECT_FALSE(unlisted({"VITAL", "Any", 4, 10})->isOnePieceImplant());
  // The limit is exclusive: 2.4 mm is still a pin, 2.5 mm no longer.
  EXPECT_TRUE(unlisted({"Generic", "Pin", 2.4, 10})->isFixationPinOrMini());
  EXPECT_FALSE(unlisted({"Generic", "Pin", 2.5, 10})->isFixationPinOrMini());

  const auto pif = unlisted({"Pif", "K7", 4.2, 10});
  setIntAttribute(pif.get(), Travex_Tandel, "SurgicalKitEnum");
  pif->setOrderCodeAbutment("QV-S2480");
  EXPECT_TRUE(pif->getAbutmentAddOns().empty());
}

TEST_F(CatalogueImplant, TheLongTravexKitWaitsForItsSettingOnT6AndFenwa) {
  addImplant("Pif", "T6", "T6-42100", 4.2, 10);
  addImplant("Pif", "Zobb", "Z-42100", 4.2, 10);
  // The articles must be added first, because the link rows are selected by their order codes.
  sql("UPDATE surgical_kit SET id = 270 WHERE id = 900; UPDATE sleeve SET surgical_kit_id = 270;"
      "INSERT INTO implant_sleeve (implant_id, sleeve_id, min_dist, max_dist)"
      " SELECT id, 25, 6, 6 FROM implant WHERE order_code IN ('T6-42100', 'Z-42100')");
  open();
  // Made without choosing a kit, so that the answers depend on the links and the setting alone.
  const auto t6 = createImplantByOrderCode("T6-42100", 3, 6);
  const auto other = createImplantByOrderCode("Z-42100", 3, 6);
  EXPECT_FALSE(t6->hasSleeveForKit(Travex_Long));
  EXPECT_TRUE(other->hasSleeveForKit(Travex_Long));
  EXPECT_TRUE(t6->getSelectableKits().empty());
  // The setting is read on each question, so the same implant now answers differently.
  settings["hasTravexLongForT6AndFenwa"] = "1";
  EXPECT_TRUE(t6->hasSleeveForKit(Travex_Long));
  EXPECT_THAT(t6->getSelectableKits(),
              testing::ElementsAre(
                  std::pair(Travex_Long, QString("Sample guided kit (not for clinical use)"))));
}

}  // namespace
