/*
 * Checks the rules that kits and makers add to the catalogue, mostly with implants that the
 * catalogue does not know. Many tests are tables: each row makes a fresh implant with unlisted(),
 * overrides its sleeve where the row needs it, runs one operation and compares all four sleeve
 * sizes or the texts of the plan. The kit has to be given before the sleeve sizes, because taking
 * a kit sets them. Prompts add up in the fixture, so tests that look at them clear the list first
 * where earlier calls may have filled it.
 */
#include <numeric>

#include <QSettings>

#include "implants/kits/drill_offset_table.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/size_classes.h"
#include "implants/kits/surgical_kit_list.h"
#include "tests/implants/implant_fixture.h"

namespace {

using namespace oxaSurgicalKit;
using testing::HasSubstr;
using KitRules = ImplantTest;

TEST_F(KitRules, EveryKitEndsWithARealSleeveAndQueriesChangeNothing) {
  const Article articles[] = {{"Generic", "Cylinder", 2, 15},     {"Pif", "K7", 3.75, 10},
                              {"Bego", "Semados S", 4.1, 7},      {"Neoss", "Pro", 6, 17},
                              {"Thommen", "ELEMENT", 4, 8},       {"Faltrum", "S (3.3)", 3.3, 11},
                              {"Astra", "OsseoSpeed EV", 5.4, 9}, {"Zimmer", "TSV", 7, 20}};
  // Those of the rules, and some that only a catalogue has but that rules make exceptions for.
  std::vector<int> kits(lastEnumSurgicalKit + 1);
  // Numbers 0 up to and including the last of the enum; the ones appended lie outside that run.
  std::iota(kits.begin(), kits.end(), 0);
  kits.insert(kits.end(), {MegaGen_R2Gate_First, MegaGen_R2Gate_Last, Sleeve_Subtracted_First,
                           Travex_Long, 291, 900});
  for (const Article& article : articles) {
    for (const int kit : kits) {
      SCOPED_TRACE(testing::Message() << article.company << ", kit " << kit);
      const auto implant = unlisted(article, kit);
      implant->setOrderCodeAbutment("QV-S2480");
      const SleeveSizes sleeve = implant->getSleeveSizes();
      // The smallest of the three must be above zero. The distance is left out, since a sleeve may
      // sit at or below the shoulder.
      EXPECT_GT(std::min({sleeve.innerRadius, sleeve.thickness, sleeve.length}), 0);

      const auto parameters = parametersOf(*implant);
      // Making the implant has already counted changes; from here on there must be none.
      sleeveChanges = 0;
      for (int parameter = 1; parameter <= 6; ++parameter) {
        // Direction 0 asks whether the parameter can be changed at all, without a step to either
        // side.
        implant->canChangeParameter(static_cast<ImplantParameter>(parameter), 0);
      }
      implant->hasSleeveForKit(kit);
      // Asking about a kit other than the implant's own is the case in which a query might swap
      // kits and not swap back.
      implant->hasSleeveForKit(Travex_Tandel);
      implant->getSleeveTransform();
      ON_Color color;
      implant->kitRules().getKitColor(color);
      implant->getDrillStopOffset();
      // It asks every kit in turn.
      if (kit == Travex_Tandel) SurgicalKitList list(*implant);
      EXPECT_NE(implant->getSleeveResourceName(), "none");
      EXPECT_GT(planOf(*implant).drillLength.toDouble(), 0);
      // Fatal, unlike the checks above: once a query has altered the implant, the remaining
      // combinations would tell nothing new.
      ASSERT_EQ(parametersOf(*implant), parameters);
      ASSERT_EQ(sleeveChanges, 0);
    }
  }
}

TEST_F(KitRules, EachMakerGetsItsKitAndSleeve) {
  // Each row gives an article, the kit expected for it and that kit's sleeve. Spelling in capitals
  // varies on purpose, and the choice can turn on the diameter (Kastrel's 4.5 gives 106, its 5
  // gives 107) or on the series (three of Vortal's give 51, 44 and 0).
  const struct {
    Article article;
    int kit;
    SleeveSizes sleeve;
  } cases[] = {
      {{"Straumann", "BLT", 4.1, 16}, 4, {5, 2, 2.5, 0.65}},
      {{"Straumann", "Bone Level X", 4, 10}, 0, {5, 6, 2.5, 0.5}},
      {{"Kastrel medical", "A", 4.5, 10}, 106, {10, 4, 2.8, 0.5}},
      {{"Kastrel Medical", "A", 5, 10}, 107, {10, 4, 1.2, 1.05}},
      {{"PIF", "FENWA", 4.2, 10}, 20, {7.5, 2.5, 2.75, 0.5}},
      {{"Pif", "T6", 6, 10}, 62, {4.5, 5.5, 1.2, 0.5}},
      {{"Vortal", "Guide", 3.3, 11}, 51, {3, 4.5, 1.76, 0.94}},
      {{"VORTAL", "Screw", 3.8, 11}, 44, {4, 3.5, 1.05, 0.2}},
      {{"VORTAL", "FUbo", 3.8, 11}, 0, {3, 4.5, 2.26, 0.94}},
      {{"YOT", "A", 4, 9}, 5, {4, 5, 2.6, 0.4}},
      {{"Bego", "Semados S", 4.1, 10}, 83, {4, 8, 2.35, 0.5}},
      {{"C-TECH", "EL", 3.75, 9}, 93, {4, 5, 1.9, 0.4}},
      {{"Dentium", "Superline", 4, 10}, 0, {4, 5.3, 1.9, 0.5}},
      {{"Dentsply", "OsseoSpeed EV", 4.8, 9}, 79, {4, 8, 2.575, 0.425}},
      {{"Dentsply", "OsseoSpeed EV", 3, 11}, 25, {6, 5, 1.75, 0.28}},
      {{"Dentsply", "XiVE S", 3.8, 11}, 37, {4, 6, 2.24, 0.51}},
      {{"Thommen Medical", "ELEMENT", 5, 11}, 81, {6, 2, 1, 0.75}},
      {{"Nobel Biocare", "Active", 5, 10}, 19, {3.5, 5.5, 3.1, 0.4}},
      {{"BioHorizons", "Tapered", 3.8, 9}, 59, {6, 6, 1.03, 0.465}},
      {{"Medentis", "ICX Plus", 4, 10}, 91, {4, 3.6, 2.425, 0.375}},
      {{"Anthogyr", "Pin", 2, 15}, 85, {2, -2, 0.9, 0.1}},
      {{"BIOMET 3i", "Certain", 4, 10}, 67, {6, 6, 1, 0.75}},
  };
  for (const auto& [article, kit, sleeve] : cases) {
    SCOPED_TRACE(testing::Message() << article.company << " " << article.series);
    const auto implant = unlisted(article);
    // unlisted() was given no kit, so the choice here comes from the rules alone.
    selectSurgicalKit(*implant);
    EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
    EXPECT_EQ(implant->getSleeveSizes(), sleeve);
  }
  // Checked after the loop, so not one of the rows may have prompted the user.
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(KitRules, EditionsAndSettingsDecideWhatIsOffered) {
  const auto generic = unlisted({"Generic", "Cylinder", 4, 10});
  // The same implant is asked throughout; only the settings and the edition change, so the answers
  // cannot be kept from an earlier call.
  EXPECT_TRUE(generic->hasSleeveForKit(Straumann_Kit));
  EXPECT_FALSE(generic->hasSleeveForKit(Versah_C_Guide_Kit));
  settings["Use_Versah_Kit"] = "1";
  EXPECT_TRUE(generic->hasSleeveForKit(Versah_C_Guide_Kit));
  environment.edition = Edition(2);
  EXPECT_FALSE(generic->hasSleeveForKit(Straumann_Kit));
  environment.edition = Edition(3);
  selectSurgicalKit(*generic);
  // In this edition even a maker without rules of its own is given a certain kit.
  EXPECT_EQ(generic->getSurgicalKitEnum(), Velsa_Kit);

  environment.edition = Edition(8);
  const auto faltrum = unlisted({"Faltrum", "Medium (3.7-4.3)", 4, 13});
  selectSurgicalKit(*faltrum);
  // The list of kits on offer is short in this edition: two entries.
  EXPECT_EQ(SurgicalKitList(*faltrum).entries().size(), 2u);
  EXPECT_EQ(faltrum->getSleeveSizes(), (SleeveSizes{6.4, 3, 3.15, 1}));
  // The same drill as the 3.4 mm read at the end of this test, here in microns.
  EXPECT_EQ(faltrum->getDrillDiameterMicrons(), 3400);
  // The catalogue does not know this implant, so the steps and their ends come from the maker's
  // size classes.
  EXPECT_TRUE(faltrum->stepImplantDiameter(-1));
  EXPECT_EQ(faltrum->getSleeveResourceName(), ":/FQ/FQ-NestM15");
  EXPECT_TRUE(faltrum->stepImplantLength(1));
  EXPECT_EQ(faltrum->getLengthText(), "14");
  // 14 mm is the last length: the step fails instead of going round to the shortest.
  EXPECT_FALSE(faltrum->stepImplantLength(1));
  double drill = 0, tip = 0;
  EXPECT_TRUE(getImplantSizeClassDrillValues(*faltrum, drill, tip));
  // The class still answers 3.4 after the steps in diameter and length above.
  EXPECT_EQ(std::pair(drill, tip), std::pair(3.4, 1.0));
}

TEST_F(KitRules, StepsKeepTheDrillOnAStop) {
  enum What { Distance, Length };
  // Each row sets the implant length, the sleeve's distance and its length, makes one step and
  // gives the distance and length expected after it. A row whose last two values repeat the first
  // ones expects the step to be refused.
  const struct {
    int kit;
    double implantLength, distance, length;
    What what;
    // Mostly 1 or -1. With 0, kit 20 still moves the distance from 3 to 2.5, whereas kit 291
    // leaves it at 6.
    int direction;
    // One step may move both values. For kit 1 the distance goes from 6 to 9 while the length goes
    // from 7 to 4, so their sum stays 13 and the same drill still fits; kit 20 keeps 2.5 + 7.5 =
    // 5.5 + 4.5 in the same way.
    double newDistance, newLength;
  } cases[] = {
      {1, 10, 6, 7, Distance, 1, 9, 4},
      // The distance would be 12, so the sleeve must not get shorter either.
      {1, 7, 9, 7, Distance, 1, 9, 7},
      {21, 7, 9, 7, Length, -1, 9, 7},
      {3, 10, 5, 4, Distance, 1, 7, 4},
      {3, 10, 4, 4, Distance, 1, 6, 4},
      {4, 14, 4, 5, Distance, 1, 4, 5},
      {12, 10, 2, 5, Distance, 1, 4.75, 5},
      {12, 10, 2, 5, Distance, -1, 0.25, 5},
      {20, 10, 2.5, 7.5, Length, -1, 5.5, 4.5},
      {56, 12, 1, 4, Distance, -1, 1, 4},
      {59, 9, 4, 4, Distance, 1, 8, 4},
      {59, 9, 4, 4, Distance, -1, 4, 4},
      {59, 9, 1, 4, Length, 1, 1, 4},
      {80, 12.5, 7, 6, Distance, 1, 7.1, 6},
      {80, 12.5, 7.1, 6, Distance, 1, 7.1, 6},
      {89, 13, 7, 4, Distance, 1, 7, 4},
      {106, 10, 4, 6, Distance, 1, 8, 6},
      {106, 8, 10, 6, Distance, 1, 10, 10},
      {106, 10, 4, 6, Length, 1, 3, 7},
      {20, 10, 3, 7.5, Length, 0, 2.5, 7.5},
      {28, 10, 5, 6, Length, -1, 5, 6},
      {28, 10, 5, 7, Length, 1, 5, 8},
      {44, 10, 44.95, 4, Distance, 1, 45, 4},
      {49, 10, 5, 4, Distance, 1, 8, 4},
      {49, 10, 8, 4, Distance, 1, 8, 4},
      {93, 10, 9.95, 4, Distance, 1, 9.95, 4},
      {103, 10, 2, 7, Distance, 1, 4, 7},
      {103, 10, 4, 7, Distance, 1, 4, 7},
      {103, 8, 2, 7, Distance, -1, 0, 7},
      {291, 10, 6, 5, Distance, 0, 6, 5},
      {291, 10, 6, 5, Distance, 1, 6.1, 5},
      {0, 10, 6, 0.1, Length, -1, 6, 0.1},
  };
  for (const auto& c : cases) {
    // c is a reference into the array, so the difference of addresses is the row's index.
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    // A maker that no rule knows, so that only the kit decides about the step.
    const auto implant = unlisted({"Maker", "Line", 4, c.implantLength}, c.kit);
    // Replaces the sleeve that the kit has just set with the row's own.
    implant->setSleeveSizes({c.length, c.distance, 2, 0.5});
    (implant.get()->*(c.what == Distance ? &oxaImplant::stepSleeveDistance
                                         : &oxaImplant::stepSleeveLength))(c.direction, true);
    // Inner radius and thickness must come out as they went in, whichever value was stepped.
    EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{c.newLength, c.newDistance, 2, 0.5}));
  }

