/*
 * Checks a dialog that wraps Qt's own colour picker with a note below it and a Cancel button.
 * Callers work with the embedded picker directly: they set its colour and listen to its signal,
 * and each change reaches them at once as a command text, even while the dialog is hidden. The
 * dialog itself adds the frame, the note that can be hidden, and the closing.
 */
#include "dialogs/case/color_selection_dialog.h"

#include <gmock/gmock.h>

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

namespace {

TEST(ColorSelectionDialog, EmbedsAPickerWithoutButtonsAboveTheNote) {
  ColorSelectionDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Select Color");
  QColorDialog* picker = dialog.getColorDialog();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->parentWidget(), &dialog);
  EXPECT_TRUE(picker->testOption(QColorDialog::NoButtons));
  EXPECT_TRUE(picker->testOption(QColorDialog::DontUseNativeDialog));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

  dialog.show();
  ASSERT_TRUE(test::waitExposed(&dialog));
  auto* note = dialog.findChild<QLabel*>("messageLabel");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_LT(picker->geometry().bottom(), note->geometry().top());
  // Measured while the note still takes room, so that the smaller height afterwards shows that the
  // layout gave the space back. Hiding twice must do no more than hiding once.
  const int withNote = dialog.sizeHint().height();
  dialog.hideNote();
  dialog.hideNote();
  EXPECT_FALSE(note->isVisible());
  EXPECT_LT(dialog.sizeHint().height(), withNote);
}

TEST(ColorSelectionDialog, EachColourIsReportedAndCancelOnlyCloses) {
  ColorSelectionDialog dialog;
  QColorDialog* picker = dialog.getColorDialog();
  // Set before the signal is connected, so this starting colour is not among the recorded ones.
  picker->setCurrentColor(QColor(12, 200, 255));
  QStringList sent;
  QObject::connect(picker, &QColorDialog::currentColorChanged,
                   [&](const QColor& color) { sent << colorCommandText(color); });
  picker->setCurrentColor(Qt::red);
  picker->setCurrentColor(QColor(0, 0, 255));
  EXPECT_THAT(sent, testing::ElementsAre("255;0;0", "0;0;255"));

  dialog.show();
  ASSERT_TRUE(test::waitExposed(&dialog));
  QSignalSpy rejected(&dialog, &QDialog::rejected);
  QTest::mouseClick(dialog.findChild<QPushButton*>("cancelPushButton"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(rejected.size(), 1);
  // Cancel does not put an earlier colour back: the picker keeps the blue that was set last.
  EXPECT_EQ(picker->currentColor(), QColor(0, 0, 255));
}

}  // namespace
