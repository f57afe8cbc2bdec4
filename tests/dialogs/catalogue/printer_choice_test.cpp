/*
 * Checks how a printer is chosen for a stent and which printers are on offer. The fixture builds
 * the services from a host with settable calibrations, one dialog and recorded prompts. A test
 * first schedules an answer and then calls apply(), which runs the dialog; the answer notes the
 * proposal and presses a button. The stent keeps its printer between calls, so one choice becomes
 * the next proposal.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "catalogue/printers/printer_services.h"
#include "dialogs/catalogue/select_printer_dialog.h"
#include "tests/support/scripted_prompts.h"

namespace {

/// An application without a volume, whose settings a test sets.
struct TestAppHost final : zarn::IAppHost {
  std::string calibrations = zarn::kDefaultPrinterCalibrations;
  zarn::Id defaultPrinter = 1;

  std::string getPrinterCalibrations() const override { return calibrations; }
  zarn::Id getUserDefaultPrinterId() const override { return defaultPrinter; }
  bool isShowGreyValue() const override { return false; }
  void setShowGreyValue(bool) override {}
  bool hasVolume() const override { return false; }
  double meanGreyValueNear(const std::array<double, 3>&, double) const override { return 0; }
};

// Starts without a printer, which lets the user's default be proposed, and afterwards hands back
// the one last set.
struct Stent final : zarn::IStent {
  std::shared_ptr<zarn::IObjectPrinter> printer;

  void setPrinter(std::shared_ptr<zarn::IObjectPrinter> chosen) override { printer = chosen; }
  std::shared_ptr<zarn::IObjectPrinter> getPrinter() const override { return printer; }
};

class PrinterChoice : public testing::Test {
 protected:
  PrinterServices build() { return buildObjectPrinterServices(host, dialog, {}, prompts); }

  /// Once the dialog is up, notes what it proposes, picks `choice` if given and presses the button.
  void answer(QDialogButtonBox::StandardButton button, const QString& choice = {}) {
    // Call this before apply(), which does not return until the dialog is answered. The button and
    // the choice are copied because answer() has returned by the time the timer fires.
    QTimer::singleShot(0, &dialog, [=, this] {
      auto* printers = dialog.findChild<QComboBox*>();
      // Has to be read before the choice is set, or it would give the choice back instead of the
      // proposal.
      proposed = printers->currentText();
      if (!choice.isEmpty()) printers->setCurrentText(choice);
      dialog.findChild<QDialogButtonBox*>()->button(button)->click();
    });
  }

  TestAppHost host;
  zarn::SelectPrinterDialog dialog;
  ScriptedPrompts prompts;
  QString proposed;
};

TEST_F(PrinterChoice, ProposesTheTemplatesPrinterOverTheUsersAndCancelChangesNothing) {
  host.defaultPrinter = 2;
  const auto services = build();
  Stent stent;

  answer(QDialogButtonBox::Cancel, "Offset 0 mu");
  EXPECT_FALSE(services.confirmApply->apply(stent));
  EXPECT_FALSE(stent.printer);

  answer(QDialogButtonBox::Ok, "Offset -147 mu");
  ASSERT_TRUE(services.confirmApply->apply(stent));
  // The stent still has no printer, so the user's default is proposed; the choice made before
  // Cancel left no trace.
  EXPECT_EQ(proposed, "Formlab all");
  // The offset printers fit steps of 3 mu from -150 at id 150: id 151 is -147 mu, or -0.147 mm,
  // and id 200 is 0.
  EXPECT_EQ(stent.printer->getId(), 151U);
  EXPECT_EQ(stent.printer->getCorrectionOffsetMm(), -0.147);

  answer(QDialogButtonBox::Ok, "Stratasys/Objet Eden");
  ASSERT_TRUE(services.confirmApply->apply(stent));
  // The stent's own printer now goes before the user's default.
  EXPECT_EQ(proposed, "Offset -147 mu");
  EXPECT_EQ(stent.printer->getCorrectionOffsetMm(), 0.0344);
  EXPECT_EQ(dialog.findChild<QComboBox*>()->count(), 104);

  answer(QDialogButtonBox::Ok, "Offset 0 mu");
  ASSERT_TRUE(services.confirmApply->apply(stent));
  EXPECT_EQ(stent.printer->getId(), 200U);
  EXPECT_EQ(stent.printer->getCorrectionOffsetMm(), 0.0);
  EXPECT_EQ(stent.printer->getMaterial(), "N/A");
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(PrinterChoice, OkWithoutAChoiceKeepsTheTemplatesPrinter) {
  const auto services = build();
  Stent stent;
  // Id 77 is not among the printers on offer, so the dialog proposes nothing and Ok has no choice
  // to apply.
  stent.printer = std::make_shared<zarn::ObjectPrinter>(77, "Gone", "printer", 0.1, "");

  answer(QDialogButtonBox::Ok);
  EXPECT_TRUE(services.confirmApply->apply(stent));
  EXPECT_EQ(proposed, "");
  EXPECT_EQ(stent.printer->getId(), 77U);
}

TEST_F(PrinterChoice, FaultyCalibrationsAreReportedAndLeaveTheOtherPrinters) {
  const std::string good =
      R"({"Id": 5, "Manufacturer": "A", "Model": "B", "Material": "C", "CorrectionOffsetMm": 0})";
  // Each case gives the calibrations, a part of the expected prompt and the number of printers
  // left. The 101 are the offset printers; 102 adds the one good record, which survives a faulty
  // or repeated neighbour. In the last case the record with id 150 stays and the first offset
  // printer clashes with it, leaving 1.
  const std::tuple<std::string, const char*, std::size_t> cases[] = {
      {"[{", "parse error", 101},
      {"7", "type_error", 101},
      {"[" + good + R"(, {"Id": 6, "Manufacturer": "A", "Model": "B", "Material": "C"}])",
       "CorrectionOffsetMm", 102},
      {"[" + good + "," + good + "]", "duplicate ID", 102},
      // The offset printers begin at 150, and stop at the clash.
      {R"([{"Id": 150, "Manufacturer": "A", "Model": "B", "Material": "C",
            "CorrectionOffsetMm": 0.01}])",
       "duplicate ID", 1},
  };
  for (const auto& [calibrations, reason, printers] : cases) {
    host.calibrations = calibrations;
    // Cleared so that a reason is looked for only in its own case's prompts, which build() raises.
    prompts.shown.clear();
    EXPECT_EQ(build().appContext->getPrinters().size(), printers);
    EXPECT_THAT(prompts.text(), testing::HasSubstr(reason));
  }
}

}  // namespace
