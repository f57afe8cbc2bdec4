/*
 * Round trips of oxaImplant, through a saved case file and through the bytes of each record
 * version, followed by lookups and parameter limits. The case tests fill `model`; reopen() writes
 * it to disk and reads it into `reopened`, so what is compared has passed through the file. The
 * byte tests need no document: recordOfVersion() lays a record out by hand and oxaImplant::Read()
 * takes it apart.
 */
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/shared_teeth.h"
#include "kernel/archive/archive_storage.h"
#include "tests/implants/implant_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The rotation acts first and the move after it; a placement that is dropped, or has its factors
// swapped, no longer equals this one.
const ON_Xform kPlacement = ON_Xform::Translation({1, 2, 3}) * ON_Xform::Rotation(0.3, {1, 0, 0});

class ImplantRecord : public ImplantTest {
 protected:
  // Hands the implant to the document and returns a reference to the same object. The reference is
  // taken before the move, which empties the unique_ptr, and lets tests compare addresses with
  // lookup results.
  oxaImplant& add(std::unique_ptr<oxaImplant> implant) {
    if (model.versionCount() == 0) model.setCaseAttribute("1", "caseID");
    oxaImplant& added = *implant;
    EXPECT_TRUE(model.addObject(std::move(implant)));
    return added;
  }

  /// Saves `model` and opens it as `reopened`.
  std::vector<oxaImplant*> reopen() {
    const QString file = scratch("case-geo.oxa");
    model.prepareVersionsForSave(1);
    EXPECT_TRUE(model.writeGeometryFile(file, prompts));
    EXPECT_TRUE(reopened.Read(file.toStdString()));
    EXPECT_TRUE(reopened.restoreVersionState());
    reopened.relinkDataLibrary();
    // The pointers belong to `reopened`, which the next call reads afresh, so a list must not be
    // used beyond that call.
    return getImplants(reopened, Scope::CurrentVersion);
  }

  oxaDocument model;
  oxaDocument reopened;
};

TEST_F(ImplantRecord, CaseKeepsThePlanningWithAndWithoutACatalogue) {
  oxaImplant& implant = add(planned("SMP-TP-45-115"));
  setObjectUserDataXform(&implant.mesh, kPlacement);
  implant.stepSleeveLength(1);
  implant.stepSleeveDistance(-1);
  implant.setAbutmentColorText("128,0,128");
  implant.setAbutmentAxisText("0 0 0 0 0.1 1");
  implant.setAbutmentHeightOffset(0.45);
  const auto points = implant.mesh.getMesh()->GetNumberOfPoints();

  // The round with the catalogue has to come first, because the pointer is not put back. A size of
  // one in the second round also shows that reading again replaces the earlier content.
  for (const bool hasCatalogue : {true, false}) {
    if (!hasCatalogue) environment.catalogue = nullptr;
    const auto implants = reopen();
    ASSERT_EQ(implants.size(), 1u);
    const oxaImplant& read = *implants[0];
    EXPECT_EQ(read.ModelObjectId(), implant.ModelObjectId());
    EXPECT_EQ(read.getFdiNumber(), 36);
    EXPECT_EQ(parametersOf(read), parametersOf(implant));
    // One step up from the default length 5 and one down from the default distance 6 give 6 and 5;
    // radius and thickness keep their defaults.
    EXPECT_EQ(read.getSleeveSizes(), (SleeveSizes{6, 5, 2.5, 0.5}));
    EXPECT_EQ(read.getPlacement(), kPlacement);
    EXPECT_EQ(read.getAbutmentColorText(), "128,0,128");
    EXPECT_EQ(read.getAbutmentAxisText(), "0 0 0 0 0.1 1");
    std::string direction;
    EXPECT_TRUE(getStringAttribute(&read, direction, "AbutmentADir"));
    EXPECT_EQ(direction, "0 0 0 0 0.1 1") << "the axis is kept under its second name too";
    EXPECT_EQ(read.getAbutmentHeightOffset(), 0.45);
    EXPECT_EQ(read.mesh.color(), ON_Color(90, 150, 230));
    EXPECT_EQ(read.mesh.getMesh()->GetNumberOfPoints(), points);
    EXPECT_EQ(read.mesh.getLibraryReference().key,
              QString(kSample) + ";Tapered;4.50;11.50;Blasted");
    // The definition text has the stepped length only while there is a catalogue, whereas the
    // sizes above survive in both rounds.
    EXPECT_EQ(read.getSleeveDefinitionText().find("\"L\":6") != std::string::npos, hasCatalogue);
    EXPECT_TRUE(reopened.getSideFileNames().isEmpty());
  }
  EXPECT_EQ(prompts.text(), "");
}

