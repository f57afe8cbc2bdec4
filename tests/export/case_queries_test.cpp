/*
 * Puts case queries, each as one argument, to answerCaseQuery and compares the answers with the
 * expected texts. The fixture builds a model in memory, save() writes it as a volume and a
 * geometry file into a scratch folder, and the query reads it back from there, so a change to the
 * model reaches such a query only through another save(). Some checks skip the files and pass the
 * model or its objects straight to the functions that describe them. output() is for queries that
 * must succeed, ask() for those whose error matters.
 */
#include "export/queries/case_queries.h"

#include <QDir>
#include <numbers>

#include "casefile/texts/archive_text.h"
#include "casefile/texts/protected_text.h"
#include "export/queries/case_information.h"
#include "export/queries/placement_text.h"
#include "implants/implant.h"
#include "implants/part_names.h"
#include "storage/case_reading.h"
#include "storage/case_writing.h"
#include "storage/volume_file.h"
#include "support/dental/surgical_kits.h"
#include "support/files/case_folders.h"
#include "tests/casefile/samples.h"
#include "tests/support/python.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/small_volume_file.h"
#include "volume/volume_data.h"

namespace {

using namespace test;
using testing::EndsWith;
using testing::HasSubstr;

// Python's zlib.crc32 over the identity's twelve doubles.
const std::string kAtOrigin = "crc:2093707429 (x,y,z)0, 0, 0 (Roll,Pitch,Yaw)0, -0, 0";

/// Case 4711 has an empty first version, and a scan and an implant at 36 in its second.
class CaseQueries : public testing::Test {
 protected:
  // Objects go into the active version, so the order counts: the scan and the implant come after
  // the second layer and belong to it, and version 1 answers with numImplants 0.
  CaseQueries() {
    model.setCaseAttribute("4711", "caseID", true);
    model.addVersionLayer(-1, "First", "Dr. Ö");
    model.addVersionLayer(1, "Second", "Dr. Ö");
    setAttribute(model.getVersionLayer(1), "2001-02-03 04:05:06 7", "lastSaveDate");
    scan = addMesh(model, "CommonLJ", tetrahedron());
    implant = addImplant(3, 6);
  }

  oxaImplant* addImplant(int quadrant, int position) {
    const auto added = std::make_shared<oxaImplant>(quadrant, position);
    added->setCompany("Maker");
    added->setSeries("Série");
    added->setLengthText("10.0");
    added->setDiameterText("4.1");
    added->setOrderCode("A-1");
    added->setLengthSleeve(5);
    added->setDistSleeve(2.25, true);
    getOxaUserData(&added->mesh);
    model.addObject(added);
    return added.get();
  }
  // As a save writes it: the volume file before the geometry file.
  QString save(const char* name) {
    const QString path = qPath(folder / name);
    QDir().mkpath(path);
    EXPECT_TRUE(writeSmallVolumeFile(path + "/a-vol.oxa"));
    EXPECT_TRUE(writeCaseFiles(model, path + "/a-geo.oxa", prompts));
    return path;
  }
  // value() throws when there is no answer at all, so an argument that is not taken for a query
  // fails the test here.
  QueryAnswer ask(const QString& argument) { return answerCaseQuery(argument, {prompts}).value(); }
  std::string output(const QString& argument) {
    const QueryAnswer answer = ask(argument);
    EXPECT_EQ(answer.error, "");
    return answer.output;
  }

  CapturedDiagnostics diagnostics;
  ScratchFolder folder;
  ScriptedPrompts prompts;
  oxaDocument model;
  oxaPolyData* scan;
  oxaImplant* implant;
};

TEST_F(CaseQueries, InformationTellsEveryVersionAsItWasSaved) {
  // A second mesh of the same name and without polygons: its key becomes CommonLJ 2 and its text
  // has no #num Poly.
  addMesh(model, "CommonLJ");
  const QString path = save("a");
  const std::string saved = model.caseAttributeText("lastSaveDate").toStdString();
  EXPECT_EQ(output("-CASEinformation=" + path + "/a-geo.oxa"),
            R"({"Command":"getCaseInformation","caseID":"4711","numVersions":"2",)"
            R"("activeVersion":"2","versions":[{"version":"1","versionDescription":"First",)"
            R"("versionCreator":"Dr. Ö","versionLastSaveDate":"2001-02-03 04:05:06 7",)"
            R"("numImplants":"0","implants":[]},{"version":"2","versionDescription":"Second",)"
            R"("versionCreator":"Dr. Ö","versionLastSaveDate":")" +
                saved + R"(","CommonLJ":"#num Poly:4, position: )" + kAtOrigin +
                R"(","CommonLJ 2":"position: )" + kAtOrigin +
                R"(","numImplants":"1","implants":[{"toothPos":"36","implantDescription":)"
                R"("Maker, Série L=10.0, d= 4.1, LS=5, DS=2.25, , Kit=NoKit, OCAbutment:, )"
                R"(OCAbutmentAddOn:","implantPosition":")" +
                kAtOrigin +
                R"("}]}],"parameters":{}})"
                "\n");

  // The right factor acts first: the turn leaves the origin where it is and the shift then moves
  // it to 1, 2.5, -3. The other way round it would end at -2.5, 1, -3.
  setObjectUserDataXform(scan, ON_Xform::Translation({1, 2.5, -3}) *
                                   ON_Xform::Rotation(std::numbers::pi / 2, {0, 0, 1}, {0, 0, 0}));
  EXPECT_THAT(placementText(scan), EndsWith(" (x,y,z)1, 2.5, -3 (Roll,Pitch,Yaw)0, -0, 90"));
}

