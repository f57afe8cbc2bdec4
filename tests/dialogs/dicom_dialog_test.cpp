#include "dialogs/dicom/dicom_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <memory>

#include "tests/support/python.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/thread_starts.h"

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
    const auto* table = dialog.findChild<QTableWidget*>();
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
      const QTableWidgetItem* item = table->item(row, column);
      cells << (item ? item->text() : QString());
    }
    return cells.join('|');
  }

  static QString headers(DicomDlg& dialog) {
    const auto* table = dialog.findChild<QTableWidget*>();
    QStringList labels;
    for (int column = 0; column < table->columnCount(); ++column) {
      labels << table->horizontalHeaderItem(column)->text();
    }
    return labels.join('|');
  }

  test::ScratchFolder folder;
  ScriptedPrompts prompts;
};

class SeriesChoice : public DicomDialog {};

// Two series of one patient differ in what the scanner calls them, their number, their slices,
// their spacing and their size; the name reads as a person writes it.
TEST_F(SeriesChoice, EachRowTellsItsSeriesApartAndTheLargestIsOffered) {
  test::runPython(folder.path(), R"(
from dicom_series import *
common = dict(PatientName="Outside^Cbct^^Dr.", PatientBirthDate="19700101", SpecificCharacterSet=None)
write_series("two/a", steps(4), series="2.1", SeriesDescription="Jaw 0.3 mm", SeriesNumber=3, **common)
write_series("two/b", [0.5 * k for k in range(7)], series="2.2", size=(10, 6), SeriesNumber=4, **common)
)");
  DicomDlg dialog({.folder = (folder / "two").c_str()}, prompts);
  dialog.show();
  awaitSearches(dialog);
  ASSERT_EQ(headers(dialog), "#|Patient|Series|Slices|Spacing|Size|Date Scan|Institution");
  EXPECT_EQ(rowText(dialog, 0),
            "1|Dr. Cbct Outside *Thu Jan 1 1970|Jaw 0.3 mm, series 3|4|0.2 × 0.4 × 0.3 mm|"
            "1.6 × 2.4 × 1.2 mm (8 × 6)|Mon Mar 12 2018|Clinic");
  EXPECT_EQ(rowText(dialog, 1),
            "2|Dr. Cbct Outside *Thu Jan 1 1970|Series 4|7|0.2 × 0.4 × 0.5 mm|"
            "2 × 2.4 × 3.5 mm (10 × 6)|Mon Mar 12 2018|Clinic");
  click(dialog, "Load Data");
  EXPECT_EQ(dialog.getSelectedSeriesId(), "2.2");
}

// A series without an image, however many files it has, is not the one offered: what reads it
// would find nothing to show.
TEST_F(SeriesChoice, TheLargestSeriesThatHoldsImagesIsOffered) {
  test::runPython(folder.path(), R"(
from dicom_series import *
write_series("index/scan", steps(3), series="3.2")
write_series("index/report", steps(6), series="3.1", PixelData=None, Columns=None, Rows=None)
)");
  DicomDlg dialog({.folder = (folder / "index").c_str()}, prompts);
  dialog.show();
  awaitSearches(dialog);
  ASSERT_EQ(dialog.findChild<QTableWidget*>()->rowCount(), 2);
  click(dialog, "Load Data");
  EXPECT_EQ(dialog.getSelectedSeriesId(), "3.2");
}

TEST_F(SeriesChoice, ASeriesThatIsNoRegularStackSaysWhyAndUnreadableDatesSaySo) {
  DicomDlg dialog({.folder = path()}, prompts);
  dialog.show();
  awaitSearches(dialog);
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Search complete 8 candidate dicom files found");
  EXPECT_EQ(rowText(dialog, 0),
            "1|Jörg Müller *Birth date parse error||3|0.2 × 0.4 × 0.3 mm|"
            "1.6 × 2.4 × 0.9 mm (8 × 6)|studydate parse error|Clinic");

  test::runPython(folder.path(), R"(
from dicom_series import *
write_series("gaps", [0, 0.3, 0.9, 2.0], series="3.1")
)");
  DicomDlg gaps({.folder = (folder / "gaps").c_str(), .hasFRSImport = true}, prompts);
  gaps.show();
  awaitSearches(gaps);
  const QTableWidgetItem* spacing = gaps.findChild<QTableWidget*>()->item(0, 4);
  EXPECT_EQ(spacing->text(), "uneven");
  EXPECT_FALSE(spacing->toolTip().isEmpty());
  EXPECT_EQ(gaps.findChild<QTableWidget*>()->item(0, 3)->text(), "4 files");

  // One image has no distance to another; a plan has no image at all. Old files write their dates
  // with dots.
  test::runPython(folder.path(), R"(
from dicom_series import *
write_series("single/one", [0], series="5.1", StudyDate="1997.04.24")
write_series("single/plan", [0], series="5.2", Modality="RTPLAN", PixelData=None, Columns=None,
             Rows=None)
)");
  DicomDlg single({.folder = (folder / "single").c_str(), .hasFRSImport = true}, prompts);
  single.show();
  awaitSearches(single);
  EXPECT_EQ(rowText(single, 0),
            "1|Jörg Müller *Sat Jan 31 1970||1 file|0.2 × 0.4 mm|1.6 × 2.4 mm (8 × 6)|"
            "Thu Apr 24 1997|Clinic");
  EXPECT_EQ(rowText(single, 1).section('|', 3, 5), "1 file|no image|");

  // A slice left out holds its place; a scout is no slice of the stack.
  test::runPython(folder.path(), R"(
from dicom_series import *
write_series("holes/missing", [0, 0.3, 0.9, 1.2], series="4.1")
write_series("holes/scout", steps(3), series="4.2")
write_series("holes/view", [0.4], series="4.2", axes=(1, 0, 0, 0, 0, 1))
)");
  DicomDlg holes({.folder = (folder / "holes").c_str()}, prompts);
  holes.show();
  awaitSearches(holes);
  EXPECT_EQ(holes.findChild<QTableWidget*>()->item(0, 3)->text(), "4, 1 missing");
  EXPECT_EQ(holes.findChild<QTableWidget*>()->item(1, 3)->text(), "3 of 4 files");

  // The frames of one file are its slices, and none of its files is left out.
  test::runPython(folder.path(), R"(
from dicom_series import *
write_frames("frames", 5)
)");
  DicomDlg frames({.folder = (folder / "frames").c_str()}, prompts);
  frames.show();
  awaitSearches(frames);
  EXPECT_EQ(frames.findChild<QTableWidget*>()->item(0, 3)->text(), "5");
}

