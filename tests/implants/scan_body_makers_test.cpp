/*
 * Tables of the makers' own rules for scan bodies: which ones fit an implant, how far they turn
 * about its axis and how high they are lifted. implantWith() makes a bare implant from a row's
 * texts, and the registry offers bodies for it or finds one by name. The turn tests must set the
 * direction of the cheek in the environment before a placement is computed, since the computation
 * asks for it. The lift tests set none, which leaves the height alone to compare.
 */
#include <gmock/gmock.h>

#include <numbers>

#include "implants/scanbodies/buccal_alignment.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "tests/implants/implant_fixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// A row may leave out the last two members; the implant then has an order code that fits no rule
// and no abutment.
struct Texts {
  const char* company;
  const char* series;
  double diameter;
  const char* orderCode = "unlisted";
  const char* abutment = "";
};

// GoogleTest finds this through the argument's namespace and prints a failing row as its texts
// instead of raw bytes.
void PrintTo(const Texts& t, std::ostream* out) {
  *out << t.company << " / " << t.series << " / " << t.diameter << " / " << t.orderCode << " / "
       << t.abutment;
}

std::unique_ptr<oxaImplant> implantWith(const Texts& t) {
  auto implant = std::make_unique<oxaImplant>(3, 6);
  implant->setCompany(t.company);
  implant->setSeries(t.series);
  // std::to_string writes six decimals, so 4.1 arrives as the text 4.100000.
  implant->setDiameterText(std::to_string(t.diameter));
  implant->setOrderCode(t.orderCode);
  implant->setOrderCodeAbutment(t.abutment);
  return implant;
}

/// The makers' bodies alone: the registry asks no catalogue.
class ScanBodyMakers : public ImplantTest {
 protected:
  std::vector<std::string> namesFor(const Texts& t) {
    // Copied in the order the registry gives, so the tables compare order as well as content.
    const auto names = registry.getScanBodyNames(*implantWith(t));
    return {names.begin(), names.end()};
  }

  oxaScanBodyRegistry registry{{}, {}};
};