  // Bego's drills differ by 5.5 mm, from 12 to 24 mm below the sleeve.
  const auto bego = unlisted({"Bego", "Semados", 4.1, 10}, Bego_sleeve);
  // Implant and distance reach 15 mm below the sleeve. One step makes it 20.5, and the next would
  // make it 26, beyond the last drill, so the distance stays at 10.5.
  bego->setDistSleeve(5);
  EXPECT_EQ(bego->stepSleeveDistance(1), 10.5);
  EXPECT_EQ(bego->stepSleeveDistance(1), 10.5);
}

TEST_F(KitRules, PlansStateEachKitsDrill) {
  // Each row sets one kit with its sizes and gives three texts of the plan, compared to the last
  // space. For kit 12 the formula is a bare sum: 6.5 + 2.75 + 6 = 15.25, to which the kit adds
  // 0.25.
  const struct {
    int kit;
    double implantLength, distance, length;
    // Of the kits here only 3, 4 and 58 fill the offset. Kits 3 and 4 write a plus sign and also
    // state a zero; 58 writes the bare number.
    const char *drill, *offset, *formula;
  } cases[] = {
      {0, 10, 4.1, 4, "18.1", "", "10 + 4.1 + 4 = 18.1"},
      {3, 10, 4, 5, "22", "+3", "10 + 5 + 4 + 3 = 22"},
      // The longest drill stops short of a long implant below a high sleeve.
      {3, 18, 7, 4, "25", "-4", "18 + 7 + 4 + -4 = 25"},
      {4, 10, 4, 4, "20", "+2", "10 + 4 + 4 + 2 = 20"},
      {4, 11.1, 3.7, 5.2, "20", "0", "11.1 + 3.7 + 5.2 + 0 = 20"},
      {5, 10, 5, 4, "20", "", "10 + 1.0 + 5 + 4 = 20"},
      {12, 6.5, 2.75, 6, "29", "", "15.50"},
      {12, 12.5, 7.75, 6, "40", "", "26.50"},
      {80, 8, 5.1, 6, "34", "", "19.35"},
      {80, 8, 5.2, 6, "40", "", "19.45"},
      {20, 10, 2.5, 7.5, "20.3", "", "10 + 0.3 + 2.5 + 7.5 = 20.3"},
      {58, 9, 6.53, 4, "21", "1.47", "9 + 6.53 + 4 +  1.47 =21, SP: 3"},
      {83, 10, 6, 4, "23.5", "", "10 + 6 + 4 (+3.5) = 23.5"},
      // Midway between the drills of 18 and 23.5 mm, not the one of 29.
      {83, 10.75, 5, 4, "23.5", "", "10.75 + 5 + 4 (+3.75) = 23.5"},
      {83, 11.25, 5, 4, "23.5", "", "11.25 + 5 + 4 (+3.25) = 23.5"},
      {83, 16.25, 5, 4, "29", "", "16.25 + 5 + 4 (+3.75) = 29"},
      // Where the kit's drill is not the sum of the terms, the difference is a term of its own.
      {9, 10, 4, 5, "22", "", "10 + 4 + 5 (+3) = 22"},
      {10, 10, 4, 4, "20", "", "10 + 4 + 4 (+2) = 20"},
      {20, 10, 3, 5, "20.3", "", "10 + 0.3 + 3 + 5 (+2) = 20.3"},
      {53, 10, 4, 4, "20.3", "", "10 + 4 + 4 (+2.3) = 20.3"},
      {54, 12, 2, 5, "22.3", "", "12 + 2 + 5 (+3.3) = 22.3"},
      {56, 10, 4, 4, "20.25", "", "10 + 4 + 4 (+2.25) = 20.25"},
      {58, 18, 4, 4, "27.47", "1.47", "18 + 4 + 4 +  1.47 +0.54(tip) (-0.01)  = 28, SP: 1"},
      {62, 8, 6, 5, "18.3", "", "8 + 6 + 5 (-0.7) = 18.3"},
      {64, 10, 4, 4, "20", "", "10 + 4 + 4 (+2) = 20"},
      {79, 11, 5, 5, "23", "", "11 + 5 + 5 (+2) = 23"},
      {103, 10, 4, 4, "14", "", "10 + 4 + 4 (-4) = 14"},
      {104, 11.5, 3, 5, "14.5", "", "11.5 + 3 + 5 (-5) = 14.5"},
      // 20.3 - 19.7 leaves 0.6000000000000014.
      {Travex_Long, 10, 5.2, 4.5, "20.3", "", "10 + 5.2 + 4.5 (+0.6) = 20.3"},
      {93, 7, 5, 4, "17", "", "7 + 5 + 4 + 1 = 17"},
      {97, 10, 5, 4, "10", "", "10 + 5 + 4 - 9 = 10"},
      {240, 10, 9, 4, "15", "", "10 + 9 - 4 = 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    // The maker is the same in every row, so the differences between the plans come from the kits.
    const auto implant = unlisted({"Bego", "Line", 4, c.implantLength}, c.kit);
    // Set after the kit, whose own sleeve would otherwise go into the sum.
    implant->setSleeveSizes({c.length, c.distance, 2, 0.5});
    const DrillingPlanRecord plan = planOf(*implant);
    // Kit 58 shows why length and formula are checked apart: in its long row the drill is 27.47,
    // while the formula goes on to add the tip and ends at 28.
    EXPECT_EQ(plan.drillLength, c.drill);
    EXPECT_EQ(plan.drillOffset, c.offset);
    EXPECT_EQ(plan.drillFormula, c.formula);
  }
}

TEST_F(KitRules, SleevesSurviveTheFitCheckAndARadiusStep) {
  const auto wide = unlisted({"Dentsply", "OsseoSpeed EV", 5.4, 11}, Dentsply_EV_Kit);
  // A wide implant in the kit meant for it: the fit check must leave it a usable sleeve instead of
  // taking the kit away.
  fitSurgicalKitToImplant(*wide);
  EXPECT_EQ(wide->getSleeveSizes(), (SleeveSizes{4, 6, 2.575, 0.525}));

  // These kits have sleeves of fixed radii: the step must neither move the inner radius nor make
  // up for it in the thickness.
  for (const int kit : {6, 24, 25, 51, 81, 93, 94}) {
    const auto implant = unlisted({"Maker", "Line", 4, 10}, kit);
    const SleeveSizes assigned = implant->getSleeveSizes();
    implant->stepSleeveInnerRadius(1);
    EXPECT_EQ(implant->getSleeveSizes(), assigned) << kit;
  }

  const auto steco = unlisted({"Maker", "Line", 4, 10});
  // Takes the length and then the outer and inner diameter. Two equal diameters of 4 give a radius
  // of 2 and a thickness of 0; the distance is not touched.
  EXPECT_TRUE(setSleeveDimensions(*steco, 6, 4, 4));
  EXPECT_EQ(steco->getSleeveSizes(), (SleeveSizes{6, 6, 2, 0}));
  // Refused for its length, which is practically nothing.
  EXPECT_FALSE(setSleeveDimensions(*steco, 0.0005, 4, 2));
  // Refused because the inner diameter would be larger than the outer one.
  EXPECT_FALSE(setSleeveDimensions(*steco, 5, 3, 3.5));
  // A refusal changes nothing, not even the sizes that would have been acceptable.
  EXPECT_EQ(steco->getSleeveSizes(), (SleeveSizes{6, 6, 2, 0}));

  // With the 6 mm sleeve, this is the drill of 21 mm.
  EXPECT_EQ(unlisted({"BioHorizons", "Tapered", 3.8, 9}, 59)->getDrillLength(), 21);
}

TEST_F(KitRules, FreeRadiusStepsFollowTheKeys) {
  const auto implant = unlisted({"Maker", "Line", 4, 10});
  // The first argument is a number of steps, not just a direction.
  implant->stepSleeveInnerRadius(2);
  implant->stepSleeveOuterRadius(1);
  // Inner radius and thickness make the outer radius, here 2.55 + 0.455 = 3.005.
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{5, 6, 2.55, 0.455}));
  environment.keyModifiers = [] { return Qt::AltModifier; };
  // With Alt held the steps are coarser: the outer radius arrives at 3.055 + 0.1 = 3.155.
  implant->stepSleeveOuterRadius(1);
  implant->stepSleeveInnerRadius(2);
  EXPECT_EQ(implant->getSleeveSizes(), (SleeveSizes{5, 6, 3.055, 0.1}));
  // So many steps down at once are refused as a whole.
  EXPECT_FALSE(implant->stepSleeveInnerRadius(-20));

  // Released again, or the steps below would still be the coarse ones.
  environment.keyModifiers = [] { return Qt::KeyboardModifiers(); };
  const auto kastrel = unlisted({"Kastrel Medical", "A", 4, 10}, Merrowin);
  EXPECT_TRUE(kastrel->canStepSleeveInnerRadius(1) && kastrel->canStepSleeveOuterRadius(-1));
  EXPECT_TRUE(kastrel->stepSleeveInnerRadius(2));
  // The inner radius grows at the cost of the wall: 2.3 + 0.45 leaves the outer radius at 2.75.
  EXPECT_EQ(kastrel->getSleeveSizes(), (SleeveSizes{10, 4, 2.3, 0.45}));
  for (const int fixed : {KD_sleeve, THOMMEN_Fully_Guided, Nobel_Kit}) {
    const auto other = unlisted({"Maker", "Line", 4, 10}, fixed);
    // Both questions must be answered with no, for the inner radius and for the outer one.
    EXPECT_FALSE(other->canStepSleeveInnerRadius(1) || other->canStepSleeveOuterRadius(1)) << fixed;
  }
}

