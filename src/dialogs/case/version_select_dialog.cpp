/*
 * Lists a case's versions and turns the user's actions on a row into commands for the command
 * sink. `m_allVersions` holds what the caller gave and `m_versions` the part on show; row n of the
 * table is `m_versions[n]`, so the rows must not be reordered on their own. `fillVersionTable`
 * stores the data and `showTable` rebuilds the rows. Buttons and double clicks go by the selected
 * row, while an edited comment goes by the row of its own cell.
 */
#include "dialogs/case/version_select_dialog.h"

#include <algorithm>

#include "controls/fonts.h"
#include "support/commands/command_sink.h"
#include "support/prompts/user_prompts.h"
#include "ui_version_select_dialog.h"

namespace {

// Counted from 0; must match the place of the comment in both `headers` and `cellsOf`.
constexpr int kCommentColumn = 3;

QStringList headers() {
  return {QCoreApplication::translate("Dlg_VersionSelectTable", "Version ID"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "# objects"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "Last save date"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "Comment"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "Creator"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "Derived from"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "Locked"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "X1"),
          QCoreApplication::translate("Dlg_VersionSelectTable", "SP")};
}

QString orDashes(const QString& text) { return text.isEmpty() ? "--" : text; }

// One text per column, in the order of `headers`. A parent of 2 gives "derived from Version #2"; 0
// or less means that there is none.
QStringList cellsOf(const VersionSummary& version) {
  const QString origin =
      version.parent > 0
          ? QCoreApplication::translate("Dlg_VersionSelect", "derived from Version") +
                QString(" #%1").arg(version.parent)
          : QCoreApplication::translate("Dlg_VersionSelect", "not derived");
  return {QString::number(version.index),
          QString::number(version.objectCount),
          orDashes(version.saved),
          orDashes(version.comment),
          orDashes(version.creator),
          origin,
          (version.locked ? QCoreApplication::translate("Dlg_VersionSelect", "yes")
                          : QCoreApplication::translate("Dlg_VersionSelect", "no")) +
              (version.deleted ? ", deleted" : ""),
          version.hasLatestX1Export ? "*" : "",
          version.hasLatestSurgicalExport ? "*" : ""};
}

}  // namespace

QDlgVersionSelect::QDlgVersionSelect(ICommandSink& commands, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      m_commands(commands),
      m_prompts(prompts),
      m_ui(std::make_unique<Ui_VersionSelector>()) {
  m_ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  QTableWidget* table = m_ui->tableWidget;
  table->setColumnCount(headers().size());
  table->setHorizontalHeaderLabels(headers());
  table->verticalHeader()->hide();

  using Self = QDlgVersionSelect;
  // Queued, so that the table has finished handling the double click before the command runs. A
  // refill during the click would delete the very items the table is working on.
  connect(table, &QTableWidget::itemDoubleClicked, this, &Self::loadVersion, Qt::QueuedConnection);
  // Also raised when code changes an item, which is why `showTable` blocks the table's signals.
  connect(table, &QTableWidget::itemChanged, this, &Self::changedComment);
  connect(table, &QTableWidget::currentCellChanged, this, &Self::updateButtons);
  connect(m_ui->SelectVersion, &QPushButton::clicked, this, &Self::loadVersion);
  connect(m_ui->lock, &QPushButton::clicked, this, &Self::lockVersion);
  connect(m_ui->deleteLayer, &QPushButton::clicked, this, &Self::deleteVersion);
  connect(m_ui->editName, &QPushButton::clicked, this, &Self::editVersionComment);
  connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &Self::accept);
  connect(m_ui->checkBoxShowDeleted, &QCheckBox::clicked, this, &Self::showTable);
  m_ui->checkBoxShowDeleted->hide();
  FontController().applyFonts(this);
}

QDlgVersionSelect::~QDlgVersionSelect() = default;

void QDlgVersionSelect::fillVersionTable(std::vector<VersionSummary> versions, bool editable) {
  m_allVersions = std::move(versions);
  m_editable = editable;
  showTable();
}

