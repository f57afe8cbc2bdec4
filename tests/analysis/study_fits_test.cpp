/*
 * Checks the pin radii given per kit, then runs the study commands on a case at its implant step:
 * fitting a sleeve pin, inserting the study's implants and importing a scanned tooth. A test sets
 * up objects through the document, queues the user's answers in `prompts`, calls the command and
 * then reads the model and the messages shown.
 */
#include <gmock/gmock.h>

#include <vtkPolyData.h>
#include <QTemporaryDir>

#include "analysis/pin_check.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "planning/analysis/studies.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "tests/analysis/study_case.h"

namespace {

using testing::HasSubstr;

TEST(StudyFits, SleevePinRadiusFollowsTheKit) {
  // Kit 4 expects 2.5, the very value passed as second argument, while the other kits expect radii
  // that differ from it.
  for (const auto& [kit, radius] :
       {std::pair{1, 2.65}, {21, 2.65}, {6, 2.25}, {44, 1.05}, {52, 1.15}, {4, 2.5}})
    EXPECT_EQ(sleevePinRadius(kit, 2.5), radius) << kit;
}

class StudyFitsCommands : public StudyCase {
 protected:
  // A reference into `doc`, which the base class has already built when this member is bound.
  StudyFits& fits = doc.studies().fits;
};

TEST_F(StudyFitsCommands, SleevePinStandsOnTheImplantWithItsGreyLevel) {
  oxaImplant* implant = insertSample(3, 6);
  ASSERT_TRUE(implant);
  const ON_Xform placement = ON_Xform::Translation({3, 4, 5});
  // A shift away from the identity, so that the pin's transform below can match only if it was
  // taken from the implant.
  doc.objects().setObjectTransform(&implant->mesh, placement, ViewType::Unassigned, false);
  doc.selection().activateModelObject(&implant->mesh, false, false);
  // Without a CT no fit starts, but the pin is there.
  EXPECT_FALSE(fits.fitSleevePin(true, true));
  const oxaPolyData* pin = session.model().findObjectByName("Sleeve Pin at Position 36");
  ASSERT_TRUE(pin);
  EXPECT_EQ(getObjectUserDataXform(pin), placement);
  // Starts at a value other than the expected one, so a level that was never written cannot pass.
  double level = 0;
  EXPECT_TRUE(getDoubleAttribute(pin, level, "dBestfitLevel"));
  EXPECT_EQ(level, 6000);
}

TEST_F(StudyFitsCommands, WithoutAnActiveImplantNothingIsFitted) {
  EXPECT_FALSE(fits.fitSleevePin(false, false));
  EXPECT_EQ(prompts.shown.back().title, "no latest implant");
}

TEST_F(StudyFitsCommands, ACatalogueMissStopsTheStudyImplantsAndKeepsTheUsersOwn) {
  addImplant("Astra Tech", "OsseoSpeed S", "AST-40-80", 4.0, 8.0);
  open();
  // Stands at 46, the place the second row is meant for. The pointer is kept to show later that
  // the very same object is still there.
  oxaImplant* own = insertSample(4, 6);
  ASSERT_TRUE(own);
  fits.insertStudyImplants();
  const oxaImplant* astra = doc.objects().findImplantAtToothPosition(4, 7);
  ASSERT_TRUE(astra);
  EXPECT_EQ(astra->getCompany(), "Astra Tech");
  // The second row's maker is not in the catalogue: the implant the user placed there stays, and
  // no row after it is inserted.
  EXPECT_EQ(doc.objects().findImplantAtToothPosition(4, 6), own);
  EXPECT_EQ(own->getCompany(), std::string(kSample));
  EXPECT_FALSE(doc.objects().findImplantAtToothPosition(4, 5));
  EXPECT_THAT(prompts.text(), HasSubstr("The catalogue has no Straumann Standard Plus RN"));
}

TEST_F(StudyFitsCommands, AScannedToothIsNamedByItsNumber) {
  QTemporaryDir folder;
  const QString file = folder.filePath("tooth.stl");
  ASSERT_TRUE(makeBoxMesh({8, 9, 10})->writeBinaryStl(file.toStdString()));
  prompts.texts = {"36"};
  prompts.files.push_back({file});
  fits.insertScannedTooth();
  EXPECT_TRUE(session.model().findObjectByName("Scanned Tooth 36"));
  // The number question goes unanswered this time. The mesh is inserted all the same, under a
  // general name whose trailing blank belongs to the expected text.
  prompts.texts = {std::nullopt};
  prompts.files.push_back({file});
  fits.insertScannedTooth();
  EXPECT_TRUE(session.model().findObjectByName("General Mesh "));
}

}  // namespace
