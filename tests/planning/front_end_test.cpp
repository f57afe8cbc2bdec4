/*
 * Sends front-end commands through `doc.runGuiCommand` to a fresh case for each test and checks
 * what the user would notice: the texts shown, the locks, the step bar's highlighted buttons and
 * which objects are still in the case. The helpers of `FrontEnd` put implants and named meshes
 * into the session's model, and `choose` makes one of them active before a command runs. Questions
 * are answered from `prompts.answers`, which must be filled before the command that asks, and the
 * texts are read back from `prompts.shown`. `ImplantDelete` builds on the same fixture with two
 * upper implants already in place.
 */
#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "tests/casefile/samples.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;
using testing::StartsWith;

// What the user meets when a tool of the front end refuses, asks or settles its state.
class FrontEnd : public PlanningTest {
 protected:
  // The bricks, the template and the tooth numbers below are the upper jaw's, so this jaw must be
  // the current one.
  FrontEnd() { session.setCurrentJaw(kUpperJaw); }

  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    // The result is dropped: the call is made for its effect on the mesh, before the model gets
    // the implant.
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return *implant;
  }
  oxaPolyData* addSurface(const QString& name) {
    // The temporary string lives until `addMesh` returns, so the pointer is valid during the call
    // but not after it.
    return test::addMesh(session.model(), name.toStdString().c_str());
  }
  void choose(const oxaPolyData* object) {
    doc.runGuiCommand(eActivateObject, 1, object->ModelObjectId());
  }
  bool isLocked(const oxaPolyData* object) const { return doc.objects().isPositionLocked(object); }
  bool isInCase(const oxaPolyData* object) const {
    return session.model().findObjectByUuid(object->ModelObjectId()) != nullptr;
  }
  std::string lastText() const {
    // With nothing shown, `back()` would be undefined; the empty text makes a comparison fail
    // instead.
    return prompts.shown.empty() ? "" : prompts.shown.back().text.toStdString();
  }
};

TEST_F(FrontEnd, ImplantLockNamesWhatIsMissingAndLocksOnlyTheChosenImplant) {
  EXPECT_FALSE(doc.runGuiCommand(ImplantLock));
  EXPECT_EQ(lastText(), "There are no implants available");

  oxaImplant& implant = addImplant(1, 4);
  oxaPolyData* brick = addSurface(getLegoObjectName(kUpperJaw, doc.account().edition));
  // The active object is now no implant. Though the case has just one implant, the command must
  // not fall back to it.
  choose(brick);
  // Cleared after the set-up, so that a set flag below could only come from the refused command.
  session.SetModifiedFlag(false);
  EXPECT_FALSE(doc.runGuiCommand(ImplantLock));
  EXPECT_THAT(lastText(), StartsWith("There is no active implant."));
  EXPECT_FALSE(isLocked(&implant.mesh));
  EXPECT_FALSE(session.isModified());

  choose(&implant.mesh);
  const auto shown = prompts.shown.size();
  // Each run turns the lock over: locked here, unlocked by the second run, locked again by the
  // third.
  doc.runGuiCommand(ImplantLock);
  EXPECT_TRUE(isLocked(&implant.mesh));
  // `contains` tells a button that was never set from one that was set to off, which reading the
  // entry would not.
  EXPECT_FALSE(stepBar.highlighted.contains(ImplantLock)) << "no lock button outside the step";
  stepBar.active = Implants;
  doc.runGuiCommand(ImplantLock);
  EXPECT_FALSE(isLocked(&implant.mesh));
  EXPECT_FALSE(stepBar.highlighted[ImplantLock]);
  doc.runGuiCommand(ImplantLock);
  EXPECT_TRUE(stepBar.highlighted[ImplantLock]) << "the step's lock button shows the lock";
  // None of the three runs that had an implant to act on showed a text.
  EXPECT_EQ(prompts.shown.size(), shown);
}