// Two implants share the withdrawn code and the third has another. Reading the case replaces the
// first two and reports both in a single prompt.
TEST_F(ImplantRecord, ReplacementsOfWithdrawnImplantsAreToldOnce) {
  add(planned("SMP-ST-40-100", 3, 6));
  add(planned("SMP-ST-40-100", 4, 6));
  add(planned("SMP-ST-50-080", 4, 7));
  // Withdrawn only after planning, so the document still holds the old code when it is saved.
  sql("UPDATE implant SET deleted = 1 WHERE order_code = 'SMP-ST-40-100'");
  open();

  const auto implants = reopen();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("Tooth 36, version 1: Sample (not for clinical use) "
                                        "Straight, 4 × 10 mm (SMP-ST-40-100) is now"));
  EXPECT_THAT(prompts.text(), HasSubstr(implants[0]->getOrderCode()));
  EXPECT_THAT(prompts.text(), HasSubstr("Tooth 46"));
  EXPECT_THAT(prompts.text(), Not(HasSubstr("Tooth 47")));
}

// Builds the bytes of an implant record field by field, in the order Read() expects for that
// version. Versions 7, 9 and 10 differ in the leading number alone, which separates the effect of
// the number from that of the layout.
std::string recordOfVersion(std::int32_t version, const ON_UUID& id) {
  ON_BinaryBuffer out;
  out.WriteInt(version);
  if (version >= 1) {
    out.WriteFields(2, 4, ON_String("Maker"), ON_String("Line"), ON_String("9"), ON_String("3.3"));
  }
  // Neither the colour nor the two doubles are compared later, but a reader that skips them is out
  // of step for everything that follows.
  if (version <= 6) out.WriteFields(ON_Color(1, 2, 3));
  if (version == 3 || version == 4) out.WriteFields(7.0, 8.0);
  if (version >= 4) out.WriteUuid(id);
  if (version >= 6) out.WriteFields(5, 1, 1.8, 2.5);
  if (version == 8) out.WriteString("Etched");
  out.WriteObject(oxaPolyData());
  return out.Bytes();
}

TEST_F(ImplantRecord, EveryOlderVersionReads) {
  const ON_UUID id = ON_CreateUuid();
  for (int version = 0; version <= 9; ++version) {
    SCOPED_TRACE(version);
    ON_BinaryBuffer in(recordOfVersion(version, id));
    oxaImplant implant;
    ASSERT_TRUE(implant.Read(in));
    EXPECT_TRUE(in.AtEnd());
    // What a version lacks keeps the value of a fresh implant, so version 0 reads as tooth -11.
    EXPECT_EQ(implant.getFdiNumber(), version >= 1 ? 24 : -11);
    EXPECT_EQ(implant.getLength(), version >= 1 ? 9 : 0);
    EXPECT_EQ(implant.getDiameter(), version >= 1 ? 3.3 : 0);
    EXPECT_EQ(implant.ModelObjectId() == id, version >= 4);
    EXPECT_EQ(implant.getCollarHeight(), version >= 6 ? 1.8 : 0);
    EXPECT_EQ(implant.getSurfaceType(), version == 8 ? "Etched" : "");

    // The attribute decides which number Write() puts first: 0 gives version 7 and 1 gives version
    // 9. That number is among the bytes compared below.
    if (version != 7 && version != 9) continue;
    setIntAttribute(&implant, version == 9, "NobelMigrationDone");
    ON_BinaryBuffer out;
    ASSERT_TRUE(implant.Write(out));
    // The version and two tooth numbers take 3 × 4 = 12 bytes. Each text takes its characters plus
    // 5, for a four-byte count and a closing zero, so "Maker" takes 10. The id takes 16, and two
    // ints with two doubles take 24, which makes 85 in all.
    constexpr int kBeforeTheMesh = 12 + 10 + 9 + 6 + 8 + 16 + 24;
    EXPECT_EQ(out.Bytes().substr(0, kBeforeTheMesh), in.Bytes().substr(0, kBeforeTheMesh));
  }
}

TEST_F(ImplantRecord, NewerAndCutOffRecordsAreRefused) {
  // Laid out like version 9, so the number 10 is what leads to the refusal.
  ON_BinaryBuffer newer(recordOfVersion(10, {}));
  newer.SetContext<UserPrompts>(&prompts);
  EXPECT_FALSE(oxaImplant().Read(newer));
  EXPECT_THAT(prompts.text(), HasSubstr("Implant data is from a newer software release."));

  const std::string whole = recordOfVersion(7, {});
  // Tries each proper prefix, from no bytes at all to one byte short, so the end also falls inside
  // numbers, texts and the mesh.
  for (size_t size = 0; size < whole.size(); ++size) {
    ON_BinaryBuffer cut(whole.substr(0, size));
    EXPECT_FALSE(oxaImplant().Read(cut)) << size;
  }
}

