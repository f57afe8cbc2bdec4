#include "dialogs/dicom/dicom_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include "tests/support/python.h"
#include "tests/support/scripted_prompts.h"

namespace {

class DicomDialog : public testing::Test {
 protected:
  DicomDialog() {
    test::runPython(folder.path(), R"(
from dicom_series import *
write_series("a;ä/small", steps(3), series="1.1", PatientBirthDate="1970013", StudyDate="20181301")
write_series("a;ä/large", steps(5), series="1.2")
)");
  }

  QString path(const char* below = "") const { return (folder / "a;ä" / below).c_str(); }

  static void click(DicomDlg& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text().contains(text)) button->click();
    }
  }

  static void awaitSearches(DicomDlg& dialog) {
    for (QThread* search : dialog.findChildren<QThread*>()) search->wait();
    QCoreApplication::processEvents();
  }

  static QString rowText(DicomDlg& dialog, int row) {
    QStringList cells;
    for (int column = 0; column < 5; ++column) {
      cells << dialog.findChild<QTableWidget*>()->item(row, column)->text();
    }
    return cells.join('|');
  }

  test::ScratchFolder folder;
  ScriptedPrompts prompts;
};

TEST_F(DicomDialog, ListsTheSeriesAndOffersTheLargest) {
  DicomDlg dialog({.folder = '"' + path() + '"'}, prompts);
  dialog.show();
  awaitSearches(dialog);
  ASSERT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Search complete 8 candidate dicom files found");
  EXPECT_EQ(rowText(dialog, 0),
            "1|Müller^Jörg *Birth date parse error|files(3) (spacing yet unknown)|studydate parse "
            "error|Clinic");
  EXPECT_EQ(rowText(dialog, 1),
            "2|Müller^Jörg *19700131|files(5) (spacing yet unknown)|Mon Mar 12 2018|Clinic");

  click(dialog, "Load Data");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.getSelectedSeriesId(), "1.2");
  EXPECT_EQ(dialog.getSeriesFiles().size(), 5u);
}

TEST_F(DicomDialog, AcceptsByItselfOnlyWhenThereIsNothingToChoose) {
  for (const DicomDlgOptions& options : {DicomDlgOptions{path("small")}, {path(), "1.1"}}) {
    DicomDlg dialog(options, prompts);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.getSelectedSeriesId(), "1.1");
  }

  DicomDlg dialog({.folder = path("small"), .hasFRSImport = true}, prompts);
  awaitSearches(dialog);
  prompts.files = {{}, {"/side.png"}};
  click(dialog, "Picture");
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  click(dialog, "Picture");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.getPictureFileName(), "/side.png");
}

TEST_F(DicomDialog, AnAbandonedSearchNeverReachesIt) {
  DicomDlg dialog({.folder = path("small")}, prompts);
  dialog.show();
  click(dialog, "Cancel");
  awaitSearches(dialog);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Search cancelled");
  EXPECT_TRUE(dialog.getSeriesFiles().empty());

  prompts.files = {{path("small")}};
  click(dialog, "Change Directory");
  QTest::keyClick(&dialog, Qt::Key_Escape);
  awaitSearches(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  const DicomDlg destroyedWhileSearching({.folder = "/usr"}, prompts);
}

}  // namespace
