/*
 * Runs commands that open case dialogs and checks what the dialogs are given and what is stored
 * afterwards. The fixture puts a function in place of the service center dialog's run: it notes
 * the state shown, then either fills the dialog in and accepts it or cancels, so no window waits
 * for a user. Further tests cover the option code, a missing manual and the tooth numbering shown
 * in the settings.
 */
#include "planning/document/case_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <utility>

#include "casefile/document/document.h"
#include "dialogs/case/service_center_dialog.h"
#include "planning/account_settings.h"
#include "planning/case/case_options.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;

class ServiceCenter : public PlanningTest {
 protected:
  ServiceCenter() {
    // The account's user and the case's owner are the same here, which is what lets the order be
    // changed.
    doc.account().userId = "1001";
    session.model().setCaseAttribute("1001", "UserID", true);
    // Stored by an earlier program on the case's own layer, in another order.
    session.model().setCaseAttribute("NZR", "serviceOptions", true);
    session.model().setCaseAttribute("old remark", "serviceRemarks", true);
    session.setMode(kEditingMode, false, false);
    // Cleared last, so that a modified flag seen later comes from the command under test.
    session.SetModifiedFlag(false);
    doc.caseDialogs().runServiceCenterDialog = [this](QDlgPlanningSettingSmall& dialog) {
      // Noted before anything is ticked, so this is what the stored code gave: "NZR" holds R and
      // N, hence reference and nerve are true and the other two false.
      seen = {dialog.bReference, dialog.bOcclusion, dialog.bSegmentation, dialog.bNerve};
      editable = dialog.findChild<QCheckBox*>("checkBox_Reference")->isEnabled();
      if (!answer) return false;
      // Reference stays as it was, occlusion is added and nerve taken away, so the stored "NZR"
      // becomes "ROZ".
      dialog.findChild<QCheckBox*>("checkBox_Occlusion")->setChecked(true);
      dialog.findChild<QCheckBox*>("checkBox_Nerve")->setChecked(false);
      dialog.findChild<QPlainTextEdit*>("plainTextEdit")->setPlainText("Please segment");
      dialog.accept();
      return true;
    };
  }

  QString stored(const char* key) const { return session.model().caseAttributeText(key); }

  bool answer = true;
  std::array<bool, 4> seen = {};
  bool editable = false;
};

TEST_F(ServiceCenter, TheOwnerChangesTheOrderAndOnlyAnAcceptedDialogWritesIt) {
  doc.executeCommand(ShowCaseInfo);
  EXPECT_EQ(seen, (std::array{true, false, false, true}));
  EXPECT_TRUE(editable);
  EXPECT_EQ(stored("serviceOptions"), "ROZ");
  EXPECT_EQ(stored("serviceRemarks"), "Please segment");
  EXPECT_TRUE(session.isModified());
  EXPECT_TRUE(session.options().m_bShowCaseInfo);

  // Cancelling keeps what was stored: the dialog has no option code to give then.
  session.SetModifiedFlag(false);
  answer = false;
  doc.executeCommand(ShowCaseInfo);
  EXPECT_EQ(stored("serviceOptions"), "ROZ");
  EXPECT_FALSE(session.isModified());
}

TEST_F(ServiceCenter, AnotherUsersOrACaseOpenForViewingIsShownButNotChanged) {
  for (const auto& [user, mode] : {std::pair{"2002", kEditingMode}, {"1001", kReadOnlyMode}}) {
    doc.account().userId = user;
    session.setMode(mode, false, false);
    doc.executeCommand(ShowCaseInfo);
    EXPECT_EQ(seen, (std::array{true, false, false, true})) << user;
    EXPECT_FALSE(editable) << user;
    EXPECT_EQ(stored("serviceOptions"), "NZR") << user;
    EXPECT_EQ(stored("serviceRemarks"), "old remark") << user;
    EXPECT_FALSE(session.isModified()) << user;
  }
}

// Z closes the code even when nothing is ticked. The third flag, segmentation, is written as U.
TEST(ServiceCenterCode, TheTickedLettersStandInTheirOrderBeforeZ) {
  EXPECT_EQ(QDlgPlanningSettingSmall::optionCodeOf(false, false, false, false), "Z");
  EXPECT_EQ(QDlgPlanningSettingSmall::optionCodeOf(true, true, true, true), "ROUNZ");
  EXPECT_EQ(QDlgPlanningSettingSmall::optionCodeOf(false, true, false, true), "ONZ");
}

// Counts on no such pdf lying beside the test program, where the command looks for it.
TEST_F(PlanningTest, AMissingManualIsNamedAndNothingElseHappens) {
  session.SetModifiedFlag(false);
  doc.executeCommand(ShowQTHelp);
  EXPECT_EQ(prompts.text(), "pdf file '" + QCoreApplication::applicationDirPath().toStdString() +
                                "/Tarvelune_en.pdf' could not be found.");
  EXPECT_FALSE(session.isModified());
}

// With no scheme stored, or one it does not know, the program numbers the teeth by FDI, and the
// settings say so.
TEST_F(PlanningTest, TheCaseSettingsShowTheToothNumberingInUse) {
  EXPECT_EQ(doc.caseDialogs().caseSettings().notationScheme, 1);
  // Pairs of stored and shown values: 1 and 2 are kept, 0 and 3 fall back to 1.
  for (const auto& [stored, shown] : {std::pair{1, 1}, {2, 2}, {0, 1}, {3, 1}}) {
    session.setCaseIntAttribute(stored, "DentalNotationScheme");
    EXPECT_EQ(doc.caseDialogs().caseSettings().notationScheme, shown) << stored;
  }
}

}  // namespace
