/*
 * Checks how implants of another version of a case come into the current one. The first tests hand
 * copyImplantFromOtherVersion a single loose implant and look at what is entered in the case or
 * refused. The later ones build version layers and run updateImplantPositionsFromOtherVersion,
 * whose menu and question are answered from the scripted lists in prompts. Those lists are filled
 * before the call, and what the user was shown is read from prompts afterwards.
 */
#include "planning/implants/implant_copy.h"

#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/implant_step.h"

namespace {

using enum oxaGuiCommand;

class ImplantCopy : public ImplantStep {
 protected:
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

  // Counts over all versions, so a copy entered twice or in the wrong version shows here, where a
  // search by position could still find just one.
  std::size_t implantsInCase() const {
    return session.model().objectsOf<oxaImplant>(Scope::AllVersions).size();
  }
};

TEST_F(ImplantCopy, ACopyIsEnteredOnceWithTheSourcesPlacementAndKit) {
  const auto owned = sourceOf(kSample, "SMP-ST-40-100");
  oxaImplant& source = *owned;
  // Inserted only to borrow the kit and the pose of a real insertion. Both are read before the
  // deletion below, which also frees 36, so that the count of 1 after the call is the copy's
  // alone.
  ASSERT_TRUE(doc.implants().insertImplantFromDescription(3, 6, kSampleImplant));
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
  // A precondition: the sleeve distance of 2 set above reads back as guide number 2, so the check
  // on the copy compares with a number that the source really had.
  ASSERT_EQ(source.getGuideNumber(), 2);

  ASSERT_TRUE(copyImplantFromOtherVersion(doc, source));
  const oxaImplant* copy = doc.implants().findImplantByPosition(3, 5);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getGuideNumber(), 2);
  EXPECT_EQ(copy->getDiameterText(), "3.2");
}

TEST_F(ImplantCopy, AnotherVersionsImplantsOrOnlyItsPinsReplaceTheCurrentOnes) {
  addImplant("Pif", "Fixation Pin", "PIF-FP-A", 1.5, 10);
  // addImplant is given no pin flag, so it is set directly in the table, before the case is
  // opened.
  sql("UPDATE implant SET is_fixation_pin = 1 WHERE order_code = 'PIF-FP-A'");
  open();
  oxaDocument& model = session.model();
  ImplantPlanner& planner = doc.implants();
  const auto insert = [&](int quadrant, int position, ImplantSelection article) {
    ASSERT_NE(planner.insertImplantFromDescription(quadrant, position, article), nullptr);
  };
  const ImplantSelection pin{.company = "Pif",
                             .series = "Fixation Pin",
                             .diameter = "1.5",
                             .length = "10",
                             .orderCode = "PIF-FP-A"};
  model.getCurrentVersionLayer();  // the case layer
  // This version gets three implants, at 36, 46 and 41, the last a pin. The version added after
  // them is the one that the copies go into.
  model.addVersionLayer(0, "planned", "356");
  const int planned = model.currentLayerIndex();
  insert(3, 6, kSampleImplant);
  insert(4, 6, kSampleImplant);
  insert(4, 1, pin);
  model.addVersionLayer(planned, "", "356");
  const int current = model.currentLayerIndex();
  const QString label = QString(" '#%1: planned'").arg(planned);

  // No copies all three implants, Yes the pin alone. The second pass starts with the three copies
  // of the first and a new 35, four in all, and must end with 1: the old ones are replaced, not
  // added to.
  for (const auto& [answer, copies] :
       {std::pair{QMessageBox::No, 3}, std::pair{QMessageBox::Yes, 1}}) {
    // No implant of the planned version stands at 35, so its absence afterwards shows that the
    // current implants were cleared, not just overwritten position by position.
    insert(3, 5, kSampleImplant);
    prompts.menus.clear();
    prompts.shown.clear();
    prompts.menuChoices = {label};
    prompts.answers = {answer};
    updateImplantPositionsFromOtherVersion(doc);

    ASSERT_EQ(prompts.menus.size(), 1u);
    EXPECT_TRUE(prompts.menus[0].entries.contains(label));
    EXPECT_EQ(model.currentLayerIndex(), current);
    EXPECT_EQ(planner.getImplants().size(), static_cast<std::size_t>(copies)) << answer;
    EXPECT_EQ(planner.findImplantByPosition(3, 5), nullptr);
    EXPECT_NE(planner.findImplantByPosition(4, 1), nullptr);
    EXPECT_EQ(prompts.shown.back().title, "copy result");
    EXPECT_EQ(prompts.shown.back().text,
              QString("copied %1 elements from the selected version %2").arg(copies).arg(label));
  }

  // A dismissed menu leaves the implants alone.
  const std::size_t before = planner.getImplants().size();
  prompts.menuChoices = {QString()};
  updateImplantPositionsFromOtherVersion(doc);
  EXPECT_EQ(planner.getImplants().size(), before);

  // A version without a comment is offered by its number, and can be chosen.
  model.addVersionLayer(current, "", "356");
  prompts.menus.clear();
  // The constant still holds the index read earlier, now that of the version before the newest. If
  // it were 3, the entry would read " '#3'", without a colon.
  prompts.menuChoices = {QString(" '#%1'").arg(current)};
  prompts.answers = {QMessageBox::No};
  updateImplantPositionsFromOtherVersion(doc);
  ASSERT_EQ(prompts.menus.size(), 1u);
  EXPECT_EQ(prompts.menus[0].entries, QStringList({label, QString(" '#%1'").arg(current)}));
  EXPECT_EQ(planner.getImplants().size(), before);
  // Two spaces stand before the quote: one from the message, one that the menu entry itself begins
  // with.
  EXPECT_EQ(
      prompts.shown.back().text,
      QString("copied %1 elements from the selected version  '#%2'").arg(before).arg(current));
}

// With a single version there is nothing to choose from, and the user is told so.
TEST_F(ImplantCopy, ACaseOfOneVersionSaysThatThereIsNoOther) {
  open();
  session.model().getCurrentVersionLayer();
  updateImplantPositionsFromOtherVersion(doc);
  EXPECT_TRUE(prompts.menus.empty());
  EXPECT_THAT(prompts.text(), testing::HasSubstr("no other version"));
}

}  // namespace