void QDlgVersionSelect::showTable() {
  QTableWidget* table = m_ui->tableWidget;
  // Without this, each `setItem` would raise `itemChanged` and send a comment command for a mere
  // refill. It lasts to the end of the method and also silences `currentCellChanged`, so
  // `selectRow` updates the buttons itself.
  const QSignalBlocker notEdits(table);
  // Filters a copy, so that deleted versions can be shown again without asking the caller.
  m_versions = m_allVersions;
  if (!m_ui->checkBoxShowDeleted->isChecked()) {
    std::erase_if(m_versions, [](const VersionSummary& version) { return version.deleted; });
  }

  // Drops the old items and the current cell before the new rows are made.
  table->setRowCount(0);
  table->setRowCount(std::ssize(m_versions));
  for (int row = 0; row < table->rowCount(); ++row) {
    QFont font = table->font();
    font.setBold(m_versions[row].current);
    const QStringList cells = cellsOf(m_versions[row]);
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setFlags(item->flags().setFlag(Qt::ItemIsEditable, column == kCommentColumn));
      item->setFont(font);
      table->setItem(row, column, item);
    }
  }
  // If no version is current, the search gives the number of rows, and `selectRow` brings that
  // down to the last one: with 3 rows, 3 becomes 2.
  selectRow(std::ranges::find(m_versions, true, &VersionSummary::current) - m_versions.begin());
  table->resizeColumnsToContents();
  // Only ever widens the dialog: a header of 600 asks for at least 650, and a wider window stays
  // as it is.
  resize(std::max(width(), table->horizontalHeader()->length() + 50), height());
}

// Null when no row is current. The pointer leads into `m_versions`, so it must not be kept across
// a call that may refill the table.
const VersionSummary* QDlgVersionSelect::selected() const {
  const int row = m_ui->tableWidget->currentRow();
  return row >= 0 && row < std::ssize(m_versions) ? &m_versions[row] : nullptr;
}

void QDlgVersionSelect::selectRow(int row) {
  // In an empty table this is -1, which leaves no cell current, so `selected` gives null.
  m_ui->tableWidget->setCurrentCell(std::min(row, m_ui->tableWidget->rowCount() - 1), 0);
  m_ui->tableWidget->setFocus();
  updateButtons();
}

void QDlgVersionSelect::updateButtons() {
  const VersionSummary* version = selected();
  const bool mayChange = version && m_editable && version->mayChange;
  m_ui->lock->setEnabled(mayChange);
  // `mayChange` is false without a version, so the pointer is not followed when null. A locked or
  // current version cannot be deleted.
  m_ui->deleteLayer->setEnabled(mayChange && !version->locked && !version->current);
  m_ui->deleteLayer->setText(version && version->deleted
                                 ? QCoreApplication::translate("VersionSelector", "Undelete")
                                 : QCoreApplication::translate("VersionSelector", "Delete"));
}

void QDlgVersionSelect::sendForSelected(oxaGuiCommand command) {
  if (!selected()) return;
  // Remembered before the command: should it lead to a refill, `showTable` would move the
  // selection to the current version. `selectRow` then goes back to this row, or to the last one
  // if there are now fewer.
  const int row = m_ui->tableWidget->currentRow();
  m_commands.executeCommand(command, selected()->index);
  selectRow(row);
}

void QDlgVersionSelect::loadVersion() {
  // Without a selection this branch is taken too, and `sendForSelected` then does nothing.
  if (!selected() || !selected()->deleted) {
    sendForSelected(oxaGuiCommand::ActivateLayer);
    return;
  }
  m_prompts.infoSlot(QCoreApplication::translate(
                         "Dlg_VersionSelect", "You can not switch to a deleted or hidden version."),
                     QCoreApplication::translate("Dlg_VersionSelect", "Layer is hidden"), true);
}
void QDlgVersionSelect::lockVersion() { sendForSelected(oxaGuiCommand::eToggleLayerLock); }

void QDlgVersionSelect::deleteVersion() {
  const Prompt question{
      .text = QCoreApplication::translate("Dlg_VersionSelect",
                                          "Are you sure you want to delete this planning version?"),
      .icon = QMessageBox::Critical,
      .buttons = QMessageBox::Yes | QMessageBox::No,
      .defaultButton = QMessageBox::Yes,
      .parent = this};
  if (m_prompts.show(question).button == QMessageBox::Yes) {
    sendForSelected(oxaGuiCommand::eDeleteLayer);
  }
}

void QDlgVersionSelect::editVersionComment() {
  QTableWidget* table = m_ui->tableWidget;
  // Only opens the editor; when the edit ends with a change, `itemChanged` leads to
  // `changedComment`, which sends it.
  if (selected()) table->editItem(table->item(table->currentRow(), kCommentColumn));
}

// By the item's row: an edit also ends when the user clicks on another.
void QDlgVersionSelect::changedComment(QTableWidgetItem* item) {
  // The row is a valid index because rows and `m_versions` change together while signals are
  // blocked. The new text goes into the command only; the stored lists keep the old comment until
  // the next `fillVersionTable`.
  m_commands.executeCommand(oxaGuiCommand::eChangeLayerComment, m_versions[item->row()].index, {},
                            oxaGuiCommand::NoGuiCommand, true, item->text());
}
