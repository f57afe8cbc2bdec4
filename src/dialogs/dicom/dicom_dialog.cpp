#include "dialogs/dicom/dicom_dialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "dialogs/dicom/search_dicom_thread.h"
#include "dialogs/dicom/series_row.h"
#include "support/prompts/user_prompts.h"

namespace {

struct Dlg_LoadDicom {
  Q_DECLARE_TR_FUNCTIONS(Dlg_LoadDicom)
};
struct Dlg_LoadDicomTable {
  Q_DECLARE_TR_FUNCTIONS(Dlg_LoadDicomTable)
};

constexpr int kRowHeight = 17;
/// The patient's and the series' columns share what the others leave, in these shares.
constexpr int kPatientShare = 40, kSeriesShare = 35;

/// A command line may leave quotation marks around a folder, and a bare drive means its root.
QString tidiedFolder(QString text) {
  if (text.size() > 1 && text.startsWith('"')) text.remove(0, 1);
  if (text.size() > 1 && text.endsWith('"')) text.chop(1);
  if (text.size() > 1 && text.endsWith(':')) text += '/';
  if (text.endsWith(":/") || text.endsWith(":\\")) text += '.';
  return text;
}

QStringList cellsOf(const SeriesRow& row, int number) {
  return {QString::number(number), row.patient,    row.series, row.slices, row.spacing, row.size,
          row.studyDate,           row.institution};
}

constexpr int kSpacingColumn = 4;

}  // namespace

DicomDlg::DicomDlg(DicomDlgOptions options, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)), m_prompts(prompts) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(Dlg_LoadDicom::tr("DICOM Data in Selected Directory"));

  m_dirBox = new QComboBox(this);
  m_dirBox->setEditable(true);
  m_dirBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_dirBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  connect(m_dirBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &DicomDlg::startSearch);

  m_statusLabel = new QLabel(this);
  m_statusLabel->setTextFormat(Qt::PlainText);
  m_statusLabel->setWordWrap(true);
  // A long path must not widen the dialog.
  m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  m_statusLabel->setStyleSheet("QLabel { border: 2px solid grey; border-radius: 2px; }");

  createButtons();
  createTable();
  layOut();
  // The first enabled button would take the focus, and with it Return: Cancel, while the search
  // runs, where a Return meant to load would cancel the search and a second one close the dialog.
  m_table->setFocus();
  setDirectory(m_options.folder);
}

void DicomDlg::createButtons() {
  const auto button = [this](const QString& text, auto slot) {
    auto* made = new QPushButton(text, this);
    connect(made, &QPushButton::clicked, this, slot);
    return made;
  };
  m_changeDirButton = button(Dlg_LoadDicom::tr(" &Change Directory "), &DicomDlg::changeDir);
  m_cancelButton = button(Dlg_LoadDicom::tr(" &Cancel - Back to the Shell "), &DicomDlg::cancel);
  m_loadDataButton = button(Dlg_LoadDicom::tr(" &Load Data "), &DicomDlg::accept);
  m_loadDataButton->setDefault(true);
  m_loadDataButton->setEnabled(false);
  m_pictureButton =
      button(Dlg_LoadDicom::tr("Create from FRS Picture"), &DicomDlg::loadPictureData);
  m_pictureButton->setVisible(m_options.hasFRSImport);
}

void DicomDlg::createTable() {
  const QStringList labels = {"#",
                              Dlg_LoadDicomTable::tr("Patient"),
                              Dlg_LoadDicomTable::tr("Series"),
                              Dlg_LoadDicomTable::tr("Slices"),
                              Dlg_LoadDicomTable::tr("Spacing"),
                              Dlg_LoadDicomTable::tr("Size"),
                              Dlg_LoadDicomTable::tr("Date Scan"),
                              Dlg_LoadDicomTable::tr("Institution")};
  m_table = new QTableWidget(0, static_cast<int>(labels.size()), this);
  m_table->setHorizontalHeaderLabels(labels);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setShowGrid(false);
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setMinimumSectionSize(kRowHeight);
  m_table->verticalHeader()->setDefaultSectionSize(
      std::max(kRowHeight, fontMetrics().height() + 2));
  connect(m_table, &QTableWidget::cellActivated, this, &DicomDlg::accept);
  connect(m_table, &QTableWidget::cellDoubleClicked, this, &DicomDlg::accept);
}

void DicomDlg::layOut() {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {m_cancelButton, m_loadDataButton, m_pictureButton}) {
    buttons->addWidget(button);
  }
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_dirBox, 0, 0);
  grid->addWidget(m_changeDirButton, 0, 1);
  grid->addWidget(m_table, 1, 0, 1, 2);
  grid->addWidget(m_statusLabel, 2, 0, 1, 2);
  grid->addLayout(buttons, 3, 0, 1, 2);
  // Wide enough for a row of every column on a screen of 1280 pixels.
  resize(1180, 320);
}

void DicomDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  fitColumns();
}

// Every column shows its texts whole; what room is left widens the names.
void DicomDlg::fitColumns() {
  int used = 0;
  for (int column = 0; column < m_table->columnCount(); ++column) {
    m_table->resizeColumnToContents(column);
    used += m_table->columnWidth(column);
  }
  const int left = m_table->viewport()->width() - used;
  if (left <= 0) return;
  for (const auto& [column, share] : {std::pair{1, kPatientShare}, std::pair{2, kSeriesShare}}) {
    m_table->setColumnWidth(column, m_table->columnWidth(column) + left * share / 100);
  }
}

