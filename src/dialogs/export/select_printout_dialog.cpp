/*
 * Shows a grid of printout configurations, one a row, and collects the rows the user picks.
 * Filling the table preselects the row with the most "ok" cells, and each change of the selection
 * updates the OK button, which needs at least one row. Accepting adds the chosen row numbers to
 * selectedRows, where the caller finds them. The table should be filled before the dialog is
 * shown, since showing it fits the window to the table.
 */
#include "dialogs/export/select_printout_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "ui_select_printout_dialog.h"

namespace {

QString text(const char* source) {
  return QCoreApplication::translate("Dlg_SelectPrintout", source);
}
QString tableText(const char* source) {
  return QCoreApplication::translate("Dlg_SelectPrintoutTable", source);
}

// A column gets one remark at most: an implant of the other jaw is marked as such even if its
// sleeve is left out too.
QString columnHeader(const PrintoutGrid::Column& column) {
  if (!column.implant) return tableText("Pin %1").arg(column.number);
  const QString header = tableText("Impl. %1").arg(column.number);
  if (column.otherJaw) return header + " " + tableText("(other jaw)");
  return column.sleeveLeftOut ? header + " " + tableText("(no sleeve)") : header;
}

}  // namespace

// Only a higher count replaces the best, so the first of equal rows wins: counts of 2, 5 and 5
// give row 1. An empty grid also gives 0, which is no valid row, so the caller has to check for
// rows.
int preselectedPrintoutRow(const PrintoutGrid& grid) {
  int best = 0;
  long bestCount = -1;
  for (std::size_t row = 0; row < grid.cells.size(); ++row) {
    const long count = std::ranges::count(grid.cells[row], QStringLiteral("ok"));
    if (count > bestCount) {
      bestCount = count;
      best = static_cast<int>(row);
    }
  }
  return best;
}

DlgSelectPrintout::DlgSelectPrintout(bool singleSelection, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DlgSelectPrintoutClass>()) {
  m_ui->setupUi(this);
  QTableWidget* table = m_ui->tableWidget;
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(singleSelection ? QAbstractItemView::SingleSelection
                                          : QAbstractItemView::MultiSelection);
  table->setAlternatingRowColors(true);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->setToolTip(text("Choose the line(s) with the plaster positions you want to export"));
  m_ui->cancelButton->setText(text("Cancel"));
  // The keyboard changes the choice too, not only a click on a cell or a row's header.
  connect(table, &QTableWidget::itemSelectionChanged, this, &DlgSelectPrintout::updateOkButton);
}

DlgSelectPrintout::~DlgSelectPrintout() = default;

void DlgSelectPrintout::fillConfigurationTable(const PrintoutGrid& grid) {
  QTableWidget* table = m_ui->tableWidget;
  const int rows = static_cast<int>(grid.cells.size());
  const int columns = static_cast<int>(grid.columns.size());
  // In multi-selection mode selectRow adds to the selection, so rows chosen in an earlier filling
  // would otherwise stay chosen.
  table->clearSelection();
  table->setRowCount(rows);
  table->setColumnCount(columns);
  // The label counts from zero, so "Config #2" is the row that selectedRows holds as 2.
  for (int row = 0; row < rows; ++row)
    table->setVerticalHeaderItem(row, new QTableWidgetItem(tableText("Config #%1").arg(row)));
  for (int column = 0; column < columns; ++column)
    table->setHorizontalHeaderItem(column,
                                   new QTableWidgetItem(columnHeader(grid.columns[column])));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto& cells = grid.cells[row];
      // A row with fewer cells than there are columns is filled up with "-".
      auto* item = new QTableWidgetItem(column < static_cast<int>(cells.size()) ? cells[column]
                                                                                : QString("-"));
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      table->setItem(row, column, item);
    }
  }
  table->resizeColumnsToContents();
  if (rows > 0) table->selectRow(preselectedPrintoutRow(grid));
  // An empty grid may leave the selection unchanged, and then no signal comes to disable the
  // button.
  updateOkButton();
}

// The selection lists every cell, so two chosen rows of six columns give twelve indexes; the set
// reduces them to two row numbers in ascending order.
std::set<int> DlgSelectPrintout::rowsOfSelection() const {
  std::set<int> rows;
  for (const QModelIndex& index : m_ui->tableWidget->selectionModel()->selectedIndexes())
    rows.insert(index.row());
  return rows;
}

void DlgSelectPrintout::updateOkButton() {
  const std::size_t count = rowsOfSelection().size();
  m_ui->okButton->setEnabled(count >= 1);
  m_ui->okButton->setText(count < 2 ? text("Print Selected Configuration")
                                    : text("Print Selected Configurations"));
}

void DlgSelectPrintout::accept() {
  const std::set<int> rows = rowsOfSelection();
  selectedRows.insert(rows.begin(), rows.end());
  QDialog::accept();
}

void DlgSelectPrintout::showEvent(QShowEvent* event) {
  const QTableWidget* table = m_ui->tableWidget;
  // Sums the headers, frames, columns and rows so that the table fits without scrolling. The width
  // never falls below 473: a sum of 300 still gives 473.
  int width = table->verticalHeader()->width() + 2 * table->frameWidth() + 40;
  for (int column = 0; column < table->columnCount(); ++column) width += table->columnWidth(column);
  int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
  for (int row = 0; row < table->rowCount(); ++row) height += table->rowHeight(row);
  resize(std::max(width, 473),
         height + 50 + m_ui->label->sizeHint().height() + m_ui->okButton->sizeHint().height());
  QDialog::showEvent(event);
}
