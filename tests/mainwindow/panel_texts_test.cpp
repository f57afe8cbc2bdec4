/*
 * Checks the way from an implant to the words on the panel in its two stages: implantPanelValues
 * reads an oxaImplant into a plain ImplantPanelValues, and implantPanelTexts turns that into a map
 * from label number to text. Some tests fill the values by hand and so exercise the second stage
 * alone; others start from a real implant. A label that does not apply has no entry in the map.
 * The panel's header, with its icon, number and title, comes from panelHeader, which takes a
 * situation of its own.
 */
#include "mainwindow/panel/panel_texts.h"

#include <gmock/gmock.h>

#include <sstream>

#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/scanbodies/scan_body.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/qt_printers.h"

namespace {

// Quadrant 3 and position 6 make tooth 36. The sleeve is given by its radii while the panel shows
// diameters, so 1.125 has to appear as 2.25 and 2.5 as 5.
ImplantPanelValues implantAt36() {
  return {.company = "Acme",
          .series = "Conical",
          .diameterText = "4.1",
          .lengthText = "10",
          .kitName = "VELSA_Kit",
          .quadrant = 3,
          .position = 6,
          .innerRadius = 1.125,
          .outerRadius = 2.5,
          .sleeveLength = 5,
          .distance = 8.5,
          .drillOffset = 0.34,
          .drillingLength = 15.7};
}

// The second argument picks the tooth numbering: 1 joins quadrant and position to 36; 2 counts
// through the jaws, where the lower left third molar is 17 and position 6 is thus 19; 0 gives a
// plain 0. Whole numbers are written without decimals, and the drill offset is rounded to one
// decimal, 0.34 to +0.3.
TEST(PanelTexts, ImplantValuesAreCaptionedAndNumbered) {
  const auto texts = implantPanelTexts(implantAt36(), 1);
  EXPECT_EQ(texts.at(2), "36");
  EXPECT_EQ(texts.at(3), "Acme Conical");
  EXPECT_EQ(texts.at(4), "4.1");
  EXPECT_EQ(texts.at(7), "2VELSA_Kit");
  EXPECT_EQ(texts.at(9), "Inner Ø\n2.25");
  EXPECT_EQ(texts.at(10), "Outer Ø\n5");
  EXPECT_EQ(texts.at(11), "Length\n5 (+0.3)");
  EXPECT_EQ(texts.at(12), "Distance\n8.5");
  EXPECT_EQ(texts.at(45), "Drilling\n15.7");
  EXPECT_EQ(implantPanelTexts(implantAt36(), 2).at(2), "19");
  EXPECT_EQ(implantPanelTexts(implantAt36(), 0).at(2), "0");

  ImplantPanelValues plain = implantAt36();
  // An offset of zero leaves out the bracket instead of printing +0, and an absent drilling length
  // leaves out label 45 altogether.
  plain.drillOffset = 0;
  plain.drillingLength.reset();
  const auto plainTexts = implantPanelTexts(plain, 1);
  EXPECT_EQ(plainTexts.at(11), "Length\n5");
  EXPECT_FALSE(plainTexts.contains(45));
}

TEST(PanelTexts, AbutmentAndPartnerValues) {
  ImplantPanelValues v = implantAt36();
  v.angle1 = 15;
  v.angle2 = 2.5;
  v.length1 = 1.2;
  v.length2 = 0.8;
  v.guideNumber = 3;
  v.guideDrillLength = 14;
  v.drillDiameter = "2.8";
  auto texts = implantPanelTexts(v, ImplantTextOptions{});
  EXPECT_EQ(texts.at(15), "Angle 1\n15");
  EXPECT_EQ(texts.at(16), "Angle 2\n2.5");
  EXPECT_EQ(texts.at(18), "Length 2\n0.8");
  EXPECT_EQ(texts.at(53), "Abutment cap");
  EXPECT_FALSE(texts.contains(54));
  v.addOnCode = "AC-1";
  EXPECT_EQ(implantPanelTexts(v, ImplantTextOptions{}).at(53), "Abutment cap AC-1");

  // These options give labels 4, 5 and 12 other contents: the 3 for the gingiva and the 11 for the
  // bone add up to the 14 that label 12 shows. In the last line faltrumImplant alone is enough for
  // label 54, and faltrum decides which caption it gets.
  texts = implantPanelTexts(v, {.faltrum = true, .faltrumImplant = true});
  EXPECT_EQ(texts.at(4), "Gingiva\n3");
  EXPECT_EQ(texts.at(5), "Bone\n11");
  EXPECT_EQ(texts.at(12), "GN:14");
  EXPECT_EQ(texts.at(54), "GC Ø:2.8");
  EXPECT_EQ(implantPanelTexts(v, {.faltrumImplant = true}).at(54), "Drill Diameter:2.8");
}

// The drill goes through the sleeve as far as the kit's drill length, which a kit that marks its
// drills shorter gives by the mark: 29, 34 and 40 mm are drilled as 15.5, 20 and 26.5.
TEST(PanelTexts, TheDrillingLengthIsTheSleevesDrillLengthOrTheKitsMarkOfIt) {
  // The commercial length is what the implant reports, the drilled one what the panel has to show.
  // They differ in the first three rows, 29 against 15.5 for instance, and agree at 21 in the
  // last.
  const struct {
    const char* company;
    const char* series;
    const char* length;
    int kit;
    double commercial;
    double drilled;
  } cases[] = {
      {"Thommen", "ELEMENT", "6.5", 12, 29, 15.5},
      {"Thommen", "ELEMENT", "9.5", 80, 34, 20},
      {"Thommen", "ELEMENT", "14", 81, 40, 26.5},
      {"BioHorizons", "Tapered", "9", 59, 21, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.company << " " << c.length << ", kit " << c.kit);
    oxaImplant implant(3, 6);
    implant.setCompany(c.company);
    implant.setSeries(c.series);
    implant.setDiameterText("4");
    implant.setLengthText(c.length);
    implant.setSurgicalKit(c.kit);
    // The panel's value is worth checking only if the implant found the expected drill length. A
    // failed ASSERT leaves the whole test, so the rows after it do not run.
    ASSERT_EQ(implant.getDrillLength(), c.commercial);
    EXPECT_EQ(implantPanelValues(implant, "Kit").drillingLength, c.drilled);
  }
}

TEST(PanelTexts, AreReadFromTheImplant) {
  oxaImplant implant(1, 4);
  // The lock is read from an attribute of the body mesh, unlike the abutment's turn below, which
  // counts only on the implant itself.
  setIntAttribute(&implant.mesh, 1, "LockPosition");
  const ImplantPanelValues values = implantPanelValues(implant, "Kit");
  EXPECT_EQ(values.quadrant, 1);
  EXPECT_EQ(values.position, 4);
  EXPECT_EQ(values.kitName, "Kit");
  EXPECT_NEAR(values.outerRadius, implant.getSleeveOuterRadius(), 1e-12);
  EXPECT_NEAR(values.sleeveLength, implant.getLengthSleeve(), 1e-12);
  EXPECT_TRUE(values.locked);
  EXPECT_EQ(values.angle2, 0) << "without the attribute";
  // The abutment's turn is stored on the implant itself when it moves, not on its body.
  setAttribute(&implant.mesh, "7.5", "angleBetweenAbutmentRotAndSplineTangent");
  EXPECT_EQ(implantPanelValues(implant, "Kit").angle2, 0);
  setAttribute(&implant, "270", "angleBetweenAbutmentRotAndSplineTangent");
  EXPECT_EQ(implantPanelValues(implant, "Kit").angle2, 270);
}

/// A body whose bytes are no mesh.
struct UnreadBody final : oxaScanBody {
  UnreadBody() : oxaScanBody("SB-BROKEN") { model().loadFromPolData("not a mesh"); }
  bool selectForImplant(const oxaImplant&) const override { return true; }
  // Reports success without reading anything, so the model stays as the constructor left it:
  // unread.
  bool loadModel() override { return true; }
  ON_Xform computePlacement(const oxaImplant&) const override { return ON_Xform::Identity(); }
};

/// A cube whose last corner names a vertex beyond its eight, so that one polygon is left out.
struct HoledBody final : oxaScanBody {
  HoledBody() : oxaScanBody("SB-HOLED") {
    std::ostringstream out;
    EXPECT_TRUE(test::boxMesh({0, 0, 0}, {1, 1, 1}).writePolStream(out));
    std::string pol = out.str();
    // The stream ends with the last corner of the last polygon. Its four bytes become the
    // little-endian number 8, the first one beyond the vertices 0 to 7, and the size stays the
    // same. The explicit length 4 is needed because a plain C string would end at the first zero
    // byte, after one character.
    pol.replace(pol.size() - 4, 4, std::string("\x08\0\0\0", 4));
    model().loadFromPolData(pol);
  }
  bool selectForImplant(const oxaImplant&) const override { return true; }
  bool loadModel() override { return true; }
  ON_Xform computePlacement(const oxaImplant&) const override { return ON_Xform::Identity(); }
};

// A body whose file names vertices that it lacks stands with holes: its label says so.
TEST(PanelTexts, AScanBodyWithPolygonsLeftOutIsNamedAsDamaged) {
  oxaImplant implant(3, 6);
  implant.setScanBody(std::make_shared<HoledBody>());
  EXPECT_EQ(implant.getScanBody()->leftOutPolygons(), 1);
  const ImplantPanelValues read = implantPanelValues(implant, "Kit");
  // Damaged and unread are two states: a mesh with one polygon left out still counts as read and
  // gets a mark of its own.
  EXPECT_FALSE(read.scanBodyUnread);
  EXPECT_EQ(implantPanelTexts(read, 1).at(56), "ScanBody\nSB-HOLED (damaged)");
}

// A body that nothing shows on the implant keeps its name in the label, marked so.
TEST(PanelTexts, AScanBodyWhoseMeshDidNotReadIsNamedAsNotLoaded) {
  ImplantPanelValues v = implantAt36();
  EXPECT_EQ(implantPanelTexts(v, 1).at(56), "ScanBody");
  v.scanBodyName = "SB-1";
  EXPECT_EQ(implantPanelTexts(v, 1).at(56), "ScanBody\nSB-1");

  oxaImplant implant(3, 6);
  implant.setScanBody(std::make_shared<UnreadBody>());
  const ImplantPanelValues read = implantPanelValues(implant, "Kit");
  EXPECT_TRUE(read.scanBodyUnread);
  EXPECT_EQ(implantPanelTexts(read, 1).at(56), "ScanBody\nSB-BROKEN (not loaded)");
  EXPECT_EQ(implantPanelTexts(read, {.travex = true}).at(56), "Scan Post\nSB-BROKEN (not loaded)");
}

}  // namespace