// The copy shares the mesh data with the original, by the same pointer, but has new ids, and a
// later change of length stays with the copy.
TEST_F(ImplantRecord, DuplicateHasThePlanningAndALifeOfItsOwn) {
  const auto implant = planned("SMP-ST-40-100");
  setObjectUserDataXform(&implant->mesh, kPlacement);
  const auto copy = implant->Duplicate();

  EXPECT_EQ(parametersOf(*copy), parametersOf(*implant));
  EXPECT_EQ(copy->getPlacement(), kPlacement);
  EXPECT_EQ(copy->mesh.getMesh(), implant->mesh.getMesh());
  EXPECT_EQ(copy->mesh.color(), implant->mesh.color());
  EXPECT_NE(copy->ModelObjectId(), implant->ModelObjectId());
  EXPECT_NE(copy->mesh.ModelObjectId(), implant->mesh.ModelObjectId());

  EXPECT_TRUE(copy->stepImplantLength(1));
  EXPECT_EQ(copy->getLength(), 11.5);
  EXPECT_EQ(implant->getLength(), 10);
}

TEST_F(ImplantRecord, LookUpsGoByToothAndCountPinsBeforeScrews) {
  addImplant("Pif", "Fixation", "PIN", 2, 12);
  addImplant("Faltrum", "Fixation Screw", "SCREW", 2, 8);
  sql("UPDATE implant SET is_fixation_pin = 1 WHERE order_code IN ('PIN', 'SCREW')");
  open();
  oxaImplant& lower = add(planned("SMP-ST-40-100", 3, 6));
  add(planned("SMP-ST-40-080", 3, 6));
  oxaImplant& screw = add(createImplantByOrderCode("SCREW", 1, 1));
  oxaImplant& pin = add(createImplantByOrderCode("PIN", 4, 8));

  // The current version's list goes by tooth, 11, 36, 48, not by order of adding, and keeps the
  // first of the two implants at 36. The list over all versions has all four.
  EXPECT_THAT(getImplants(model, Scope::CurrentVersion), ElementsAre(&screw, &lower, &pin));
  EXPECT_EQ(getImplants(model, Scope::AllVersions).size(), 4u);
  EXPECT_EQ(findImplantByNumbers(model, 3, 6), &lower);
  EXPECT_EQ(findImplantByNumbers(model, 3, 5), nullptr);
  // The pin at 48 gets number 1 although the screw was added earlier and has the lower tooth
  // number; an implant without the flag gets 0.
  EXPECT_EQ(getFixationPinNumber(model, pin), 1);
  EXPECT_EQ(getFixationPinNumber(model, screw), 2);
  EXPECT_EQ(getFixationPinNumber(model, lower), 0);

  EXPECT_EQ(createImplantFromCatalogue("Pif", "Fixation", "12", "2", 1, 2)->getOrderCode(), "PIN");
  const auto missing = createImplantByOrderCode("no such code", 1, 2);
  EXPECT_EQ(missing->getOrderCode(), "unknown");
  EXPECT_EQ(missing->getLength(), 8);
}

TEST_F(ImplantRecord, EveryImplantThatSharesAToothIsNamedWithItsTooth) {
  oxaImplant& first = add(planned("SMP-ST-40-100", 3, 6));
  add(planned("SMP-TP-45-115", 1, 1));
  oxaImplant& second = add(planned("SMP-ST-40-080", 3, 6));
  // Another version's implant at the same tooth is no company for them.
  model.setCurrentVersion(model.addVersionLayer(1, {}, {})->m_layer_index);
  add(planned("SMP-ST-40-100", 3, 6));
  // Sharing is judged within the current version, so the first one has to be current again.
  model.setCurrentVersion(1);

  EXPECT_THAT(getImplantsSharingTeeth(model), ElementsAre(ElementsAre(&first, &second)));
  // One line a tooth, naming both in table order; another tooth's implant is left out of it.
  EXPECT_EQ(describeImplantsSharingTeeth(model, false).toStdString(),
            "Tooth 36: Sample (not for clinical use) Straight 4.00 × 10.00 mm; "
            "Sample (not for clinical use) Straight 4.00 × 8.00 mm");
  // With true, teeth are named in Universal numbering, where FDI 36 is 19.
  EXPECT_TRUE(describeImplantsSharingTeeth(model, true).startsWith("Tooth 19: "));
}

