#include "planning/implants/implant_copy.h"

#include <gmock/gmock.h>

#include "casefile/document.h"
#include "casefile/user_data.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/fake_step_bar.h"

namespace {

using enum oxaGuiCommand;

class ImplantCopy : public ScratchCatalogue {
 protected:
  ImplantCopy() {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    doc.surroundings().stepBar = &stepBar;
    session.setMode(kEditingMode, false, false);
    session.setCurrentJaw(kLowerJaw);
    doc.workflow().setGuiCommand(Implants);
  }

  // An implant as another version holds it: not among the current version's objects.
  static std::unique_ptr<oxaImplant> sourceOf(const char* company, const char* orderCode) {
    auto source = std::make_unique<oxaImplant>(3, 6);
    source->setCompany(company);
    source->setSeries("Straight");
    source->setDiameterText("4.0");
    source->setLengthText("10.0");
    source->setOrderCode(orderCode);
    return source;
  }

  std::size_t implantsInCase() const {
    return session.model().objectsOf<oxaImplant>(Scope::AllVersions).size();
  }

  ScopedImplantEnvironment environment;
  FakeStepBar stepBar;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
};

TEST_F(ImplantCopy, ACopyIsEnteredOnceWithTheSourcesPlacementAndKit) {
  const auto owned = sourceOf(kSample, "SMP-ST-40-100");
  oxaImplant& source = *owned;
  ASSERT_TRUE(doc.implants().insertImplantFromDescription(3, 6,
                                                          {.company = kSample,
                                                           .series = "Straight",
                                                           .diameter = "4.0",
                                                           .length = "10.0",
                                                           .orderCode = "SMP-ST-40-100"}));
  oxaImplant* planned = doc.implants().findImplantByPosition(3, 6);
  const int kit = planned->getSurgicalKitEnum();
  // The source stands elsewhere than an insertion would put it.
  const ON_Xform pose = ON_Xform::Translation({3, -2, 1}) * getObjectUserDataXform(&planned->mesh);
  setObjectUserDataXform(&source.mesh, pose);
  source.setSurgicalKit(kit);
  doc.implants().deleteImplantAtPosition(3, 6);
  ASSERT_EQ(implantsInCase(), 0u);

  ASSERT_TRUE(copyImplantFromOtherVersion(doc, source));
  EXPECT_EQ(implantsInCase(), 1u);
  oxaImplant* copy = doc.implants().findImplantByPosition(3, 6);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getOrderCode(), "SMP-ST-40-100");
  EXPECT_NEAR(copy->getLength(), 10, 1e-9);
  EXPECT_EQ(copy->getSurgicalKitEnum(), kit);
  EXPECT_EQ(getObjectUserDataXform(&copy->mesh), pose);
}

TEST_F(ImplantCopy, AnArticleThatTheCatalogueLacksLeavesNoEmptyImplant) {
  EXPECT_FALSE(copyImplantFromOtherVersion(doc, *sourceOf("Nobody", "NOT-IN-CATALOGUE")));
  EXPECT_EQ(implantsInCase(), 0u);
  EXPECT_FALSE(doc.implants().findImplantByPosition(3, 6));
}

TEST_F(ImplantCopy, APartnersImplantKeepsItsGuideNumber) {
  oxaImplant source(3, 5);
  source.setCompany("Faltrum");
  source.setSeries("Medium (3.7-4.3)");
  source.setDiameterText("3.2");
  source.setLengthText("10");
  source.setDistSleeve(2);
  ASSERT_EQ(source.getGuideNumber(), 2);

  ASSERT_TRUE(copyImplantFromOtherVersion(doc, source));
  const oxaImplant* copy = doc.implants().findImplantByPosition(3, 5);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getGuideNumber(), 2);
  EXPECT_EQ(copy->getDiameterText(), "3.2");
}

}  // namespace