TEST_F(ScanBodyMakers, EachMakerChoosesByItsImplantsTexts) {
  struct Case {
    Texts implant;
    std::vector<std::string> names;
  };
  // Many neighbouring rows differ in one text, which shows what a rule goes by. Straumann's Bone
  // Level gives RC at 4.1, NC at 3.3 and nothing at 3.5, while Standard WN does fit at 3.5. An
  // abutment code can overrule the implant's: K7-13330 alone leads to KE, but together with
  // CN-C1234 to nothing.
  const Case cases[] = {
      // Byte order puts "TSPTB" before "TS_"; Mini wins over Regular; capitals are another maker.
      {{"Osstem", "TSIII Mini", 4}, {"TSPTB431M", "TSPTB432M", "TS_Scanabutment_M"}},
      {{"Osstem", "TSIII Mini TSIV Regular", 4}, {"TSPTB431M", "TSPTB432M", "TS_Scanabutment_M"}},
      {{"Osstem", "TSIV Regular", 4}, {"TSPTB431R", "TSPTB432R", "TS_Scanabutment_R"}},
      {{"OSSTEM", "TSIII Mini", 4}, {}},
      {{"B&B Dental", "Any", 4, "x", "INN-00669-4"}, {"SCAN-FLAT"}},
      {{"B&B Dental", "Any", 4, "x", "INN-47-101"}, {"SCAN-MUA", "SCAN-MUA-V1"}},
      {{"B&B Dental", "EV line", 4}, {"INN-SCAN-3-NR"}},
      {{"B&B Dental", "SLIM", 4, "x", "INN-99"}, {"SL-SCAN-2-NR"}},
      // Straumann: its own bodies and the Md ones.
      {{"Straumann", "Bone Level", 4.1}, {"Md-L1410", "St-RC"}},
      {{"Straumann", "Bone Level", 3.3}, {"Md-L1400", "St-NC"}},
      {{"Straumann", "Bone Level", 3.5}, {}},
      {{"Straumann", "Standard WN", 3.5}, {"Md-N1420", "St-WN"}},
      {{"Straumann", "Standard", 4.1}, {"Md-N1410", "St-RN"}},
      {{"Straumann", "Bone Level", 4.1, "021.042.12"}, {}},
      {{"YOT medical", "Any", 4, "x", "A-482716"}, {"YOT-PEL"}},
      {{"YOT medical", "Any", 3.4}, {}},
      {{"Thommen Medical", "Any", 4.5}, {"Thommen-Scanabutment-772"}},
      {{"Nobel", "NobelActive", 4.3}, {"F1410"}},
      {{"Nobel", "NobelActive", 3.0}, {"F1420"}},
      {{"Nobel", "NobelReplace Tapered", 6.0}, {"E1430"}},
      {{"Nobel", "NobelReplace Tapered", 4.0}, {}},
      {{"Nobel", "NobelActive NobelReplace Tapered", 3.5}, {"F1400"}},
      {{"BIOMET 3i", "Certain", 3.25}, {"H1400"}},
      {{"BIOMET 3i", "Certain", 4.0}, {}},
      {{"BIOMET 3i", "OSSEOTITE Tapered", 3.25}, {"I1400"}},
      // Pif's shapes of codes; another maker's small implant of such a code too.
      {{"Pif", "Any", 4, "K7-13330"}, {"PIF-KE-QT360"}},
      {{"Pif", "Any", 4, "K7-13375"}, {"PIF-KO-QT360"}},
      {{"Pif", "Any", 4, "L9-10430"}, {"PIF-KO-QT360"}},
      {{"Pif", "Any", 4, "L9-10375"}, {}},
      {{"Pif", "Any", 4, "K9-13330"}, {}},
      {{"Pif", "Any", 4, "K7-1330"}, {}},
      {{"Pif", "Any", 4, "RD8-11420"}, {"PIF-RU-QT360"}},
      {{"Pif", "Any", 4, "RJ8-12330"}, {}},
      {{"Pif", "Any", 4, "RJ8-11330"}, {"PIF-RE-QT360"}},
      {{"Pif", "Any", 6, "K7-13330", "KW-S3301"}, {"PIF-RA-QT360"}},
      {{"Pif", "Any", 4, "K7-13330", "CN-C1234"}, {}},
      {{"Pif", "Any", 4, "K7-13330", "CN-C123"}, {"PIF-KE-QT360"}},
      {{"Other", "Any", 5.0, "K7-10500"}, {"PIF-KI-QT360"}},
      {{"Other", "Any", 6.0, "K7-10500"}, {}},
      // Vortal's lists.
      {{"Vortal", "FUbo", 3.3, "x", "W8110.0880"}, {"W3725.0440", "W5300.0990"}},
      {{"Vortal", "FUbo", 3.3}, {"W5300.0990"}},
      {{"Vortal", "Fubo", 3.3}, {"vortal_fubo_multi_cap"}},
      {{"Vortal", "Any", 5.0, "x", "G6695"}, {"T4175.7740", "vortal_H4175_7760"}},
      {{"Vortal", "Ombrell Monobloc", 3.3}, {}},
      {{"Vortal", "Any", 3.8, "H3318"}, {"vortal_H4175_2870"}},
      {{"Vortal", "Bruntex", 4.0}, {"vortal_G4175_4480"}},
      // Reached by name only.
      {{"Kastrel medical", "Any", 4}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(namesFor(c.implant), ElementsAreArray(c.names))
        << testing::PrintToString(c.implant);
  }
}

TEST_F(ScanBodyMakers, StraumannPrefersItsOwnWhereSeveralFit) {
  auto boneLevel = implantWith({"Straumann", "Bone Level", 4.1});
  // The table above lists Md-L1410 ahead of St-RC for this implant, so the choice is not simply
  // the first name.
  EXPECT_EQ(registry.getScanBodyForImplant(*boneLevel)->getName(), "St-RC");
  // The Vortal candidate list names one twice; the fit holds once.
  const VortalScanBody vortal("vortal_H4175_2870", false);
  EXPECT_THAT(vortal.candidateNames(*implantWith({"Vortal", "Any", 3.8, "H3318"})),
              ElementsAre("vortal_H4175_2870", "vortal_H4175_2870"));
  EXPECT_EQ(registry.getScanBodyByName("BegoScanAdapter", "")->getName(), "BegoScanAdapter");
  EXPECT_EQ(registry.getScanBodyByName("No Scanbody", ""), nullptr);
}

/// The turn about the implant's axis, in degrees, for a cheek at `degrees` from `reference`.
class ScanBodyTurns : public ScanBodyMakers {
 protected:
  // In a turn about z the first column is (cos, sin), from which atan2 gives the angle back,
  // between -180 and 180.
  double turnOf(const ON_Xform& placement) {
    return std::atan2(placement[1][0], placement[0][0]) * 180 / std::numbers::pi;
  }
  // Turns `reference` about z and makes the result the cheek's direction at every point. The
  // lambda holds the vector by value because it is called after this function has returned.
  void cheekAt(const ON_3dVector& reference, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    const ON_3dVector buccal(reference.x * std::cos(a) - reference.y * std::sin(a),
                             reference.x * std::sin(a) + reference.y * std::cos(a), 0);
    environment.archDirectionsAt = [buccal](const ON_3dPoint&) {
      return ArchDirections{buccal, ON_3dVector(0, 0, 1)};
    };
  }
};

TEST_F(ScanBodyTurns, AConnectionOfOrderSixTurnsByWholeSixthsAndAFullTurnIsNone) {
  auto implant = createImplantByOrderCode("SMP-ST-40-100", 3, 6);
  ASSERT_TRUE(implant);
  // The nearest sixth wins: 29.9 / 60 rounds to 0, 30.1 / 60 to 1, and 359 / 60 to 6, which is a
  // full turn and counts as none.
  for (const auto& [degrees, turn] : {std::pair{29.9, 0.0}, {30.1, 60.0}, {359.0, 0.0}}) {
    cheekAt({1, 0, 0}, degrees);
    const ON_Xform placement = computeScanBodyTransform(*implant, {1, 0, 0});
    EXPECT_NEAR(turnOf(placement), turn, 1e-9) << degrees;
    // Compared without tolerance: a rotation by 360 degrees in floating point leaves tiny residues
    // in the matrix, so a full turn has to be left out, not carried out.
    if (degrees == 359.0) {
      EXPECT_EQ(placement, implant->getPlacement()) << "a full turn is exact";
    }
  }
  // Without directions from the arch there is nothing to turn to, and the implant's own placement
  // comes back.
  environment.archDirectionsAt = [](const ON_3dPoint&) { return std::nullopt; };
  EXPECT_EQ(computeScanBodyTransform(*implant, {1, 0, 0}), implant->getPlacement());
}

TEST_F(ScanBodyTurns, MakersTurnByTheirStepsFromTheirReferences) {
  struct Case {
    const char* body;
    Texts implant;
    // The direction that counts as angle 0 for this body; `cheek` is measured from it in degrees.
    ON_3dVector reference;
    double cheek;
    double turn;
  };
  // St-RC moves by quarter turns and changes over at 45, TSPTB431M by sixths and changes over at
  // 30, and F1410 follows the cheek exactly. BegoScanAdapter rounds to sixths and adds 30: 10
  // rounds to 0 and gives 30, 30.0001 rounds to 60 and gives 90. The angles stay beside the ties,
  // where rounding errors could tip the result.
  const Case cases[] = {
      {"St-RC", {"Straumann", "Bone Level", 4.1}, {0, -1, 0}, 44.9, 0},
      {"St-RC", {"Straumann", "Bone Level", 4.1}, {0, -1, 0}, 45.0001, 90},
      {"TSPTB431M", {"Osstem", "TSIII Mini", 4}, {-0.5, 0.8660254037844387, 0}, 29.9, 0},
      {"TSPTB431M", {"Osstem", "TSIII Mini", 4}, {-0.5, 0.8660254037844387, 0}, 30.1, 60},
      {"F1410", {"Nobel", "NobelActive", 4.3}, {-1, 0, 0}, 17, 17},
      {"BegoScanAdapter",
       {"Straumann", "Bone Level", 3.75, "57603"},
       {0.8660254037844387, 0.5, 0},
       10,
       30},
      {"BegoScanAdapter",
       {"Straumann", "Bone Level", 3.75, "57603"},
       {0.8660254037844387, 0.5, 0},
       30.0001,
       90},
  };
  for (const Case& c : cases) {
    cheekAt(c.reference, c.cheek);
    const auto body = registry.getScanBodyByName(c.body, "");
    ASSERT_TRUE(body) << c.body;
    EXPECT_NEAR(turnOf(body->computePlacement(*implantWith(c.implant))), c.turn, 1e-6)
        << c.body << " " << c.cheek;
  }
}

TEST_F(ScanBodyTurns, LiftsFollowTheAbutmentsCode) {
  struct Case {
    const char* body;
    Texts implant;
    double lift;
  };
  // For SCAN-FLAT the last digit of the abutment's code is the lift, 4 or 2. The two PIF-RU rows
  // have no abutment and differ only in the implant's order code, RD6 against RD3, so that code
  // can raise a body too.
  const Case cases[] = {
      {"SCAN-FLAT", {"B&B Dental", "Any", 4, "x", "INN-00669-4"}, 4},
      {"SCAN-FLAT", {"B&B Dental", "Any", 4, "x", "SL-00669-2"}, 2},
      {"SCAN-MUA", {"B&B Dental", "Any", 4, "x", "INN-47-1011"}, 4 - 3.1},
      {"PIF-RA-QT360", {"Pif", "Any", 4, "K7-13330", "KW-N4301"}, 4.2125},
      {"PIF-RA-QT360", {"Pif", "Any", 4, "K7-13330", "KW-W2301"}, 0},
      {"PIF-RA-QT360", {"Pif", "Birca", 4, "RD6-13375", "RW-S3480"}, 3.1},
      {"PIF-RA-QT360", {"Pif", "Other", 4, "RD6-11500", "RW-SC248"}, 2.4},
      {"PIF-RU-QT360", {"Pif", "Any", 4, "RD6-10375"}, 0},
      {"PIF-RU-QT360", {"Pif", "Any", 4, "RD3-10375"}, 0.41},
      {"vortal_G4175_2250", {"Vortal", "Bruntex", 3.3}, 0},
  };
  for (const Case& c : cases) {
    const auto body = registry.getScanBodyByName(c.body, "");
    const ON_Xform placement = body->computePlacement(*implantWith(c.implant));
    // Row 2, column 3 holds the shift along z. The entry checked after it is the cosine of the
    // turn, so 1 means no rotation.
    EXPECT_NEAR(placement[2][3], c.lift, 1e-9) << c.body << " " << c.implant.abutment;
    EXPECT_NEAR(placement[0][0], 1, 1e-12) << "no turn without an arch";
  }
}

}  // namespace
