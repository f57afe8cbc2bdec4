/*
 * Builds small documents in memory and checks the steps that bring older cases up to date:
 * splitting a case into versions, dropping duplicate implants, placing catalogue shapes and
 * mending parts that name another version's implant. New objects land in the document's current
 * version, so the order of planting, adding versions and switching between them decides what each
 * test sets up. Most tests call the step directly, while the branched case is saved and loaded
 * again, because loading has to mend it. The last tests cover version locks, texture files and the
 * new case form.
 */
#include "storage/migration.h"

#include <vtkImageData.h>

#include <QImage>
#include <QScopedValueRollback>
#include <map>

#include "casefile/texts/archive_text.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "storage/case_environment.h"
#include "storage/case_identity.h"
#include "storage/case_reading.h"
#include "storage/case_writing.h"
#include "storage/new_case.h"
#include "storage/versions.h"
#include "tests/casefile/samples.h"
#include "tests/catalogue/scratch_catalogue.h"

namespace {

using namespace test;

// The model keeps the implant alive; the returned pointer is for looking at it and must not
// outlive the model. Quadrant and position make up the tooth number, so 1 and 6 give 16.
oxaImplant* plant(oxaDocument& model, int quadrant, int position) {
  const auto implant = std::make_shared<oxaImplant>(quadrant, position);
  getOxaUserData(&implant->mesh);
  model.addObject(implant);
  return implant.get();
}

TEST(Migration, ACaseFromBeforeVersionsGetsItsFirst) {
  oxaDocument model;
  const auto settings = std::make_shared<oxaPolyData>();
  setAttribute(settings.get(), "4711", "caseID");
  setAttribute(settings.get(), "1234", "Window");
  model.addObject(std::make_shared<oxaPolyData>(), false, "1.2");
  model.addObject(std::make_shared<oxaPolyData>(), false, "Model");
  model.addObject(settings, false, "oxaInternalVars");

  ASSERT_TRUE(needsMigrationToVersions(model));
  ASSERT_TRUE(migrateToVersions(model));
  // The numbers are places in the order of adding: the object named 1.2 goes to layer 0, the one
  // named Model to version 1, which is then the current one.
  EXPECT_EQ(model.getLayerObjects(0), std::vector{0});
  EXPECT_EQ(model.getCurrentLayerObjects(), std::vector{1});
  // The settings are divided too: the case's id moves to layer 0 and is gone from version 1, while
  // the window setting stays with the version.
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "caseID"), "4711");
  EXPECT_EQ(attributeText(model.getVersionLayer(1), "caseID"), "");
  EXPECT_EQ(attributeText(model.getVersionLayer(1), "Window"), "1234");
  EXPECT_FALSE(needsMigrationToVersions(model));
}

using ImplantMigration = ScratchCatalogue;

TEST_F(ImplantMigration, OfTwoAtOneToothOfAVersionTheFirstStays) {
  oxaDocument model;
  model.setCaseAttribute("1", "Window");
  oxaImplant* first = plant(model, 3, 6);
  plant(model, 3, 6);
  // What is planted from here on belongs to the second version, so the same tooth is no duplicate
  // there.
  model.addVersionLayer(1, "Second", "me");
  oxaImplant* later = plant(model, 3, 6);
  migrateAfterOpen(model, {prompts});
  EXPECT_EQ(model.objectsOf<oxaImplant>(Scope::AllVersions), (std::vector{first, later}));
}

TEST_F(ImplantMigration, AStandInShapeKeepsItsTopWhereItWasAndMovesOnce) {
  addImplant("Nobel Biocare", "Active", "NB-1", 4, 10);
  open();
  oxaDocument model;
  model.setCaseAttribute("true", "active");
  oxaImplant* implant = plant(model, 3, 6);
  implant->setCompany("Nobel Biocare");
  implant->setOrderCode("NB-1");
  implant->mesh.setPolyData(tetrahedron(1.5));
  // Turns the z axis onto the x axis about the origin, so a height of 1.5 along the mesh's own z
  // ends up as x = 1.5. That is the value checked in the first row's last column, the shift along
  // x.
  setObjectUserDataXform(&implant->mesh, ON_Xform::Rotation({0, 0, 1}, {1, 0, 0}, {0, 0, 0}));

  // The second round must change nothing: the position stays at 1.5, and the count of prompts
  // stays at one instead of growing to two.
  for (int opening = 0; opening < 2; ++opening) {
    migrateAfterOpen(model, {prompts, &catalogue});
    EXPECT_NEAR(implant->getPlacement()[0][3], 1.5, 1e-9);
    EXPECT_EQ(prompts.shown.size(), 1u);
  }
}

// A case that an earlier build branched: version 1 was copied from version 2's objects, and its
// copied scan body and abutment still name version 2's implant at 16; entering version 1 then built
// a second scan body on its own implant, which a save wrote.
class BranchedCases : public ScratchCatalogue {
 protected:
  oxaPolyData* part(oxaDocument& model, const oxaImplant& implant, const char* kind) {
    const auto surface = std::make_shared<oxaPolyData>();
    surface->setPolyData(tetrahedron(1));
    setAttribute(surface.get(), kind, "AbutmentKind");
    setAttribute(surface.get(), toQString(implant.ModelObjectId()), "AbutmentOfImplant");
    model.addObject(surface, false, QString(kind) + " 16");
    return surface.get();
  }