TEST_F(KitRules, PifPinsAbutmentsAndLengthWarnings) {
  addImplant("Pif", "Fixation", "PIN", 2, 12);
  addImplant("Pif", "K7", "K7-37510", 3.75, 10);
  // The flag marks the article as a pin, and it has to be in place before open() reads the
  // catalogue.
  sql("UPDATE implant SET is_fixation_pin = 1 WHERE order_code = 'PIN'");
  open();
  const auto pin = planned("PIN");
  pin->applyKitSleeveDefaults();
  // A pin's sleeve sits directly at the shoulder, at distance 0.
  EXPECT_EQ(pin->getSleeveSizes(), (SleeveSizes{7, 0, 1.025, 1.075}));
  EXPECT_EQ(pin->getSleeveResourceName(), "FP20_Sleeve");
  // 12 + 7 + 0 = 19, and the pin's drill is half a millimetre longer.
  EXPECT_EQ(planOf(*pin).drillLength, "19.5");

  const auto implant = planned("K7-37510");
  implant->setSurgicalKit(Pif_pilot_sleeve);
  // Goes straight from one kit to another without clearing the first, which must not hinder the
  // second.
  implant->setSurgicalKit(Pif_narrow_sleeve);
  EXPECT_EQ(implant->getSurgicalKitEnum(), Pif_narrow_sleeve);
  implant->setSurgicalKit(Travex_Tandel);
  implant->setOrderCodeAbutment("QV-S2480");
  // With this abutment the kit dictates the distance, so not even direction 0 finds it changeable.
  EXPECT_EQ(implant->getDistSleeve(), 6.2);
  EXPECT_FALSE(implant->canChangeParameter(ImplantParameter::SleeveDistance, 0));
  EXPECT_TRUE(isKnownOrderCodePattern("QV-S2480"));
  // The pattern has to match from the first character on, not just somewhere in the code.
  EXPECT_FALSE(isKnownOrderCodePattern("xQV-S2480"));

  // The kits assigned above may have prompted; only what the long implant causes is to be counted.
  prompts.shown.clear();
  const auto tooLong = unlisted({"Pif", "Fenwa", 4.2, 16});
  // The silent choice is tried first, so that the empty prompt can still be checked before the
  // next call shows one.
  selectSurgicalKit(*tooLong, true);
  EXPECT_EQ(prompts.text(), "");
  EXPECT_EQ(tooLong->getSleeveSizes(), (SleeveSizes{4.5, 10, 2.25, 0.5}));
  selectSurgicalKit(*tooLong);
  // The kit is taken away, but the sleeve keeps the sizes that the kit had given it.
  EXPECT_EQ(tooLong->getSurgicalKitEnum(), NoKit);
  EXPECT_EQ(tooLong->getSleeveSizes(), (SleeveSizes{4.5, 10, 2.25, 0.5}));
  EXPECT_EQ(prompts.text(), "This implant length (16mm) is not supported by the Travex kit");

  // The second argument is the length before the change, 13 mm; the implant already has the new
  // one.
  warnOsteotomyDepth(*unlisted({"MegaGen", "A", 4, 15}, 223), 13);
  EXPECT_THAT(prompts.text(), HasSubstr("Maximum osteotomy depth"));
}