TEST_F(ImplantRecord, ParametersStartAsDefaultsAndKeepTheirLimits) {
  oxaImplant implant;
  EXPECT_EQ(implant.getFdiNumber(), -11);
  EXPECT_EQ(implant.getCompany(), "unknown");
  EXPECT_EQ(implant.getLengthText(), "0.0");
  const auto text = [&](const char* key) { return attributeText(&implant, key).toStdString(); };
  const std::pair<const char*, const char*> defaults[] = {
      {"LengthSleeve", "5"},    {"InnerRadiusSleeve", "2.5"},   {"ThicknessSleeve", "0.5"},
      {"DistSleeve", "6"},      {"ThickSafetyCylinder", "1.5"}, {"Length1Abutment", "1"},
      {"Length2Abutment", "3"}, {"AngleAbutment", "0"},         {"DiamAbutment", "3"}};
  for (const auto& [key, value] : defaults) EXPECT_EQ(text(key), value) << key;
  EXPECT_EQ(implant.getSurgicalKitEnum(), oxaSurgicalKit::NoKit);
  EXPECT_NE(oxaImplant().ModelObjectId(), implant.ModelObjectId());
  EXPECT_EQ(oxaImplant::Cast(&implant.mesh), nullptr);
  EXPECT_EQ(oxaImplant::Cast(static_cast<ON_Object*>(nullptr)), nullptr);
  EXPECT_EQ(oxaImplant::Cast(static_cast<ON_Object*>(&implant)), &implant);

  // setDoubleAttribute() goes past the implant's own setters, so the minimum of 0.3 has to be
  // applied on reading. Stepping down from 0.35 stops there too.
  setDoubleAttribute(&implant, 0.1, "ThickSafetyCylinder");
  EXPECT_EQ(implant.getThickSafetyCylinder(), 0.3);
  setDoubleAttribute(&implant, 0.35, "ThickSafetyCylinder");
  implant.stepThickSafetyCylinder(-1);
  EXPECT_EQ(text("ThickSafetyCylinder"), "0.3");
  EXPECT_FALSE(implant.setDiamAbutment(0.4));
  EXPECT_TRUE(implant.setDiamAbutment(0.5));
  implant.stepDiamAbutment(-1);
  EXPECT_EQ(implant.getDiamAbutment(), 0.5);

  // The outer radius is held at 2.5 + 0.5 = 3, so an inner radius of 2 leaves a thickness of 1. At
  // 2.95 only 0.05 would be left, and the thickness stops at 0.1 instead.
  EXPECT_TRUE(implant.setSleeveInnerRadius(2));
  EXPECT_EQ(implant.getThicknessSleeve(), 1);
  EXPECT_TRUE(implant.setSleeveInnerRadius(2.95));
  EXPECT_NEAR(implant.getThicknessSleeve(), 0.1, 1e-12);
  EXPECT_FALSE(implant.setSleeveInnerRadius(0.0005));
  EXPECT_FALSE(implant.setDistSleeve(-1));
  EXPECT_EQ(implant.getDistSleeve(), 6);
  EXPECT_TRUE(implant.setDistSleeve(-1, true));
  EXPECT_EQ(implant.getDistSleeve(), -1);

  setIntAttribute(&implant, 270, "SurgicalKitEnum");
  EXPECT_EQ(implant.getSurgicalKitEnum(), 270);
  // A negative number does not count as a kit, so the kit's name decides; an unknown name gives
  // NoKit.
  setIntAttribute(&implant, -3, "SurgicalKitEnum");
  setAttribute(&implant, "Sample guided kit (not for clinical use)", "SurgicalKit");
  EXPECT_EQ(implant.getSurgicalKitEnum(), 900);
  setAttribute(&implant, "No such kit", "SurgicalKit");
  EXPECT_EQ(implant.getSurgicalKitEnum(), oxaSurgicalKit::NoKit);

  setAttribute(&implant, "Straumann_abutment", "AbutmentType");
  EXPECT_EQ(implant.getAbutmentType(), 4);
  setAttribute(&implant, "Other", "AbutmentType");
  EXPECT_EQ(implant.getAbutmentType(), 0);
  implant.setAbutment("Series;A-1");
  EXPECT_EQ(std::pair(implant.getAbutmentType(), implant.getAbutment()),
            std::pair(5, std::string("Series;A-1")));
  implant.setAbutment("free");
  EXPECT_EQ(std::pair(implant.getAbutmentType(), implant.getAbutment()),
            std::pair(0, std::string()));
  implant.setOrderCodeAbutmentAddOn("A;B;C");
  EXPECT_EQ(implant.getOrderCodeAbutmentAddOn(), "A");

  setIntAttribute(&implant, oxaSurgicalKit::C_Tech_wide_sleeve, "SurgicalKitEnum");
  implant.setOrderCodeAbutment("QV-S2480");
  EXPECT_EQ(implant.getDistSleeve(), -1);
}

}  // namespace