  /// The parts of `kind` in the version, and the teeth of the implants each names there.
  static std::vector<int> partsNaming(oxaDocument& model, int version, const char* kind) {
    // Puts the current version back on return, so callers can ask about any version without losing
    // their own.
    const QScopedValueRollback visit(model.currentVersion, version);
    std::map<QString, int> teeth;
    for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion))
      teeth[toQString(implant->ModelObjectId())] = implant->getFdiNumber();
    std::vector<int> named;
    for (const oxaPolyData* surface : model.getPolyDataList(Scope::CurrentVersion)) {
      if (attributeText(surface, "AbutmentKind") != kind) continue;
      const auto found = teeth.find(attributeText(surface, "AbutmentOfImplant"));
      // The map holds this version's implants alone, so a part that names an implant of another
      // version shows up as 0.
      named.push_back(found == teeth.end() ? 0 : found->second);
    }
    return named;
  }
};

TEST_F(BranchedCases, ACopiedPartNamesItsOwnVersionsImplantAndASecondBodyGoes) {
  open();
  const ScratchFolder folder;
  const QString path = qPath(folder / "case-geo.oxa");
  {
    oxaDocument model;
    model.setCaseAttribute("1", "Window");
    const oxaImplant* older = plant(model, 1, 6);
    model.addVersionLayer(1, "Second", "me");
    const oxaImplant* newer = plant(model, 1, 6);
    part(model, *newer, "ScanBody");
    part(model, *newer, "Abutment");
    // Switching back without adding a version puts the next parts into version 1 although they
    // name version 2's implant. The third part is the second scan body, on version 1's own
    // implant.
    model.currentVersion = 1;
    part(model, *newer, "ScanBody");
    part(model, *newer, "Abutment");
    part(model, *older, "ScanBody");
    model.currentVersion = 2;
    ASSERT_TRUE(writeCaseFiles(model, path, prompts));
  }
  oxaDocument read;
  QString error;
  ASSERT_TRUE(loadGeometryFile(read, path, {prompts, &catalogue}, error)) << error.toStdString();
  for (const int version : {1, 2}) {
    SCOPED_TRACE(version);
    // One entry of 16 rules out both faults: a part still naming the other version's implant would
    // give 0, and a second scan body left in place would give 16 twice.
    EXPECT_EQ(partsNaming(read, version, "ScanBody"), std::vector{16});
    EXPECT_EQ(partsNaming(read, version, "Abutment"), std::vector{16});
  }
}

TEST(Versions, ALockFixesTheImplantsOfThatVersionAlone) {
  oxaDocument model;
  model.setCaseAttribute("2001-01-01 00:00:00", "x1exportdate");
  oxaImplant* old = plant(model, 3, 6);
  model.addVersionLayer(1, "Second", "me");
  model.setCaseAttribute("2002-01-01 00:00:00", "x1exportdate");
  oxaImplant* current = plant(model, 3, 6);

  setVersionLocked(model, 1, true);
  EXPECT_EQ(attributeText(&old->mesh, "LockPosition"), "1");
  EXPECT_EQ(attributeText(&current->mesh, "LockPosition"), "");
  EXPECT_FALSE(areAllVersionsLocked(model));
  // A deleted version no longer counts, so the locked version 1 is enough for the answer to
  // change.
  toggleVersionDeleted(model, 2);
  EXPECT_TRUE(areAllVersionsLocked(model));
  EXPECT_TRUE(isLatestX1Export(model, 0) && !isLatestX1Export(model, 1));
}

TEST(Textures, APictureIsFoundBesideTheCaseAndNotTakenIntoIt) {
  const ScratchFolder folder;
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (const char* name : {"gums.png", "gums.jpg", "gums.bmp"}) {
    ASSERT_TRUE(picture.save(qPath(folder / name)));
    // A new document for each format, so a picture found in an earlier round cannot satisfy the
    // check.
    oxaDocument model;
    oxaPolyData* scan = addMesh(model, "CommonLJ");
    setAttribute(scan, name, "texImageFileName");
    // The mesh stores a bare file name, so the folder has to be handed in for the picture to be
    // found.
    resolveTextureFiles(model, qPath(folder.path()));
    EXPECT_TRUE(model.getImageData(scan->getTextureReference()).Get()) << name;
    EXPECT_TRUE(model.getSideFileNames().isEmpty());
  }
}

TEST(NewCase, OnlyAnIdWithoutNameAndWordsIsHarmless) {
  // The two letters of AB do not count as a word, while john does even with no name given. DOE is
  // caught although it differs from the name in case.
  EXPECT_FALSE(isPatientIdRevealing("123-AB-456", "Doe"));
  EXPECT_TRUE(isPatientIdRevealing("1-DOE-2", "Doe"));
  EXPECT_TRUE(isPatientIdRevealing("1john2", ""));
}

// The description is read back by the place of its words: family name, given name, jaw.
TEST(NewCase, AMissingGivenNameKeepsItsPlaceInThePatientsDescription) {
  oxaDocument model;
  NewCaseForm form{.jaw = 1, .patientName = "Doe"};
  applyToCase(form, model);
  // Both spaces matter: split at each one, the text gives Doe, an empty word and LJ. With a single
  // space the jaw would be read as the given name.
  EXPECT_EQ(model.getOwnersDescription(), "Doe  LJ");
  // The field called firstName holds the first word of the description, which is the family name.
  EXPECT_EQ(getCaseInfo(model).firstName, "Doe");
  EXPECT_EQ(getCaseInfo(model).secondName, "");
}

}  // namespace
