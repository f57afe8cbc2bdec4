#include "casefile/document.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "implants/implant.h"
#include "planning/case/case_objects.h"
#include "planning/commands/command_router.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;

class ImplantDelete : public PlanningTest {
 protected:
  ImplantDelete() {
    // Stand-ins for the object commands, which record what they were asked to do.
    for (const auto id : {eActivateObject, eDeleteObject}) {
      if (doc.commands().has(id)) continue;
      doc.commands().add({id, [this, id](Command& command) {
                            (id == eDeleteObject ? deleted : activated).push_back(command.objectId);
                            return Ending::Finish;
                          }});
    }
    session.setCurrentJaw(kUpperJaw);
  }

  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return *implant;
  }

  std::vector<ON_UUID> activated, deleted;
  oxaImplant& upperLeft = addImplant(2, 1);
  oxaImplant& upperRight = addImplant(1, 4);
};

TEST_F(ImplantDelete, TheImplantThatWasGivenGoesNotTheOneOfTheToothNumber) {
  prompts.answers = {QMessageBox::Yes};
  EXPECT_FALSE(
      doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 21, upperRight.mesh.ModelObjectId()));
  EXPECT_EQ(prompts.text(), "Would you really like to delete the implant?");
  EXPECT_TRUE(activated.empty());
  EXPECT_EQ(deleted, std::vector{upperRight.ModelObjectId()});
}

TEST_F(ImplantDelete, AToothNumberOfTheJawActivatesItsImplantAndAsks) {
  prompts.answers = {QMessageBox::Yes};
  EXPECT_FALSE(doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 21));
  EXPECT_EQ(activated, std::vector{upperLeft.ModelObjectId()});
  EXPECT_EQ(deleted, std::vector{upperLeft.ModelObjectId()});
}

TEST_F(ImplantDelete, OtherJawsTeethLockedImplantsAndNoAreRefused) {
  // Quadrant 4 is the lower jaw's; 29 is no tooth.
  for (const int tooth : {47, 29, 0}) doc.runGuiCommand(oxaGuiCommand::ImplantDelete, tooth);
  EXPECT_EQ(prompts.text(), "");

  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 14);

  EXPECT_FALSE(doc.objects().isObjectLocked(&upperLeft));
  setIntAttribute(&upperLeft.mesh, 1, "LockPosition");
  EXPECT_TRUE(doc.objects().isObjectLocked(&upperLeft));
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 0, upperLeft.ModelObjectId());
  EXPECT_EQ(prompts.shown.back().text, "The implant must be unlocked before deleting!");
  EXPECT_TRUE(deleted.empty());
}

}  // namespace