TEST_F(FrontEnd, TheReferenceStepsLockButtonShowsTheChosenPinsLock) {
  oxaPolyData* pin = addSurface("ReferenceMarker-1");
  oxaPolyData* scan = addSurface("CommonUJ");
  stepBar.active = Reference;
  choose(pin);
  // No object is named, so the command acts on the chosen pin.
  doc.runGuiCommand(eLockReference, kCommandOn);
  EXPECT_TRUE(isLocked(pin));
  EXPECT_TRUE(stepBar.highlighted[eLockReference]);
  doc.runGuiCommand(eUnLockReference, kCommandOn);
  EXPECT_FALSE(isLocked(pin));
  EXPECT_FALSE(stepBar.highlighted[eLockReference]);
  // A scan that the step locks leaves the pins' button alone.
  doc.runGuiCommand(eLockReference, kCommandOn, scan->ModelObjectId());
  EXPECT_FALSE(stepBar.highlighted[eLockReference]);
}

TEST_F(FrontEnd, ObjectLockTurnsOverTheLockOfTheObjectThatItActsOn) {
  oxaPolyData* active = addSurface("user_mesh-1");
  oxaPolyData* named = addSurface("user_mesh-2");
  // Starting locked, the named object must end unlocked although "on" is sent, and the active one
  // must stay as it is.
  doc.objects().setPositionLocked(named, true);
  choose(active);
  // Whatever state is sent, the named object's own lock decides.
  doc.runGuiCommand(ObjectLock, kCommandOn, named->ModelObjectId());
  EXPECT_FALSE(isLocked(named));
  EXPECT_FALSE(isLocked(active));
  // Without an id the active object is meant: "off" locks it and the "on" that follows unlocks it.
  doc.runGuiCommand(ObjectLock, kCommandOff);
  EXPECT_TRUE(isLocked(active));
  doc.runGuiCommand(ObjectLock, kCommandOn);
  EXPECT_FALSE(isLocked(active));
}

TEST_F(FrontEnd, ASafetyPinIsDeletedOnlyWhenChosenUnlockedAndConfirmed) {
  doc.runGuiCommand(SafetyPinDelete);
  EXPECT_EQ(lastText(), "There are no more safety pins available");

  oxaPolyData* pin = addSurface("ReferenceMarker-1");
  oxaPolyData* brick = addSurface(getLegoObjectName(kUpperJaw, doc.account().edition));
  oxaPolyData* scan = addSurface("CommonUJ");
  // Each refusal has its own first half; the request to activate a pin is common to both.
  const std::pair<const oxaPolyData*, const char*> refused[] = {
      {brick, "The brick can not be deleted"}, {scan, "The active object is not a safety pin"}};
  for (const auto& [chosen, reason] : refused) {
    choose(chosen);
    doc.runGuiCommand(SafetyPinDelete);
    EXPECT_EQ(lastText(),
              std::string(reason) +
                  ". Please activate the safety pin you want to delete within the 3d view");
  }

  choose(pin);
  doc.objects().setPositionLocked(pin, true);
  // The Yes is ready although no question is due: if the lock were ignored, the pin would be
  // deleted and the last text would be the question.
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(SafetyPinDelete);
  EXPECT_EQ(lastText(), "The safety pin must be unlocked before deleting");
  doc.objects().setPositionLocked(pin, false);
  // Assigning replaces the whole list, so a Yes left unread by the refusal cannot answer this
  // question.
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(SafetyPinDelete);
  EXPECT_EQ(lastText(), "Would you like to delete the safety pin?");
  EXPECT_TRUE(isInCase(pin));
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(SafetyPinDelete);
  EXPECT_FALSE(isInCase(pin));
  EXPECT_TRUE(isInCase(brick));
}

TEST_F(FrontEnd, InTheTemplateStepBeforeTheDesignTheDeleteOffersTheTemplateNotTheChosenObject) {
  oxaPolyData* printed = addSurface(getTemplateObjectName(kUpperJaw));
  oxaPolyData* chosen = addSurface("user_mesh-1");
  choose(chosen);
  stepBar.active = StentDesign;
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_EQ(lastText(), "Would you like to delete the template?");
  EXPECT_TRUE(isInCase(printed));
  prompts.answers = {QMessageBox::Yes};
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_FALSE(isInCase(printed));
  EXPECT_TRUE(isInCase(chosen));

  // Once a design tool is in use, and outside the step, the chosen object is offered.
  doc.templateWorkflow().getStent(false)->currentKind = Clamp;
  for (const oxaGuiCommand step : {StentDesign, Implants}) {
    stepBar.active = step;
    // No keeps the object in the case, so the second step can offer it again.
    prompts.answers = {QMessageBox::No};
    doc.runGuiCommand(DeleteObject_GUI);
    EXPECT_EQ(lastText(), "Are you sure you want to delete the object 'user_mesh-1'?");
  }
  EXPECT_TRUE(isInCase(chosen));
}