namespace {

using enum oxaGuiCommand;

PanelHeaderSituation implantHeader() {
  return {.activeCommand = Implants,
          .implantActive = true,
          .implantNumber = "36",
          .implantTitle = "Acme Conical"};
}

// The active command outranks the kind: the occlusion and left nerve rows have an active implant
// and yet get the header of their step. Numbers follow different counts: elementIndex 2 is shown
// as 3, fixationIndex starts at 1 and becomes a letter, so 1 is A and 3 is C, and userDataNumber
// is shown as it is, with 1 marking the reference surface.
TEST(PanelHeader, EachKindHasItsIconNumberAndTitle) {
  struct Case {
    const char* name;
    PanelHeaderSituation situation;
    PanelHeader expected;
  };
  const Case cases[] = {
      {"implant", implantHeader(), {"implant.png", "36", "Acme Conical"}},
      {"locked implant",
       [] {
         auto s = implantHeader();
         s.locked = true;
         return s;
       }(),
       {"implant_locked.png", "36", "Acme Conical"}},
      {"faltrum implant",
       [] {
         auto s = implantHeader();
         s.faltrum = true;
         return s;
       }(),
       {":FQ_unlocked", "36", "Acme Conical"}},
      {"first fixation screw",
       [] {
         auto s = implantHeader();
         s.faltrumFixationScrew = true;
         s.fixationIndex = 1;
         return s;
       }(),
       {"implant.png", "Fix: A", "Fixation Screw"}},
      {"third fixation screw",
       [] {
         auto s = implantHeader();
         s.faltrumFixationScrew = true;
         s.fixationIndex = 3;
         return s;
       }(),
       {"implant.png", "Fix: C", "Fixation Screw"}},
      {"glued model",
       {.activeCommand = PRCommon, .kinds = {.model = true}, .modelGluedToWaxup = true},
       {"model.png", "", "Model (simultaneous movement)"}},
      {"user scan",
       {.kinds = {.userStl = true}, .userDataName = "Antagonist"},
       {"user-defined-stl-x1.png", "", "Antagonist"}},
      {"brick", {.kinds = {.brick = true}}, {"lego.png", "0", "Brick"}},
      {"faltrum pyramid",
       {.faltrum = true, .kinds = {.brick = true}, .locked = true},
       {":FQ_Pyramid_Locked", "0", "Reference"}},
      {"safety pin",
       {.kinds = {.reference = true}, .referenceNumber = 2},
       {"safety-pin.png", "2", "Safety Pin"}},
      {"reference surface",
       {.kinds = {.comparison = true}, .userDataNumber = 1},
       {"template.png", "1", "Volume Compare Reference Surface"}},
      {"compared surface",
       {.kinds = {.comparison = true}, .userDataNumber = 3},
       {"template.png", "3", "Volume Compare Surface"}},
      {"analysis",
       {.kinds = {.analysis = true}, .userDataLastNumber = 4},
       {"template.png", "4", "Analyse Volume"}},
      {"imprint",
       {.elementKind = 9, .elementIndex = 2, .elementName = "Label", .imprintText = "AB"},
       {"stent.png", "3", "Label\n'AB'"}},
      {"occlusion",
       {.activeCommand = Occlusion, .kinds = {.model = true}, .implantActive = true},
       {"occlusion.png", "", "Reference plane and spline", false}},
      {"left nerve",
       {.activeCommand = NerveLeftDetection, .implantActive = true},
       {"left_nerve.png", "", "Left Nerve"}},
      {"digital wax-up without its tooth",
       {.kinds = {.digitalWaxup = true}},
       {"digital-waxup.png", "5", "Virtual Wax up"}},
  };
  for (const Case& c : cases) EXPECT_EQ(panelHeader(c.situation), c.expected) << c.name;
}

TEST(PanelHeader, OutsideImplantPlanningTheStepsDrawNoAnatomy) {
  // Has the command and the kind of the occlusion row above, but with planning off the icon falls
  // back to that of the kind.
  PanelHeaderSituation s{.activeCommand = Occlusion, .planning = false, .kinds = {.model = true}};
  EXPECT_EQ(panelHeader(s).icon, "model.png");
}

}  // namespace