// The CAD data and the template hold the length that an implant's kit requires: the answers that
// describe or compare the planning read that one, not a length that was stored before.
using KitSleeveLength = CaseQueries;

TEST_F(KitSleeveLength, TheInformationAndTheComparisonReadTheLengthThatTheCadDataHolds) {
  setIntAttribute(implant, oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
  // 6 is stored but the answer says LS=5, the length for this kit; folder b then stores 5, and the
  // two compare as equal.
  implant->setLengthSleeve(6);
  const QString stored = save("a");
  EXPECT_THAT(output("-caseInformation=" + stored + "/a-geo.oxa"), HasSubstr(", LS=5, DS="));
  implant->setLengthSleeve(5);
  const QString settled = save("b");
  EXPECT_EQ(output("-caseComparePair=" + stored + ',' + settled),
            "{\"Command\":\"getCaseCompare\"}\n");
}

using ExportNames = CaseQueries;

// Strict JSON readers refuse a key that comes twice in an object, and others keep only the last.
TEST_F(ExportNames, EachSurfaceHasAKeyOfItsOwnAndTheScanBodiesTheirTooth) {
  const oxaImplant* implants[] = {implant, addImplant(3, 4), addImplant(3, 5)};
  for (const oxaImplant* each : implants) {
    oxaPolyData* body = addMesh(model, "ScanBody", tetrahedron());
    // The attribute holds the implant's object id and so ties the body to its tooth; the waxups
    // have none and are numbered instead.
    setAttribute(body, toQString(each->ModelObjectId()), kImplantOfPartKey);
  }
  addMesh(model, "Waxup", tetrahedron());
  addMesh(model, "Waxup", tetrahedron());
  writeBytes(folder / "information.json", getCaseInformation(model, nullptr));
  // json.load alone would keep the last of two equal keys without a word. The hook gets every pair
  // of each object, so it can see a repeat, and sys.exit then ends the script before it prints the
  // keys.
  const std::string keys = runPython(folder.path(), R"(
import json, sys
def members(pairs):
    names = [name for name, _ in pairs]
    if len(set(names)) != len(names): sys.exit("a key repeats: " + ", ".join(names))
    return dict(pairs)
version = json.load(open("information.json"), object_pairs_hook=members)["versions"][-1]
print(" ".join(sorted(name for name in version if name.startswith(("ScanBody", "Waxup")))))
)");
  EXPECT_EQ(keys, "ScanBody 34 ScanBody 35 ScanBody 36 Waxup Waxup 2\n");
}

TEST_F(CaseQueries, ImplantsAreThoseOfTheActiveVersionInToothOrder) {
  // Added after the implant at 36, yet listed before it.
  addImplant(1, 1)->setOrderCodeAbutment("AB-2");
  EXPECT_EQ(output("-listImplants=" + save("a")), "11 Maker, Série;36 Maker, Série;");

  // With this scheme the same two teeth, 11 and 36, come out as 8 and 19.
  model.setCaseAttribute("2", "DentalNotationScheme");
  EXPECT_EQ(getPlanningSummary(model),
            R"({"caseID":"4711","stentFromVersion":"#2","numImplants":"2",)"
            R"("dentalNotation":"American","implants":[{"Position":"8","OrderCode":"A-1",)"
            R"("Name":"Série","Length":"10.0","Diam":"4.1","Abutment":"AB-2"},{"Position":"19",)"
            R"("OrderCode":"A-1","Name":"Série","Length":"10.0","Diam":"4.1"}]})");
}

// The window's opening leaves a second implant at a tooth out, telling the user; the file that a
// batch writes back for nobody to see keeps it.
TEST_F(CaseQueries, TheOlderLayoutKeepsASecondImplantAtATooth) {
  addImplant(3, 6)->setSeries("Other");
  const QString path = save("a");
  EXPECT_EQ(output("-writeAsVolCF=" + path), path.toStdString() + "/a-geo.oxa");
  oxaDocument written;
  QString error;
  ASSERT_TRUE(
      restoreGeometry(written, path + "/a-geo.oxa", OnDamage::ChangeNothing, prompts, error))
      << error.toStdString();
  // The first version has no implant, so both of these stand at 36 in the second.
  EXPECT_EQ(written.objectsOf<oxaImplant>(Scope::AllVersions).size(), 2u);
}

TEST_F(CaseQueries, ACaseEqualsItsCopyAndDiffersAfterAMove) {
  const QString both = save("a") + ',' + save("b");
  EXPECT_EQ(output("-caseComparePair=" + both), "{\"Command\":\"getCaseCompare\"}\n");

  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({0, 0, 0.01}));
  // Meshes are matched by name, so one renaming is reported twice: the old name missing in B, the
  // new one in A.
  setObjectUserDataName(scan, "CommonLJ-2");
  addImplant(4, 5);
  // Added last, so that the implant at 45 still falls into version 2, which A has as well.
  model.addVersionLayer(2, "Third", "Dr. Ö");
  // Only b is written again; a keeps the state from before the changes.
  save("b");
  EXPECT_EQ(output("-caseCompare=" + both),
            R"({"Command":"getCaseCompare","#numVersions are different! ":)"
            R"("A:#versions: 2, B#versions: 3\n","activeVersions":"A:active: 2 B:active: 3",)"
            R"("version Differences":[{"version":"1 compare results"},)"
            R"({"version":"2 compare results",)"
            R"("numImplants differ":"A:#implants:1 B:#implants:2\n","implant differences":[)"
            R"({"Difference:":"implant at 36 are different in A/B!"},)"
            R"({"Difference:":"implant at 45 missing in A!"},)"
            R"({"Difference:":"polydata CommonLJ missing in B!"},)"
            R"({"Difference:":"polydata CommonLJ-2 missing in A!"}]},)"
            R"({"version not present":"3 not present in A "}]})"
            "\n");
  EXPECT_THAT(
      output("-caseComparePair=" + both),
      HasSubstr(R"("diff":[{"a_numver":"#Versions 2","b_numver":"#Versions 3"},)"
                R"({"version_id":"2","difflist":[)"
                R"({"a_numipl":"#Implants 1","b_numipl":"#Implants 2"},)"
                R"({"a_diff":"Implant at 36 different","b_diff":"Implant at 36 different"},)"
                R"({"a_diff":"Implant at 45 not present","b_diff":"Implant at 45 present"})"));
}