TEST_F(KitRules, AssignmentSetsTheSleeveOfTheKitForTheSize) {
  const struct {
    Article article;
    // The kit asked for and the one the implant has afterwards. They differ where a kit refuses
    // the size: Neoss at 17 mm is left with 0.
    int kit, keptKit;
    SleeveSizes sleeve;
  } cases[] = {
      // The distance is listed for some lengths only.
      {{"Thommen", "ELEMENT", 4, 10}, 12, 12, {6, 6, 1, 1}},
      {{"Thommen", "ELEMENT", 4, 8}, 12, 12, {6, 1.25, 1, 1}},
      // The sleeve goes to the nearest depth of 10, 13, 16 or 19 mm, even below the shoulder.
      {{"Zimmer", "TSV", 4, 8}, 56, 56, {4, 2, 2, 0.5}},
      {{"Zimmer", "TSV", 4, 10}, 56, 56, {4, 3, 2, 0.5}},
      {{"Zimmer", "TSV", 4, 12}, 56, 56, {4, 1, 2, 0.5}},
      {{"Zimmer", "TSV", 4, 20}, 56, 56, {4, -1, 2, 0.5}},
      {{"Neoss", "Pro", 4, 17}, 89, 0, {4, 5, 2.5, 0.5}},
      {{"Neoss", "Pro", 5.5, 13}, 89, 89, {4, 5, 3.1, 0.5}},
      {{"Kastrel Medical", "A", 4, 10}, 106, 106, {10, 4, 2.25, 0.5}},
      {{"Osstem", "TS", 4.5, 10}, 60, 60, {3.5, 5.5, 2.5, 0.45}},
      {{"Osstem", "TS", 3.5, 10}, 60, 60, {3.5, 5.5, 2.05, 0.35}},
      {{"TRI", "M-Line", 4.1, 11.5}, 43, 43, {4.5, 5.5, 1.725, 0.525}},
      {{"Pif", "K7", 4.2, 10}, 1, 1, {4, 9, 2.65, 0.5}},
      {{"Pif", "Fixation Screw", 4.2, 10}, 21, 21, {4, 9, 2.6, 0.5}},
  };
  for (const auto& [article, kit, keptKit, sleeve] : cases) {
    SCOPED_TRACE(testing::Message() << article.company << " " << article.length << ", kit " << kit);
    const auto implant = unlisted(article, kit);
    EXPECT_EQ(implant->getSurgicalKitEnum(), keptKit);
    // In the rows of kit 56, implant length and distance add up to one of the depths: 8 + 2 = 10,
    // 10 + 3 = 13, 12 + 1 = 13 and 20 - 1 = 19.
    EXPECT_EQ(implant->getSleeveSizes(), sleeve);
    // Again, as after a change of size, the kit's own defaults change nothing more.
    implant->applyKitSleeveDefaults();
    EXPECT_EQ(implant->getSleeveSizes(), sleeve);
  }

  const auto guided = unlisted({"Thommen", "ELEMENT", 4.6, 10}, THOMMEN_Fully_Guided);
  fitSurgicalKitToImplant(*guided);
  // The kit does not take 4.6 mm, and the fit check replaces it with another of the same maker
  // instead of none.
  EXPECT_EQ(guided->getSurgicalKitEnum(), Thommen_Inner);
  environment.edition = Edition(8);
  const auto faltrum = unlisted({"Faltrum", "Medium (3.7-4.3)", 4, 13}, FQ_Kit);
  // A distance of the user's own: giving the same kit again must keep it, while the change to the
  // narrow kit below translates it.
  faltrum->setDistSleeve(2);
  EXPECT_TRUE(faltrum->setSurgicalKit(FQ_Kit));
  EXPECT_EQ(faltrum->getDistSleeve(), 2);
  // The narrow kit codes guide 2 as 15.
  EXPECT_TRUE(faltrum->setSurgicalKit(FQ_Kit_Narrow));
  EXPECT_EQ(faltrum->getDistSleeve(), 15);
}