void DicomDlg::changeDir() {
  // A folder given relative to where the program was started is searched there, and the chooser
  // opens there too.
  const QFileInfo searched(m_dirBox->currentText());
  const QString current = searched.isDir() ? searched.absoluteFilePath() : m_dirBox->currentText();
  const QString folder =
      m_prompts.chooseFile({.kind = FileRequest::Folder,
                            .title = Dlg_LoadDicom::tr("Select directory of DICOM data"),
                            .start = current,
                            .parent = this});
  if (!folder.isEmpty()) setDirectory(folder);
}

QString DicomDlg::searchedFolder() const { return m_dirBox->currentText(); }

// The same folder is searched again: the last search may have been cancelled, or the disc changed.
void DicomDlg::setDirectory(const QString& folder) {
  const QString text = tidiedFolder(folder);
  const QSignalBlocker blocker(m_dirBox);
  if (m_dirBox->findText(text) < 0) m_dirBox->addItem(text);
  m_dirBox->setCurrentIndex(m_dirBox->findText(text));
  m_dirBox->setEditText(text);
  startSearch();
}

void DicomDlg::startSearch() {
  if (m_dirBox->currentText().isEmpty()) return;
  abandonSearch();
  m_table->setRowCount(0);
  m_series.clear();
  m_dirBox->setEnabled(false);
  setSearching(true);

  // What an abandoned search has still to say is dropped.
  auto* search = m_searchThread = new SearchDicomDlg(m_dirBox->currentText(), this);
  connect(search, &SearchDicomDlg::signal_setDirName, this, [this, search](const QString& path) {
    if (search == m_searchThread) m_statusLabel->setText(path);
  });
  connect(search, &QThread::finished, this, [this, search] {
    search->deleteLater();
    if (search != m_searchThread) return;
    m_searchThread = nullptr;
    searchFinished(search->takeResult());
  });
  search->start();
  if (search->isRunning() || search->isFinished()) return;
  // A thread that could not start never finishes, and the dialog would search for ever.
  m_searchThread = nullptr;
  delete search;
  setSearching(false);
  m_loadDataButton->setEnabled(false);
  m_statusLabel->setText(Dlg_LoadDicom::tr(
      "The search could not be started: the system has no thread left to give it. Please close "
      "other programs and choose the directory again."));
}

void DicomDlg::abandonSearch() {
  if (m_searchThread) std::exchange(m_searchThread, nullptr)->terminateNext();
}

void DicomDlg::setSearching(bool searching) {
  m_changeDirButton->setEnabled(!searching);
  m_loadDataButton->setEnabled(!searching);
}

void DicomDlg::searchFinished(std::optional<DicomSearchResult> result) {
  setSearching(false);
  // A search that did not end has not shown the folder to hold no DICOM files, which loading
  // nothing would tell the user.
  if (!result) {
    m_loadDataButton->setEnabled(false);
    return m_statusLabel->setText(Dlg_LoadDicom::tr("Search cancelled"));
  }
  m_statusLabel->setText(Dlg_LoadDicom::tr("Search complete %1 candidate dicom files found")
                             .arg(result->numberOfFiles));
  m_series = std::move(result->series);
  fillSeriesTable();
  if (!m_series.empty()) selectLikeliestSeries();
}

void DicomDlg::fillSeriesTable() {
  m_table->setRowCount(static_cast<int>(m_series.size()));
  for (int row = 0; row < m_table->rowCount(); ++row) {
    const SeriesRow described = describeSeries(m_series[row]);
    const QStringList cells = cellsOf(described, row + 1);
    for (int column = 0; column < cells.size(); ++column) {
      m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_table->item(row, kSpacingColumn)->setToolTip(described.spacingNote);
    m_table->item(row, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  fitColumns();
}

void DicomDlg::selectLikeliestSeries() {
  const auto requested =
      std::ranges::find(m_series, m_options.requestedSeriesId, &DicomSeries::uid);
  // Of the largest, one that holds images: a folder's plans, reports and index series may have
  // more files than its scans.
  const auto largest = std::ranges::max_element(m_series, {}, [](const DicomSeries& series) {
    const bool images =
        std::ranges::any_of(series.files, [](const DicomFile& file) { return file.frames() > 0; });
    return std::pair(images, series.files.size());
  });
  const bool isRequested = requested != m_series.end();
  m_table->selectRow(static_cast<int>((isRequested ? requested : largest) - m_series.begin()));
  m_table->setFocus();
  if (isRequested || (m_series.size() == 1 && !m_options.hasFRSImport)) accept();
}

void DicomDlg::loadPictureData() {
  m_pictureFileName = m_prompts.chooseFile({.title = "Picture Files",
                                            .start = m_options.pictureFolder,
                                            .filter = "Mesh Files (*.jpg *.jpeg *.png)",
                                            .parent = this});
  if (!m_pictureFileName.isEmpty()) accept();
}

void DicomDlg::cancel() {
  if (!m_searchThread) return reject();
  abandonSearch();
  searchFinished(std::nullopt);
}

void DicomDlg::done(int result) {
  abandonSearch();
  QDialog::done(result);
}

const DicomSeries* DicomDlg::selectedSeries() const {
  const int row = m_table->currentRow();
  return row >= 0 && row < std::ssize(m_series) ? &m_series[row] : nullptr;
}

std::span<const DicomFile> DicomDlg::getSeriesFiles() const {
  if (const DicomSeries* series = selectedSeries()) return series->files;
  return {};
}

std::string DicomDlg::getSelectedSeriesId() const {
  const DicomSeries* series = selectedSeries();
  return series ? series->uid : std::string();
}