TEST_F(CaseQueries, AnUnknownCaseFailsAndIsNotTheOneInTheWorkingFolder) {
  const QString before = QDir::currentPath();
  // A valid case is now the current folder: a query that resolved an empty path or a dot against
  // it would answer instead of failing.
  QDir::setCurrent(save("a"));
  for (const char* argument :
       {"-caseInformation=nowhere", "-caseInformation=", "-caseCompare=x,y", "-caseComparePair=.",
        "-listImplants=", "-getPotilaanNimi=nowhere", "-writeAsVolCF=nowhere"}) {
    const QueryAnswer answer = ask(argument);
    EXPECT_NE(answer.error, "") << argument;
    // Not even an empty answer: a caller could take it for the case's.
    EXPECT_EQ(answer.output, "") << argument;
  }
  // The current folder belongs to the whole process, so later tests would otherwise inherit it.
  QDir::setCurrent(before);
  // It shares the -case beginning with real queries, so that beginning alone does not make one.
  EXPECT_FALSE(isCaseQuery("-caseImage=x"));
}

TEST_F(CaseQueries, ThePatientIsFoundByTheCasesNumber) {
  const auto volume = std::make_shared<oxaVolumeData>();
  volume->createLinearTestVolume({8, 8, 8}, 0, {0, 0, 0});
  setDicomPatientName(volume.get(), "Müller^\"Jo\"");
  model.addObject(volume);
  model.setAliasName("ID: JMÜ");
  // The first query below gets only 4711, the last part of this path, and has to find the folder
  // by it.
  const QString stored = getCasesFolder() + "/1001/4711";
  QDir().mkpath(stored);
  CWriteDicomData writer(model, stored + "/a-vol.oxa", 0);
  // The writer works on its own thread; without the wait the queries could meet a half-written
  // file.
  writer.start();
  writer.wait();

  EXPECT_EQ(output("-getPotilaanNimi=4711"), R"({"PotilaanNimi":"Müller^\"Jo\""})");
  EXPECT_EQ(output("-getPersonalIdentification=" + stored), "ID: JMÜ");
}

TEST_F(CaseQueries, TheOlderLayoutNeedsNoSideFilesAndIsNotWrittenWithoutThem) {
  const QString whole = save("a"), lacking = save("b");
  const auto removeSideFile = [&](const QString& path) {
    // remove() is true only if the file existed, which shows that save() had written it; one side
    // file less is enough for the conversion to fail.
    EXPECT_TRUE(QDir(path).remove(model.getSideFileNames().front()));
  };
  removeSideFile(lacking);
  EXPECT_NE(ask("-writeAsVolCF=" + lacking).error, "");

  // The conversion has to come before the removal: afterwards the scan's four polygons are read
  // without the side file.
  EXPECT_EQ(output("-writeAsVolCF=" + whole), whole.toStdString() + "/a-geo.oxa");
  removeSideFile(whole);
  EXPECT_THAT(output("-caseInformation=" + whole), HasSubstr("#num Poly:4"));
}

}  // namespace