// A kit's guides stop the drill at one sleeve length, which the CAD data and the template hold
// whatever the catalogue's sleeve is: the implant gets it with the kit, and is told so once.
using KitSleeveLength = ImplantTest;

TEST_F(KitSleeveLength, AKitThatRequiresALengthSetsItWithTheKitAndTellsItOnce) {
  // Adds the kit under its own number and hands it the 6 mm sleeves, so the catalogue's length and
  // the length the kit requires disagree.
  sql("INSERT INTO surgical_kit (id, company_id, enum, name, description) VALUES "
      "(4, 1, 'Straumann_Kit', 'Straumann Surgical Kit', 'Straumann Surgical Kit');"
      "UPDATE sleeve SET surgical_kit_id = 4 WHERE length = 6");
  open();
  const auto implant = planned("SMP-ST-40-100");
  // Starts from a length that is neither the catalogue's 6 nor the required 5, so a 5 afterwards
  // must have been set with the kit.
  implant->setLengthSleeve(4);
  prompts.shown.clear();
  ASSERT_TRUE(implant->setSurgicalKit(Straumann_Kit));
  ASSERT_EQ(implant->getSurgicalKitEnum(), Straumann_Kit);
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  EXPECT_THAT(prompts.text(), HasSubstr("required value 5 of Straumann"));
  // One prompt, although the length passes through the catalogue's sleeve on its way to 5.
  EXPECT_EQ(prompts.shown.size(), 1u);
  // Given again, the kit takes the catalogue's sleeve again, and its length is settled unsaid.
  ASSERT_TRUE(implant->setSurgicalKit(Straumann_Kit));
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  // The list was not cleared, so the count of one means that the second assignment said nothing.
  EXPECT_EQ(prompts.shown.size(), 1u) << prompts.text();
}