TEST_F(FrontEnd, MakingParallelStartsFromTheChosenImplant) {
  addImplant(1, 4);
  // Added second, so a command that simply took the first implant would fail here.
  oxaImplant& chosen = addImplant(1, 6);
  choose(&chosen.mesh);
  doc.runGuiCommand(ImplantSetParallel);
  EXPECT_TRUE(doc.implants().parallelMode);
  // The mesh was chosen, but the master is kept by the implant's own id.
  EXPECT_EQ(doc.implants().parallelMaster, chosen.ModelObjectId());
  doc.runGuiCommand(ImplantSetParallel);
  EXPECT_FALSE(doc.implants().parallelMode);
}

TEST_F(FrontEnd, ImplantModifyTurnsTheMovingOverWhateverItSends) {
  addImplant(1, 4);
  // Sending the same state twice shows that it is not obeyed: from false the flag goes true,
  // false, true, false, true, while an obeyed second "on" would leave it unchanged.
  for (const int sent : {kCommandOn, kCommandOn, kCommandOff, kCommandOff, kCommandToggle}) {
    const bool before = session.options().m_bMoveImplantsAllowed;
    doc.runGuiCommand(ImplantModify, sent);
    EXPECT_NE(session.options().m_bMoveImplantsAllowed, before) << "sent " << sent;
  }
}

// The implant tool's delete takes the implant given, or the one at the tooth number in its state.
class ImplantDelete : public FrontEnd {
 protected:
  // This overload hides the one for meshes in `FrontEnd`, so tests of this fixture can pass only
  // implants.
  bool isInCase(const oxaImplant& implant) const {
    return session.model().findObjectByUuid(implant.ModelObjectId()) != nullptr;
  }
  const oxaPolyData* chosen() const { return doc.selection().getExplicitlyActiveObject(); }

  // These initialisers run after the constructor of `FrontEnd`, so the jaw is already set.
  // Quadrant and position make the tooth number: 2 and 1 give 21, 1 and 4 give 14.
  oxaImplant& upperLeft = addImplant(2, 1);
  oxaImplant& upperRight = addImplant(1, 4);
};

TEST_F(ImplantDelete, TheImplantThatWasGivenGoesNotTheOneOfTheToothNumber) {
  prompts.answers = {QMessageBox::Yes};
  // The number 21 points to `upperLeft` and the id to `upperRight`; the id wins. The command
  // returns false even though it deletes, so the result does not tell whether an implant went. The
  // enum's name is qualified because the bare name means the fixture class here.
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
  // The implant is activated even when the question is answered with No.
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
  // Numbers that match no tooth of the current jaw are passed over without a text or a question.
  EXPECT_EQ(prompts.text(), "");

  prompts.answers = {QMessageBox::No};
  // Tooth 14 is valid, so this asks, and No keeps its implant.
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 14);

  EXPECT_FALSE(doc.objects().isObjectLocked(&upperLeft));
  // The lock is written on the mesh but asked of the implant, so the two must agree.
  setIntAttribute(&upperLeft.mesh, 1, "LockPosition");
  EXPECT_TRUE(doc.objects().isObjectLocked(&upperLeft));
  prompts.answers = {QMessageBox::Yes};
  // This time the implant's own id is given, not its mesh's as in the first test, and the lock
  // must still be found. The waiting Yes would delete the implant if the lock were not checked
  // first.
  doc.runGuiCommand(oxaGuiCommand::ImplantDelete, 0, upperLeft.ModelObjectId());
  EXPECT_EQ(prompts.shown.back().text, "The implant must be unlocked before deleting!");
  EXPECT_TRUE(isInCase(upperLeft) && isInCase(upperRight));
}

}  // namespace
