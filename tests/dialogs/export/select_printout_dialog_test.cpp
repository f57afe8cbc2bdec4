/*
 * Checks how a print configuration is picked from a grid with one row per configuration and one
 * column per pin or implant. A pure function names the row to offer first; the dialog fills its
 * table from the same kind of grid, selects that row and lets the user toggle rows through their
 * headers. The OK button follows the selection in text and in state, and the chosen rows reach the
 * caller through selectedRows once the dialog is accepted.
 */
#include "dialogs/export/select_printout_dialog.h"

#include <gmock/gmock.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "tests/support/event_waits.h"

namespace {

// The four columns cover each kind of heading: {false, 1, false} becomes "Pin 1", {true, 36,
// false} becomes "Impl. 36" and {true, 16, true} becomes "Impl. 16 (other jaw)". Each row of cells
// needs four texts to match them.
PrintoutGrid gridOf(const std::vector<std::vector<QString>>& cells) {
  PrintoutGrid grid;
  grid.columns = {{false, 1, false}, {false, 0, false}, {true, 36, false}, {true, 16, true}};
  grid.cells = cells;
  return grid;
}

// Looks the widgets up by object name at each call and holds just a reference, so the dialog must
// outlive it.
struct Shown {
  DlgSelectPrintout& dialog;
  QTableWidget* table() const { return dialog.findChild<QTableWidget*>("tableWidget"); }
  QPushButton* ok() const { return dialog.findChild<QPushButton*>("okButton"); }
  QPushButton* cancel() const { return dialog.findChild<QPushButton*>("cancelButton"); }
  std::set<int> selected() const {
    std::set<int> rows;
    // A selected row yields one index per cell, four here; the set folds them into one row number.
    for (const QModelIndex& index : table()->selectionModel()->selectedIndexes())
      rows.insert(index.row());
    return rows;
  }
  void clickRowHeader(int row) const {
    QHeaderView* header = table()->verticalHeader();
    // The header's viewport takes the click, so the point is in its coordinates: half the width
    // across, and the row's start plus half its height down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2,
                             header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
  }
};

TEST(PrintoutSelection, TheRowThatReachesMostIsOfferedAndTiesGoToTheLowerRow) {
  const QString ok = "ok", fail = "fail", none = "-", off = "unreachable";
  // Every fit of row 0 failed; row 2 reaches all but one; rows 2 and 3 tie.
  EXPECT_EQ(preselectedPrintoutRow(gridOf({{fail, fail, fail, none},
                                           {ok, none, off, none},
                                           {ok, ok, off, none},
                                           {ok, off, ok, none}})),
            2);
  // Without a single "ok", or without rows, the answer is still 0, so a caller must check for an
  // empty grid itself.
  EXPECT_EQ(preselectedPrintoutRow(gridOf({{none, none, none, none}, {none, none, none, none}})),
            0);
  EXPECT_EQ(preselectedPrintoutRow(PrintoutGrid{}), 0);
}

TEST(PrintoutSelection, HeadersNameEveryColumnAndRowsToggleInTheirOwnButtonText) {
  DlgSelectPrintout dialog(false);
  const QString ok = "ok", none = "-";
  std::vector<std::vector<QString>> cells(10, {none, none, none, none});
  cells[4] = {ok, ok, ok, none};
  dialog.fillConfigurationTable(gridOf(cells));
  dialog.show();
  ASSERT_TRUE(test::waitExposed(&dialog));
  const Shown shown{dialog};
  QTableWidget* table = shown.table();
  ASSERT_EQ(table->rowCount(), 10);
  ASSERT_EQ(table->columnCount(), 4);
  EXPECT_EQ(table->verticalHeaderItem(0)->text(), "Config #0");
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Pin 1");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Pin 0");
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Impl. 36");
  EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Impl. 16 (other jaw)");
  EXPECT_EQ(table->item(4, 2)->text(), "ok");
  EXPECT_FALSE(table->item(4, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(shown.selected(), std::set<int>{4});
  EXPECT_TRUE(shown.ok()->isEnabled());
  EXPECT_EQ(shown.ok()->text(), "Print Selected Configuration");

  // Row 4 is already selected because it has three "ok" cells. A plain click on another header
  // adds to it, without any modifier key.
  shown.clickRowHeader(2);
  EXPECT_EQ(shown.selected(), (std::set<int>{2, 4}));
  EXPECT_EQ(shown.ok()->text(), "Print Selected Configurations");
  shown.clickRowHeader(4);
  shown.clickRowHeader(2);
  EXPECT_TRUE(shown.selected().empty());
  EXPECT_FALSE(shown.ok()->isEnabled());

  shown.clickRowHeader(5);
  shown.clickRowHeader(2);
  QTest::mouseClick(shown.ok(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Rows come out in ascending order whatever the order of the clicks, here 5 and then 2.
  EXPECT_EQ(dialog.selectedRows, (std::set<int>{2, 5}));
  // The dialog opens wide enough for its table.
  dialog.show();
  EXPECT_GE(dialog.width(), table->horizontalHeader()->length());
}

TEST(PrintoutSelection, OneRowAtATimeInTheEditionThatPrintsOneAndCancelChoosesNothing) {
  DlgSelectPrintout dialog(true);
  dialog.fillConfigurationTable(
      gridOf(std::vector<std::vector<QString>>(10, {"-", "-", "-", "-"})));
  dialog.show();
  ASSERT_TRUE(test::waitExposed(&dialog));
  const Shown shown{dialog};
  EXPECT_EQ(shown.selected(), std::set<int>{0});
  // With true passed to the constructor a click replaces the selection: 0, then 3, then 6.
  shown.clickRowHeader(3);
  shown.clickRowHeader(6);
  EXPECT_EQ(shown.selected(), std::set<int>{6});
  QTest::mouseClick(shown.cancel(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Row 6 was still selected when Cancel was clicked, yet it must not reach the caller.
  EXPECT_TRUE(dialog.selectedRows.empty());

  DlgSelectPrintout empty(false);
  empty.fillConfigurationTable({});
  EXPECT_FALSE(Shown{empty}.ok()->isEnabled());
}

}  // namespace