TEST_F(DicomDialog, AcceptsByItselfOnlyWhenThereIsNothingToChoose) {
  for (const DicomDlgOptions& options : {DicomDlgOptions{path("small")}, {path(), "1.1"}}) {
    DicomDlg dialog(options, prompts);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.getSelectedSeriesId(), "1.1");
  }
  // A search may end before the dialog is ever shown or laid out, and the series it takes by
  // itself is still the one it chose.
  for (const DicomDlgOptions& options : {DicomDlgOptions{path("small")}, {path(), "1.2"}}) {
    DicomDlg unseen(options, prompts);
    awaitSearches(unseen);
    EXPECT_EQ(unseen.result(), QDialog::Accepted);
    EXPECT_EQ(unseen.getSelectedSeriesId(), options.requestedSeriesId.empty() ? "1.1" : "1.2");
    EXPECT_EQ(unseen.getSeriesFiles().size(), options.requestedSeriesId.empty() ? 3u : 5u);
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

// A folder given relative to the starting folder is searched there, and the chooser of another
// folder opens in it, not beside the case.
TEST_F(DicomDialog, AnotherFolderIsChosenFromTheOneGivenRelatively) {
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path()));
  DicomDlg dialog({.folder = "small"}, prompts);
  dialog.show();
  awaitSearches(dialog);
  EXPECT_EQ(dialog.findChild<QTableWidget*>()->rowCount(), 1);
  prompts.files = {{}};
  click(dialog, "Change Directory");
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_EQ(prompts.fileRequests[0].start, path("small"));
  QDir::setCurrent(here);
}

// Where the system can start no thread, the dialog says so rather than search for ever, and the
// folder chosen again is searched once threads start again.
TEST_F(DicomDialog, ASearchThatCannotStartSaysSoAndTheFolderCanBeChosenAgain) {
  std::unique_ptr<DicomDlg> dialog;
  // Qt's accessibility starts its bus's thread when first asked, as the window's first show does.
  QAccessible::isActive();
  {
    const test::NoThreadStarts none;
    dialog = std::make_unique<DicomDlg>(DicomDlgOptions{.folder = path("small")}, prompts);
    EXPECT_GT(none.refused(), 0);
  }
  dialog->show();
  EXPECT_TRUE(dialog->findChild<QLabel*>()->text().startsWith("The search could not be started"))
      << dialog->findChild<QLabel*>()->text().toStdString();
  EXPECT_TRUE(dialog->findChildren<QThread*>().isEmpty());
  click(*dialog, "Load Data");
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  prompts.files = {{path("small")}};
  click(*dialog, "Change Directory");
  awaitSearches(*dialog);
  EXPECT_EQ(dialog->findChild<QTableWidget*>()->rowCount(), 1);
}

// Return pressed while the search runs is no choice: the focus starts in the table, not on
// Cancel, whose Return would cancel the search and a second one close the dialog.
TEST_F(DicomDialog, ReturnDuringTheSearchNeitherCancelsItNorClosesTheDialog) {
  DicomDlg dialog({.folder = path("small")}, prompts);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.findChild<QLabel*>()->text(), "Search cancelled");
  awaitSearches(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.getSelectedSeriesId(), "1.1");
}

// A cancelled search found nothing to load: Load Data would tell the user that the folder holds
// no DICOM files.
TEST_F(DicomDialog, AnAbandonedSearchNeverReachesIt) {
  DicomDlg dialog({.folder = path("small")}, prompts);
  dialog.show();
  click(dialog, "Cancel");
  awaitSearches(dialog);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Search cancelled");
  EXPECT_TRUE(dialog.getSeriesFiles().empty());
  click(dialog, "Load Data");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  prompts.files = {{path("small")}};
  click(dialog, "Change Directory");
  QTest::keyClick(&dialog, Qt::Key_Escape);
  awaitSearches(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  const DicomDlg destroyedWhileSearching({.folder = "/usr"}, prompts);
}

}  // namespace