TEST(DrillOffsets, NearestStopPrefersTheShorterDrillAndStepsEndAtTheTable) {
  const DrillLength_Offset_Table table;
  // The offset is passed by value and then corrected in place, so each call starts from its own
  // argument.
  const auto best = [&](int length, int offset) {
    table.findBestOffset(length, &offset);
    return offset;
  };
  // 10000 is no stop for this length and goes down to 8000, while 14000 goes up to 15000.
  EXPECT_EQ(best(9000, 10000), 8000);
  EXPECT_EQ(best(9000, 14000), 15000);
  // The table has no row for this length, and the offset is left as it came.
  EXPECT_EQ(best(8000, 12345), 12345);

  // Gives -1 where the table refuses, so that a refusal cannot be taken for an unchanged offset.
  const auto step = [&](int length, int offset, int direction) {
    return table.stepOffset(length, &offset, direction) ? offset : -1;
  };
  // Around 13500 the stops for this length are 10500 and 17500; a step goes to the neighbour,
  // however far away it is.
  EXPECT_EQ(step(10500, 13500, -1), 10500);
  EXPECT_EQ(step(10500, 13500, 1), 17500);
  // On a stop, direction 0 succeeds and changes nothing.
  EXPECT_EQ(step(10500, 13500, 0), 13500);
  EXPECT_EQ(step(10500, 10500, -1), -1);
  EXPECT_EQ(step(18000, 10000, 1), -1);
  // From an offset that is no stop there is no step at all, not even with direction 0.
  for (const int direction : {-1, 0, 1}) EXPECT_EQ(step(10500, 13000, direction), -1);
}

