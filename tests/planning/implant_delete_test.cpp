/*
 * Runs the ImplantDelete command on an upper jaw's case with two implants and checks which one
 * goes, what the user is asked and what stays chosen. The command takes a tooth number and,
 * optionally, an object's id; the answer to its question is scripted in prompts beforehand.
 */
#include "casefile/document.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "implants/implant.h"
#include "planning/case/case_objects.h"
#include "planning/commands/command_router.h"
#include "planning/selection/selection.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;

class ImplantDelete : public PlanningTest {
 protected:
  ImplantDelete() { session.setCurrentJaw(kUpperJaw); }

  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return *implant;
  }

  bool isInCase(const oxaImplant& implant) const {
    return session.model().findObjectByUuid(implant.ModelObjectId()) != nullptr;
  }
  const oxaPolyData* chosen() const { return doc.selection().getExplicitlyActiveObject(); }

  // Teeth 21 and 14: the number is ten times the quadrant plus the position. These initialisers
  // run before the constructor's body sets the jaw.
  oxaImplant& upperLeft = addImplant(2, 1);
  oxaImplant& upperRight = addImplant(1, 4);
};

TEST_F(ImplantDelete, TheImplantThatWasGivenGoesNotTheOneOfTheToothNumber) {
  prompts.answers = {QMessageBox::Yes};
  // The number names 21 but the id belongs to the implant at 14, and the id wins. The command
  // returns false although the implant is deleted.
  EXPECT_FALSE(
      doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 21, upperRight.mesh.ModelObjectId()));
  EXPECT_EQ(prompts.text(), "Would you really like to delete the implant?");
  EXPECT_EQ(chosen(), nullptr);
  EXPECT_FALSE(isInCase(upperRight));
  EXPECT_TRUE(isInCase(upperLeft));
}

TEST_F(ImplantDelete, AToothNumberOfTheJawActivatesItsImplantAndAsks) {
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 21);
  EXPECT_EQ(chosen(), &upperLeft.mesh);
  EXPECT_TRUE(isInCase(upperLeft));
  prompts.answers = {QMessageBox::Yes};
  EXPECT_FALSE(doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 21));
  EXPECT_FALSE(isInCase(upperLeft));
  EXPECT_TRUE(isInCase(upperRight));
  // It was chosen, and its going left nothing chosen.
  EXPECT_EQ(chosen(), nullptr);
}

TEST_F(ImplantDelete, OtherJawsTeethLockedImplantsAndNoAreRefused) {
  // Quadrant 4 is the lower jaw's; 29 is no tooth.
  for (const int tooth : {47, 29, 0}) doc.runGuiCommand(oxaGuiCommand::ImplantDelete, tooth);
  // No question was asked: these numbers are turned away before the prompt.
  EXPECT_EQ(prompts.text(), "");

  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 14);

  EXPECT_FALSE(doc.objects().isObjectLocked(&upperLeft));
  setIntAttribute(&upperLeft.mesh, 1, "LockPosition");
  EXPECT_TRUE(doc.objects().isObjectLocked(&upperLeft));
  // Yes is scripted so that the lock alone keeps the implant. Tooth 0, refused above, gets further
  // here because an id comes with it.
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 0, upperLeft.ModelObjectId());
  EXPECT_EQ(prompts.shown.back().text, "The implant must be unlocked before deleting!");
  EXPECT_TRUE(isInCase(upperLeft) && isInCase(upperRight));
}

}  // namespace
