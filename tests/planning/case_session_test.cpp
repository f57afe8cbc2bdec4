/*
 * Checks what a case session keeps, repairs and allows when a case is saved, loaded and started.
 * Settings travel from the options into the model, through a geometry file and back into the
 * options of a second document. Other tests set attributes, the account or a fake shell first and
 * then run a loading step, whose effect is read from the session's mode, title, objects and
 * prompts.
 */
#include <QTemporaryDir>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_status.h"
#include "planning/case/object_kinds.h"
#include "planning/refresh_queue.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/fake_shell.h"

namespace {

using enum oxaGuiCommand;

class Session : public PlanningTest {
 protected:
  // Makes a surface that has a name but no mesh, as if its mesh had not loaded. The model shares
  // ownership, so the returned pointer is good while the object stays in the model.
  oxaPolyData* addSurface(std::string_view name) {
    const auto surface = std::make_shared<oxaPolyData>();
    attachOxaUserData(surface.get(), name);
    session.model().addObject(surface);
    return surface.get();
  }
};

TEST_F(Session, SettingsAndStepStatesSurviveAFile) {
  session.setCurrentJaw(kLowerJaw);
  session.options().m_nWindow = 1234;
  session.options().m_bShowGrid = true;
  // This one run leaves autosaving off, as the reopened case shows.
  doc.runGuiCommand(AutoSave);
  doc.runGuiCommand(SetProcessImplantPlanningWithBrick);
  doc.runGuiCommand(ProcessButtonChecked, kStepApproved, {}, NerveLeftDetection);
  doc.executeCommand(CaseStatus, kSolved);
  // Writes the options into the model. It must come before the file is written, because the file
  // is made from the model.
  ASSERT_TRUE(session.serializeSettings(true));

  session.model().prepareVersionsForSave(356);
  const QTemporaryDir folder;
  const QString path = folder.filePath("a-geo.oxa");
  ASSERT_TRUE(session.model().writeGeometryFile(path, prompts));

  // A second document with a session of its own, so the values checked below can come from nowhere
  // but the file or the defaults. The model is read and its version state restored before the
  // settings are taken from it.
  CTarveluneDoc reopened(prompts);
  CaseSession& other = reopened.session();
  ASSERT_TRUE(other.model().Read(path.toStdString()));
  other.model().restoreVersionState();
  EXPECT_TRUE(other.serializeSettings(false));
  EXPECT_TRUE(other.isLowerJaw());
  EXPECT_EQ(other.options().m_nWindow, 1234);
  EXPECT_TRUE(other.options().m_bShowGrid);
  EXPECT_FALSE(other.options().m_bAutoSave);
  EXPECT_EQ(other.getUserID(), "356");
  EXPECT_EQ(getCaseStatus(other), kSolved);
  EXPECT_TRUE(reopened.workflow().isProcessType(kPlanningWithBrick));
  EXPECT_TRUE(reopened.workflow().isApproved(NerveLeftDetection));
  // A step nobody approved, to show that the approval was stored for the one step and not for all.
  EXPECT_FALSE(reopened.workflow().isApproved(NerveRightDetection));
}

TEST_F(Session, MissingAndOddSettingsGetSoundValuesAndDamagedNotesAreKept) {
  session.model().setCaseAttribute("1500.7", "Window");
  session.model().setCaseAttribute("9", "thicknessSliceLines");
  session.model().setCaseAttribute("<oxaRoot><Notes>cut", "xmlData");

  EXPECT_FALSE(session.serializeSettings(false));
  // The fraction is cut off, 1500.7 giving 1500. The level was not stored and gets 800, and the
  // line thickness of 9 is brought down to 4.
  EXPECT_EQ(session.options().m_nWindow, 1500);
  EXPECT_EQ(session.options().m_nLevel, 800);
  EXPECT_EQ(session.options().m_nThicknessSliceLines, 4);

  // Saving after the failed read must write the damaged text back unchanged, or the user's notes
  // would be lost.
  session.serializeSettings(true);
  EXPECT_EQ(session.model().caseAttributeText("xmlData"), "<oxaRoot><Notes>cut");
}

TEST_F(Session, ASurfaceWhoseMeshDidNotLoadIsKeptAndReportedButScanPostsGo) {
  // Made for one export, they are no part of the planning, whatever version holds them.
  const oxaPolyData* posts = addSurface("ScanAbutments");
  // The first posts now lie in an older version and the next ones in the current version, so both
  // must be found and removed.
  session.model().addVersionLayer(0, "second", "me");
  addSurface("ScanAbutments");
  const oxaPolyData* scan = addSurface("CommonUJ");
  EXPECT_TRUE(doc.loading().setupAfterLoad(1));
  EXPECT_TRUE(session.model().findObjectIndicesByName("ScanAbutments", Scope::AllVersions).empty());
  // Looked up by id as well, which does not depend on the name or on the version searched.
  EXPECT_EQ(session.model().findObjectByUuid(posts->ModelObjectId()), nullptr);
  EXPECT_NE(session.model().findObjectByUuid(scan->ModelObjectId()), nullptr);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Model scan of upper jaw"));
}

TEST_F(Session, ALockedVersionIsReadOnlyButOnlyAReadOnlyCaseNeedsNoSave) {
  session.setCaseIntAttribute(1, "anything");
  session.model().getCurrentVersionLayer()->m_locked = true;
  doc.loading().setupAfterLoad(1);
  // Set after the load steps, so that they cannot alter the flag before it is tested. Changes in a
  // locked version still call for a save; those in a read-only case do not.
  session.SetModifiedFlag(true);
  EXPECT_FALSE(session.isEditable());
  EXPECT_TRUE(session.needsSave());

  session.setMode(kReadOnlyMode, false, false);
  EXPECT_FALSE(session.needsSave());
}

// An object of the other jaw has no kind name, nor has null. The session starts in the upper jaw,
// so the switch swaps which of the two objects is named.
TEST_F(Session, KindsFollowTheJaw) {
  const auto* lowerScan = addSurface("CommonLJ");
  const auto* upperPin = addSurface("SafetyPin-1 UpperJaw");
  EXPECT_EQ(getObjectKindName(session, lowerScan, true), "");
  EXPECT_EQ(getObjectKindName(session, upperPin, false), "safety pin");

  session.setCurrentJaw(kLowerJaw);
  EXPECT_EQ(getObjectKindName(session, lowerScan, true), "Model");
  EXPECT_EQ(getObjectKindName(session, upperPin, false), "");
  EXPECT_EQ(getObjectKindName(session, nullptr, false), "");
}

TEST_F(Session, TheShellsValuesAreBoundedAndItsSilenceGivesTheDefaultPatientDataRules) {
  AccountSettings& account = doc.account();
  // A value of 3 is raised to the least of 10 and 45 is taken as it is; text that is no number, or
  // none, gives the default passed in.
  for (const auto& [text, seconds] : {std::pair{"3", 10}, {"45", 45}, {"soon", 167}, {"", 167}}) {
    account.settings.values["checkNewSaveOnServerInterval"] = text;
    EXPECT_EQ(account.checkNewSaveInterval(167), seconds) << text;
  }

  const zarn::CPHIDataControl silent = account.phiDataControl();
  EXPECT_TRUE(silent.showPatientID && silent.add3LetterInitials && silent.sendNameToServer);
  EXPECT_FALSE(silent.aliasReadOnly || silent.notificationCheckBox);
  EXPECT_EQ(silent.notificationShortText, "I agree not to enter any PHI data to the message text");
  EXPECT_THAT(silent.notificationLongText,
              testing::StartsWith("PII PHI GDPR disclaimer from server should show here!"));

  // An answer from the shell overrides the default, which was true just above.
  account.settings.values["PHIDataControl"] = R"({"sendNameToServer":false})";
  EXPECT_FALSE(account.phiDataControl().sendNameToServer);
}

TEST_F(Session, OnlyThePartnerEditionTurnsCheckObjectsCyanAndRendersOnlyForAChange) {
  int renders = 0;
  const QObject owner;
  doc.ui().subscribe(Refresh::Render3D, &owner, [&] { ++renders; });
  oxaPolyData* pin = addSurface("CheckPin");
  oxaPolyData* scan = addSurface("CommonUJ");
  pin->setColor255(10, 20, 30);
  scan->setColor255(10, 20, 30);
  constexpr ON_Color kCyan(0, 255, 255);

  // The rounds build on each other: the second turns the pin cyan and renders once, the third
  // finds it cyan already and must not render again.
  for (const auto& [edition, cyan, rendered] :
       {std::tuple{4, false, 0}, {8, true, 1}, {8, true, 0}}) {
    doc.account().edition = Edition(edition);
    renders = 0;
    doc.loading().onStarted();
    // Refreshes are queued, so the count is right only after the queue has been emptied.
    doc.ui().flush();
    EXPECT_EQ(pin->color() == kCyan, cyan);
    EXPECT_EQ(scan->color(), ON_Color(10, 20, 30));
    EXPECT_EQ(renders, rendered);
  }
}

TEST_F(Session, AnotherUsersCaseIsAnonymousAndReadOnlyWithoutTheRightToEdit) {
  // Kept in a variable of its own type, so that the loop can change the permissions after the
  // account has taken the shell.
  const auto shell = std::make_shared<FakeShell>();
  doc.account().shell = shell;
  session.model().setCaseAttribute("2002", "UserID", true);
  for (const auto& [permissions, mode] :
       {std::pair{"View,Edit", kEditingMode}, {"View", kReadOnlyMode}}) {
    shell->casePermissions = permissions;
    // Updating the title also sets the mode from the permissions. The editing round comes first,
    // so the second shows the right being taken away.
    doc.loading().updateCaseTitle();
    EXPECT_TRUE(session.caseTitle().endsWith(") Anonymous")) << session.caseTitle().toStdString();
    EXPECT_EQ(session.getMode(), mode) << permissions;
  }
}

// The stored description keeps an empty given name's place with a second blank.
TEST_F(Session, TheTitleShowsADescriptionWithoutItsGivenNameWithSingleBlanks) {
  doc.account().shell = std::make_shared<FakeShell>();
  // The user is made the owner, since another user's case would show as anonymous instead of with
  // its description.
  session.model().setCaseAttribute(doc.account().getUserId(), "UserID", true);
  session.model().setOwnersDescription("Doe  LJ");
  doc.loading().updateCaseTitle();
  EXPECT_TRUE(session.caseTitle().endsWith(") Doe LJ")) << session.caseTitle().toStdString();
}

}  // namespace