TEST_F(KitRules, OsteotomyDepthIsToldOnlyForMegaGensKitBeyond13mm) {
  // The limit itself, 13, is not told but 13.5 is. Growing from 15 to 15.005 is too small a change
  // to count, although both lie beyond the limit.
  const struct {
    double oldLength, newLength;
    int kit;
    bool told;
  } cases[] = {{11.5, 15, 223, true},  {11.5, 13, 223, false}, {15, 15.005, 223, false},
               {11.5, 15, 221, false}, {11.5, 15, 226, false}, {10, 13.5, 225, true}};
  for (const auto& c : cases) {
    prompts.shown.clear();
    warnOsteotomyDepth(*unlisted({"MegaGen", "A", 4, c.newLength}, c.kit), c.oldLength);
    // Looks for the phrase and not for an empty text, so that other prompts do not spoil the rows
    // that expect no warning.
    EXPECT_EQ(prompts.text().find("Maximum osteotomy depth allowed") != std::string::npos, c.told)
        << c.kit << " " << c.newLength;
  }
}

TEST(AbutmentCodes, OnlyTheWholeCodeOfEitherFamilyIsKnown) {
  // The second family's prefix comes from the settings. They outlast the test, so the value is
  // removed further down.
  QSettings().setValue("Catalogue/abutmentPrefix2", "XY");
  for (const char* code : {"QV-S2480", "QV-WO480", "QV-NA123", "XY-S1000", "XY-WA999"}) {
    EXPECT_TRUE(isKnownOrderCodePattern(code)) << code;
  }
  // Near misses: each breaks the pattern in one way, such as a digit too few or too many, a
  // character in front, or small letters.
  for (const char* code :
       {"", "XY-SO480", "QV-S6480", "QV-S248", "QV-S24800", "xQV-S2480", "QV-X2480", "qv-S2480"}) {
    EXPECT_FALSE(isKnownOrderCodePattern(code)) << code;
  }
  QSettings().remove("Catalogue/abutmentPrefix2");
  // Without the setting, a code that was known above is unknown again, so the prefix is looked up
  // at each call.
  EXPECT_FALSE(isKnownOrderCodePattern("XY-S1000"));
}

}  // namespace
